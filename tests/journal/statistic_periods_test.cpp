/*
 * Checks the helpers behind the statistics view. SettlePeriod turns a preset, today, the earliest
 * data date and a manual range into a current range and the range before it, returned as four
 * dates: from, to, previous from, previous to. DailySeries builds a per-day chart series. Further
 * tests cover when comparison is shown, the row height of the formats column, and fixed interface
 * texts.
 */
#include "journal/statistic_periods.h"

#include <gtest/gtest.h>

namespace idsnap {
namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

TEST(StatisticPeriods, PresetTableOnAFixedDay) {
  ASSERT_EQ(10, PeriodPresetItems().size());
  EXPECT_EQ("За сегодня", PeriodPresetItems()[2]);
  EXPECT_EQ("За последние 30 дней ", PeriodPresetItems()[4]);
  // min is the earliest data date; only the all-time preset uses it.
  const QDate may20 = D(2026, 5, 20), jan15 = D(2026, 1, 15), min = D(2025, 3, 1);
  // Example for preset 3 on 20 May: 13–20 May is eight days, and the previous range 5–12 May is
  // the eight days just before it.
  struct Case {
    int index;
    QDate today;
    StatisticPeriod want;
  } cases[] = {
      {1, may20, {min, may20, min, may20}},
      {2, may20, {may20, may20, D(2026, 5, 19), D(2026, 5, 19)}},
      {3, may20, {D(2026, 5, 13), may20, D(2026, 5, 5), D(2026, 5, 12)}},
      {4, may20, {D(2026, 4, 20), may20, D(2026, 3, 20), D(2026, 4, 19)}},
      {5, may20, {D(2026, 5, 1), may20, D(2026, 4, 1), D(2026, 4, 30)}},
      {6, may20, {D(2026, 4, 1), D(2026, 4, 30), D(2026, 3, 1), D(2026, 3, 31)}},
      {7, may20, {D(2026, 4, 1), may20, D(2026, 1, 1), D(2026, 3, 31)}},
      {8, may20, {D(2026, 1, 1), D(2026, 3, 31), D(2025, 10, 1), D(2025, 12, 31)}},
      {9, may20, {D(2026, 1, 1), may20, D(2025, 1, 1), D(2025, 12, 31)}},
      // January: the previous month, quarter and their predecessors lie in the year before.
      {5, jan15, {D(2026, 1, 1), jan15, D(2025, 12, 1), D(2025, 12, 31)}},
      {6, jan15, {D(2025, 12, 1), D(2025, 12, 31), D(2025, 11, 1), D(2025, 11, 30)}},
      {7, jan15, {D(2026, 1, 1), jan15, D(2025, 10, 1), D(2025, 12, 31)}},
      {8, jan15, {D(2025, 10, 1), D(2025, 12, 31), D(2025, 7, 1), D(2025, 9, 30)}},
      {9, jan15, {D(2026, 1, 1), jan15, D(2025, 1, 1), D(2025, 12, 31)}},
  };
  // The last two arguments are the manual range; presets ignore them, so they are set far in the
  // past.
  for (const Case& c : cases)
    EXPECT_EQ(c.want, SettlePeriod(c.index, c.today, min, D(2000, 1, 1), D(2000, 1, 2)))
        << c.index << " " << c.today.toString().toStdString();
}

TEST(StatisticPeriods, ManualPeriodAndItsPredecessor) {
  const QDate today = D(2026, 5, 20);
  // A manual span of six days, 10–15 May, is compared with the six days that end the day before,
  // 4–9 May.
  EXPECT_EQ((StatisticPeriod{D(2026, 5, 10), D(2026, 5, 15), D(2026, 5, 4), D(2026, 5, 9)}),
            SettlePeriod(kPresetManual, today, today, D(2026, 5, 10), D(2026, 5, 15)));
  // A From typed after To is pulled back to it.
  EXPECT_EQ((StatisticPeriod{D(2026, 5, 15), D(2026, 5, 15), D(2026, 5, 14), D(2026, 5, 14)}),
            SettlePeriod(kPresetManual, today, today, D(2026, 5, 18), D(2026, 5, 15)));
}

TEST(StatisticPeriods, DailySeriesHasEveryDay) {
  // owned keeps the records alive, while orders holds the raw pointers that the statistics helpers
  // take.
  std::vector<std::unique_ptr<TOrderRecord>> owned;
  TOrderDynArray orders;
  auto add = [&](QDate d, int h, double price) {
    owned.push_back(std::make_unique<TOrderRecord>(QDateTime(d, QTime(h, 0))));
    owned.back()->TotalPrice = price;
    orders.push_back(owned.back().get());
  };
  add(D(2026, 5, 1), 9, 100);
  add(D(2026, 5, 1), 18, 50);
  add(D(2026, 5, 3), 12, 30);
  add(D(2026, 5, 9), 12, 999);  // outside
  const QDate from = D(2026, 5, 1), to = D(2026, 5, 4);
  struct Case {
    ChartValue value;
    std::vector<double> want;
  } cases[] = {
      {ChartValue::Revenue, {150, 0, 30, 0}},
      {ChartValue::OrderCount, {2, 0, 1, 0}},
      {ChartValue::AverageReceipt, {75, 0, 30, 0}},
  };
  for (const Case& c : cases) {
    // There is one entry per day from 1 to 4 May inclusive. Days without orders give 0, and the 9
    // May order is ignored. On 1 May the average receipt is 150 / 2 = 75.
    const std::vector<DayValue> s = DailySeries(orders, from, to, c.value);
    ASSERT_EQ(4u, s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(from.addDays(qint64(i)), s[i].Day);
      EXPECT_EQ(c.want[i], s[i].Value) << int(c.value) << " day " << i;
    }
  }
  // A reversed range gives no days.
  EXPECT_TRUE(DailySeries(orders, to, from, ChartValue::Revenue).empty());
  EXPECT_EQ("График средней суммы чека", ChartTitle(ChartValue::AverageReceipt));
}

TEST(StatisticPeriods, ComparisonNeverForAllTime) {
  // Comparison needs the flag set and any preset but all time, whose previous range is the same as
  // its current range.
  EXPECT_TRUE(ComparisonShown(true, kPresetLast30Days));
  EXPECT_FALSE(ComparisonShown(true, kPresetAllTime));
  EXPECT_FALSE(ComparisonShown(false, kPresetToday));
}

TEST(StatisticPeriods, GridTexts) {
  // One line or fewer keeps the base height, and a trailing CRLF does not start a new line. Two
  // lines give 34 (1.7 times the base) and three give 48 (2.4 times).
  EXPECT_EQ(20, FormatsRowHeight("", 20));
  EXPECT_EQ(20, FormatsRowHeight("3x4\r\n", 20));
  EXPECT_EQ(48, FormatsRowHeight("a\r\nb\r\nc\r\n", 20));  // three lines: 2.4 times
  EXPECT_EQ(34, FormatsRowHeight("a\r\nb", 20));
  EXPECT_EQ("Запись диска", OrderActionName(idaBurnCD));
  // An action value outside the known ones gets a fallback name.
  EXPECT_EQ("Неизвестное", OrderActionName(TIdAction(42)));
}

}  // namespace
}  // namespace idsnap
