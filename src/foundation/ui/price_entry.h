// Prices as the user types them: digits with one decimal separator at most,
// never above kMaxPrice. A price is held as a 32-bit float; below this bound
// it still keeps its kopecks, and sums of it stay finite.
#pragma once

#include <QString>
#include <QValidator>
#include <optional>

namespace idsnap {

inline constexpr double kMaxPrice = 99999.99;

// The price a text holds ("." or "," as the separator); nullopt for an
// empty text, anything but digits and one separator, or a price above
// kMaxPrice.
std::optional<double> ReadPrice(const QString& text);

// Refuses a keystroke or a paste that would make the field no price; the
// separator typed or pasted becomes the locale's.
class PriceValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

}  // namespace idsnap
