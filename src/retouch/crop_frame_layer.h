// The overlay that shows the document photo's crop frame over a retouch
// editor's picture: the four corners of the possibly turned crop, outlined
// with a red dashed line. It never takes the mouse.
#pragma once

#include <QPainter>
#include <QPointF>
#include <optional>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/layers.h"
#include "photo/crop_core.h"

namespace idsnap::retouch {

class TIdsnapRectLayer : public PositionedLayer {
 public:
  // The outline's pattern, one entry per pixel along the line, and where it
  // starts.
  static const std::vector<uint32_t>& Stipple();
  static constexpr double kStippleCounterStart = 2;

  TIdsnapRectLayer();

  // The crop rectangle of the document photo, picture pixels.
  const Rect& CropRect() const { return FCropRect; }
  void SetCropRect(const Rect& rect) { FCropRect = rect; }
  // Its four corners on the unturned picture.
  const TRotateRect& RotateRect() const { return FRotateRect; }
  void SetRotateRect(const TRotateRect& corners);

  bool HitTest(QPointF bitmapPoint) const override { return false; }
  // Corner 1 → 2 → 3 → 4 → 1, at the view's mapping when scaled.
  void Paint(QPainter& painter, double scale, QPointF offset) override;
  // The frame is drawn wherever its corners lie, not within the location.
  std::optional<QRectF> ControlArea() const override { return std::nullopt; }

 private:
  Rect FCropRect;
  TRotateRect FRotateRect{};
};

}  // namespace idsnap::retouch
