/*
 * Tests that turn photo settings into pixels through ApplyToBitmap. Neutral settings must leave
 * the bitmap, its alpha and its draw mode as they were. Set controls must match the ToneOps steps
 * run one after another. The tests also check that automatic modes override the manual controls,
 * how AutoLevels clips, that calibration agrees with the correcting loader, and that each control
 * is monotone on a grey ramp. The helpers build a photo with varying alpha and render copies of
 * it, so one source serves many comparisons.
 */
#include "foundation/photo_params.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "imaging/filters.h"
#include "imaging/photo_params_render.h"
#include "imaging/picture_files.h"
#include "imaging/tone_ops.h"
#include "test_support.h"

namespace idsnap {
namespace {

Bitmap32 Photo(const char* name = "astronaut.png") { return Bitmap32(QImage(test::TestPicture(name))); }

// The astronaut with a varying alpha, so rendering must keep it.
Bitmap32 TranslucentPhoto() {
  // Alpha is (x + y) & 0xFF, so pixel (3, 4) gets alpha 7 and the value wraps every 256 steps; a
  // render that dropped or premultiplied alpha would differ.
  Bitmap32 b = Photo();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      b.SetPixel(x, y, (b.Pixel(x, y) & 0x00FFFFFFu) | (uint32_t((x + y) & 0xFF) << 24));
  return b;
}

// Renders a copy, so the caller's photo stays intact as the reference.
Bitmap32 Rendered(const Bitmap32& photo, const TPhotoParams& params) {
  Bitmap32 b = photo;
  ApplyToBitmap(params, &b);
  return b;
}

// Starts from default-constructed settings and lets the lambda change only the fields under test;
// the lambdas use the comma operator to set several fields in one statement.
TPhotoParams Params(std::function<void(TPhotoParams&)> set) {
  TPhotoParams p;
  set(p);
  return p;
}

TEST(PhotoParamsRenderTest, NeutralSettingsTouchNothing) {
  Bitmap32 photo = TranslucentPhoto();
  // Opaque mode is set beforehand so that any change to the draw mode would show.
  photo.DrawMode = dmOpaque;
  Bitmap32 b = photo;
  TPhotoParams neutral;
  // The name alone has no effect on the pixels.
  neutral.Name = QStringLiteral("Пресет");
  ApplyToBitmap(neutral, &b);
  EXPECT_EQ(b, photo);
  EXPECT_EQ(b.DrawMode, dmOpaque);  // not even the draw mode
  // A null target must simply return.
  ApplyToBitmap(neutral, nullptr);
  Bitmap32 empty;
  // An empty bitmap stays empty even when a control is set.
  ApplyToBitmap(Params([](TPhotoParams& p) { p.Brightness = 80; }), &empty);
  EXPECT_TRUE(empty.Empty());
}

// The composed single pass must give exactly what the ToneOps steps give one
// after another, alpha included.
TEST(PhotoParamsRenderTest, ComposedTablesEqualTheStepsInTurn) {
  struct Case {
    const char* what;
    TPhotoParams params;
    std::function<void(Bitmap32&)> steps;
  };
  using namespace ToneOps;
  // Each control maps to its step as the value minus 50: Brightness 62 gives 12, Contrast 30 gives
  // -20, Saturation 0 gives -50. Gamma is the value over 50, so 80 gives 1.6. SharpenMode 1, 2 and
  // 3 give strengths 13, 18 and 23.
  const Case cases[] = {
      {"brightness contrast offsets",
       Params([](TPhotoParams& p) { p.Brightness = 62, p.Contrast = 30, p.IntensityR = 70, p.IntensityB = 41; }),
       [](Bitmap32& b) { BrightnessContrastSaturation(b, 12, -20, 0), Intensity(b, 20, 0, -9); }},
      {"gamma first", Params([](TPhotoParams& p) { p.Gamma = 80, p.Contrast = 75, p.IntensityG = 10; }),
       [](Bitmap32& b) { Gamma(b, 1.6), BrightnessContrastSaturation(b, 0, 25, 0), Intensity(b, 0, -40, 0); }},
      {"saturation in the middle",
       Params([](TPhotoParams& p) { p.Gamma = 30, p.Brightness = 45, p.Saturation = 90, p.IntensityR = 55; }),
       [](Bitmap32& b) { Gamma(b, 0.6), BrightnessContrastSaturation(b, -5, 0, 40), Intensity(b, 5, 0, 0); }},
      {"saturation alone", Params([](TPhotoParams& p) { p.Saturation = 0; }),
       [](Bitmap32& b) { BrightnessContrastSaturation(b, 0, 0, -50); }},
      {"sharpen after the tones", Params([](TPhotoParams& p) { p.Brightness = 55, p.SharpenMode = 2; }),
       [](Bitmap32& b) { BrightnessContrastSaturation(b, 5, 0, 0), Sharpen(b, 18, 4); }},
      {"light and strong sharpen", Params([](TPhotoParams& p) { p.SharpenMode = 1; }),
       [](Bitmap32& b) { Sharpen(b, 13, 4); }},
      {"strong sharpen", Params([](TPhotoParams& p) { p.SharpenMode = 3; }), [](Bitmap32& b) { Sharpen(b, 23, 4); }},
  };
  const Bitmap32 photo = TranslucentPhoto();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap32 expected = photo;
    c.steps(expected);
    const Bitmap32 got = Rendered(photo, c.params);
    EXPECT_EQ(got, expected);
    // A render that changes pixels leaves the bitmap in blend mode.
    EXPECT_EQ(got.DrawMode, dmBlend);
  }
}

TEST(PhotoParamsRenderTest, AutomaticModesOverrideTheManualValues) {
  const Bitmap32 photo = Photo("coffee.png");
  auto with = [](int autoMode, int red, int brightness) {
    return Params([=](TPhotoParams& p) { p.AutoMode = autoMode, p.IntensityR = red, p.Brightness = brightness; });
  };
  // Automatic levels ignore the colour offsets and the brightness.
  EXPECT_EQ(Rendered(photo, with(2, 80, 90)), Rendered(photo, with(2, 50, 50)));
  // Automatic contrast ignores the brightness but keeps the offsets, applied first.
  EXPECT_EQ(Rendered(photo, with(1, 80, 90)), Rendered(photo, with(1, 80, 50)));
  EXPECT_NE(Rendered(photo, with(1, 80, 50)), Rendered(photo, with(1, 50, 50)));
  // Expected auto-contrast result: the red offset 80 - 50 = 30 is applied first, then the
  // luminance stretch.
  Bitmap32 expected = photo;
  ToneOps::Intensity(expected, 30, 0, 0);
  AutoContrastLuminance(expected);
  EXPECT_EQ(Rendered(photo, with(1, 80, 50)), expected);
}

TEST(PhotoParamsRenderTest, FlatPhotoStaysFlatUnderAutomaticModes) {
  // A single colour has no range to stretch, so both automatic modes must return it unchanged.
  Bitmap32 flat(40, 30);
  flat.Clear(Argb(200, 90, 140, 30));
  for (int mode : {1, 2}) {
    const Bitmap32 b = Rendered(flat, Params([=](TPhotoParams& p) { p.AutoMode = mode; }));
    EXPECT_EQ(b, flat) << "mode " << mode;
  }
}

// 1000 pixels: the threshold is Round(1000 / 200 + 0.5) = 6, so up to six
// pixels are clipped at each end.
TEST(PhotoParamsRenderTest, AutoLevelsClipHalfAPercentAtEachEnd) {
  // Pixels alternate 60 and 180. The first darkOutliers pixels are 0 and pixels 995 onward are
  // 255, before (99, 9) is set to 120.
  auto picture = [](int darkOutliers) {
    Bitmap32 b(100, 10);
    int i = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 100; ++x, ++i) {
        uint32_t v = (i % 2) ? 60 : 180;
        if (i < darkOutliers)
          v = 0;
        else if (i >= 995)
          v = 255;
        b.SetPixel(x, y, Argb(128, v, v, v));
      }
    b.SetPixel(99, 9, Argb(128, 120, 120, 120));  // a mid level to read the table at
    return b;
  };
  {
    Bitmap32 b = picture(5);  // 5 dark and 5 light outliers: low 60, high 180
    AutoLevels(b);
    // Pixel index 11 is odd, so it was 60, the low level, and maps to 0; index 12 was 180 and maps
    // to 255.
    EXPECT_EQ(b.Pixel(11, 0), Argb(128, 0, 0, 0));        // 60
    EXPECT_EQ(b.Pixel(12, 0), Argb(128, 255, 255, 255));  // 180
    EXPECT_EQ(b.Pixel(99, 9), Argb(128, 128, 128, 128));  // 60 · 255 / 120 = 127.5, to even
    EXPECT_EQ(b.Pixel(0, 0), Argb(128, 0, 0, 0));         // an outlier, clamped
  }
  {
    // Seven zeros exceed the threshold of six, so the low level is 0 while the high level stays
    // 180.
    Bitmap32 b = picture(7);  // seven dark pixels exceed the threshold: low stays 0
    AutoLevels(b);
    EXPECT_EQ(RedOf(b.Pixel(12, 0)), 255u);
    EXPECT_EQ(RedOf(b.Pixel(99, 9)), 170u);  // 120 · 255 / 180
  }
}

