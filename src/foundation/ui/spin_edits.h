// The number boxes of every window: an integer and a decimal spin edit with
// an optional unit suffix after the number ("мм", "°"), a range with
// clamping, a step and tolerant parsing of what the user typed.
//
// Both keep their value as text, as the user sees it; Value() parses it each
// time. A range exists only when MinValue differs from MaxValue.
#pragma once

#include <QAbstractSpinBox>
#include <QString>
#include <cstdint>
#include <functional>

namespace idsnap {

// What the two boxes share: the step buttons, the wheel, read-only beeps and
// the events that replace a step.
class TsBaseSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  explicit TsBaseSpinEdit(QWidget* parent = nullptr);

  // Run instead of the step when set.
  std::function<void(TsBaseSpinEdit* sender)> OnUpClick;
  std::function<void(TsBaseSpinEdit* sender)> OnDownClick;

  // The visible text (number and suffix).
  QString Text() const;
  void SetText(const QString& text);

  // True while the text is as the user typed it: no step and no code has
  // set it since.
  bool Typed() const;

  // False: the user cannot type, only step.
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool enabled) { editorEnabled_ = enabled; }

  // Up and down as the buttons do them: a read-only box beeps, an assigned
  // event runs instead, else the value moves by Increment.
  void UpClick();
  void DownClick();

  void stepBy(int steps) override;

 signals:
  // The text changed (typing, stepping or code).
  void Change();

 protected:
  StepEnabled stepEnabled() const override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  // One step of `count` increments (negative: down).
  virtual void StepValue(int count) = 0;
  // Replaces an out-of-range value by its clamped one (leaving the box).
  virtual void ClampOnExit() = 0;

  bool editorEnabled_ = true;
};

class TsVnSpinEdit : public TsBaseSpinEdit {
  Q_OBJECT
 public:
  explicit TsVnSpinEdit(QWidget* parent = nullptr);

  // Empty text gives MinValue. A last character that is not a digit (the
  // suffix) is dropped before converting; a text that does not convert gives
  // the last good value, clamped, and is rewritten as it.
  int32_t Value();
  // Nothing when equal to Value(); else clamps and shows it with the suffix.
  void SetValue(int32_t value);

  int32_t MinValue() const { return FMinValue; }
  void SetMinValue(int32_t value) { FMinValue = value; }
  int32_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int32_t value) { FMaxValue = value; }
  int32_t Increment() const { return FIncrement; }
  void SetIncrement(int32_t value) { FIncrement = value; }
  QString AddChar() const { return FAddChar; }
  void SetAddChar(const QString& suffix);

  // The range rule: unchanged without a range, else clamped.
  int32_t CheckValue(int32_t value) const;

  QSize sizeHint() const override;

 protected:
  void StepValue(int count) override;
  void ClampOnExit() override;

 private:
  void Show(int32_t value);

  QString FAddChar;
  int32_t FMinValue = 0;
  int32_t FMaxValue = 0;
  int32_t FLastGoodValue = 0;
  int32_t FIncrement = 1;
};

class TsVnDecimalSpinEdit : public TsBaseSpinEdit {
  Q_OBJECT
 public:
  explicit TsVnDecimalSpinEdit(QWidget* parent = nullptr);

  // Empty text gives MinValue. Otherwise signs and digits stay, "." "," and
  // the locale's separator become the locale's separator, anything else is
  // dropped; a result that does not convert gives the last good value,
  // clamped (the text stays as typed).
  long double Value();
  // Clamps and shows the value with DecimalPlaces decimals, the locale's
  // separator and the suffix.
  void SetValue(long double value);

  long double MinValue() const { return FMinValue; }
  void SetMinValue(long double value) { FMinValue = value; }
  long double MaxValue() const { return FMaxValue; }
  void SetMaxValue(long double value) { FMaxValue = value; }
  long double Increment() const { return FIncrement; }
  void SetIncrement(long double value) { FIncrement = value; }
  int32_t DecimalPlaces() const { return fDecimalPlaces; }
  void SetDecimalPlaces(int32_t places);
  QString AddChar() const { return FAddChar; }
  void SetAddChar(const QString& suffix);

  long double CheckValue(long double NewValue) const;

  // Whether the key filter lets the typed character through, given the
  // text and the caret (start of the selection).
  bool AcceptsChar(QChar key, const QString& text, int caret) const;

  QSize sizeHint() const override;

 protected:
  void StepValue(int count) override;
  void ClampOnExit() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString Format(long double value) const;
  void KeepSuffixWhileTyping();

  QString FAddChar;
  long double FOldValue = 0;
  long double FMinValue = 0;
  long double FMaxValue = 0;
  long double FIncrement = 1.0L;
  int32_t fDecimalPlaces = 2;
  bool fixingSuffix_ = false;
};

// The locale's decimal separator (one character).
QChar LocaleDecimalSeparator();

}  // namespace idsnap
