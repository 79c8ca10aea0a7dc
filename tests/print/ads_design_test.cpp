// The advertising block: its design file, the block drawn from it, the kept
// block, and where the print page puts it.
#include "print/ads_design.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>

#include "foundation/project_file.h"
#include "print/template_list.h"
#include "print_page_fixture.h"

namespace idsnap::print::test {
namespace {

// Every test gets a temporary folder, a Russian default locale and a clock fixed at 15:42:10. The
// locale decides how %date% and %time% are spelled, so the expected strings below hold only with
// it.
class AdsDesignTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    program_ = TempPath(QStringLiteral("program/"));
    file_ = TempPath(QStringLiteral("Ads.data"));
  }
  // Loads from file_. program_ is the folder the default logo path is built from, and the font
  // family is the system default.
  AdsDesign Load() const { return AdsDesign::Load(file_, program_, QFont().family()); }

  // The fake clock that RenderAds and AdsRenderer read. Tests move it with Advance or Set.
  idsnap::test::ScopedClock clock_{QDateTime(QDate(2026, 12, 13), QTime(15, 42, 10))};
  QString program_, file_;
};

TEST_F(AdsDesignTest, NoFileOrADamagedOneGivesTheDefaults) {
  const AdsDesign d = Load();
  // A missing file yields exactly Defaults for the same program folder and font family.
  EXPECT_EQ(d, AdsDesign::Defaults(program_, QFont().family()));
  EXPECT_EQ(d.LogoFileName, program_ + QStringLiteral("Res/Images/Camera.png"));
  EXPECT_EQ(d.Text, QStringLiteral("Название фотосалона\r\nАдрес фотосалона\r\n%date%\r\n(%time%)"));
  EXPECT_EQ(d.Props, 3);
  EXPECT_EQ(d.FontSize, 48);
  EXPECT_TRUE(d.FontBold && d.FontItalic);
  EXPECT_EQ(d.FontColor, QColor(255, 128, 0));
  EXPECT_EQ(d.TextAlign, taCenter);
  // Props 3 is the default shape, a 1600 × 320 strip (5:1). An empty QImage stands for no logo.
  EXPECT_EQ(RenderAds(d, {}, clock_.now).size(), QSize(1600, 320));

  // Bytes that are not a project container must give the same value as a missing file.
  QFile f(file_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\x01\x02 no container here");
  f.close();
  EXPECT_EQ(Load(), d);
}

TEST_F(AdsDesignTest, FileRoundTripKeepsThePlaceholders) {
  AdsDesign d = Load();
  d.Align = AdsLayout::LogoBottom;
  d.Props = 0;
  d.Text = QStringLiteral("Фото %date% %time%");
  d.FontSize = 20;
  d.FontBold = false;
  d.FontUnderline = true;
  d.FontColor = QColor(10, 20, 30);
  d.TextAlign = taRightJustify;
  d.LogoRect = {1, 2, 300, 400};
  d.TextRect = {5, 6, 700, 800};
  ASSERT_EQ(d.Save(file_), FileOutcome::Done);
  // Reads the saved file directly. The root is named AdsProject, the text is stored with its
  // placeholders unresolved, and the colour is one integer with red in the low byte: 10 + 20·256 +
  // 30·65536 = 1971210.
  TProjectFile raw;
  raw.SetFileName(file_);
  raw.OpenFile(true);
  EXPECT_EQ(raw.GetRoot()->Name(), QStringLiteral("AdsProject"));
  EXPECT_EQ(raw.ReadString(nullptr, u"Text", {}), QStringLiteral("Фото %date% %time%"));
  EXPECT_EQ(raw.ReadInteger(nullptr, u"FontColor", 0), 10 | 20 << 8 | 30 << 16);
  // Closed before Load opens the same file again.
  raw.CloseFile();
  const AdsDesign back = Load();
  // Every field set above survives the save and load.
  EXPECT_EQ(back, d);
  // "Props" 0: a square block.
  EXPECT_EQ(RenderAds(back, {}, clock_.now).size(), QSize(1600, 1600));
  // Save creates no folders, so a path under a missing folder reports Missing.
  EXPECT_EQ(d.Save(TempPath(QStringLiteral("no/folder/Ads.data"))), FileOutcome::Missing);
}

TEST_F(AdsDesignTest, TheDateIsDrawnWhileTheTextKeepsItsPlaceholder) {
  AdsDesign d = Load();
  d.Text = QStringLiteral("%date% %time%");
  AdsDesign literal = d;
  // With the fixed clock and the Russian locale, %date% becomes day.month.year and %time% becomes
  // hours:minutes. The seconds (10) are dropped.
  literal.Text = QStringLiteral("13.12.2026 15:42");
  EXPECT_EQ(AdsTextAt(d.Text, clock_.now), literal.Text);
  const QImage withPlaceholders = RenderAds(d, {}, clock_.now);
  // Drawing resolves the placeholders the same way, so the two images match pixel for pixel. A day
  // later they differ, and d.Text is not rewritten.
  EXPECT_EQ(withPlaceholders, RenderAds(literal, {}, clock_.now));
  EXPECT_NE(withPlaceholders, RenderAds(d, {}, clock_.now.addDays(1)));
  EXPECT_EQ(d.Text, QStringLiteral("%date% %time%"));
  // Opaque, and the text in the design's colour.
  EXPECT_EQ(withPlaceholders.format(), QImage::Format_RGB32);
  // Looks for at least one pixel exactly in the default colour 255,128,0. Both loops stop at the
  // first hit.
  bool orange = false;
  for (int y = 0; y < withPlaceholders.height() && !orange; ++y)
    for (int x = 0; x < withPlaceholders.width() && !orange; ++x)
      orange = withPlaceholders.pixel(x, y) == qRgb(255, 128, 0);
  EXPECT_TRUE(orange);
}

TEST_F(AdsDesignTest, SizeButtonsStayInRange) {
  // The size buttons clamp to 8 at the bottom and 200 at the top. One step up from 48 lands on 52.
  EXPECT_EQ(AdsSizeDown(10), 8);
  EXPECT_EQ(AdsSizeDown(8), 8);
  EXPECT_EQ(AdsSizeUp(198), 200);
  EXPECT_EQ(AdsSizeUp(200), 200);
  EXPECT_EQ(AdsSizeUp(48), 52);
}

TEST_F(AdsDesignTest, LayoutsPlaceLogoAndText) {
  AdsDesign d = Load();
  // With margin 60, every layout leaves a 60-pixel gap between the logo box and the text box.
  // Left: the logo ends at 533 and the text starts at 593. Right: the logo starts at 1126 and the
  // text ends at 1066. Top: the text starts at 660 or below. Bottom: the text ends at 600 or
  // above.
  for (AdsLayout layout : {AdsLayout::LogoLeft, AdsLayout::LogoRight, AdsLayout::LogoTop, AdsLayout::LogoBottom}) {
    d.Align = layout;
    d.Props = 1;  // 1600 × 1200, m = 60
    // LayOutAds writes LogoRect and TextRect into d in place, so each pass overwrites the previous
    // layout.
    LayOutAds(d, 1600, 1200);
    switch (layout) {
      case AdsLayout::LogoLeft:
        EXPECT_EQ(d.LogoRect, (FloatRect{60, 60, 533, 1140}));
        EXPECT_EQ(d.TextRect.Left, 593);
        EXPECT_EQ(d.TextRect.Right, 1540);
        break;
      case AdsLayout::LogoRight:
        EXPECT_EQ(d.LogoRect, (FloatRect{1126, 60, 1540, 1140}));
        EXPECT_EQ(d.TextRect.Right, 1066);
        break;
      case AdsLayout::LogoTop:
        EXPECT_EQ(d.LogoRect, (FloatRect{60, 60, 1540, 600}));
        EXPECT_GE(d.TextRect.Top, 660);
        break;
      case AdsLayout::LogoBottom:
        EXPECT_EQ(d.LogoRect, (FloatRect{60, 660, 1540, 1140}));
        EXPECT_LE(d.TextRect.Bottom, 600);
        break;
    }
    // In every layout the text box keeps a positive height.
    EXPECT_GT(d.TextRect.Height(), 0);
  }
}

TEST_F(AdsDesignTest, LogosThatAreNoPictures) {
  // A path that does not exist, or a file that is not an image, gives a null QImage rather than an
  // error.
  EXPECT_TRUE(LoadAdsLogo(QStringLiteral("C:\\Program Files\\Studio\\logo.png")).isNull());
  EXPECT_TRUE(LoadAdsLogo(TempPath(QStringLiteral("missing.png"))).isNull());
  QFile text(TempPath(QStringLiteral("logo.png")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some text, not a picture");
  text.close();
  EXPECT_TRUE(LoadAdsLogo(text.fileName()).isNull());
  // A 40 × 20 red image, so the logo is 2:1.
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(TempPath(QStringLiteral("red.png"))));
  const QImage logo = LoadAdsLogo(TempPath(QStringLiteral("red.png")));
  ASSERT_FALSE(logo.isNull());
  AdsDesign d = Load();
  // The text is cleared, so any pixel outside the logo should stay white.
  d.Text.clear();
  const QImage block = RenderAds(d, logo, clock_.now);
  // Left layout on 1600 × 320: the logo box (16, 16)-(533, 304) holds a 2:1 logo centred.
  EXPECT_EQ(block.pixel(274, 160), qRgb(255, 0, 0));
  EXPECT_EQ(block.pixel(1200, 160), qRgb(255, 255, 255));
}

// AdsRenderer reads the design from the file and counts its draws. Block redraws only when the
// clock's minute changes or the file changes.
TEST_F(AdsDesignTest, TheBlockIsKeptWhileNothingChanges) {
  AdsDesign d = Load();
  // Without a logo path no image file is read.
  d.LogoFileName.clear();
  ASSERT_EQ(d.Save(file_), FileOutcome::Done);
  AdsRenderer renderer(file_, program_, clock_);
  const QImage first = renderer.Block();
  EXPECT_EQ(first.format(), QImage::Format_ARGB32);
  // The corner is opaque white.
  EXPECT_EQ(first.pixel(0, 0), 0xFFFFFFFFu);
  renderer.Block();
  EXPECT_EQ(renderer.Renders(), 1);
  clock_.Advance(20 * 1000);  // 15:42:30, the same minute
  renderer.Block();
  EXPECT_EQ(renderer.Renders(), 1);
  // 40 more seconds reach 15:43:10, a new minute, so Block draws again.
  clock_.Advance(40 * 1000);
  renderer.Block();
  EXPECT_EQ(renderer.Renders(), 2);
  d.Props = 0;
  ASSERT_EQ(d.Save(file_), FileOutcome::Done);
  // Props 0 is saved, then the modification time is set five seconds ahead so it differs from the
  // one read before. The next Block reloads and draws the 1600 × 1600 square.
  QFile f(file_);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_EQ(renderer.Block().size(), QSize(1600, 1600));
  EXPECT_EQ(renderer.Renders(), 3);
}

// --- Placement ---------------------------------------------------------------------------

TEST(AdsPlacement, CandidatesAndTurns) {
  // One row of four photos at the top of an A4 sheet at 300 dpi: below it,
  // centred.
  const Rect a4{47, 47, 2433, 3461};
  // Four 300 × 400 photos starting at 71, each 372 apart (a 72-pixel gap).
  std::vector<Rect> row;
  for (int i = 0; i < 4; ++i) row.push_back({71 + i * 372, 71, 371 + i * 372, 471});
  // PlaceAds takes the block's width and height, the area, the two gaps, every photo and the last
  // photo. It returns an optional placement with Candidate, Turned and the rectangle R.
  auto below = PlaceAds(1600, 320, a4, 24, 24, row, row.back());
  ASSERT_TRUE(below);
  EXPECT_EQ(below->Candidate, 1);
  EXPECT_FALSE(below->Turned);
  // The top is 48 below the row's bottom at 471, matching the two 24-pixel gaps added together.
  EXPECT_EQ(below->R.Top, 471 + 48);
  // The margins left and right inside the sheet differ by at most one pixel.
  EXPECT_LE(std::abs((below->R.Left - a4.Left) - (a4.Right - below->R.Right)), 1);

  // A tall narrow area right of one column: the block turns.
  const Rect area{0, 0, 1000, 3000};
  // Six 300 × 400 photos stacked in a column 300 wide, each 500 apart.
  std::vector<Rect> column;
  for (int i = 0; i < 6; ++i) column.push_back({0, i * 500, 300, i * 500 + 400});
  auto turned = PlaceAds(1600, 320, area, 24, 24, column, column.back());
  ASSERT_TRUE(turned);
  EXPECT_TRUE(turned->Turned);
  EXPECT_EQ(turned->Candidate, 2);
  // Left = 300 + 48, beside the column. Turned, the 5:1 block is five times taller than it is
  // wide.
  EXPECT_EQ(turned->R.Left, 348);
  EXPECT_EQ(turned->R.Width() * 5, turned->R.Height());

  // A last photo beyond the area's right and bottom: its places have
  // negative sides and must not win by their product.
  const Rect small{0, 0, 1000, 1000};
  const std::vector<Rect> outside = {{1200, 1200, 1500, 1600}};
  auto none = PlaceAds(1600, 320, small, 24, 24, outside, outside.back());
  // Either nothing is placed or the candidate below wins. The negative-sided places never do.
  EXPECT_TRUE(!none || none->Candidate == 1);
  // A block of width zero gets no placement.
  EXPECT_FALSE(PlaceAds(0, 320, small, 24, 24, outside, outside.back()));
}

// The print page with a block.
class AdsOnSheetTest : public PrintPageTest {
 protected:
  // The clock starts 30 seconds before midnight so the save test can cross into the next day. The
  // design has no logo, no program folder and only %date% as text.
  void SetUp() override {
    PrintPageTest::SetUp();
    clock_.Set(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 30)));
    design_ = TempPath(QStringLiteral("Ads.data"));
    AdsDesign d = AdsDesign::Load(design_, QString(), QFont().family());
    d.LogoFileName.clear();
    d.Text = QStringLiteral("%date%");
    ASSERT_EQ(d.Save(design_), FileOutcome::Done);
    // actions_ gets a raw pointer, and ads_ keeps ownership of the renderer.
    ads_ = std::make_unique<AdsRenderer>(design_, QString(), clock_);
    actions_->SetAdsRenderer(ads_.get());
  }
  // Detaches before the base teardown so actions_ holds no pointer to the renderer that ads_ frees
  // with the fixture.
  void TearDown() override {
    actions_->SetAdsRenderer(nullptr);
    PrintPageTest::TearDown();
  }
  // Walks every layer of the view and keeps only the AdsLayer ones.
  std::vector<AdsLayer*> AdLayers() const {
    std::vector<AdsLayer*> out;
    for (int i = 0; i < View().Layers().Count(); ++i)
      if (auto* l = dynamic_cast<AdsLayer*>(View().Layers().At(i))) out.push_back(l);
    return out;
  }
  // Sets the check box first, because ShowPrintPage reads it while laying out the page.
  void Layout(bool ads) {
    form_.state.Ads = ads;
    actions_->ShowPrintPage(true, true, false, false);
  }

  idsnap::test::ScopedClock clock_;
  QString design_;
  std::unique_ptr<AdsRenderer> ads_;
};

