// The deformation field and the plastic editor's brushes, headless.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "foundation/settings_store.h"
#include "retouch/plastic_editor_model.h"
#include "retouch/transform_brush.h"
#include "retouch/vector_map.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

// Opaque ARGB colours. The tests find black by masking off alpha (& 0xFFFFFF) and comparing with
// zero, so a black pixel counts whatever its alpha.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// A 6000×4000 field starts with no tiles. Only a write inside the bounds allocates one, and reads
// anywhere outside give the zero vector.
TEST(VectorMapTest, TilesAppearOnFirstWriteAndReadsOutsideAreZero) {
  TVectorMap map(6000, 4000);
  EXPECT_EQ(map.TilesAllocated(), 0);
  EXPECT_EQ(map.Vector(10, 10), TFixedPoint{});
  // Vectors are 16.16 fixed point, so this stores (3, −1) pixels.
  map.SetVector(130, 70, {3 << 16, -(1 << 16)});
  // Both of these writes are out of bounds and are dropped, so the tile count below stays 1.
  map.SetVector(-1, 5, {1, 1});
  map.SetVector(6000, 5, {1, 1});
  EXPECT_EQ(map.TilesAllocated(), 1);
  EXPECT_EQ(map.Vector(130, 70), (TFixedPoint{3 << 16, -(1 << 16)}));
  EXPECT_EQ(map.Vector(-1, 5), TFixedPoint{});
  EXPECT_EQ(map.Vector(6000, 5), TFixedPoint{});
  // Bilinear: halfway between (130, 70) and the zero at (131, 70); across a
  // tile edge (127/128) and past the map's edge.
  EXPECT_EQ(map.Sample((130 << 16) + 0x8000, 70 << 16), (TFixedPoint{0x18000, -0x8000}));
  map.SetVector(127, 0, {0, 0});
  map.SetVector(128, 0, {4 << 16, 0});
  // A quarter of the way from 127 (zero) to 128 (4 px) gives 0.25 × 4 = 1 pixel, i.e. 1 << 16,
  // even though the two samples come from different tiles.
  EXPECT_EQ(map.Sample((127 << 16) + 0x4000, 0), (TFixedPoint{1 << 16, 0}));
  map.SetVector(5999, 3999, {2 << 16, 2 << 16});
  // Halfway past the last pixel blends (2, 2) with the zero outside the map, giving (1, 1).
  EXPECT_EQ(map.Sample((5999 << 16) + 0x8000, 3999 << 16), (TFixedPoint{1 << 16, 1 << 16}));
  // Resizing forgets everything without touching memory.
  map.SetSize(100, 100);
  EXPECT_EQ(map.TilesAllocated(), 0);
}

// Render moves each pixel by its vector and takes the nearest source pixel. A pixel with no vector
// keeps its own source pixel.
TEST(VectorMapTest, RenderTakesTheNearestSourcePixelAndZeroOutside) {
  const Bitmap32 src = test::Picture(8, 4, [](int x, int y) { return Argb(255, x * 20, y * 50, 7); });
  TRemapTransformation t(8, 4);
  t.VectorMap.SetVector(2, 1, {3 << 16, 0});         // looks 3 to the right
  t.VectorMap.SetVector(3, 1, {-(1 << 16) + 1, 0});  // just under −1: rounds to −1
  t.VectorMap.SetVector(4, 1, {20 << 16, 0});        // outside: colour 0
  Bitmap32 dest = test::Solid(8, 4, kWhite);
  t.Render(src, dest, QRect(0, 0, 8, 4));
  EXPECT_EQ(dest.Pixel(2, 1), src.Pixel(5, 1));
  // Pixel 3 with −0xFFFF: 0x30000 − 0xFFFF + 0x7FFF floors to 2, so it shows source x = 2.
  EXPECT_EQ(dest.Pixel(3, 1), src.Pixel(2, 1));
  EXPECT_EQ(dest.Pixel(4, 1), 0u);
  EXPECT_EQ(dest.Pixel(0, 0), src.Pixel(0, 0));
  // A negative scale turns the look the other way.
  t.SetScale(-1, -1);
  t.Render(src, dest, QRect(2, 1, 1, 1));
  // With the 3-pixel vector reversed, pixel (2, 1) looks at x = −1, left of the picture, and gets
  // 0.
  EXPECT_EQ(dest.Pixel(2, 1), 0u);
  // A look 2^16 pixels away is outside, not wrapped back into the picture.
  t.SetScale(2, 2);
  // INT32_MAX is just under 32768 pixels in 16.16. The scale of 2 doubles it to about 2^16 pixels,
  // a distance a 32-bit 16.16 value cannot hold.
  t.VectorMap.SetVector(0, 2, {INT32_MAX, 0});
  t.Render(src, dest, QRect(0, 2, 1, 1));
  EXPECT_EQ(dest.Pixel(0, 2), 0u);
}

