/*
 * Checks MergePixel, which composites one ARGB pixel over another, against MergeExact, the same
 * arithmetic in double precision rounded once at the end, and checks that DrawOver clips a layer
 * to the destination bitmap.
 */
#include "imaging/draw_over.h"

#include <gtest/gtest.h>

#include <cmath>

namespace idsnap {
namespace {

// The merge with real numbers, rounded once at the end.
uint32_t MergeExact(uint32_t f, uint32_t b) {
  const double fa = AlphaOf(f) / 255.0, ba = AlphaOf(b) / 255.0;
  // The result alpha is the front alpha plus the part of the back it leaves uncovered.
  const double ra = fa + ba * (1 - fa);
  if (ra == 0) return b;
  // Each channel is the alpha-weighted mix divided by the result alpha; a front alpha of 128 over
  // an opaque back gives (F·128 + B·127) ÷ 255.
  auto ch = [&](uint32_t fc, uint32_t bc) { return uint32_t(std::nearbyint((fc * fa + bc * ba * (1 - fa)) / ra)); };
  return Argb(uint32_t(std::nearbyint(ra * 255)), ch(RedOf(f), RedOf(b)), ch(GreenOf(f), GreenOf(b)),
              ch(BlueOf(f), BlueOf(b)));
}

TEST(DrawOverTest, MergeRoundsEveryQuotientToNearest) {
  const uint32_t fronts[] = {0x00FF0000u, 0x01FF8000u, 0x7F10E0A0u, 0x80FFFFFFu, 0x9B0080FFu, 0xFE000000u};
  const uint32_t backs[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF7F3F1Fu, 0x80204060u, 0x01FFFFFFu, 0x00123456u};
  for (uint32_t f : fronts)
    for (uint32_t b : backs) {
      const uint32_t ours = MergePixel(f, b), exact = MergeExact(f, b);
      if (AlphaOf(exact) == 0) continue;  // transparent: the colour does not matter
      EXPECT_EQ(ours, exact) << std::hex << f << " over " << b;
    }
  // Every front alpha over an opaque back: Round((F·a + B·(255 − a)) ÷ 255).
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c : {0u, 1u, 127u, 128u, 254u, 255u}) {
      const uint32_t f = Argb(a, c, 255 - c, 77), b = Argb(255, 255 - c, c, 200);
      ASSERT_EQ(MergePixel(f, b), MergeExact(f, b)) << a << " " << c;
    }
  // An opaque front covers any back; a transparent back leaves the front as it is.
  EXPECT_EQ(MergePixel(0xFF123456u, 0x80FFFFFFu), 0xFF123456u);
  EXPECT_EQ(MergePixel(0x80123456u, 0x00FFFFFFu), 0x80123456u);
}

TEST(DrawOverTest, ClipsToTheDestination) {
  Bitmap32 dest(4, 3);
  dest.Clear(0xFF000000u);
  Bitmap32 layer(3, 3);
  layer.Clear(0xFFFFFFFFu);
  // The 3×3 layer at (2, -1) covers columns 2..3 and rows 0..1 of the 4×3 destination; its top row
  // and right column fall outside.
  DrawOver(dest, layer, 2, -1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dest.Pixel(x, y), (x >= 2 && y <= 1) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
  DrawOver(dest, layer, 10, 10);  // wholly outside
  // Empty bitmaps on either side, like the offset wholly outside, must leave dest unchanged.
  Bitmap32 empty;
  DrawOver(empty, layer, 0, 0);
  DrawOver(dest, empty, 0, 0);
  EXPECT_EQ(dest.Pixel(0, 2), 0xFF000000u);
}

}  // namespace
}  // namespace idsnap
