/*
 * Checks the retouch brush engine one dab at a time: each brush gets a tip through SetMask, a
 * source picture through SetSource, and a pattern or source point where it needs one, then
 * Paint(dest, x, y, x, y) puts a single dab centred on (x, y) and the test reads pixels back. A
 * tip pixel's darkness is its weight: blue 0 paints fully, white paints nothing, and Grey(155)
 * gives 100. The shared blend, the copy modes used near edges, the dodge/burn, contrast,
 * saturation and sharpen tables, the generic brush's weight curve and the building of tips from
 * drawn discs or Res/Brush pictures are each checked directly as well.
 */
#include "retouch/brush_engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <cmath>

#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// An opaque grey with the same value in all three colour channels; as a tip pixel, v sets how
// little the pixel weighs.
uint32_t Grey(uint32_t v) { return Argb(255, v, v, v); }

// A tip of the given side, every pixel of blue value `blue`.
Bitmap32 Tip(int side, uint32_t blue = 0) { return test::Solid(side, side, Grey(blue)); }

// With full effect alpha and full weight, white over black reaches 253, not 255, so one blend
// never fully reaches the effect colour. The 0x80 destination alpha comes through unchanged while
// its colour channels take the same 253.
TEST(DefaultBrushBlend, WeighsByTheEffectAlphaAndKeepsTheDestinationAlpha) {
  uint32_t b = kBlack;
  DefaultBrushBlend(kWhite, b, 255);
  EXPECT_EQ(b, Grey(253)) << "a = 255 × 255 shr 8 = 254";
  b = 0x80000000u;
  DefaultBrushBlend(kWhite, b, 255);
  EXPECT_EQ(b, 0x80FDFDFDu);
  b = Grey(10);
  DefaultBrushBlend(0x00FFFFFFu, b, 255);
  EXPECT_EQ(b, Grey(10)) << "effect alpha 0";
  DefaultBrushBlend(kWhite, b, 0);
  EXPECT_EQ(b, Grey(10)) << "weight 0";
}

// A 3-pixel tip centred at (10, 10) covers 9..11, so (12, 10) is just outside. A second dab moves
// 251 only to 252: repeated dabs creep toward white without reaching it in a few steps.
TEST(GTBrush, AWhiteDabOnBlackGives251AndApproachesWhite) {
  TPaintBrush brush;
  brush.SetMask(Tip(3));
  brush.SetColor(kWhite);
  const Bitmap32 source = test::Solid(20, 20, kBlack);
  brush.SetSource(source);
  Bitmap32 dest = source;
  brush.Paint(dest, 10, 10, 10, 10);
  EXPECT_EQ(dest.Pixel(10, 10), Grey(251)) << "253 over the source, then 251 over the destination";
  EXPECT_EQ(dest.Pixel(12, 10), kBlack) << "outside the tip";
  brush.Paint(dest, 10, 10, 10, 10);
  EXPECT_EQ(dest.Pixel(10, 10), Grey(252));
}

// The same blend behind another pointer takes the per-pixel path.
void SameBlend(TColor32 F, TColor32& B, TColor32 M) { DefaultBrushBlend(F, B, M); }

// Points (2, 38) and (49, 0) put the 23-pixel tip across the picture's edges, so the clipped rows
// are compared as well as a whole dab.
TEST(GTBrush, TheRowPathOfTheDefaultBlendGivesThePixelsOfThePerPixelPath) {
  QRandomGenerator rng(11);
  const Bitmap32 source = test::Picture(50, 40, [&](int, int) { return rng.generate(); });
  const Bitmap32 tip = test::Picture(23, 23, [&](int, int) { return Grey(rng.bounded(256)); });
  for (QPoint at : {QPoint(20, 20), QPoint(2, 38), QPoint(49, 0)}) {
    Bitmap32 fast = source, slow = source;
    TContrastBrush a, b;
    for (TContrastBrush* brush : {&a, &b}) {
      brush->SetMask(tip);
      brush->SetSource(source);
      brush->SetOpacity(uint8_t(rng.bounded(256)));
    }
    // Each brush drew its own random opacity in the loop above; copying a's opacity to b makes the
    // two paths blend with the same strength.
    b.SetOpacity(a.Opacity());
    b.SetBlendFunc(&SameBlend);
    a.Paint(fast, at.x(), at.y(), at.x(), at.y());
    b.Paint(slow, at.x(), at.y(), at.x(), at.y());
    EXPECT_EQ(fast, slow) << at.x() << "," << at.y();
    // Guards against a trivial pass: if the dab changed nothing, fast and slow would match for no
    // reason.
    EXPECT_NE(fast, source);
  }
}

