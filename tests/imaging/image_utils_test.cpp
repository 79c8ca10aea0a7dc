/*
 * Checks the bitmap helpers of image_utils against small synthetic bitmaps with known pixels and
 * against a sample picture: geometry fitting and rounding, rotation by the eye angle, cropping,
 * resizing with each resampler, mask alpha, plain and patterned borders, soft shadows and a
 * brightness, contrast and saturation curve. Filled and Numbered build most inputs; Numbered
 * stores x in red and y in green, so a shifted copy shows where each pixel came from. Many tests
 * copy the bitmap before the call and compare afterwards to show that a refused or neutral
 * operation changes nothing, and tables of cases pair each input with its hand-computed output.
 */
#include "imaging/image_utils.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "test_support.h"

namespace idsnap {
namespace {

// Opaque colours written as 0xAARRGGBB, the same layout Argb(alpha, red, green, blue) produces
// below.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

Bitmap32 Filled(int w, int h, uint32_t color) {
  Bitmap32 b(w, h);
  b.Clear(color);
  return b;
}

// Each pixel distinct, so a misplaced copy shows.
Bitmap32 Numbered(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Argb(255, x, y, 7));
  return b;
}

// The emptiness check does not stop the test, so a missing file shows both here and in the later
// comparisons.
Bitmap32 Astronaut() {
  Bitmap32 b(QImage(test::TestPicture("astronaut.png")));
  EXPECT_FALSE(b.Empty());
  return b;
}

// MatView wraps the bitmap's own pixel memory: a write through the Mat shows in Pixel, and memory
// order is blue, green, red, alpha, so 0x80112233 reads as (0x33, 0x22, 0x11, 0x80). An empty
// bitmap yields an empty Mat.
TEST(MatViewTest, SharesPixelsInBgraOrder) {
  Bitmap32 b(2, 1);
  b.SetPixel(0, 0, 0x80112233u);
  cv::Mat m = MatView(b);
  EXPECT_EQ(m.at<cv::Vec4b>(0, 0), cv::Vec4b(0x33, 0x22, 0x11, 0x80));
  m.at<cv::Vec4b>(0, 1) = cv::Vec4b(1, 2, 3, 4);
  EXPECT_EQ(b.Pixel(1, 0), 0x04030201u);
  EXPECT_TRUE(MatView(Bitmap32()).empty());
}

// The output keeps the source's aspect inside the box: 300×600 in 100×100 is limited by height,
// scale 100 / 600, giving 50×100. A zero source side or a negative box side returns the box size
// unchanged.
TEST(FitSizeProportionalTest, Table) {
  struct Case {
    float boxW, boxH, srcW, srcH, w, h;
  };
  const Case cases[] = {
      {100, 100, 300, 600, 50, 100}, {100, 100, 600, 300, 100, 50},
      {40, 100, 300, 600, 40, 80},                                  // second scaling: width first exceeds the box
      {100, 40, 600, 300, 80, 40},   {100, 100, 0, 600, 100, 100},  // degenerate input leaves the box size
      {-5, 100, 300, 600, -5, 100},
  };
  for (const Case& c : cases) {
    float w = -1, h = -1;
    FitSizeProportional(w, h, c.boxW, c.boxH, c.srcW, c.srcH);
    EXPECT_FLOAT_EQ(w, c.w) << c.boxW << "x" << c.boxH << " src " << c.srcW << "x" << c.srcH;
    EXPECT_FLOAT_EQ(h, c.h) << c.boxW << "x" << c.boxH << " src " << c.srcW << "x" << c.srcH;
  }
}

// hAlign 0 puts the fitted rect at the left, 1 at the right, and both 2 and 7 centre it; vAlign 0
// is top, 1 bottom, 2 centre. The 300×100 case fits 100×33.3, rounds the height to 33 and centres
// it at top (100 − 33) / 2 = 33.5.
TEST(FitRectProportionalTest, AlignmentsAndRounding) {
  struct Case {
    FloatRect box;
    float srcW, srcH;
    int hAlign, vAlign;
    FloatRect expected;
  };
  const Case cases[] = {
      {{10, 20, 110, 220}, 100, 100, 2, 0, {10, 20, 110, 120}},
      {{10, 20, 110, 220}, 100, 100, 2, 1, {10, 120, 110, 220}},
      {{10, 20, 110, 220}, 100, 100, 2, 2, {10, 70, 110, 170}},
      {{0, 0, 200, 100}, 50, 100, 0, 2, {0, 0, 50, 100}},
      {{0, 0, 200, 100}, 50, 100, 1, 2, {150, 0, 200, 100}},
      {{0, 0, 200, 100}, 50, 100, 7, 2, {75, 0, 125, 100}},
      {{0, 0, 100, 100}, 300, 100, 2, 2, {0, 33.5, 100, 66.5}},  // height Round(33.3) = 33
      {{1, 2, 3, 4}, 0.5f, 100, 0, 0, {1, 2, 3, 4}},             // source below 1: the box
  };
  for (const Case& c : cases) {
    FloatRect out;
    FitRectProportional(c.box, c.srcW, c.srcH, out, c.hAlign, c.vAlign);
    EXPECT_EQ(out, c.expected) << out.Left << "," << out.Top << "," << out.Right << "," << out.Bottom;
  }
}

// Each side is rounded on its own, halves to even: 0.5 → 0, 1.5 → 2, 2.5 → 2, −1.5 → −2.
TEST(FloatRectToRectTest, RoundsEachSideHalvesToEven) {
  EXPECT_EQ(FloatRectToRect({0.5, 1.5, 2.5, -0.5}), (Rect{0, 2, 2, 0}));
  EXPECT_EQ(FloatRectToRect({-1.5, 3.49, 3.51, 4.5}), (Rect{-2, 3, 4, 4}));
}

// The angle is in degrees along the line from the first point to the second: atan(10 / 100) =
// 5.7106°, negative when the second is higher. Points on one vertical line give 0, not 90.
TEST(GetEyesAngleTest, Table) {
  EXPECT_NEAR(GetEyesAngle({100, 100}, {200, 110}), 5.7106, 1e-3);
  EXPECT_NEAR(GetEyesAngle({100, 110}, {200, 100}), -5.7106, 1e-3);
  EXPECT_EQ(GetEyesAngle({100, 100}, {200, 100}), 0.0f);
  EXPECT_EQ(GetEyesAngle({100, 100}, {100, 150}), 0.0f);
}

// Rotating about the first eye by its angle moves the dot at (200, 110) onto row 100; its distance
// √10100 ≈ 100.5 puts it within a pixel of x = 200.
TEST(RotateBitmap32Test, EyeAngleLevelsTheRightEye) {
  Bitmap32 b = Filled(300, 200, kOpaqueWhite);
  b.SetPixel(200, 110, kBlack);
  RotateBitmap32(b, 100, 100, GetEyesAngle({100, 100}, {200, 110}));
  int found = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == kBlack) {
        ++found;
        EXPECT_EQ(y, 100) << "x " << x;
        EXPECT_NEAR(x, 200, 1);
      }
  EXPECT_GT(found, 0);
}

