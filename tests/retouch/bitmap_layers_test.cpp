#include "retouch/bitmap_layers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "foundation/paths.h"
#include "retouch_probes.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

using test::Painted;
using test::Picture;
using test::Solid;

constexpr uint32_t kGrey = 0xFF808080u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

class VnBitmapLayerTest : public test::TempDirTest {};

TEST_F(VnBitmapLayerTest, StartsUnselectedUnturnedWithAlphaHitAndTheMarkerOfTheProgramFolder) {
  const QString markerPath = Paths::ProgramDir() + kMarkerFile;
  struct Case {
    const char* name;
    int kind;  // 0 no file, 1 not a picture, 2 the marker the build ships
    bool loaded;
  };
  for (const Case& c : {Case{"missing", 0, false}, Case{"not a picture", 1, false}, Case{"shipped", 2, true}}) {
    SCOPED_TRACE(c.name);
    QFile::remove(markerPath);
    if (c.kind == 1) {
      QDir().mkpath(QFileInfo(markerPath).path());
      QFile file(markerPath);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("\x89PNG but not really");
    }
    if (c.kind == 2) {
      ASSERT_TRUE(test::InstallBuiltMarker(Paths::ProgramDir()));
    }
    TVnBitmapLayer layer;
    EXPECT_EQ(!layer.Marker().Empty(), c.loaded);
    EXPECT_FALSE(layer.Selected());
    EXPECT_EQ(layer.Angle(), 0.0f);
    EXPECT_EQ(layer.RepaintMode(), rmDesign);
    EXPECT_EQ(layer.OldW, 0);
    EXPECT_EQ(layer.OldH, 0);
    EXPECT_EQ(layer.Sx, 1.0);
    EXPECT_EQ(layer.Sy, 1.0);
    EXPECT_TRUE(layer.AlphaHit());
  }
}

TEST_F(VnBitmapLayerTest, SelectionShowsTheMoveCursorAndADashedFrameWithMarkersAtTheCorners) {
  ASSERT_TRUE(test::InstallBuiltMarker(Paths::ProgramDir()));
  LayerCollection layers;
  int repaints = 0;
  layers.SetChangeListener([&](const std::optional<QRect>&) { ++repaints; });
  auto* layer = layers.Add<TVnBitmapLayer>();
  layer->SetBitmap(Solid(20, 10, kBlue));
  layer->SetLocation(QRectF(10, 10, 20, 10));
  const int marker = layer->Marker().Width();
  ASSERT_GT(marker, 2);

  EXPECT_EQ(Painted(*layer, {50, 50}).pixel(10, 10), kBlue);
  repaints = 0;
  layer->SetSelected(true);
  layer->SetSelected(true);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(layer->Cursor(), Qt::SizeAllCursor);

  // Painted at twice the size, shifted: the frame follows the mapping.
  const QImage shown = Painted(*layer, {100, 60}, 2, QPointF(5, 3));
  const int left = 25, top = 23, right = 65, bottom = 43;
  // The marker covers the corners; the dash runs on from the pattern's start.
  const int past = marker / 2 + 1;
  const uint32_t dashes[] = {kWhite, kWhite, kBlack, kBlack};
  for (int x = left + past; x < right - past; ++x) EXPECT_EQ(shown.pixel(x, top), dashes[(x - left) % 4]) << x;
  EXPECT_EQ(shown.pixel(left + past, top + 1), kBlue);
  for (QPoint corner : {QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)}) {
    const QPoint markerTopLeft = corner - QPoint(marker / 2, marker / 2);
    EXPECT_EQ(shown.pixel(markerTopLeft), layer->Marker().Pixel(0, 0));
    EXPECT_EQ(shown.pixel(markerTopLeft + QPoint(marker / 2, marker / 2)),
              layer->Marker().Pixel(marker / 2, marker / 2));
  }

  layer->SetSelected(false);
  EXPECT_EQ(layer->Cursor(), Qt::ArrowCursor);
  EXPECT_EQ(Painted(*layer, {50, 50}).pixel(10, 10), kBlue);
}

// Where the turn by `angle` about the bitmap's centre puts a point given
// relative to the centre: (x·cos a + y·sin a, −x·sin a + y·cos a).
QPointF TurnedOffset(QPointF offset, double angle) {
  const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return {offset.x() * c + offset.y() * s, -offset.x() * s + offset.y() * c};
}

