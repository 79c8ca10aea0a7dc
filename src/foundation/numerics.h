// Rounding as the geometry of the system needs it: Round takes halves to the
// even neighbour, Trunc cuts toward zero. Qt's qRound rounds halves away from
// zero, so geometry never uses it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace idsnap {

namespace detail {
template <typename T>
inline int32_t SaturateToInt32(T v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<T>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<T>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
}  // namespace detail

// Nearest integer, halves to even. Out-of-range values saturate, NaN gives 0.
inline int32_t Round(double v) { return detail::SaturateToInt32(std::nearbyint(v)); }
inline int32_t Round(long double v) { return detail::SaturateToInt32(std::nearbyint(v)); }
inline int32_t Round(float v) { return Round(static_cast<double>(v)); }

// Toward zero. Out-of-range values saturate, NaN gives 0.
inline int32_t Trunc(double v) { return detail::SaturateToInt32(std::trunc(v)); }
inline int32_t Trunc(long double v) { return detail::SaturateToInt32(std::trunc(v)); }
inline int32_t Trunc(float v) { return Trunc(static_cast<double>(v)); }

template <typename T>
constexpr T EnsureRange(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// A 64-bit integer saturated to the 32-bit range.
constexpr int32_t Clamp32(int64_t v) {
  return int32_t(EnsureRange<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace idsnap
