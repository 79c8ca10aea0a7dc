// The white-balance shift dialog: amber-blue and green-magenta bars, each
// with a clickable swatch at either end that moves it one step.
#pragma once

#include <QColor>
#include <QDialog>

class QPushButton;
class QSlider;

namespace remote {

// A coloured swatch that reports presses with its tag.
class TShape : public QWidget {
  Q_OBJECT
 public:
  TShape(int tag, const QColor& colour, QWidget* parent);
  int Tag() const { return tag_; }

 signals:
  void MouseDown(int tag);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int tag_;
  QColor colour_;
};

class TFormWhitebalanceShift : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMin = -9;
  static constexpr int kMax = 9;

  explicit TFormWhitebalanceShift(QWidget* parent = nullptr);

  QSlider* TrackBarWBShiftAB;  // "Синий/Желтый"
  QSlider* TrackBarWBShiftGM;  // "Розовый/Зеленый"
  // Tags 1 and 2: amber-blue -1 and +1; 3 and 4: green-magenta -1 and +1.
  TShape* Shape1;
  TShape* Shape2;
  TShape* Shape3;
  TShape* Shape4;
  QPushButton* ButtonOk;

  // Moves the bar of the shape tagged `tag` one step, within its range.
  void Shape1MouseDown(int tag);
};

}  // namespace remote
