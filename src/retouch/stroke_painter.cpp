/*
 * Paints strokes. Begin closes any running stroke, snapshots the picture and gives the brush that
 * snapshot to sample; Move walks the line and dabs at a spacing of size / 4; End records where the
 * stroke ended and releases the brush and the snapshot.
 */
#include "retouch/stroke_painter.h"

#include <cmath>
#include <cstdlib>

namespace idsnap::retouch {

QPoint StrokeLineDabs(QPoint from, QPoint to, double spacing, const std::function<void(QPoint)>& dab) {
  QPoint last = from;
  int x = from.x(), y = from.y();
  const int dx = std::abs(to.x() - x), dy = std::abs(to.y() - y);
  const int sx = to.x() > x ? 1 : -1, sy = to.y() > y ? 1 : -1;
  const int steps = std::max(dx, dy);
  // The error starts at half the major span, which centres the minor-axis steps.
  int err = (dx > dy ? dx : dy) / 2;
  for (int i = 0; i < steps; ++i) {
    if (dx > dy) {
      x += sx;
      err -= dy;
      if (err < 0) y += sy, err += dx;
    } else {
      y += sy;
      err -= dx;
      if (err < 0) x += sx, err += dy;
    }
    const double e = std::hypot(double(x - last.x()), double(y - last.y()));
    // With spacing 15, a walk from (0,0) to (40,0) dabs at (15,0) and (30,0) and returns (30,0).
    if (spacing <= e) {
      last = QPoint(x, y);
      dab(last);
    }
  }
  return last;
}

QRect StrokePainter::Dab(QPoint point) {
  const Bitmap32& mask = brush_->Mask();
  const QRect area =
      QRect(point.x() - brush_->HalfWidth(), point.y() - brush_->HalfHeight(), mask.Width(), mask.Height()) &
      QRect(0, 0, picture_.Width(), picture_.Height());
  if (area.isEmpty()) return {};
  // The area is protected in the snapshot before the brush writes to it.
  snapshot_.Protect(area);
  brush_->Paint(picture_, point.x(), point.y(), point.x(), point.y());
  return area;
}

QRect StrokePainter::Begin(TGTBrush& brush, QPoint point, int size) {
  End();
  brush_ = &brush;
  size_ = size;
  snapshot_.Begin(&picture_);
  brush.SetSourceView(&snapshot_);
  history_.AddHistoryBegin(point.x(), point.y(), size);
  last_ = point;
  return Dab(point);
}

QRect StrokePainter::Move(QPoint point) {
  if (!brush_) return {};
  const double spacing = size_ / 4.0;
  // A short move neither dabs nor moves last_, so the distance builds up over several moves.
  if (std::hypot(double(point.x() - last_.x()), double(point.y() - last_.y())) < spacing) return {};
  QRect changed;
  last_ = StrokeLineDabs(last_, point, spacing, [&](QPoint p) { changed |= Dab(p); });
  history_.AddHistoryMoving(last_.x(), last_.y(), size_);
  return changed;
}

void StrokePainter::End() {
  if (!brush_) return;
  history_.AddHistoryEnd(last_.x(), last_.y(), size_);
  brush_->SetSourceView(nullptr);
  brush_ = nullptr;
  snapshot_.End();
}

}  // namespace idsnap::retouch