TEST(GTBrush, AWhiteTipPixelAndATransparentEffectChangeNothing) {
  const Bitmap32 source = test::Solid(10, 10, Grey(40));
  {
    TPaintBrush brush;
    Bitmap32 tip = Tip(3);
    tip.SetPixel(1, 1, kWhite);
    brush.SetMask(tip);
    brush.SetColor(kWhite);
    brush.SetSource(source);
    Bitmap32 dest = source;
    brush.Paint(dest, 5, 5, 5, 5);
    EXPECT_EQ(dest.Pixel(5, 5), Grey(40)) << "white tip pixel";
    // The neighbour under a black tip pixel does change, so the unchanged centre is down to the
    // white tip pixel alone.
    EXPECT_NE(dest.Pixel(4, 5), Grey(40));
  }
  {
    TPaintBrush brush;
    brush.SetMask(Tip(3));
    brush.SetColor(0x00FFFFFFu);
    brush.SetSource(source);
    Bitmap32 dest = source;
    brush.Paint(dest, 5, 5, 5, 5);
    EXPECT_EQ(dest, source) << "a buffer alpha of 0 leaves the source pixel, painted back opaque";
  }
}

TEST(GTBrush, DabsPastTheEdgesPaintOnlyTheInsidePart) {
  // Corners, a dab half outside, one wholly outside at (25, 25) and one far to the left; the last
  // two must leave the picture black.
  for (QPoint at : {QPoint(0, 0), QPoint(19, 19), QPoint(-3, 5), QPoint(25, 25), QPoint(-100000, 7)}) {
    SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
    TPaintBrush brush;
    brush.SetMask(Tip(7));
    brush.SetColor(kWhite);
    const Bitmap32 source = test::Solid(20, 20, kBlack);
    brush.SetSource(source);
    Bitmap32 dest = source;
    brush.Paint(dest, at.x(), at.y(), at.x(), at.y());
    int painted = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        // A 7-pixel tip reaches 3 pixels each way from the centre.
        const bool under = std::abs(x - at.x()) <= 3 && std::abs(y - at.y()) <= 3;
        EXPECT_EQ(dest.Pixel(x, y) != kBlack, under) << x << "," << y;
        painted += under;
      }
    if (at == QPoint(0, 0)) {
      // At (0, 0) only columns and rows 0..3 lie inside: 4 × 4 = 16 pixels.
      EXPECT_EQ(painted, 16);
    }
  }
  // An empty picture, an empty tip.
  TBlurBrush blur;
  blur.SetMask(Tip(5));
  Bitmap32 empty;
  // Painting on an empty picture must return without touching anything.
  blur.Paint(empty, 0, 0, 0, 0);
  TBlurBrush noTip;
  Bitmap32 dest = test::Solid(4, 4, kBlack);
  // A brush never given a tip leaves the picture as it was.
  noTip.Paint(dest, 1, 1, 1, 1);
  EXPECT_EQ(dest, test::Solid(4, 4, kBlack));
}

