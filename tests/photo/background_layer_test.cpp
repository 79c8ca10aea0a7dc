/*
 * Checks how the backdrop mask is made and used: matching pixels against a replace colour by a
 * full or a border scan, softening the mask edges, recolouring, detecting the backdrop colour, and
 * the cached layer that TBackgroundParams rebuilds, recolours or just draws. StampedFringe is a
 * plain reference loop; SoftenMaskEdges must match it alpha for alpha on fixed and random layers.
 * The last fixture runs both methods end to end on sample photos cut to size by TIdsnapProject.
 */
#include "photo/background_layer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <random>
#include <vector>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "photo/adjustment_params.h"
#include "photo/idsnap_project.h"
#include "test_support.h"

namespace idsnap {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kDark = 0xFF202020u;
constexpr TColor kBlue = 0xDC965A;  // red 90, green 150, blue 220

Bitmap32 Filled(int w, int h, uint32_t argb) {
  Bitmap32 b(w, h);
  b.Clear(argb);
  return b;
}

uint32_t Opaque(int r, int g, int b) { return Argb(255, uint32_t(r), uint32_t(g), uint32_t(b)); }

// TColor holds red in the low byte and blue in the high byte, the reverse of Argb's pixel order,
// so comparisons with pixels go through ColorToPixel.
TColor Color(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }

// The fringe as the stamping loop makes it: a brush of (2D + 1)² pixels
// stamped on a copy at every border pixel of the inner part, the pixels of
// the layer that were not 0 put back afterwards.
Bitmap32 StampedFringe(const Bitmap32& layer, int d) {
  const int w = layer.Width(), h = layer.Height();
  const int side = 2 * d + 1;
  // Only the alphas of the result are compared, so the colour taken from pixel (0, 0) does not
  // affect the tests, even when that pixel is transparent.
  const uint32_t colour = layer.Pixel(0, 0) & 0x00FFFFFFu;
  std::vector<uint32_t> brush(size_t(side * side));
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const double a = std::sqrt(double((i - d) * (i - d) + (j - d) * (j - d)));
      // Brush alpha falls linearly from 155 at the centre to 0 at distance d + 1 and is truncated.
      // For d = 3, the centre gives 155 and distance 2 gives 0.5 × 155 = 77.5, which becomes 77.
      const uint32_t alpha = a <= d + 1 ? uint32_t(std::trunc((1 - a / (d + 1)) * 155)) : 0u;
      brush[size_t(j * side + i)] = (alpha << 24) | colour;
    }
  Bitmap32 copy = layer;
  // Detached so that stamping never writes into layer, which is still read for the border test.
  copy.Image().detach();
  // For d of at least 1, this range keeps every brush pixel and the left and upper neighbours
  // inside the bitmap.
  for (int y = d; y <= h - d - 1; ++y)
    for (int x = d; x <= w - d - 1; ++x) {
      const bool on = AlphaOf(layer.Pixel(x, y)) != 0;
      const bool left = AlphaOf(layer.Pixel(x - 1, y)) != 0, up = AlphaOf(layer.Pixel(x, y - 1)) != 0;
      // A border pixel is set with an unset left or upper neighbour, or unset with a set one; only
      // the left and upper sides are looked at.
      if (!(on ? (!left || !up) : (left || up))) continue;
      for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
          const uint32_t b = brush[size_t(j * side + i)];
          const int px = x - d + i, py = y - d + j;
          // The stamp keeps the larger alpha, and a tie overwrites.
          if (AlphaOf(copy.Pixel(px, py)) <= AlphaOf(b)) copy.SetPixel(px, py, b);
        }
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (layer.Pixel(x, y) != 0) copy.SetPixel(x, y, layer.Pixel(x, y));
  return copy;
}

std::vector<uint32_t> Alphas(const Bitmap32& b) {
  std::vector<uint32_t> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(AlphaOf(b.Pixel(x, y)));
  return out;
}