TEST_F(AdsOnSheetTest, OnlyWithTheCheckBoxAndPhotosOnPageZero) {
  Layout(false);
  EXPECT_TRUE(AdLayers().empty());
  Layout(true);
  ASSERT_EQ(AdLayers().size(), 1u);
  EXPECT_TRUE(actions_->FoundAds());
  EXPECT_TRUE(form_.state.Ads);
  // Four photos in one row of A4: below them, unturned.
  const AdsLayer* ad = AdLayers()[0];
  // Unturned, with the bitmap at the renderer's 1600-pixel width.
  EXPECT_EQ(ad->Turns, 0);
  EXPECT_EQ(ad->Bitmap().Width(), 1600);
  // The block sits below the first photo, which is 400 high.
  EXPECT_GT(ad->Location().top(), Positions()[0].Y + 400);
  // A layout again replaces the block.
  actions_->ShowPrintPage(true, true, false, false);
  EXPECT_EQ(AdLayers().size(), 1u);

  // Clears the page and regenerates it with no photos, so AddAds finds nowhere to put the block.
  actions_->Clear();
  Manager().GeneratePages(-1);
  Manager().UpdPage(0, &View(), false);
  actions_->AddAds();
  EXPECT_TRUE(AdLayers().empty()) << "an empty page gets no block";
}

