// The wrapper's aperture, shutter and compensation tables hold the third
// stops of Canon's eighth-stop scale. A body set to half stops offers values
// between two of them; each such value reads as a third stop of its own, so
// that every value of the body's list is a value of the wrapper's list. The
// wrapper reads the body's codes by this rule and the real-camera backend
// writes the wrapper's codes back by it, so both live here, free of either.
#pragma once

#include <cstdint>
#include <vector>

namespace remote::eds {

enum class StopScale : uint8_t { Aperture, ShutterSpeed, ExposureCompensation };

namespace stops_detail {

// Third stops within a stop: 0, 3 and 5 eighths.
inline int32_t Lower(int32_t c) {
  const int32_t step = c & 7;
  return (c & ~7) + (step < 3 ? 0 : step < 5 ? 3 : 5);
}
// Widened: the next stop above the last eighths of the range lies beyond
// it, and there the lower stop stands in.
inline int32_t Upper(int32_t c) {
  const int32_t step = c & 7;
  if (step == 0) return c;
  const int64_t upper = int64_t{c & ~7} + (step <= 3 ? 3 : step <= 5 ? 5 : 8);
  return upper > INT32_MAX ? Lower(c) : static_cast<int32_t>(upper);
}
inline bool OnThirds(int32_t c) {
  const int32_t step = c & 7;
  return step == 0 || step == 3 || step == 5;
}

}  // namespace stops_detail

// Whether a code is one of the wrapper's third stops (the shutter's codes
// below its scale, bulb, are their own).
inline bool IsThirdStop(StopScale scale, int32_t code) {
  using namespace stops_detail;
  switch (scale) {
    case StopScale::Aperture:
      return OnThirds(code);
    case StopScale::ShutterSpeed:
      return code < 0x10 || OnThirds(code);
    case StopScale::ExposureCompensation: {
      const int32_t value = static_cast<int8_t>(code & 0xFF);
      return OnThirds(value < 0 ? -value : value);
    }
  }
  return true;
}

// The two third stops around a code: the lower one (towards 0 for the
// compensation, a signed byte) first.
inline void ThirdStopsAround(StopScale scale, int32_t code, int32_t* lower, int32_t* upper) {
  using namespace stops_detail;
  if (scale == StopScale::ExposureCompensation) {
    const int32_t value = static_cast<int8_t>(code & 0xFF);
    const int32_t magnitude = value < 0 ? -value : value;
    const int32_t sign = value < 0 ? -1 : 1;
    *lower = (sign * Lower(magnitude)) & 0xFF;
    *upper = (sign * Upper(magnitude)) & 0xFF;
    return;
  }
  if (IsThirdStop(scale, code)) {
    *lower = *upper = code;
    return;
  }
  *lower = Lower(code);
  *upper = Upper(code);
}

// The third stop the wrapper reads a code as when it knows no list: the
// lower one around it.
inline int32_t ThirdStopOf(StopScale scale, int32_t code) {
  int32_t lower = code, upper = code;
  ThirdStopsAround(scale, code, &lower, &upper);
  return lower;
}

// The third stop each value of a body's list reads as: a third stop itself;
// a value between two the lower one, or the upper one when another value of
// the list is the lower one (a lens opening at f/6.3 on a half-stop body:
// f/6.7 reads as f/7.1), so two values never read alike where one of the two
// stops is free.
inline std::vector<int32_t> ThirdStopsOf(StopScale scale, const std::vector<int32_t>& codes) {
  std::vector<int32_t> thirds(codes.size());
  std::vector<int32_t> taken;
  auto held = [&](int32_t c) {
    for (int32_t t : taken)
      if (t == c) return true;
    return false;
  };
  for (size_t i = 0; i < codes.size(); ++i)
    if (IsThirdStop(scale, codes[i])) {
      thirds[i] = codes[i];
      taken.push_back(codes[i]);
    }
  for (size_t i = 0; i < codes.size(); ++i) {
    if (IsThirdStop(scale, codes[i])) continue;
    int32_t lower = 0, upper = 0;
    ThirdStopsAround(scale, codes[i], &lower, &upper);
    thirds[i] = !held(lower) ? lower : !held(upper) ? upper : lower;
    taken.push_back(thirds[i]);
  }
  return thirds;
}

// The f-number Canon prints for a half-stop aperture code (0x34: 6.7), from
// f/1.2 on; 0 for any other code.
inline double HalfStopFNumber(int32_t code) {
  static constexpr double kPrinted[] = {1.2, 1.8, 2.5, 3.5, 4.5, 6.7, 9.5, 13, 19, 27, 38, 54, 76};
  if ((code & 7) != 4 || code < 0x0C) return 0;
  const int32_t i = (code - 0x0C) / 8;
  return i < int32_t(sizeof kPrinted / sizeof kPrinted[0]) ? kPrinted[i] : 0;
}

// The third stop a code of a body's list reads as; a code the list lacks
// reads as the lower stop around it.
inline int32_t ThirdStopIn(StopScale scale, int32_t code, const std::vector<int32_t>& codes) {
  const std::vector<int32_t> thirds = ThirdStopsOf(scale, codes);
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code) return thirds[i];
  return ThirdStopOf(scale, code);
}

}  // namespace remote::eds
