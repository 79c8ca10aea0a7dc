#include "retouch/crop_frame_layer.h"

#include <QColor>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/bitmap32.h"
#include "foundation/numerics.h"

namespace idsnap::retouch {

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;

// Whole pixels of one colour in a row or a column, filled at once: an
// unturned frame is all whole pixels.
class PixelRuns {
 public:
  explicit PixelRuns(QPainter& painter) : painter_(painter) {}
  ~PixelRuns() { Flush(); }

  void Add(QPoint p, QColor colour) {
    if (count_ > 0 && colour == colour_) {
      const QPoint d = p - last_;
      const bool next = count_ == 1 ? std::abs(d.x()) + std::abs(d.y()) == 1 : d == direction_;
      if (next) {
        if (count_ == 1) direction_ = d;
        last_ = p;
        ++count_;
        return;
      }
    }
    Flush();
    first_ = last_ = p;
    colour_ = colour;
    count_ = 1;
  }

  void Flush() {
    if (count_ == 0) return;
    painter_.fillRect(QRect(QPoint(std::min(first_.x(), last_.x()), std::min(first_.y(), last_.y())),
                            QPoint(std::max(first_.x(), last_.x()), std::max(first_.y(), last_.y()))),
                      colour_);
    count_ = 0;
  }

 private:
  QPainter& painter_;
  QPoint first_, last_, direction_;
  QColor colour_;
  int count_ = 0;
};

// An anti-aliased point: the colour spread over the four pixels around it by
// their overlap.
void PlotPoint(PixelRuns& runs, double x, double y, uint32_t argb) {
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const double fx = x - fx0, fy = y - fy0;
  const int ix = int(fx0), iy = int(fy0);
  auto put = [&](int px, int py, double weight) {
    const int alpha = Round(AlphaOf(argb) * weight);
    if (alpha > 0) runs.Add(QPoint(px, py), QColor(int(RedOf(argb)), int(GreenOf(argb)), int(BlueOf(argb)), alpha));
  };
  put(ix, iy, (1 - fx) * (1 - fy));
  put(ix + 1, iy, fx * (1 - fy));
  put(ix, iy + 1, (1 - fx) * fy);
  put(ix + 1, iy + 1, fx * fy);
}

// The stippled line from a to b, a point per unit of length, b itself left
// to the next line; the pattern counter runs on across lines. Only the
// points inside `bounds` are drawn, but every point advances the counter.
void StippledLine(PixelRuns& runs, QPointF a, QPointF b, const std::vector<uint32_t>& stipple, double& counter,
                  const QRectF& bounds) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double length = std::hypot(dx, dy);
  if (length < 1) return;
  const int64_t n = int64_t(std::trunc(length));
  const double ux = dx / length, uy = dy / length;
  // The points a + i·u, 0 ≤ i < n, that fall within the bounds.
  double lo = 0, hi = double(n - 1);
  auto clip = [&](double start, double step, double min, double max) {
    if (step == 0) {
      if (start < min || start > max) hi = -1;
      return;
    }
    double t1 = (min - start) / step, t2 = (max - start) / step;
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
  };
  clip(a.x(), ux, bounds.left(), bounds.right());
  clip(a.y(), uy, bounds.top(), bounds.bottom());
  const double start = counter;
  counter += double(n);
  if (lo > hi) return;
  const int n32 = int(stipple.size());
  for (int64_t i = int64_t(std::ceil(lo)); i <= int64_t(std::floor(hi)); ++i) {
    const int64_t k = int64_t(std::floor(start + double(i)));
    const uint32_t argb = stipple[size_t(((k % n32) + n32) % n32)];
    if (AlphaOf(argb) == 0) continue;
    PlotPoint(runs, a.x() + double(i) * ux, a.y() + double(i) * uy, argb);
  }
}

}  // namespace

const std::vector<uint32_t>& TIdsnapRectLayer::Stipple() {
  static const std::vector<uint32_t> pattern = {kRed, kRed, kRed, kRed, 0, 0, 0, 0};
  return pattern;
}

TIdsnapRectLayer::TIdsnapRectLayer() { SetScaled(true); }

void TIdsnapRectLayer::SetRotateRect(const TRotateRect& corners) {
  FRotateRect = corners;
  Changed();
}

void TIdsnapRectLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  const bool mapped = Scaled() && Collection();
  auto corner = [&](const TPoint& p) {
    if (!mapped) return QPointF(p.X, p.Y);
    return QPointF(Round(p.X * scale + offset.x()), Round(p.Y * scale + offset.y()));
  };
  const QPointF corners[4] = {corner(FRotateRect.LeftTop), corner(FRotateRect.RightTop),
                              corner(FRotateRect.RightBottom), corner(FRotateRect.LeftBottom)};
  // Points far outside what is painted are only counted.
  const QRectF painted = painter.hasClipping() ? painter.clipBoundingRect() : QRectF(painter.window());
  const QRectF bounds = painted.adjusted(-2, -2, 2, 2);
  PixelRuns runs(painter);
  double counter = kStippleCounterStart;
  for (int i = 0; i < 4; ++i) StippledLine(runs, corners[i], corners[(i + 1) % 4], Stipple(), counter, bounds);
}

}  // namespace idsnap::retouch
