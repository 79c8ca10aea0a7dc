/*
 * Checks three adjustment parameter sets, the levels, the lighting parameters and the background
 * parameters, on neutrality, Assign, Clear and equality. It also checks that each ApplyToBitmap
 * gives exactly what a hand-built chain of the lower imaging calls gives: the levels tool map,
 * GBlur through MakeLightsWorkCopy, AdjustShadowsHighlights with CorrectionBlock, and
 * AutoContrastLuminance. Test pictures come from the astronaut portrait, whole or resampled to a
 * given size by PhotoOfSize.
 */
#include "photo/adjustment_params.h"

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstring>
#include <functional>
#include <opencv2/imgproc.hpp>

#include "imaging/filters.h"
#include "imaging/image_utils.h"
#include "imaging/levels_engine.h"
#include "imaging/shadows_highlights.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Every test that needs real picture content starts from this portrait.
Bitmap32 Photo() {
  Bitmap32 b(QImage(test::TestPicture("astronaut.png")));
  return b;
}

// IsActive becomes true as soon as any single entry of the input min, input max, output min,
// output max or gamma arrays leaves its default; ActiveChannel alone never counts.
TEST(GimpLevelsTest, NeutralUntilAnyChannelMoves) {
  TGimpLevels levels;
  EXPECT_FALSE(levels.IsActive());
  levels.ActiveChannel = 2;  // the shown channel is no change
  EXPECT_FALSE(levels.IsActive());

  // Each lambda moves one field in one channel slot, and each starts from a fresh default object
  // inside the loop.
  const std::function<void(TGimpLevels&)> moves[] = {
      [](TGimpLevels& l) { l.InputMinValues[0] = 1; },      [](TGimpLevels& l) { l.InputMaxValues[1] = 254; },
      [](TGimpLevels& l) { l.OutputMinValues[2] = 3; },     [](TGimpLevels& l) { l.OutputMaxValues[3] = 200; },
      [](TGimpLevels& l) { l.InputGammaValues[3] = 1.01; },
  };
  for (const auto& move : moves) {
    TGimpLevels l;
    move(l);
    EXPECT_TRUE(l.IsActive());
    // Assign must carry the moved value (the copy compares equal), and Clear must bring the copy
    // back to a default-constructed value.
    TGimpLevels copy;
    copy.Assign(l);
    EXPECT_EQ(copy, l);
    copy.Clear();
    EXPECT_EQ(copy, TGimpLevels());
  }
}

TEST(GimpLevelsTest, NeutralLevelsLeaveThePhotoAlone) {
  const Bitmap32 photo = Photo();
  Bitmap32 b = photo;
  // Neutral levels must leave the bitmap bit for bit equal to the original.
  TGimpLevels().ApplyToBitmap(&b);
  EXPECT_EQ(b, photo);
  // A null target is accepted and must not crash.
  TGimpLevels().ApplyToBitmap(nullptr);
}

// PasteTo and Assign(tool) must carry all five arrays and ActiveChannel both ways, so that back
// compares equal to levels.
TEST(GimpLevelsTest, RoundTripThroughTheToolAndTheToolsMap) {
  TGimpLevels levels;
  levels.ActiveChannel = 1;
  levels.InputMinValues = {10, 20, 0, 5};
  levels.InputMaxValues = {240, 255, 200, 250};
  levels.OutputMinValues = {0, 15, 0, 0};
  levels.OutputMaxValues = {255, 255, 230, 255};
  levels.InputGammaValues = {1.2, 0.8, 1.0, 1.5};

  const Bitmap32 photo = Photo();
  TGimpLevelsTool32 tool(photo);
  levels.PasteTo(tool);
  EXPECT_EQ(tool.prty_Channel(), 1);
  TGimpLevels back;
  back.Assign(tool);
  EXPECT_EQ(back, levels);

  // Rendering gives what the tool maps with the same levels.
  Bitmap32 mapped;
  // The rows are compared with memcmp over Width × 4 bytes, that is every byte of each 32-bit
  // pixel including alpha, so the first differing row is reported.
  tool.gimp_levels_tool_map(mapped);
  Bitmap32 rendered = photo;
  levels.ApplyToBitmap(&rendered);
  ASSERT_EQ(mapped.Width(), rendered.Width());
  ASSERT_EQ(mapped.Height(), rendered.Height());
  for (int y = 0; y < mapped.Height(); ++y)
    ASSERT_EQ(std::memcmp(mapped.ScanLine(y), rendered.ScanLine(y), size_t(mapped.Width()) * 4), 0) << y;
  // This guards against both sides agreeing only because neither changed the photo.
  EXPECT_NE(rendered, photo);
}