// Angle 0 leaves the bitmap as it is, without flattening, so the partly transparent pixel keeps
// its alpha.
TEST(RotateBitmap32Test, AngleZeroLeavesBitmapUntouched) {
  Bitmap32 b = Numbered(20, 10);
  b.SetPixel(3, 3, 0x40FF0000u);
  const Bitmap32 before = b;
  RotateBitmap32(b, 5, 5, 0);
  EXPECT_EQ(b, before);
  EXPECT_EQ(b.Pixel(3, 3), 0x40FF0000u);
}

// At 45° the corners map outside the source and become opaque white; inside pixels are flattened
// onto white and end opaque, and DrawMode is left at dmBlend.
TEST(RotateBitmap32Test, CornersWhiteAndTransparencyFlattened) {
  Bitmap32 b = Filled(100, 100, 0x80FF0000u);  // half-transparent red
  RotateBitmap32(b, 50, 50, 45);
  EXPECT_EQ(b.Pixel(0, 0), kOpaqueWhite);
  EXPECT_EQ(b.Pixel(99, 99), kOpaqueWhite);
  EXPECT_EQ(b.Pixel(50, 50), FlattenOnWhite(0x80FF0000u));
  EXPECT_EQ(AlphaOf(b.Pixel(50, 50)), 255u);
  EXPECT_EQ(b.DrawMode, dmBlend);
}