// The mean position of the pixels of one colour, as pixel centres.
QPointF CentreOf(const Bitmap32& b, uint32_t colour, int* count) {
  QPointF sum;
  *count = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == colour) sum += QPointF(x + 0.5, y + 0.5), ++*count;
  return *count ? sum / *count : sum;
}

TEST_F(VnBitmapLayerTest, RepaintBitmapTurnsAboutTheCentreInTheRotationConvention) {
  // A quarter turn is exact: the sizes swap, no pixel is lost, and the
  // marked pixel lands where the convention puts it.
  TVnBitmapLayer layer;
  Bitmap32 picture = Solid(40, 20, kGrey);
  picture.SetPixel(30, 5, kRed);
  layer.SetBitmap(picture);
  layer.SetLocation(QRectF(100, 100, 40, 20));
  layer.SetAngle(90);
  ASSERT_TRUE(layer.RepaintBitmap());
  const Bitmap32& turned = layer.Bitmap();
  ASSERT_EQ(turned.Width(), 20);
  ASSERT_EQ(turned.Height(), 40);
  EXPECT_EQ(turned.DrawMode, dmBlend);
  // Pixel (30, 5) has its centre 10.5 right of and 4.5 above the centre.
  const QPointF lands = QPointF(10, 20) + TurnedOffset({10.5, -4.5}, 90);
  int reds = 0;
  EXPECT_EQ(CentreOf(turned, kRed, &reds), lands);
  EXPECT_EQ(reds, 1);
  int greys = 0;
  CentreOf(turned, kGrey, &greys);
  EXPECT_EQ(greys, 20 * 40 - 1);
  EXPECT_EQ(layer.Location(), QRectF(110, 90, 20, 40));

  // Calling it again turns the current bitmap again.
  ASSERT_TRUE(layer.RepaintBitmap());
  EXPECT_EQ(layer.Bitmap().Width(), 40);
  EXPECT_EQ(layer.Bitmap().Pixel(9, 14), kRed);  // half a turn from (30, 5)
}

TEST_F(VnBitmapLayerTest, AnyAngleGrowsTheBitmapToTheTurnedBoundsAndScalesTheLocationBySxSy) {
  TVnBitmapLayer layer;
  const QRect mark(28, 3, 5, 5);  // centred on pixel (30, 5)
  layer.SetBitmap(Picture(40, 20, [&](int x, int y) { return mark.contains(x, y) ? kRed : kGrey; }));
  layer.SetLocation(QRectF(0, 0, 80, 10));
  layer.Sx = 2;
  layer.Sy = 0.5;
  layer.SetAngle(30);
  ASSERT_TRUE(layer.RepaintBitmap());

  const double a = 30 * M_PI / 180;
  const double bw = 40 * std::cos(a) + 20 * std::sin(a), bh = 40 * std::sin(a) + 20 * std::cos(a);
  const Bitmap32& turned = layer.Bitmap();
  EXPECT_EQ(turned.Width(), std::lround(bw));
  EXPECT_EQ(turned.Height(), std::lround(bh));
  int reds = 0;
  const QPointF lands = CentreOf(turned, kRed, &reds);
  const QPointF expected = QPointF(bw / 2, bh / 2) + TurnedOffset({10.5, -4.5}, 30);
  // Nearest-pixel sampling moves the block's mean by well under a pixel.
  EXPECT_NEAR(lands.x(), expected.x(), 0.75);
  EXPECT_NEAR(lands.y(), expected.y(), 0.75);
  EXPECT_GT(reds, 15);
  const QRectF location = layer.Location();
  EXPECT_NEAR(location.width(), bw * 2, 1e-9);
  EXPECT_NEAR(location.height(), bh * 0.5, 1e-9);
  EXPECT_NEAR(location.center().x(), 40, 1e-9);
  EXPECT_NEAR(location.center().y(), 5, 1e-9);
  // The uncovered corners are transparent and take no clicks.
  EXPECT_EQ(AlphaOf(turned.Pixel(0, 0)), 0u);
  EXPECT_FALSE(layer.HitTest(location.topLeft() + QPointF(0.2, 0.2)));
  EXPECT_TRUE(layer.HitTest(location.center()));
}

