/*
 * Implements two spin boxes on QAbstractSpinBox that keep their value only as the line edit's
 * text: an integer box and a decimal box, each with an optional suffix. The shared base sends the
 * buttons, step keys and the wheel to UpClick/DownClick or StepValue, and on focus loss calls the
 * subclass's ClampOnExit. Each subclass's Value() parses the text again on every call and
 * remembers the last parse that succeeded as a fallback. SetValue clamps through CheckValue and
 * rewrites the text. The decimal box also filters keystrokes itself and adds the suffix back while
 * the user types.
 */
#include "foundation/ui/spin_edits.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace idsnap {

// Takes the first character of the default locale's decimal point string and falls back to a full
// stop when that string is empty.
QChar LocaleDecimalSeparator() {
  const QString sep = QLocale().decimalPoint();
  return sep.isEmpty() ? QLatin1Char('.') : sep.front();
}

namespace {

// Decimal text with an optional sign, no blanks after it; leading blanks are
// allowed. Nothing for anything else or out of 32 bits.
std::optional<int32_t> ParseInt32(const QString& text) {
  // Only spaces are skipped, not tabs. For example, "  -42" skips two spaces, reads the minus,
  // then reads the digits 4 and 2.
  int i = 0;
  while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  // A text of only blanks, a sign, or both has no digits and gives nothing.
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // Stopping one past INT32_MAX keeps the 64-bit accumulator small on long input while still
    // letting "-2147483648" through, whose magnitude 2147483648 is exactly the limit plus one.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // That same magnitude without a minus is out of range and is rejected here.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// A filtered decimal text ("-12,5", "+,5", "3,") with `sep` as separator.
std::optional<long double> ParseDecimal(const QString& text, QChar sep) {
  QString t = text;
  t.replace(sep, QLatin1Char('.'));
  int i = 0;
  // At most one leading sign is allowed; a sign anywhere else fails the character check in the
  // loop.
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
  int digits = 0, points = 0;
  for (int j = i; j < t.size(); ++j) {
    if (t[j].isDigit())
      ++digits;
    else if (t[j] == QLatin1Char('.'))
      ++points;
    else
      return std::nullopt;
  }
  // There must be at least one digit and at most one point: "+,5" becomes "+.5" and passes these
  // counts, while "," alone or "1,2,3" fail.
  if (digits == 0 || points > 1) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);  // C locale: "." only
  // Non-finite results are rejected as well as failed conversions. The value carries only double
  // precision even though it is returned as long double.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return static_cast<long double>(v);
}

template <typename T>
T ApplyRange(T value, T min, T max) {
  // Equal bounds mean no range, so the default 0/0 leaves every value unclamped. With min 1 and
  // max 10, 0 gives 1 and 12 gives 10.
  if (min == max) return value;
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

// The width is the widest sample plus a space, measured in the box's font, plus 4 pixels. The
// height is the inner line edit's hint. The style then adds frame and button room for a spin box
// with both buttons.
QSize SpinSizeHint(const QAbstractSpinBox* box, const QLineEdit* edit, const QStringList& samples) {
  const QFontMetrics fm(box->fontMetrics());
  int w = 0;
  for (const QString& s : samples) w = std::max(w, fm.horizontalAdvance(s + QLatin1Char(' ')));
  QStyleOptionSpinBox opt;
  opt.initFrom(box);
  opt.frame = box->hasFrame();
  opt.buttonSymbols = box->buttonSymbols();
  opt.subControls =
      QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
  const int h = edit->sizeHint().height();
  QSize hint(w + 4, h);
  return box->style()->sizeFromContents(QStyle::CT_SpinBox, &opt, hint, box);
}

}  // namespace

// --- TsBaseSpinEdit ---------------------------------------------------------

TsBaseSpinEdit::TsBaseSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  // Our own rules parse the text; the base keeps none of its own.
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setKeyboardTracking(true);
  // Change follows every text change, whether typed, stepped or set by code.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit Change(); });
}

QString TsBaseSpinEdit::Text() const { return lineEdit()->text(); }

