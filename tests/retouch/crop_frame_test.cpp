/*
 * Tests for the dashed crop frame layer and for UpdateIdsnapLayer, which puts that frame into a
 * view. The frame tests paint a TIdsnapRectLayer through test::Painted, either alone or held in a
 * collection, and walk its outline pixel by pixel. The UpdateIdsnapLayer tests share a fixture
 * that holds a pixel format, crop marks and a shown view. Each test calls the function once to
 * create the frame and again with that frame.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "photo/types.h"
#include "retouch/crop_frame_layer.h"
#include "retouch/ui/crop_frame_view.h"
#include "retouch_probes.h"

namespace idsnap::retouch {
namespace {

// Opaque red as 0xAARRGGBB. An outline pixel must equal it exactly, so a blended pixel does not
// count as red.
constexpr uint32_t kRed = 0xFFFF0000u;

TEST(IdsnapRectLayer, NeverTakesTheMouse) {
  LayerCollection layers;
  auto* frame = layers.Add<TIdsnapRectLayer>();
  frame->SetLocation(QRectF(0, 0, 100, 100));
  frame->SetMouseEvents(true);
  EXPECT_TRUE(frame->Scaled());
  EXPECT_FALSE(frame->HitTest({50, 50}));
  EXPECT_EQ(layers.LayerAt({50, 50}), nullptr);
}

// For the view case, scale 2 with offset (5, 5) puts corner (10, 10) at 10 × 2 + 5 = 25, and the
// 30 by 20 rectangle becomes 60 by 40.
TEST(IdsnapRectLayer, DrawsTheOutlineRedFourOnFourOffWithThePatternStartingAtTwo) {
  // In a view the corners follow its mapping; alone they are taken as they are.
  struct Case {
    const char* name;
    bool inView;
    QPoint topLeft;
    int width, height;
  };
  for (const Case& c :
       {Case{"in a view at 2x, shifted", true, {25, 25}, 60, 40}, Case{"alone", false, {10, 10}, 30, 20}}) {
    SCOPED_TRACE(c.name);
    LayerCollection layers;
    TIdsnapRectLayer alone;
    TIdsnapRectLayer* frame = c.inView ? layers.Add<TIdsnapRectLayer>() : &alone;
    frame->SetRotateRect({{10, 10}, {40, 10}, {40, 30}, {10, 30}});
    const QImage shown = test::Painted(*frame, {100, 100}, 2, QPointF(5, 5));
    const int l = c.topLeft.x(), t = c.topLeft.y(), r = l + c.width, b = t + c.height;
    // The double modulo keeps the index in 0..7 even for a negative counter, and indices 0 to 3
    // are red. Starting at 2, two red pixels come first, then four unlit, then four red.
    auto red = [](int counter) { return ((counter % 8) + 8) % 8 < 4; };
    // Clockwise from the first corner; the counter runs on from side to side.
    int counter = 2;
    // Each side stops one pixel short of the next corner, so each corner is checked once, and the
    // counter carries the pattern on without restarting.
    for (int x = l; x < r; ++x, ++counter) EXPECT_EQ(shown.pixel(x, t) == kRed, red(counter)) << "top " << x;
    for (int y = t; y < b; ++y, ++counter) EXPECT_EQ(shown.pixel(r, y) == kRed, red(counter)) << "right " << y;
    for (int x = r; x > l; --x, ++counter) EXPECT_EQ(shown.pixel(x, b) == kRed, red(counter)) << "bottom " << x;
    for (int y = b; y > t; --y, ++counter) EXPECT_EQ(shown.pixel(l, y) == kRed, red(counter)) << "left " << y;
    // The pixel just inside the top-left corner is fully transparent, since only the outline is
    // drawn.
    EXPECT_EQ(shown.pixel(l + 1, t + 1), 0u);
  }
}

TEST(IdsnapRectLayer, ATurnedFrameIsDrawnSmoothAlongItsSides) {
  TIdsnapRectLayer frame;
  frame.SetRotateRect({{20, 10}, {80, 40}, {60, 80}, {0, 50}});
  const QImage shown = test::Painted(frame, {100, 100});
  int full = 0, partial = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const QRgb p = shown.pixel(x, y);
      if (p == 0) continue;
      // Only alpha varies, so smoothing shows up as partly transparent pure red rather than red
      // mixed with another colour.
      EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u);
      (qAlpha(p) == 255 ? full : partial)++;
    }
  // More than 50 partly covered pixels shows that the slanted sides are smoothed.
  EXPECT_GT(partial, 50);
  EXPECT_EQ(shown.pixel(20, 10), kRed);  // the first corner, pattern entry 2
}

// --- UpdateIdsnapLayer -------------------------------------------------------

class UpdateIdsnapLayerTest : public ::testing::Test {
 protected:
  // The factor is 10. The 100-wide format becomes 1000 wide, which centred on CenterX 600 spans
  // 100..1100. The top border of 50 becomes 500 above the mark at 1000, which puts the top at 500
  // and the bottom at 2000 + 500 = 2500.
  void SetUp() override {
    // Pixels: the head of 100 between borders of 50 stretched to the marks'
    // 1000, so the crop is (100, 500)-(1100, 2500): 2000 pixels high.
    format_.Units = unPixels;
    format_.LayoutType = ltTwoPoints;
    format_.W = 100;
    format_.H = 200;
    format_.BorderTop = 50;
    format_.BorderBottom = 50;
    croper_.SetDstFormat(&format_);
    TCropInfo marks;
    marks.LeftEye = {550, 1300};
    marks.RightEye = {650, 1300};
    marks.TopBorder = 1000;
    marks.BottomBorder = 2000;
    marks.CenterX = 600;
    croper_.SetCropInfo(marks);

    view_.resize(800, 1000);
    view_.SetBitmap(Bitmap32(1200, 3000));
    view_.show();
    QApplication::processEvents();
  }

  TFormatInfo format_;
  TIdsnapCroper croper_;
  LayeredImageView view_;
  int refreshes_ = 0;
  std::function<void()> refresh_ = [this] { ++refreshes_; };
};

TEST_F(UpdateIdsnapLayerTest, CreatesTheFrameOnceAndZoomsOntoItWhileTheViewIsTaggedForIt) {
  view_.SetTag(kViewTagFrameZoom);
  TIdsnapRectLayer* frame = UpdateIdsnapLayer(view_, croper_, nullptr, false, refresh_);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(view_.Layers().IndexOf(frame), 0);
  EXPECT_EQ(frame->CropRect(), (Rect{100, 500, 1100, 2500}));
  EXPECT_EQ(frame->RotateRect().RightBottom, (TPoint{1100, 2500}));
  EXPECT_FALSE(frame->Visible());
  // A 1000-pixel view over a 2000-pixel crop: 1000 / 2000 − 0.05.
  EXPECT_DOUBLE_EQ(view_.Scale(), 0.45);
  // The viewport's centre maps back to the crop's centre, ((100 + 1100) / 2, (500 + 2500) / 2) =
  // (600, 1500), within a pixel and a half.
  const QPointF middle = view_.ControlToBitmap(QRectF(view_.viewport()->rect()).center());
  EXPECT_NEAR(middle.x(), 600, 1.5);
  EXPECT_NEAR(middle.y(), 1500, 1.5);
  // Creating the frame requests exactly one refresh.
  EXPECT_EQ(refreshes_, 1);

  // Out of that mode the frame stays and the zoom is the user's.
  view_.SetTag(0);
  view_.SetScale(1);
  // Passing the existing frame returns that same frame and adds no second layer. It also keeps the
  // frame hidden although true is passed, leaves the user's zoom of 1 alone and requests no
  // refresh.
  EXPECT_EQ(UpdateIdsnapLayer(view_, croper_, frame, true, refresh_), frame);
  EXPECT_EQ(view_.Layers().Count(), 1);
  EXPECT_FALSE(frame->Visible());
  EXPECT_EQ(view_.Scale(), 1);
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(UpdateIdsnapLayerTest, ACropWithoutHeightZoomsToTheLeast) {
  croper_.SetDstFormat(nullptr);  // no format: an empty crop
  view_.SetTag(kViewTagFrameZoom);
  TIdsnapRectLayer* frame = UpdateIdsnapLayer(view_, croper_, nullptr, true, refresh_);
  EXPECT_TRUE(frame->Visible());
  EXPECT_EQ(frame->CropRect().Height(), 0);
  // With a crop of zero height there is nothing to fit, and the scale drops below 0.01.
  EXPECT_LT(view_.Scale(), 0.01);
}

}  // namespace
}  // namespace idsnap::retouch
