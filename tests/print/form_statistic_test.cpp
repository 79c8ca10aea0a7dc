/*
 * Tests the statistics window over a temporary data folder, with the clock fixed, prompts answered
 * from queues and desktop openings recorded. The three pages share one period: changing the preset
 * or the dates on any page moves the others, and the orders grid, the journal grid, the total and
 * the charts follow it. Further tests cover deleting marked orders and a journal period, exporting
 * to an Excel book and opening it, how numbers and dates read under different locales, the
 * settings kept between openings, and the grid models used without a window.
 */
#include "print/ui/form_statistic.h"

#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QBarSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <clocale>
#include <string>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/failure_texts.h"
#include "foundation/numeric_locale.h"
#include "foundation/settings_store.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/actions_print.h"
#include "print/ui/statistic_grid_models.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// Both read the model directly, so they see the cell texts whatever the view paints.
int Rows(QTableView* grid) { return grid->model()->rowCount(); }
QString Text(QTableView* grid, int row, int column) { return grid->model()->index(row, column).data().toString(); }

// SetUp makes the Russian locale the default, so sums read with a comma, and TearDown restores
// savedLocale_, taken when the fixture was built, before SetUp changed it. The clock stands at
// 10:30 on the day the periods end.
class StatisticWindowTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Prices and sums read as on a Russian desktop, whatever a test before left.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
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
    // The order carries its own time, but the journal stamps its record with the clock, so the
    // clock moves to the order's noon for the record and goes back after it; each call adds one
    // order and one record on the same day.
    const QDateTime was = clock_.now;
    clock_.Set(QDateTime(day, QTime(12, 0)));
    TLogManager log(data_ + "Data/Log/");
    log.AddRecord(LogKind::ProgramStart, "Запуск");
    clock_.Set(was);
  }
  // Counts the orders on disk through a new manager, not the rows the window shows.
  int StoredOrders() {
    TOrdersManager m(data_ + "Data/Stat/");
    m.LoadAllOrders();
    return int(m.List().size());
  }
  void TearDown() override {
    QLocale::setDefault(savedLocale_);
    TempDirTest::TearDown();
  }
  // Each call builds a new window that loads the data folder and reads its settings from store_.
  std::unique_ptr<TFormStatictic> Open() { return std::make_unique<TFormStatictic>(data_, *store_); }

  const QLocale savedLocale_;
  QString data_;
  std::unique_ptr<SettingsStore> store_;
  test::ScopedClock clock_;
  test::ScopedPrompts prompts_;
  test::ScopedDesktop desktop_;
};

// The clock's day ends the 30-day period; the order outside it is left out of both grids, its
// journal record falling outside too, and the total is 100 + 50.5 = 150,50.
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
  ASSERT_EQ(Rows(w->GridOrders()), 2);
  EXPECT_EQ(Text(w->GridOrders(), 0, 1), "Печать листа");
  EXPECT_EQ(Text(w->GridOrders(), 0, 7), "100,00");
  EXPECT_EQ(w->LabelSumm()->text(), "Итого: 150,50");
  EXPECT_EQ(Rows(w->GridLog()), 2);
  EXPECT_TRUE(w->PanelNoOrders()->isHidden());
  EXPECT_TRUE(w->ButtonClear()->isEnabled());
}

TEST_F(StatisticWindowTest, ThreeFormatLinesMakeARowAboutTwoAndAHalfHigh) {
  Add(QDate(2024, 3, 15), 10, "3x4\r\n9x12\r\n10x15\r\n");
  auto w = Open();
  const int def = w->GridOrders()->verticalHeader()->defaultSectionSize();
  // Three format lines make the row FormatsRowHeight's height, more than two default rows.
  EXPECT_EQ(w->GridOrders()->rowHeight(0), FormatsRowHeight("3x4\r\n9x12\r\n10x15\r\n", def));
  EXPECT_GT(w->GridOrders()->rowHeight(0), 2 * def);
}