TEST_F(AdsOnSheetTest, ATemplateWithABlockPutsItOnItsOwnPlaceScaledLikeItsPhotos) {
  // One template per case: its dpi, the expected place on the 300-dpi sheet, and the expected
  // position of the second photo.
  struct Case {
    int dpi;  // the template's; the sheet is at 300
    QRectF place;
    TPoint secondPhoto;
  };
  // AdsRect is the same in both cases. At 300 dpi the place equals AdsRect. At 600 dpi every
  // coordinate halves: (100, 3000)-(900, 3160) becomes (50, 1500)-(450, 1580), and the second
  // photo at top 500, left 100 becomes 250, 50.
  for (const Case& c : {Case{300, QRectF(QPointF(100, 3000), QPointF(900, 3160)), {500, 100}},
                        Case{600, QRectF(QPointF(50, 1500), QPointF(450, 1580)), {250, 50}}}) {
    TTemplate t;
    t.DPI = c.dpi;
    t.UseADS = true;
    t.AdsRect = {100, 3000, 900, 3160};
    // Two photo slots, 400 apart down the page.
    for (int i = 0; i < 2; ++i) {
      TTemplatePhotos slot;
      slot.PhotoFormat = format_;
      slot.ImageTop = 100 + 400 * i;
      slot.ImageLeft = 100;
      t.TemplatePhotos.push_back(slot);
    }
    // Replaces the list so that template 0 is this one.
    templates_.templates = {t};
    form_.state.Ads = true;
    actions_->SetTemplateApplyed(true);
    actions_->SetTemplateNum(0);
    // The images are generated first, then AddAds puts the block at the template's own rectangle.
    actions_->GenerateTemplateImages(templates_.templates[0], true);
    actions_->AddAds();
    ASSERT_EQ(AdLayers().size(), 1u) << c.dpi;
    EXPECT_EQ(AdLayers()[0]->Location(), c.place) << c.dpi;
    EXPECT_EQ(Positions()[1], c.secondPhoto) << c.dpi;
  }
}

