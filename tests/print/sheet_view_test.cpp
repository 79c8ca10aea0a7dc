/*
 * Tests SheetView, the list of layers that holds a print sheet's pictures, and SheetRenderer, the
 * buffer TPrintManager::DrawPage paints a sheet into. UpdPage and ShowPage fill a view at the
 * sheet's full size or fitted into a 1200-pixel preview, and tie the page editor to it, so its
 * selection and rubber band are dropped whenever the layers are rebuilt. The renders are checked
 * pixel by pixel: a white sheet, grey placeholder pictures, locations scaled with halves rounded
 * to even, clipping to the used area with marker room, nearest-pixel bitmap stretching, and sheets
 * too large, empty or negative that are refused at once.
 */
#include "print/sheet_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "foundation/application_settings.h"
#include "print/print_sheet.h"
#include "print/rubberband_layer_ex.h"
#include "print_probes.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

using test::SizedImage;

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kGrey = TPrintImage::kPlaceholderColor;

class SheetViewTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  // A sheet of w × h pixels without margins or spacings.
  static void PixelSheet(TPrintManager& m, float w, float h) {
    TPageSettings& s = m.PageSettings();
    s.Units = unPixels;
    s.PageW = w;
    s.PageH = h;
    // Portrait follows the shape given, so each sheet keeps the width and height passed in.
    s.Portrait = w <= h;
    s.BorderLeft = s.BorderTop = s.BorderRight = s.BorderBottom = 0;
    s.BorderMarker = s.BorderBlocks = 0;
  }
  // A grey picture layer at the location.
  TImageLayer* Picture(SheetView& view, const QRectF& location) {
    // Layers keep only a pointer to their picture, so the fixture owns the pictures for the test's
    // whole length.
    pictures_.push_back(std::make_unique<SizedImage>(TPoint{1, 1}));
    TImageLayer* layer = view.Layers().Add<TImageLayer>(pictures_.back().get());
    layer->SetLocation(location);
    return layer;
  }
  static QRgb At(const SheetRenderer& r, int x, int y) { return r.Image().pixel(x, y); }

  std::vector<std::unique_ptr<TPrintImage>> pictures_;
};

