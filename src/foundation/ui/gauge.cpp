/*
 * Implements the gauge's range, its mouse-driven position and its painting. The range and position
 * are kept in min_, max_ and progress_. SetRange and SetProgress change them from code and never
 * signal. The mouse handlers go through MoveTo, which emits Changed only when the clamped position
 * differs. Release always emits Released and hides the value text that a left press turned on.
 */
#include "foundation/ui/gauge.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "foundation/numerics.h"

namespace idsnap {

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(16);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

// An inverted range collapses to a single value: SetRange(50, 10) gives min 50 and max 50.
// Re-applying the current position clamps it into the new range without a signal.
void Gauge::SetRange(int32_t min, int32_t max) {
  min_ = min;
  max_ = std::max(min, max);
  SetProgress(progress_);
}

void Gauge::SetProgress(int32_t progress) {
  progress = std::clamp(progress, min_, max_);
  if (progress == progress_) return;
  progress_ = progress;
  update();
}

// The share of the width is scaled by the maximum, then clamped: with width 200, x = 50 and max
// 100 this gives Round(25.0) = 25. The width is floored at 1 so a zero-width gauge cannot divide
// by zero.
int32_t Gauge::PositionAt(double x) const {
  const int w = std::max(1, width());
  return std::clamp(int32_t(Round(x / w * max_)), min_, max_);
}

QSize Gauge::sizeHint() const { return QSize(160, 18); }

// Unlike SetProgress, this always repaints, since a press can switch showText_ on even when the
// position stays the same.
void Gauge::MoveTo(int32_t progress) {
  progress = std::clamp(progress, min_, max_);
  const bool moved = progress != progress_;
  progress_ = progress;
  update();
  if (moved) emit Changed(progress_);
}

void Gauge::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    showText_ = true;
    MoveTo(PositionAt(event->position().x()));
  } else if (event->button() == Qt::MiddleButton) {
    MoveTo(max_ / 2);
  }
}

// The second press of a double click leaves the position alone.
void Gauge::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void Gauge::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveTo(PositionAt(event->position().x()));
}

void Gauge::mouseReleaseEvent(QMouseEvent*) {
  showText_ = false;
  update();
  emit Released();
}

// The frame is one pixel smaller than the widget, so its outline fits inside.
void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawRect(frame);
  // An empty range (max equal to min) draws an empty bar. Otherwise, at width 161 the frame is 160
  // wide, and a half share fills int(0.5 × 159) = 79 pixels.
  const double share = max_ > min_ ? double(progress_ - min_) / double(max_ - min_) : 0.0;
  const int filled = int(share * (frame.width() - 1));
  if (filled > 0) painter.fillRect(QRect(1, 1, filled, frame.height() - 1), palette().color(QPalette::Highlight));
  if (showText_) {
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(progress_) + suffix_);
  }
}

}  // namespace idsnap
