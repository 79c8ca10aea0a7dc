// The statistics window's headless side: the period presets with their
// previous periods, the day-by-day values its charts draw, and the texts and
// sizes of its grids.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "journal/orders_manager.h"

namespace idsnap {

// The items of the three period combo boxes, in order (some end with a blank).
const QStringList& PeriodPresetItems();
inline constexpr int kPresetManual = 0;
inline constexpr int kPresetAllTime = 1;
inline constexpr int kPresetToday = 2;
inline constexpr int kPresetLast30Days = 4;

// A shown period and the one it is compared with, as whole days.
struct StatisticPeriod {
  QDate From, To;
  QDate OldFrom, OldTo;
  friend bool operator==(const StatisticPeriod&, const StatisticPeriod&) = default;
};

// Settles a period: the preset's dates on `today` (the manual one keeps
// `from` and `to`; "За все время" starts at `minDate`), From never after To,
// OldFrom never after OldTo. Unknown indexes count as manual.
StatisticPeriod SettlePeriod(int32_t presetIndex, const QDate& today, const QDate& minDate, const QDate& from,
                             const QDate& to);

// What the charts draw.
enum class ChartValue { Revenue = 1, OrderCount = 2, AverageReceipt = 3 };

struct DayValue {
  QDate Day;
  double Value = 0;
  friend bool operator==(const DayValue&, const DayValue&) = default;
};

// One value for every day from..to, both included: the day's revenue, its
// number of orders, or its revenue over that number (0 on a day without orders).
std::vector<DayValue> DailySeries(const TOrderDynArray& orders, const QDate& from, const QDate& to, ChartValue value);

// Whether the previous period is drawn (and the legends shown): asked for,
// and never for "За все время", whose previous period is itself.
inline bool ComparisonShown(bool compareTicked, int32_t presetIndex) {
  return compareTicked && presetIndex != kPresetAllTime;
}

// The chart titles, after the value.
QString ChartTitle(ChartValue value);
// "Неизвестное", "Печать листа" … for an order's kind.
QString OrderActionName(TIdAction action);
// Lines of a list text: its CR LFs, plus one when it does not end with one.
int32_t TextLineCount(const QString& text);
// The grid row of an order: one default height per line of its formats, each
// further line 0.7 of it, never below the default.
int32_t FormatsRowHeight(const QString& formats, int32_t defaultHeight);

}  // namespace idsnap
