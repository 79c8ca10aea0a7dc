// The sheet editor without a widget: selection by the layer a press hit, the
// rubber band and its handles, moving pictures by whole sheet pixels, the
// advertising block's resizing, the band's marker painting, and the editor
// letting go of layers the view frees.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "print/print_sheet.h"
#include "print/rubberband_layer_ex.h"
#include "print/sheet_view.h"
#include "print_probes.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

using H = RubberbandLayer::Handle;
using S = RubberbandLayer::DragState;
using test::SizedImage;

LayerMouseEvent Press(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
  LayerMouseEvent e;
  e.bitmap = at;
  e.control = at;
  e.button = Qt::LeftButton;
  e.buttons = Qt::LeftButton;
  e.modifiers = modifiers;
  return e;
}

class PageEditorTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
    // A 300-dpi A4 sheet with two photos on it.
    sheet_.PageSettings().DPI = 300;
    sheet_.SetPageEditor(&editor_);
    editor_.SetOnlyMove(true);
    sheet_.AddImage(std::make_unique<SizedImage>(TPoint{400, 500}));
    sheet_.AddImage(std::make_unique<SizedImage>(TPoint{400, 500}));
    sheet_.GeneratePages(-1);
    sheet_.UpdPage(0, &view_, false);
    ad_ = view_.Layers().Add<BitmapLayer>();
    ad_->SetBitmap(Bitmap32(60, 30));
    ad_->SetLocation(QRectF(1000, 2000, 600, 300));
    ad_->SetMouseEvents(true);
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  TImageLayer* PictureLayer(int i) const { return dynamic_cast<TImageLayer*>(view_.Layers().At(i)); }
  // Clicks the view at a bitmap point as the widget would: the layers take
  // the press first, then the editor hears which one did.
  Layer* Click(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
    const LayerMouseEvent press = Press(at, modifiers);
    Layer* hit = view_.Layers().MouseDown(press);
    editor_.ImageMouseDown(press, hit);
    LayerMouseEvent release = press;
    release.buttons = Qt::NoButton;
    editor_.ImageMouseUp(release, view_.Layers().MouseUp(release));
    return hit;
  }
  // A press on `from`, a move to `to` and the release, all through the layers.
  void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
    LayerMouseEvent e = Press(from, modifiers);
    editor_.ImageMouseDown(e, view_.Layers().MouseDown(e));
    e.bitmap = e.control = to;
    e.button = Qt::NoButton;
    editor_.ImageMouseMove(e, view_.Layers().MouseMove(e));
    e.button = Qt::LeftButton;
    e.buttons = Qt::NoButton;
    editor_.ImageMouseUp(e, view_.Layers().MouseUp(e));
  }

  TPrintManager sheet_;
  TPageEditor editor_;
  SheetView view_;
  BitmapLayer* ad_ = nullptr;
};

TEST_F(PageEditorTest, ClicksSelectTheHitLayerAndTheBandFollows) {
  int changes = 0;
  editor_.OnChangeSelection = [&](TPageEditor* sender) {
    EXPECT_EQ(sender, &editor_);
    ++changes;
  };
  TImageLayer* first = PictureLayer(0);
  const QPointF inside = first->Location().center();

  Click(inside);
  EXPECT_EQ(editor_.Selection(), first);
  TRubberbandLayerEx* band = editor_.RubLayer();
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->Visible());
  EXPECT_EQ(band->ChildLayer(), first);
  EXPECT_EQ(band->Location(), first->Location());
  EXPECT_EQ(view_.Layers().IndexOf(band), view_.Layers().Count() - 1) << "on top";
  EXPECT_EQ(band->MinWidth(), 1);
  EXPECT_EQ(band->MinHeight(), 1);
  EXPECT_TRUE(band->MarkerBitmap().Empty()) << "no marker picture in this program folder";
  EXPECT_EQ(band->HandleFlags(), H::Center | H::Frame) << "photos are only moved";
  EXPECT_EQ(changes, 1);

  // The press now lands on the band: the selection stays.
  EXPECT_EQ(Click(inside), band);
  EXPECT_EQ(editor_.Selection(), first);
  EXPECT_EQ(changes, 1);

  // The advertising block gets every handle, and the band comes to the front.
  Click(ad_->Location().center());
  EXPECT_EQ(editor_.Selection(), ad_);
  EXPECT_EQ(editor_.RubLayer(), band) << "one band, reused";
  EXPECT_EQ(band->HandleFlags(), H::Center | H::Sides | H::Corners | H::Frame);
  EXPECT_EQ(view_.Layers().IndexOf(band), view_.Layers().Count() - 1);

  // Without OnlyMove a photo gets every handle too.
  editor_.SetOnlyMove(false);
  Click(PictureLayer(1)->Location().center());
  EXPECT_EQ(band->HandleFlags(), H::Center | H::Sides | H::Corners | H::Frame);

  // Empty sheet: the selection goes and the band hides, catching no press.
  Click(QPointF(5, 5));
  EXPECT_EQ(editor_.Selection(), nullptr);
  EXPECT_FALSE(band->Visible());
  EXPECT_EQ(band->ChildLayer(), nullptr);
  EXPECT_FALSE(band->HitTest(band->Location().center()));
}