// QLineEdit clears its modified flag on setText, so any SetText or step makes this false until the
// user types again.
bool TsBaseSpinEdit::Typed() const { return lineEdit()->isModified(); }

void TsBaseSpinEdit::SetText(const QString& text) {
  // Skipping an equal text avoids resetting the line edit's modified flag and caret for nothing.
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

// The read-only check comes first, so neither an assigned OnUpClick nor the step runs on a
// read-only box.
void TsBaseSpinEdit::UpClick() {
  if (isReadOnly())
    QApplication::beep();
  else if (OnUpClick)
    OnUpClick(this);
  else
    StepValue(1);
}

void TsBaseSpinEdit::DownClick() {
  if (isReadOnly())
    QApplication::beep();
  else if (OnDownClick)
    OnDownClick(this);
  else
    StepValue(-1);
}

// Qt's arrow buttons and step keys arrive here. Only the sign counts, so a PageUp of 10 steps
// still makes a single UpClick.
void TsBaseSpinEdit::stepBy(int steps) {
  if (steps > 0)
    UpClick();
  else if (steps < 0)
    DownClick();
}

QAbstractSpinBox::StepEnabled TsBaseSpinEdit::stepEnabled() const {
  // Always on: a read-only box still answers a click, with a beep.
  return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

// One notch is 120 units of angleDelta, so 240 gives StepValue(2) and a smaller touchpad delta
// rounds to 0 and does nothing. This goes straight to StepValue, not through UpClick/DownClick and
// their handlers. The event is accepted either way, so it does not reach the parent.
void TsBaseSpinEdit::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / 120;
  if (notches != 0) StepValue(notches);
  event->accept();
}

// The base's own focus-out handling runs first; then the subclass clamps whatever text remains.
void TsBaseSpinEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  ClampOnExit();
}

// --- TsVnSpinEdit -----------------------------------------------------------

TsVnSpinEdit::TsVnSpinEdit(QWidget* parent) : TsBaseSpinEdit(parent) { Show(0); }

int32_t TsVnSpinEdit::CheckValue(int32_t value) const { return ApplyRange(value, FMinValue, FMaxValue); }

// The text is the plain number followed directly by the suffix: 25 with "%" gives "25%".
void TsVnSpinEdit::Show(int32_t value) { SetText(QString::number(value) + FAddChar); }

int32_t TsVnSpinEdit::Value() {
  QString text = Text();
  if (text.isEmpty()) return FMinValue;
  // Only one trailing non-digit is removed, so "25%" becomes "25" before parsing.
  if (!text.back().isDigit()) text.chop(1);
  // A successful parse becomes the fallback for later bad text. It is not clamped here, so an
  // out-of-range number reads as typed.
  if (const auto parsed = ParseInt32(text)) {
    FLastGoodValue = *parsed;
    return *parsed;
  }
  // Unparsable text is replaced by the clamped fallback, so calling Value() can rewrite the box.
  const int32_t value = CheckValue(FLastGoodValue);
  Show(value);
  return value;
}

// The comparison is against the raw number read from the text, so setting the number already shown
// does nothing, even when it lies outside the range.
void TsVnSpinEdit::SetValue(int32_t value) {
  if (value == Value()) return;
  FLastGoodValue = CheckValue(value);
  Show(FLastGoodValue);
}

// The number is read under the old suffix before it changes, then shown again with the new one.
void TsVnSpinEdit::SetAddChar(const QString& suffix) {
  if (suffix == FAddChar) return;
  const int32_t value = Value();
  FAddChar = suffix;
  Show(value);
}

