/*
 * Draws the button from one of eight stored pictures and tracks hover and left-button press to
 * choose which one. Assign converts every picture to premultiplied ARGB. The mouse handlers keep
 * FMoving and FDowning current, and each state change calls update, so paintEvent redraws from
 * CurrentImage at the spot ImagePosition gives. A click is signalled only by a left-button release
 * inside rect().
 */
#include "foundation/ui/image_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace idsnap {

TImageButton::TImageButton(QWidget* parent) : QWidget(parent) {
  resize(32, 32);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
}

// A null picture clears the slot, so CurrentImage can return an empty image and paintEvent then
// draws nothing.
void TImageButton::Assign(QImage& target, const QImage& image) {
  if (image.isNull()) {
    target = QImage();
  } else if (image.hasAlphaChannel()) {
    target = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    // Pictures without alpha take their bottom-left colour as transparent.
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Every pixel equal to this key becomes zero, which is fully transparent and valid
    // premultiplied data; a picture whose bottom-left pixel is white loses all its white pixels,
    // inner ones included.
    const QRgb key = argb.pixel(0, argb.height() - 1);
    for (int y = 0; y < argb.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
      for (int x = 0; x < argb.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
    target = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  update();
}

void TImageButton::SetDown(bool down) {
  if (down == FDown) return;
  FDown = down;
  update();
}

// The disabled picture wins only when it is set; otherwise a disabled button falls back to the
// pressed, hover or normal picture. Pressed beats hover, and FDown picks the set in every case.
const QImage& TImageButton::CurrentImage() const {
  const bool second = FDown;
  const QImage& disabled = second ? FDisabledImage2 : FDisabledImage;
  if (!isEnabled() && !disabled.isNull()) return disabled;
  if (FDowning) return second ? FDownImage2 : FDownImage;
  if (FMoving) return second ? FMoveImage2 : FMoveImage;
  return second ? FNormalImage2 : FNormalImage;
}

QPoint TImageButton::ImagePosition() const {
  const QImage& image = CurrentImage();
  // Integer division: a 20-wide picture in a 32-wide button starts at x 6, a 40-wide one at x -4.
  return QPoint((width() - image.width()) / 2, (height() - image.height()) / 2);
}

void TImageButton::paintEvent(QPaintEvent*) {
  const QImage& image = CurrentImage();
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(ImagePosition(), image);
}

void TImageButton::enterEvent(QEnterEvent* event) {
  FMoving = true;
  update();
  QWidget::enterEvent(event);
}

void TImageButton::leaveEvent(QEvent* event) {
  FMoving = false;
  update();
  QWidget::leaveEvent(event);
}

void TImageButton::SetDowning(bool downing) {
  if (downing == FDowning) return;
  FDowning = downing;
  update();
}

void TImageButton::UpdateDowning(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Edges included: the pointer on the right or bottom border still counts.
  const bool inside = p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
  // Pressing follows the pointer: dragging out with the button held clears it, and dragging back
  // sets it again.
  SetDowning((event->buttons() & Qt::LeftButton) && inside);
}

void TImageButton::mousePressEvent(QMouseEvent* event) {
  UpdateDowning(event);
  event->accept();
}

void TImageButton::mouseMoveEvent(QMouseEvent* event) {
  UpdateDowning(event);
  QWidget::mouseMoveEvent(event);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event) {
  SetDowning(false);
  // Downing is cleared first, so it already reads false when slots connected to clicked run.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  event->accept();
}

void TImageButton::changeEvent(QEvent* event) {
  // The enabled state changes which picture CurrentImage picks, so the button repaints.
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

}  // namespace idsnap
