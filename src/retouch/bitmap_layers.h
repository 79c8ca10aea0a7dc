// The retouch editors' own layers on the picture view's layer model: a
// picture layer that turns about its centre and shows a selection frame, and
// the rubber band that moves and resizes it with marker pictures for handles.
// Headless, like the model they build on.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>

#include "foundation/bitmap32.h"
#include "foundation/layers.h"

namespace idsnap::retouch {

enum TRepaintMode { rmDesign, rmSaveImage };

// The corner marker of the selection frame, in the program folder.
inline const QString kMarkerFile = QStringLiteral("Resources/Images/Marker2.png");

// The marker picture from the program folder; empty when it is missing or
// cannot be read.
Bitmap32 LoadMarker();

// Draws the bitmap with its top-left at (x, y), as its draw mode says.
void DrawBitmapAt(QPainter& painter, const Bitmap32& bitmap, int x, int y);

class TVnBitmapLayer : public BitmapLayer {
 public:
  // Alpha hit testing on; the marker comes from the program folder.
  TVnBitmapLayer();

  bool Selected() const { return FSelected; }
  // Shows or hides the selection frame; the move cursor while selected.
  void SetSelected(bool selected);
  const Bitmap32& Marker() const { return FMarker; }
  float Angle() const { return FAngle; }
  // Takes effect at the next RepaintBitmap.
  void SetAngle(float angle);
  TRepaintMode RepaintMode() const { return FRepaintMode; }
  void SetRepaintMode(TRepaintMode mode) { FRepaintMode = mode; }

  // Turns the bitmap by Angle about its centre and places the layer centred
  // where it was, the turned size times Sx and Sy. Each call turns the
  // current bitmap again. False, with the picture and location as they were,
  // when the turned bitmap cannot be made (above the bitmap cap).
  virtual bool RepaintBitmap();
  // Takes the settings of another layer of the same kind; nothing here.
  virtual void CopyFrom(const Layer* layer, bool noRepaint) {}

  void Paint(QPainter& painter, double scale, QPointF offset) override;

  int32_t OldOriginalW = 0;  // source size at the last rebuild
  int32_t OldOriginalH = 0;
  int32_t OldW = 0;  // size after cropping at the last rebuild
  int32_t OldH = 0;
  double Sx = 1.0;  // location units per bitmap pixel
  double Sy = 1.0;

 protected:
  struct Turned {
    Bitmap32 bitmap;
    QRectF location;
  };
  // The bitmap turned by `angle` degrees about its centre onto a transparent
  // bitmap just large enough (nearest pixel, draw mode blend), and the
  // location of that size times sx, sy centred on `location`'s centre.
  // Throws OutOfMemory above the bitmap cap.
  static Turned TurnAboutCentre(const Bitmap32& bitmap, float angle, const QRectF& location, double sx, double sy);

  double PaintMargin() const override;

 private:
  bool FSelected = false;
  Bitmap32 FMarker;
  float FAngle = 0;
  TRepaintMode FRepaintMode = rmDesign;
};

class TVnRubberbandLayer : public RubberbandLayer {
 public:
  // Drawn in place of the handle squares when not empty.
  Bitmap32& Marker() { return FMarker; }
  const Bitmap32& Marker() const { return FMarker; }
  bool Draging() const { return Dragging(); }

  // As the base, except that a press inside the frame that would move the
  // child counts only where the child itself is hit and no layer between the
  // child and the band would take the press.
  bool HitTest(QPointF bitmapPoint) const override;
  void Paint(QPainter& painter, double scale, QPointF offset) override;

 protected:
  double PaintMargin() const override;

 private:
  Bitmap32 FMarker;
};

}  // namespace idsnap::retouch