// Over a fully transparent layer the colour is written with the tip's weight as its alpha, so
// Grey(155) gives alpha 0x64 = 100.
TEST(PaintLayerBrush, PaintsOverTheLayerByTheTipAndAnEraserColourLowersItsAlpha) {
  Bitmap32 tip = Tip(3);
  tip.SetPixel(0, 1, Grey(155));  // weight 100
  Bitmap32 layer = test::Solid(10, 10, 0x00000000u);
  TPaintLayerBrush paint;
  paint.SetMask(tip);
  paint.SetColor(0xFF3366CCu);
  paint.SetSource(layer);
  paint.Paint(layer, 5, 5, 5, 5);
  EXPECT_EQ(layer.Pixel(5, 5), 0xFF3366CCu) << "full weight over a transparent layer";
  EXPECT_EQ(layer.Pixel(4, 5), 0x643366CCu) << "the tip's weight becomes the alpha";
  EXPECT_EQ(layer.Pixel(8, 5), 0u);

  TPaintLayerBrush eraser;
  eraser.SetMask(tip);
  eraser.SetColor(0x00000000u);
  eraser.SetSource(layer);
  eraser.Paint(layer, 5, 5, 5, 5);
  EXPECT_EQ(layer.Pixel(5, 5), 0x003366CCu) << "colour kept, alpha gone";
  // This pixel held alpha 100 and the eraser removes 100 here, so its alpha reaches 0 and stops
  // there.
  EXPECT_EQ(layer.Pixel(4, 5), 0x003366CCu) << "not below 0";
}

// With a 9-pixel tip each dab may touch only pixels within 4 of its centre; everything else must
// equal the picture it started from, for every brush and every position, including the two wholly
// outside.
TEST(GTBrush, EveryBrushKeepsItsDabsInsideTheTipAndThePicture) {
  QRandomGenerator rng(5);
  const Bitmap32 pic = test::Picture(20, 20, [&](int, int) { return rng.generate() | 0xFF000000u; });
  TPaintBrush paint;
  TPaintLayerBrush layer;
  TBlurBrush blur;
  TSharpenBrush sharpen;
  TBurnBrush burn;
  TContrastBrush contrast;
  TPatternBrush pattern;
  TCloneStampBrush stamp;
  TGradientBrush gradient;
  TSaturationBrush saturation;
  TRetouchingBrush retouching;
  // The clone stamp paints nothing until it has a source point, and the pattern brushes need a
  // pattern, so each is given one to make it act.
  stamp.SetAltPoint(3, 17);
  saturation.SetSaturation(100);
  pattern.SetPattern(pic);
  stamp.SetPattern(pic);
  gradient.SetPattern(pic);
  paint.SetColor(0xFF102030u);
  layer.SetColor(0xFF102030u);
  std::vector<TGTBrush*> brushes{&paint,   &layer, &blur,     &sharpen,    &burn,      &contrast,
                                 &pattern, &stamp, &gradient, &saturation, &retouching};
  for (QPoint at : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19), QPoint(-4, 10), QPoint(30, 30)})
    for (size_t k = 0; k < brushes.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "brush " << k << " at " << at.x() << "," << at.y());
      TGTBrush& brush = *brushes[k];
      brush.SetMask(Tip(9));
      brush.SetSource(pic);
      Bitmap32 dest = pic;
      brush.Paint(dest, at.x(), at.y(), at.x(), at.y());
      ASSERT_EQ(dest.Width(), 20);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
          if (std::abs(x - at.x()) > 4 || std::abs(y - at.y()) > 4) {
            ASSERT_EQ(dest.Pixel(x, y), pic.Pixel(x, y));
          }
    }
}