TEST_F(PageEditorTest, TheBandTakesTheMarkerPictureOfTheProgramFolder) {
  const QString folder = Paths::ProgramDir() + QStringLiteral("Res/Images/");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::copy(QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/") + kRubMarkerFile, folder + "RubMarker.png"));
  Click(PictureLayer(0)->Location().center());
  const Bitmap32& marker = editor_.RubLayer()->MarkerBitmap();
  ASSERT_FALSE(marker.Empty());
  EXPECT_EQ(marker.DrawMode, dmBlend);
  EXPECT_EQ(AlphaOf(marker.Pixel(0, 0)), 0u) << "round: the corners are clear";
  EXPECT_EQ(AlphaOf(marker.Pixel(marker.Width() / 2, marker.Height() / 2)), 255u);
}

TEST_F(PageEditorTest, DraggingAPhotoMovesItByWholeSheetPixels) {
  int mouseHooks = 0;
  editor_.OnMouseOnSheet = [&] { ++mouseHooks; };
  TImageLayer* first = PictureLayer(0);
  const QRectF before = first->Location();
  Click(before.center());
  ASSERT_FALSE(sheet_.HandPositions());

  Drag(before.center(), before.center() + QPointF(30.4, -20.6));
  EXPECT_TRUE(sheet_.HandPositions());
  EXPECT_EQ(first->Location().size(), before.size());
  EXPECT_DOUBLE_EQ(first->Location().left(), before.left() + 30.4);
  const TPoint p = first->PrintImage()->Position();
  EXPECT_EQ(p.X, Round(before.left() + 30.4));
  EXPECT_EQ(p.Y, Round(before.top() - 20.6));
  EXPECT_EQ(mouseHooks, 5) << "two clicks and a drag: after every press, move and release";

  // A photo's resize handle does not resize it: the size stays, and a
  // corner pulled away from its top-left moves nothing.
  editor_.SetOnlyMove(false);
  editor_.SetSelection(nullptr);
  Click(first->Location().center());
  const QRectF moved = first->Location();
  Drag(moved.bottomRight(), moved.bottomRight() + QPointF(50, 50));
  EXPECT_EQ(first->Location(), moved);
  Drag(moved.topLeft(), moved.topLeft() + QPointF(-8, -9));
  EXPECT_EQ(first->Location(), moved.translated(-8, -9));
}

TEST_F(PageEditorTest, PositionsCountInSheetPixelsWhateverTheViewsSize) {
  // The preview: 1200 pixels high, so one view pixel is several sheet pixels.
  sheet_.UpdPage(0, &view_, true);
  const double k = double(sheet_.PageSettings().GetSizeInPx().X) / view_.Width();
  ASSERT_GT(k, 2);
  TImageLayer* first = PictureLayer(0);
  const QRectF before = first->Location();
  Click(before.center());
  Drag(before.center(), before.center() + QPointF(10, 7));
  const TPoint p = first->PrintImage()->Position();
  EXPECT_EQ(p.X, Round((before.left() + 10) * k));
  EXPECT_EQ(p.Y, Round((before.top() + 7) * k)) << "the width's ratio serves both axes";
}

TEST_F(PageEditorTest, TheAdvertisingBlockResizesFreelyInProportionOrAboutItsCentre) {
  int adsMoved = 0;
  editor_.OnAdsMoved = [&] { ++adsMoved; };
  const QRectF block = ad_->Location();  // 1000, 2000, 600 × 300
  Click(block.center());
  TRubberbandLayerEx* band = editor_.RubLayer();

  struct Case {
    const char* what;
    QPointF grab, by;
    Qt::KeyboardModifiers modifiers;
    QRectF expected;
  };
  const std::vector<Case> cases = {
      {"right edge with Ctrl: twice as wide, about the centre",
       {1600, 2150},
       {10, 0},
       Qt::ControlModifier,
       QRectF(QPointF(990, 2000), QPointF(1610, 2300))},
      {"bottom-left corner with Ctrl",
       {1000, 2300},
       {-20, 30},
       Qt::ControlModifier,
       QRectF(QPointF(980, 1970), QPointF(1620, 2330))},
      {"left edge with Ctrl past the centre: at least 2 pixels each side",
       {1000, 2150},
       {400, 0},
       Qt::ControlModifier,
       QRectF(QPointF(1298, 2000), QPointF(1302, 2300))},
      {"right edge, plain: only that edge",
       {1600, 2150},
       {10, 0},
       {},
       QRectF(QPointF(1000, 2000), QPointF(1610, 2300))},
      {"a move keeps the size", {1300, 2150}, {-100, 50}, {}, block.translated(-100, 50)},
  };
  for (const Case& c : cases) {
    ad_->SetLocation(block);
    editor_.SetSelection(nullptr);
    editor_.SetSelection(ad_);
    Drag(c.grab, c.grab + c.by, c.modifiers);
    EXPECT_EQ(ad_->Location(), c.expected) << c.what;
    EXPECT_FALSE(band->Proportional()) << c.what;
  }
  EXPECT_EQ(adsMoved, int(cases.size()));
  EXPECT_TRUE(sheet_.HandPositions());

  // Shift turns the proportional option on for the rest of the drag.
  ad_->SetLocation(block);
  editor_.SetSelection(nullptr);
  editor_.SetSelection(ad_);
  LayerMouseEvent e = Press({1600, 2150}, Qt::ShiftModifier);
  view_.Layers().MouseDown(e);
  e.bitmap = e.control = QPointF(1610, 2150);
  view_.Layers().MouseMove(e);
  EXPECT_TRUE(band->Proportional());
  e.bitmap = e.control = QPointF(1900, 2150);  // 300 wider: half as high again
  view_.Layers().MouseMove(e);
  EXPECT_NEAR(ad_->Location().width() / ad_->Location().height(), 2.0, 1e-9);
}

TEST_F(PageEditorTest, FreedLayersLeaveTheEditor) {
  TImageLayer* first = PictureLayer(0);
  Click(first->Location().center());
  TRubberbandLayerEx* band = editor_.RubLayer();

  // Freed through the view: the editor forgets the selection, the band hides.
  view_.RemoveLayer(first);
  EXPECT_EQ(editor_.Selection(), nullptr);
  EXPECT_FALSE(band->Visible());
  EXPECT_EQ(band->ChildLayer(), nullptr);
  view_.RemoveLayer(band);
  EXPECT_EQ(editor_.RubLayer(), nullptr);

  // Cleared with the rest.
  Click(ad_->Location().center());
  ASSERT_NE(editor_.RubLayer(), nullptr);
  view_.Clear();
  EXPECT_EQ(editor_.Selection(), nullptr);
  EXPECT_EQ(editor_.RubLayer(), nullptr);

  // A view that goes takes the editor's pointers with it.
  {
    SheetView shortLived;
    editor_.SetImage32(&shortLived);
    auto* layer = shortLived.Layers().Add<BitmapLayer>();
    layer->SetLocation(QRectF(0, 0, 10, 10));
    editor_.SetSelection(layer);
    ASSERT_EQ(editor_.Selection(), layer);
  }
  EXPECT_EQ(editor_.Image32(), nullptr);
  EXPECT_EQ(editor_.Selection(), nullptr);
  EXPECT_EQ(editor_.RubLayer(), nullptr);
  BitmapLayer loose;
  editor_.SetSelection(&loose);  // without a view: nothing
  EXPECT_EQ(editor_.Selection(), nullptr);
}

// The band's look, painted at scale 1 into a small white picture.
class RubberbandPaintTest : public ::testing::Test {
 protected:
  static constexpr QRgb kWhite = 0xFFFFFFFFu;
  static constexpr QRgb kRed = 0xFFFF0000u;

  QImage Paint(TRubberbandLayerEx& band) {
    QImage out(60, 60, QImage::Format_ARGB32);
    out.fill(kWhite);
    QPainter p(&out);
    band.Paint(p, 1, QPointF());
    return out;
  }
  // A 3 × 3 red marker.
  static Bitmap32 RedMarker() {
    Bitmap32 m(3, 3);
    m.Clear(kRed);
    return m;
  }
};

TEST_F(RubberbandPaintTest, MarkersSitOnCornersAndSidesUnlessExcluded) {
  TRubberbandLayerEx band;
  band.SetLocation(QRectF(10, 10, 31, 21));  // frame 10..41 × 10..31
  band.SetMarkerBitmap(RedMarker());
  EXPECT_EQ(band.MarkerBitmap().DrawMode, dmBlend);

  // Corners are drawn even without corner handles; sides only with them.
  band.SetHandles(H::Center);
  QImage img = Paint(band);
  for (const QPoint corner : {QPoint(10, 10), QPoint(41, 10), QPoint(10, 31), QPoint(41, 31)}) {
    EXPECT_EQ(img.pixel(corner), kRed) << corner.x() << "," << corner.y();
    EXPECT_EQ(img.pixel(corner + QPoint(-1, -1)), kRed) << "centred: top-left at minus width div 2";
    EXPECT_EQ(img.pixel(corner + QPoint(2, 2)), kWhite);
  }
  EXPECT_EQ(img.pixel(25, 10), kWhite) << "no side markers";
  EXPECT_EQ(img.pixel(25, 20), kWhite) << "no frame";

  band.SetHandles(H::Sides | H::Frame | H::NotTRCorner | H::NotLeftSide);
  img = Paint(band);
  EXPECT_EQ(img.pixel(41, 10), kWhite) << "an excluded corner";
  EXPECT_EQ(img.pixel(9, 20), kWhite) << "an excluded side";
  EXPECT_EQ(img.pixel(25, 10), kRed) << "top middle: (10 + 41) / 2";
  EXPECT_EQ(img.pixel(41, 20), kRed) << "right middle: (10 + 31) / 2";
  EXPECT_EQ(img.pixel(25, 31), kRed);
  EXPECT_EQ(img.pixel(18, 10), kWhite) << "white stipple";
  EXPECT_EQ(img.pixel(20, 10), 0xFF000000u) << "black stipple";
}

TEST_F(RubberbandPaintTest, WithoutAMarkerTheBandLooksLikeTheSharedOne) {
  TRubberbandLayerEx ours;
  RubberbandLayer shared;
  shared.SetFrameStipple(ours.FrameStipple());
  for (RubberbandLayer* band : {static_cast<RubberbandLayer*>(&ours), &shared}) {
    band->SetLocation(QRectF(10, 10, 31, 21));
    band->SetHandles(H::Center | H::Sides | H::Corners | H::Frame);
  }
  QImage plain(60, 60, QImage::Format_ARGB32);
  plain.fill(kWhite);
  {
    QPainter p(&plain);
    shared.Paint(p, 1, QPointF());
  }
  EXPECT_EQ(Paint(ours), plain);
  EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u}), ours.FrameStipple());
}

}  // namespace
}  // namespace idsnap::print
