/*
 * Tests the layer stack without a widget, driving it with hand-made events whose bitmap and
 * control positions coincide. LayerCollection gives a press to the topmost visible, mouse-enabled
 * layer that hits and keeps it as mouse listener until release. It reports the viewport areas to
 * repaint through a change listener using its mapping, and keeps paint and hit order. BitmapLayer
 * hit tests by alpha and paints with draw mode and master alpha. RubberbandLayer picks a drag
 * state from handles measured in viewport pixels, moves and resizes its child through a
 * replaceable handler, and paints a stippled frame with handles.
 */
#include "foundation/layers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "layer_probe.h"

namespace idsnap {
namespace {

using test::ProbeLayer;
using Drag = RubberbandLayer::DragState;
using H = RubberbandLayer::Handle;

// Bitmap and control positions are equal, as at scale 1 with no offset; the defaults describe a
// left press.
LayerMouseEvent At(QPointF p, Qt::MouseButtons held = Qt::LeftButton, Qt::MouseButton button = Qt::LeftButton) {
  LayerMouseEvent e;
  e.bitmap = p;
  e.control = p;
  e.button = button;
  e.buttons = held;
  return e;
}

// A press, moves and a release as the user makes them.
void DragThrough(LayerCollection& layers, std::vector<QPointF> points, Qt::KeyboardModifiers modifiers = {}) {
  // Modifiers go on every event. Moves keep the left button held with no button change, and the
  // release holds none.
  LayerMouseEvent e = At(points.front());
  e.modifiers = modifiers;
  layers.MouseDown(e);
  for (size_t i = 1; i < points.size(); ++i) {
    e = At(points[i], Qt::LeftButton, Qt::NoButton);
    e.modifiers = modifiers;
    layers.MouseMove(e);
  }
  e = At(points.back(), Qt::NoButton);
  layers.MouseUp(e);
}

TEST(LayerCollection, TopmostHitLayerTakesThePressAndKeepsTheMouseUntilRelease) {
  LayerCollection layers;
  auto* bottom = layers.Add<ProbeLayer>(QRectF(0, 0, 100, 100));
  auto* middle = layers.Add<ProbeLayer>(QRectF(20, 20, 40, 40));
  auto* top = layers.Add<ProbeLayer>(QRectF(30, 30, 10, 10));

  // (35, 35) lies inside all three; the last added is topmost.
  EXPECT_EQ(layers.MouseDown(At({35, 35})), top);
  // Outside the top layer, over the others: still the top layer's.
  EXPECT_EQ(layers.MouseMove(At({90, 90})), top);
  EXPECT_EQ(layers.MouseUp(At({90, 90}, Qt::NoButton)), top);
  EXPECT_EQ(top->log, QStringList({"down 35,35", "move 90,90", "up 90,90"}));
  // Release clears the listener.
  EXPECT_EQ(layers.MouseListener(), nullptr);
  // Released: a move goes to the layer under the mouse.
  EXPECT_EQ(layers.MouseMove(At({90, 90}, Qt::NoButton)), bottom);
  EXPECT_EQ(layers.MouseDown(At({25, 25})), middle);
  // The right edge is outside; nothing at all outside every layer.
  layers.MouseUp(At({25, 25}, Qt::NoButton));
  // Middle spans x from 20 up to but not including 60, so only the bottom layer hits.
  EXPECT_EQ(layers.LayerAt({60, 25}), bottom);
  EXPECT_EQ(layers.MouseDown(At({150, 5})), nullptr);
}

TEST(LayerCollection, HiddenAndMouselessLayersAreSkipped) {
  struct Case {
    const char* name;
    bool topVisible, topMouse, middleVisible, middleMouse;
    int taker;  // index of the layer taking a press at (35, 35)
  };
  // Indices follow the order of Add, 0 at the bottom; a hidden or mouseless layer is passed over
  // and the next one down takes the press.
  const Case cases[] = {
      {"all take part", true, true, true, true, 2},
      {"top hidden", false, true, true, true, 1},
      {"top without mouse events", true, false, true, true, 1},
      {"top and middle out", false, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerCollection layers;
    layers.Add<ProbeLayer>(QRectF(0, 0, 100, 100));
    auto* middle = layers.Add<ProbeLayer>(QRectF(20, 20, 40, 40));
    auto* top = layers.Add<ProbeLayer>(QRectF(30, 30, 10, 10));
    top->SetVisible(c.topVisible);
    top->SetMouseEvents(c.topMouse);
    middle->SetVisible(c.middleVisible);
    middle->SetMouseEvents(c.middleMouse);
    EXPECT_EQ(layers.MouseDown(At({35, 35})), layers.At(c.taker));
  }
}

TEST(LayerCollection, LayersReportTheAreasTheyLeaveAndEnter) {
  LayerCollection layers;
  // Scale 2 and offset (10, 5) map bitmap positions to viewport ones.
  layers.SetMapping(2, QPointF(10, 5));
  std::vector<std::optional<QRect>> reported;
  layers.SetChangeListener([&](const std::optional<QRect>& area) { reported.push_back(area); });
  // A margin of one viewport pixel around the mapped location.
  auto area = [](double x, double y, double w, double h) {
    // area(10, 10, 20, 10) is QRect(29, 24, 42, 22): x 10 × 2 + 10 − 1, y 10 × 2 + 5 − 1, and each
    // side doubled plus 2.
    return std::optional<QRect>(QRect(int(x * 2 + 10) - 1, int(y * 2 + 5) - 1, int(w * 2) + 2, int(h * 2) + 2));
  };

  auto* layer = layers.Add<ProbeLayer>(QRectF(10, 10, 20, 10));
  // Adding a visible layer reports the area it enters.
  EXPECT_EQ(reported, (std::vector{area(10, 10, 20, 10)}));

  reported.clear();
  layer->SetLocation(QRectF(15, 10, 20, 10));
  // A move reports the old area first, then the new.
  EXPECT_EQ(reported, (std::vector{area(10, 10, 20, 10), area(15, 10, 20, 10)}));

  reported.clear();
  layer->SetLocation(QRectF(15, 10, 20, 10));  // unchanged
  layer->SetVisible(false);
  layer->SetLocation(QRectF(50, 50, 5, 5));  // hidden: nothing to repaint
  // Only hiding reports: setting the same location, or moving while hidden, reports nothing.
  EXPECT_EQ(reported, (std::vector{area(15, 10, 20, 10)}));

  reported.clear();
  layer->SetVisible(true);
  layer->Changed(QRectF(51, 51, 1, 1));
  layers.Remove(layer);
  // Showing reports the whole location, Changed just the given part, and removal the area left
  // behind.
  EXPECT_EQ(reported, (std::vector{area(50, 50, 5, 5), area(51, 51, 1, 1), area(50, 50, 5, 5)}));

  // A layer without a location covers the whole view.
  reported.clear();
  layers.Add<Layer>()->Changed();
  // The Add and the Changed each report nullopt.
  EXPECT_EQ(reported, (std::vector<std::optional<QRect>>{std::nullopt, std::nullopt}));
}

TEST(LayerCollection, ALayerLeavingIsForgottenByTheMouseAndTheBand) {
  LayerCollection layers;
  auto* child = layers.Add<ProbeLayer>(QRectF(0, 0, 50, 50));
  auto* band = layers.Add<RubberbandLayer>();
  band->SetChildLayer(child);
  // The band, added last, sits on its child's location and takes the press.
  layers.MouseDown(At({20, 20}));
  ASSERT_EQ(layers.MouseListener(), band);

  // Take hands ownership back and unhooks the child from the band; removing the band that holds
  // the mouse clears the listener, and the taken layer no longer points to a collection.
  std::unique_ptr<Layer> taken = layers.Take(child);
  EXPECT_EQ(band->ChildLayer(), nullptr);
  layers.Remove(band);
  EXPECT_EQ(layers.MouseListener(), nullptr);
  EXPECT_EQ(layers.Count(), 0);
  EXPECT_EQ(taken->Collection(), nullptr);
}

TEST(LayerCollection, OrderDecidesPaintingAndPressing) {
  LayerCollection layers;
  auto* a = layers.Add<ProbeLayer>(QRectF(0, 0, 10, 10));
  auto* b = layers.Add<ProbeLayer>(QRectF(0, 0, 10, 10));
  auto* c = layers.Add<ProbeLayer>(QRectF(0, 0, 10, 10));
  // SendToBack gives c, a, b; BringToFront then gives c, b, a.
  layers.SendToBack(c);
  layers.BringToFront(a);
  EXPECT_EQ(c->Index(), 0);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(a->Index(), 2);
  // With equal locations, LayerAt returns the front one.
  EXPECT_EQ(layers.LayerAt({5, 5}), a);
  layers.Clear();
  EXPECT_EQ(layers.Count(), 0);
}

TEST(BitmapLayer, AlphaHitTestAndMasterAlpha) {
  LayerCollection layers;
  auto* layer = layers.Add<BitmapLayer>();
  Bitmap32 bitmap(2, 2);
  bitmap.Clear(0xFF0000FFu);
  // Each source pixel covers 10 × 10 of the 20 × 20 location.
  bitmap.SetPixel(0, 0, 0x00FF0000u);  // transparent top-left quarter
  layer->SetBitmap(bitmap);
  layer->SetLocation(QRectF(10, 10, 20, 20));
  layer->SetMouseEvents(true);

  EXPECT_TRUE(layer->HitTest({12, 12}));  // no alpha hit: the whole location
  // With alpha hit, a point maps to its source pixel: (12, 12) to (0, 0), transparent, so a miss;
  // (25, 12) to (1, 0) and (10, 29.9) to (0, 1), both hits.
  layer->SetAlphaHit(true);
  EXPECT_FALSE(layer->HitTest({12, 12}));
  EXPECT_TRUE(layer->HitTest({25, 12}));
  EXPECT_TRUE(layer->HitTest({10, 29.9}));
  EXPECT_FALSE(layer->HitTest({30, 25}));  // right edge is outside
  // A miss by alpha means the collection finds no layer there.
  EXPECT_EQ(layers.LayerAt({12, 12}), nullptr);

  struct Case {
    const char* name;
    DrawMode mode;
    int masterAlpha;
    QRgb transparentCorner, blueQuarter;  // over white
  };
  const Case cases[] = {
      {"blend", dmBlend, 255, 0xFFFFFFFFu, 0xFF0000FFu},
      {"opaque ignores alpha", dmOpaque, 255, 0xFFFF0000u, 0xFF0000FFu},
      {"half master alpha", dmBlend, 128, 0xFFFFFFFFu, qRgb(127, 127, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The draw mode changes in place on the layer's bitmap, while master alpha is set again in
    // each case.
    layer->Bitmap().DrawMode = c.mode;
    layer->SetMasterAlpha(c.masterAlpha);
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    layer->Paint(painter, 1, QPointF());
    painter.end();
    // (15, 15) lies in the transparent quarter: blending shows white, opaque drawing the stored
    // red.
    EXPECT_EQ(canvas.pixel(15, 15), c.transparentCorner);
    const QRgb blue = canvas.pixel(25, 25);
    // Qt rounds the opacity of a painter to its own 8-bit steps.
    EXPECT_NEAR(qRed(blue), qRed(c.blueQuarter), 1);
    EXPECT_NEAR(qBlue(blue), qBlue(c.blueQuarter), 1);
    EXPECT_EQ(canvas.pixel(35, 35), 0xFFFFFFFFu);  // outside the location
  }
}

TEST(RubberbandLayer, DragStateFollowsHandlesInViewportPixels) {
  LayerCollection layers;
  layers.SetMapping(2, QPointF());  // handles are 3 viewport pixels: 1.5 bitmap pixels
  auto* band = layers.Add<RubberbandLayer>();
  band->SetLocation(QRectF(10, 10, 40, 30));
  struct Case {
    const char* name;
    RubberbandLayer::Handles handles;
    QPointF at;
    Drag state;
  };
  const auto all = H::Center | H::Sides | H::Corners | H::Frame;
  // The grab distance is 1.5 here: (11.4, 8.6) is 1.4 off the top-left on each axis, (12, 10) is 2
  // along the top and so a side, and (51, 41) is 1 past the bottom-right. An excluded corner gives
  // no hit, an excluded side falls back to moving, and without Center the inside is no hit.
  const Case cases[] = {
      {"top-left corner", all, {10, 10}, Drag::SizeTL},
      {"within the grab distance", all, {11.4, 8.6}, Drag::SizeTL},
      {"beyond it: the top side", all, {12, 10}, Drag::SizeT},
      {"top-right", all, {50, 10}, Drag::SizeTR},
      {"bottom-left", all, {10, 40}, Drag::SizeBL},
      {"bottom-right", all, {51, 41}, Drag::SizeBR},
      {"left side", all, {10, 25}, Drag::SizeL},
      {"right side", all, {50.5, 25}, Drag::SizeR},
      {"bottom side", all, {30, 40}, Drag::SizeB},
      {"inside", all, {30, 25}, Drag::Move},
      {"outside", all, {60, 25}, Drag::None},
      {"corner excluded", all | H::NotBRCorner, {51, 41}, Drag::None},
      {"side excluded", all | H::NotLeftSide, {10, 25}, Drag::Move},
      {"no corners", H::Center | H::Sides, {50, 10}, Drag::None},
      {"move only", H::Center | H::Frame, {10, 25}, Drag::Move},
      {"no centre", H::Sides | H::Corners, {30, 25}, Drag::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    band->SetHandles(c.handles);
    EXPECT_EQ(band->DragStateAt(c.at), c.state);
    // A point hits exactly when it yields a drag state.
    EXPECT_EQ(band->HitTest(c.at), c.state != Drag::None);
  }
}

TEST(RubberbandLayer, DragsMoveAndResizeTheChild) {
  struct Case {
    const char* name;
    QPointF from, to;
    bool proportional;
    QRectF expected;
  };
  // The child starts at x 100 to 300, y 100 to 200.
  const Case cases[] = {
      {"move", {150, 150}, {160, 145}, false, {110, 95, 200, 100}},
      {"bottom-right corner", {300, 200}, {320, 210}, false, {100, 100, 220, 110}},
      {"top side", {150, 100}, {150, 80}, false, {100, 80, 200, 120}},
      {"past the opposite corner stops at the least size", {100, 100}, {295, 195}, false, {290, 190, 10, 10}},
      {"proportional corner: the edge pulled further leads", {300, 200}, {340, 205}, true, {100, 100, 240, 120}},
      {"proportional side: the other axis stays centred", {100, 150}, {60, 150}, true, {60, 90, 240, 120}},
      {"proportional shrink stops at the least size", {300, 200}, {100, 110}, true, {100, 100, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerCollection layers;
    // A top-left drag to (295, 195) would pass the bottom-right, so the least size 10 × 10 holds
    // against the fixed corner (300, 200). Proportional drags keep the 2:1 ratio: the corner drag
    // follows its 40-pixel widening to 240 × 120, the side drag centres the height on 150, and a
    // shrink stops at 20 × 10.
    auto* child = layers.Add<ProbeLayer>(QRectF(100, 100, 200, 100));
    auto* band = layers.Add<RubberbandLayer>();
    band->SetChildLayer(child);
    band->SetProportional(c.proportional);
    // Through an intermediate point: each step counts from the start.
    DragThrough(layers, {c.from, (c.from + c.to) / 2 + QPointF(7, -3), c.to});
    EXPECT_EQ(child->Location(), c.expected);
    EXPECT_EQ(band->Location(), c.expected);
    // After release the band stops dragging and its location matches the child's.
    EXPECT_FALSE(band->Dragging());
    EXPECT_TRUE(child->log.isEmpty());  // the band took the mouse
  }
}

TEST(RubberbandLayer, ResizingHandlerHasTheLastWord) {
  LayerCollection layers;
  auto* child = layers.Add<ProbeLayer>(QRectF(100, 100, 200, 100));
  auto* band = layers.Add<RubberbandLayer>();
  band->SetChildLayer(child);
  std::vector<QRectF> olds;
  std::vector<Drag> states;
  band->OnResizing = [&](RubberbandLayer&, const QRectF& old, QRectF& proposed, Drag state,
                         Qt::KeyboardModifiers modifiers) {
    // Runs on each move with the location from the press and may replace the proposal, and the
    // child takes whatever it leaves.
    olds.push_back(old);
    states.push_back(state);
    // As the sheet does with Ctrl: symmetric about the centre of the old location.
    if (modifiers & Qt::ControlModifier) {
      const QPointF c = old.center();
      const double halfWidth = std::max(proposed.right() - c.x(), 2.0);
      proposed = QRectF(c.x() - halfWidth, old.top(), 2 * halfWidth, old.height());
    }
  };
  // The right side dragged to 310 gives centre 200 and half width 110, so the child spans 90 to
  // 310.
  DragThrough(layers, {{300, 150}, {305, 150}, {310, 150}}, Qt::ControlModifier);
  EXPECT_EQ(child->Location(), QRectF(90, 100, 220, 100));
  // Both calls see the location at the press, not the one set by the first move.
  EXPECT_EQ(olds, (std::vector<QRectF>(2, QRectF(100, 100, 200, 100))));
  EXPECT_EQ(states, (std::vector<Drag>(2, Drag::SizeR)));
}

TEST(RubberbandLayer, PaintsAStippledFrameAndTheHandlesNotExcluded) {
  RubberbandLayer band;
  band.SetLocation(QRectF(10, 10, 20, 20));
  band.SetHandles(H::Center | H::Sides | H::Corners | H::Frame | H::NotBRCorner);
  QImage canvas(50, 50, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::gray);
  QPainter painter(&canvas);
  // At scale 1 with no offset the frame runs over pixels 10 to 29.
  band.Paint(painter, 1, QPointF());
  painter.end();
  const QRgb white = 0xFFFFFFFFu, black = 0xFF000000u, grey = QColor(Qt::gray).rgba();
  // White, white, black, black along the top from the top-left pixel.
  EXPECT_EQ(canvas.pixel(14, 10), white);
  EXPECT_EQ(canvas.pixel(15, 10), white);
  EXPECT_EQ(canvas.pixel(16, 10), black);
  // The right side goes on with the pattern: the top row took 20 entries.
  EXPECT_EQ(canvas.pixel(29, 14), black);
  EXPECT_EQ(canvas.pixel(29, 15), white);
  EXPECT_EQ(canvas.pixel(29, 16), white);
  // Handles: a black-framed white square of 7 pixels on each corner and side middle.
  EXPECT_EQ(canvas.pixel(10, 10), white);
  EXPECT_EQ(canvas.pixel(7, 7), black);
  EXPECT_EQ(canvas.pixel(6, 6), grey);
  EXPECT_EQ(canvas.pixel(20, 30), white);  // bottom side middle
  // Where the bottom-right handle would be, the canvas stays grey.
  EXPECT_EQ(canvas.pixel(32, 32), grey);   // excluded corner
  // The Center flag paints no handle, so the inside keeps the canvas colour.
  EXPECT_EQ(canvas.pixel(20, 20), grey);   // inside stays clear
}

}  // namespace
}  // namespace idsnap