TEST_F(SheetViewTest, PagesShowAtFullSizeOrFittedIntoThePreview) {
  TPrintManager m;
  TPageEditor editor;
  m.SetPageEditor(&editor);
  m.AddImage(std::make_unique<SizedImage>(TPoint{827, 1063}));
  m.AddImage(std::make_unique<SizedImage>(TPoint{827, 1063}));
  m.GeneratePages(-1);

  SheetView view;
  m.UpdPage(0, &view, false);
  // The default page is A4: 4961 × 7016 pixels, which is A4 at 600 dpi.
  EXPECT_EQ(view.Size(), QSize(4961, 7016));
  ASSERT_EQ(view.Layers().Count(), 2);
  auto* first = dynamic_cast<TImageLayer*>(view.Layers().At(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->PrintImage(), m.GetImage(0));
  EXPECT_TRUE(first->MouseEvents());
  const TPoint p = m.GetImage(0)->Position();
  EXPECT_EQ(first->Location(), QRectF(p.X, p.Y, 827, 1063));
  EXPECT_EQ(editor.Image32(), &view);
  EXPECT_EQ(editor.PrintManager(), &m);

  // A4 in the 1200 square: 849 × 1200, both scales kept on the pictures.
  m.UpdPage(0, &view, true);
  // 1200 × 4961 / 7016 is 848.5, giving 849 × 1200; each picture keeps both scale factors, and its
  // layer is its position and size times them.
  EXPECT_EQ(view.Size(), QSize(849, 1200));
  const double sx = 849.0 / 4961, sy = 1200.0 / 7016;
  EXPECT_FLOAT_EQ(m.GetImage(1)->ScaleX(), float(sx));
  EXPECT_FLOAT_EQ(m.GetImage(1)->ScaleY(), float(sy));
  const TPoint q = m.GetImage(1)->Position();
  const QRectF l = dynamic_cast<TImageLayer*>(view.Layers().At(1))->Location();
  EXPECT_DOUBLE_EQ(l.left(), q.X * sx);
  EXPECT_DOUBLE_EQ(l.bottom(), q.Y * sy + 1063 * sy);

  // No such page: an empty white sheet from UpdPage; ShowPage leaves the view.
  m.UpdPage(5, &view, false);
  EXPECT_EQ(view.Size(), QSize(4961, 7016));
  EXPECT_EQ(view.Layers().Count(), 0);
  m.UpdPage(0, &view, false);
  // Page 5 does not exist, so ShowPage leaves the two layers and the full size of page 0 in place.
  m.ShowPage(5, &view, true);
  EXPECT_EQ(view.Layers().Count(), 2);
  EXPECT_EQ(view.Size(), QSize(4961, 7016));

  int raised = 0;
  m.OnHandPosition = [&](TPrintManager*) { ++raised; };
  m.ShowPage(0, &view, true);
  // One ShowPage of a real page raises OnHandPosition twice here and leaves HandPositions false.
  EXPECT_EQ(raised, 2);
  EXPECT_FALSE(m.HandPositions());
  EXPECT_EQ(view.Size(), QSize(849, 1200));
  // UpdPage also takes a null view.
  m.UpdPage(0, nullptr, false);
}

TEST_F(SheetViewTest, ShowingAPageDropsTheEditorsSelectionAndBand) {
  TPrintManager m;
  TPageEditor editor;
  m.SetPageEditor(&editor);
  m.AddImage(std::make_unique<SizedImage>(TPoint{100, 100}));
  m.GeneratePages(-1);
  SheetView view;
  m.UpdPage(0, &view, false);
  auto* band = view.Layers().Add<TRubberbandLayerEx>();
  editor.SetRubLayer(band);
  int changes = 0;
  editor.OnChangeSelection = [&](TPageEditor* sender) {
    EXPECT_EQ(sender, &editor);
    ++changes;
  };
  auto* picture = dynamic_cast<PositionedLayer*>(view.Layers().At(0));
  editor.SetSelection(picture);
  EXPECT_EQ(band->ChildLayer(), picture);
  EXPECT_TRUE(band->Visible());
  EXPECT_EQ(view.Layers().IndexOf(band), 1) << "the band stays on top";
  // Selecting the band itself is ignored, and selecting the picture again is no change, so only
  // the first selection counts.
  editor.SetSelection(band);  // the band itself: nothing
  editor.SetSelection(picture);
  EXPECT_EQ(changes, 1);

  // Rebuilding the page clears the old layers, the band among them; the editor lets go of both and
  // reports one change.
  m.UpdPage(0, &view, false);
  EXPECT_EQ(editor.Selection(), nullptr);
  EXPECT_EQ(editor.RubLayer(), nullptr);
  EXPECT_EQ(view.Layers().Count(), 1) << "the band went with the old layers";
  EXPECT_EQ(changes, 2);

  // Deleting the picture frees its layer and the editor lets go of it; the
  // band made for the new selection stays, hidden and empty.
  editor.SetSelection(dynamic_cast<PositionedLayer*>(view.Layers().At(0)));
  ASSERT_NE(editor.RubLayer(), nullptr);
  m.DeleteImage(0, &view);
  // The one layer left is the band made for the new selection; the picture's layer is gone and
  // page 0 holds no images.
  EXPECT_EQ(view.Layers().Count(), 1);
  EXPECT_EQ(editor.Selection(), nullptr);
  EXPECT_FALSE(editor.RubLayer()->Visible());
  EXPECT_EQ(editor.RubLayer()->ChildLayer(), nullptr);
  EXPECT_EQ(m.GetPage(0)->GetCount(), 0);
}

TEST_F(SheetViewTest, OneListOfLayersPaintedOverAWhiteSheet) {
  LayerCollection shared;
  SheetView view(shared);
  view.SetSize(QSize(10, 10));
  Picture(view, QRectF(2, 2, 4, 4));
  EXPECT_EQ(shared.Count(), 1) << "the view's layers are the holder's";
  QImage target(30, 30, QImage::Format_RGB32);
  target.fill(Qt::black);
  {
    QPainter painter(&target);
    // At scale 2 and offset (5, 5) the 10 × 10 sheet covers target pixels 5 to 24, and the picture
    // at 2–6 covers 9 to 16.
    view.Paint(painter, 2, QPointF(5, 5));
  }
  EXPECT_EQ(target.pixel(4, 4), qRgb(0, 0, 0));
  EXPECT_EQ(target.pixel(5, 5), kWhite);
  EXPECT_EQ(target.pixel(24, 24), kWhite);
  EXPECT_EQ(target.pixel(25, 25), qRgb(0, 0, 0));
  EXPECT_EQ(target.pixel(9, 9), kGrey);  // (2, 2) × 2 + 5
  EXPECT_EQ(target.pixel(16, 16), kGrey);
  EXPECT_EQ(target.pixel(17, 17), kWhite);
  // Clear empties the shared list itself and the size along with it.
  view.Clear();
  EXPECT_EQ(shared.Count(), 0);
  EXPECT_TRUE(view.Size().isEmpty());
}

TEST_F(SheetViewTest, DrawPageRendersTheWhiteSheetIntoTheKeptBuffer) {
  TPrintManager m;
  m.AddImage(std::make_unique<SizedImage>(TPoint{827, 1063}));
  m.GeneratePages(-1);
  SheetView view;
  m.UpdPage(0, &view, false);
  SheetRenderer r;
  ASSERT_TRUE(m.DrawPage(0, &view, &r, false));
  EXPECT_EQ(r.Image().size(), QSize(4961, 7016));
  EXPECT_EQ(r.Image().format(), QImage::Format_RGB32);
  const TPoint p = m.GetImage(0)->Position();
  EXPECT_EQ(At(r, 0, 0), kWhite);
  EXPECT_EQ(At(r, 4960, 7015), kWhite);
  EXPECT_EQ(At(r, p.X, p.Y), kGrey);
  EXPECT_EQ(At(r, p.X + 826, p.Y + 1062), kGrey);
  EXPECT_EQ(At(r, p.X + 827, p.Y + 1062), kWhite);
  // The picture covers exactly 827 × 1063 pixels from its position; the first pixel past each end
  // is white.
  EXPECT_EQ(At(r, p.X - 1, p.Y), kWhite);

  const uchar* kept = r.Image().constBits();
  ASSERT_TRUE(m.DrawPage(0, &view, &r, false));
  // Rendering a sheet of the same size again reuses the buffer's memory.
  EXPECT_EQ(r.Image().constBits(), kept) << "the same size keeps the buffer";

  // A preview view renders the same sheet size; nothing else in the buffer
  // survives from the last render.
  m.GetImage(0)->SetPosition({0, 0});
  // The picture moves to the origin and the view becomes a preview, yet DrawPage renders at the
  // sheet's full size; the old spot comes out white, so the buffer was cleared first.
  m.UpdPage(0, &view, true);
  ASSERT_TRUE(m.DrawPage(0, &view, &r, false));
  EXPECT_EQ(r.Image().size(), QSize(4961, 7016));
  EXPECT_EQ(At(r, p.X + 800, p.Y + 1000), kWhite);
  EXPECT_EQ(At(r, 0, 0), kGrey);
}

TEST_F(SheetViewTest, LocationsScaleToTheSheetRoundingHalvesToEven) {
  TPrintManager m;
  PixelSheet(m, 100, 100);
  SheetView view;
  view.SetSize(QSize(40, 40));                              // 2.5 sheet pixels per view pixel
  Picture(view, QRectF(QPointF(1, 1), QPointF(3, 3)));      // 2.5 → 2, 7.5 → 8
  Picture(view, QRectF(QPointF(1.4, 30), QPointF(5, 31)));  // 3.5 → 4, 75, 12.5 → 12, 77.5 → 78
  SheetRenderer r;
  // Sheet 100 over view 40 scales by 2.5; the rounded ends are exclusive, so the first picture
  // covers pixels 2 to 7 and the second columns 4 to 11 of rows 75 to 77.
  ASSERT_TRUE(m.DrawPage(0, &view, &r, false));
  EXPECT_EQ(At(r, 1, 1), kWhite);
  EXPECT_EQ(At(r, 2, 2), kGrey);
  EXPECT_EQ(At(r, 7, 7), kGrey);
  EXPECT_EQ(At(r, 8, 8), kWhite);
  EXPECT_EQ(At(r, 3, 75), kWhite);
  EXPECT_EQ(At(r, 4, 75), kGrey);
  EXPECT_EQ(At(r, 11, 77), kGrey);
  EXPECT_EQ(At(r, 12, 77), kWhite);
  EXPECT_EQ(At(r, 4, 78), kWhite);
}

TEST_F(SheetViewTest, ClipKeepsTheUsedAreaWithItsMarkerRoom) {
  TPrintManager m;
  PixelSheet(m, 100, 100);
  m.PageSettings().BorderBlocks = 1;  // room e = 2 × 1
  SheetView view;
  view.SetSize(QSize(100, 100));
  Picture(view, QRectF(QPointF(90, 10), QPointF(100, 20)));
  // A hidden rubber band left at the corner paints nothing and counts nothing.
  auto* band = view.Layers().Add<RubberbandLayer>();
  band->SetLocation(QRectF(0, 0, 5, 5));
  band->SetVisible(false);
  SheetRenderer r;
  // The clip runs from 2 before the picture's left and top edges: x from 88 to the sheet's edge at
  // 100 (12 wide) and y from 8 to 22 (14 high).
  ASSERT_TRUE(m.DrawPage(0, &view, &r, true));
  // Right and bottom reach the sheet's edge, so the last column stays.
  EXPECT_EQ(r.Image().size(), QSize(12, 14));
  // Clip column 11 is sheet column 99, the picture's last; column 1 is sheet column 89, just left
  // of it.
  EXPECT_EQ(At(r, 11, 2), kGrey);
  EXPECT_EQ(At(r, 1, 2), kWhite);
  EXPECT_EQ(At(r, 2, 2), kGrey);
  // Clip row 12 is sheet row 20, the first row below the picture.
  EXPECT_EQ(At(r, 11, 12), kWhite);

  // Nothing painted: the clip leaves nothing.
  SheetView empty;
  empty.SetSize(QSize(100, 100));
  // With nothing painted a clipped render answers false and leaves the renderer empty; an
  // unclipped one still gives the whole white sheet.
  EXPECT_FALSE(m.DrawPage(0, &empty, &r, true));
  EXPECT_TRUE(r.Empty());
  EXPECT_TRUE(m.DrawPage(0, &empty, &r, false));
  EXPECT_EQ(r.Image().size(), QSize(100, 100));
}

TEST_F(SheetViewTest, BitmapLayersStretchByTheNearestPixel) {
  TPrintManager m;
  PixelSheet(m, 20, 20);
  SheetView view;
  view.SetSize(QSize(20, 20));
  Bitmap32 two(2, 1);
  two.SetPixel(0, 0, 0xFFFF0000u);
  two.SetPixel(1, 0, 0x000000FFu);  // drawn opaque: its alpha does not count
  auto* ad = view.Layers().Add<BitmapLayer>();
  ad->SetBitmap(two);
  ad->SetLocation(QRectF(10, 10, 4, 2));
  auto* emptyAd = view.Layers().Add<BitmapLayer>();
  emptyAd->SetLocation(QRectF(0, 0, 2, 2));
  SheetRenderer r;
  // With no marker room the clip is exactly the 4 × 2 stretched bitmap; each source pixel covers a
  // 2 × 2 block.
  ASSERT_TRUE(m.DrawPage(0, &view, &r, true));
  ASSERT_EQ(r.Image().size(), QSize(4, 2)) << "the empty bitmap layer counts nothing";
  EXPECT_EQ(At(r, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(r, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(At(r, 2, 0), 0xFF0000FFu);
  EXPECT_EQ(At(r, 3, 1), 0xFF0000FFu);
  // The render converts to a Bitmap32 with the same pixels.
  const Bitmap32 saved = r.ToBitmap32();
  EXPECT_EQ(saved.Width(), 4);
  EXPECT_EQ(saved.Pixel(3, 1), 0xFF0000FFu);
}

TEST_F(SheetViewTest, SheetsThatCannotBeMadeAnswerFalseAtOnce) {
  TPrintManager m;
  SheetView view;
  view.SetSize(QSize(10, 10));
  SheetRenderer r;
  PixelSheet(m, 10, 10);
  // A good render first, so the failures below must also empty an image that is already there.
  ASSERT_TRUE(m.DrawPage(0, &view, &r, false));

  struct Case {
    const char* what;
    float w, h;
  };
  for (const Case& c : {Case{"60000 pixels a side", 60000, 60000}, Case{"above the cap", 20001, 20000},
                        Case{"no width", 0, 100}, Case{"negative", -5, 100}}) {
    PixelSheet(m, c.w, c.h);
    // Each bad size answers false, and the renderer and its Bitmap32 copy are left empty.
    EXPECT_FALSE(m.DrawPage(0, &view, &r, false)) << c.what;
    EXPECT_TRUE(r.Empty()) << c.what;
    EXPECT_TRUE(r.ToBitmap32().Empty());
  }
  // A missing view or renderer answers false as well.
  EXPECT_FALSE(m.DrawPage(0, nullptr, &r, false));
  EXPECT_FALSE(m.DrawPage(0, &view, nullptr, false));
}

}  // namespace
}  // namespace idsnap::print
