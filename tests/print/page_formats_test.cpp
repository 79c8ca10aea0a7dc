/*
 * Tests page settings, paper formats and the format list: pixel sizes derived from millimetres or
 * inches at a DPI, copying and comparison, lookups by name or by size, and the round trip through
 * project container files. The fixture makes a comma the default decimal separator, so files
 * written under one locale and read under another are checked. WriteRaw builds hand-made files
 * with any key text, and Children reads a root's children back as "name=text" to check key order
 * and number format. The bad-input tests show that out-of-range enumerations, non-finite or
 * oversized numbers and foreign or damaged files end in defaults, with the outcome reported as
 * Done, Missing or Failed.
 */
#include "print/page_formats.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <cmath>

#include "fakes.h"
#include "foundation/project_file.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

class PageFormatsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // A comma as the decimal separator, so the files show they are locale-tolerant.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  }
  // Puts back the locale captured when the fixture was built, so later tests see the old default
  // even where a test switched to the C locale midway.
  void TearDown() override {
    QLocale::setDefault(previousLocale_);
    TempDirTest::TearDown();
  }

  // A container whose root holds the given (key, text) children.
  void WriteRaw(const QString& path, const QString& rootName, const std::vector<std::pair<QString, QString>>& keys) {
    TProjectFile file;
    file.SetFileName(path);
    // false opens the container for writing; Children below opens with true to read.
    file.OpenFile(false);
    TElementDocXML* root = file.AddElementXML(rootName);
    for (const auto& [key, text] : keys) file.WriteString(root, key, text);
    file.FlushXML();
    file.CloseFile();
  }

  // "name=text" of every child of the root's element at index (-1: the root).
  QStringList Children(const QString& path, int index = -1) {
    TProjectFile file;
    file.SetFileName(path);
    file.OpenFile(true);
    // Element(index) is not bounds-checked here, so callers pass only indexes of elements they
    // wrote.
    const TElementDocXML* e = index < 0 ? file.GetRoot() : file.GetRoot()->Element(index);
    QStringList out;
    // Name and text are joined at the first "=", which is what section('=', 0, 0) later splits on
    // to recover the key.
    for (const auto& child : e->Elements()) out << child->Name() + "=" + child->Text();
    return out;
  }

  const QLocale previousLocale_;  // the default before the test, put back after it
};

// The texts are in ordinal order, with mtNone at 0 and mtLine at 3, so a list row can be cast
// straight to the enumeration.
TEST(MarkerTypeTest, ListTextsFollowTheOrdinals) {
  EXPECT_EQ(MarkerTypeTexts(), (QStringList{"Нет", "Обычные", "Крестики", "Линии"}));
  EXPECT_EQ(int(mtNone), 0);
  EXPECT_EQ(int(mtLine), 3);
}

TEST(PageSettingsTest, SizeAndWorkAreaInPixelsAtTheDefaults) {
  TPageSettings s;
  // A4 at the default 600 dpi: 210 / 25.4 × 600 = 4960.63 rounds to 4961, and 297 mm gives
  // 7015.75, which rounds to 7016. The work area is left, top, right, bottom, so 4961 − 94 = 4867
  // and 7016 − 94 = 6922.
  EXPECT_EQ(s.GetSizeInPx(), (TPoint{4961, 7016}));
  // 4 mm is 94.49 pixels at 600 dpi.
  EXPECT_EQ(s.GetWorkArea(), (Rect{94, 94, 4867, 6922}));
  // The value is rounded to whole pixels even though a double is returned: 2 mm is 47.24, so 47.
  EXPECT_EQ(s.GetValueInPx(4), 94.0);
  EXPECT_EQ(s.GetValueInPx(2), 47.0);

  struct Case {
    float w, h;
    bool portrait;
    TPoint size;
  };
  // The stored width and height order does not matter; Portrait alone decides which side is the
  // taller, so 297 × 210 in portrait is still 4961 × 7016.
  for (const Case& c : {Case{210, 297, true, {4961, 7016}}, Case{210, 297, false, {7016, 4961}},
                        Case{297, 210, true, {4961, 7016}}, Case{297, 210, false, {7016, 4961}}}) {
    s.PageW = c.w;
    s.PageH = c.h;
    s.Portrait = c.portrait;
    EXPECT_EQ(s.GetSizeInPx(), c.size) << c.w << " x " << c.h << " portrait " << c.portrait;
  }
  // The margins keep their sides in landscape.
  s.BorderLeft = 10;
  s.BorderBottom = 20;
  // 10 mm is 236.2 pixels, so 236, and 20 mm is 472.4, so 472. In landscape the sheet is 7016 ×
  // 4961, and the right and bottom edges come off those sides.
  EXPECT_EQ(s.GetWorkArea(), (Rect{236, 94, 7016 - 94, 4961 - 472}));

  s.DPI = 300;  // halves to even: 4 mm is 47.24, 210 mm 2480.31
  s.Portrait = true;
  // 297 mm at 300 dpi is 3507.87, which rounds to 3508.
  EXPECT_EQ(s.GetSizeInPx(), (TPoint{2480, 3508}));
  s.Units = unInch;
  s.PageW = 8.5f;
  s.PageH = 11;
  // Inches are exact at 300 dpi: 8.5 × 300 = 2550 and 11 × 300 = 3300.
  EXPECT_EQ(s.GetSizeInPx(), (TPoint{2550, 3300}));
}

