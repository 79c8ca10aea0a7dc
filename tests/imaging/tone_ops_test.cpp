/*
 * Tests the in-place ToneOps functions Gamma, BrightnessContrastSaturation, Intensity and Sharpen
 * on Bitmap32 pictures. The checks cover neutral parameters, frozen outputs for single colours,
 * monotone tone tables with alpha kept, and brightness ordering. Sharpen must equal an OpenCV
 * unsharp mask built on a 13x13, sigma 2 Gaussian with BORDER_REFLECT_101. Further Sharpen checks
 * cover unchanged flat areas, kept alpha, and overshoot that grows with intensity.
 */
#include "imaging/tone_ops.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"
#include "test_support.h"

namespace idsnap {
namespace {

using Op = std::function<void(Bitmap32&)>;

// One column per grey level, so a table shows across a row.
Bitmap32 GreyRamp(uint32_t alpha = 255) {
  // 256 columns and 1 row, so each tone table can be read along the row.
  Bitmap32 b(256, 1);
  for (uint32_t v = 0; v < 256; ++v) b.SetPixel(int(v), 0, Argb(alpha, v, v, v));
  return b;
}

// The op runs on a 2x2 picture filled with one colour, and pixel (1, 1) is returned as the result
// for that colour.
uint32_t Apply(const Op& op, uint32_t pixel) {
  Bitmap32 b(2, 2);
  b.Clear(pixel);
  op(b);
  return b.Pixel(1, 1);
}

TEST(ToneOpsTest, NeutralParametersChangeNothing) {
  const Bitmap32 photo(QImage(test::TestPicture("astronaut.png")));
  ASSERT_FALSE(photo.Empty());
  // Gamma 0.0, a zero or negative sharpen intensity, and a zero second Sharpen argument are all
  // expected to leave the photo unchanged.
  const Op neutral[] = {
      [](Bitmap32& b) { ToneOps::Gamma(b, 1.0); },
      [](Bitmap32& b) { ToneOps::Gamma(b, 0.0); },
      [](Bitmap32& b) { ToneOps::BrightnessContrastSaturation(b, 0, 0, 0); },
      [](Bitmap32& b) { ToneOps::Intensity(b, 0, 0, 0); },
      [](Bitmap32& b) { ToneOps::Sharpen(b, 0, 4); },
      [](Bitmap32& b) { ToneOps::Sharpen(b, -5, 4); },
      [](Bitmap32& b) { ToneOps::Sharpen(b, 13, 0); },
  };
  for (const Op& op : neutral) {
    Bitmap32 b = photo;
    op(b);
    EXPECT_EQ(b, photo);
  }
}

TEST(ToneOpsTest, FrozenValues) {
  struct Case {
    const char* what;
    Op op;
    uint32_t in, out;
  };
  using namespace ToneOps;
  // Brightness 20 adds 51, so 100, 0 and 250 become 151, 51 and 255 after clamping. Contrast 50
  // doubles distances from 128, so 100 becomes 72 and 200 clamps to 255. For saturation 100, luma
  // is (6100 + 26100 + 4200) >> 8 = 142, so 100, 150 and 200 become 58, 158 and 258, which clamps
  // to 255. Intensity 20 on red and -20 on blue add and subtract 51 the same way.
  const Case cases[] = {
      // 255 · (128 / 255)^(1 / 2.2) = 186.4; ^2 = 64.25
      {"gamma 2.2", [](Bitmap32& b) { Gamma(b, 2.2); }, Argb(77, 128, 0, 255), Argb(77, 186, 0, 255)},
      {"gamma 0.5", [](Bitmap32& b) { Gamma(b, 0.5); }, Argb(255, 128, 128, 128), Argb(255, 64, 64, 64)},
      {"brightness 20", [](Bitmap32& b) { BrightnessContrastSaturation(b, 20, 0, 0); }, Argb(255, 100, 0, 250),
       Argb(255, 151, 51, 255)},
      {"brightness -100", [](Bitmap32& b) { BrightnessContrastSaturation(b, -100, 0, 0); }, Argb(255, 100, 255, 250),
       Argb(255, 0, 0, 0)},
      {"contrast 50 doubles about 128", [](Bitmap32& b) { BrightnessContrastSaturation(b, 0, 50, 0); },
       Argb(255, 100, 128, 200), Argb(255, 72, 128, 255)},
      {"contrast -100 is flat grey", [](Bitmap32& b) { BrightnessContrastSaturation(b, 0, -100, 0); },
       Argb(255, 0, 77, 255), Argb(255, 128, 128, 128)},
      {"contrast 100 nearly thresholds", [](Bitmap32& b) { BrightnessContrastSaturation(b, 0, 100, 0); },
       Argb(255, 126, 128, 130), Argb(255, 0, 128, 255)},
      // luma (61 R + 174 G + 21 B) >> 8 of pure red is 60
      {"saturation -100 is luma grey", [](Bitmap32& b) { BrightnessContrastSaturation(b, 0, 0, -100); },
       Argb(200, 255, 0, 0), Argb(200, 60, 60, 60)},
      // luma 142; channels pushed twice as far from it
      {"saturation 100", [](Bitmap32& b) { BrightnessContrastSaturation(b, 0, 0, 100); }, Argb(255, 100, 150, 200),
       Argb(255, 58, 158, 255)},
      {"intensity", [](Bitmap32& b) { Intensity(b, 20, 0, -20); }, Argb(10, 100, 100, 100), Argb(10, 151, 100, 49)},
      {"intensity clamps", [](Bitmap32& b) { Intensity(b, 20, 0, -20); }, Argb(255, 250, 5, 10), Argb(255, 255, 5, 0)},
      {"intensity beyond range is capped", [](Bitmap32& b) { Intensity(b, 300, 0, 0); }, Argb(255, 0, 0, 0),
       Argb(255, 255, 0, 0)},
  };
  // The second Apply call only builds the failure message.
  for (const Case& c : cases) EXPECT_EQ(Apply(c.op, c.in), c.out) << c.what << " got " << std::hex << Apply(c.op, c.in);
}

// A tone table that ever runs backwards inverts detail; alpha is never touched.
TEST(ToneOpsTest, TablesAreMonotonicAndKeepAlpha) {
  using namespace ToneOps;
  std::vector<std::pair<std::string, Op>> ops;
  for (double g : {0.3, 0.8, 1.7, 3.0}) ops.emplace_back("gamma", [g](Bitmap32& b) { Gamma(b, g); });
  // 9 brightness values times 9 contrast values times 5 saturation values give 405 combinations.
  for (int b = -100; b <= 100; b += 25)
    for (int c = -100; c <= 100; c += 25)
      for (int s : {-100, -30, 0, 60, 100})
        ops.emplace_back("bcs " + std::to_string(b) + "/" + std::to_string(c) + "/" + std::to_string(s),
                         [=](Bitmap32& bm) { BrightnessContrastSaturation(bm, b, c, s); });
  for (int i = -100; i <= 100; i += 40) ops.emplace_back("intensity", [i](Bitmap32& b) { Intensity(b, i, i, i); });

  for (const auto& [name, op] : ops) {
    // Alpha 0x5A is not opaque, so any op that rewrites alpha is caught.
    Bitmap32 ramp = GreyRamp(0x5A);
    op(ramp);
    for (int v = 0; v < 256; ++v) {
      ASSERT_EQ(AlphaOf(ramp.Pixel(v, 0)), 0x5Au) << name;
      if (v > 0) {
        // Only red is checked, since every pixel of the ramp is grey.
        ASSERT_GE(RedOf(ramp.Pixel(v, 0)), RedOf(ramp.Pixel(v - 1, 0))) << name << " at " << v;
      }
    }
  }
}

TEST(ToneOpsTest, StrongerBrightnessNeverDarkens) {
  // The baseline is brightness -100, and each step of 10 must not darken any level relative to the
  // previous step.
  Bitmap32 previous = GreyRamp();
  ToneOps::BrightnessContrastSaturation(previous, -100, 30, 0);
  for (int b = -90; b <= 100; b += 10) {
    Bitmap32 ramp = GreyRamp();
    ToneOps::BrightnessContrastSaturation(ramp, b, 30, 0);
    for (int v = 0; v < 256; ++v) ASSERT_GE(RedOf(ramp.Pixel(v, 0)), RedOf(previous.Pixel(v, 0))) << b << " at " << v;
    previous = ramp;
  }
}

// A vertical step from 64 to 192 between columns 7 and 8, alpha varying.
Bitmap32 Step() {
  Bitmap32 b(16, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t v = x < 8 ? 64 : 192;
      // Alpha is 40y + x, from 0 to 175. Blue is 255 - v, so it steps the opposite way from red
      // and green.
      b.SetPixel(x, y, Argb(uint32_t(40 * y + x), v, v, 255 - v));
    }
  return b;
}

TEST(ToneOpsTest, SharpenFrozenValues) {
  // Sigma 2 (a 13-tap kernel): the step overshoots by 0.65, 0.9 and 1.15 of
  // its blur difference on either side.
  struct Case {
    int intensity;
    uint32_t dark, bright;
  };  // red at (7, 2) and (8, 2)
  // The expected values are 64 and 192 moved by intensity / 20 times a blur difference of about
  // 51. For intensity 13 that is 0.65, giving 64 - 33 = 31 and 192 + 33 = 225.
  const Case cases[] = {{13, 31, 225}, {18, 18, 238}, {23, 5, 251}};
  for (const Case& c : cases) {
    Bitmap32 b = Step();
    ToneOps::Sharpen(b, c.intensity, 4);
    EXPECT_EQ(RedOf(b.Pixel(7, 2)), c.dark) << c.intensity;
    EXPECT_EQ(RedOf(b.Pixel(8, 2)), c.bright) << c.intensity;
    EXPECT_EQ(BlueOf(b.Pixel(8, 2)), 255 - c.bright) << c.intensity;  // each channel alike
    EXPECT_EQ(RedOf(b.Pixel(0, 2)), 64u) << "far from the edge nothing changes";
  }
}

// Sharpening works in bands and chunks of rows; every seam must see the same
// neighbours as one blur of the whole picture.
TEST(ToneOpsTest, SharpenEqualsAWholePictureUnsharpMask) {
  const Bitmap32 photo(QImage(test::TestPicture("astronaut.png")));
  ASSERT_FALSE(photo.Empty());
  // 1500 rows span many bands of several chunks, and a width of 301 is odd.
  Bitmap32 tall(301, 1500);  // many bands of several chunks, an odd width
  cv::Mat tallView = MatView(tall);
  cv::resize(MatView(photo), tallView, tallView.size());
  for (const Bitmap32* picture : {&photo, static_cast<const Bitmap32*>(&tall)})
    for (int intensity : {13, 23}) {
      Bitmap32 ours = *picture;
      ToneOps::Sharpen(ours, intensity, 4);
      cv::Mat blurred;
      cv::GaussianBlur(MatView(*picture), blurred, cv::Size(13, 13), 2.0, 2.0, cv::BORDER_REFLECT_101);
      for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x) {
          const uint32_t c = picture->Pixel(x, y), g = blurred.at<uint32_t>(y, x);
          uint32_t expected = c & 0xFF000000u;
          for (int shift : {0, 8, 16}) {
            const int v = int((c >> shift) & 0xFF), d = v - int((g >> shift) & 0xFF);
            // The expected value is v plus the difference from the blur times intensity / 20,
            // rounded and clamped to 0–255; alpha comes from the source.
            expected |= uint32_t(std::clamp(v + Round(d * intensity / 20.0), 0, 255)) << shift;
          }
          ASSERT_EQ(ours.Pixel(x, y), expected) << x << "," << y << " of " << picture->Height() << " rows";
        }
    }
}

TEST(ToneOpsTest, SharpenKeepsFlatAreasAndAlpha) {
  const Bitmap32 photo(QImage(test::TestPicture("chelsea.png")));
  ASSERT_FALSE(photo.Empty());
  for (int intensity : {13, 18, 23}) {
    Bitmap32 flat(30, 20);
    // A single colour with alpha 70 has no detail, so sharpening must change nothing.
    flat.Clear(Argb(70, 200, 3, 128));
    const Bitmap32 before = flat;
    ToneOps::Sharpen(flat, intensity, 4);
    EXPECT_EQ(flat, before) << intensity;

    Bitmap32 b = Step();
    ToneOps::Sharpen(b, intensity, 4);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) ASSERT_EQ(AlphaOf(b.Pixel(x, y)), AlphaOf(Step().Pixel(x, y)));
  }
  // A stronger setting never sharpens less: the overshoot on both sides grows.
  Bitmap32 previous = photo;
  // The baseline is the weakest setting, intensity 1.
  ToneOps::Sharpen(previous, 1, 4);
  for (int intensity : {13, 18, 23}) {
    Bitmap32 b = photo;
    ToneOps::Sharpen(b, intensity, 4);
    for (int y = 0; y < b.Height(); y += 7)
      for (int x = 0; x < b.Width(); x += 5) {
        const int v = int(GreenOf(photo.Pixel(x, y)));
        const int now = int(GreenOf(b.Pixel(x, y))) - v, before = int(GreenOf(previous.Pixel(x, y))) - v;
        // On pixels sampled every 7 rows and 5 columns, a change of zero must follow a previous
        // change of zero. A nonzero change must point the same way as the previous one and be no
        // smaller.
        ASSERT_TRUE(now == 0 ? before == 0 : (now > 0 ? now >= before : now <= before)) << x << "," << y;
      }
    previous = b;
  }
}

}  // namespace
}  // namespace idsnap
