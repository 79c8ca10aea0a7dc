/*
 * Tests AdjustShadowsHighlights, which reads the original pixels and a blurred copy and writes its
 * corrected result over the blurred buffer, driven by a seven-value parameter block. Reference
 * recomputes the model per pixel in double precision, and the first test requires agreement within
 * one level on a grey ramp and on a photo across several parameter blocks. The remaining tests
 * check the direction of change in shadows and lights, and that saturation 50 keeps hue. They also
 * check that the original and its alpha stay untouched, that null or zero inputs write nothing,
 * and that black stays black.
 */
#include "imaging/shadows_highlights.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "foundation/bitmap32.h"
#include "imaging/filters.h"
#include "imaging/image_utils.h"
#include "test_support.h"

namespace idsnap {
namespace {

using Block = std::array<int32_t, 7>;

// Dimming, lighten, detailing, saturation twice, 100 − depth, realism.
Block Values(int lighten, int dimming, int saturation = 50, int detailing = 85, int depth = 50) {
  // Realism is fixed at 170, and b[5] holds 100 - depth, so a depth of 50 gives 50.
  return {dimming, lighten, detailing, saturation, saturation, 100 - depth, 170};
}

// The model written out with pow, pixel by pixel, m taken to its level.
uint32_t Reference(uint32_t o, uint32_t blurred, const Block& b) {
  // yq and bq are the intensity levels of the original pixel and of its blurred counterpart.
  const int yq = int(IntensityOf(o)), bq = int(IntensityOf(blurred));
  const double y = yq / 255.0;
  // m moves the pixel's own level toward its blurred area level by detailing percent and rounds to
  // a level. For example, yq 100, bq 200 and detailing 85 give 185 / 255.
  const double m = std::nearbyint(yq + (bq - yq) * b[2] / 100.0) / 255.0;
  // t = depth / 100 because b[5] stores 100 - depth, so a depth of 50 gives t = 0.5.
  const double t = (100 - b[5]) / 100.0;
  // ws is nonzero only where m < t, and wl only where m > 1 - t. For example, m = 0.25 with t =
  // 0.5 gives ws = 0.5^2 = 0.25 and wl = 0.
  const double ws = std::pow(std::max(0.0, 1 - m / t), 2), wl = std::pow(std::max(0.0, 1 - (1 - m) / t), 2);
  // Lighten raises the exponent applied to 1 - y, which lifts y. With lighten 100, ws 1 and y 0.5
  // the result is 1 - 0.5^2 = 0.75.
  const double y1 = 1 - std::pow(1 - y, 1 + b[1] / 100.0 * ws);
  // Dimming raises the exponent applied to y1, which lowers it in the lights.
  const double y2 = std::pow(y1, 1 + b[0] / 100.0 * wl);
  // A saturation of 50 in both slots makes s exactly 1; other values scale chroma by the shadow
  // and light weights.
  const double s = 1 + (b[3] / 50.0 - 1) * ws + (b[4] / 50.0 - 1) * wl;
  auto channel = [&](uint32_t c) {
    // Each channel is first scaled by y2 / y to keep its ratio to intensity, then its distance
    // from y2 is scaled by s. When yq is 0 the division is skipped and the pixel becomes the grey
    // y2.
    const double v = yq == 0 ? y2 : y2 + (c / 255.0 * y2 / y - y2) * s;
    return uint32_t(std::nearbyint(std::clamp(v, 0.0, 1.0) * 255));
  };
  // Alpha is taken unchanged from the original pixel.
  return (o & 0xFF000000u) | (channel(RedOf(o)) << 16) | (channel(GreenOf(o)) << 8) | channel(BlueOf(o));
}

// A 256 by 4 picture in which column x holds the grey level x in every row.
Bitmap32 GreyRamp() {
  Bitmap32 b(256, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 256; ++x) b.SetPixel(x, y, Argb(255, x, x, x));
  return b;
}

Bitmap32 Portrait() {
  Bitmap32 full(QImage(test::TestPicture("astronaut.png")));
  Bitmap32 b(256, 256);
  cv::Mat dst = MatView(b);
  // dst already has the target size, so resize fills b's pixels through the view instead of
  // allocating new ones.
  cv::resize(MatView(full), dst, dst.size(), 0, 0, cv::INTER_AREA);
  return b;
}

Bitmap32 Blurred(const Bitmap32& b, double radius) {
  Bitmap32 copy = b;
  GBlur(copy, radius);
  return copy;
}

Bitmap32 Corrected(const Bitmap32& original, const Bitmap32& blurred, const Block& block) {
  // The function writes its result over the blurred buffer, so out starts as a copy of the blurred
  // picture.
  Bitmap32 out = blurred;
  AdjustShadowsHighlights(original.Bits(), out.Bits(), original.Width(), original.Height(), block.data());
  return out;
}

// Mean change of the pixels whose intensity lies in [low, high].
double MeanLift(const Bitmap32& before, const Bitmap32& after, int low, int high) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < before.Height(); ++y)
    for (int x = 0; x < before.Width(); ++x) {
      const int i = int(IntensityOf(before.Pixel(x, y)));
      if (i < low || i > high) continue;
      sum += int(IntensityOf(after.Pixel(x, y))) - i;
      ++n;
    }
  return n ? sum / n : 0;
}

