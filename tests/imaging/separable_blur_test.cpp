/*
 * Checks SelectiveGaussianBlurSeparable against the two-dimensional SelectiveGaussianBlur at
 * tolerance 255, using seeded random noise, and allows at most one level of difference in any
 * byte. It also checks three edge cases: a radius below half a pixel copies the input exactly,
 * in-place use gives the same result as a separate output, and an empty input gives an empty
 * output. A final test bounds the processor time of a large, soft radius.
 */
#include "imaging/separable_blur.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstdlib>

#include "imaging/filters.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Every pixel, alpha included, gets 32 random bits from a generator seeded by seed, so each case
// repeats exactly.
Bitmap32 Noise(int w, int h, quint32 seed) {
  Bitmap32 b(w, h);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, rng.generate());
  return b;
}

TEST(SelectiveGaussianBlurSeparable, MatchesTheTwoDimensionalBlurAtTolerance255WithinOneLevel) {
  struct Case {
    int w, h;
    float radius;
  };
  // The 1x1 case and the radius of 40 on a picture only 3 rows high put the weight on how each
  // blur handles edges.
  for (const Case c : {Case{40, 30, 5.3f}, Case{7, 50, 2.0f}, Case{33, 33, 12.6f}, Case{1, 1, 3}, Case{64, 3, 40}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r " << c.radius);
    // The seed is w * 100 + h, so 40x30 gives 4030.
    const Bitmap32 src = Noise(c.w, c.h, quint32(c.w * 100 + c.h));
    Bitmap32 full, split;
    SelectiveGaussianBlur(src, full, 255, {}, c.radius);
    SelectiveGaussianBlurSeparable(src, split, c.radius);
    ASSERT_EQ(split.Width(), c.w);
    ASSERT_EQ(split.Height(), c.h);
    int worst = 0;
    for (int y = 0; y < c.h; ++y) {
      const auto* a = reinterpret_cast<const uint8_t*>(full.ScanLine(y));
      const auto* b = reinterpret_cast<const uint8_t*>(split.ScanLine(y));
      // Each row is compared as 4 * w bytes, so alpha differences count as well.
      for (int j = 0; j < 4 * c.w; ++j) worst = std::max(worst, std::abs(int(a[j]) - int(b[j])));
    }
    EXPECT_LE(worst, 1);
  }
}

TEST(SelectiveGaussianBlurSeparable, WorksInPlaceAndCopiesBelowHalfAPixel) {
  Bitmap32 pic = Noise(20, 10, 3);
  const Bitmap32 kept = pic;
  Bitmap32 out;
  // A radius of 0.3 is below half a pixel, so the output must equal the input exactly.
  SelectiveGaussianBlurSeparable(pic, out, 0.3f);
  EXPECT_EQ(out, kept);
  Bitmap32 expected;
  SelectiveGaussianBlurSeparable(kept, expected, 4);
  // pic is passed as both source and destination.
  SelectiveGaussianBlurSeparable(pic, pic, 4);
  EXPECT_EQ(pic, expected);
  Bitmap32 empty;
  SelectiveGaussianBlurSeparable(Bitmap32(), empty, 4);
  EXPECT_TRUE(empty.Empty());
}

TEST(SelectiveGaussianBlurSeparable, ASoftLargeBrushTipTakesMilliseconds) {
  // The softest tip of the largest brush: 180 px at radius 100 × 180 / 270.
  const Bitmap32 tip = Noise(180, 180, 9);
  Bitmap32 out;
  // Processor time, not the clock's: a busy machine stretches the one, not the other.
  const qint64 before = test::ProcessorMsSoFar();
  // 100 * 180 / 270 is about 66.7.
  SelectiveGaussianBlurSeparable(tip, out, 100.0f * 180 / 270);
  EXPECT_LT(test::ProcessorMsSoFar() - before, 500) << "the two-dimensional blur takes seconds here";
}

}  // namespace
}  // namespace idsnap
