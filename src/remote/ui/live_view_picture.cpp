/*
 * Paints a frame image, stretched smoothly over the widget or unscaled at the top-left, and passes
 * mouse presses and resizes to callbacks the owning window sets; SetBitmap replaces the image and
 * schedules a repaint.
 */
#include "remote/ui/live_view_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace remote {

LiveViewPicture::LiveViewPicture(bool stretch, QWidget* parent) : QWidget(parent), stretch_(stretch) {
  // Qt no longer erases the background, so each paintEvent branch has to cover every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LiveViewPicture::SetBitmap(QImage bitmap) {
  bitmap_ = std::move(bitmap);
  update();
}

void LiveViewPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (bitmap_.isNull()) {
    p.fillRect(rect(), Qt::black);
  } else if (stretch_) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), bitmap_);
  } else {
    // Black only where the picture does not reach.
    for (const QRect& bar : QRegion(rect()).subtracted(QRect(QPoint(0, 0), bitmap_.size()))) p.fillRect(bar, Qt::black);
    p.drawImage(0, 0, bitmap_);
  }
}

void LiveViewPicture::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event->position().toPoint(), event->button());
}

void LiveViewPicture::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}

}  // namespace remote
