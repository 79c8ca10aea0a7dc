// The slider of the adjustment pages: a bar filled to its position, set by
// the mouse. A left press or a move with the left button held puts the
// position under the pointer (Round(x ÷ width × maximum), held within the
// range); a middle press puts it at maximum div 2. While the left button is
// held the bar shows its value. Every release signals, so the page applies
// the new value once per gesture. Tag names the manager that applies it.
#pragma once

#include <QWidget>
#include <cstdint>

namespace idsnap {

class Gauge : public QWidget {
  Q_OBJECT
 public:
  explicit Gauge(QWidget* parent = nullptr);

  int32_t MinValue() const { return min_; }
  int32_t MaxValue() const { return max_; }
  // Keeps the position within the new range.
  void SetRange(int32_t min, int32_t max);
  int32_t Progress() const { return progress_; }
  // Held within the range; no signal.
  void SetProgress(int32_t progress);

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // The value is drawn over the bar (while the left button is held).
  bool ShowText() const { return showText_; }
  // Drawn after the value ("%" on the calibration gauges).
  void SetSuffix(const QString& suffix) { suffix_ = suffix; }

  // The position a left press at x gives.
  int32_t PositionAt(double x) const;

  QSize sizeHint() const override;

 signals:
  // The mouse moved the position.
  void Changed(int32_t progress);
  // A button was released over the gauge or after a press on it.
  void Released();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void MoveTo(int32_t progress);

  int32_t min_ = 0;
  int32_t max_ = 100;
  int32_t progress_ = 0;
  int tag_ = 0;
  bool showText_ = false;
  QString suffix_;
};

}  // namespace idsnap
