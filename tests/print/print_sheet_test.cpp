/*
 * Tests TPrintManager's layout of a sheet with SizedImage pictures, which have a size and nothing
 * else. Each test adds pictures in order, calls GeneratePages, then checks positions, edge flags,
 * page membership or the maximum count per sheet. A template number of -1 flows pictures across
 * pages, -2 takes positions from the host's main sheet, a number of 0 or more takes a template's
 * slots from the host, and other numbers leave positions alone. SelectPaper and SetPageFormat turn
 * a paper into the manager's settings, and the list tests check that pictures and pages keep their
 * back references. SetUp and TearDown reset the global settings, so GlobalDPI and PhotoBorder
 * changes stay within one test.
 */
#include "print/print_sheet.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "print/sheet_view.h"
#include "print_probes.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

using test::SizedImage;

// A 35 x 45 mm photo at 600 dpi.
constexpr TPoint kPhoto{827, 1063};

class PrintSheetTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetApplicationSettings();
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  // Pictures of the given sizes, in order.
  static void Fill(TPrintManager& m, const std::vector<TPoint>& sizes) {
    // The manager takes ownership of each picture; the order of sizes is the order of indexes.
    for (const TPoint& s : sizes) m.AddImage(std::make_unique<SizedImage>(s));
  }
  static std::vector<TPoint> Photos(int n) { return std::vector<TPoint>(size_t(n), kPhoto); }
  static std::vector<TPoint> Positions(const TPrintManager& m) {
    std::vector<TPoint> out;
    for (int i = 0; i < m.GetImageCount(); ++i) out.push_back(m.GetImage(i)->Position());
    return out;
  }
  // One flag set per picture, in the manager's order, so a whole layout compares in one
  // expectation.
  static std::vector<TImagePagePos> Edges(const TPrintManager& m) {
    std::vector<TImagePagePos> out;
    for (int i = 0; i < m.GetImageCount(); ++i) out.push_back(m.GetImage(i)->PagePosition());
    return out;
  }
};