// At exactly the tolerance the full method takes the pixel and the border method does not; one
// step inside both take it, and one step outside neither does.
TEST(BackgroundLayerTest, APixelAtTheTolerancesIsBackdropForFullOnly) {
  struct Case {
    const char* what;
    TColor replace;
    uint32_t pixel;
    int32_t stepColor, stepTone;
  };
  const Case cases[] = {
      // dRG = dRB = 10 = StepTone; dL ≈ 5.96.
      {"hue", Color(100, 100, 100), Opaque(110, 100, 100), 40, 10},
      // dL = |0 − √(3² + 4²)| = 5 exactly = StepColor; hue distances 1, 3, 4.
      {"brightness", Color(0, 0, 0), Opaque(3, 4, 0), 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bitmap32 photo = Filled(1, 1, c.pixel);
    Bitmap32 layer;
    // A matched pixel becomes ColorToPixel of the new colour; an unmatched one becomes 0.
    BuildBackgroundMaskFull(photo, layer, c.replace, c.stepColor, c.stepTone, kBlue);
    EXPECT_EQ(layer.Pixel(0, 0), ColorToPixel(kBlue));
    BuildBackgroundMaskBorder(photo, layer, c.replace, 0.02f, c.stepColor, c.stepTone, kBlue);
    EXPECT_EQ(layer.Pixel(0, 0), 0u);
    // One step inside, both methods take it.
    BuildBackgroundMaskBorder(photo, layer, c.replace, 0.02f, c.stepColor + 1, c.stepTone + 1, kBlue);
    EXPECT_EQ(layer.Pixel(0, 0), ColorToPixel(kBlue));
    // One step outside, neither does.
    BuildBackgroundMaskFull(photo, layer, c.replace, c.stepColor - 1, c.stepTone - 1, kBlue);
    EXPECT_EQ(layer.Pixel(0, 0), 0u);
  }
}

TEST(BackgroundLayerTest, TheBrightnessBoundsMatchTheFormulaOnEverySum) {
  // The test keeps only the bounds of R² + G² + B²: check them against the
  // formula on every grey and a sweep of colours.
  for (bool inclusive : {true, false}) {
    const TColor replace = Color(200, 190, 180);
    const BackgroundColorTest test(replace, 17, 1000, inclusive);  // no hue limit
    const double l0 = std::sqrt(200.0 * 200 + 190.0 * 190 + 180.0 * 180);
    for (int r = 0; r < 256; r += 3)
      for (int g = 0; g < 256; g += 5)
        for (int b = 0; b < 256; b += 7) {
          // The reference in doubles: the difference of the Euclidean lengths of the two RGB
          // vectors.
          const double dL = std::fabs(l0 - std::sqrt(double(r * r + g * g + b * b)));
          ASSERT_EQ(test.Matches(Opaque(r, g, b)), inclusive ? dL <= 17 : dL < 17) << r << " " << g << " " << b;
        }
  }
}

TEST(BackgroundLayerTest, TheBorderScansLookPastTheFirstMismatch) {
  // Both values fit the truncated product plus one: 1000 × 0.02f is 19.99…, which truncates to 19
  // and gives 20, and a zero fraction gives 1.
  EXPECT_EQ(BorderLookPast(1000, float(2 / 100.0)), 20) << "the float fraction makes 19.99…";
  EXPECT_EQ(BorderLookPast(1000, 0.0f), 1);
  struct Case {
    int32_t depth;
    int lastLeft, lastRight;  // the last painted column on each side
  };
  // A white row with dark columns at 100 and 899: the left scan paints up to
  // g past 100, the right one up to g − 1 before 899.
  const Case cases[] = {{2, 120, 880}, {0, 101, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Bitmap32 photo = Filled(1000, 1, kWhite);
    photo.SetPixel(100, 0, kDark);
    photo.SetPixel(899, 0, kDark);
    TBackgroundParams settings;
    settings.NewColor = kBlue;
    settings.DepthBorder = c.depth;
    Bitmap32 layer;
    // With width 1000, depth 2 gives the look-past of 20 checked above and depth 0 gives 1; the
    // mismatching dark pixel itself stays unpainted.
    ASSERT_TRUE(RebuildBackgroundLayer(photo, layer, settings));
    const uint32_t blue = ColorToPixel(kBlue);
    EXPECT_EQ(layer.Pixel(0, 0), blue);
    EXPECT_EQ(layer.Pixel(99, 0), blue);
    EXPECT_EQ(AlphaOf(layer.Pixel(100, 0)), 0u);
    EXPECT_EQ(layer.Pixel(c.lastLeft, 0), blue);
    EXPECT_EQ(AlphaOf(layer.Pixel(c.lastLeft + 1, 0)), 0u);
    EXPECT_EQ(layer.Pixel(c.lastRight, 0), blue);
    EXPECT_EQ(AlphaOf(layer.Pixel(c.lastRight - 1, 0)), 0u);
    EXPECT_EQ(layer.Pixel(999, 0), blue);
    // One row has no inner part: no fringe anywhere.
    for (uint32_t a : Alphas(layer)) EXPECT_TRUE(a == 0 || a == 255);
  }
}

// With depth 0 every alpha is 0 or 255.
TEST(BackgroundLayerTest, DepthZeroLeavesNoFringe) {
  Bitmap32 photo = Filled(40, 40, kWhite);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) photo.SetPixel(x, y, kDark);
  TBackgroundParams settings;
  settings.Method = bmFull;
  settings.DepthBorder = 0;
  Bitmap32 layer;
  ASSERT_TRUE(RebuildBackgroundLayer(photo, layer, settings));
  for (uint32_t a : Alphas(layer)) EXPECT_TRUE(a == 0 || a == 255);
  settings.DepthBorder = 3;
  ASSERT_TRUE(RebuildBackgroundLayer(photo, layer, settings));
  // (10, 20) is a dark pixel with a backdrop neighbour on its left, so it gets the brush centre of
  // 155; (9, 20) was backdrop and keeps 255.
  EXPECT_EQ(AlphaOf(layer.Pixel(10, 20)), 155u) << "the border pixel inside the square";
  EXPECT_EQ(AlphaOf(layer.Pixel(9, 20)), 255u);
}

TEST(BackgroundLayerTest, TheFringeEqualsTheStampingLoop) {
  // The fixed seed makes the speckled layers the same on every run.
  std::mt19937 random(7);
  std::vector<std::pair<const char*, Bitmap32>> layers;
  {
    Bitmap32 square = Filled(14, 11, 0);
    for (int y = 3; y < 8; ++y)
      for (int x = 4; x < 11; ++x) square.SetPixel(x, y, 0xFF0080FFu);
    layers.emplace_back("small square", square);
  }
  for (double density : {0.05, 0.5, 0.9}) {
    Bitmap32 speckled = Filled(61, 47, 0);
    std::bernoulli_distribution on(density);
    for (int y = 0; y < speckled.Height(); ++y)
      for (int x = 0; x < speckled.Width(); ++x)
        if (on(random)) speckled.SetPixel(x, y, 0xFF00FF00u);
    layers.emplace_back("speckled", speckled);
  }
  layers.emplace_back("empty", Filled(30, 30, 0));
  // Every pixel is set, so none is a border pixel, and for d of 2 or more the inner range from d
  // to w − d − 1 is empty.
  layers.emplace_back("narrow", Filled(5, 40, 0xFF000000u));
  for (const auto& [what, layer] : layers)
    for (int d : {1, 2, 3, 5, 10}) {
      SCOPED_TRACE(std::string(what) + " depth " + std::to_string(d));
      Bitmap32 ours = layer;
      // Detached before SoftenMaskEdges, so layer, which the reference loop reads, stays
      // unchanged.
      ours.Image().detach();
      SoftenMaskEdges(ours, d);
      EXPECT_EQ(Alphas(ours), Alphas(StampedFringe(layer, d)));
    }
}

TEST(BackgroundLayerTest, RecolouringKeepsTheShape) {
  Bitmap32 layer = Filled(3, 1, 0);
  layer.SetPixel(1, 0, 0x80123456u);
  layer.SetPixel(2, 0, 0xFF654321u);
  // The RGB of every pixel is replaced in pixel order while alpha is kept, even on the alpha-0
  // pixel.
  RecolourBackgroundLayer(Color(1, 2, 3), layer);
  EXPECT_EQ(layer.Pixel(0, 0), 0x00010203u);
  EXPECT_EQ(layer.Pixel(1, 0), 0x80010203u);
  EXPECT_EQ(layer.Pixel(2, 0), 0xFF010203u);
}

TEST(BackgroundLayerTest, SystemColoursResolveThroughThePalette) {
  // A plain colour passes through unchanged; the high-bit value resolves to an RGB whose top byte
  // is 0.
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456u);
  const TColor window = ColorToRGB(0x80000005);  // the window colour
  EXPECT_EQ(window & 0xFF000000u, 0u);
  EXPECT_EQ(ColorToPixel(0x80000005), ColorToPixel(window));
}

