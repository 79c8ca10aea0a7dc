/*
 * Drives the spin edit boxes and the image button with Qt events sent straight to the widgets, the
 * way user input would reach them. The helpers at the top build key, mouse, wheel and focus-out
 * events and deliver them with QApplication::sendEvent, so each event is handled before the next
 * check runs. The SpinEdit tests set a range, suffix and last good value, then read Value() while
 * text is in place and Text() after the box is left, where clamping and reformatting happen. The
 * ImageButton tests move the button through its states and identify the shown picture by one pixel
 * of CurrentImage().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "foundation/ui/image_button.h"
#include "foundation/ui/spin_edits.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Qt Test is not linked into the suites: small stand-ins for its event
// helpers.
void TypeText(QWidget* widget, const QString& text) {
  // Each character becomes a press and release pair that also carries the character as its text,
  // so a character with no mapped key still arrives, with Key_unknown as its code.
  for (QChar c : text) {
    int key = Qt::Key_unknown;
    // ASCII letters map onto Key_A..Key_Z by their upper-case offset, e.g. 'c' gives Key_A + 2;
    // non-ASCII letters keep Key_unknown.
    if (c.isDigit())
      key = Qt::Key_0 + c.digitValue();
    else if (c.isLetter() && c.unicode() < 128)
      key = Qt::Key_A + (c.toUpper().unicode() - 'A');
    else if (c == '.')
      key = Qt::Key_Period;
    else if (c == ',')
      key = Qt::Key_Comma;
    else if (c == '-')
      key = Qt::Key_Minus;
    else if (c == '+')
      key = Qt::Key_Plus;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// The button reported as causing the event is always the left one; held gives the buttons still
// down after it, so a release passes NoButton.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Only the focus-out event is delivered and focus itself does not move; the tests rely on the box
// reformatting on this event alone.
void LeaveBox(QWidget* box) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(box, &out);
}

// delta is in eighths of a degree, as QWheelEvent's angleDelta is, so 120 is one standard notch;
// the event lands at (5, 5) inside the box.
void Wheel(QWidget* box, int delta) {
  const QPointF at(5, 5);
  QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(box, &event);
}

// A box in a shown, active window with the focus, so typing behaves as for
// the user.
void Focus(QWidget* box) {
  // Activation can arrive later through the event queue, so the loop below pumps events until the
  // window is active or test::kHangMs passes.
  box->show();
  box->activateWindow();
  QElapsedTimer waited;
  waited.start();
  while (!box->isActiveWindow() && waited.elapsed() < test::kHangMs)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  box->setFocus();
  // ASSERT_TRUE only returns from this helper; the failure is recorded but the calling test goes
  // on.
  ASSERT_TRUE(box->hasFocus());
}

TEST(SpinEdit, IntegerReadsTolerantlyAndClampsOnLeaving) {
  struct Case {
    const char* name;
    int min, max;
    QString text;
    int lastGood;   // set before the text
    int value;      // Value() while typing
    QString shown;  // text after leaving
  };
  // The first case has range 1..99: "150" reads as 150 while typing, then is clamped to 99 and
  // shown with the suffix. In "42%%" dropping one trailing character leaves "42%", which does not
  // parse, so Value() falls back to the last good 10.
  const Case cases[] = {
      {"over the range, clamped on leaving", 1, 99, "150", 10, 150, "99%"},
      {"under the range", 1, 99, "-4%", 10, -4, "1%"},
      {"the suffix is dropped", 1, 99, "42%", 10, 42, "42%"},
      {"only one trailing character is dropped", 1, 99, "42%%", 10, 10, "10%"},
      {"letters only give the last good value", 1, 99, "abc", 7, 7, "7%"},
      {"empty text gives MinValue, shown on leaving", 5, 99, "", 7, 5, "5%"},
      {"no range when min equals max", 0, 0, "-500", 7, -500, "-500"},
      {"beyond 32 bits does not parse", 0, 0, "99999999999", 3, 3, "3%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh box per case keeps state from carrying over; SetText comes last so the checked
    // Value() comes from parsing the text rather than from SetValue.
    TsVnSpinEdit box;
    box.SetAddChar("%");
    box.SetMinValue(c.min);
    box.SetMaxValue(c.max);
    box.SetValue(c.lastGood);
    box.SetText(c.text);
    // Value() parses the text as it stands, unclamped; clamping waits for the focus-out below.
    EXPECT_EQ(box.Value(), c.value);
    LeaveBox(&box);
    EXPECT_EQ(box.Text(), c.shown);
  }
}

// Unlike TypeText this sends no text, only the key code and modifiers, which is what Ctrl+A,
// Backspace and Tab need.
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

// A box emptied by the user and left by Tab shows the value then in effect
// (its minimum), not a blank: a levels field read 0 while it showed nothing.
TEST(SpinEdit, AnEmptiedBoxLeftByTabShowsTheValueInEffect) {
  // A real window with a line edit after the boxes gives Tab somewhere to move focus, so the boxes
  // are left the way a user leaves them.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* levels = new TsVnSpinEdit(&window);
  levels->SetMaxValue(255);
  levels->SetValue(128);
  auto* gamma = new TsVnDecimalSpinEdit(&window);
  gamma->SetAddChar("°");
  gamma->SetMinValue(0.1L);
  gamma->SetMaxValue(10);
  gamma->SetValue(2);
  auto* next = new QLineEdit(&window);
  layout->addWidget(levels);
  layout->addWidget(gamma);
  layout->addWidget(next);
  window.show();
  const struct {
    TsBaseSpinEdit* box;
    QString shown;
  } cases[] = {{levels, "0"}, {gamma, "0,10°"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    Focus(c.box);
    // Ctrl+A selects everything and Backspace deletes it, leaving at most the suffix; the
    // assertion below checks that no digit remains.
    Key(c.box, Qt::Key_A, Qt::ControlModifier);
    Key(c.box, Qt::Key_Backspace);
    ASSERT_FALSE(c.box->Text().contains(QRegularExpression("[0-9]"))) << c.box->Text().toStdString();
    Key(c.box, Qt::Key_Tab);
    // Without the focus moving on, the shown text would say nothing about leaving the box.
    ASSERT_FALSE(c.box->hasFocus());
    EXPECT_EQ(c.box->Text(), c.shown);
  }
  // The values after leaving agree with the shown text: each box fell back to its minimum.
  EXPECT_EQ(levels->Value(), 0);
  EXPECT_DOUBLE_EQ(double(gamma->Value()), 0.1);
}

TEST(SpinEdit, IntegerSettingSuffixAndSteps) {
  TsVnSpinEdit box;
  box.SetMinValue(0);
  box.SetMaxValue(100);
  // SetValue clamps into the range, so 250 becomes 100, shown with no suffix yet.
  box.SetValue(250);
  EXPECT_EQ(box.Text(), "100") << "set values are clamped";
  box.SetValue(40);
  box.SetAddChar("%");
  EXPECT_EQ(box.Text(), "40%") << "a new suffix shows the value again";

  box.SetIncrement(5);
  // stepBy adds or subtracts the increment of 5: 40 → 45 → 40.
  box.stepBy(1);
  EXPECT_EQ(box.Value(), 45);
  box.stepBy(-1);
  EXPECT_EQ(box.Value(), 40);
  // 240 is two notches of 120, each adding the increment: 40 → 50; the next 100 is under a notch
  // and is not applied at all.
  Wheel(&box, 240);
  EXPECT_EQ(box.Value(), 50) << "two notches, two increments";
  Wheel(&box, 100);
  EXPECT_EQ(box.Value(), 50) << "less than a notch does nothing";

  int ups = 0;
  // Once OnUpClick is set, an up step calls it instead of changing the value.
  box.OnUpClick = [&](TsBaseSpinEdit*) { ++ups; };
  box.stepBy(1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(box.Value(), 50) << "the event replaces the step";

  // Read-only: neither the step nor the handler runs, so ups stays 1.
  box.setReadOnly(true);
  box.stepBy(1);
  box.stepBy(-1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(box.Value(), 50) << "a read-only box only beeps";
}

TEST(SpinEdit, DecimalFormatsParsesAndClamps) {
  TsVnDecimalSpinEdit box;
  box.SetAddChar("°");
  // One decimal place with the locale comma: 0 shows as "0,0°".
  box.SetDecimalPlaces(1);
  box.SetMinValue(-45);
  box.SetMaxValue(45);
  box.SetValue(0);
  EXPECT_EQ(box.Text(), "0,0°");
  // -0.01 rounds to zero at one place and shows without a minus sign.
  box.SetValue(-0.01L);
  EXPECT_EQ(box.Text(), "0,0°") << "no negative zero";

  struct Case {
    QString text;
    long double value;
  };
  // Both '.' and the locale ',' read as the separator, a trailing suffix is dropped, a leading '+'
  // is taken and ",5" reads as 0.5; 60 is read unclamped while typing.
  const Case cases[] = {
      {"2.5", 2.5L}, {"2,5°", 2.5L}, {"-12,25°", -12.25L}, {"+7", 7.0L}, {",5", 0.5L}, {"60", 60.0L},
  };
  for (const Case& c : cases) {
    box.SetText(c.text);
    EXPECT_DOUBLE_EQ(static_cast<double>(box.Value()), static_cast<double>(c.value)) << c.text.toStdString();
  }
  // Leaving clamps the last parsed 60 to MaxValue 45.
  LeaveBox(&box);
  EXPECT_EQ(box.Text(), "45,0°") << "60 is out of range";

  box.SetValue(2.5L);
  box.Value();
  box.SetText("abc");
  EXPECT_DOUBLE_EQ(static_cast<double>(box.Value()), 2.5) << "last good value";
  EXPECT_EQ(box.Text(), "abc") << "the text is not rewritten";
  // Two separators do not parse either, so the value stays 2.5.
  box.SetText("1,2,3");
  EXPECT_DOUBLE_EQ(static_cast<double>(box.Value()), 2.5);
  // Empty text yields MinValue -45, not the last good value.
  box.SetText("");
  EXPECT_DOUBLE_EQ(static_cast<double>(box.Value()), -45.0) << "empty gives MinValue";

  box.SetValue(2.5L);
  // Changing the decimal places reformats the current value at once.
  box.SetDecimalPlaces(3);
  EXPECT_EQ(box.Text(), "2,500°");

  TsVnDecimalSpinEdit unbounded;
  // A new box has MinValue = MaxValue = 0 and two decimal places, so nothing is clamped.
  unbounded.SetValue(-1234.5L);
  EXPECT_EQ(unbounded.Text(), "-1234,50") << "MinValue = MaxValue = 0: no clamping";
}

TEST(SpinEdit, DecimalKeyFilter) {
  TsVnDecimalSpinEdit box;
  const QChar sep = LocaleDecimalSeparator();
  ASSERT_EQ(sep, QChar(',')) << "tests pin the Russian locale";
  struct Case {
    const char* name;
    int places;
    QChar key;
    QString text;
    int caret;
    bool accepted;
  };
  // AcceptsChar decides from the key, the current text and the caret: a separator needs decimal
  // places, may appear once and not before a sign; a sign only at position 0 and only if none is
  // there yet; backspace passes, Enter and letters are refused.
  const Case cases[] = {
      {"digit", 2, '5', "12", 2, true},
      {"separator", 2, ',', "12", 2, true},
      {"separator with no decimals", 0, ',', "12", 2, false},
      {"second separator", 2, ',', "1,2", 3, false},
      {"separator before a sign", 2, ',', "-5", 0, false},
      {"minus at the start", 2, '-', "5", 0, true},
      {"minus not at the start", 2, '-', "5", 1, false},
      {"second minus", 2, '-', "-5", 0, false},
      {"plus after a minus", 2, '+', "-5", 0, false},
      {"letter", 2, 'x', "5", 1, false},
      {"full stop as such", 2, '.', "5", 1, false},
      {"backspace", 2, '\b', "5", 1, true},
      {"enter", 2, '\r', "5", 1, false},
  };
  for (const Case& c : cases) {
    box.SetDecimalPlaces(c.places);
    EXPECT_EQ(box.AcceptsChar(c.key, c.text, c.caret), c.accepted) << c.name;
  }
  box.SetDecimalPlaces(2);
  // With the editor disabled, digits and backspace are refused, while the control character 0x03
  // still passes.
  box.SetEditorEnabled(false);
  EXPECT_FALSE(box.AcceptsChar('5', "1", 1));
  EXPECT_FALSE(box.AcceptsChar('\b', "1", 1));
  EXPECT_TRUE(box.AcceptsChar(QChar(0x03), "1", 1)) << "copy stays possible";
}

TEST(SpinEdit, DecimalTypingKeepsTheSuffixAndTakesAFullStop) {
  TsVnDecimalSpinEdit box;
  box.SetAddChar("°");
  box.SetDecimalPlaces(1);
  box.SetMinValue(-45);
  box.SetMaxValue(45);
  // Real focus is needed so the key events reach the box's own key handling.
  Focus(&box);
  box.SetText("");
  TypeText(&box, "2.5");
  EXPECT_EQ(box.Text(), "2,5°") << "suffix kept after the caret, full stop typed as the separator";
  EXPECT_DOUBLE_EQ(static_cast<double>(box.Value()), 2.5);
  // Three refusals in a row, each leaving the text unchanged: a minus after the start, a letter, a
  // second separator.
  TypeText(&box, "-x.");
  EXPECT_EQ(box.Text(), "2,5°") << "late sign, letter and second separator are refused";

  box.SetDecimalPlaces(0);
  box.SetText("");
  // With no decimal places the comma is refused, so only the 7 is typed.
  TypeText(&box, "7,");
  EXPECT_EQ(box.Text(), "7°");
}

TEST(SpinEdit, DecimalWheelNotchAddsTheIncrement) {
  TsVnDecimalSpinEdit box;
  box.SetIncrement(0.5L);
  box.SetValue(1);
  // One notch adds the 0.5 increment: 1 → 1.5; then -360 is three notches down: 1.5 → 0.0.
  Wheel(&box, 120);
  EXPECT_EQ(box.Text(), "1,50");
  Wheel(&box, -360);
  EXPECT_EQ(box.Text(), "0,00");
}

// Single-colour pictures let a test tell which one the button shows from one pixel.
QImage Filled(QColor color, QSize size = QSize(16, 16)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

TEST(ImageButton, ChoosesThePictureByStateAndSet) {
  TImageButton button;
  // A new button is 32×32 before any picture is set.
  EXPECT_EQ(button.size(), QSize(32, 32));
  const QImage normal = Filled(Qt::red), move = Filled(Qt::green), down = Filled(Qt::blue);
  const QImage normal2 = Filled(Qt::yellow), down2 = Filled(Qt::cyan);
  button.SetNormalImage(normal);
  button.SetMoveImage(move);
  button.SetDownImage(down);
  button.SetNormalImage2(normal2);
  button.SetDownImage2(down2);
  // Compares only the pixel at (8, 8), which is enough because each picture is one colour.
  auto shows = [&](const QImage& expected) {
    const QImage& current = button.CurrentImage();
    return !current.isNull() && current.pixel(8, 8) == expected.pixel(8, 8);
  };
  EXPECT_TRUE(shows(normal));

  // Entering puts the button in the hover state, which shows the move picture.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(shows(move));

  int clicks = 0;
  QObject::connect(&button, &TImageButton::clicked, [&] { ++clicks; });
  Mouse(&button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  EXPECT_TRUE(shows(down));
  // While held, dragging out to x = 40 shows the move picture and dragging back in shows the down
  // picture again.
  Mouse(&button, QEvent::MouseMove, QPoint(40, 5), Qt::LeftButton);
  EXPECT_TRUE(shows(move)) << "dragged off while held";
  Mouse(&button, QEvent::MouseMove, QPoint(6, 6), Qt::LeftButton);
  EXPECT_TRUE(shows(down));
  // Pressed and released inside: exactly one clicked signal.
  Mouse(&button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
  EXPECT_TRUE(shows(move));
  EXPECT_EQ(clicks, 1);

  // The press counts (32, 32) as inside, yet releasing at that same point emits no click.
  Mouse(&button, QEvent::MouseButtonPress, QPoint(32, 32), Qt::LeftButton);
  EXPECT_TRUE(button.Downing()) << "the right and bottom edges count as inside";
  Mouse(&button, QEvent::MouseButtonRelease, QPoint(32, 32), Qt::NoButton);
  EXPECT_EQ(clicks, 1) << "released outside the pixels: no click";

  // Leave clears the hover state, so after SetDown(true) the normal picture of the second set
  // shows.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  button.SetDown(true);
  EXPECT_TRUE(shows(normal2)) << "Down selects the second set";

  // With no disabled picture in the second set its normal picture stays; once one is set it shows
  // at once.
  button.setEnabled(false);
  EXPECT_TRUE(shows(normal2)) << "no disabled picture: the normal one";
  button.SetDisabledImage2(Filled(Qt::gray));
  EXPECT_TRUE(shows(Filled(Qt::gray)));
}

TEST(ImageButton, CentresAndKeysOutTheCornerColourOfOpaquePictures) {
  TImageButton button;
  // An RGB32 picture has no alpha, so the button keys out its corner colour: the magenta ground
  // goes transparent, the one differing centre pixel stays.
  QImage opaque(15, 15, QImage::Format_RGB32);
  opaque.fill(Qt::magenta);
  opaque.setPixel(7, 7, qRgb(10, 20, 30));
  button.SetNormalImage(opaque);
  // The top-left lands at 8 on both axes, leaving 9 pixels on the right and below.
  EXPECT_EQ(button.ImagePosition(), QPoint(8, 8)) << "(32 - 15) div 2";
  EXPECT_EQ(qAlpha(button.NormalImage().pixel(0, 0)), 0) << "the bottom-left colour is transparent";
  EXPECT_EQ(button.NormalImage().pixel(7, 7), qRgb(10, 20, 30));

  QImage shot(32, 32, QImage::Format_ARGB32);
  shot.fill(Qt::white);
  // Rendered onto white: at (9, 9), picture pixel (1, 1), the keyed ground lets white through,
  // while (15, 15), picture pixel (7, 7), keeps its colour.
  button.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(shot.pixel(15, 15), qRgb(10, 20, 30));
  EXPECT_EQ(shot.pixel(9, 9), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace idsnap