TEST_F(StatisticWindowTest, TodayShowsBarsAndDisablesTheChartTypes) {
  auto w = Open();
  w->ComboBoxDate(1)->setCurrentIndex(kPresetToday);  // the chart page's combo leads too
  EXPECT_EQ(w->ComboBoxDate(0)->currentIndex(), kPresetToday);
  EXPECT_EQ(w->DateEditFrom(2)->date(), QDate(2024, 3, 15));
  // For a one-day period OldDate1 is the day before the clock's.
  EXPECT_EQ(w->OldDate1(), QDate(2024, 3, 14));
  // Only the bar chart is shown for a single day, and the chart type buttons are disabled.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(w->ButtonType(i)->isEnabled());
  EXPECT_TRUE(w->ChartOrders(0)->isHidden());
  EXPECT_FALSE(w->ChartOrders(1)->isHidden());
  EXPECT_TRUE(w->ChartOrders(2)->isHidden());
  EXPECT_TRUE(qobject_cast<QBarSeries*>(w->ChartOrders(1)->chart()->series().value(0)));
}

// A from date set past the to date is pulled back to it, the preset turns manual and the other
// pages' dates move with it.
TEST_F(StatisticWindowTest, AFromDateAfterTheToDateIsPulledBackToIt) {
  auto w = Open();
  w->DateEditTo(2)->setDate(QDate(2024, 3, 1));
  w->DateEditFrom(2)->setDate(QDate(2024, 3, 10));
  EXPECT_EQ(w->ComboBoxDate(0)->currentIndex(), kPresetManual);
  EXPECT_EQ(w->DateEditFrom(0)->date(), QDate(2024, 3, 1));
  EXPECT_EQ(w->DateEditTo(1)->date(), QDate(2024, 3, 1));
}

// With the comparison ticked the chart draws the previous period first and the selected one
// second, with a legend. For all time there is no previous period, so one series remains without a
// legend, and the period starts on the earliest order's day.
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

// The chart's days read as the program's dates also where the machine's
// locale is not Russian.
TEST_F(StatisticWindowTest, ChartDaysReadDayMonthYear) {
  const QLocale previous;
  // The default locale is C here, yet both the first axis label and the from date edit read
  // dd.MM.yyyy; the previous default, the fixture's Russian one, is put back at the end.
  QLocale::setDefault(QLocale::c());
  Add(QDate(2024, 3, 14), 100);
  auto w = Open();
  w->ComboBoxDate(0)->setCurrentIndex(3);  // the last 7 days
  auto* axis = qobject_cast<QCategoryAxis*>(w->ChartOrders(0)->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_TRUE(axis);
  const QString first = w->DateEditFrom(0)->date().toString(QStringLiteral("dd.MM.yyyy"));
  EXPECT_EQ(axis->categoriesLabels().value(0), first);
  EXPECT_EQ(w->DateEditFrom(0)->text(), first);
  QLocale::setDefault(previous);
}

// The window is shown so the menus open on screen. Each menu's left edge meets its button's and
// its bottom lies at or above the button's top, so it opens upward. The sum label's right margin
// is the scroll bar's hinted width plus 5% of the grid width, rounded: a grid 800 wide adds 40.
TEST_F(StatisticWindowTest, MenusOpenAboveTheirButtonsAndTheSumKeepsClearOfTheScrollBar) {
  auto w = Open();
  w->resize(900, 500);
  w->move(0, 60);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), idsnap::test::kHangMs));
  const struct {
    QPushButton* button;
    QMenu* menu;
  } cases[] = {{w->ButtonClear(), w->ClearMenu()}, {w->ButtonExport(), w->ExportMenu()}};
  for (const auto& c : cases) {
    c.button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.menu->isVisible(); }, idsnap::test::kHangMs));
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
  // With nothing marked the clear item only asks the user to pick records.
  w->ItemClear1Click(1);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "Для начала необходимо выбрать записи.");

  w->GridOrders()->selectRow(0);
  // No leaves the three orders; the Yes below removes the marked row, the oldest order of 1, so 2
  // + 3 = 5,00 remains and the marks are cleared.
  prompts_.messageAnswers.push_back(MsgResult::No);
  w->ItemClear1Click(1);
  EXPECT_EQ(prompts_.messages.back().text, "Удалить выделенные заказы из истории?");
  EXPECT_EQ(StoredOrders(), 3);

  w->GridOrders()->selectRow(0);
  prompts_.messageAnswers.push_back(MsgResult::Yes);
  w->ItemClear1Click(1);
  EXPECT_EQ(StoredOrders(), 2);
  EXPECT_EQ(Rows(w->GridOrders()), 2);
  EXPECT_EQ(w->LabelSumm()->text(), "Итого: 5,00");
  EXPECT_TRUE(w->GridOrders()->selectionModel()->selectedRows().isEmpty());
}

