#include "photo/tone_ops.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "test_support.h"

namespace idsnap {
namespace {

using Op = std::function<void(Bitmap32&)>;

// One column per grey level, so a table shows across a row.
Bitmap32 GreyRamp(uint32_t alpha = 255) {
  Bitmap32 b(256, 1);
  for (uint32_t v = 0; v < 256; ++v) b.SetPixel(int(v), 0, Argb(alpha, v, v, v));
  return b;
}

uint32_t Apply(const Op& op, uint32_t pixel) {
  Bitmap32 b(2, 2);
  b.Clear(pixel);
  op(b);
  return b.Pixel(1, 1);
}

TEST(ToneOpsTest, NeutralParametersChangeNothing) {
  const Bitmap32 photo(QImage(test::TestPicture("astronaut.png")));
  ASSERT_FALSE(photo.Empty());
  const Op neutral[] = {
      [](Bitmap32& b) { ToneOps::Gamma(b, 1.0); },
      [](Bitmap32& b) { ToneOps::Gamma(b, 0.0); },
      [](Bitmap32& b) { ToneOps::BrightnessContrastSaturation(b, 0, 0, 0); },
      [](Bitmap32& b) { ToneOps::Intensity(b, 0, 0, 0); },
  };
  for (const Op& op : neutral) {
    Bitmap32 b = photo;
    op(b);
    EXPECT_EQ(b, photo);
  }
}

TEST(ToneOpsTest, FrozenValues) {
  struct Case { const char* what; Op op; uint32_t in, out; };
  using namespace ToneOps;
  const Case cases[] = {
      // 255 · (128 / 255)^(1 / 2.2) = 186.4; ^2 = 64.25
      {"gamma 2.2", [](Bitmap32& b) { Gamma(b, 2.2); }, Argb(77, 128, 0, 255), Argb(77, 186, 0, 255)},
      {"gamma 0.5", [](Bitmap32& b) { Gamma(b, 0.5); }, Argb(255, 128, 128, 128), Argb(255, 64, 64, 64)},
      {"brightness 20", [](Bitmap32& b) { BrightnessContrastSaturation(b, 20, 0, 0); },
       Argb(255, 100, 0, 250), Argb(255, 151, 51, 255)},
      {"brightness -100", [](Bitmap32& b) { BrightnessContrastSaturation(b, -100, 0, 0); },
       Argb(255, 100, 255, 250), Argb(255, 0, 0, 0)},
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
      {"saturation 100", [](Bitmap32& b) { BrightnessContrastSaturation(b, 0, 0, 100); },
       Argb(255, 100, 150, 200), Argb(255, 58, 158, 255)},
      {"intensity", [](Bitmap32& b) { Intensity(b, 20, 0, -20); }, Argb(10, 100, 100, 100), Argb(10, 151, 100, 49)},
      {"intensity clamps", [](Bitmap32& b) { Intensity(b, 20, 0, -20); }, Argb(255, 250, 5, 10), Argb(255, 255, 5, 0)},
      {"intensity beyond range is capped", [](Bitmap32& b) { Intensity(b, 300, 0, 0); }, Argb(255, 0, 0, 0),
       Argb(255, 255, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.op, c.in), c.out) << c.what << " got " << std::hex << Apply(c.op, c.in);
}

// A tone table that ever runs backwards inverts detail; alpha is never touched.
TEST(ToneOpsTest, TablesAreMonotonicAndKeepAlpha) {
  using namespace ToneOps;
  std::vector<std::pair<std::string, Op>> ops;
  for (double g : {0.3, 0.8, 1.7, 3.0}) ops.emplace_back("gamma", [g](Bitmap32& b) { Gamma(b, g); });
  for (int b = -100; b <= 100; b += 25)
    for (int c = -100; c <= 100; c += 25)
      for (int s : {-100, -30, 0, 60, 100})
        ops.emplace_back("bcs " + std::to_string(b) + "/" + std::to_string(c) + "/" + std::to_string(s),
                         [=](Bitmap32& bm) { BrightnessContrastSaturation(bm, b, c, s); });
  for (int i = -100; i <= 100; i += 40) ops.emplace_back("intensity", [i](Bitmap32& b) { Intensity(b, i, i, i); });

  for (const auto& [name, op] : ops) {
    Bitmap32 ramp = GreyRamp(0x5A);
    op(ramp);
    for (int v = 0; v < 256; ++v) {
      ASSERT_EQ(AlphaOf(ramp.Pixel(v, 0)), 0x5Au) << name;
      if (v > 0) {
        ASSERT_GE(RedOf(ramp.Pixel(v, 0)), RedOf(ramp.Pixel(v - 1, 0))) << name << " at " << v;
      }
    }
  }
}

TEST(ToneOpsTest, StrongerBrightnessNeverDarkens) {
  Bitmap32 previous = GreyRamp();
  ToneOps::BrightnessContrastSaturation(previous, -100, 30, 0);
  for (int b = -90; b <= 100; b += 10) {
    Bitmap32 ramp = GreyRamp();
    ToneOps::BrightnessContrastSaturation(ramp, b, 30, 0);
    for (int v = 0; v < 256; ++v) ASSERT_GE(RedOf(ramp.Pixel(v, 0)), RedOf(previous.Pixel(v, 0))) << b << " at " << v;
    previous = ramp;
  }
}

}  // namespace
}  // namespace idsnap