TEST_F(PrintSheetTest, FourPhotosShareTheFirstRowOfDefaultA4) {
  TPrintManager m;
  Fill(m, Photos(4));
  m.GeneratePages(-1);
  ASSERT_EQ(m.GetPageCount(), 1);
  EXPECT_EQ(m.GetPage(0)->GetCount(), 4);
  // G = M = 47: a step of 827 + 47 + 94; the row of 3825 centred, D = 474.
  EXPECT_EQ(Positions(m), (std::vector<TPoint>{{615, 141}, {1583, 141}, {2551, 141}, {3519, 141}}));
  using P = TImagePagePos;
  // The only row is both first and last, so every picture touches top and bottom; only the ends
  // get left and right.
  EXPECT_EQ(Edges(m), (std::vector<P>{P(ipLeft | ipTop | ipBottom), P(ipTop | ipBottom), P(ipTop | ipBottom),
                                      P(ipTop | ipBottom | ipRight)}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.GetImage(i)->GetPage(), m.GetPage(0));
  // Four columns of five rows on A4 make 20, which matches the 21st picture going to a second page
  // below.
  EXPECT_EQ(m.GetMaxImageCount(m.GetImage(0)), 20);
  // A null picture counts none rather than failing.
  EXPECT_EQ(m.GetMaxImageCount(nullptr), 0);
}

// The gap and the marker room alone would fit a huge count of pictures of
// no width or height on the sheet: they count none.
TEST_F(PrintSheetTest, APictureWithoutAreaCountsNone) {
  TPrintManager m;
  // Each size has a side that is zero or negative.
  Fill(m, {{0, 0}, {0, 1063}, {827, 0}, {-827, 1063}, {827, -1063}, {-40, -40}});
  for (int i = 0; i < m.GetImageCount(); ++i) EXPECT_EQ(m.GetMaxImageCount(m.GetImage(i)), 0) << "picture " << i;
}

TEST_F(PrintSheetTest, TheFlowFillsPagesOneAfterTheOther) {
  TPrintManager m;
  Fill(m, Photos(21));
  m.GeneratePages(-1);
  ASSERT_EQ(m.GetPageCount(), 2);
  EXPECT_EQ(m.GetPage(0)->GetCount(), 20);
  EXPECT_EQ(m.GetPage(1)->GetCount(), 1);
  // Row r starts at y = 141 + r × (1063 + 141).
  EXPECT_EQ(m.GetImage(19)->Position(), (TPoint{3519, 141 + 4 * 1204}));
  // A lone picture on its page is centred by its own width.
  EXPECT_EQ(m.GetImage(20)->Position(), (TPoint{94 + 47 + (4773 - 921) / 2, 141}));
  // No right flag, since the row still has room for a second picture of this width.
  EXPECT_EQ(m.GetImage(20)->PagePosition(), TImagePagePos(ipLeft | ipTop | ipBottom)) << "room for one more";
  EXPECT_EQ(m.FindOnPages(m.GetImage(20)), 1);

  // Zero margins allowed: no marker room, pictures G apart from the corner.
  ApplicationSettings().PhotoBorder = true;
  // PhotoBorder is read again by GeneratePages, so the same pictures are laid out anew without any
  // other change.
  m.GeneratePages(-1);
  EXPECT_EQ(m.GetPage(0)->GetCount(), 21);  // 5 columns of 6 rows
  EXPECT_EQ(m.GetMaxImageCount(m.GetImage(0)), 30);
  // (4773 − (4135 + 188)) / 2 = 450 / 2 = 225, the centring offset of five columns and four gaps.
  const int d = (4773 - (5 * 827 + 4 * 47)) / 2;
  EXPECT_EQ(m.GetImage(0)->Position(), (TPoint{94 + d, 94}));
  // Picture 6 is row 1, column 1: one step of 827 + 47 = 874 across and one of 1063 + 47 = 1110
  // down.
  EXPECT_EQ(m.GetImage(6)->Position(), (TPoint{94 + d + 874, 94 + 1110}));
}

TEST_F(PrintSheetTest, EdgeFlagsOfRowsAndTemplates) {
  using P = TImagePagePos;
  struct Case {
    const char* what;
    std::vector<TPoint> sizes;
    int templateNum;
    std::vector<P> edges;
  };
  // Each 3000-wide picture fills a row by itself, so both get left and right; the rows split top
  // and bottom.
  const std::vector<Case> cases = {
      {"a single first row, then a second",
       {{3000, 1000}, {3000, 1000}},
       -1,
       {P(ipLeft | ipTop | ipRight), P(ipLeft | ipBottom | ipRight)}},
      // The last row's second picture leaves room for one more of its width.
      {"a partial last row",
       Photos(6),
       -1,
       {P(ipLeft | ipTop), P(ipTop), P(ipTop), P(ipTop | ipRight), P(ipLeft | ipBottom), P(ipBottom)}},
      {"template mode", Photos(3), -2, {P(ipBottom), P(ipBottom), P(ipBottom)}},
      {"any other number places by hand", Photos(2), -5, {P(ipBottom), P(ipBottom)}},
  };
  for (const Case& c : cases) {
    TPrintManager m;
    Fill(m, c.sizes);
    m.GeneratePages(c.templateNum);
    EXPECT_EQ(m.GetPageCount(), 1) << c.what;
    EXPECT_EQ(Edges(m), c.edges) << c.what;
  }
}

TEST_F(PrintSheetTest, WhatCannotFitEndsTheLayout) {
  struct Case {
    const char* what;
    std::vector<TPoint> sizes;
    std::vector<int> onPage;  // the page of each picture, -1 none
  };
  // When a picture cannot fit, it and every picture after it stay off the pages (-1).
  const std::vector<Case> cases = {
      {"wider than the work area", {kPhoto, {4700, 100}, kPhoto}, {0, -1, -1}},
      {"taller than the work area", {kPhoto, {100, 6735}, kPhoto}, {0, -1, -1}},
      // Exactly the work area less the marker room fits.
      {"as large as the room", {{4679, 6734}, kPhoto}, {0, 1}},
      {"no size at all", {{0, 0}, {0, 0}}, {0, 0}},
  };
  for (const Case& c : cases) {
    TPrintManager m;
    Fill(m, c.sizes);
    m.GeneratePages(-1);
    for (int i = 0; i < m.GetImageCount(); ++i) EXPECT_EQ(m.FindOnPages(m.GetImage(i)), c.onPage[size_t(i)]) << c.what;
  }

  // Margins larger than the sheet: one empty page, nothing placed, no count.
  TPrintManager m;
  // A left margin larger than the sheet leaves no work area, yet one page is still made.
  m.PageSettings().BorderLeft = 300;
  Fill(m, {kPhoto, {0, 0}});
  m.GeneratePages(-1);
  EXPECT_EQ(m.GetPageCount(), 1);
  EXPECT_EQ(m.GetPage(0)->GetCount(), 0);
  EXPECT_EQ(m.GetMaxImageCount(m.GetImage(0)), 0);
  // With both sides of the work area negative, the count is clamped to 0.
  m.PageSettings().BorderTop = 400;  // both counts negative
  EXPECT_EQ(m.GetMaxImageCount(m.GetImage(0)), 0);

  // No pictures make no pages at all.
  TPrintManager none;
  none.GeneratePages(-1);
  EXPECT_EQ(none.GetPageCount(), 0);
}

// Fake host: template slots by number and main-sheet positions by index.
class Slots : public SlotPositionsHost {
 public:
  std::map<int, TemplateSlots> templates;
  std::vector<TPoint> main;
  std::optional<TemplateSlots> TemplateSlotsOf(int n) const override {
    const auto it = templates.find(n);
    return it == templates.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<TPoint> MainSheetPosition(int i) const override {
    // The size_t cast turns a negative index into a huge value, so it too yields nullopt.
    return size_t(i) < main.size() ? std::optional(main[size_t(i)]) : std::nullopt;
  }
};

TEST_F(PrintSheetTest, TemplatePositionsComeFromTheHostScaledToTheSheetsResolution) {
  Slots host;
  host.templates[0] = {{{100, 200}, {301, 303}}, 300};  // x in ImageTop, y in ImageLeft
  host.templates[1] = {{{100, 200}}, 0};                // no resolution: read as 600
  host.main = {{7, 8}};
  TPrintManager m;
  Fill(m, Photos(3));
  // Distinct starting positions show which pictures a layout moves.
  for (int i = 0; i < 3; ++i) m.GetImage(i)->SetPosition({-1, -i});

  m.GeneratePages(0);  // no host: the positions stay
  EXPECT_EQ(Positions(m), (std::vector<TPoint>{{-1, 0}, {-1, -1}, {-1, -2}}));

  m.SetSlotHost(&host);
  // The settings say 300 since the start; the sheet is still at 600.
  ApplicationSettings().GlobalDPI = 300;
  // The sheet is still at 600 dpi and the 300-dpi slots are doubled: (100, 200) becomes (200, 400)
  // and (301, 303) becomes (602, 606).
  m.GeneratePages(0);
  // A 300-dpi slot at 600 doubles; the picture beyond the slots keeps its place.
  EXPECT_EQ(Positions(m), (std::vector<TPoint>{{200, 400}, {602, 606}, {-1, -2}}));

  m.PageSettings().DPI = 300;
  // Template 1 has no resolution and is read as 600, so on a 300-dpi sheet (100, 200) halves to
  // (50, 100).
  m.GeneratePages(1);
  EXPECT_EQ(m.GetImage(0)->Position(), (TPoint{50, 100}));
  m.GetImage(0)->SetPosition({-1, 0});
  host.templates[1] = {{{301, 303}}, 600};
  m.GeneratePages(1);
  // 301 / 2 = 150.5 rounds to 150 and 303 / 2 = 151.5 rounds to 152, each to the even neighbour.
  EXPECT_EQ(m.GetImage(0)->Position(), (TPoint{150, 152})) << "halves to even";

  // Only index 0 has a main-sheet position; the other pictures keep where they were.
  m.GeneratePages(-2);
  EXPECT_EQ(Positions(m), (std::vector<TPoint>{{7, 8}, {602, 606}, {-1, -2}}));
  m.GeneratePages(7);  // no such template
  EXPECT_EQ(Positions(m), (std::vector<TPoint>{{7, 8}, {602, 606}, {-1, -2}}));
  // Even with no positions applied, all three pictures share the one page.
  EXPECT_EQ(m.GetPage(0)->GetCount(), 3);
}

TEST_F(PrintSheetTest, PaperFormatBecomesTheSettingsWithSpacingsInItsUnits) {
  TPrintManager m;
  TPageSettings& s = m.PageSettings();
  s.DPI = 300;
  s.MarkerType = mtLine;
  s.Tag = 2;
  s.BorderMarker = 25.4f;  // an inch
  TPageFormat f;
  f.Name = "Letter";
  f.Units = unInch;
  f.Width = 8.5f;
  f.Height = 11;
  f.IsLandscape = true;
  f.BorderTop = 0.1f;
  f.BorderLeft = 0.2f;
  f.BorderRight = 0.3f;
  f.BorderBottom = 0.4f;
  // Name, units, size, orientation and margins come from the paper; DPI, marker type and tag stay
  // as they were.
  m.SetPageFormat(&f);
  EXPECT_EQ(s.Name, "Letter");
  EXPECT_EQ(s.Units, unInch);
  EXPECT_EQ(s.PageW, 8.5f);
  EXPECT_EQ(s.PageH, 11);
  EXPECT_FALSE(s.Portrait);
  EXPECT_EQ(s.BorderTop, 0.1f);
  EXPECT_EQ(s.BorderLeft, 0.2f);
  EXPECT_EQ(s.BorderRight, 0.3f);
  EXPECT_EQ(s.BorderBottom, 0.4f);
  // The 25.4 set in millimetres becomes 1 in the paper's inches; the block spacing is expected as
  // 2 mm in inches.
  EXPECT_NEAR(s.BorderMarker, 1, 1e-6);
  EXPECT_NEAR(s.BorderBlocks, 2 / 25.4, 1e-6);
  EXPECT_EQ(s.DPI, 300);
  EXPECT_EQ(s.MarkerType, mtLine);
  EXPECT_EQ(s.Tag, 2);
  // A null paper changes nothing.
  m.SetPageFormat(nullptr);
  EXPECT_EQ(s.Name, "Letter");

  TPageSettings other;
  other.Tag = 7;
  other.DPI = 123;
  // Every setting is copied except Tag, which stays with the manager.
  m.SetPageSettings(other);
  EXPECT_EQ(s.DPI, 123);
  EXPECT_EQ(s.Tag, 2) << "the tag stays";
}

TEST_F(PrintSheetTest, APaperWhoseSheetCannotBeMadeLeavesTheSettingsAsTheyWere) {
  idsnap::test::ScopedPrompts prompts;
  TPrintManager m;
  TPageFormat a4;
  a4.Name = "A4";
  a4.Width = 210;
  a4.Height = 297;
  ASSERT_TRUE(m.SelectPaper(a4, 3, QString(), 600));
  const TPageSettings before = m.PageSettings();
  // 210 mm at 600 dpi is 4960.6 px, rounded to 4961; 297 mm is 7015.7 px, rounded to 7016.
  EXPECT_EQ(before.GetSizeInPx(), (TPoint{7016, 4961})) << "landscape by default";
  EXPECT_EQ(before.Tag, 3);

  struct Case {
    TUnits units;
    float w, h;
    int dpi;
    bool made;
  };
  // The cases bracket the cap: 17 in at 600 dpi is 10200 × 10200 px and is made, while 10200 ×
  // 10201 px is not; a zero side fails too.
  for (const Case& c :
       {Case{unPixels, 30000, 30000, 600, false}, Case{unPixels, 10200, 10201, 300, false},
        Case{unMm, 0, 100, 600, false}, Case{unInch, 17, 17, 600, true}, Case{unPixels, 10157, 10157, 300, true}}) {
    prompts.messages.clear();
    // Each case starts from the same settings, so a paper that was made cannot affect the next
    // case.
    m.PageSettings() = before;
    TPageFormat paper;
    paper.Name = "Большой";
    paper.Units = c.units;
    paper.Width = c.w;
    paper.Height = c.h;
    EXPECT_EQ(m.SelectPaper(paper, 5, QString(), c.dpi), c.made) << c.w << " x " << c.h;
    if (c.made) {
      EXPECT_EQ(m.PageSettings().Tag, 5);
      EXPECT_EQ(m.PageSettings().DPI, c.dpi);
      EXPECT_TRUE(prompts.messages.empty());
      continue;
    }
    EXPECT_EQ(m.PageSettings(), before) << c.w << " x " << c.h;
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Only the message's text before its first colon, with the paper's name filled in, is
    // compared.
    EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgCannotMakeSheet.section(':', 0, 0).arg("Большой")))
        << prompts.messages[0].text.toStdString();
  }

  // Stored settings that would make a sheet too large are refused as well.
  m.PageSettings() = before;
  TPageSettings stored;
  stored.Units = unPixels;
  stored.PageW = stored.PageH = 30000;
  const QString file = TempPath("PageSettings.data");
  ASSERT_EQ(stored.SaveToFile(file), FileOutcome::Done);
  // Settings loaded from the file are checked like a paper's, and the refusal keeps the earlier
  // settings.
  EXPECT_FALSE(m.SelectPaper(a4, 1, file, 600));
  EXPECT_EQ(m.PageSettings(), before);
}

