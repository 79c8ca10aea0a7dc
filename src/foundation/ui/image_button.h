// A 32 x 32 button drawn only from pictures: normal, pressed, hovered and
// disabled, in two sets. Down selects the second set, which the windows use
// for the switched-on state of toggle buttons.
#pragma once

#include <QImage>
#include <QWidget>

namespace idsnap {

class TImageButton : public QWidget {
  Q_OBJECT
 public:
  explicit TImageButton(QWidget* parent = nullptr);

  // Each setter copies the picture; a picture without an alpha channel gets
  // its bottom-left pixel's colour as the transparent colour.
  const QImage& NormalImage() const { return FNormalImage; }
  void SetNormalImage(const QImage& image) { Assign(FNormalImage, image); }
  const QImage& DownImage() const { return FDownImage; }
  void SetDownImage(const QImage& image) { Assign(FDownImage, image); }
  const QImage& MoveImage() const { return FMoveImage; }
  void SetMoveImage(const QImage& image) { Assign(FMoveImage, image); }
  const QImage& DisabledImage() const { return FDisabledImage; }
  void SetDisabledImage(const QImage& image) { Assign(FDisabledImage, image); }
  const QImage& NormalImage2() const { return FNormalImage2; }
  void SetNormalImage2(const QImage& image) { Assign(FNormalImage2, image); }
  const QImage& DownImage2() const { return FDownImage2; }
  void SetDownImage2(const QImage& image) { Assign(FDownImage2, image); }
  const QImage& MoveImage2() const { return FMoveImage2; }
  void SetMoveImage2(const QImage& image) { Assign(FMoveImage2, image); }
  const QImage& DisabledImage2() const { return FDisabledImage2; }
  void SetDisabledImage2(const QImage& image) { Assign(FDisabledImage2, image); }

  bool Down() const { return FDown; }
  void SetDown(bool down);
  bool Moving() const { return FMoving; }
  bool Downing() const { return FDowning; }

  // The picture the next paint draws (may be empty).
  const QImage& CurrentImage() const;
  // Where it is drawn: centred, offsets cut toward zero.
  QPoint ImagePosition() const;

  QSize sizeHint() const override { return QSize(32, 32); }

 signals:
  // Left button released over the button.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Assign(QImage& target, const QImage& image);
  void SetDowning(bool downing);
  void UpdateDowning(const QMouseEvent* event);

  QImage FNormalImage, FDownImage, FMoveImage, FDisabledImage;
  QImage FNormalImage2, FDownImage2, FMoveImage2, FDisabledImage2;
  bool FDown = false;
  bool FMoving = false;
  bool FDowning = false;
};

}  // namespace idsnap