// The buffer's 9 columns read source x = -3..5, of which only 0..4 exist.
TEST(CopyArea, ClipsMirrorsOrWrapsOnce) {
  // Source row 0..4 holds values 10..14; a 9-wide buffer from x = -3.
  const Bitmap32 src = test::Picture(5, 1, [](int x, int) { return Grey(10 + x); });
  struct Case {
    const char* name;
    void (*copy)(const Bitmap32&, int, int, Bitmap32&);
    std::vector<uint32_t> values;  // 0: transparent black
  };
  // Mirrored: x = -1 reads 11 and x = 5 reads 14. Wrapped: x = -3 reads -3 + 5 = 2, value 12, and
  // x = 5 reads 0, value 10.
  const Case cases[] = {
      {"clipped", CopyAreaClipped, {0, 0, 0, 10, 11, 12, 13, 14, 0}},
      {"mirrored", CopyAreaMirrored, {13, 12, 11, 10, 11, 12, 13, 14, 14}},
      {"wrapped", CopyAreaWrapped, {12, 13, 14, 10, 11, 12, 13, 14, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap32 buffer = test::Solid(9, 2, kWhite);
    c.copy(src, -3, 0, buffer);
    for (int j = 0; j < 9; ++j) {
      const uint32_t v = c.values[size_t(j)];
      EXPECT_EQ(buffer.Pixel(j, 0), v ? Grey(v) : 0u) << j;
      // Row 1 lies below the one-row source: reflected or wrapped back onto row 0.
      EXPECT_EQ(buffer.Pixel(j, 1), std::string(c.name) == "clipped" ? 0u : buffer.Pixel(j, 0)) << j;
    }
  }
  // Twice the size away is outside even after the one reflection or wrap.
  Bitmap32 far = test::Solid(2, 1, kWhite);
  // x = -12 reflects once to 12 and x = 11 wraps once to 6; both still lie outside 0..4, so the
  // pixel is transparent black.
  CopyAreaMirrored(src, -12, 0, far);
  EXPECT_EQ(far.Pixel(0, 0), 0u);
  CopyAreaWrapped(src, 11, 0, far);
  EXPECT_EQ(far.Pixel(0, 0), 0u);
}

TEST(DodgeBurn, TablesFollowTheirCurves) {
  TDodgeBurnLUT lut;
  // The expected entry: the curve value scaled to 0..255, rounded by adding 0.5, and capped at
  // 255.
  auto expect = [](double f) {
    const double e = f * 255 + 0.5;
    return e >= 255 ? 255 : int(std::nearbyint(e));
  };
  BuildDodgeBurnLUT(100, lut, true, dbmMidtones);
  for (int i : {0, 64, 128, 200, 255}) EXPECT_EQ(lut[size_t(i)], expect(std::pow(i / 255.0, 1.333333))) << i;
  BuildDodgeBurnLUT(100, lut, false, dbmMidtones);
  for (int i : {0, 64, 128, 255}) EXPECT_EQ(lut[size_t(i)], expect(std::sqrt(i / 255.0))) << i;
  EXPECT_GT(lut[64], 64) << "Burn False lightens";
  BuildDodgeBurnLUT(100, lut, true, dbmShadows);
  // 84 / 255 ≈ 0.329 lies just below the 0.333333 threshold.
  EXPECT_EQ(lut[84], 0) << "below c = 0.333333 the shadows go black";
  EXPECT_EQ(lut[255], 255);
  BuildDodgeBurnLUT(100, lut, false, dbmHighlights);
  EXPECT_EQ(lut[100], expect(1.333333 * 100 / 255));
  EXPECT_EQ(lut[255], 255) << "clamped";

  TBurnBrush brush;
  BuildDodgeBurnLUT(100, lut, true, dbmMidtones);
  // A new burn brush already holds the table for exposure 100, burn on, midtones; SetBurn rebuilds
  // it at once.
  EXPECT_EQ(brush.LUT(), lut) << "built at creation";
  brush.SetBurn(false);
  BuildDodgeBurnLUT(100, lut, false, dbmMidtones);
  EXPECT_EQ(brush.LUT(), lut);
  brush.SetExposure(250);
  // Exposure is capped at 100.
  EXPECT_EQ(brush.Exposure(), 100);
}

TEST(EffectBrushes, ContrastSaturationAndSharpenTables) {
  struct ContrastCase {
    int v, expected;
  };
  // At strength 100 the middle values 127 and 128 and the ends 0 and 255 stay put, while 200 moves
  // out to 228 and 50 down to 20.
  for (ContrastCase c : {ContrastCase{127, 127}, {128, 128}, {0, 0}, {255, 255}, {200, 228}, {50, 20}})
    EXPECT_EQ(ContrastChannel(c.v, 100), c.expected) << c.v;
  EXPECT_EQ(ContrastChannel(0, -100), 49) << "a negative strength pulls toward the middle";

  const uint32_t red = Argb(255, 200, 40, 40);
  const uint32_t grey = ScaleSaturation(red, -255);
  EXPECT_EQ(RedOf(grey), GreenOf(grey));
  EXPECT_EQ(GreenOf(grey), BlueOf(grey));
  // (200 + 40) / 2 = 120: the mean of the largest and smallest channel survives full desaturation.
  EXPECT_EQ(RedOf(grey), 120u) << "the lightness stays";
  const uint32_t muted = ScaleSaturation(red, -240);
  EXPECT_GT(RedOf(muted), GreenOf(muted));
  EXPECT_LT(RedOf(muted) - GreenOf(muted), 20u);
  EXPECT_EQ(ScaleSaturation(Grey(90), 255), Grey(90));

  // Sharpen: a bright centre pixel stands out more; the rim is kept.
  Bitmap32 buffer = test::Solid(3, 3, Argb(0, 100, 100, 100));
  buffer.SetPixel(1, 1, Argb(0, 110, 100, 90));
  SharpenBuffer(buffer, 100 / 1150.0);
  // Σ = 8 × 110 − 8 × 100 = 80; 80 × 100 / 1150 = 6.96 → 7.
  EXPECT_EQ(buffer.Pixel(1, 1), Argb(255, 117, 100, 83));
  // The rim pixels keep their alpha 0, while the sharpened centre comes out opaque.
  EXPECT_EQ(buffer.Pixel(0, 0), Argb(0, 100, 100, 100));
}

TEST(EffectBrushes, BurnAndSaturationDabsChangeTheSquareUnderTheTip) {
  const Bitmap32 source = test::Solid(16, 16, Grey(128));
  TBurnBrush burn;
  burn.SetMask(Tip(5));
  burn.SetSource(source);
  Bitmap32 dest = source;
  burn.Paint(dest, 8, 8, 8, 8);
  EXPECT_LT(RedOf(dest.Pixel(8, 8)), 128u);
  // A 5-pixel tip at (8, 8) covers 6..10, so (2, 2) keeps its grey.
  EXPECT_EQ(dest.Pixel(2, 2), Grey(128));

  TSaturationBrush sat;
  sat.SetSaturation(-255);
  sat.SetMask(Tip(5));
  const Bitmap32 red = test::Solid(16, 16, Argb(255, 200, 40, 40));
  sat.SetSource(red);
  Bitmap32 out = red;
  sat.Paint(out, 8, 8, 8, 8);
  const uint32_t p = out.Pixel(8, 8);
  EXPECT_LT(RedOf(p) - GreenOf(p), 5u) << "turned grey (within the blend's rounding)";
}

TEST(CloneStamp, NotReadyBeforeAnAltPointThenClonesWithAKeptOffset) {
  // Left half 40, right half 120: clone the right half onto the left.
  const Bitmap32 pic = test::Picture(40, 20, [](int x, int) { return Grey(x < 20 ? 40 : 120); });
  TCloneStampBrush stamp;
  stamp.SetMask(Tip(5));
  stamp.SetSource(pic);
  stamp.SetPattern(pic);
  Bitmap32 dest = pic;
  EXPECT_FALSE(stamp.IsReady());
  // Before SetAltPoint the dab is ignored entirely.
  stamp.Paint(dest, 8, 10, 8, 10);
  EXPECT_EQ(dest, pic) << "no dab before a source point";

  stamp.SetAltPoint(30, 10);
  EXPECT_TRUE(stamp.IsReady());
  // Four dabs because each blend moves only part of the way toward the cloned value.
  for (int i = 0; i < 4; ++i) stamp.Paint(dest, 8, 10, 8, 10);
  // The first dab after SetAltPoint fixes the offset from dab to source point: 30 − 8 = 22 across,
  // 10 − 10 = 0 down.
  EXPECT_EQ(stamp.Dx(), 22);
  EXPECT_EQ(stamp.Dy(), 0);
  EXPECT_NEAR(int(RedOf(dest.Pixel(8, 10))), 120, 2);
  // A later stroke elsewhere keeps the offset.
  stamp.Paint(dest, 5, 4, 5, 4);
  EXPECT_EQ(stamp.Dx(), 22);
  EXPECT_NEAR(int(RedOf(dest.Pixel(5, 4))), 120, 3);
  stamp.SetAltPoint(35, 10);
  stamp.Paint(dest, 10, 15, 10, 15);
  // A new source point resets the offset on the next dab: 35 − 10 = 25 and 10 − 15 = −5.
  EXPECT_EQ(stamp.Dx(), 25);
  EXPECT_EQ(stamp.Dy(), -5);
}

TEST(PatternBrushes, TheRestoreBrushBringsBackThePatternAndTheGradientReadsItByTheTip) {
  const Bitmap32 original = test::Picture(30, 30, [](int x, int y) { return Argb(255, x * 8, y * 8, 100); });
  const Bitmap32 painted = test::Solid(30, 30, Grey(255));
  TPatternBrush restore;
  restore.SetMask(Tip(9));
  restore.SetPattern(original);
  restore.SetSource(painted);
  Bitmap32 dest = painted;
  // The restore brush puts back the pattern's pixel at the same picture coordinates; four dabs
  // bring it within 3 of the original.
  for (int i = 0; i < 4; ++i) restore.Paint(dest, 15, 15, 15, 15);
  for (QPoint p : {QPoint(15, 15), QPoint(11, 19)}) {
    EXPECT_NEAR(int(RedOf(dest.Pixel(p.x(), p.y()))), int(RedOf(original.Pixel(p.x(), p.y()))), 3);
    EXPECT_NEAR(int(GreenOf(dest.Pixel(p.x(), p.y()))), int(GreenOf(original.Pixel(p.x(), p.y()))), 3);
  }
  EXPECT_EQ(dest.Pixel(5, 5), Grey(255));
  // At the edge the part inside is restored.
  Bitmap32 edge = painted;
  // This dab spans x = -3..5; only columns 0..5 exist and get restored.
  for (int i = 0; i < 4; ++i) restore.Paint(edge, 1, 15, 1, 15);
  EXPECT_NEAR(int(RedOf(edge.Pixel(0, 15))), int(RedOf(original.Pixel(0, 15))), 3);

  // The gradient brush takes the pattern at the tip's own coordinates.
  TGradientBrush gradient;
  gradient.SetMask(Tip(5));
  gradient.SetPattern(test::Picture(3, 5, [](int x, int) { return Grey(x == 0 ? 0 : 200); }));
  gradient.SetSource(painted);
  Bitmap32 ramp = painted;
  // The 5-pixel tip at (10, 10) covers x = 8..12, so tip column k is picture column 8 + k; the
  // pattern is read by tip column, not by picture column.
  gradient.Paint(ramp, 10, 10, 10, 10);
  EXPECT_LT(RedOf(ramp.Pixel(8, 10)), 10u) << "tip column 0: pattern column 0";
  EXPECT_NEAR(int(RedOf(ramp.Pixel(9, 10))), 200, 2);
  EXPECT_EQ(ramp.Pixel(11, 10), Grey(255)) << "tip column 3 lies beyond the pattern";
}

TEST(SharpenBrush, ADabSharpensAnEdge) {
  const Bitmap32 edge = test::Picture(20, 20, [](int x, int) { return Grey(x < 10 ? 80 : 160); });
  TSharpenBrush brush;
  brush.SetMask(Tip(9));
  brush.SetSource(edge);
  Bitmap32 dest = edge;
  brush.Paint(dest, 10, 10, 10, 10);
  // Across the edge at x = 10 the dark side gets darker and the bright side brighter.
  EXPECT_LT(RedOf(dest.Pixel(9, 10)), 80u);
  EXPECT_GT(RedOf(dest.Pixel(10, 10)), 160u);
  // (7, 10) is under the tip, but all its neighbours are 80, so sharpening leaves it unchanged.
  EXPECT_EQ(dest.Pixel(7, 10), Grey(80)) << "a flat area stays";
}

TEST(RetouchingBrush, ContinuesTheStripesAroundAFilledBlot) {
  // Vertical stripes, 4 dark and 4 light, with a red blot under the brush.
  const auto stripe = [](int x) { return Grey((x / 4) % 2 ? 200 : 30); };
  Bitmap32 pic = test::Picture(80, 80, [&](int x, int y) {
    return std::abs(x - 40) <= 6 && std::abs(y - 40) <= 6 ? Argb(255, 250, 0, 0) : stripe(x);
  });
  TRetouchingBrush brush;
  int rounds = 0;
  // OnCalc is called during the fill and keeps it going while it answers true; the counter shows
  // it was called at all.
  brush.OnCalc = [&] { return ++rounds > 0; };
  brush.SetMask(Tip(30));
  brush.SetSource(pic);
  brush.Paint(pic, 40, 40, 40, 40);
  EXPECT_GT(rounds, 0);
  int matching = 0, total = 0;
  for (int y = 34; y <= 46; ++y)
    for (int x = 34; x <= 46; ++x, ++total) {
      const uint32_t p = pic.Pixel(x, y);
      EXPECT_LT(int(RedOf(p)) - int(GreenOf(p)), 10) << "no red left at " << x << "," << y;
      matching += std::abs(int(GreenOf(p)) - int(GreenOf(stripe(x)))) < 12;
    }
  // At least 90% of the former blot's 13 × 13 pixels must carry the stripe that belongs in their
  // column.
  EXPECT_GT(matching, total * 9 / 10);

  // Under 27 pixels no whole known patch fits: the area stays.
  const Bitmap32 before = pic;
  TRetouchingBrush small;
  small.SetMask(Tip(20));
  small.SetSource(pic);
  Bitmap32 dest = before;
  dest.SetPixel(40, 40, Argb(255, 250, 0, 0));
  const Bitmap32 marked = dest;
  // Source and destination both hold the single red pixel, so any change made by the dab would
  // show up in the comparison.
  small.SetSource(marked);
  small.Paint(dest, 40, 40, 40, 40);
  EXPECT_EQ(dest, marked);

  // OnCalc answering False stops before any patch is copied.
  Bitmap32 stopped = marked;
  TRetouchingBrush halted;
  halted.OnCalc = [] { return false; };
  halted.SetMask(Tip(30));
  halted.SetSource(marked);
  halted.Paint(stopped, 40, 40, 40, 40);
  EXPECT_EQ(stopped.Pixel(40, 40), Argb(255, 250, 0, 0));
}

TEST(GenericBrush, WeightTable) {
  struct Case {
    float pressure, pinch, feather, x, y, expected;
  };
  // From the cases: at pressure 1 with no pinch or feather the weight falls from 1 at the centre
  // through 0.5 at distance 0.5 to 0 at 1 and beyond; pressure 0.5 halves it; pinch 1 keeps 0.9 at
  // full weight and pinch −1 leaves only the centre; feather 0.5 at 0.75 gives 0.25 × 0.5.
  const Case cases[] = {
      {1, 0, 0, 0, 0, 1},
      {1, 0, 0, 0.3f, 0.4f, 0.5f},
      {1, 0, 0, 0.6f, 0.8f, 0},
      {1, 0, 0, 2, 0, 0},
      {0.5f, 0, 0, 0.5f, 0, 0.25f},
      {1, 1, 0, 0.9f, 0, 1},
      {1, -1, 0, 0, 0, 1},
      {1, -1, 0, 0.1f, 0, 0},
      {1, 0, 0.5f, 0.75f, 0, 0.25f * 0.5f},
      {1, 0.5f, 0, 0.5f, 0, std::sqrt(0.75f)},
  };
  for (const Case& c : cases) {
    TGenericBrush brush;
    brush.SetPressure(c.pressure);
    brush.SetPinch(c.pinch);
    brush.SetFeather(c.feather);
    EXPECT_NEAR(brush.Weight(c.x, c.y), c.expected, 1e-5)
        << c.pressure << " " << c.pinch << " " << c.feather << " at " << c.x << "," << c.y;
  }
  TGenericBrush clamped;
  clamped.SetPressure(3);
  clamped.SetPinch(-4);
  clamped.SetFeather(2);
  // The setters cap pressure at 1, pinch at −1 and feather at 1.
  EXPECT_EQ(clamped.Pressure(), 1);
  EXPECT_EQ(clamped.Pinch(), -1);
  EXPECT_EQ(clamped.Feather(), 1);
}

class BrushTip : public test::TempDirTest {};

TEST_F(BrushTip, DrawnDiscHardAtSoftness0AndBlurredAt20) {
  // No Res/Brush picture exists in this folder, so the tip is drawn: a black disc on white, size ×
  // size.
  const Bitmap32 hard = BuildBrushTip(60, 0, TempPath("program"));
  ASSERT_EQ(hard.Width(), 60);
  ASSERT_EQ(hard.Height(), 60);
  EXPECT_EQ(hard.Pixel(30, 30), kBlack);
  EXPECT_EQ(hard.Pixel(3, 30), kBlack) << "diameter 60 reaches the sides";
  EXPECT_EQ(hard.Pixel(1, 1), kWhite);

  // At softness 20 the centre is no longer pure black and the value rises toward the rim, while
  // the corners stay opaque.
  const Bitmap32 soft = BuildBrushTip(60, 20, TempPath("program"));
  ASSERT_EQ(soft.Width(), 60);
  const uint32_t centre = BlueOf(soft.Pixel(30, 30)), mid = BlueOf(soft.Pixel(30, 15)), rim = BlueOf(soft.Pixel(30, 2));
  EXPECT_GT(centre, 0u) << "diameter 30 blurred over 22 pixels";
  EXPECT_LT(centre, mid);
  EXPECT_LT(mid, rim);
  EXPECT_EQ(AlphaOf(soft.Pixel(0, 0)), 255u);
  // A size of 0 gives an empty tip.
  EXPECT_TRUE(BuildBrushTip(0, 10, TempPath("program")).Empty());
}

TEST_F(BrushTip, AGivenPictureIsStretchedAndUsedAsItIs) {
  const QString folder = TempPath("program");
  ASSERT_TRUE(QDir(folder).mkpath("Res/Brush"));
  QImage given(8, 8, QImage::Format_ARGB32);
  given.fill(0x40FFFFFF);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) given.setPixel(x, y, 0xFF000000);
  ASSERT_TRUE(given.save(folder + "/Res/Brush/10.png"));
  // A file named after the softness in Res/Brush is stretched to the size: its black left half
  // stays black and its faint white right half comes out opaque white.
  const Bitmap32 tip = BuildBrushTip(16, 10, folder);
  ASSERT_EQ(tip.Width(), 16);
  EXPECT_EQ(tip.Pixel(1, 8), kBlack);
  EXPECT_EQ(tip.Pixel(14, 8), kWhite) << "opaque, not blurred";
  // A damaged file: the drawn tip serves.
  QFile bad(folder + "/Res/Brush/5.png");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("\x89PNG\r\n\x1a\n garbage");
  bad.close();
  const Bitmap32 drawn = BuildBrushTip(16, 5, folder);
  ASSERT_EQ(drawn.Width(), 16);
  // A damaged file gives exactly the tip drawn when no file is present.
  EXPECT_EQ(drawn, BuildBrushTip(16, 5, TempPath("nowhere")));
  // A picture too large to be a tip is not decoded: the drawn tip serves.
  ASSERT_TRUE(QImage(5000, 8, QImage::Format_Grayscale8).save(folder + "/Res/Brush/6.png"));
  EXPECT_EQ(BuildBrushTip(16, 6, folder), BuildBrushTip(16, 6, TempPath("nowhere")));
}

}  // namespace
}  // namespace idsnap::retouch