TEST(BackgroundLayerTest, DetectBackgroundColorAveragesTheUpperCorners) {
  Bitmap32 photo = Filled(100, 60, kDark);
  photo.SetPixel(5, 3, Opaque(10, 20, 31));   // a = 5, b = Round(3.0) = 3
  photo.SetPixel(95, 3, Opaque(20, 41, 60));  // W − a
  // The averages truncate: (10 + 20) / 2 = 15, (20 + 41) / 2 = 30.5 becomes 30, and (31 + 60) / 2
  // = 45.5 becomes 45.
  EXPECT_EQ(DetectBackgroundColor(photo), Color(15, 30, 45));
  // 10 pixels wide: a = Round(0.5) = 0, and W − a is taken as the last column.
  Bitmap32 narrow = Filled(10, 10, kDark);
  narrow.SetPixel(0, 0, Opaque(100, 100, 100));
  narrow.SetPixel(9, 0, Opaque(200, 0, 50));
  EXPECT_EQ(DetectBackgroundColor(narrow), Color(150, 50, 75));
  // A single pixel serves as both corners.
  EXPECT_EQ(DetectBackgroundColor(Filled(1, 1, Opaque(8, 9, 10))), Color(8, 9, 10));
  // An empty bitmap yields white.
  EXPECT_EQ(DetectBackgroundColor(Bitmap32()), 0xFFFFFFu);
}