// A calibration gamma of 0 is no gamma step at all.
TEST(PhotoParamsRenderTest, CalibrationGammaZeroIsANoOp) {
  const Bitmap32 photo = Photo();
  Bitmap32 b = photo;
  // The arguments are brightness, contrast, the red, green and blue offsets, then gamma, in the
  // same order as the call further down.
  ApplyCalibration(&b, 0, 0, 0, 0, 0, 0.0);
  EXPECT_EQ(b, photo);
  EXPECT_EQ(Rendered(photo, Params([](TPhotoParams& p) { p.Gamma = 0; })), photo);
  ApplyCalibration(nullptr, 10, 10, 10, 10, 10, 2.0);
}

// The calibration preview and the correcting loader agree.
TEST(PhotoParamsRenderTest, CalibrationMatchesTheCorrectingLoader) {
  const QString file = test::TestPicture("rocket.jpg");
  TLoadCorrections c;
  c.Gamma = 1.4f;
  c.Brightness = -7;
  c.Contrast = 12;
  c.IntensityR = 3;
  c.IntensityB = -20;
  // The corrected load and the plain load plus ApplyCalibration must give identical pixels.
  const PictureLoadResult corrected = LoadPictureToBitmap32({.source = file, .corrections = c});
  ASSERT_TRUE(corrected.Ok()) << corrected.error.toStdString();
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = file});
  ASSERT_TRUE(loaded.Ok()) << loaded.error.toStdString();
  Bitmap32& plain = loaded.bitmap;
  ApplyCalibration(&plain, c.Brightness, c.Contrast, c.IntensityR, c.IntensityG, c.IntensityB, c.Gamma);
  EXPECT_EQ(plain, corrected.bitmap);
}