// The grids' models work without any window.
TEST(StatisticGridModelTest, CellsShowTheRecordsFieldsWithTheKindColumnItalic) {
  const QLocale previous;
  // The model shows format, count and price lines with a line feed where the record stores CR LF,
  // dropping the last break; only the kind column is italic, no cell is editable, and Order gives
  // back the same record pointer it was given. Dates read dd.MM.yy hh:mm.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  TOrderRecord o;
  o.DateTime = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
  o.IdAction = idaBurnCD;
  o.PageFormat = "A4";
  o.CopyCount = 2;
  o.Formats = "3x4\r\n9x12\r\n";
  o.PhotosCount = "4\r\n2\r\n";
  o.PhotosPrice = "150\r\n";
  o.TotalPrice = 12.5;
  OrdersGridModel orders;
  orders.SetOrders({&o});
  ASSERT_EQ(orders.rowCount(), 1);
  ASSERT_EQ(orders.columnCount(), 8);
  const QString texts[8] = {"05.03.24 09:07", OrderActionName(idaBurnCD), "A4", "2", "3x4\n9x12", "4\n2", "150",
                            "12,50"};
  const QString headers[8] = {"Дата", "Действие", "Бумага", "Копии", "Форматы фото", "Кол-во", "Цены", "Сумма"};
  for (int c = 0; c < 8; ++c) {
    const QModelIndex i = orders.index(0, c);
    EXPECT_EQ(i.data().toString(), texts[c]) << c;
    EXPECT_EQ(orders.headerData(c, Qt::Horizontal).toString(), headers[c]) << c;
    EXPECT_EQ(i.data(Qt::FontRole).value<QFont>().italic(), c == 1) << c;
    EXPECT_EQ(orders.flags(i), Qt::ItemIsEnabled | Qt::ItemIsSelectable) << c;
  }
  EXPECT_EQ(orders.Order(0), &o);

  TLogRecord l;
  l.DateTime = QDateTime(QDate(2024, 12, 31), QTime(23, 59));
  l.SetValues(LogKind::ProgramStart, "Запуск");
  LogGridModel log;
  log.SetRecords({&l});
  ASSERT_EQ(log.columnCount(), 3);
  const QString logTexts[3] = {"31.12.24 23:59", LogKindCaption(LogKind::ProgramStart), "Запуск"};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(log.index(0, c).data().toString(), logTexts[c]) << c;
    EXPECT_EQ(log.index(0, c).data(Qt::FontRole).value<QFont>().italic(), c == 1) << c;
  }
  EXPECT_EQ(log.headerData(2, Qt::Horizontal).toString(), "Сообщение");
  // An empty record list leaves no rows.
  log.SetRecords({});
  EXPECT_EQ(log.rowCount(), 0);
  QLocale::setDefault(previous);
}

// Row 0 is white and row 1 pale yellow, while a marked row is painted from light blue at its top
// to a stronger blue at its bottom; each cell's right edge holds a grey line of 240. Colours may
// be off by 12 per channel, the line must match exactly.
TEST_F(StatisticWindowTest, RowsArePaintedWhiteYellowOrMarkedWithLinesBetweenColumns) {
  for (int d = 10; d <= 12; ++d) Add(QDate(2024, 3, d), d);
  auto w = Open();
  w->resize(900, 500);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), idsnap::test::kHangMs));
  QTableView* grid = w->GridOrders();
  grid->clearFocus();
  grid->selectRow(2);
  const QImage shot = grid->viewport()->grab().toImage();
  auto near = [](QColor got, QColor want) {
    return std::abs(got.red() - want.red()) <= 12 && std::abs(got.green() - want.green()) <= 12 &&
           std::abs(got.blue() - want.blue()) <= 12;
  };
  const struct {
    int row;
    QColor top, bottom;
  } cases[] = {{0, Qt::white, Qt::white},
               {1, QColor(255, 255, 205), QColor(255, 255, 205)},
               {2, QColor(215, 240, 255), QColor(130, 210, 255)}};
  for (const auto& c : cases) {
    const QRect cell = grid->visualRect(grid->model()->index(c.row, 2));  // the empty paper column
    // Sampling just inside the top and on the bottom line tells the two ends of the marked row's
    // shading apart.
    const QColor top = shot.pixelColor(cell.left() + 3, cell.top() + 1);
    const QColor bottom = shot.pixelColor(cell.left() + 3, cell.bottom());
    EXPECT_TRUE(near(top, c.top)) << c.row << " " << top.name().toStdString();
    EXPECT_TRUE(near(bottom, c.bottom)) << c.row << " " << bottom.name().toStdString();
    EXPECT_EQ(shot.pixelColor(cell.right(), cell.center().y()), QColor(240, 240, 240)) << c.row;
  }
}