// With input max 127 in slot 0, the value 127 stretches to 255, 200 clips to 255 and 0 stays 0.
// Slot 0 acts on every colour channel here, while alpha 90 stays 90.
TEST(GimpLevelsTest, WhitePointStretchesAndAlphaStays) {
  TGimpLevels levels;
  levels.InputMaxValues[0] = 127;
  Bitmap32 b(2, 1);
  b.SetPixel(0, 0, Argb(90, 127, 127, 127));
  b.SetPixel(1, 0, Argb(255, 0, 64, 200));
  levels.ApplyToBitmap(&b);
  EXPECT_EQ(b.Pixel(0, 0), Argb(90, 255, 255, 255));
  EXPECT_EQ(RedOf(b.Pixel(1, 0)), 0u);
  EXPECT_EQ(BlueOf(b.Pixel(1, 0)), 255u);
  EXPECT_EQ(AlphaOf(b.Pixel(1, 0)), 255u);
}

// IsNeutral is true for exactly these default values; Name is not part of the comparison.
TEST(PhotoLightParamsTest, NeutralValuesAssignClear) {
  TPhotoLightParams p;
  EXPECT_TRUE(p.IsNeutral());
  EXPECT_EQ(p.LightenDarkAreas, 20);
  EXPECT_EQ(p.DimmingLightAreas, 0);
  EXPECT_EQ(p.Detailing, 85);
  EXPECT_EQ(p.Saturation, 50);
  EXPECT_EQ(p.Realism, 170);
  EXPECT_EQ(p.DepthOfProcessing, 50);
  EXPECT_EQ(p.ContrastEnhancement, 0);

  p.Name = QStringLiteral("Портрет");
  EXPECT_TRUE(p.IsNeutral());  // the name is no change
  // Each move shifts one value a single step or more from its default, in either direction, so
  // each field counts on its own.
  const std::function<void(TPhotoLightParams&)> moves[] = {
      [](TPhotoLightParams& q) { q.LightenDarkAreas = 21; },
      [](TPhotoLightParams& q) { q.DimmingLightAreas = 1; },
      [](TPhotoLightParams& q) { q.Detailing = 84; },
      [](TPhotoLightParams& q) { q.Saturation = 60; },
      [](TPhotoLightParams& q) { q.Realism = 0; },
      [](TPhotoLightParams& q) { q.DepthOfProcessing = 1; },
      [](TPhotoLightParams& q) { q.ContrastEnhancement = 1; },
  };
  for (const auto& move : moves) {
    TPhotoLightParams q;
    move(q);
    EXPECT_FALSE(q.IsNeutral());
    TPhotoLightParams copy;
    copy.Assign(q);
    EXPECT_EQ(copy, q);
    copy.Clear();
    EXPECT_EQ(copy, TPhotoLightParams());
  }
}

// A photo of the size given, from the portrait.
Bitmap32 PhotoOfSize(int w, int h) {
  // cv::resize keeps dst's buffer because its size is given as dst.size() with a matching type, so
  // the area-averaged result is written into b's pixels through the view.
  const Bitmap32 full = Photo();
  Bitmap32 b(w, h);
  cv::Mat dst = MatView(b);
  cv::resize(MatView(full), dst, dst.size(), 0, 0, cv::INTER_AREA);
  return b;
}

