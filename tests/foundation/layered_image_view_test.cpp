/*
 * Tests a scrollable view that draws a bitmap at a scale and offset beneath a stack of layers. It
 * covers mapping between viewport and bitmap coordinates in fitted and free modes, scrolling and
 * zooming about a point, and handing mouse events to the topmost layer that hits while the view's
 * signals report the taker. It also checks that repaints cover only what layers or reported bitmap
 * changes touch. Helpers show the view, pump events so queued work runs, grab the viewport's
 * pixels and send synthetic mouse events straight to the viewport.
 */
#include "foundation/ui/layered_image_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <cmath>
#include <vector>

#include "layer_probe.h"

namespace idsnap {
namespace {

using test::ProbeLayer;

// Runs five rounds of event processing, because handling one round (showing, resizing, scroll
// range changes) can post more events, such as the repaint they cause; tests read scale, offset or
// pixels only after this.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Writes down the region of every paint the viewport gets.
class RecordingView : public LayeredImageView {
 public:
  // Each paint region in arrival order; the fixture clears it once set up, so a test can count
  // paints and compare the exact region repainted.
  std::vector<QRegion> painted;

 protected:
  // Keeps the region as Qt delivers it, then draws as usual.
  void paintEvent(QPaintEvent* event) override {
    painted.push_back(event->region());
    LayeredImageView::paintEvent(event);
  }
};

// Every pixel differs from its neighbours: x in red, y in green.
Bitmap32 Gradient(int width, int height) {
  // Red holds x mod 256 and green y mod 256, while blue carries the multiples of 256, so pixels
  // stay distinct past 256 as long as both sides stay below 1024: pixel (300, 10) becomes
  // Argb(255, 44, 10, 64).
  Bitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, Argb(255, x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16));
  return b;
}

// Sizes the widget, hands over the bitmap, shows and settles, so scale, offset and scroll ranges
// are final before the test reads them.
void Show(LayeredImageView& view, QSize size, Bitmap32 bitmap) {
  view.resize(size);
  view.SetBitmap(std::move(bitmap));
  view.show();
  Settle();
}

// Grabs the viewport alone, without scroll bars, and converts to ARGB32 so pixel() compares
// directly with 0xAARRGGBB constants and Bitmap32 pixels.
QImage Shown(LayeredImageView& view) {
  return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Positions are in viewport coordinates; the event goes synchronously to the viewport, where the
// view handles mouse input, so its effect is in place when this returns.
void Mouse(LayeredImageView& view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = {}) {
  QWidget* viewport = view.viewport();
  QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(viewport, &event);
}

void ExpectNear(QPointF actual, QPointF expected, double tolerance) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

TEST(LayeredImageView, MapsBothWaysAtFittedAndFreeScales) {
  using Mode = LayeredImageView::ScaleMode;
  struct Case {
    const char* name;
    QSize bitmap, widget;
    Mode mode;
    double freeScale;
    QPoint scroll;  // scroll bar values
    double scale;
    QPointF offset;
  };
  // A fitted scale is the smaller of the two ratios, with the picture centred on the other axis:
  // 600 × 400 in 300 × 300 gives min(0.5, 0.75) = 0.5, a 300 × 200 picture and (300 − 200) / 2 =
  // 50 above it. In free mode a larger picture scrolls, so the offset is the negated scroll value,
  // and a smaller one is centred: 150 × 100 in 300 × 200 lands at (75, 50).
  const Case cases[] = {
      {"fitted, bands above and below", {600, 400}, {300, 300}, Mode::Fit, 0, {}, 0.5, {0, 50}},
      {"fitted, bands left and right", {100, 400}, {300, 200}, Mode::Fit, 0, {}, 0.5, {125, 0}},
      {"fitted single pixel", {1, 1}, {300, 200}, Mode::Fit, 0, {}, 200, {50, 0}},
      {"free and smaller: centred", {600, 400}, {300, 200}, Mode::Free, 0.25, {}, 0.25, {75, 50}},
      {"free and scrolled", {600, 400}, {300, 200}, Mode::Free, 2, {100, 50}, 2, {-100, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayeredImageView view;
    view.SetScaleMode(c.mode);
    Show(view, c.widget, Bitmap32(c.bitmap.width(), c.bitmap.height()));
    if (c.mode == Mode::Free) view.SetScale(c.freeScale);
    Settle();
    view.horizontalScrollBar()->setValue(c.scroll.x());
    view.verticalScrollBar()->setValue(c.scroll.y());
    EXPECT_DOUBLE_EQ(view.Scale(), c.scale);
    EXPECT_EQ(view.Offset(), c.offset);
    // The layer collection carries the view's mapping, so layers paint and hit test at the same
    // scale and offset.
    EXPECT_EQ(view.Layers().Scale(), view.Scale());
    EXPECT_EQ(view.Layers().Offset(), view.Offset());
    // The far corner and a point outside the bitmap show that the mapping is not clamped.
    for (QPointF p :
         {QPointF(0, 0), QPointF(13.25, 7.5), QPointF(c.bitmap.width(), c.bitmap.height()), QPointF(-3, 500)}) {
      ExpectNear(view.ControlToBitmap(view.BitmapToControl(p)), p, 1e-9);
      // Forward mapping is p × scale + offset: at 0.5 and (0, 50), (13.25, 7.5) lands at (6.625,
      // 53.75).
      ExpectNear(view.BitmapToControl(p), p * c.scale + c.offset, 1e-9);
    }
    const QRectF r(10, 20, 30, 40);
    // The rectangle overloads round-trip exactly, with no tolerance.
    EXPECT_EQ(view.ControlToBitmap(view.BitmapToControl(r)), r);
  }
}

TEST(LayeredImageView, ScrollsToACentreWithinTheRangeAndZoomsAboutTheCentre) {
  LayeredImageView view;
  Show(view, {300, 200}, Bitmap32(600, 400));
  const QSize v = view.viewport()->size();
  const QPointF centre = QRectF(view.viewport()->rect()).center();
  // The default mode shows this picture unscaled, so scroll bars appear and shrink the viewport.
  ASSERT_LT(v.width(), 300);  // scroll bars took their place

  // Scroll values are whole numbers, so the point sits under the centre within half a pixel, and
  // the horizontal value is the negated offset.
  view.ScrollToCenter({300, 200});
  ExpectNear(view.BitmapToControl({300, 200}), centre, 0.5);
  EXPECT_EQ(view.horizontalScrollBar()->value(), int(-view.Offset().x()));
  // A centre near an edge is held within the scroll range: the offset cannot rise above 0 at the
  // top-left nor, at scale 1, fall below viewport size minus bitmap size at the bottom-right.
  view.ScrollToCenter({0, 0});
  EXPECT_EQ(view.Offset(), QPointF(0, 0));
  view.ScrollToCenter({600, 400});
  EXPECT_EQ(view.Offset(), QPointF(v.width() - 600, v.height() - 400));

  view.ScrollToCenter({250, 150});
  // The bitmap point under the viewport centre before the zoom stays there after it, within half a
  // pixel.
  const QPointF before = view.ControlToBitmap(centre);
  view.SetScale(2);
  ExpectNear(view.ControlToBitmap(centre), before, 0.5);

  // A free offset stays as given, outside the range too.
  view.SetOffset({37.5, 1000});
  EXPECT_EQ(view.Offset(), QPointF(37.5, 1000));
}

TEST(LayeredImageView, TheTopmostLayerTakesTheMouseAndTheViewReportsTheTaker) {
  LayeredImageView view;
  view.SetScaleMode(LayeredImageView::ScaleMode::Fit);
  Show(view, {300, 200}, Bitmap32(600, 400));  // scale 0.5, offset 0
  view.SetViewCursor(Qt::CrossCursor);
  // Lower covers viewport 0–150 × 0–100 and upper 50–100 × 50–100, so viewport (75, 75), bitmap
  // (150, 150), is over both and upper is on top.
  auto* lower = view.Layers().Add<ProbeLayer>(QRectF(0, 0, 300, 200));
  auto* upper = view.Layers().Add<ProbeLayer>(QRectF(100, 100, 100, 100));
  upper->SetCursor(Qt::SizeAllCursor);
  QStringList seen;
  auto name = [&](Layer* layer) { return layer == upper ? "upper" : layer == lower ? "lower" : "none"; };
  auto record = [&](const char* what) {
    // `what` is copied because each returned lambda outlives its call of record, while `seen` and
    // `name` live for the whole test.
    return [&, what](const LayerMouseEvent& e, Layer* layer) {
      seen << QString("%1 %2 %3,%4%5")
                  .arg(what, name(layer))
                  .arg(e.bitmap.x())
                  .arg(e.bitmap.y())
                  .arg(e.doubleClick ? " double" : "");
    };
  };
  QObject::connect(&view, &LayeredImageView::MouseDown, record("down"));
  QObject::connect(&view, &LayeredImageView::MouseMove, record("move"));
  QObject::connect(&view, &LayeredImageView::MouseUp, record("up"));

  Mouse(view, QEvent::MouseMove, {75, 75}, Qt::NoButton, Qt::NoButton);
  // Hovering over a layer shows that layer's cursor; after release, away from every layer, the
  // view's own cursor returns.
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::SizeAllCursor);
  Mouse(view, QEvent::MouseButtonPress, {75, 75}, Qt::LeftButton, Qt::LeftButton);
  // Bitmap (500, 300) lies outside both layers, yet the upper layer keeps the mouse until release.
  Mouse(view, QEvent::MouseMove, {250, 150}, Qt::NoButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, {250, 150}, Qt::LeftButton, Qt::NoButton);
  Mouse(view, QEvent::MouseMove, {250, 150}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
  Mouse(view, QEvent::MouseButtonPress, {25, 25}, Qt::LeftButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, {25, 25}, Qt::LeftButton, Qt::NoButton);
  // Once hidden, the upper layer takes no press, so the same point goes to the lower one.
  upper->SetVisible(false);
  Mouse(view, QEvent::MouseButtonPress, {75, 75}, Qt::LeftButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, {75, 75}, Qt::LeftButton, Qt::NoButton);
  // A double click arrives as a down with its flag set; with no layer under it the signal still
  // fires with a null taker.
  Mouse(view, QEvent::MouseButtonDblClick, {250, 150}, Qt::LeftButton, Qt::LeftButton);

  // The signals fire for every event, naming the taker or none, while the probe log holds only
  // what reached the upper layer.
  EXPECT_EQ(seen, QStringList({"move upper 150,150", "down upper 150,150", "move upper 500,300", "up upper 500,300",
                               "move none 500,300", "down lower 50,50", "up lower 50,50", "down lower 150,150",
                               "up lower 150,150", "down none 500,300 double"}));
  EXPECT_EQ(upper->log, QStringList({"move 150,150", "down 150,150", "move 500,300", "up 500,300"}));
}

TEST(LayeredImageView, ARubberBandDraggedOnTheViewResizesItsChild) {
  LayeredImageView view;
  Show(view, {300, 200}, Bitmap32(600, 400));
  view.SetScale(2);
  // At scale 2 a centre of (0, 0) holds the offset at 0, so bitmap positions simply double in the
  // viewport.
  view.ScrollToCenter({0, 0});
  auto* child = view.Layers().Add<ProbeLayer>(QRectF(10, 10, 40, 30));  // viewport 20,20 to 100,80
  auto* band = view.Layers().Add<RubberbandLayer>();
  // The band takes its child's location, so its bottom-right corner sits at viewport (100, 80).
  band->SetChildLayer(child);
  Settle();

  Mouse(view, QEvent::MouseMove, {100, 80}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::SizeFDiagCursor);
  Mouse(view, QEvent::MouseButtonPress, {100, 80}, Qt::LeftButton, Qt::LeftButton);
  // A move of (20, 10) viewport pixels is (10, 5) bitmap pixels at scale 2, which widens the child
  // to 50 × 35.
  Mouse(view, QEvent::MouseMove, {120, 90}, Qt::NoButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, {120, 90}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(child->Location(), QRectF(10, 10, 50, 35));
  EXPECT_TRUE(child->log.isEmpty());
  Settle();
  EXPECT_EQ(QColor(Shown(view).pixel(110, 85)), QColor(Qt::red));  // the child paints its new place
}

// The picture at scale 0.5 behind a layer of 20 × 10 viewport pixels.
class ViewRepaint : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fitting 600 × 400 into 300 × 200 gives scale 0.5 and offset 0; the asserts below stop every
    // test here if it does not.
    view_.SetScaleMode(LayeredImageView::ScaleMode::Fit);
    Bitmap32 picture = Gradient(600, 400);
    picture.Resampler = ResamplerKind::Draft;
    Show(view_, {300, 200}, std::move(picture));
    ASSERT_EQ(view_.Scale(), 0.5);
    ASSERT_EQ(view_.Offset(), QPointF(0, 0));
    // Grabbed before any layer exists, as the reference for pixels no layer covers.
    bare_ = Shown(view_);
    probe_ = view_.Layers().Add<ProbeLayer>(QRectF(100, 100, 40, 20));
    other_ = view_.Layers().Add<ProbeLayer>(QRectF(400, 300, 20, 20), Qt::blue);
    Settle();
    // Clearing after settling leaves only the repaints a test causes.
    view_.painted.clear();
  }
  // The viewport area of a layer at this bitmap location: one pixel of margin.
  static QRect Area(QRectF location) {
    // Halves the location, rounds outward to whole pixels and adds the margin: probe_ at (100,
    // 100, 40, 20) becomes (50, 50, 20, 10), then (49, 49, 22, 12).
    return QRectF(location.topLeft() * 0.5, location.size() * 0.5).toAlignedRect().adjusted(-1, -1, 1, 1);
  }

  RecordingView view_;
  QImage bare_;  // the picture without layers
  ProbeLayer* probe_ = nullptr;
  ProbeLayer* other_ = nullptr;
};

TEST_F(ViewRepaint, AMovedLayerRepaintsOnlyWhatItLeftAndEntered) {
  const QRectF from = probe_->Location(), to = from.translated(20, 20);  // 10 viewport pixels each way
  probe_->SetLocation(to);
  // The pending region is already the union of the old and new areas before any paint runs.
  const QRegion expected = QRegion(Area(from)) + Area(to);
  EXPECT_EQ(view_.PendingRepaint(), expected);
  Settle();
  // Both areas come in one paint, after which nothing stays pending.
  ASSERT_EQ(view_.painted.size(), 1u);
  EXPECT_EQ(view_.painted[0], expected);
  EXPECT_TRUE(view_.PendingRepaint().isEmpty());

  const QImage shown = Shown(view_);
  // (75, 65) lies in the new viewport place 60–80 × 60–70; (52, 52) lies only in the old place.
  EXPECT_EQ(QColor(shown.pixel(75, 65)), QColor(Qt::red));
  EXPECT_EQ(shown.pixel(52, 52), bare_.pixel(52, 52));  // the picture is back where it left
}

TEST_F(ViewRepaint, ChangesBetweenBeginAndEndUpdateRepaintOnce) {
  const QRectF from = probe_->Location(), to = from.translated(-40, 0);
  // Begin and end nest, so repainting waits for the outermost EndUpdate, which then paints once
  // over the moved layer's old and new areas and the hidden layer's area.
  view_.BeginUpdate();
  view_.BeginUpdate();
  probe_->SetLocation(to);
  other_->SetVisible(false);
  view_.EndUpdate();
  Settle();
  EXPECT_TRUE(view_.painted.empty());
  view_.EndUpdate();
  Settle();
  ASSERT_EQ(view_.painted.size(), 1u);
  EXPECT_EQ(view_.painted[0], QRegion(Area(from)) + Area(to) + Area(other_->Location()));
}

TEST_F(ViewRepaint, AChangedBitmapAreaIsRedrawnAloneAndTheRestComesFromTheCache) {
  Bitmap32& picture = view_.Bitmap();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      picture.SetPixel(200 + x, 20 + y, 0xFF00FF00u);
      picture.SetPixel(400 + x, 20 + y, 0xFF00FF00u);  // changed without telling the view
    }
  view_.Changed(QRect(200, 20, 10, 10));
  Settle();
  // The reported area (200, 20, 10, 10) widened by one source pixel is (199, 19, 12, 12); halved
  // it is (99.5, 9.5, 6, 6), rounded outward (99, 9, 7, 7), and with the margin (98, 8, 9, 9).
  ASSERT_EQ(view_.painted.size(), 1u);
  // One source pixel of reach and one viewport pixel of rounding around it.
  EXPECT_EQ(view_.painted[0], QRegion(QRectF(99.5, 9.5, 6, 6).toAlignedRect().adjusted(-1, -1, 1, 1)));

  const QImage shown = Shown(view_);
  // Viewport (102, 12) is bitmap (204, 24), inside the reported square; (202, 12) is bitmap (404,
  // 24), changed but never reported, so the cache still shows the old pixel.
  EXPECT_EQ(shown.pixel(102, 12), 0xFF00FF00u);
  EXPECT_NE(shown.pixel(202, 12), 0xFF00FF00u);
}

TEST(LayeredImageView, AScrollShiftsTheCacheAndAZoomRebuildsIt) {
  LayeredImageView view;
  Bitmap32 picture = Gradient(600, 400);
  const Bitmap32 original = picture;
  Show(view, {300, 200}, std::move(picture));
  const int width = view.viewport()->width();
  // Paints once so the cache holds the original picture before the bitmap changes.
  Shown(view);

  // New pixels the view is not told about show only where the cache is drawn anew.
  view.Bitmap().Clear(0xFF00FF00u);
  // Scrolling 100 pixels moves cached pixels left by 100 and draws only the uncovered strip from
  // the bitmap, which is now all green.
  view.horizontalScrollBar()->setValue(100);
  QImage shown = Shown(view);
  EXPECT_EQ(shown.pixel(10, 10), original.Pixel(110, 10));
  // The column just before the new strip still holds the last cached column.
  EXPECT_EQ(shown.pixel(width - 101, 10), original.Pixel(width - 1, 10));
  EXPECT_EQ(shown.pixel(width - 100, 10), 0xFF00FF00u);
  EXPECT_EQ(shown.pixel(width - 1, shown.height() - 1), 0xFF00FF00u);

  // A new scale invalidates the whole cache, so everything is drawn from the green bitmap.
  view.SetScale(1.25);
  shown = Shown(view);
  EXPECT_EQ(shown.pixel(10, 10), 0xFF00FF00u);
  EXPECT_EQ(shown.pixel(width / 2, 100), 0xFF00FF00u);
}

TEST(LayeredImageView, AShiftedCacheMatchesARebuiltOne) {
  for (ResamplerKind resampler : {ResamplerKind::Draft, ResamplerKind::Linear}) {
    SCOPED_TRACE(int(resampler));
    LayeredImageView view;
    Bitmap32 picture = Gradient(600, 400);
    picture.Resampler = resampler;
    Show(view, {300, 200}, std::move(picture));
    // A scale of 0.7 and uneven scroll steps put source pixel edges at fractional viewport
    // positions; the shifted cache must still match a full redraw pixel for pixel.
    view.SetScale(0.7);
    Shown(view);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 37);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() - 21);
    const QImage shifted = Shown(view);
    // Changed() without an area redraws everything.
    view.Changed();
    EXPECT_EQ(shifted, Shown(view));
  }
}

