/*
 * Reads prices typed by hand and guards the field they are typed into. ReadPrice trims the text,
 * checks its shape, turns "," into "." and parses with the C locale. PriceValidator checks the
 * same shape, swaps each separator for the locale's, then asks ReadPrice.
 */
#include "foundation/ui/price_entry.h"

#include <QLocale>

namespace idsnap {

namespace {

bool IsSeparator(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

// Digits with at most one separator ("." or ","), nothing else.
bool PriceShaped(const QString& text) {
  int separators = 0;
  for (const QChar c : text) {
    if (IsSeparator(c)) {
      if (++separators > 1) return false;
    } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<double> ReadPrice(const QString& text) {
  QString trimmed = text.trimmed();
  if (!PriceShaped(trimmed)) return std::nullopt;
  trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
  if (trimmed == QLatin1String(".")) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(trimmed, &ok);
  // The negated comparison also turns away a NaN; 99999.99 passes, 100000 does not.
  if (!ok || !(value <= kMaxPrice)) return std::nullopt;
  return value;
}

QValidator::State PriceValidator::validate(QString& input, int& pos) const {
  Q_UNUSED(pos);
  if (!PriceShaped(input)) return Invalid;
  const QString separator = QLocale().decimalPoint();
  for (qsizetype i = 0; i < input.size(); ++i)
    if (IsSeparator(input[i])) input.replace(i, 1, separator);
  // Empty text or a lone separator may still grow into a price, so typing goes on.
  if (input.isEmpty() || input == separator) return Intermediate;
  return ReadPrice(input) ? Acceptable : Invalid;
}

}  // namespace idsnap