// Neutral values make ApplyToBitmap return early: no pixel changes, DrawMode stays dmOpaque, and
// b's shared image data is not even detached (the constBits pointers are equal).
TEST(PhotoLightParamsTest, NeutralValuesLeaveThePhotoBitIdentical) {
  const Bitmap32 photo = PhotoOfSize(120, 150);
  Bitmap32 b = photo;
  TPhotoLightParams p;
  p.Name = QStringLiteral("Любое имя");
  p.ApplyToBitmap(&b);
  EXPECT_EQ(b, photo);
  EXPECT_EQ(b.DrawMode, dmOpaque);
  EXPECT_EQ(b.Image().constBits(), photo.Image().constBits());  // not even copied
  p.ApplyToBitmap(nullptr);
  Bitmap32 empty;
  p.LightenDarkAreas = 150;
  // An empty bitmap stays empty even with a non-neutral value.
  p.ApplyToBitmap(&empty);
  EXPECT_TRUE(empty.Empty());
}

// Both sides at 375 or more scale down so the longer side becomes 250 and the shorter one is
// rounded in proportion. For example, 827 × 1063 gives 827 × 250 / 1063 ≈ 194.5, which becomes
// 194, and 6000 × 4000 gives 166.7, which becomes 167.
TEST(PhotoLightParamsTest, WorkCopySizeAndRadius) {
  const struct {
    int w, h, bw, bh;
  } cases[] = {
      {300, 1000, 300, 1000},  // narrower than 375: full size
      {1000, 300, 1000, 300},  // lower than 375: full size
      {374, 374, 374, 374},   {375, 375, 250, 250},
      {800, 1000, 200, 250},  {1000, 800, 250, 200},  // wide pictures keep their proportions
      {827, 1063, 194, 250},  {6000, 4000, 250, 167},
      {400, 100000, 1, 250},  {1, 1, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(LightsBlurSize(c.w, c.h), QSize(c.bw, c.bh)) << c.w << "x" << c.h;
  // The radius is the value divided by 10 plus 0.01: 170 gives 17.01 and 0 gives 0.01.
  EXPECT_NEAR(LightsBlurRadius(170), 17.01, 1e-12);
  EXPECT_NEAR(LightsBlurRadius(0), 0.01, 1e-12);
  EXPECT_NEAR(LightsBlurRadius(200), 20.01, 1e-12);
}

TEST(PhotoLightParamsTest, WorkCopyIsTheBlurAtFullSizeOrThroughTheReducedCopy) {
  // Full size: exactly the blur of the picture.
  const Bitmap32 small = PhotoOfSize(300, 400);
  // 300 × 400 is below 375 on one side, so the work copy is kept at full size and must equal GBlur
  // with the same radius exactly.
  Bitmap32 expected = small;
  GBlur(expected, 7.01);
  Bitmap32 work;
  MakeLightsWorkCopy(small, work, 7.01);
  EXPECT_EQ(work, expected);

  // Reduced: the picture's size, opaque, close to the full-size blur of a
  // four times larger radius (the copy is a quarter of the size).
  const Bitmap32 large = PhotoOfSize(800, 1000);
  Bitmap32 full = large;
  GBlur(full, 12);
  MakeLightsWorkCopy(large, work, 3);
  ASSERT_EQ(work.Width(), 800);
  ASSERT_EQ(work.Height(), 1000);
  double diff = 0;
  bool opaque = true;
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 800; ++x) {
      opaque = opaque && AlphaOf(work.Pixel(x, y)) == 255;
      diff += std::abs(int(IntensityOf(work.Pixel(x, y))) - int(IntensityOf(full.Pixel(x, y))));
    }
  EXPECT_TRUE(opaque);
  // Resampled twice the blur differs a little at edges; the mean stays small.
  EXPECT_LT(diff / (800 * 1000), 3.0);
}

// 200 × 260 stays at full size, and Realism 90 gives the radius 90 / 10 + 0.01 = 9.01 used for the
// expected work copy.
TEST(PhotoLightParamsTest, RendersTheCorrectionOfTheWorkCopyWithItsValuesInOrder) {
  const Bitmap32 photo = PhotoOfSize(200, 260);
  TPhotoLightParams p;
  p.LightenDarkAreas = 120;
  p.DimmingLightAreas = 60;
  p.Detailing = 70;
  p.Saturation = 80;
  p.Realism = 90;
  p.DepthOfProcessing = 40;
  EXPECT_EQ(p.CorrectionBlock(), (std::array<int32_t, 7>{60, 120, 70, 80, 80, 60, 90}));
  // kept is a deep copy, so photo == kept proves ApplyToBitmap detached b before writing instead
  // of altering the data b shares with photo.
  const Bitmap32 kept(photo.Image().copy());
  Bitmap32 b = photo;
  p.ApplyToBitmap(&b);
  // A non-neutral render switches the bitmap to dmBlend.
  EXPECT_EQ(b.DrawMode, dmBlend);
  EXPECT_EQ(photo, kept);

  Bitmap32 expected;
  MakeLightsWorkCopy(photo, expected, 9.01);
  const auto block = p.CorrectionBlock();
  // The expected result is the blurred work copy corrected in place by AdjustShadowsHighlights,
  // with the source photo and the CorrectionBlock values.
  AdjustShadowsHighlights(photo.Bits(), expected.Bits(), 200, 260, block.data());
  EXPECT_EQ(b, expected);

  // With contrast enhancement: the same, then the automatic contrast.
  p.ContrastEnhancement = 1;
  Bitmap32 enhanced = photo;
  p.ApplyToBitmap(&enhanced);
  // The automatic contrast runs on the already corrected result, after the shadows and highlights
  // step.
  AutoContrastLuminance(expected);
  EXPECT_EQ(enhanced, expected);
  EXPECT_NE(enhanced, b);
}

TEST(PhotoLightParamsTest, TinyFlatAndUnblurredPhotosRender) {
  TPhotoLightParams p;
  p.LightenDarkAreas = 200;
  p.DimmingLightAreas = 200;
  // Realism 0 still gives a radius of 0.01, and a 1 × 1 picture must still brighten.
  p.Realism = 0;  // no blur at all
  Bitmap32 one(1, 1);
  one.SetPixel(0, 0, Argb(255, 30, 30, 30));
  p.ApplyToBitmap(&one);
  EXPECT_GT(RedOf(one.Pixel(0, 0)), 30u);

  // One level in every channel: a flat picture stays flat.
  Bitmap32 flat(500, 400);
  // A flat picture leaves the automatic contrast no range to stretch; every sampled pixel must
  // keep one value.
  flat.Clear(Argb(255, 90, 90, 90));
  p.ContrastEnhancement = 1;
  p.Realism = 200;
  p.ApplyToBitmap(&flat);
  const uint32_t first = flat.Pixel(0, 0);
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 500; x += 7) ASSERT_EQ(flat.Pixel(x, y), first);
}