TEST(LayeredImageView, TheResamplerDecidesHowTheScaledPictureIsDrawn) {
  for (ResamplerKind resampler : {ResamplerKind::Draft, ResamplerKind::Linear}) {
    SCOPED_TRACE(int(resampler));
    // Fitted into 200 × 200, the 2 × 2 checker becomes four 100-pixel squares, so row 50 crosses
    // from black to white.
    Bitmap32 checker(2, 2);
    checker.Clear(0xFFFFFFFFu);
    checker.SetPixel(0, 0, 0xFF000000u);
    checker.SetPixel(1, 1, 0xFF000000u);
    checker.Resampler = resampler;
    LayeredImageView view;
    view.SetScaleMode(LayeredImageView::ScaleMode::Fit);
    Show(view, {200, 200}, std::move(checker));
    const QImage shown = Shown(view);
    int greys = 0;
    for (int x = 0; x < 200; ++x) {
      const int level = qRed(shown.pixel(x, 50));
      // Counts the columns that are neither black nor white: draft scaling gives none, while
      // linear gives a blend across the middle.
      greys += level != 0 && level != 255;
    }
    if (resampler == ResamplerKind::Draft)
      EXPECT_EQ(greys, 0);
    else
      EXPECT_GT(greys, 50);
  }
}

