// The picture controls of the live-view windows: a bitmap painted as it is
// (or stretched over the control), the mouse presses on it and its size
// changes reported to the window.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace remote {

class LiveViewPicture : public QWidget {
  Q_OBJECT
 public:
  explicit LiveViewPicture(bool stretch, QWidget* parent = nullptr);

  // Drawn into by the painter, shown at the next repaint.
  QImage& Bitmap() { return bitmap_; }
  const QImage& Bitmap() const { return bitmap_; }
  void SetBitmap(QImage bitmap);

  std::function<void(QPoint pos, Qt::MouseButton button)> OnMouseDown;
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool stretch_;
  QImage bitmap_;
};

}  // namespace remote
