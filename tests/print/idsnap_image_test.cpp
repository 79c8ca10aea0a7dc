/*
 * Tests for TIdsnapImage, which shows a project's document photo on a print sheet. One group
 * checks how a set angle is stored and turns the photo into a bitmap the image owns. Another
 * checks how an own format is cut from the project's source, keeps the turn, and is carried over
 * by Assign. The MarksTest fixture then renders a one-image, one-page sheet and measures the
 * classic ticks, crosses and frame by counting pixel runs. The helpers convert between Bitmap32
 * and rows of pixels and turn rows clockwise, which gives each expected picture.
 */
#include "print/idsnap_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "photo/idsnap_project.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

constexpr QRgb kBlack = 0xFF000000u;
// Marks are painted in this colour on screen and in black when the sheet is rendered.
constexpr QRgb kGreyMark = TIdsnapImage::kScreenMarkerColor;
constexpr QRgb kWhite = 0xFFFFFFFFu;
// Flat fill of the MarksTest photo, so any photo pixel can be told apart from marks and sheet.
constexpr uint32_t kPhotoColour = 0xFF3366CCu;

// Rows of pixels, top first.
using Pixels = std::vector<std::vector<uint32_t>>;

// Width is taken from the first row, so rows must be non-empty and all of one length.
Bitmap32 FromRows(const Pixels& rows) {
  Bitmap32 b(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, rows[size_t(y)][size_t(x)]);
  return b;
}

// A null bitmap gives no rows, so an image without a bitmap of its own compares equal to an empty
// picture.
Pixels Rows(const Bitmap32* b) {
  Pixels rows;
  if (!b) return rows;
  for (int y = 0; y < b->Height(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < b->Width(); ++x) rows.back().push_back(b->Pixel(x, y));
  }
  return rows;
}

// The picture turned by quarter turns clockwise, pixel by pixel.
Pixels TurnedRows(const Pixels& rows, int quarters) {
  // Each turn sends (x, y) to column h-1-y of row x and swaps the width and height: kAsymmetric, 3
  // × 2, turned once becomes 2 × 3 with top row d a.
  Pixels out = rows;
  for (int q = 0; q < quarters; ++q) {
    const size_t h = out.size(), w = out[0].size();
    Pixels next(w, std::vector<uint32_t>(h));
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x) next[x][h - 1 - y] = out[y][x];
    out = std::move(next);
  }
  return out;
}

// a b c / d e f: every turn and mirror tells itself apart.
const Pixels kAsymmetric = {{0xFF000001u, 0xFF000002u, 0xFF000003u}, {0xFF000004u, 0xFF000005u, 0xFF000006u}};

// The borders and front size are fixed, so formats differ only in size and name.
TFormatInfo PixelFormat(float w, float h, const char* name) {
  TFormatInfo f;
  f.Id = 1;
  f.Name = name;
  f.Units = unPixels;
  f.W = w, f.H = h, f.BorderTop = 20, f.BorderBottom = 40, f.FrontSize = 30;
  return f;
}

class IdsnapImageTest : public idsnap::test::TempDirTest {
 protected:
  // Settings are reset on both sides so that a flag a test sets, such as SpaceMarkers, cannot leak
  // into the next test.
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  // The project's document photo as last computed, and its cut.
  static void SetPhoto(TIdsnapProject& p, const Bitmap32& photo) {
    *p.FinalBitmapLink() = photo;
    // The cropper's result is set as well, because the unturned size read back later (3 × 2) is
    // the cut's.
    p.Croper().DstBitmap() = photo;
  }
  // A source every cut can be made from: each pixel tells where it lies.
  static void MakeCuttable(TIdsnapProject& p) {
    // Red holds the low byte of x, green the high bits of x and y, blue the low byte of y: (300,
    // 10) gives red 44, green 1, blue 10.
    Bitmap32 source(450, 300);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 450; ++x) source.SetPixel(x, y, Argb(255, x & 0xFF, (x >> 8) | ((y >> 8) << 4), y & 0xFF));
    p.ReplaceSrcBitmap(source);
    p.SetFormat(PixelFormat(120, 160, "own"));
    TCropInfo m;
    // Eye and border marks let GetBitmap cut a photo for any format from this source.
    m.LeftEye = {200, 100}, m.RightEye = {250, 100};
    m.TopBorder = 20, m.BottomBorder = 120, m.CenterX = 225;
    p.SetPreviewCropInfo(m);
  }

  idsnap::test::ScopedScreenInfo screen_;  // 1920 × 1080
};