// The crop samples through Rotation without building the rotated bitmap; the
// two must agree bit for bit, so the parallel loop may not drift from it.
TEST(RotateBitmap32Test, AgreesWithTRotationPixelForPixel) {
  Bitmap32 src = Astronaut();
  // Rows 100 to 199 get alpha 0x60 so the comparison also covers flattening of partly transparent
  // pixels.
  for (int y = 100; y < 200; ++y)
    for (int x = 0; x < src.Width(); ++x) src.SetPixel(x, y, (src.Pixel(x, y) & 0x00FFFFFFu) | 0x60000000u);
  Bitmap32 rotated = src;
  const double cx = 200.5, cy = 300.25, angle = -7.3;
  RotateBitmap32(rotated, cx, cy, angle);
  const Rotation r(cx, cy, angle);
  int mismatches = 0;
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      int sx, sy;
      // Source yields the integer source pixel for each destination pixel; one that falls outside
      // the bitmap must come out white.
      r.Source(x, y, sx, sy);
      const bool inside = sx >= 0 && sy >= 0 && sx < src.Width() && sy < src.Height();
      const uint32_t expected = inside ? FlattenOnWhite(src.Pixel(sx, sy)) : kOpaqueWhite;
      mismatches += rotated.Pixel(x, y) != expected;
    }
  EXPECT_EQ(mismatches, 0);
}

// Rect holds left, top, right, bottom with right and bottom exclusive, so {−1, −1, 3, 2} is 4×3;
// output (1, 1) takes source (0, 0), and the left column and top row, which lie outside, are
// white.
TEST(CropBitmap32Test, PartlyOutsideIsWhite) {
  Bitmap32 b = Numbered(4, 3);
  CropBitmap32(b, Rect{-1, -1, 3, 2});
  ASSERT_EQ(b.Width(), 4);
  ASSERT_EQ(b.Height(), 3);
  EXPECT_EQ(b.Pixel(0, 0), kOpaqueWhite);
  EXPECT_EQ(b.Pixel(3, 0), kOpaqueWhite);
  EXPECT_EQ(b.Pixel(0, 2), kOpaqueWhite);
  EXPECT_EQ(b.Pixel(1, 1), Argb(255, 0, 0, 7));
  EXPECT_EQ(b.Pixel(3, 2), Argb(255, 2, 1, 7));
}

// Only output (0, 0) is checked, taken from source (1, 1): dmOpaque copies its alpha 0x40 as it
// is, dmBlend flattens it onto white.
TEST(CropBitmap32Test, DrawModeDecidesHowTransparencyLands) {
  Bitmap32 opaque = Filled(4, 4, 0x40FF0000u);
  opaque.DrawMode = dmOpaque;
  CropBitmap32(opaque, Rect{1, 1, 3, 3});
  EXPECT_EQ(opaque.Pixel(0, 0), 0x40FF0000u);

  Bitmap32 blend = Filled(4, 4, 0x40FF0000u);
  blend.DrawMode = dmBlend;
  CropBitmap32(blend, Rect{1, 1, 3, 3});
  EXPECT_EQ(blend.Pixel(0, 0), FlattenOnWhite(0x40FF0000u));
}

// A 100000×100000 crop is refused and the bitmap stays as it was.
TEST(CropBitmap32Test, RefusedSizeLeavesBitmapUnchanged) {
  Bitmap32 b = Numbered(4, 3);
  const Bitmap32 before = b;
  CropBitmap32(b, Rect{0, 0, 100000, 100000});
  EXPECT_EQ(b, before);
}