TEST(PageSettingsTest, AssingKeepsTheTagAndNullChangesNothing) {
  TPageSettings a, b;
  a.Tag = 5;
  b.Name = "Бумага A5";
  b.DPI = 300;
  b.MarkerType = mtCross;
  b.BorderBlocks = 1.5f;
  b.Tag = 9;
  // Every field but Tag is copied; Tag is then set equal by hand because operator== compares it. A
  // null source leaves the target unchanged.
  a.Assing(&b);
  EXPECT_EQ(a.Tag, 5);
  a.Tag = 9;
  EXPECT_EQ(a, b);
  a.Assing(nullptr);
  EXPECT_EQ(a, b);
}

TEST(PageManagerTest, FindsA4BySizeAndUnitsOnly) {
  std::unique_ptr<TPageManager> m;
  InitPageManager(m, QString());
  TPageFormat f;
  f.Name = "что угодно";
  f.IsLandscape = true;
  f.BorderLeft = 17;
  f.Width = 210;
  f.Height = 297;
  // Only width, height and units are matched; the name, landscape flag and left margin are set to
  // other values to show they are ignored. A4 sits at index 3 of the default list.
  EXPECT_EQ(m->FindFormatByParams(&f), 3);
  EXPECT_EQ(m->GetFormat(3)->Name, "Бумага A4");
  std::swap(f.Width, f.Height);
  EXPECT_EQ(m->FindFormatByParams(&f), -1) << "297 x 210 is another sheet";
  std::swap(f.Width, f.Height);
  f.Units = unInch;
  EXPECT_EQ(m->FindFormatByParams(&f), -1) << "the same numbers in inches";
  EXPECT_EQ(m->FindFormatByParams(nullptr), -1);
}

TEST(PageManagerTest, ListOperationsAndTheirBadIndexes) {
  TPageManager m;
  // Four entries come in the order A3, A4, A5, A6, as the names after moving index 0 to the end
  // show. FindFormat ignores case, Cyrillic included.
  m.AddBasicFormats("Бумага");
  EXPECT_EQ(m.FindFormat("бумага a5"), 2) << "letter case ignored, Cyrillic too";
  EXPECT_EQ(m.FindFormat("Бумага A7"), -1);
  // Valid indexes run from 0 to 3; index 4 is refused by GetFormat, DelFormat and both sides of
  // MoveFormat.
  EXPECT_EQ(m.GetFormat(-1), nullptr);
  EXPECT_EQ(m.GetFormat(4), nullptr);
  EXPECT_FALSE(m.DelFormat(4));
  EXPECT_FALSE(m.MoveFormat(4, 0));
  EXPECT_FALSE(m.MoveFormat(0, 4));
  EXPECT_TRUE(m.MoveFormat(0, 3));
  QStringList names;
  m.GetNames(&names);
  EXPECT_EQ(names, (QStringList{"Бумага A4", "Бумага A5", "Бумага A6", "Бумага A3"}));
  m.GetNames(nullptr);
  EXPECT_TRUE(m.DelFormat(0));
  EXPECT_EQ(m.GetCount(), 3);

  TPageManager copy;
  copy.AddFormat();
  // Assign replaces what the target held (the extra format added first is gone) with separate
  // copies of each format. A null source empties the list, unlike Assing on page settings, which
  // keeps everything.
  copy.Assign(&m);
  ASSERT_EQ(copy.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(*copy.GetFormat(i), *m.GetFormat(i));
    EXPECT_NE(copy.GetFormat(i), m.GetFormat(i)) << "copies, not shared";
  }
  copy.Assign(nullptr);
  EXPECT_EQ(copy.GetCount(), 0);
}