TEST(BackgroundParamsTest, DefaultsAndTheLayer) {
  // The true flag gives an owned layer bitmap set to dmBlend with linear resampling; the default
  // constructor leaves BackgroundBitmap null.
  TBackgroundParams withLayer(true), without;
  ASSERT_NE(withLayer.BackgroundBitmap(), nullptr);
  EXPECT_EQ(withLayer.BackgroundBitmap()->DrawMode, dmBlend);
  EXPECT_EQ(withLayer.BackgroundBitmap()->Resampler, ResamplerKind::Linear);
  EXPECT_EQ(without.BackgroundBitmap(), nullptr);

  EXPECT_FALSE(without.Enabled);
  EXPECT_FALSE(without.HandMade);
  EXPECT_EQ(without.NewColor, 33023u);  // red 255, green 128, blue 0
  EXPECT_EQ(without.ReplaceColor, 0xFFFFFFu);
  EXPECT_EQ(without.Method, bmBorder);
  EXPECT_EQ(without.StepColor, 40);
  EXPECT_EQ(without.StepTone, 40);
  EXPECT_EQ(without.DepthBorder, 2);
  EXPECT_TRUE(without.IsNeutral());

  // Once enabled the parameters are no longer neutral; Clear empties the layer and restores
  // neutrality.
  withLayer.BackgroundBitmap()->SetSize(4, 4);
  withLayer.Enabled = true;
  EXPECT_FALSE(withLayer.IsNeutral());
  withLayer.Clear();
  EXPECT_TRUE(withLayer.BackgroundBitmap()->Empty());
  EXPECT_TRUE(withLayer.IsNeutral());
}