TEST_F(IdsnapImageTest, AnglesReduceAndTurnTheProjectsPhoto) {
  TIdsnapProject p;
  SetPhoto(p, FromRows(kAsymmetric));
  struct Case {
    int32_t value, stored, quarters;
  };
  // The stored angle is the value brought into 0–359, and the photo turns only on multiples of 90:
  // -450 becomes 270, three quarter turns; 45 is kept but turns nothing.
  for (const Case& c : {Case{90, 90, 1}, Case{-90, 270, 3}, Case{180, 180, 2}, Case{450, 90, 1}, Case{-450, 270, 3},
                        Case{270, 270, 3}, Case{45, 45, 0}}) {
    TIdsnapImage image;
    image.SetIdsnap(&p);
    image.SetAngle(c.value);
    EXPECT_EQ(image.Angle(), c.stored) << c.value;
    EXPECT_EQ(Rows(image.Bitmap32()), TurnedRows(kAsymmetric, c.quarters)) << c.value;
    const TPoint size = image.GetSize();
    // An odd number of quarter turns swaps the sides, so the 3-wide photo becomes 2 wide.
    EXPECT_EQ(size.X, c.quarters % 2 ? 2 : 3) << c.value;
  }
  // Turned back, the picture lets go of its own bitmap.
  TIdsnapImage image;
  image.SetIdsnap(&p);
  EXPECT_EQ(image.Bitmap32(), nullptr);
  EXPECT_EQ(image.GetSize(), (TPoint{3, 2})) << "the project's cut";
  image.SetAngle(90);
  // 360 comes back to 0 and the image drops its own bitmap again.
  image.SetAngle(360);
  EXPECT_EQ(image.Angle(), 0);
  EXPECT_EQ(image.Bitmap32(), nullptr);

  // Without a project there is no size, and turning changes nothing.
  TIdsnapImage alone;
  EXPECT_EQ(alone.GetSize(), (TPoint{0, 0}));
  alone.SetAngle(90);
  EXPECT_EQ(alone.GetSize(), (TPoint{0, 0}));
}