// Each case resizes a 200×100 blue bitmap. With proportions kept the result fits inside the
// request, so 100×100 gives 100×50 and 400×400 gives 400×200; without them the request is used as
// given. The centre pixel stays blue throughout.
TEST(ResizeBitmap32Test, SizesWithAndWithoutProportions) {
  struct Case {
    int w, h;
    bool keep;
    int outW, outH;
  };
  const Case cases[] = {
      {100, 100, true, 100, 50},  {100, 100, false, 100, 100}, {400, 400, true, 400, 200},
      {200, 100, true, 200, 100}, {66, 100, true, 66, 33},  // centred on half pixels: the size, not the sides, is
                                                            // rounded
  };
  for (const Case& c : cases) {
    Bitmap32 b = Filled(200, 100, kBlue);
    EXPECT_TRUE(ResizeBitmap32(b, c.w, c.h, c.keep));
    EXPECT_EQ(b.Width(), c.outW);
    EXPECT_EQ(b.Height(), c.outH);
    EXPECT_EQ(b.Pixel(b.Width() / 2, b.Height() / 2), kBlue);
  }
}

TEST(ResizeBitmap32Test, SameSizeIsNoOp) {
  Bitmap32 b = Numbered(30, 20);
  const Bitmap32 before = b;
  EXPECT_TRUE(ResizeBitmap32(b, 30, 20, true));
  EXPECT_EQ(b, before);
}

// Doubling 2×2 to 4×4 with Draft repeats each source pixel over a 2×2 block, and the destination
// takes over the source's Resampler.
TEST(ResizeBitmap32ToTest, DraftIsNearestNeighbour) {
  Bitmap32 src(2, 2);
  src.SetPixel(0, 0, kRed);
  src.SetPixel(1, 0, kGreen);
  src.SetPixel(0, 1, kBlue);
  src.SetPixel(1, 1, kOpaqueWhite);
  src.Resampler = ResamplerKind::Draft;
  Bitmap32 dst;
  ASSERT_TRUE(ResizeBitmap32To(src, dst, 4, 4, false));
  EXPECT_EQ(dst.Resampler, ResamplerKind::Draft);
  EXPECT_EQ(dst.Pixel(1, 1), kRed);
  EXPECT_EQ(dst.Pixel(2, 1), kGreen);
  EXPECT_EQ(dst.Pixel(1, 2), kBlue);
  EXPECT_EQ(dst.Pixel(3, 3), kOpaqueWhite);
}

// 100×300 fitted into 60×60 keeps the 1:3 shape as 20×60; asking for the source's own size yields
// an exact copy.
TEST(ResizeBitmap32ToTest, KeepProportionsAndPlainCopy) {
  Bitmap32 src = Numbered(100, 300);
  src.Resampler = ResamplerKind::Linear;
  Bitmap32 dst;
  ResizeBitmap32To(src, dst, 60, 60, true);
  EXPECT_EQ(dst.Width(), 20);
  EXPECT_EQ(dst.Height(), 60);
  EXPECT_EQ(dst.Resampler, ResamplerKind::Linear);
  ResizeBitmap32To(src, dst, 100, 300, true);
  EXPECT_EQ(dst, src);
}

// Interpolating straight alpha would pull transparent black into the colour
// and darken every soft edge of a costume layer.
TEST(ResizeBitmap32ToTest, LinearKeepsColourAtTransparentEdges) {
  Bitmap32 src(2, 1);
  src.SetPixel(0, 0, kRed);
  src.SetPixel(1, 0, kTransparentBlack);
  src.Resampler = ResamplerKind::Linear;
  Bitmap32 dst;
  ResizeBitmap32To(src, dst, 8, 1, false);
  int partial = 0;
  for (int x = 0; x < 8; ++x) {
    const uint32_t c = dst.Pixel(x, 0);
    if (AlphaOf(c) == 0) continue;
    partial += AlphaOf(c) < 255;
    EXPECT_GE(RedOf(c), 254u) << x;  // unpremultiplying rounds by at most one
    EXPECT_EQ(GreenOf(c) + BlueOf(c), 0u) << x;
  }
  // At least one pixel must be partly transparent, proving the edge was interpolated rather than
  // copied.
  EXPECT_GT(partial, 0);
}