TEST(BackgroundParamsTest, AssignFlagsWhatChangedAndNeverCopiesTheLayer) {
  struct Case {
    const char* what;
    std::function<void(TBackgroundParams&)> change;
    bool color, params;
  };
  // ChangeColor is set only by a different NewColor. ChangeParams is set by ReplaceColor, Method,
  // either step, the depth or Enabled. HandMade and Name set neither flag.
  const Case cases[] = {
      {"nothing", [](TBackgroundParams&) {}, false, false},
      {"new colour", [](TBackgroundParams& p) { p.NewColor = 0x00FF00; }, true, false},
      {"replace colour", [](TBackgroundParams& p) { p.ReplaceColor = 0x808080; }, false, true},
      {"method", [](TBackgroundParams& p) { p.Method = bmFull; }, false, true},
      {"step colour", [](TBackgroundParams& p) { p.StepColor = 41; }, false, true},
      {"step tone", [](TBackgroundParams& p) { p.StepTone = 2; }, false, true},
      {"depth", [](TBackgroundParams& p) { p.DepthBorder = 0; }, false, true},
      {"enabled", [](TBackgroundParams& p) { p.Enabled = true; }, false, true},
      {"hand-made and name", [](TBackgroundParams& p) { p.HandMade = true, p.Name = "x"; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBackgroundParams source;
    c.change(source);
    // The target's own 3 × 3 layer is never replaced by Assign, as the width check after it shows.
    TBackgroundParams target(true);
    target.BackgroundBitmap()->SetSize(3, 3);
    target.Assign(source);
    EXPECT_EQ(target.ChangeColor(), c.color);
    EXPECT_EQ(target.ChangeParams(), c.params);
    EXPECT_EQ(target.NewColor, source.NewColor);
    EXPECT_EQ(target.Method, source.Method);
    EXPECT_EQ(target.Enabled, source.Enabled);
    EXPECT_EQ(target.HandMade, source.HandMade);
    EXPECT_EQ(target.Name, source.Name);
    EXPECT_EQ(target.BackgroundBitmap()->Width(), 3);  // the layer stays

    // Rendering clears both flags; switched off it draws nothing, switched on
    // it rebuilds the layer that no longer fits.
    const Bitmap32 photo = Photo();
    Bitmap32 b = photo;
    // Rendering to the photo rebuilds the enabled layer to the photo's width because the 3 × 3
    // layer no longer fits; both flags end cleared in either branch.
    target.ApplyToBitmap(&b, true);
    if (target.Enabled) {
      EXPECT_EQ(target.BackgroundBitmap()->Width(), photo.Width());
    } else {
      EXPECT_EQ(b, photo);
    }
    EXPECT_FALSE(target.ChangeColor());
    EXPECT_FALSE(target.ChangeParams());
  }
}

}  // namespace
}  // namespace idsnap