TEST_F(PageFormatsTest, MissingOrEmptyFileStartsWithTheSixFormats) {
  const QString data = TempPath("appdata") + "/";
  struct Expected {
    QString name;
    float w, h;
  };
  const std::vector<Expected> six = {{"Лист 9x12 см", 89, 127}, {"Лист 10x15 см", 102, 152}, {"Бумага A3", 297, 420},
                                     {"Бумага A4", 210, 297},   {"Бумага A5", 148, 210},     {"Бумага A6", 105, 148}};
  auto check = [&](const TPageManager& m) {
    ASSERT_EQ(m.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
      const TPageFormat& f = *m.GetFormat(i);
      EXPECT_EQ(f.Name, six[size_t(i)].name);
      EXPECT_EQ(f.Width, six[size_t(i)].w);
      EXPECT_EQ(f.Height, six[size_t(i)].h);
      EXPECT_EQ(f.Units, unMm);
      EXPECT_FALSE(f.IsLandscape);
      EXPECT_EQ(f.BorderTop, 3);
      EXPECT_EQ(f.BorderBottom, 3);
    }
  };
  std::unique_ptr<TPageManager> m;
  InitPageManager(m, data);
  check(*m);

  // A file whose root has no children loads as Done with zero formats, yet InitPageManager then
  // seeds the six again, so an empty stored list is never kept.
  WriteRaw(data + kPageFormatsFile, "PageManager", {});
  EXPECT_EQ(m->LoadFromFile(data + kPageFormatsFile), FileOutcome::Done);
  EXPECT_EQ(m->GetCount(), 0);
  InitPageManager(m, data);
  check(*m);

  // A list the user keeps is loaded as it is.
  m->DelFormat(0);
  ASSERT_EQ(m->SaveToFile(data + kPageFormatsFile), FileOutcome::Done);
  std::unique_ptr<TPageManager> again;
  InitPageManager(again, data);
  EXPECT_EQ(again->GetCount(), 5);
}

TEST_F(PageFormatsTest, PaperFormatsRoundTripWithTheirKeysInOrder) {
  TPageManager m;
  TPageFormat* a = m.AddFormat();
  a->Name = "Мой <лист> & 1";
  a->Units = unInch;
  a->Width = 8.5f;
  a->Height = 0.1f;  // not exact in a Single
  a->IsLandscape = false;
  a->BorderTop = 0.25f;
  a->BorderLeft = 0.3f;
  a->BorderRight = 1.5f;
  a->BorderBottom = 0;
  m.AddFormat()->Name = "Второй";
  const QString path = TempPath("formats.data");
  ASSERT_EQ(m.SaveToFile(path), FileOutcome::Done);

  // Under the comma locale numbers are written with a comma, and floats are widened to double with
  // 15 significant digits, so 0.1f is written as 0,100000001490116. The landscape flag is 0 and
  // inches are unit 1.
  EXPECT_EQ(Children(path, 0), (QStringList{"Name=Мой <лист> & 1", "W=8,5", "H=0,100000001490116", "Lnd=0", "Un=1",
                                            "BT=0,25", "BL=0,300000011920929", "BR=1,5", "BB=0"}));
  TProjectFile file;
  file.SetFileName(path);
  file.OpenFile(true);
  EXPECT_EQ(file.GetRoot()->Name(), "PageManager");
  EXPECT_EQ(file.GetRoot()->Element(1)->Name(), "Format1");

  QLocale::setDefault(QLocale::c());  // read back where "." is the separator
  TPageManager back;
  // The format added beforehand shows that loading replaces the list rather than appending to it.
  back.AddFormat();
  ASSERT_EQ(back.LoadFromFile(path), FileOutcome::Done);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(*back.GetFormat(0), *a);
  EXPECT_EQ(*back.GetFormat(1), *m.GetFormat(1));
}

