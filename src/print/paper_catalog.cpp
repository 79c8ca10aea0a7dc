/*
 * Validates a paper format list before it is saved and computes two sizes for the paper windows.
 * CheckPaperFormats walks the formats in list order and stops at the first one that fails,
 * returning its index and message. Millimetre and inch formats share one set of checks driven by a
 * per-unit Limits record. PaperPreviewRect fits the sheet's proportions into a centred square of
 * the preview box, and PaperPickerHeight sizes the picker from its entry count.
 */
#include "print/paper_catalog.h"

#include <algorithm>
#include <cmath>

#include "foundation/utils.h"

namespace idsnap::print {

namespace {

// Per-unit bounds: the smallest and largest side, and the least room that must remain inside the
// margins.
struct Limits {
  float min, max, inside;
};

// Units without bounds, pixels among them, get nullopt, so the size and margin checks below skip
// them.
std::optional<Limits> LimitsOf(TUnits units) {
  switch (units) {
    case unMm:
      return Limits{50, 430, 50};
    case unInch:
      return Limits{2, 17, 2};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<PaperProblem> CheckPaperFormats(const TPageManager& formats) {
  for (int i = 0; i < formats.GetCount(); ++i) {
    const TPageFormat& f = *formats.GetFormat(i);
    if (f.Name.trimmed().isEmpty()) return PaperProblem{i, kPaperBadName};
    // The negated test also refuses a NaN side as too large, since NaN fails both comparisons.
    if (f.Units == unPixels && !(f.Width <= kMaxPaperPixels && f.Height <= kMaxPaperPixels))
      return PaperProblem{i, kPaperTooLargePixels.arg(f.Name)};
    const std::optional<Limits> limits = LimitsOf(f.Units);
    if (!limits) continue;
    // NaN fails every comparison: it is refused as too small.
    if (!(f.Width >= limits->min && f.Height >= limits->min)) return PaperProblem{i, kPaperTooSmall.arg(f.Name)};
    if (f.Width > limits->max || f.Height > limits->max) return PaperProblem{i, kPaperTooLarge.arg(f.Name)};
    // Negated for the same NaN reason. Example: a 100 mm wide sheet with 30 mm and 25 mm side
    // margins leaves 45 mm, under 50, so its margins are too large.
    if (!(f.Height - (f.BorderTop + f.BorderBottom) >= limits->inside &&
          f.Width - (f.BorderLeft + f.BorderRight) >= limits->inside))
      return PaperProblem{i, kPaperMarginsTooLarge.arg(f.Name)};
  }
  return std::nullopt;
}

QRect PaperPreviewRect(const QRect& client, float width, float height, bool landscape) {
  // Example: a 200x150 client gives w = 184 and h = 118, a square side of 118, and a left edge of
  // client.left() + 8 + 33.
  const int w = client.width() - 16, h = client.height() - 8 - 24;
  if (w <= 0 || h <= 0) return QRect();
  const int side = std::min(w, h);
  const int left = client.left() + 8 + (w - side) / 2, top = client.top() + 24 + (h - side) / 2;
  const Rect room{left, top, left + side, top + side};
  auto sideOf = [](float v) {
    // Scaling by 100 keeps two decimals in the integer ratio. Zero or negative sides become 1, and
    // infinities or NaN become 1.
    const double scaled = std::nearbyint(double(v) * 100);
    return std::isfinite(scaled) ? int32_t(std::clamp(scaled, 1.0, 1e9)) : 1;
  };
  const int32_t longer = sideOf(std::max(width, height)), shorter = sideOf(std::min(width, height));
  const Rect fitted = FitAspectRect(room, landscape ? longer : shorter, landscape ? shorter : longer,
                                    HorizontalAlign::Center, VerticalAlign::Center);
  return QRect(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
}

// Example: 10 entries give 258 pixels, 20 entries would give 498 and are capped at 375, and a
// negative count gives 18.
int PaperPickerHeight(int count) { return std::min(std::max(count, 0) * kPaperPickerItemHeight + 18, 375); }

}  // namespace idsnap::print
