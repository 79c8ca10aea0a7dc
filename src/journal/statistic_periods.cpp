/*
 * Turns a preset index into the shown period and the one it is compared with, builds one chart
 * value per day from the loaded orders, and supplies the grid texts and row heights. SettlePeriod
 * picks the preset's dates, then puts each pair in order; the manual preset and unknown indexes
 * derive their previous period from the shown one.
 */
#include "journal/statistic_periods.h"

#include <algorithm>
#include <cmath>

#include "foundation/numerics.h"

namespace idsnap {

// Built once on first call; the ten items line up with the preset indexes 0..9 used by
// SettlePeriod.
const QStringList& PeriodPresetItems() {
  static const QStringList items{QStringLiteral("Ручной выбор даты"),
                                 QStringLiteral("За все время"),
                                 QStringLiteral("За сегодня"),
                                 QStringLiteral("За последние 7 дней "),
                                 QStringLiteral("За последние 30 дней "),
                                 QStringLiteral("За текущий месяц "),
                                 QStringLiteral("За прошлый месяц "),
                                 QStringLiteral("За текущий квартал "),
                                 QStringLiteral("За прошлый квартал "),
                                 QStringLiteral("За текущий год")};
  return items;
}

namespace {

QDate MonthStart(const QDate& d) { return QDate(d.year(), d.month(), 1); }
QDate MonthEnd(const QDate& d) { return MonthStart(d).addMonths(1).addDays(-1); }
// Month 8: (8 - 1) / 3 * 3 + 1 = 7, so the quarter starts on 1 July.
QDate QuarterStart(const QDate& d) { return QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1); }

}  // namespace

StatisticPeriod SettlePeriod(int32_t presetIndex, const QDate& today, const QDate& minDate, const QDate& from,
                             const QDate& to) {
  // The manual preset and unknown indexes start from `from`..`to` with invalid previous dates,
  // which the last step fills in.
  StatisticPeriod p{from, to, {}, {}};
  switch (presetIndex) {
    case kPresetAllTime:
      p = {minDate, today, minDate, today};
      break;
    case kPresetToday:
      // Today is compared with yesterday.
      p = {today, today, today.addDays(-1), today.addDays(-1)};
      break;
    // Index 3 is the seven-day preset. With today 10 March and 7 days: From 3 March, To 10 March,
    // OldTo 2 March, OldFrom 23 February.
    case 3:
    case kPresetLast30Days: {
      const int days = presetIndex == 3 ? 7 : 30;
      p.From = today.addDays(-days);
      p.To = today;
      p.OldTo = p.From.addDays(-1);
      p.OldFrom = p.OldTo.addDays(-days);
      break;
    }
    case 5:
      p = {MonthStart(today), today, MonthStart(today).addMonths(-1), MonthStart(today).addDays(-1)};
      break;
    case 6: {
      const QDate last = MonthStart(today).addMonths(-1);
      p = {last, MonthEnd(last), last.addMonths(-1), last.addDays(-1)};
      break;
    }
    case 7:
      p = {QuarterStart(today), today, QuarterStart(today).addMonths(-3), QuarterStart(today).addDays(-1)};
      break;
    case 8: {
      // In January to March this reaches October to December of the year before.
      const QDate start = QuarterStart(today).addMonths(-3);
      // The quarter ends on the last day of its third month, two months after the start.
      p = {start, MonthEnd(start.addMonths(2)), start.addMonths(-3), start.addDays(-1)};
      break;
    }
    case 9: {
      const QDate jan(today.year(), 1, 1);
      p = {jan, today, jan.addYears(-1), jan.addDays(-1)};
      break;
    }
    default:
      break;
  }
  // Both dates must be valid, because an invalid date would still compare and could be swapped in.
  if (p.OldFrom.isValid() && p.OldTo.isValid() && p.OldFrom > p.OldTo) std::swap(p.OldFrom, p.OldTo);
  if (p.From > p.To) p.From = p.To;
  if (presetIndex < kPresetAllTime || presetIndex > 9) {
    // The previous period ends the day before From and spans the same number of days. With 5..10
    // March, daysTo is 5, so it runs 27 February to 4 March.
    p.OldTo = p.From.addDays(-1);
    p.OldFrom = p.OldTo.addDays(-p.From.daysTo(p.To));
  }
  return p;
}

std::vector<DayValue> DailySeries(const TOrderDynArray& orders, const QDate& from, const QDate& to, ChartValue value) {
  std::vector<DayValue> days;
  if (!from.isValid() || !to.isValid() || from > to) return days;
  days.reserve(size_t(from.daysTo(to) + 1));
  for (QDate d = from; d <= to; d = d.addDays(1)) {
    double sum = 0;
    int count = 0;
    // Every day scans all orders, so the work grows as days times orders; null entries are
    // skipped.
    for (const TOrderRecord* o : orders) {
      if (!o || o->DateTime.date() != d) continue;
      sum += o->TotalPrice;
      ++count;
    }
    double v = sum;
    if (value == ChartValue::OrderCount) v = count;
    if (value == ChartValue::AverageReceipt) v = count > 0 ? sum / count : 0;
    days.push_back({d, v});
  }
  return days;
}

QString ChartTitle(ChartValue value) {
  switch (value) {
    case ChartValue::OrderCount:
      return QStringLiteral("График числа заказов");
    case ChartValue::AverageReceipt:
      return QStringLiteral("График средней суммы чека");
    default:
      return QStringLiteral("График по дневной выручке");
  }
}

QString OrderActionName(TIdAction action) {
  switch (action) {
    case idaPrint:
      return QStringLiteral("Печать листа");
    case idaExPrint:
      return QStringLiteral("Печать блоков");
    case idaSavePhoto:
      return QStringLiteral("Сохр. фото");
    case idaSavePage:
      return QStringLiteral("Сохр. листа");
    case idaBurnCD:
      return QStringLiteral("Запись диска");
    default:
      return QStringLiteral("Неизвестное");
  }
}

int32_t TextLineCount(const QString& text) {
  // "a\r\nb" gives 1 + 1 = 2 lines, "a\r\nb\r\n" gives 2 + 0 = 2, and an empty text gives 1.
  const int32_t crlf = int32_t(text.count(QStringLiteral("\r\n")));
  return crlf + (text.endsWith(QStringLiteral("\r\n")) ? 0 : 1);
}

int32_t FormatsRowHeight(const QString& formats, int32_t defaultHeight) {
  const int32_t n = TextLineCount(formats);
  // The result is at least one line. With 3 lines and a default of 20: 20 + 2 * 20 * 0.7 = 48.
  return std::max(defaultHeight, Round(defaultHeight + (n - 1) * defaultHeight * 0.7));
}

}  // namespace idsnap
