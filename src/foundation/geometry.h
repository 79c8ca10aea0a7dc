// Points and rectangles as the geometry of the system counts them: a
// rectangle's Right and Bottom are one past its last pixel (Width = Right -
// Left), unlike QRect::right().
#pragma once

#include <cstdint>

namespace idsnap {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct Rect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct FloatRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  friend bool operator==(const FloatRect&, const FloatRect&) = default;
};

}  // namespace idsnap