// Shrinking 8x: bilinear would read only two of every eight columns and miss
// the thin lines; area averaging keeps their share of the light.
TEST(ResizeBitmap32ToTest, StrongShrinkAveragesArea) {
  Bitmap32 src(64, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) src.SetPixel(x, y, x % 8 == 0 ? kOpaqueWhite : kBlack);
  src.Resampler = ResamplerKind::Linear;
  Bitmap32 dst;
  ResizeBitmap32To(src, dst, 8, 1, false);
  // Each group of eight columns holds one white column, so its average is 255 / 8 ≈ 31.9, which
  // rounds to 32.
  for (int x = 0; x < 8; ++x) EXPECT_NEAR(int(GreenOf(dst.Pixel(x, 0))), 32, 1) << x;
}

// For grey masks the pixel's alpha 200 drops to the mask level when that is lower (100) and stays
// when it is higher (250); invert uses 255 minus the level, so 250 gives 5 and black allows 255.
// The colour bytes 0x0A141E stay untouched.
TEST(ApplyMaskAlphaTest, Table) {
  struct Case {
    uint32_t mask;
    bool invert;
    uint32_t alpha;
  };
  const Case cases[] = {
      {0xFF646464u, false, 100},                                             // grey 100 lowers 200
      {0xFFFAFAFAu, false, 200},                                             // grey 250 is above: unchanged
      {0xFFFAFAFAu, true, 5},    {kBlack, true, 200}, {kGreen, false, 173},  // (255 × 174) >> 8
  };
  for (const Case& c : cases) {
    Bitmap32 b = Filled(3, 2, 0xC80A141Eu);
    ApplyMaskAlpha(b, Filled(3, 2, c.mask), c.invert);
    EXPECT_EQ(b.Pixel(2, 1), (c.alpha << 24) | 0x0A141Eu) << std::hex << c.mask << " invert " << c.invert;
  }
  Bitmap32 b = Filled(3, 2, 0xC80A141Eu);
  ApplyMaskAlpha(b, Filled(3, 3, kBlack), false);  // other size: nothing
  EXPECT_EQ(b.Pixel(0, 0), 0xC80A141Eu);
}

// 1 % of 40 is 0.4 pixels, which rounds to no band; 0.99 % of 100 would round to one pixel yet
// still adds nothing, so a percentage under one is refused by itself.
TEST(AddBorderTest, BelowOnePercentOrZeroWidthDoesNothing) {
  for (const auto& [size, percent] : {std::pair{100, 0.5}, std::pair{100, 0.99}, std::pair{40, 1.0}}) {
    Bitmap32 b = Numbered(size, size);
    const Bitmap32 before = b;
    AddBorder(b, kRed, percent);
    EXPECT_EQ(b, before) << percent;
  }
}

// Each side grows by the band width, 100 + 2 · 8 = 116 and 60 + 2 · 8 = 76, and source pixel (x,
// y) moves to (x + 8, y + 8).
TEST(AddBorderTest, FrameFillsTheGrownBand) {
  Bitmap32 b = Numbered(100, 60);
  AddBorder(b, kRed, 10);  // Round(10 × ((100 + 60) div 2) ÷ 100) = 8
  const int w = 8;
  ASSERT_EQ(b.Width(), 116);
  ASSERT_EQ(b.Height(), 76);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const bool band = x < w || y < w || x >= b.Width() - w || y >= b.Height() - w;
      if (band) {
        ASSERT_EQ(b.Pixel(x, y), kRed) << x << "," << y;
      } else {
        ASSERT_EQ(b.Pixel(x, y), Argb(255, x - w, y - w, 7)) << x << "," << y;
      }
    }
}

