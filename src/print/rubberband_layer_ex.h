// The rubber band of the sheet editor: the shared band with a picture for its
// handles. With no picture it looks like the shared band; hidden, it never
// takes the mouse.
#pragma once

#include <QImage>
#include <QString>

#include "foundation/bitmap32.h"
#include "foundation/layers.h"

namespace idsnap::print {

// The handle picture of the program folder.
inline const QString kRubMarkerFile = QStringLiteral("Res/Images/RubMarker.png");

class TRubberbandLayerEx : public RubberbandLayer {
 public:
  // The shared band's look: a white-white-black-black stippled frame and
  // square handles; no marker picture.
  TRubberbandLayerEx();

  const Bitmap32& MarkerBitmap() const { return FMarkerBitmap; }
  // A copy of the picture, drawn blended.
  void SetMarkerBitmap(const Bitmap32& bitmap);

  bool HitTest(QPointF bitmapPoint) const override;
  // With a marker picture: the stippled frame when the frame handle is on,
  // the marker on every corner that is not excluded (whether or not corner
  // handles are on), and on the middle of every side that is not excluded
  // when side handles are on.
  void Paint(QPainter& painter, double scale, QPointF offset) override;

 protected:
  double PaintMargin() const override;

 private:
  void PaintMarker(QPainter& painter, int x, int y) const;

  Bitmap32 FMarkerBitmap;
  QImage marker_;  // premultiplied, for drawing
};

}  // namespace idsnap::print
