// The mouse wheel over a choice or a number in a scrolled column of
// settings, delivered as the window system delivers it (to the window, at a
// point, spontaneous), so Qt's own focus-on-wheel and propagation run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

#include "test_support.h"

namespace idsnap {
namespace {

// One notch of the wheel at the middle of `control`, sent to its window.
void Turn(QWidget* control, int delta) {
  QWidget* window = control->window();
  const QPoint at = control->mapTo(window, control->rect().center());
  QWheelEvent event(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(window->windowHandle(), &event);
}

// A short panel over a long column: a combo box, a spin box and a slider at
// its top, room below so the panel can scroll.
class WheelGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    combo_ = new QComboBox(column);
    combo_->addItems({QStringLiteral("Без изменений"), QStringLiteral("Авто контраст"), QStringLiteral("Авто уровни")});
    spin_ = new QSpinBox(column);
    spin_->setRange(0, 100);
    spin_->setValue(50);
    slider_ = new QSlider(Qt::Horizontal, column);
    slider_->setRange(0, 100);
    slider_->setValue(50);
    box->addWidget(combo_);
    box->addWidget(spin_);
    box->addWidget(slider_);
    box->addSpacing(1500);
    box->addWidget(new QLabel(QStringLiteral("Конец"), column));
    panel_.setWidget(column);
    panel_.resize(260, 240);
    panel_.show();
    panel_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel_, test::kHangMs));
  }
  int Scrolled() const { return panel_.verticalScrollBar()->value(); }

  QScrollArea panel_;
  QComboBox* combo_ = nullptr;
  QSpinBox* spin_ = nullptr;
  QSlider* slider_ = nullptr;
};

TEST_F(WheelGuardTest, AControlWithoutTheFocusScrollsThePanelAndKeepsItsValue) {
  const struct {
    const char* name;
    QWidget* control;
    std::function<int()> value;
  } controls[] = {
      {"combo box", combo_, [this] { return combo_->currentIndex(); }},
      {"spin box", spin_, [this] { return spin_->value(); }},
      {"slider", slider_, [this] { return slider_->value(); }},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    panel_.setFocus();
    panel_.verticalScrollBar()->setValue(0);
    const int before = c.value();
    Turn(c.control, -120);
    EXPECT_EQ(c.value(), before) << "the value turned with the panel";
    EXPECT_GT(Scrolled(), 0) << "the panel did not scroll";
    EXPECT_FALSE(c.control->hasFocus()) << "the wheel gave the control the focus";
  }

  // One the user clicked or tabbed into still turns, and the panel stays.
  for (const auto& c : controls) {
    SCOPED_TRACE(std::string(c.name) + " with the focus");
    panel_.verticalScrollBar()->setValue(0);
    c.control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c.control->hasFocus());
    const int before = c.value();
    Turn(c.control, -120);
    EXPECT_NE(c.value(), before);
    EXPECT_EQ(Scrolled(), 0);
  }
}

// Outside a scrolled panel the wheel turns a choice as it always did.
TEST_F(WheelGuardTest, OutsideAScrolledPanelTheWheelStillTurnsTheChoice) {
  QWidget window;
  auto* box = new QVBoxLayout(&window);
  auto* combo = new QComboBox(&window);
  combo->addItems({QStringLiteral("Без изменений"), QStringLiteral("Авто контраст")});
  box->addWidget(combo);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kHangMs));
  Turn(combo, -120);
  EXPECT_EQ(combo->currentIndex(), 1);
}

}  // namespace
}  // namespace idsnap