TEST_F(IdsnapImageTest, OwnFormatsAreCutFromTheProjectAndKeepTheTurn) {
  TIdsnapProject p;
  MakeCuttable(p);
  const TFormatInfo first = PixelFormat(120, 160, "first");
  const TFormatInfo second = PixelFormat(100, 150, "second");
  // The expected photos come straight from the project, one for each format, 160 and 150 rows
  // tall.
  const Pixels firstPhoto = Rows(p.GetBitmap(&first).get());
  const Pixels secondPhoto = Rows(p.GetBitmap(&second).get());
  ASSERT_EQ(firstPhoto.size(), 160u);
  ASSERT_EQ(secondPhoto.size(), 150u);
  ASSERT_TRUE(p.FinalBitmap());

  TIdsnapImage image;
  image.SetIdsnap(&p);
  image.SetAngle(90);
  image.SetFormatInfo(&first);
  EXPECT_EQ(image.Angle(), 90);
  EXPECT_EQ(image.FormatInfo(), first);
  EXPECT_EQ(Rows(image.Bitmap32()), TurnedRows(firstPhoto, 1));
  // The 120 × 160 format turned once is 160 wide and 120 tall.
  EXPECT_EQ(image.GetSize(), (TPoint{160, 120}));

  image.SetFormatInfo(&second);
  EXPECT_EQ(Rows(image.Bitmap32()), TurnedRows(secondPhoto, 1)) << "the new format's photo, turned";
  image.SetAngle(180);
  // The 180 turn is applied to the unturned cut, not on top of the 90 turn.
  EXPECT_EQ(Rows(image.Bitmap32()), TurnedRows(secondPhoto, 2)) << "turned back before the new turn";
  image.SetAngle(0);
  EXPECT_EQ(Rows(image.Bitmap32()), secondPhoto) << "an own format keeps its bitmap unturned";

  // A copy takes the format cut anew from the same project, and the turn.
  image.SetAngle(270);
  image.SetPosition({5, 6});
  image.SetPagePosition(ipLeft | ipBottom);
  image.SetScaleX(0.5f);
  TIdsnapImage copy;
  copy.Assign(&image);
  EXPECT_EQ(copy.Idsnap(), &p);
  EXPECT_EQ(copy.FormatInfo(), second);
  EXPECT_EQ(copy.Angle(), 270);
  EXPECT_EQ(Rows(copy.Bitmap32()), Rows(image.Bitmap32()));
  // The copy holds its own bitmap: equal pixels, a different pointer.
  EXPECT_NE(copy.Bitmap32(), image.Bitmap32());
  EXPECT_EQ(copy.Position(), (TPoint{5, 6}));
  EXPECT_EQ(copy.PagePosition(), TImagePagePos(ipLeft | ipBottom));
  EXPECT_EQ(copy.ScaleX(), 0.5f);
  copy.Assign(nullptr);

  // Clearing the format also resets the angle and drops the bitmap.
  image.SetFormatInfo(nullptr);
  EXPECT_EQ(image.Angle(), 0);
  EXPECT_TRUE(image.FormatInfo().Name.isEmpty());
  EXPECT_EQ(image.Bitmap32(), nullptr);

  // A project with no photo to cut: no own format, no turn.
  TIdsnapProject empty;
  TIdsnapImage other;
  other.SetIdsnap(&empty);
  other.SetAngle(90);
  other.SetFormatInfo(&first);
  EXPECT_EQ(other.Angle(), 0);
  EXPECT_TRUE(other.FormatInfo().Name.isEmpty());
  EXPECT_EQ(other.Bitmap32(), nullptr);
  // The template renderer cuts from the project it names.
  other.SetTemplateFormatInfo(&first, &p);
  EXPECT_EQ(other.FormatInfo(), first);
  EXPECT_EQ(Rows(other.Bitmap32()), firstPhoto);
  EXPECT_EQ(other.Idsnap(), &empty);
}

// A 100 × 100 photo at (1000, 1000) of a 100 × 100 mm sheet at 600 dpi
// (2362 pixels a side), on page 0 with all four outer edges.
class MarksTest : public IdsnapImageTest {
 protected:
  // The manager owns the image, so a raw pointer is kept before the move; the image is added to
  // the manager's list and then to a new page 0.
  void SetUp() override {
    IdsnapImageTest::SetUp();
    manager_.PageSettings().PageW = manager_.PageSettings().PageH = 100;
    Bitmap32 photo(100, 100);
    photo.Clear(kPhotoColour);
    SetPhoto(project_, photo);
    auto image = std::make_unique<TIdsnapImage>();
    image_ = image.get();
    image_->SetIdsnap(&project_);
    image_->SetPosition({1000, 1000});
    image_->SetPagePosition(ipLeft | ipTop | ipRight | ipBottom);
    manager_.AddImage(std::move(image));
    manager_.GetPage(manager_.AddPage())->Add(image_);
  }
  // The sheet rendered at full size with the marks of that type.
  void Render(TMarkerType type) {
    // UpdPage must run before DrawPage so that the page takes up the marker type just set.
    manager_.PageSettings().MarkerType = type;
    manager_.UpdPage(0, &view_, false);
    ASSERT_TRUE(manager_.DrawPage(0, &view_, &renderer_, false));
  }
  QRgb At(int x, int y) const { return renderer_.Image().pixel(x, y); }
  // Pixels of `colour` from (x, y) on in the direction, until another colour.
  int Run(const QImage& img, int x, int y, int dx, int dy, QRgb colour) const {
    int n = 0;
    while (x >= 0 && y >= 0 && x < img.width() && y < img.height() && img.pixel(x, y) == colour) ++n, x += dx, y += dy;
    return n;
  }
  int Run(int x, int y, int dx, int dy) const { return Run(renderer_.Image(), x, y, dx, dy, kBlack); }

