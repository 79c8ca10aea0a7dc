/*
 * Draws the dashed round outline of the brush and keeps the view repainted as it moves or changes
 * size. SetCenter and SetRadius hand the affected squares to Invalidate, which notifies the
 * collection only while the layer is visible and attached. ControlArea reports the same square
 * Invalidate uses. Paint approximates the circle with n chords that alternate black and white.
 */
#include "retouch/brush_layer.h"

#include <QPen>
#include <cmath>

namespace idsnap::retouch {

// Not scaled: the centre and radius are taken as viewport pixels.
TBrushLayer::TBrushLayer() { SetScaled(false); }

void TBrushLayer::Invalidate(QPoint center, int32_t radius) {
  if (!Visible() || !Collection()) return;
  // One pixel more either side for the anti-aliased edge.
  Collection()->Notify(QRectF(center.x() - radius - 1, center.y() - radius - 1, 2.0 * radius + 3, 2.0 * radius + 3));
}

void TBrushLayer::SetCenter(QPoint center) {
  if (center == FCenter) return;
  Invalidate(FCenter, FRadius);
  FCenter = center;
  Invalidate(FCenter, FRadius);
}

void TBrushLayer::SetRadius(int32_t radius) {
  if (radius == FRadius) return;
  // The centre does not move, so the square of the larger radius covers both the old and the new
  // outline in one notification.
  Invalidate(FCenter, std::max(radius, FRadius));
  FRadius = radius;
}

std::optional<QRectF> TBrushLayer::ControlArea() const {
  return QRectF(FCenter.x() - FRadius - 1, FCenter.y() - FRadius - 1, 2.0 * FRadius + 3, 2.0 * FRadius + 3);
}

void TBrushLayer::Paint(QPainter& painter, double, QPointF) {
  if (FRadius <= 0) return;
  const int n = FRadius + FRadius % 2 + 4;  // always even: the dashes alternate evenly
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor colours[2] = {QColor(0, 0, 0, 0xA0), QColor(255, 255, 255, 0xA0)};
  QPointF from(FCenter.x() + FRadius, FCenter.y());
  // Chord i runs from angle (i − 1)·2π/n to i·2π/n. The last chord ends at 2π, closing the circle.
  // Colours start with black. Example: radius 7 gives n = 12 chords.
  for (int i = 1; i <= n; ++i) {
    const double a = i * 2 * M_PI / n;
    const QPointF to(FCenter.x() + FRadius * std::cos(a), FCenter.y() + FRadius * std::sin(a));
    painter.setPen(QPen(colours[(i - 1) % 2], 1));
    painter.drawLine(from, to);
    from = to;
  }
  painter.restore();
}

}  // namespace idsnap::retouch