// A plain click marks one row and drops the others; Ctrl toggles a row, so clicking row 1 twice
// leaves it unmarked; a header click changes nothing. Deleting rows 0 and 3, the orders of 1 and
// 4, leaves 2 + 3 = 5,00.
TEST_F(StatisticWindowTest, ClicksMarkTheRowsThatAreDeleted) {
  for (int d = 10; d <= 13; ++d) Add(QDate(2024, 3, d), d - 9);
  auto w = Open();
  w->resize(900, 500);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), idsnap::test::kHangMs));
  QTableView* grid = w->GridOrders();
  auto click = [&](int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, grid->visualRect(grid->model()->index(row, 3)).center());
  };
  auto marked = [&] {
    std::vector<int> rows;
    for (const QModelIndex& i : grid->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  click(1);
  click(0);
  EXPECT_EQ(marked(), (std::vector<int>{0}));
  click(3, Qt::ControlModifier);
  click(1, Qt::ControlModifier);
  click(1, Qt::ControlModifier);
  EXPECT_EQ(marked(), (std::vector<int>{0, 3}));
  QHeaderView* header = grid->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionPosition(1) + 5, header->height() / 2));
  EXPECT_EQ(marked(), (std::vector<int>{0, 3}));

  prompts_.messageAnswers.push_back(MsgResult::Yes);
  w->ItemClear1Click(1);
  EXPECT_EQ(StoredOrders(), 2);
  ASSERT_EQ(Rows(grid), 2);
  EXPECT_EQ(w->LabelSumm()->text(), "Итого: 5,00");  // the orders of 2 and 3 are left
  EXPECT_TRUE(marked().empty());
}

// On the journal page item 2 asks about the period, naming the from and to dates as the date edits
// show them, and removes that period's records while the orders stay.
TEST_F(StatisticWindowTest, ThePeriodQuestionNamesTheDatesAndTheJournalPageDeletesRecords) {
  Add(QDate(2024, 3, 10), 1);
  auto w = Open();
  w->ShowPage(TFormStatictic::Page::Log);
  prompts_.messageAnswers.push_back(MsgResult::Yes);
  w->ItemClear1Click(2);
  EXPECT_EQ(prompts_.messages.back().text, QString("Удалить все записи в журнале за период с %1 по %2?")
                                               .arg(w->DateEditFrom(0)->text(), w->DateEditTo(0)->text()));
  EXPECT_EQ(Rows(w->GridLog()), 0);
  EXPECT_FALSE(w->PanelNoLog()->isHidden());
  EXPECT_EQ(StoredOrders(), 1);
}

// The chooser offers only Excel books; a written book is opened through the desktop once, and a
// failed write or a refused opening each shows one message.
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

  // A path in a missing folder writes nothing, shows the failure and opens nothing.
  const QString bad = TempPath("missing/folder/log.xlsx");
  prompts_.fileAnswers.push_back(FileChoice{true, {bad}, {}});
  w->ShowPage(TFormStatictic::Page::Log);
  w->ItemExport1Click(3);
  EXPECT_FALSE(QFile::exists(bad));
  EXPECT_TRUE(prompts_.messages.back().text.startsWith("Не удалось сохранить файл \"log.xlsx\""));
  EXPECT_EQ(desktop_.opened.size(), 1u);

  // No program for spreadsheets: the user is told where the table is.
  desktop_.result = false;
  // When the desktop cannot open the file one message follows, beginning with kMsgExportNotOpened
  // and ending with the file's path.
  const qsizetype before = prompts_.messages.size();
  prompts_.fileAnswers.push_back(FileChoice{true, {path}, {}});
  w->ItemExport1Click(3);
  ASSERT_EQ(prompts_.messages.size(), before + 1);
  EXPECT_TRUE(prompts_.messages.back().text.startsWith(kMsgExportNotOpened));
  EXPECT_TRUE(prompts_.messages.back().text.endsWith(path));
}