TEST_F(PrintSheetTest, PictureAndPageListsKeepTheirReferencesStraight) {
  TPrintManager m;
  // A null picture is refused with -1 and nothing is added.
  EXPECT_EQ(m.AddImage(nullptr), -1);
  auto* a = new SizedImage(kPhoto);
  auto* b = new SizedImage(kPhoto);
  auto* c = new SizedImage(kPhoto);
  auto* d = new SizedImage(kPhoto);
  m.AddImage(std::unique_ptr<TPrintImage>(a));
  m.AddImage(std::unique_ptr<TPrintImage>(b));
  m.InsertImage(1, std::unique_ptr<TPrintImage>(c));  // the last index: appended
  m.InsertImage(0, std::unique_ptr<TPrintImage>(d));  // below the last index: inserted
  // Inserting null is ignored: the count stays 4.
  m.InsertImage(0, nullptr);
  EXPECT_EQ(m.GetImageCount(), 4);
  EXPECT_EQ(m.GetImageIndex(d), 0);
  EXPECT_EQ(m.GetImageIndex(a), 1);
  EXPECT_EQ(m.GetImageIndex(b), 2);
  EXPECT_EQ(m.GetImageIndex(c), 3);
  EXPECT_EQ(m.GetImage(4), nullptr);
  EXPECT_EQ(m.GetImageIndex(nullptr), -1);

  // Two per page; a picture of page 1 deleted leaves page 1 without it.
  m.PageSettings().PageW = 90;
  m.PageSettings().PageH = 90;
  m.GeneratePages(-1);
  ASSERT_EQ(m.GetPageCount(), 2);
  ASSERT_EQ(m.FindOnPages(b), 1);
  // Deleting a picture takes it out of the manager and out of its page's list.
  m.DeleteImage(b, nullptr);
  EXPECT_EQ(m.GetPage(1)->GetCount(), 1);
  EXPECT_EQ(m.GetPage(1)->Get(0), c);
  EXPECT_EQ(m.GetImageCount(), 3);
  // An index past the end is ignored.
  m.DeleteImage(9, nullptr);
  EXPECT_EQ(m.GetImageCount(), 3);

  TPrintPage* page = m.GetPage(0);
  EXPECT_EQ(page->PrintManager(), &m);
  EXPECT_EQ(page->Add(nullptr), -1);
  page->Delete(5);
  // Deleting a picture that is on another page leaves that picture's page as it was.
  page->Delete(c);  // not on this page
  EXPECT_EQ(c->GetPage(), m.GetPage(1));
  page->Delete(d);
  EXPECT_EQ(d->GetPage(), nullptr);
  EXPECT_EQ(page->GetIndex(a), 0);
  page->Clear();
  EXPECT_EQ(a->GetPage(), page) << "a cleared page's pictures keep it";

  m.DeletePage(m.GetPage(1));
  EXPECT_EQ(m.GetPageCount(), 1);
  EXPECT_EQ(m.GetPageIndex(nullptr), -1);
  // A page index past the end is ignored.
  m.DeletePage(3);
  m.ClearImages();
  EXPECT_EQ(m.GetImageCount(), 0);
  // Clearing the pictures also empties the page that remains.
  EXPECT_EQ(m.GetPage(0)->GetCount(), 0);
}

