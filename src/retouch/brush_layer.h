// The round brush outline over a retouch editor's view: a dashed circle in
// the view's own pixels, black and white segments at alpha 160.
#pragma once

#include <QPoint>

#include "foundation/layers.h"

namespace idsnap::retouch {

class TBrushLayer : public PositionedLayer {
 public:
  TBrushLayer();

  // Viewport pixels.
  QPoint Center() const { return FCenter; }
  void SetCenter(QPoint center);
  int32_t Radius() const { return FRadius; }
  void SetRadius(int32_t radius);

  bool HitTest(QPointF) const override { return false; }
  void Paint(QPainter& painter, double scale, QPointF offset) override;
  std::optional<QRectF> ControlArea() const override;

 private:
  // Repaints the square [c − r, c + r + 1) around `center`.
  void Invalidate(QPoint center, int32_t radius);

  QPoint FCenter;
  int32_t FRadius = 0;
};

}  // namespace idsnap::retouch
