/*
 * Checks that Round sends halves to the even neighbour and Trunc cuts toward zero, with
 * out-of-range values clamped and NaN giving 0. Then checks that Bitmap32 stores ARGB words row
 * after row with no padding and copies deeply. It also checks that an oversized resize is refused
 * with the old pixels kept, and that FlattenOnWhite lays alpha over white.
 */
#include "foundation/numerics.h"

#include <gtest/gtest.h>

#include "foundation/bitmap32.h"
#include "foundation/exception.h"

namespace idsnap {
namespace {

TEST(Numerics, RoundTakesHalvesToEvenAndTruncCutsTowardZero) {
  struct Case {
    double v;
    int32_t round, trunc;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and -1.5 gives -2. 1e12 is past the int32
  // range, and both helpers clamp it to INT32_MAX.
  const Case cases[] = {{0.5, 0, 0},    {1.5, 2, 1},        {2.5, 2, 2},    {-0.5, 0, 0},
                        {-1.5, -2, -1}, {826.77, 827, 826}, {-2.7, -3, -2}, {1e12, INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) {
    EXPECT_EQ(Round(c.v), c.round) << c.v;
    EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
  }
  EXPECT_EQ(Round(std::nan("")), 0);
}

TEST(Bitmap32Test, HoldsArgbWordsWithoutRowGaps) {
  Bitmap32 b(3, 2);
  EXPECT_EQ(b.Pixel(2, 1), kTransparentBlack);
  b.SetPixel(1, 1, 0x80112233u);
  // Index 1 * 3 + 1 shows that row 1 starts right after the three pixels of row 0.
  EXPECT_EQ(b.Bits()[1 * 3 + 1], 0x80112233u);
  EXPECT_EQ(b.Image().pixel(1, 1), 0x80112233u);  // Qt's QRgb is the same word
  Bitmap32 copy = b;
  copy.SetPixel(0, 0, 1);
  EXPECT_EQ(b.Pixel(0, 0), 0u) << "copies must not share pixels";
}

TEST(Bitmap32Test, RefusesAbsurdSizesWithoutTouchingTheOldPixels) {
  Bitmap32 b(2, 2);
  b.Clear(kOpaqueWhite);
  EXPECT_THROW(b.SetSize(100000, 100000), Exception);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Pixel(1, 1), kOpaqueWhite);
  b.SetSize(0, 5);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap32Test, FlattenOnWhiteLaysTransparencyOverWhite) {
  EXPECT_EQ(FlattenOnWhite(0x00000000u), kOpaqueWhite);
  EXPECT_EQ(FlattenOnWhite(0xFF102030u), 0xFF102030u);
  // Alpha 0x80 over white leaves 255 - 128 = 127, that is 0x7F, in each channel.
  EXPECT_EQ(FlattenOnWhite(0x80000000u), 0xFF7F7F7Fu);
}

}  // namespace
}  // namespace idsnap