// Each procedure edits the radius and angle in place with parameter p. For example,
// ScaleRadiusDown with r = 0.5 and p = 0.8 gives 0.5 − 0.1 × (1 − 0.4) = 0.44, while
// RotateAngleAdd leaves r alone and adds p to the angle.
TEST(VectorMapTest, BrushMapProceduresMoveTheRadiusOrTheAngle) {
  struct Case {
    TTransformProc proc;
    float r, a, p, wantR, wantA;
  };
  const Case cases[] = {
      {&ScaleRadiusDown, 0.5f, 1, 0.8f, 0.5f - 0.1f * (1 - 0.5f * 0.8f), 1},
      {&ScaleRadiusUp, 0.5f, 1, 0.8f, 0.5f + 0.1f * (1 - 0.5f * 0.8f), 1},
      {&RotateAngleAdd, 0.5f, 1, 0.2f, 0.5f, 1.2f},
      {&RotateAngleSub, 0.5f, 1, 0.2f, 0.5f, 0.8f},
      {&ModulateRadiusSin, 0.5f, -1, 2, 0.5f * std::sin(-2.0f), -1},
      {&ModulateRadiusSinPositive, 0.5f, -1, 2, 0, -1},
  };
  for (const Case& c : cases) {
    float r = c.r, a = c.a;
    c.proc(r, a, c.p);
    EXPECT_FLOAT_EQ(r, c.wantR);
    EXPECT_FLOAT_EQ(a, c.wantA);
  }
  // Zero weight (outside the disc) stores no vector; the warp map stores the weight.
  const TBrushMap twirl = BuildBrushMap(
      9, 9, [](float x, float y) { return std::hypot(x, y) < 1 ? 1.0f : 0.0f; }, &RotateAngleAdd, 0.2f);
  // The corner lies outside the disc drawn by the weight, so it stays zero; (6, 4) lies inside it
  // and gets a twirl vector.
  EXPECT_EQ(twirl.At(0, 0), TFixedPoint{});
  EXPECT_NE(twirl.At(6, 4), TFixedPoint{});
  const TBrushMap warp = BuildBrushMap(
      9, 9, [](float, float) { return 0.25f; }, nullptr, 0);
  // With no procedure the stored vector is the weight itself: 0.25 × 65536 = 0x4000 in both
  // components.
  EXPECT_EQ(warp.At(3, 3), (TFixedPoint{0x4000, 0x4000}));
}

// Before a procedure is set, Paint leaves the picture as it was. Once one is set, painting at 10,
// 10 with the 11×11 mask may change only x and y in 10..20.
TEST(TransformBrushTest, PaintsOnlyWithAProcedureAndOnlyItsSquare) {
  const Bitmap32 photo = test::Picture(40, 40, [](int x, int y) { return Argb(255, x * 6, y * 6, 0); });
  TTransformBrush brush;
  brush.SetMask(test::Solid(11, 11, kBlack));
  brush.SetSource(photo);
  brush.StartPaint();
  Bitmap32 dest = photo;
  brush.Paint(dest, 0, 0, 10, 10);
  EXPECT_TRUE(dest == photo);  // an empty procedure after creation
  EXPECT_FLOAT_EQ(brush.Pressure(), 0.5f);
  brush.SetPressure(3);
  // Pressure starts at 0.5 and is clamped, so 3 reads back as 1.
  EXPECT_FLOAT_EQ(brush.Pressure(), 1.0f);
  brush.SetTransformProc(&RotateAngleAdd);
  brush.SetParam(0.6f);
  brush.Paint(dest, 0, 0, 10, 10);
  EXPECT_FALSE(dest == photo);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (x < 10 || x >= 21 || y < 10 || y >= 21) {
        ASSERT_EQ(dest.Pixel(x, y), photo.Pixel(x, y)) << x << "," << y;
      }
  // Past the edges: no crash, the inside part only.
  brush.Paint(dest, 0, 0, -5, 35);
}