// The mean absolute change of the pixels whose intensity lies in [low, high].
double MeanMove(const Bitmap32& before, const Bitmap32& after, int low, int high) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < before.Height(); ++y)
    for (int x = 0; x < before.Width(); ++x) {
      const int i = int(IntensityOf(before.Pixel(x, y)));
      if (i < low || i > high) continue;
      sum += std::abs(int(IntensityOf(after.Pixel(x, y))) - i);
      ++n;
    }
  return n ? sum / n : 0;
}

// The largest change of any channel of the pixels whose intensity lies in [low, high].
int LargestMove(const Bitmap32& before, const Bitmap32& after, int low, int high) {
  int largest = 0;
  for (int y = 0; y < before.Height(); ++y)
    for (int x = 0; x < before.Width(); ++x) {
      const uint32_t a = before.Pixel(x, y), b = after.Pixel(x, y);
      const int i = int(IntensityOf(a));
      if (i < low || i > high) continue;
      for (int shift : {0, 8, 16})
        largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
  return largest;
}

TEST(ShadowsHighlightsTest, FollowsTheModelOnARampAndAPhoto) {
  const Bitmap32 ramp = GreyRamp(), photo = Portrait();
  // Blurred copies: the ramp itself (m = Y), a flat dark grey, the photo blurred.
  Bitmap32 flat(256, 4);
  flat.Clear(Argb(255, 40, 40, 40));
  const struct {
    const Bitmap32& original;
    Bitmap32 blurred;
  } pictures[] = {{ramp, ramp}, {ramp, flat}, {photo, Blurred(photo, 6)}};
  // The blocks include extremes. For example, Values(200, 200, 200, 100, 1) gives b[5] = 99, so t
  // = 0.01.
  const Block blocks[] = {Values(20, 0),
                          Values(150, 0),
                          Values(2, 180),
                          Values(120, 90, 150),
                          Values(80, 40, 10, 30, 90),
                          Values(200, 200, 200, 100, 1),
                          Values(60, 60, 50, 0, 100)};
  for (const auto& p : pictures)
    for (const Block& block : blocks) {
      const Bitmap32 out = Corrected(p.original, p.blurred, block);
      int worst = 0;
      for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
          const uint32_t want = Reference(p.original.Pixel(x, y), p.blurred.Pixel(x, y), block), got = out.Pixel(x, y);
          // Shift 24 includes alpha, which must also match the model.
          for (int shift : {0, 8, 16, 24})
            worst = std::max(worst, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
        }
      // The table holds 32-bit floats: a value that lies on a half may round either way.
      EXPECT_LE(worst, 1) << "lighten " << block[1] << " dimming " << block[0];
    }
}

// Lights are left alone where the area is light: every such pixel on a ramp
// (its own area), on average on a photo, whose bright specks in dark areas
// are lifted with their area.
TEST(ShadowsHighlightsTest, LightenLiftsShadowsAndDimmingLowersLights) {
  const Bitmap32 ramp = GreyRamp(), photo = Portrait();
  const Bitmap32 photoBlurred = Blurred(photo, 6);
  // Pointers to pairs, with the ramp serving as its own blurred copy.
  for (const auto& [original, blurred] : {std::pair{&ramp, &ramp}, std::pair{&photo, &photoBlurred}}) {
    const bool isRamp = original == &ramp;
    const Bitmap32 little = Corrected(*original, *blurred, Values(40, 0));
    const Bitmap32 much = Corrected(*original, *blurred, Values(160, 0));
    // Shadows from 0 to 63 must rise, and rise more with lighten 160 than with 40.
    EXPECT_GT(MeanLift(*original, much, 0, 63), MeanLift(*original, little, 0, 63));
    EXPECT_GT(MeanLift(*original, little, 0, 63), 0);
    // On the ramp, m equals Y, so for levels of 230 and above ws is 0 and lighten has no effect on
    // any channel.
    if (isRamp)
      EXPECT_LE(LargestMove(*original, much, 230, 255), 2);
    else
      EXPECT_LE(MeanMove(*original, much, 230, 255), 2);

    // Lighten is kept at 2 so that only dimming acts.
    const Bitmap32 dimLittle = Corrected(*original, *blurred, Values(2, 40));
    const Bitmap32 dimMuch = Corrected(*original, *blurred, Values(2, 160));
    EXPECT_LT(MeanLift(*original, dimMuch, 192, 255), MeanLift(*original, dimLittle, 192, 255));
    EXPECT_LT(MeanLift(*original, dimLittle, 192, 255), 0);
    if (isRamp)
      EXPECT_LE(LargestMove(*original, dimMuch, 0, 25), 2);
    else
      EXPECT_LE(MeanMove(*original, dimMuch, 0, 25), 2);
  }
}

TEST(ShadowsHighlightsTest, SaturationFiftyKeepsHueAndOtherValuesChangeIt) {
  const Bitmap32 photo = Portrait();
  // Saturation 50 makes s = 1, so only intensity should change.
  const Bitmap32 out = Corrected(photo, Blurred(photo, 6), Values(150, 100, 50));
  int compared = 0;
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) {
      const QColor a = QColor::fromRgba(photo.Pixel(x, y)), b = QColor::fromRgba(out.Pixel(x, y));
      // Hue is defined only with enough colour; a clipped channel loses it.
      const int chromaA = std::max({a.red(), a.green(), a.blue()}) - std::min({a.red(), a.green(), a.blue()});
      const int chromaB = std::max({b.red(), b.green(), b.blue()}) - std::min({b.red(), b.green(), b.blue()});
      // Pixels with low chroma or a clipped channel are skipped, because their hue is unreliable.
      if (chromaA < 40 || chromaB < 40 || std::max({b.red(), b.green(), b.blue()}) == 255) continue;
      const int d = std::abs(a.hsvHue() - b.hsvHue());
      // Hue distance wraps at 360, so 358 against 2 counts as 4.
      EXPECT_LE(std::min(d, 360 - d), 4) << x << "," << y;
      ++compared;
    }
  // Requiring more than 1000 compared pixels keeps the hue check from passing on almost no data.
  EXPECT_GT(compared, 1000);

  // A grey pixel stays grey whatever the saturation.
  const Bitmap32 ramp = GreyRamp();
  // Saturation 200 scales chroma, but a grey pixel has none to scale.
  const Bitmap32 grey = Corrected(ramp, ramp, Values(150, 0, 200));
  for (int x = 0; x < 256; ++x) {
    const uint32_t c = grey.Pixel(x, 0);
    EXPECT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c)) << x;
  }
}