TEST_F(PrintSheetTest, HandPositionsRaiseOnChangeOnly) {
  TPrintManager m;
  int raised = 0;
  m.OnHandPosition = [&](TPrintManager* sender) {
    EXPECT_EQ(sender, &m);
    ++raised;
  };
  m.SetHandPositions(false);
  EXPECT_EQ(raised, 0);
  // Only a change from false to true raises the event; setting the same value again does not.
  m.SetHandPositions(true);
  m.SetHandPositions(true);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(m.HandPositions());
}

// Records, as it goes, what of its manager is still there.
class WitnessImage : public TPrintImage {
 public:
  // The destructor records the manager's page count when the picture is destroyed.
  WitnessImage(const TPrintManager* m, std::vector<int>* pages) : m_(m), pages_(pages) {}
  ~WitnessImage() override { pages_->push_back(m_->GetPageCount()); }

 private:
  const TPrintManager* m_;
  std::vector<int>* pages_;
};

TEST_F(PrintSheetTest, PagesGoBeforeThePictures) {
  std::vector<int> pagesLeft;
  {
    TPrintManager m;
    m.AddImage(std::make_unique<WitnessImage>(&m, &pagesLeft));
    // GeneratePages(-2) places by hand but still puts the picture on a page.
    m.GeneratePages(-2);
    ASSERT_EQ(m.GetPageCount(), 1);
  }
  // A count of 0 shows that the manager destroyed its pages before its pictures.
  EXPECT_EQ(pagesLeft, std::vector<int>{0});
}

}  // namespace
}  // namespace idsnap::print