// A placement computed pixel by pixel from the definitions: each vector
// composed from the old field's bilinear sample, then the nearest source
// pixel through the new field.
QRect PlaceByDefinition(TRemapTransformation& t, const TBrushMap& map, QPoint pos, TFixedPoint factors,
                        const Bitmap32& src, Bitmap32& dest) {
  // The dab covers the brush map's rectangle at pos, cut to the field. A dab wholly outside
  // returns an empty rectangle and changes nothing.
  const QRect clip = QRect(pos, QSize(map.Width, map.Height)) & t.VectorMap.BoundsRect();
  if (clip.isEmpty()) return {};
  // All new vectors are computed in a first pass before any are written. The bilinear sample reads
  // neighbouring old vectors, which the second pass would otherwise already have overwritten.
  std::vector<TFixedPoint> composed;
  for (int y = clip.top(); y < clip.top() + clip.height(); ++y)
    for (int x = clip.left(); x < clip.left() + clip.width(); ++x) {
      const TFixedPoint m = map.At(x - pos.x(), y - pos.y());
      // The brush vector is scaled by the per-axis factors. For example, weight 0x4000 (0.25)
      // times 15 << 16 gives 0x3C000, i.e. 3.75 pixels.
      const TFixedPoint v{FixedMul(m.X, factors.X), FixedMul(m.Y, factors.Y)};
      // The old field is sampled at the displaced position in 64-bit, so moves far past the map
      // don't overflow. The result is the old vector plus the brush vector.
      const TFixedPoint u = t.VectorMap.Sample((int64_t(x) << 16) + v.X, (int64_t(y) << 16) + v.Y);
      composed.push_back({u.X + v.X, u.Y + v.Y});
    }
  size_t k = 0;
  for (int y = clip.top(); y < clip.top() + clip.height(); ++y)
    for (int x = clip.left(); x < clip.left() + clip.width(); ++x) {
      const TFixedPoint n = composed[k++];
      t.VectorMap.SetVector(x, y, n);
      // The vector is scaled, then rounded by adding 0x7FFF and flooring. For example, x = 10 with
      // n.X = 3 px and scale 0x8000 gives 11.5, which becomes 11, because exact halves round down.
      const int64_t sx = ((int64_t(x) << 16) + ((int64_t(n.X) * t.Scale.X) >> 16) + 0x7FFF) >> 16;
      const int64_t sy = ((int64_t(y) << 16) + ((int64_t(n.Y) * t.Scale.Y) >> 16) + 0x7FFF) >> 16;
      const bool inside = sx >= 0 && sy >= 0 && sx < src.Width() && sy < src.Height();
      // A source position off the picture paints 0, matching Render.
      dest.SetPixel(x, y, inside ? src.Pixel(int(sx), int(sy)) : 0);
    }
  // The clipped rectangle is returned so each dab's result can be compared with the one
  // PlaceBrushMap returns.
  return clip;
}