TEST(ShadowsHighlightsTest, ReadsOnlyTheOriginalAndKeepsItsAlpha) {
  Bitmap32 photo = Portrait();
  // Every pixel in row 0 gets alpha 0x80 while keeping its colour.
  for (int x = 0; x < photo.Width(); ++x) photo.SetPixel(x, 0, (photo.Pixel(x, 0) & 0xFFFFFFu) | 0x80000000u);
  // A deep copy, so kept cannot share pixels with photo.
  const Bitmap32 kept(photo.Image().copy());
  Bitmap32 blurred = Blurred(photo, 4);
  AdjustShadowsHighlights(photo.Bits(), blurred.Bits(), photo.Width(), photo.Height(), Values(150, 50).data());
  EXPECT_EQ(photo, kept);
  for (int x = 0; x < photo.Width(); ++x) EXPECT_EQ(AlphaOf(blurred.Pixel(x, 0)), 0x80u);
  EXPECT_EQ(AlphaOf(blurred.Pixel(5, 5)), 255u);

  // Nothing to do: no crash, nothing written.
  const Bitmap32 before(blurred.Image().copy());
  const Block block = Values(150, 50);
  // Null original pixels, then zero width, then a null block: each call must return without
  // writing.
  AdjustShadowsHighlights(nullptr, blurred.Bits(), photo.Width(), photo.Height(), block.data());
  AdjustShadowsHighlights(photo.Bits(), blurred.Bits(), 0, photo.Height(), block.data());
  AdjustShadowsHighlights(photo.Bits(), blurred.Bits(), photo.Width(), photo.Height(), nullptr);
  EXPECT_EQ(blurred, before);
}

// A black pixel has y = 0, so y1 = 1 - 1^k = 0 whatever the exponent k. The blocks include
// out-of-range values such as negative dimming and a b[5] above 100.
TEST(ShadowsHighlightsTest, BlackStaysAtItsCorrectedLevelAndExtremeValuesStayInRange) {
  Bitmap32 one(1, 1);
  one.SetPixel(0, 0, Argb(255, 0, 0, 0));
  for (const Block& block :
       {Values(200, 200, 2, 0, 1), Values(2, 0, 200, 100, 100), Block{-50, 900, 300, 0, 0, 120, 0}}) {
    Bitmap32 out = one;
    // detach gives out its own pixel buffer before its bits are written, so one stays the source.
    out.Image().detach();
    AdjustShadowsHighlights(one.Bits(), out.Bits(), 1, 1, block.data());
    EXPECT_EQ(out.Pixel(0, 0), Argb(255, 0, 0, 0));
  }
}

}  // namespace
}  // namespace idsnap