  TIdsnapProject project_;
  TPrintManager manager_;
  TIdsnapImage* image_ = nullptr;
  SheetView view_;
  SheetRenderer renderer_;
};

TEST_F(MarksTest, ClassicTicksContinueTheOuterEdges) {
  Render(mtClassic);
  // L = 94, T = 31: each tick covers the 63 pixels 94 down to 32 away.
  struct Tick {
    const char* what;
    int x, y, dx, dy;  // the far end, walking towards the photo
  };
  for (const Tick& t : {Tick{"left at top", 906, 1000, 1, 0}, Tick{"left at bottom", 906, 1100, 1, 0},
                        Tick{"top at left", 1000, 906, 0, 1}, Tick{"top at right", 1100, 906, 0, 1},
                        Tick{"right at top", 1194, 1000, -1, 0}, Tick{"right at bottom", 1194, 1100, -1, 0},
                        Tick{"bottom at left", 1000, 1194, 0, -1}, Tick{"bottom at right", 1100, 1194, 0, -1}}) {
    // Both ends of the tick are checked: the pixel before it is white, and so is the pixel after
    // its 63rd, which leaves 31 (T) white pixels, 969 to 999, before the photo at 1000.
    EXPECT_EQ(Run(t.x, t.y, t.dx, t.dy), 63) << t.what;
    EXPECT_EQ(At(t.x - t.dx, t.y - t.dy), kWhite) << t.what;
    EXPECT_EQ(At(t.x + 63 * t.dx, t.y + 63 * t.dy), kWhite) << t.what;
  }
  // The photo fills 1000 to 1099 on both axes.
  EXPECT_EQ(At(1000, 1000), kPhotoColour);
  EXPECT_EQ(At(1099, 1099), kPhotoColour);

  // Only the edges the picture lies on.
  image_->SetPagePosition(ipTop);
  // With only the top edge set, ticks appear above the photo and nowhere else.
  Render(mtClassic);
  EXPECT_EQ(Run(1000, 906, 0, 1), 63);
  EXPECT_EQ(Run(906, 1000, 1, 0), 0);
  EXPECT_EQ(Run(1194, 1100, -1, 0), 0);

  // Room for the marks: the ticks stand the marker gap (2 mm) further out.
  ApplicationSettings().SpaceMarkers = true;
  image_->SetPagePosition(ipLeft);
  Render(mtClassic);
  // 2 mm at 600 dpi is 47 pixels, so the left tick begins 47 + 94 pixels left of the photo, at x
  // 859, on the row 47 above it.
  EXPECT_EQ(Run(1000 - 47 - 94, 1000 - 47, 1, 0), 63);
  EXPECT_EQ(Run(906, 1000, 1, 0), 0);
}

TEST_F(MarksTest, CrossesAndTheFrame) {
  Render(mtCross);
  for (const TPoint& c : {TPoint{1000, 1000}, TPoint{1100, 1000}, TPoint{1000, 1100}, TPoint{1100, 1100}}) {
    // Each corner gets a cross whose arms run 47 pixels on either side of the corner, 95 in all.
    EXPECT_EQ(Run(c.X, c.Y - 47, 0, 1), 95) << c.X << "," << c.Y;
    EXPECT_EQ(Run(c.X - 47, c.Y, 1, 0), 95) << c.X << "," << c.Y;
    EXPECT_NE(At(c.X, c.Y - 48), kBlack);
    EXPECT_NE(At(c.X - 48, c.Y), kBlack);
  }

  Render(mtLine);
  // The right side is drawn at x 1100, one pixel past the photo, so the top row gains that pixel,
  // while the bottom row stops at 1099.
  EXPECT_EQ(Run(1000, 1000, 1, 0), 101) << "the top side and the right side's first pixel";
  EXPECT_EQ(Run(1000, 1100, 1, 0), 100);
  EXPECT_EQ(Run(1000, 1000, 0, 1), 101);
  EXPECT_EQ(Run(1100, 1000, 0, 1), 100);
  EXPECT_EQ(At(1100, 1100), kWhite) << "the second point of every side is left out";
  EXPECT_EQ(At(999, 1000), kWhite);
  // The frame covers the photo's outer row and column, and the pixels inside keep the photo
  // colour.
  EXPECT_EQ(At(1001, 1001), kPhotoColour);
}