// Dab after dab, PlaceBrushMap must leave exactly the same field and picture as the per-pixel
// definition. This is checked in both the vectorised and the plain mode.
TEST(VectorMapTest, PlacementMatchesThePerPixelDefinition) {
  constexpr int kW = 300, kH = 200;
  const Bitmap32 photo = test::Picture(kW, kH, [](int x, int y) { return Argb(255, x & 255, y, (x * y) & 255); });
  TGenericBrush weights;
  weights.SetPressure(0.8f);
  weights.SetFeather(0.3f);
  const auto weight = [&](float x, float y) { return weights.Weight(x, y); };
  // Map sizes mix odd and even (61, 80, 81, 101) and a tall 150×200.
  const TBrushMap push = BuildBrushMap(61, 61, weight, nullptr, 0);
  const TBrushMap grow = BuildBrushMap(81, 81, weight, &ScaleRadiusUp, 0.5f);
  const TBrushMap shrink = BuildBrushMap(80, 80, weight, &ScaleRadiusDown, 0.5f);
  const TBrushMap twirl = BuildBrushMap(101, 101, weight, &RotateAngleAdd, 0.7f);
  // Tall with short moves: several stripes, each holding rows back for its neighbours.
  const TBrushMap tall = BuildBrushMap(150, 200, weight, nullptr, 0);
  struct Case {
    const char* name;
    const TBrushMap* map;
    TFixedPoint factors;
    TFixedPoint scale;
    std::vector<QPoint> dabs;  // placed one after another into one field
  };
  // Factors and scales mix whole, fractional, negative and large 16.16 values. For example, 0xCCCD
  // is about 0.8, −0x14000 is −1.25, and 0x280000 is 40.
  const Case cases[] = {
      {"push right, then back", &push, {15 << 16, 0}, {kFixedOne, kFixedOne}, {{100, 60}, {90, 60}, {95, 62}}},
      {"push diagonally, fractional", &push, {-0x3A5C3, 0x1F0A9}, {0x8000, 0x8000}, {{40, 30}, {130, 70}, {131, 71}}},
      {"push far past the map", &push, {-(400 << 16), 300 << 16}, {0x18000, 0x18000}, {{200, 120}, {210, 110}}},
      {"grow, repeatedly", &grow, {kFixedOne, kFixedOne}, {0xCCCD, 0xCCCD}, {{60, 50}, {60, 50}, {60, 50}, {61, 49}}},
      {"shrink, negative scale",
       &shrink,
       {kFixedOne, kFixedOne},
       {-0x14000, -0x14000},
       {{100, 64}, {100, 64}, {120, 60}}},
      {"twirl across tiles", &twirl, {kFixedOne, kFixedOne}, {0x10000, 0x10000}, {{14, 14}, {20, 10}, {100, 80}}},
      {"a scale past the vectorised range",
       &push,
       {3 << 16, -(2 << 16)},
       {0x280000, -0x300000},
       {{100, 60}, {104, 66}}},
      {"a tall map in stripes", &tall, {0x2C000, -0x3A000}, {0xC000, 0xC000}, {{80, 0}, {90, 3}, {70, -4}}},
      {"past every edge", &twirl, {kFixedOne, kFixedOne}, {0x9000, 0x9000}, {{-40, -30}, {250, 150}, {-20, 140}}},
  };
  // The wide-vector path where the processor has it, and the plain one.
  for (const bool vectorised : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(vectorised ? "vectorised" : "plain");
      // This switch is global, so it is set again at the end of the test for the tests that
      // follow.
      detail::SetVectorisedPlacement(vectorised);
      // Both fields start empty at the photo's size and share one scale, so any difference comes
      // from placement alone.
      TRemapTransformation fast(kW, kH), slow(kW, kH);
      fast.Scale = slow.Scale = c.scale;
      Bitmap32 fastPicture = photo, slowPicture = photo;
      std::vector<TFixedPoint> scratch;
      // Each dab is composed onto the field the previous dabs left, so errors would build up
      // across dabs.
      for (QPoint dab : c.dabs) {
        EXPECT_EQ(PlaceBrushMap(fast, *c.map, dab, c.factors, photo, fastPicture, scratch),
                  PlaceByDefinition(slow, *c.map, dab, c.factors, photo, slowPicture));
      }
      // The whole field and picture are compared, not just the returned rectangle, so a stray
      // write anywhere is caught.
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          ASSERT_EQ(fast.VectorMap.Vector(x, y), slow.VectorMap.Vector(x, y)) << x << "," << y;
          ASSERT_EQ(fastPicture.Pixel(x, y), slowPicture.Pixel(x, y)) << x << "," << y;
        }
    }
  detail::SetVectorisedPlacement(true);
}