// The sum is taken in 64 bits and held to int32 before SetValue clamps it to the range. With no
// range, 2147483647 plus 1 stays 2147483647 instead of wrapping.
void TsVnSpinEdit::StepValue(int count) {
  const int64_t next = int64_t{Value()} + int64_t{count} * FIncrement;
  SetValue(static_cast<int32_t>(
      std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

// Value() already rewrites unparsable text. An empty box then shows MinValue, clamped, and an
// out-of-range number is replaced: with range 1..10, "15" becomes "10" plus the suffix.
void TsVnSpinEdit::ClampOnExit() {
  const int32_t value = Value();
  // An emptied box shows the value in effect rather than nothing.
  if (Text().isEmpty())
    Show(CheckValue(value));
  else if (CheckValue(value) != value)
    SetValue(CheckValue(value));
}

// The samples are both bounds and a four-digit placeholder, each with the suffix, so the box fits
// the widest of them.
QSize TsVnSpinEdit::sizeHint() const {
  return SpinSizeHint(this, lineEdit(),
                      {QString::number(FMinValue) + FAddChar, QString::number(FMaxValue) + FAddChar,
                       QStringLiteral("0000") + FAddChar});
}

// --- TsVnDecimalSpinEdit ----------------------------------------------------

TsVnDecimalSpinEdit::TsVnDecimalSpinEdit(QWidget* parent) : TsBaseSpinEdit(parent) {
  // This runs with the default of 2 places, so a new box shows 0 with two decimals in the locale's
  // form.
  SetValue(0);
  // This is connected after the base's Change connection, so for the same edit the suffix is
  // restored after Change has been emitted.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { KeepSuffixWhileTyping(); });
}

long double TsVnDecimalSpinEdit::CheckValue(long double NewValue) const {
  return ApplyRange(NewValue, FMinValue, FMaxValue);
}

QString TsVnDecimalSpinEdit::Format(long double value) const {
  // Fixed notation with DecimalPlaces digits, after the count is clamped to 0..18 and the value
  // narrowed to double.
  QString text = QString::number(static_cast<double>(value), 'f', std::clamp(fDecimalPlaces, 0, 18));
  // No "-0,00": a value that rounds to zero shows without a sign.
  if (text.startsWith(QLatin1Char('-')) &&
      std::all_of(text.begin() + 1, text.end(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); }))
    text.remove(0, 1);
  // QString::number always writes ".", so the swap happens only after the sign check. On a comma
  // locale, 1.5 with 2 places gives "1,50" followed by the suffix.
  text.replace(QLatin1Char('.'), LocaleDecimalSeparator());
  return text + FAddChar;
}

long double TsVnDecimalSpinEdit::Value() {
  const QString text = Text();
  if (text.isEmpty()) return FMinValue;
  const QChar sep = LocaleDecimalSeparator();
  QString filtered;
  filtered.reserve(text.size());
  // The suffix and any character other than a sign, digit or separator are dropped. On a comma
  // locale, "-1.5°" filters to "-1,5" and reads -1.5.
  for (QChar c : text) {
    if (c == QLatin1Char('+') || c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      filtered += c;
    else if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == sep)
      filtered += sep;
  }
  // A success is remembered in FOldValue unclamped. A failure, such as "-" alone or "1,2,3",
  // returns the remembered value clamped.
  if (const auto parsed = ParseDecimal(filtered, sep)) {
    FOldValue = *parsed;
    return *parsed;
  }
  return CheckValue(FOldValue);
}

// Every call reformats the text, unless SetText finds it unchanged.
void TsVnDecimalSpinEdit::SetValue(long double value) { SetText(Format(CheckValue(value))); }

void TsVnDecimalSpinEdit::SetDecimalPlaces(int32_t places) {
  if (places == fDecimalPlaces) return;
  // The value is read under the old place count, then reformatted: 1.500 shown with 3 places
  // becomes "1.50" with 2.
  const long double value = Value();
  fDecimalPlaces = places;
  SetValue(value);
}

void TsVnDecimalSpinEdit::SetAddChar(const QString& suffix) {
  if (suffix == FAddChar) return;
  const long double value = Value();
  FAddChar = suffix;
  SetValue(value);
}

// Value() plus count times FIncrement, clamped by SetValue. With no range the sum is shown as it
// is.
void TsVnDecimalSpinEdit::StepValue(int count) { SetValue(Value() + count * FIncrement); }

void TsVnDecimalSpinEdit::ClampOnExit() {
  const long double value = Value();
  // A box emptied of its number (the suffix may stay) shows the value in
  // effect rather than nothing.
  const QString text = Text();
  // Any digit counts as a number. A suffix alone or a lone sign therefore forces SetValue, which
  // shows the remembered value clamped, or MinValue for an empty box.
  const bool noNumber = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  // An in-range value with digits is left untouched, so typed text like "1,5" is not reformatted
  // to "1,50" on leaving.
  if (noNumber || CheckValue(value) != value) SetValue(value);
}

void TsVnDecimalSpinEdit::KeepSuffixWhileTyping() {
  // The flag stops the setText below from running this again through textChanged. The focus check
  // limits the fix to user edits, not to text set by code while the box is unfocused.
  if (fixingSuffix_ || FAddChar.isEmpty() || !hasFocus()) return;
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  if (text.endsWith(FAddChar)) return;
  fixingSuffix_ = true;
  // Deleting the suffix of "1,50°" leaves "1,50", which becomes "1,50°" again.
  edit->setText(text + FAddChar);
  edit->setModified(true);  // still the user's text
  // The caret goes just before the suffix, so typing continues in the number.
  edit->setCursorPosition(edit->text().size() - FAddChar.size());
  fixingSuffix_ = false;
}

bool TsVnDecimalSpinEdit::AcceptsChar(QChar key, const QString& text, int caret) const {
  const QChar sep = LocaleDecimalSeparator();
  const bool isSign = key == QLatin1Char('+') || key == QLatin1Char('-');
  const bool isControl = key.unicode() < 0x20;
  if (key == QLatin1Char('\r')) return false;
  // With the editor off, printable characters, Backspace and "." are refused, while other control
  // characters still pass.
  if (!editorEnabled_ && (!isControl || key == QLatin1Char('\b') || key == QLatin1Char('.'))) return false;
  // After this only signs, digits, the locale's separator and control characters remain. A "." or
  // "," has already been turned into the locale's separator by keyPressEvent when the editor is
  // on.
  if (!(isSign || key.isDigit() || key == sep || isControl)) return false;
  if (key == sep) {
    // A separator needs decimals and no separator already in the text, and it may not land before
    // a sign: caret 0 in "-5" is refused.
    if (fDecimalPlaces == 0 || text.contains(sep)) return false;
    for (int i = std::max(caret, 0); i < text.size(); ++i)
      if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) return false;
  }
  // A sign is accepted only at the start and only when the text has no sign yet: "5" with caret 0
  // accepts "-", but "-5" refuses "+".
  if (isSign && (caret != 0 || text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('-')))) return false;
  return true;
}

void TsVnDecimalSpinEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Non-character keys, Enter, Delete and shortcuts go to the base handling without any filter.
  if (typed.size() != 1 || isEnter || event->key() == Qt::Key_Delete ||
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    TsBaseSpinEdit::keyPressEvent(event);
    return;
  }
  QChar key = typed.front();
  // Both separators type the locale's one, so a full stop works on a comma
  // locale and the text stays in one form.
  const QChar sep = LocaleDecimalSeparator();
  const bool separatorKey = key == QLatin1Char('.') || key == QLatin1Char(',');
  if (separatorKey && editorEnabled_) key = sep;
  QLineEdit* edit = lineEdit();
  // With a selection, the caret is taken as its start, where the typed character will land.
  const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  // A refused character is swallowed by accepting the event, so the base never inserts it.
  if (!AcceptsChar(key, edit->text(), caret)) {
    event->accept();
    return;
  }
  // A converted separator is inserted directly, because passing the event on would insert the key
  // that was actually pressed.
  if (key != typed.front()) {
    edit->insert(QString(key));
    event->accept();
    return;
  }
  TsBaseSpinEdit::keyPressEvent(event);
}

QSize TsVnDecimalSpinEdit::sizeHint() const {
  // The samples are the formatted bounds and 1000, each with decimals and the suffix.
  return SpinSizeHint(this, lineEdit(), {Format(FMinValue), Format(FMaxValue), Format(1000)});
}

}  // namespace idsnap