TEST_F(MarksTest, HandPlacedSheetsKeepOnlyTheFrame) {
  // With hand positions, classic ticks and crosses are dropped, the frame stays, and mtNone draws
  // nothing.
  manager_.SetHandPositions(true);
  Render(mtClassic);
  EXPECT_EQ(Run(906, 1000, 1, 0), 0);
  Render(mtCross);
  EXPECT_EQ(Run(1000, 953, 0, 1), 0);
  EXPECT_EQ(At(1000, 1000), kPhotoColour);
  Render(mtLine);
  EXPECT_EQ(Run(1000, 1100, 1, 0), 100);
  Render(mtNone);
  EXPECT_EQ(Run(1000, 1100, 1, 0), 0);
}

TEST_F(MarksTest, MarksAreGreyOnScreenAndShorterAtASmallerZoom) {
  manager_.PageSettings().MarkerType = mtClassic;
  manager_.UpdPage(0, &view_, false);
  ASSERT_TRUE(manager_.DrawPage(0, &view_, &renderer_, false));  // black while rendering only
  auto paint = [&](double scale) {
    QImage screen(1300, 1300, QImage::Format_RGB32);
    // The target starts black, so the white and grey pixels checked below come from view_'s
    // painting.
    screen.fill(Qt::black);
    QPainter painter(&screen);
    view_.Paint(painter, scale, QPointF(0, 0));
    return screen;
  };
  const QImage full = paint(1);
  // At full zoom the on-screen tick has the same 63 pixels as the rendered one, in grey.
  EXPECT_EQ(Run(full, 906, 1000, 1, 0, kGreyMark), 63);
  EXPECT_EQ(full.pixel(1000, 1000), kPhotoColour);
  // Half the zoom: k = 2, L = 47 made even 46, T = 15.
  const QImage half = paint(0.5);
  // The tick starts 46 pixels left of the photo and runs 46 - 15 = 31 pixels.
  EXPECT_EQ(Run(half, 500 - 46, 500, 1, 0, kGreyMark), 31);
  EXPECT_EQ(half.pixel(500 - 47, 500), kWhite);
  // The photo, 1000 to 1099 at full size, is 500 to 549 at half zoom.
  EXPECT_EQ(half.pixel(549, 549), kPhotoColour);
  EXPECT_EQ(half.pixel(550, 549), kWhite);
}

TEST_F(MarksTest, MarksAtTheSheetEdgeAreClipped) {
  image_->SetPosition({10, 10});
  Render(mtCross);
  // The upward arm would reach y = 10 - 47; clipped at 0 it covers 0 to 57, 58 pixels.
  EXPECT_EQ(Run(10, 0, 0, 1), 58);
  EXPECT_EQ(Run(0, 10, 1, 0), 58);
  // In the sheet's bottom-right corner the photo ends on the last pixel, 2361, and the marks
  // beyond it are cut off by the sheet's edge.
  image_->SetPosition({2362 - 100, 2362 - 100});
  Render(mtClassic);
  EXPECT_EQ(At(2361, 2361), kPhotoColour);
}

TEST_F(MarksTest, WithoutAProjectOrRoomOnlyWhatCanBePainted) {
  image_->SetIdsnap(nullptr);
  Render(mtLine);
  EXPECT_EQ(At(1000, 1000), kWhite) << "no project: nothing at all";

  image_->SetIdsnap(&project_);
  QImage target(50, 50, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    image_->OnFinalPaint(painter, Rect{10, 10, 10, 30});  // no width: no photo, no marks
    image_->OnPreviewPaint(painter, Rect{20, 20, 30, 30});
  }
  // The final paint left the target untouched.
  EXPECT_EQ(target.pixel(10, 10), kWhite);
  EXPECT_EQ(target.pixel(20, 20), kGreyMark) << "the frame in the screen colour";
  EXPECT_EQ(target.pixel(21, 21), kPhotoColour);
}

}  // namespace
}  // namespace idsnap::print