class PlasticModelTest : public ::testing::Test {
 protected:
  // This sets the brush up the way the editor does: settings first, then the start picture, then
  // UpdateParams. The resulting picture is kept in start for later comparisons.
  void Start(const Bitmap32& photo, PlasticTool tool, int size = 30) {
    model.Settings.size = size;
    model.Settings.hardness = 10;
    model.Settings.tool = tool;
    model.ApplyStartParams(photo);
    model.UpdateParams();
    start = model.Picture();
  }
  // The restore tool needs its mask rebuilt, while the other tools need their brush rebuilt.
  // Either way, UpdateParams follows.
  void SelectTool(PlasticTool tool) {
    model.Settings.tool = tool;
    if (tool == PlasticTool::Restore)
      model.UpdateMask();
    else
      model.UpdateBrush();
    model.UpdateParams();
  }
  // Every pixel outside `area` as it was.
  void ExpectUntouchedOutside(const QRect& area) {
    for (int y = 0; y < start.Height(); ++y)
      for (int x = 0; x < start.Width(); ++x)
        if (!area.contains(x, y)) {
          ASSERT_EQ(model.Picture().Pixel(x, y), start.Pixel(x, y)) << x << "," << y;
        }
  }
  // Black pixels in the row within [x0, x1).
  int BlackIn(int y, int x0, int x1) const {
    int n = 0;
    // A pixel counts as black when its colour bits are zero, whatever its alpha.
    for (int x = x0; x < x1; ++x) n += (model.Picture().Pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    return n;
  }
  // picture is declared before model, so it is constructed before model's constructor receives it.
  Bitmap32 picture;
  PlasticEditorModel model{picture};
  Bitmap32 start;
};

// A 200×120 white picture with a black line two pixels wide at x0 and x0 + 1.
Bitmap32 VerticalLine(int x0) {
  return test::Picture(200, 120, [x0](int x, int) { return x == x0 || x == x0 + 1 ? kBlack : kWhite; });
}

// A black disc around (100, 100); with radius 20, its row 100 holds 41 black pixels.
Bitmap32 Disc(int radius) {
  return test::Picture(200, 200,
                       [radius](int x, int y) { return std::hypot(x - 100, y - 100) <= radius ? kBlack : kWhite; });
}

// Counts black pixels in row y, which for Disc is the width of the disc on that row.
int Width(const Bitmap32& b, int y) {
  int n = 0;
  for (int x = 0; x < b.Width(); ++x) n += (b.Pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
  return n;
}

TEST_F(PlasticModelTest, WarpDragRightMovesTheLineInsideTheBrushOnly) {
  Start(VerticalLine(80), PlasticTool::Warp);
  model.DeformPress(PlasticButton::Left, {80, 60});
  EXPECT_TRUE(model.Picture() == start);  // inert until moved
  // The warp tool only reacts to moves, so a timer tick changes nothing.
  EXPECT_TRUE(model.UpdateTimerTick().isEmpty());
  QRect touched;
  // The drag goes right in 5-pixel steps, and the union of the rectangles each move reports is the
  // area allowed to change.
  for (int x = 85; x <= 130; x += 5) touched |= model.DeformMove(true, {x, 60});
  model.DeformRelease();
  // The line at the brush centre went right; far above and below it stays.
  int moved = 0;
  for (int x = 84; x < 140; ++x) moved += (model.Picture().Pixel(x, 60) & 0xFFFFFF) == 0 ? 1 : 0;
  EXPECT_GE(moved, 1);
  // The line's original place in row 60 is left without black.
  EXPECT_EQ(BlackIn(60, 78, 84), 0);
  // Row 5 is beyond the 30-pixel brush around row 60, so the line stays there.
  EXPECT_EQ(model.Picture().Pixel(80, 5), kBlack);
  ExpectUntouchedOutside(touched);
  EXPECT_TRUE(model.Modified());
}

TEST_F(PlasticModelTest, ZoomHeldEnlargesRightButtonShrinksAndZoomUpSwaps) {
  struct Case {
    PlasticTool tool;
    PlasticButton button;
    bool grows;
  };
  // ZoomDown enlarges with the left button and shrinks with the right; ZoomUp swaps them.
  const Case cases[] = {{PlasticTool::ZoomDown, PlasticButton::Left, true},
                        {PlasticTool::ZoomDown, PlasticButton::Right, false},
                        {PlasticTool::ZoomUp, PlasticButton::Left, false},
                        {PlasticTool::ZoomUp, PlasticButton::Right, true}};
  for (const Case& c : cases) {
    Bitmap32 picture;
    // A fresh model for each case keeps one case's field out of the next.
    PlasticEditorModel m(picture);
    m.Settings.size = 40;
    m.Settings.tool = c.tool;
    const Bitmap32 disc = Disc(20);
    m.ApplyStartParams(disc);
    EXPECT_TRUE(m.UpdateParams());  // the timer runs for zoom
    m.DeformPress(c.button, {100, 100});
    // Zoom acts on timer ticks while the button is held, not on moves.
    for (int tick = 0; tick < 5; ++tick) m.UpdateTimerTick();
    m.DeformRelease();
    // After release, a tick changes nothing.
    EXPECT_TRUE(m.UpdateTimerTick().isEmpty());
    const int before = Width(disc, 100), after = Width(m.Picture(), 100);
    // A margin of 2 pixels on the 41-pixel diameter keeps rounding at the edge from passing for a
    // change.
    if (c.grows)
      EXPECT_GT(after, before + 2) << int(c.tool) << int(c.button);
    else
      EXPECT_LT(after, before - 2) << int(c.tool) << int(c.button);
  }
}

TEST_F(PlasticModelTest, MiddleButtonIsInert) {
  Start(Disc(20), PlasticTool::ZoomDown, 40);
  model.DeformPress(PlasticButton::Middle, {100, 100});
  // A middle-button press doesn't count as a press, so ticks and moves afterwards do nothing.
  EXPECT_FALSE(model.MouseDown());
  EXPECT_TRUE(model.UpdateTimerTick().isEmpty());
  EXPECT_TRUE(model.DeformMove(true, {110, 100}).isEmpty());
  EXPECT_FALSE(model.Modified());
  EXPECT_TRUE(model.Picture() == start);
}

TEST_F(PlasticModelTest, StrengthChangeBakesOlderStrokes) {
  Start(Disc(20), PlasticTool::ZoomDown, 40);
  model.DeformPress(PlasticButton::Left, {100, 100});
  for (int tick = 0; tick < 3; ++tick) model.UpdateTimerTick();
  model.DeformRelease();
  const Bitmap32 after = model.Picture();
  model.Settings.effect = 300;
  // A strength change folds the current picture into the source and empties the field. Later
  // strokes then start from the baked picture.
  model.UpdateParams();
  EXPECT_TRUE(model.Src() == after);
  EXPECT_EQ(model.Remapper().VectorMap.TilesAllocated(), 0);
  // Re-rendering anywhere now shows the baked picture, not the older strokes tripled.
  Bitmap32 probe = model.Picture();
  // Rendering the baked source through the empty field must give back the same picture.
  model.Remapper().Render(model.Src(), probe, QRect(0, 0, 200, 200));
  EXPECT_TRUE(probe == after);
}

TEST_F(PlasticModelTest, RestorePaintsTheSourceBackWithinTheTipWeight) {
  const Bitmap32 photo = test::Solid(100, 100, 0xFF808080u);
  Start(photo, PlasticTool::Warp, 20);
  // Something different under the brush: a dark square.
  SelectTool(PlasticTool::Restore);
  // The dark square is written straight into the picture, so only a restore stroke can bring the
  // grey back.
  for (int y = 30; y < 70; ++y)
    for (int x = 30; x < 70; ++x) model.Picture().SetPixel(x, y, 0xFF000000u);
  const Bitmap32 dark = model.Picture();
  model.RestorePress(PlasticButton::Left, {50, 50}, photo);
  model.RestoreRelease();
  const Bitmap32& tip = model.RestoreTip();
  // The tip is centred on the press point (50, 50).
  const int half = tip.Width() / 2;
  // Each pixel moved toward grey by the tip's weight (blue 0: all of it).
  for (int y = 0; y < tip.Height(); ++y)
    for (int x = 0; x < tip.Width(); ++x) {
      const int px = 50 - half + x, py = 50 - half + y;
      // Weight is 255 minus the tip's blue. For example, blue 0 gives w = 255, so the expected red
      // is 0x80; blue 255 gives 0 and leaves the dark.
      const int w = 255 - int(BlueOf(tip.Pixel(x, y)));
      const int got = int(RedOf(model.Picture().Pixel(px, py)));
      // The tolerance of 2 allows for rounding in the blend.
      EXPECT_NEAR(got, 0x80 * w / 255, 2) << x << "," << y;
    }
  EXPECT_EQ(model.Picture().Pixel(10, 10), dark.Pixel(10, 10));
  // The right button does not restore.
  EXPECT_TRUE(model.RestorePress(PlasticButton::Right, {50, 50}, photo).isEmpty());
}

TEST_F(PlasticModelTest, ResetRestoresExactlyAndANewBaseStartsAFreshField) {
  Start(VerticalLine(100), PlasticTool::Warp);
  model.DeformPress(PlasticButton::Left, {100, 60});
  model.DeformMove(true, {120, 60});
  model.DeformRelease();
  ASSERT_FALSE(model.Picture() == start);
  // Warp → restore tool (nothing painted) → warp: a 1-pixel nudge over the
  // warped part moves the line by at most a pixel, no jump of the earlier warp.
  SelectTool(PlasticTool::Restore);
  // Switching to restore and back to warp must keep the earlier warp in the field, not bake or
  // drop it.
  SelectTool(PlasticTool::Warp);
  auto blackAt = [&](int y) {
    std::vector<int> xs;
    for (int x = 0; x < 200; ++x)
      if ((model.Picture().Pixel(x, y) & 0xFFFFFF) == 0) xs.push_back(x);
    return xs;
  };
  const std::vector<int> before = blackAt(60);
  ASSERT_FALSE(before.empty());
  // A 1-pixel nudge over the warped line must move each black pixel at most one pixel from where
  // one was before.
  model.DeformPress(PlasticButton::Left, {105, 60});
  model.DeformMove(true, {106, 60});
  for (int x : blackAt(60)) {
    int nearest = 1000;
    for (int b : before) nearest = std::min(nearest, std::abs(x - b));
    EXPECT_LE(nearest, 1) << x;
  }
  model.DeformRelease();
  // Resetting to the same picture gives back the start exactly, marks the model unmodified, and
  // frees every tile.
  model.ResetAll(VerticalLine(100));
  EXPECT_TRUE(model.Picture() == start);
  EXPECT_FALSE(model.Modified());
  EXPECT_EQ(model.Remapper().VectorMap.TilesAllocated(), 0);
}

class PlasticSettingsTest : public test::TempDirTest {};

// Out-of-range gauges are clamped on the way through the store: size to 100, hardness to 1,
// opacity to 100, and effect up to 5.
TEST_F(PlasticSettingsTest, GaugesClampedAndToolsMapped) {
  SettingsStore& store = SettingsStore::Instance();
  PlasticEditorSettings s;
  s.size = 100000;
  s.hardness = -4;
  s.opacity = 1000;
  s.effect = 0;
  s.tool = PlasticTool::Restore;
  SavePlasticEditorSettings(store, s);
  const PlasticEditorSettings got = LoadPlasticEditorSettings(store);
  EXPECT_EQ(got.size, 100);
  EXPECT_EQ(got.hardness, 1);
  EXPECT_EQ(got.opacity, 100);
  EXPECT_EQ(got.effect, 5);
  EXPECT_EQ(got.tool, PlasticTool::Warp);  // the restore brush is stored as warp
  // Stored tool numbers 2 and 4 map back to their tools, while 9 and 0 load as Warp.
  for (auto [stored, want] : {std::pair{2, PlasticTool::ZoomUp},
                              {4, PlasticTool::RotateRight},
                              {9, PlasticTool::Warp},
                              {0, PlasticTool::Warp}}) {
    s.tool = PlasticTool(stored);
    SavePlasticEditorSettings(store, s);
    EXPECT_EQ(LoadPlasticEditorSettings(store).tool, want) << stored;
  }
}

}  // namespace
}  // namespace idsnap::retouch
