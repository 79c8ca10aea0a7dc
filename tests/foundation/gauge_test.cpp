// The adjustment pages' gauge, driven by the mouse as a user drives it.
#include "foundation/ui/gauge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace idsnap {
namespace {

class GaugeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 200 pixels wide over a range of 0 to 100, so each pixel is half a step.
    gauge.resize(200, 18);
    gauge.SetRange(0, 100);
    gauge.SetProgress(50);
    gauge.show();
  }
  Gauge gauge;
};

TEST_F(GaugeTest, LeftPressAndDragPutThePositionUnderThePointer) {
  QSignalSpy changed(&gauge, &Gauge::Changed);
  QSignalSpy released(&gauge, &Gauge::Released);
  // Round(x ÷ width × maximum), halves to even: 25 ÷ 200 × 100 = 12.5 → 12.
  QTest::mousePress(&gauge, Qt::LeftButton, {}, QPoint(25, 9));
  EXPECT_EQ(gauge.Progress(), 12);
  EXPECT_TRUE(gauge.ShowText()) << "the value shows while the button is held";
  QTest::mouseMove(&gauge, QPoint(150, 9));
  // A hand-built move event that names the left button as held, as a real drag delivers it. 150 ÷
  // 200 × 100 gives 75.
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 9), gauge.mapToGlobal(QPointF(150, 9)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&gauge, &move);
  EXPECT_EQ(gauge.Progress(), 75);
  EXPECT_TRUE(released.isEmpty()) << "nothing is applied before the release";
  QTest::mouseRelease(&gauge, Qt::LeftButton, {}, QPoint(150, 9));
  EXPECT_FALSE(gauge.ShowText());
  EXPECT_EQ(released.size(), 1);
  // Two changes, from the press and the drag, but none from the release.
  EXPECT_EQ(changed.size(), 2);

  // Beyond the edges the position stops at the range.
  QTest::mousePress(&gauge, Qt::LeftButton, {}, QPoint(-30, 9));
  EXPECT_EQ(gauge.Progress(), 0);
  QTest::mouseRelease(&gauge, Qt::LeftButton, {}, QPoint(-30, 9));
  QTest::mousePress(&gauge, Qt::LeftButton, {}, QPoint(400, 9));
  EXPECT_EQ(gauge.Progress(), 100);
  QTest::mouseRelease(&gauge, Qt::LeftButton, {}, QPoint(400, 9));
}

TEST_F(GaugeTest, MiddlePressCentresAndADoubleClickLeavesThePosition) {
  // A minimum above 0 and an odd maximum.
  gauge.SetRange(2, 201);
  gauge.SetProgress(180);
  QTest::mousePress(&gauge, Qt::MiddleButton, {}, QPoint(10, 9));
  // 201 div 2 gives 100. A middle press never turns on the value text.
  EXPECT_EQ(gauge.Progress(), 100) << "maximum div 2";
  EXPECT_FALSE(gauge.ShowText());
  QTest::mouseRelease(&gauge, Qt::MiddleButton, {}, QPoint(10, 9));

  // A minimum above 0 holds a press at the left edge.
  QTest::mousePress(&gauge, Qt::LeftButton, {}, QPoint(0, 9));
  EXPECT_EQ(gauge.Progress(), 2);
  QTest::mouseRelease(&gauge, Qt::LeftButton, {}, QPoint(0, 9));

  // The second press of a double click does not move it.
  gauge.SetProgress(50);
  QSignalSpy changed(&gauge, &Gauge::Changed);
  // A double-click event stands for the second press of a double click. It must neither move the
  // gauge nor signal.
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(20, 9), gauge.mapToGlobal(QPointF(20, 9)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&gauge, &second);
  EXPECT_TRUE(changed.isEmpty());
  EXPECT_EQ(gauge.Progress(), 50);
}

TEST_F(GaugeTest, CodeSetsTheTagAndHeldPosition) {
  QSignalSpy changed(&gauge, &Gauge::Changed);
  gauge.SetTag(4);
  // 130 is above the maximum and is held at 100. Narrowing the range then pulls 100 down to the
  // new maximum, 10.
  gauge.SetProgress(130);
  EXPECT_EQ(gauge.Progress(), 100);
  gauge.SetRange(0, 10);
  EXPECT_EQ(gauge.Progress(), 10);
  EXPECT_EQ(gauge.Tag(), 4);
  EXPECT_TRUE(changed.isEmpty()) << "only the mouse signals";
}

}  // namespace
}  // namespace idsnap