TEST(LayeredImageView, OpaqueDrawingIgnoresAlphaAndBlendingShowsTheBackground) {
  for (DrawMode mode : {dmOpaque, dmBlend}) {
    SCOPED_TRACE(int(mode));
    Bitmap32 picture(20, 20);
    // Top half opaque blue; fitted at scale 5, viewport (50, 25) is bitmap (10, 5) and (50, 75) is
    // bitmap (10, 15), in the transparent half.
    picture.Clear(0xFF0000FFu);
    for (int y = 10; y < 20; ++y)
      for (int x = 0; x < 20; ++x) picture.SetPixel(x, y, 0x00FF0000u);  // transparent red below
    picture.DrawMode = mode;
    LayeredImageView view;
    view.SetScaleMode(LayeredImageView::ScaleMode::Fit);
    Show(view, {100, 100}, std::move(picture));
    const QImage shown = Shown(view);
    const QColor background = view.viewport()->palette().color(view.viewport()->backgroundRole());
    EXPECT_EQ(shown.pixel(50, 25), 0xFF0000FFu);
    // Opaque drawing shows the red with its alpha ignored; blending lets the viewport background
    // through.
    EXPECT_EQ(QColor(shown.pixel(50, 75)), mode == dmOpaque ? QColor(Qt::red) : background);
  }
}