// The C library's locale as Qt sets it at start on a Russian desktop, for
// the scope.
class RussianDesktopLocale {
 public:
  // The current C locale name is copied into saved_, since the string setlocale returns can change
  // on its next call; ok is false where ru_RU.UTF-8 is not installed, and the destructor puts the
  // saved locale back.
  RussianDesktopLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
  }
  ~RussianDesktopLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

// A program started on a Russian desktop: the table written from the window
// holds numbers as the file format spells them, while the grid, the total
// and the chart's axis show every price and sum with the Russian comma.
TEST_F(StatisticWindowTest, OnARussianDesktopTheTableHoldsFileNumbersAndTheWindowRussianOnes) {
  RussianDesktopLocale desktop;
  if (!desktop.ok()) GTEST_SKIP() << "no ru_RU.UTF-8 locale here";
  KeepCNumbersForCLibraries();  // as every main does after making its application object
  {
    TOrdersManager orders(data_ + "Data/Stat/");
    TOrderRecord o;
    o.DateTime = QDateTime(QDate(2024, 3, 15), QTime(12, 0));
    o.IdAction = idaPrint;
    o.Formats = "3x4\r\n";
    o.PhotosCount = "6\r\n";
    o.PhotosPrice = PriceText(1234.5) + "\r\n";  // as the print road stores it
    o.TotalPrice = 1234.5;
    orders.AddRecord(&o);
  }
  auto w = Open();
  ASSERT_EQ(Rows(w->GridOrders()), 1);
  // Columns 6 and 7 show the stored price and the total with the Russian comma.
  EXPECT_EQ(Text(w->GridOrders(), 0, 6), "1234,50");
  EXPECT_EQ(Text(w->GridOrders(), 0, 7), "1234,50");
  EXPECT_EQ(w->LabelSumm()->text(), "Итого: 1234,50");

  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), idsnap::test::kHangMs));
  w->ShowPage(TFormStatictic::Page::Chart);
  QStringList axisNumbers;
  // Only labels that are a number with a fractional part match, such as axis ticks; the wait lasts
  // until at least one is drawn, and each must use a comma.
  const QRegularExpression number(QStringLiteral(R"(^\d+[.,]\d+$)"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        axisNumbers.clear();
        for (int c = 0; c < 3; ++c)
          for (QGraphicsItem* item : w->ChartOrders(c)->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                text && number.match(text->toPlainText()).hasMatch())
              axisNumbers << text->toPlainText();
        return !axisNumbers.isEmpty();
      },
      idsnap::test::kHangMs));
  for (const QString& n : axisNumbers) EXPECT_TRUE(n.contains(',')) << n.toStdString();

  const QString path = TempPath("orders.xlsx");
  prompts_.fileAnswers.push_back(FileChoice{true, {path}, {}});
  w->ItemExport1Click(2);
  // An xlsx book is a zip; its first sheet's XML must hold 1234.5 and column widths with a point,
  // and no number with a comma in a value or attribute.
  const QString sheet = test::ZipMember(path, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_TRUE(sheet.contains("<v>1234.5</v>")) << sheet.toStdString();
  EXPECT_TRUE(QRegularExpression(R"(width="\d+\.\d+")").match(sheet).hasMatch());
  EXPECT_FALSE(QRegularExpression(R"(="\d+,\d+"|<v>\d+,\d+</v>)").match(sheet).hasMatch()) << sheet.toStdString();
}

// The first window closes at the end of its scope, storing the preset, the chosen buttons, the
// page and the size. The next opening reads them back: preset 6 covers the whole month before the
// clock's, and the chart page's combo shows it too.
TEST_F(StatisticWindowTest, SettingsComeBackOnTheNextOpening) {
  {
    auto w = Open();
    w->ComboBoxDate(0)->setCurrentIndex(6);  // last month
    w->ButtonData(1)->setChecked(true);
    w->ButtonType(2)->setChecked(true);
    w->ShowPage(TFormStatictic::Page::Chart);
    // Export is disabled on the chart page.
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

// An empty fault text means the window fits a small screen, with one order in the grids.
TEST_F(StatisticWindowTest, FitsASmallScreen) {
  Add(QDate(2024, 3, 14), 100);
  auto w = Open();
  EXPECT_EQ(idsnap::test::SmallScreenFaults(*w), "");
}

}  // namespace
}  // namespace idsnap::print