TEST(BackgroundLayerTest, RenderingRebuildsRecoloursOrDrawsTheCachedLayer) {
  Bitmap32 photo = Filled(40, 30, kWhite);
  for (int y = 5; y < 25; ++y)
    for (int x = 15; x < 25; ++x) photo.SetPixel(x, y, kDark);
  TBackgroundParams source;
  source.Enabled = true;
  source.NewColor = kBlue;
  TBackgroundParams p(true);
  p.Assign(source);
  Bitmap32 out = photo;
  // The first render builds the layer and clears ChangeParams: the white backdrop turns blue and
  // the dark block shows through.
  p.ApplyToBitmap(&out, true);
  EXPECT_FALSE(p.ChangeParams());
  EXPECT_EQ(out.Pixel(0, 0), ColorToPixel(kBlue));
  EXPECT_EQ(out.Pixel(20, 15), kDark);
  // A hand-made shape stays while only the new colour changes.
  Bitmap32& layer = *p.BackgroundBitmap();
  layer.Clear(0);
  layer.SetPixel(20, 15, 0xFF000000u);
  source.NewColor = Color(255, 0, 0);
  source.HandMade = true;
  p.Assign(source);
  ASSERT_TRUE(p.ChangeColor());
  ASSERT_FALSE(p.ChangeParams());
  out = photo;
  // Only the colour changed, so the existing hand-made shape is recoloured and not rebuilt: its
  // one pixel turns red while the white corner, outside the shape, stays white.
  p.ApplyToBitmap(&out, true);
  EXPECT_EQ(out.Pixel(20, 15), Opaque(255, 0, 0));
  EXPECT_EQ(out.Pixel(0, 0), kWhite);
  EXPECT_FALSE(p.ChangeColor());
  // Switched off: nothing drawn, both flags cleared.
  source.Enabled = false;
  source.NewColor = kBlue;
  p.Assign(source);
  ASSERT_TRUE(p.ChangeColor() && p.ChangeParams());
  out = photo;
  p.ApplyToBitmap(&out, true);
  EXPECT_EQ(out, photo);
  EXPECT_FALSE(p.ChangeColor());
  EXPECT_FALSE(p.ChangeParams());
}