// Pattern whose top row (its outer edge) is red and the rest blue, so the
// orientation of every band and corner shows.
TEST(AddPatternBorderTest, BandsFaceOutwardAndCornersAreMitred) {
  Bitmap32 pattern = Filled(4, 4, kBlue);
  for (int x = 0; x < 4; ++x) pattern.SetPixel(x, 0, kRed);
  Bitmap32 b = Numbered(100, 60);
  AddPatternBorder(b, pattern, 10);  // a = Round(10 × 160 ÷ 2 ÷ 100) = 8
  const int a = 8, W = 116, H = 76;
  ASSERT_EQ(b.Width(), W);
  ASSERT_EQ(b.Height(), H);
  // A pattern border leaves the bitmap's Resampler at Draft.
  EXPECT_EQ(b.Resampler, ResamplerKind::Draft);

  // Every band pixel must be opaque, so no seam is left where the four bands meet at the corners.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool band = x < a || y < a || x >= W - a || y >= H - a;
      if (band) {
        ASSERT_EQ(AlphaOf(b.Pixel(x, y)), 255u) << "gap at " << x << "," << y;
      }
    }
  // The source's corner pixels land unscaled at the inner corners of the frame.
  EXPECT_EQ(b.Pixel(a, a), Argb(255, 0, 0, 7));
  EXPECT_EQ(b.Pixel(W - a - 1, H - a - 1), Argb(255, 99, 59, 7));

  struct Probe {
    int x, y;
    uint32_t color;
  };
  const Probe probes[] = {
      {50, 0, kRed},        {50, a - 1, kBlue},     // top
      {50, H - 1, kRed},    {50, H - a, kBlue},     // bottom, mirrored
      {0, 38, kRed},        {a - 1, 38, kBlue},     // left, turned
      {W - 1, 38, kRed},    {W - a, 38, kBlue},     // right, mirrored
      {0, 0, kRed},         {a - 1, a - 1, kBlue},  // corners: outer red, inner blue
      {W - 1, 0, kRed},     {W - a, a - 1, kBlue}, {W - 1, H - 1, kRed}, {W - a, H - a, kBlue},
      {0, H - 1, kRed},     {a - 1, H - a, kBlue}, {3, 0, kRed},         {0, 3, kRed},  // both outer edges of a corner
      {W - 1, H - 4, kRed}, {W - 4, H - 1, kRed},
  };
  // Outer-edge probes must show the pattern's red top row and inner-edge probes its blue; a corner
  // is red along both of its outer edges.
  for (const Probe& p : probes) EXPECT_EQ(b.Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
}

// An empty pattern and a 0.5 % width both leave the bitmap as it was.
TEST(AddPatternBorderTest, NothingWithoutPatternOrBelowOnePercent) {
  Bitmap32 b = Numbered(100, 60);
  const Bitmap32 before = b;
  AddPatternBorder(b, Bitmap32(), 10);
  AddPatternBorder(b, Filled(4, 4, kRed), 0.5);
  EXPECT_EQ(b, before);
}

// The bitmap grows by offset plus radius on each axis, 10 + 5 + 3 = 18; with a positive offset the
// picture stays at the top left and the shadow spreads to the lower right, leaving the other two
// corners transparent. Under the half-transparent white at (9, 9) lies full black shadow, so red
// ends near 255 · 0.5 ≈ 128 and the pixel is opaque.
TEST(AddSoftShadowTest, GrowsAndPutsShadowUnderPicture) {
  Bitmap32 b = Filled(10, 10, kRed);
  b.SetPixel(9, 9, 0x80FFFFFFu);  // half-transparent white over full shadow
  AddSoftShadowToBitmap32(b, kBlack, 5, 3);
  ASSERT_EQ(b.Width(), 18);
  ASSERT_EQ(b.Height(), 18);
  EXPECT_EQ(b.Pixel(0, 0), kRed);
  EXPECT_EQ(b.Pixel(17, 0), kTransparentBlack);
  EXPECT_EQ(b.Pixel(0, 17), kTransparentBlack);
  EXPECT_GE(AlphaOf(b.Pixel(11, 11)), 250u);
  EXPECT_EQ(b.Pixel(11, 11) & 0x00FFFFFFu, 0u);
  // Two pixels beyond the shape's edge with sigma 1: about 6 % of full.
  EXPECT_NEAR(int(AlphaOf(b.Pixel(16, 10))), 15, 3);
  const uint32_t over = b.Pixel(9, 9);
  EXPECT_EQ(AlphaOf(over), 255u);
  EXPECT_NEAR(int(RedOf(over)), 128, 1);
}

