#include "print/ui/form_statistic.h"

#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

class StatisticWindowTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    data_ = TempPath("data") + "/";
    ASSERT_TRUE(QDir().mkpath(data_ + "Data/Stat"));
    ASSERT_TRUE(QDir().mkpath(data_ + "Data/Log"));
    store_ = std::make_unique<SettingsStore>(TempPath("config"));
    clock_.Set(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
  }
  // An order and a journal record on `day`.
  void Add(const QDate& day, double total, const QString& formats = "3x4\r\n") {
    TOrdersManager orders(data_ + "Data/Stat/");
    TOrderRecord o;
    o.DateTime = QDateTime(day, QTime(12, 0));
    o.IdAction = idaPrint;
    o.Formats = formats;
    o.TotalPrice = total;
    orders.AddRecord(&o);
    const QDateTime was = clock_.now;
    clock_.Set(QDateTime(day, QTime(12, 0)));
    TLogManager log(data_ + "Data/Log/");
    log.AddRecord(LogKind::ProgramStart, "Запуск");
    clock_.Set(was);
  }
  int StoredOrders() {
    TOrdersManager m(data_ + "Data/Stat/");
    m.LoadAllOrders();
    return int(m.List().size());
  }
  std::unique_ptr<TFormStatictic> Open() { return std::make_unique<TFormStatictic>(data_, *store_); }

  QString data_;
  std::unique_ptr<SettingsStore> store_;
  test::ScopedClock clock_;
  test::ScopedPrompts prompts_;
  test::ScopedDesktop desktop_;
};

TEST_F(StatisticWindowTest, FirstOpeningShowsTheLastThirtyDaysOnTheOrdersPage) {
  Add(QDate(2024, 3, 14), 100);
  Add(QDate(2024, 3, 15), 50.5);
  Add(QDate(2024, 1, 2), 999);  // before the period
  auto w = Open();
  EXPECT_EQ(w->PageControl()->currentIndex(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->ComboBoxDate(i)->currentIndex(), kPresetLast30Days);
    EXPECT_EQ(w->DateEditFrom(i)->date(), QDate(2024, 2, 14));
    EXPECT_EQ(w->DateEditTo(i)->date(), QDate(2024, 3, 15));
  }
  ASSERT_EQ(w->GridOrders()->rowCount(), 2);
  EXPECT_EQ(w->GridOrders()->item(0, 1)->text(), "Печать листа");
  EXPECT_EQ(w->GridOrders()->item(0, 7)->text(), "100.00");
  EXPECT_EQ(w->LabelSumm()->text(), "Итого: 150.50");
  EXPECT_EQ(w->GridLog()->rowCount(), 2);
  EXPECT_TRUE(w->PanelNoOrders()->isHidden());
  EXPECT_TRUE(w->ButtonClear()->isEnabled());
}

TEST_F(StatisticWindowTest, ThreeFormatLinesMakeARowAboutTwoAndAHalfHigh) {
  Add(QDate(2024, 3, 15), 10, "3x4\r\n9x12\r\n10x15\r\n");
  auto w = Open();
  const int def = w->GridOrders()->verticalHeader()->defaultSectionSize();
  EXPECT_EQ(w->GridOrders()->rowHeight(0), FormatsRowHeight("3x4\r\n9x12\r\n10x15\r\n", def));
  EXPECT_GT(w->GridOrders()->rowHeight(0), 2 * def);
}

TEST_F(StatisticWindowTest, TodayShowsBarsAndDisablesTheChartTypes) {
  auto w = Open();
  w->ComboBoxDate(1)->setCurrentIndex(kPresetToday);  // the chart page's combo leads too
  EXPECT_EQ(w->ComboBoxDate(0)->currentIndex(), kPresetToday);
  EXPECT_EQ(w->DateEditFrom(2)->date(), QDate(2024, 3, 15));
  EXPECT_EQ(w->OldDate1(), QDate(2024, 3, 14));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(w->ButtonType(i)->isEnabled());
  EXPECT_TRUE(w->ChartOrders(0)->isHidden());
  EXPECT_FALSE(w->ChartOrders(1)->isHidden());
  EXPECT_TRUE(w->ChartOrders(2)->isHidden());
  EXPECT_TRUE(qobject_cast<QBarSeries*>(w->ChartOrders(1)->chart()->series().value(0)));
}

TEST_F(StatisticWindowTest, AFromDateAfterTheToDateIsPulledBackToIt) {
  auto w = Open();
  w->DateEditTo(2)->setDate(QDate(2024, 3, 1));
  w->DateEditFrom(2)->setDate(QDate(2024, 3, 10));
  EXPECT_EQ(w->ComboBoxDate(0)->currentIndex(), kPresetManual);
  EXPECT_EQ(w->DateEditFrom(0)->date(), QDate(2024, 3, 1));
  EXPECT_EQ(w->DateEditTo(1)->date(), QDate(2024, 3, 1));
}

TEST_F(StatisticWindowTest, TheComparisonDrawsBothPeriodsButNeverForAllTime) {
  Add(QDate(2024, 3, 14), 100);
  Add(QDate(2024, 3, 13), 40);
  auto w = Open();
  w->ComboBoxDate(0)->setCurrentIndex(3);  // the last 7 days
  w->CheckBoxOldPeriod()->setChecked(true);
  QChart* chart = w->ChartOrders(0)->chart();
  ASSERT_EQ(chart->series().size(), 2);
  EXPECT_EQ(chart->series()[0]->name(), "Предыдущий период");
  EXPECT_EQ(chart->series()[1]->name(), "Выбранный период");
  EXPECT_TRUE(chart->legend()->isVisible());
  EXPECT_EQ(chart->title(), "График по дневной выручке");

  w->ComboBoxDate(0)->setCurrentIndex(kPresetAllTime);
  EXPECT_EQ(chart->series().size(), 1);
  EXPECT_FALSE(chart->legend()->isVisible());
  EXPECT_EQ(w->DateEditFrom(0)->date(), QDate(2024, 3, 13));
}