TEST(BackgroundLayerTest, OddSizesNeverCrashOrDrawWhatDoesNotFit) {
  for (QSize size : {QSize(1, 1), QSize(5, 5), QSize(15, 40), QSize(20, 3)})
    for (TBackgroundMethod method : {bmBorder, bmFull}) {
      SCOPED_TRACE(size.width() * 1000 + size.height());
      TBackgroundParams source;
      source.Enabled = true;
      source.Method = method;
      source.DepthBorder = 10;
      TBackgroundParams p(true);
      p.Assign(source);
      // Pictures smaller than the fringe depth of 10 must still get a layer of their own width and
      // a painted corner.
      Bitmap32 out = Filled(size.width(), size.height(), kWhite);
      p.ApplyToBitmap(&out, true);
      EXPECT_EQ(p.BackgroundBitmap()->Width(), size.width());
      EXPECT_EQ(out.Pixel(0, 0), ColorToPixel(TBackgroundParams::kNewColor));
    }
  // A client layer of another size is drawn only where it may be rebuilt.
  TBackgroundParams source;
  source.Enabled = true;
  TBackgroundParams p(true);
  p.Assign(source);
  // A null target must be accepted.
  p.ApplyToBitmap(nullptr, true);
  *p.BackgroundBitmap() = Filled(7, 7, 0xFF0000FFu);
  const Bitmap32 photo = Filled(10, 10, kWhite);
  Bitmap32 out = photo;
  p.ApplyToBitmap(&out, false);
  EXPECT_EQ(out, photo);
}

// The samples of the program folder cut to 35 × 45 mm at 600 dpi.
class BackgroundSamplesTest : public test::TempDirTest {
 protected:
  // Settings are reset on both sides so the sample rendering depends on no values left by other
  // tests.
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }
  test::ScopedScreenInfo screen_;
};

TEST_F(BackgroundSamplesTest, TheBackdropGoesAndTheFaceStays) {
  struct Sample {
    const char* number;
    TCropInfo marks;
  };
  const Sample samples[] = {
      {"001", {{314, 270}, {387, 270}, 131, 400, 350, 0}},
      {"002", {{336, 250}, {415, 250}, 105, 385, 375, 0}},
      {"003", {{292, 295}, {373, 295}, 142, 440, 334, 0}},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.number);
    TIdsnapProject project;
    // The samples are read from the built program's Res/Samples folder, whose path is fixed at
    // compile time.
    project.SetSrcFile(QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/Res/Samples/") + s.number + ".jpg");
    ASSERT_TRUE(project.ErrorsLoad().isEmpty()) << project.ErrorsLoad().toStdString();
    project.SetDPI(600);
    project.SetFormat(TFormatInfo());
    project.SetPreviewCropInfo(s.marks);
    ASSERT_NE(project.FinalBitmap(), nullptr);
    const Bitmap32& cut = project.Croper().DstBitmap();
    // 35 mm at 600 dpi is 35 / 25.4 × 600 ≈ 826.8, giving 827 pixels, and 45 mm gives ≈ 1063.0,
    // giving 1063.
    ASSERT_EQ(cut.Width(), 827);
    ASSERT_EQ(cut.Height(), 1063);
    // Where the marks land in the cut.
    const Rect rect = project.FinalRect();
    // Marks are mapped into the cut by linear scaling from FinalRect to the cut's pixel size; the
    // result is truncated.
    auto cutX = [&](double x) { return int((x - rect.Left) * cut.Width() / rect.Width()); };
    auto cutY = [&](double y) { return int((y - rect.Top) * cut.Height() / rect.Height()); };
    const int eyeRow = cutY(s.marks.LeftEye.Y);
    for (TBackgroundMethod method : {bmBorder, bmFull}) {
      SCOPED_TRACE(method);
      TBackgroundParams settings;
      settings.ReplaceColor = DetectBackgroundColor(cut);
      settings.Method = method;
      Bitmap32 layer;
      ASSERT_TRUE(RebuildBackgroundLayer(cut, layer, settings));
      // Columns near both edges at eye height must be fully masked by both methods.
      for (int x : {0, 10, 20, 30, cut.Width() - 31, cut.Width() - 21, cut.Width() - 11, cut.Width() - 1})
        EXPECT_EQ(AlphaOf(layer.Pixel(x, eyeRow)), 255u) << "backdrop at " << x;
      // Only the border method is required to leave the face area unmasked, from the eye row down
      // to 10 rows above the bottom mark and between the two eyes.
      if (method != bmBorder) continue;
      for (int y = eyeRow; y <= cutY(s.marks.BottomBorder) - 10; ++y)
        for (int x = cutX(s.marks.LeftEye.X); x <= cutX(s.marks.RightEye.X); ++x)
          ASSERT_EQ(AlphaOf(layer.Pixel(x, y)), 0u) << "face at " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace idsnap