// Offset 0 changes nothing; offset −5 instead moves the picture down and right by 5 + 3 = 8, and
// radius 0 gives a hard shadow in exactly the given colour.
TEST(AddSoftShadowTest, NegativeOffsetShiftsPictureAndZeroDoesNothing) {
  Bitmap32 b = Filled(10, 10, kRed);
  AddSoftShadowToBitmap32(b, kBlack, 0, 3);
  EXPECT_EQ(b.Width(), 10);

  AddSoftShadowToBitmap32(b, 0x80000000u, -5, 3);
  ASSERT_EQ(b.Width(), 18);
  EXPECT_EQ(b.Pixel(8, 8), kRed);
  EXPECT_EQ(b.Pixel(17, 17), kRed);
  EXPECT_NEAR(int(AlphaOf(b.Pixel(6, 6))), 128, 1);  // the colour's alpha caps the shadow

  Bitmap32 hard = Filled(4, 4, kRed);
  AddSoftShadowToBitmap32(hard, kBlue, 2, 0);
  ASSERT_EQ(hard.Width(), 6);
  EXPECT_EQ(hard.Pixel(5, 5), kBlue);
  EXPECT_EQ(hard.Pixel(5, 0), kTransparentBlack);
}

// Each case fills a 3×2 bitmap and checks one pixel; alpha passes through, as the cases with alpha
// 9 and 128 show.
TEST(AdjustToneCurveTest, Table) {
  struct Case {
    int b, c, s;
    uint32_t in, out;
  };
  const Case cases[] = {
      {0, 0, 0, Argb(9, 12, 130, 250), Argb(9, 12, 130, 250)},
      // bright 384: lut[100] = curve[(38400 − 128) div 256 = 149], lut[200] clamps
      {50, 0, 0, Argb(255, 0, 100, 200), Argb(255, 0, 149, 255)},
      // bright 128: lut[100] = curve[50], lut[255] = curve[128]
      {-50, 0, 0, Argb(255, 100, 255, 0), Argb(255, 50, 128, 0)},
      // k = √2 about 170: 100 → 71.005, 200 → 212.43, 170 stays
      {0, 50, 0, Argb(255, 100, 200, 170), Argb(255, 71, 212, 170)},
      // k = cos(0.7854): 0 → 49.79, 100 → 120.50, 255 → 230.1
      {0, -50, 0, Argb(255, 0, 100, 255), Argb(255, 50, 121, 230)},
      // contrast 100 is taken as 99: k ≈ 63.66
      {0, 100, 0, Argb(255, 168, 169, 171), Argb(255, 43, 106, 234)},
      // saturation −100: every channel becomes the grey level (R + G + B) div 3
      {0, 0, -100, Argb(128, 30, 60, 90), Argb(128, 60, 60, 60)},
      // sat 512: satTab[v] = 2(v + 1), m = 150 − 302
      {0, 0, 100, Argb(255, 100, 150, 200), Argb(255, 50, 150, 250)},
      {0, 0, 50, Argb(255, 100, 150, 200), Argb(255, 75, 150, 225)},
  };
  for (const Case& c : cases) {
    Bitmap32 b = Filled(3, 2, c.in);
    AdjustToneCurve(b, c.b, c.c, c.s);
    EXPECT_EQ(b.Pixel(1, 1), c.out) << c.b << "/" << c.c << "/" << c.s << " got " << std::hex << b.Pixel(1, 1);
  }
}

}  // namespace
}  // namespace idsnap