TEST(LayeredImageView, StaysBoundedOnTinyPicturesAndViews) {
  using Mode = LayeredImageView::ScaleMode;
  struct Case {
    const char* name;
    QSize bitmap, widget;
    Mode mode;
    double freeScale;
  };
  // Every case must keep a finite scale in (0, 1e4], including requested scales of 1e12 and 0, an
  // empty picture and a view without area.
  const Case cases[] = {
      {"one pixel fitted", {1, 1}, {300, 200}, Mode::Fit, 0},
      {"one pixel at the largest scale", {1, 1}, {300, 200}, Mode::Free, 1e12},
      {"large picture in a one-pixel view", {3000, 2000}, {1, 1}, Mode::Fit, 0},
      {"a view without area", {600, 400}, {0, 0}, Mode::Fit, 0},
      {"at the least scale", {600, 400}, {300, 200}, Mode::Free, 0},
      {"no picture", {0, 0}, {300, 200}, Mode::Fit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayeredImageView view;
    view.SetScaleMode(c.mode);
    Show(view, c.widget, Bitmap32(c.bitmap.width(), c.bitmap.height()));
    if (c.mode == Mode::Free) view.SetScale(c.freeScale);
    auto* layer = view.Layers().Add<ProbeLayer>(QRectF(0, 0, 1, 1));
    Settle();
    EXPECT_TRUE(std::isfinite(view.Scale()));
    EXPECT_GT(view.Scale(), 0);
    EXPECT_LE(view.Scale(), 1e4);
    // The round trip holds to 1e-6 even at these extremes.
    ExpectNear(view.ControlToBitmap(view.BitmapToControl({0.5, 0.5})), {0.5, 0.5}, 1e-6);
    Shown(view);
    Mouse(view, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, {0, 0}, Qt::LeftButton, Qt::NoButton);
    // Only where the view has width, there is a picture and the viewport origin maps to the bitmap
    // origin does (0, 0) fall on the layer at (0, 0, 1, 1); there it gets exactly a down and an
    // up.
    if (c.widget.width() >= 1 && c.bitmap.width() >= 1 && view.Offset() == QPointF(0, 0)) {
      EXPECT_EQ(layer->log.size(), 2);
    }
  }
}

}  // namespace
}  // namespace idsnap