TEST_F(PageFormatsTest, PageSettingsRoundTripWithTheirChildrenInOrder) {
  TPageSettings s;
  s.Name = "Бумага A5";
  s.Units = unInch;
  s.PageW = 5.8f;
  s.PageH = 8.3f;
  s.Portrait = false;
  s.DPI = 300;
  s.MarkerType = mtLine;
  s.BorderMarker = 0.1f;
  s.BorderBlocks = 0.2f;
  s.BorderLeft = 0.3f;
  s.BorderTop = 0.4f;
  s.BorderRight = 0.5f;
  s.BorderBottom = 0.6f;
  s.Tag = 4;
  const QString path = TempPath(kPageSettingsBlocksFile);
  ASSERT_EQ(s.SaveToFile(path), FileOutcome::Done);
  QStringList names;
  // The children come in a fixed order; the flag is written as 0 and the marker type as its
  // ordinal, mtLine being 3.
  for (const QString& child : Children(path)) names << child.section('=', 0, 0);
  EXPECT_EQ(names, (QStringList{"Name", "Units", "PageW", "PageH", "DPI", "Portrait", "MarkerType", "BorderMarker",
                                "BorderBlocks", "BorderLeft", "BorderTop", "BorderRight", "BorderBottom", "Tag"}));
  EXPECT_EQ(Children(path).filter("Portrait="), QStringList{"Portrait=0"});
  EXPECT_EQ(Children(path).filter("MarkerType="), QStringList{"MarkerType=3"});

  TPageSettings back;
  // Tag is set to 1 to show that loading reads Tag back, which Assing does not copy.
  back.Tag = 1;
  ASSERT_EQ(back.LoadFromFile(path), FileOutcome::Done);
  EXPECT_EQ(back, s);
}

TEST_F(PageFormatsTest, BadEnumerationsAndSizesReadAsDefaults) {
  const QString path = TempPath("bad.data");
  struct Case {
    QString key, text;
  };
  // Each case alone in the file: the one key read bad, the rest at its default.
  for (const Case& c : {Case{"Units", "4"}, Case{"Units", "-1"}, Case{"Units", "4294967296"}, Case{"MarkerType", "4"},
                        Case{"MarkerType", "-1"}, Case{"PageW", "NAN"}, Case{"PageH", "INF"},
                        Case{"BorderTop", "1E300"}, Case{"DPI", "9999999999"}, Case{"PageW", "двести"}}) {
    // Each bad value sits beside a good Name: only the bad key falls back to its default, and the
    // other keys are still read. Units above 3 or below 0, a number past 32 bits, NaN, infinity,
    // 1E300, an oversized DPI and a word all count as bad.
    WriteRaw(path, "PageSettings", {{c.key, c.text}, {"Name", "kept"}});
    TPageSettings s;
    s.LoadFromFile(path);
    TPageSettings expected;
    expected.Name = "kept";
    EXPECT_EQ(s, expected) << c.key.toStdString() << "=" << c.text.toStdString();
  }
  // Good values are taken: Units 3 is unPercent, MarkerType 2 is mtCross, and "100,5" parses under
  // the comma locale.
  WriteRaw(path, "PageSettings", {{"Units", "3"}, {"MarkerType", "2"}, {"PageW", "100,5"}});
  TPageSettings s;
  s.LoadFromFile(path);
  EXPECT_EQ(s.Units, unPercent);
  EXPECT_EQ(s.MarkerType, mtCross);
  EXPECT_EQ(s.PageW, 100.5f);

  // The element's name is not checked: "Anything" still becomes one format, and its bad value
  // leaves that field at the format default.
  for (const Case& c : {Case{"Un", "4"}, Case{"Un", "-1"}, Case{"W", "NAN"}, Case{"H", "-INF"}, Case{"BB", "1e39"}}) {
    TProjectFile file;
    file.SetFileName(path);
    file.OpenFile(false);
    TElementDocXML* root = file.AddElementXML("PageManager");
    TElementDocXML* e = file.AddElementXML("Anything", root);
    file.WriteString(e, c.key, c.text);
    file.FlushXML();
    file.CloseFile();
    TPageManager m;
    m.LoadFromFile(path);
    ASSERT_EQ(m.GetCount(), 1);
    EXPECT_EQ(*m.GetFormat(0), TPageFormat()) << c.key.toStdString() << "=" << c.text.toStdString();
  }
}