TEST_F(VnBitmapLayerTest, ATurnAboveTheBitmapCapFailsAndKeepsThePicture) {
  // 30000 × 1 turned by 45 degrees needs about 21214², above 400 megapixels.
  TVnBitmapLayer layer;
  layer.SetBitmap(Solid(30000, 1, kGrey));
  layer.SetLocation(QRectF(0, 0, 30000, 1));
  layer.SetAngle(45);
  EXPECT_FALSE(layer.RepaintBitmap());
  EXPECT_EQ(layer.Bitmap().Width(), 30000);
  EXPECT_EQ(layer.Location(), QRectF(0, 0, 30000, 1));
}

// --- TVnRubberbandLayer ------------------------------------------------------

struct BandScene {
  LayerCollection layers;
  TVnBitmapLayer* child;
  PositionedLayer* between;
  TVnRubberbandLayer* band;

  // The child's left half is transparent; a layer between child and band
  // covers (30..40, 10..30).
  BandScene() {
    child = layers.Add<TVnBitmapLayer>();
    child->SetBitmap(Picture(40, 40, [](int x, int) { return x < 20 ? 0u : kBlue; }));
    child->Bitmap().DrawMode = dmBlend;
    child->SetLocation(QRectF(0, 0, 40, 40));
    child->SetMouseEvents(true);
    between = layers.Add<PositionedLayer>();
    between->SetLocation(QRectF(30, 10, 10, 20));
    between->SetMouseEvents(true);
    band = layers.Add<TVnRubberbandLayer>();
    band->SetChildLayer(child);
  }
};

TEST(VnRubberbandLayer, APressInsideMovesOnlyWhereTheChildItselfWouldBeHit) {
  struct Case {
    const char* name;
    QPointF at;
    bool betweenVisible, betweenMouse;
    bool hit;
  };
  const Case cases[] = {
      {"opaque part of the child", {25, 35}, true, true, true},
      {"transparent part of the child", {10, 20}, true, true, false},
      {"corner handle over a transparent part", {1, 1}, true, true, true},
      {"under a layer between child and band", {35, 20}, true, true, false},
      {"under a hidden layer between", {35, 20}, false, true, true},
      {"under a layer between without mouse events", {35, 20}, true, false, true},
      {"outside the frame", {45, 20}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BandScene scene;
    scene.between->SetVisible(c.betweenVisible);
    scene.between->SetMouseEvents(c.betweenMouse);
    EXPECT_EQ(scene.band->HitTest(c.at), c.hit);
  }
  // Without a child the base rule holds: anywhere inside moves.
  BandScene scene;
  scene.band->SetChildLayer(nullptr);
  EXPECT_TRUE(scene.band->HitTest({10, 20}));
}

TEST(VnRubberbandLayer, DragingFollowsThePressAndTheRelease) {
  BandScene scene;
  LayerMouseEvent e;
  e.bitmap = e.control = QPointF(25, 35);
  e.button = Qt::LeftButton;
  e.buttons = Qt::LeftButton;
  EXPECT_EQ(scene.layers.MouseDown(e), scene.band);
  EXPECT_TRUE(scene.band->Draging());
  e.buttons = Qt::NoButton;
  scene.layers.MouseUp(e);
  EXPECT_FALSE(scene.band->Draging());
}

TEST(VnRubberbandLayer, AMarkerTakesThePlaceOfTheHandleSquares) {
  BandScene scene;
  TVnRubberbandLayer& band = *scene.band;
  band.SetLocation(QRectF(20, 20, 40, 30));
  // Without a marker: the base's white handle squares.
  EXPECT_EQ(Painted(band, {80, 80}).pixel(20, 20), kWhite);

  band.Marker() = Solid(5, 5, kGreen);
  band.SetHandles(band.HandleFlags() | RubberbandLayer::Handle::NotTopSide | RubberbandLayer::Handle::NotBRCorner);
  const QImage shown = Painted(band, {80, 80});
  for (QPoint at : {QPoint(18, 18), QPoint(62, 22), QPoint(22, 52), QPoint(18, 35), QPoint(62, 35), QPoint(40, 52)})
    EXPECT_EQ(shown.pixel(at), kGreen) << at.x() << "," << at.y();
  for (QPoint at : {QPoint(40, 18), QPoint(62, 52)}) EXPECT_NE(shown.pixel(at), kGreen) << at.x() << "," << at.y();
  // The stippled frame still runs between the markers.
  EXPECT_EQ(shown.pixel(28, 20), kWhite);
  EXPECT_EQ(shown.pixel(30, 20), kBlack);
}

}  // namespace
}  // namespace idsnap::retouch