TEST(PhotoParamsRenderTest, EveryControlIsMonotoneOnAGreyRamp) {
  // One row with grey levels 0 to 255, so the x coordinate is the input level.
  Bitmap32 ramp(256, 1);
  for (uint32_t v = 0; v < 256; ++v) ramp.SetPixel(int(v), 0, Argb(255, v, v, v));
  const std::function<void(TPhotoParams&, int)> controls[] = {
      [](TPhotoParams& p, int v) { p.Brightness = v; },
      [](TPhotoParams& p, int v) { p.Contrast = v; },
      [](TPhotoParams& p, int v) { p.Gamma = v; },
      [](TPhotoParams& p, int v) { p.IntensityR = v; },
  };
  for (const auto& set : controls) {
    Bitmap32 previous;
    for (int v : {10, 30, 50, 70, 90}) {
      TPhotoParams p;
      set(p, v);
      const Bitmap32 b = Rendered(ramp, p);
      // Within one setting, output must never fall as the input level rises.
      for (int x = 1; x < 256; ++x) ASSERT_GE(RedOf(b.Pixel(x, 0)), RedOf(b.Pixel(x - 1, 0)));
      // Raising any control raises the upper half (contrast pivots about mid-grey).
      if (!previous.Empty()) {
        // Compared with the previous, lower value of the same control, every pixel in the upper
        // half must not get darker.
        for (int x = 128; x < 256; ++x) ASSERT_GE(RedOf(b.Pixel(x, 0)), RedOf(previous.Pixel(x, 0)));
      }
      previous = b;
    }
  }
}

}  // namespace
}  // namespace idsnap