TEST_F(PageFormatsTest, PapersLargerThanTheLargestAreLeftOutWhenReadAndNamed) {
  const QString data = TempPath("appdata") + "/";
  ASSERT_TRUE(QDir().mkpath(data));
  struct Case {
    const char* name;
    TUnits units;
    float w, h;
    bool kept;
  };
  // The limits are 430 mm, 17 inches and 10157 pixels, applied to either side: 431 mm, 18 inches
  // and 30000 pixels are dropped.
  const Case cases[] = {{"A4", unMm, 210, 297, true},
                        {"431 мм", unMm, 431, 200, false},
                        {"17 дюймов", unInch, 17, 11, true},
                        {"18 дюймов", unInch, 11, 18, false},
                        {"10157 px", unPixels, 10157, 10157, true},
                        {"30000 px", unPixels, 30000, 30000, false}};
  TPageManager stored;
  for (const Case& c : cases) {
    TPageFormat* f = stored.AddFormat();
    f->Name = QString::fromUtf8(c.name);
    f->Units = c.units;
    f->Width = c.w;
    f->Height = c.h;
  }
  ASSERT_EQ(stored.SaveToFile(data + kPageFormatsFile), FileOutcome::Done);

  std::unique_ptr<TPageManager> m;
  const QStringList refused = InitPageManager(m, data);
  QStringList kept, named;
  m->GetNames(&kept);
  for (const Case& c : cases)
    if (c.kept) named << QString::fromUtf8(c.name);
  EXPECT_EQ(kept, named);
  // InitPageManager returns one message for each dropped format, in list order, and the formats
  // that are kept keep their order.
  EXPECT_EQ(refused, (QStringList{kMsgPaperRefused.arg("431 мм"), kMsgPaperRefused.arg("18 дюймов"),
                                  kMsgPaperRefused.arg("30000 px")}));
}

TEST_F(PageFormatsTest, DamagedForeignAndMissingFilesNeverFail) {
  test::ScopedPrompts prompts;  // the save over the damaged file tells of its copy
  const QString path = TempPath("damaged.data");
  QFile raw(path);
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  raw.write("not a container at all, just some bytes that end here");
  raw.close();
  TPageSettings s;
  s.DPI = 1;
  // A damaged file gives Failed and still resets the settings to defaults; the DPI of 1 set before
  // the load is gone.
  EXPECT_EQ(s.LoadFromFile(path), FileOutcome::Failed);
  EXPECT_EQ(s, TPageSettings());
  TPageManager m;
  m.AddFormat();
  EXPECT_EQ(m.LoadFromFile(path), FileOutcome::Failed);
  EXPECT_EQ(m.GetCount(), 0);

  // A page settings file read as paper formats: every child becomes a format
  // of defaults, nothing more.
  TPageSettings stored;
  stored.Name = "лист";
  ASSERT_EQ(stored.SaveToFile(path), FileOutcome::Done);
  EXPECT_EQ(m.LoadFromFile(path), FileOutcome::Done);
  // The page settings file has 14 children, so 14 formats, each with default values.
  EXPECT_EQ(m.GetCount(), 14);
  EXPECT_EQ(*m.GetFormat(0), TPageFormat());

  EXPECT_EQ(s.LoadFromFile(TempPath("none.data")), FileOutcome::Missing);
  EXPECT_EQ(m.LoadFromFile(TempPath("none.data")), FileOutcome::Missing);
  // A missing file gives Missing and still clears the list.
  EXPECT_EQ(m.GetCount(), 0);
  const QString nowhere = TempPath("no/such/folder/PageFormats.data");
  EXPECT_EQ(m.SaveToFile(nowhere), FileOutcome::Missing);
  EXPECT_EQ(s.SaveToFile(nowhere), FileOutcome::Missing);
  // Saving into a folder that does not exist gives Missing and creates no folders on the way.
  EXPECT_FALSE(QFileInfo::exists(TempPath("no")));
}

TEST(PageFormatTest, AssignSaveAndLoadWithoutAFile) {
  TPageFormat f;
  f.Name = "x";
  f.Width = 1;
  TPageFormat g;
  g.Assign(&f);
  EXPECT_EQ(g, f);
  // Unlike TPageSettings::Assing, a null source resets the format to its defaults: 297 × 210,
  // landscape.
  g.Assign(nullptr);
  EXPECT_EQ(g, TPageFormat());
  EXPECT_EQ(g.Width, 297);
  EXPECT_EQ(g.Height, 210);
  EXPECT_TRUE(g.IsLandscape);
  f.SaveToXML(nullptr, nullptr);
  // With no file and no element the save does nothing, and the load resets the format to defaults,
  // dropping the name and width set above.
  f.LoadFormXML(nullptr, nullptr);
  EXPECT_EQ(f, TPageFormat());
}

}  // namespace
}  // namespace idsnap::print