TEST_F(StatisticWindowTest, MenusOpenAboveTheirButtonsAndTheSumKeepsClearOfTheScrollBar) {
  auto w = Open();
  w->resize(900, 500);
  w->move(0, 60);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const struct {
    QPushButton* button;
    QMenu* menu;
  } cases[] = {{w->ButtonClear(), w->ClearMenu()}, {w->ButtonExport(), w->ExportMenu()}};
  for (const auto& c : cases) {
    c.button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.menu->isVisible(); }));
    const QPoint top = c.button->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(c.menu->geometry().left(), top.x());
    EXPECT_LE(c.menu->geometry().bottom(), top.y());
    c.menu->hide();
  }
  const int sb = w->GridOrders()->verticalScrollBar()->sizeHint().width();
  EXPECT_EQ(w->LabelSumm()->contentsMargins().right(), sb + int(std::nearbyint(w->GridOrders()->width() * 0.05)));
}

TEST_F(StatisticWindowTest, MarkedOrdersAreDeletedAfterTheQuestion) {
  Add(QDate(2024, 3, 10), 1);
  Add(QDate(2024, 3, 11), 2);
  Add(QDate(2024, 3, 12), 3);
  auto w = Open();
  w->ItemClear1Click(1);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "Для начала необходимо выбрать записи.");

  w->GridOrders()->selectRow(0);
  prompts_.messageAnswers.push_back(MsgResult::No);
  w->ItemClear1Click(1);
  EXPECT_EQ(prompts_.messages.back().text, "Удалить выделенные заказы из истории?");
  EXPECT_EQ(StoredOrders(), 3);

  w->GridOrders()->selectRow(0);
  prompts_.messageAnswers.push_back(MsgResult::Yes);
  w->ItemClear1Click(1);
  EXPECT_EQ(StoredOrders(), 2);
  EXPECT_EQ(w->GridOrders()->rowCount(), 2);
  EXPECT_EQ(w->LabelSumm()->text(), "Итого: 5.00");
  EXPECT_TRUE(w->GridOrders()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(StatisticWindowTest, ThePeriodQuestionNamesTheDatesAndTheJournalPageDeletesRecords) {
  Add(QDate(2024, 3, 10), 1);
  auto w = Open();
  w->ShowPage(TFormStatictic::Page::Log);
  prompts_.messageAnswers.push_back(MsgResult::Yes);
  w->ItemClear1Click(2);
  EXPECT_EQ(prompts_.messages.back().text, QString("Удалить все записи в журнале за период с %1 по %2?")
                                               .arg(w->DateEditFrom(0)->text(), w->DateEditTo(0)->text()));
  EXPECT_EQ(w->GridLog()->rowCount(), 0);
  EXPECT_FALSE(w->PanelNoLog()->isHidden());
  EXPECT_EQ(StoredOrders(), 1);
}

TEST_F(StatisticWindowTest, ExportAsksForTheFileWritesItAndOpensIt) {
  Add(QDate(2024, 3, 10), 1);
  auto w = Open();
  w->ItemExport1Click(2);  // cancelled chooser
  ASSERT_EQ(prompts_.choosers.size(), 1u);
  EXPECT_EQ(prompts_.choosers[0].request.filter, "Книга Excel (*.xlsx)");
  EXPECT_TRUE(desktop_.opened.empty());

  const QString path = TempPath("orders.xlsx");
  prompts_.fileAnswers.push_back(FileChoice{true, {path}, {}});
  w->ItemExport1Click(2);
  EXPECT_TRUE(QFile::exists(path));
  ASSERT_EQ(desktop_.opened.size(), 1u);
  EXPECT_EQ(desktop_.opened[0].toLocalFile(), path);

  const QString bad = TempPath("missing/folder/log.xlsx");
  prompts_.fileAnswers.push_back(FileChoice{true, {bad}, {}});
  w->ShowPage(TFormStatictic::Page::Log);
  w->ItemExport1Click(3);
  EXPECT_FALSE(QFile::exists(bad));
  EXPECT_TRUE(prompts_.messages.back().text.startsWith("Не удалось сохранить файл Excel."));
  EXPECT_EQ(desktop_.opened.size(), 1u);
}

TEST_F(StatisticWindowTest, SettingsComeBackOnTheNextOpening) {
  {
    auto w = Open();
    w->ComboBoxDate(0)->setCurrentIndex(6);  // last month
    w->ButtonData(1)->setChecked(true);
    w->ButtonType(2)->setChecked(true);
    w->ShowPage(TFormStatictic::Page::Chart);
    EXPECT_FALSE(w->ButtonExport()->isEnabled());
    w->resize(700, 500);
  }
  auto w = Open();
  EXPECT_EQ(w->size(), QSize(700, 500));
  EXPECT_EQ(w->PageControl()->currentIndex(), 1);
  EXPECT_EQ(w->ComboBoxDate(2)->currentIndex(), 6);
  EXPECT_EQ(w->DateEditFrom(0)->date(), QDate(2024, 2, 1));
  EXPECT_EQ(w->DateEditTo(0)->date(), QDate(2024, 2, 29));
  EXPECT_TRUE(w->ButtonData(1)->isChecked());
  EXPECT_TRUE(w->ButtonType(2)->isChecked());
  EXPECT_EQ(w->ChartOrders(2)->chart()->title(), "График числа заказов");
}

}  // namespace
}  // namespace idsnap::print