TEST_F(AdsOnSheetTest, UpdateAdsUnturnsIntoTheSamePlace) {
  Layout(true);
  AdsLayer* ad = AdLayers()[0];
  // The block must be selected for RotateImage to turn it.
  actions_->PageEditor()->SetSelection(ad);
  actions_->RotateImage(90);
  ASSERT_EQ(ad->Turns, 1);
  // A quarter turn leaves the bitmap 320 wide.
  ASSERT_EQ(ad->Bitmap().Width(), 320);
  const QRectF turnedPlace = ad->Location();
  // UpdateAds redraws the block unturned. The new rectangle fits inside the turned place within
  // half a pixel, shares its horizontal centre and keeps 5:1. The same layer object stays
  // selected.
  actions_->UpdateAds();
  EXPECT_EQ(ad->Turns, 0);
  EXPECT_EQ(ad->Bitmap().Width(), 1600);
  const QRectF r = ad->Location();
  EXPECT_TRUE(turnedPlace.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r));
  EXPECT_NEAR(r.center().x(), turnedPlace.center().x(), 0.5);
  EXPECT_NEAR(r.width() / r.height(), 5.0, 0.05);
  EXPECT_EQ(actions_->PageEditor()->Selection(), ad);
}

TEST_F(AdsOnSheetTest, ASheetSavedAfterMidnightCarriesTheNewDate) {
  Layout(true);
  const QRectF place = AdLayers()[0]->Location();
  const QImage before = AdLayers()[0]->Bitmap().Image();
  // Now past midnight.
  clock_.Set(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 30)));
  // Saving redraws the block with the new date before writing the file, and leaves its place as it
  // was.
  ASSERT_TRUE(actions_->SavePageToFile(TempPath(QStringLiteral("sheet.png")), false));
  ASSERT_EQ(AdLayers().size(), 1u);
  EXPECT_EQ(AdLayers()[0]->Location(), place);
  EXPECT_NE(AdLayers()[0]->Bitmap().Image(), before);
  EXPECT_EQ(AdLayers()[0]->Bitmap().Image(), ads_->Block());
  AdsDesign d = AdsDesign::Load(design_, QString(), QFont().family());
  // The block equals a fresh RenderAds of the saved design, once converted to ARGB32.
  EXPECT_EQ(AdLayers()[0]->Bitmap().Image(), RenderAds(d, {}, clock_.now).convertToFormat(QImage::Format_ARGB32));
}

TEST_F(AdsOnSheetTest, TheTemplateRendererTakesTheBlock) {
  Layout(true);
  const QRectF place = AdLayers()[0]->Location();
  // A separate template list in the temporary folder, with its own renderer.
  TTemplateList list(TempPath(QStringLiteral("Templates/")));
  list.InitTemplateCreator(TempPath(QStringLiteral("program/")));
  // Prepares the renderer, draws page 0 into its own view and adds the block there. GetAdsLocation
  // must then report the same rectangle as the print page.
  actions_->PrepareTemplateRenderer(*list.Renderer());
  list.Renderer()->Manager->UpdPage(0, &list.Renderer()->View, false);
  actions_->AddTemplateAds(*list.Renderer());
  const FloatRect where = actions_->GetAdsLocation(list.Renderer()->View);
  EXPECT_EQ(where, (FloatRect{place.left(), place.top(), place.right(), place.bottom()}));
  // Closes the creator opened by InitTemplateCreator.
  list.FinalTemplateCreator();
}

}  // namespace
}  // namespace idsnap::print::test
