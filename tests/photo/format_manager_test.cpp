/*
 * Exercises the format catalogue manager against real files in a temporary folder. It covers
 * loading catalogues written element by element, recovering from missing or damaged files, saving
 * and reloading, picking identities, list lookups, locale-aware sorting and searching, the choice
 * of default format, the recent-formats list and its text file, and importing legacy ini files.
 * Each fixture test gets a fresh data folder in SetUp. TearDown resets application settings and
 * the default locale, so a MaxRecentsCount or locale set by one test does not reach the next.
 * WriteCatalogue is the shared way to produce catalogue files, including ones whose elements lack
 * an identity.
 */
#include "photo/format_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/data_files.h"
#include "foundation/exception.h"
#include "foundation/project_file.h"
#include "foundation/utils.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Builds a heap format with only name, category and identity set. Ownership passes to whichever
// call takes the pointer, here AddFormat or InsertFormat. The identity defaults to 0, yet the list
// test still expects distinct identities after adding.
std::unique_ptr<TFormatInfo> Format(const QString& name, const QString& category, int32_t id = 0) {
  auto f = std::make_unique<TFormatInfo>();
  f->Name = name;
  f->Category = category;
  f->Id = id;
  return f;
}

// Yields an empty array when the file cannot be opened, so a comparison against a missing file
// sees no bytes instead of failing here.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT in a void helper only returns from the helper. The calling test keeps running
// after a write that did not happen.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Keeps entry order, so recent and search results compare as plain string lists.
QStringList Names(const FormatEntries& entries) {
  QStringList names;
  for (const FormatEntry& e : entries) names << e.Name;
  return names;
}

class FormatManagerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The trailing slash matters because every path below is built by plain concatenation, folder_
    // plus a file name.
    folder_ = TempPath("data/");
    ASSERT_TRUE(QDir().mkpath(folder_));
  }
  void TearDown() override {
    ResetApplicationSettings();
    // The default locale goes back to Russian after each test, the same locale the sort test sets
    // explicitly.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TempDirTest::TearDown();
  }

  // A catalogue file written element by element; `withoutId` lists the
  // positions whose "Id" key is left out.
  void WriteCatalogue(const std::vector<TFormatInfo>& formats, const std::vector<int>& withoutId) {
    TProjectFile file;
    file.SetFileName(folder_ + kFormatsFileName);
    file.OpenFile(false);
    // One child per format under this root, in the same shape SaveToXML produces.
    TElementDocXML* root = file.AddElementXML(QStringLiteral("DataBase"));
    for (size_t i = 0; i < formats.size(); ++i) {
      TElementDocXML* e = formats[i].SaveToXML(file, root);
      // Checking that "Id" is the first child guarantees Delete(0) removes the identity key and
      // nothing else. If SaveToXML wrote another key first, the test stops here instead of
      // silently deleting the wrong field.
      if (std::find(withoutId.begin(), withoutId.end(), int(i)) != withoutId.end()) {
        ASSERT_EQ(e->Element(0)->Name(), QStringLiteral("Id"));
        e->Delete(0);
      }
    }
    // The tree is flushed before closing so the elements actually reach the file.
    file.FlushXML();
    file.CloseFile();
  }

  QString folder_;
};

// Position 1 loses its "Id" key, so its 99 never reaches the file. The loaded format must receive
// a fresh identity in 1..kMaxFormatId that clashes with neither neighbour (10, 12). W of 51 still
// loads, which shows the rest of the element is read normally.
TEST_F(FormatManagerTest, MissingIdentityIsGivenAndWrittenBackOnce) {
  TFormatInfo a, b, c;
  a.Id = 10, a.Name = "Паспорт", a.Category = "Россия";
  b.Id = 99, b.Name = "Виза", b.Category = "Россия", b.W = 51, b.H = 51;
  c.Id = 12, c.Name = "Пропуск", c.Category = "Россия";
  WriteCatalogue({a, b, c}, {1});

  TFormatManager first;
  first.LoadFromFolder(folder_, kFormatsFileName);
  ASSERT_EQ(first.GetCountFormats(), 3);
  EXPECT_TRUE(first.LastErr().isEmpty());
  const int32_t given = first.GetFormatIDx(1)->Id;
  EXPECT_GE(given, 1);
  EXPECT_LE(given, kMaxFormatId);
  EXPECT_NE(given, 10);
  EXPECT_NE(given, 12);
  EXPECT_EQ(first.GetFormatIDx(0)->Id, 10);
  EXPECT_EQ(first.GetFormatIDx(2)->Id, 12);
  EXPECT_EQ(first.GetFormatIDx(1)->W, 51.0f);

  // The file now holds the identity: a second load keeps it and writes nothing.
  const QByteArray rewritten = ReadBytes(folder_ + kFormatsFileName);
  TFormatManager second;
  second.LoadFromFolder(folder_, kFormatsFileName);
  ASSERT_EQ(second.GetCountFormats(), 3);
  EXPECT_EQ(second.GetFormatIDx(1)->Id, given);
  // Byte-for-byte equality proves the second load found every identity present and wrote nothing
  // back.
  EXPECT_EQ(ReadBytes(folder_ + kFormatsFileName), rewritten);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*second.GetFormatIDx(i), *first.GetFormatIDx(i));
}

// A format is added first so the test can show that loading replaces the list rather than
// appending. Both a missing folder and a folder without the file leave zero formats and no error
// text.
TEST_F(FormatManagerTest, MissingFolderOrFileGivesAnEmptyCatalogueWithoutError) {
  TFormatManager m;
  m.AddFormat(Format("x", "Россия"));
  m.LoadFromFolder(TempPath("nowhere/"), kFormatsFileName);
  EXPECT_EQ(m.GetCountFormats(), 0);
  m.LoadFromFolder(folder_, kFormatsFileName);
  EXPECT_EQ(m.GetCountFormats(), 0);
  EXPECT_TRUE(m.LastErr().isEmpty());
}

TEST_F(FormatManagerTest, DamagedCatalogueKeepsWhatWasReadAndIsNotOverwritten) {
  const QString path = folder_ + kFormatsFileName;
  TFormatManager m;

  // Not a container at all.
  WriteBytes(path, QByteArray("garbage, not a catalogue"));
  m.LoadFromFolder(folder_, kFormatsFileName);
  EXPECT_EQ(m.GetCountFormats(), 0);
  EXPECT_TRUE(m.LastErr().startsWith("Exception: Invalid file header (")) << m.LastErr().toStdString();

  // A container cut short: the trailer is gone.
  TFormatInfo a;
  a.Id = 5, a.Name = "Паспорт", a.Category = "Россия";
  WriteCatalogue({a}, {});
  QByteArray whole = ReadBytes(path);
  // Three bytes are cut from the end of a valid file. Nothing from the partial file is kept and
  // some error is reported.
  WriteBytes(path, whole.left(whole.size() - 3));
  m.LoadFromFolder(folder_, kFormatsFileName);
  EXPECT_EQ(m.GetCountFormats(), 0);
  EXPECT_FALSE(m.LastErr().isEmpty());

  // More elements than any catalogue holds, none with an identity: the
  // formats before the cap stay, each with a fresh identity, and the file
  // is left as it was.
  TProjectFile file;
  file.SetFileName(path);
  file.OpenFile(false);
  TElementDocXML* root = file.AddElementXML(QStringLiteral("DataBase"));
  // The `<=` writes kMaxCatalogueFormats + 1 bare elements, one over the cap. The expectations
  // below want exactly the cap loaded and every identity at least 1. The set size must equal the
  // cap, so no two identities repeat. The file must also stay untouched, even though identities
  // were handed out.
  for (int i = 0; i <= kMaxCatalogueFormats; ++i) root->AddElement(QStringLiteral("Format"));
  file.FlushXML();
  file.CloseFile();
  const QByteArray before = ReadBytes(path);
  m.LoadFromFolder(folder_, kFormatsFileName);
  EXPECT_EQ(m.GetCountFormats(), kMaxCatalogueFormats);
  EXPECT_TRUE(m.LastErr().contains("Too many formats")) << m.LastErr().toStdString();
  QSet<int32_t> ids;
  for (const auto& f : m.Formats()) {
    EXPECT_GE(f->Id, 1);
    ids.insert(f->Id);
  }
  EXPECT_EQ(ids.size(), kMaxCatalogueFormats);
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(FormatManagerTest, SaveWritesWholeCatalogueOrReportsWhy) {
  TFormatManager m;
  TFormatInfo* first = m.AddFormat(Format("Паспорт", "Россия"));
  first->Info2 = "Строка 1\nСтрока 2";
  m.AddFormat(Format("Visa", "США"));

  // A folder that does not exist makes saving return false with LastErr left empty: a refusal, not
  // a recorded error.
  EXPECT_FALSE(m.SaveToFolder(TempPath("nowhere/")));
  EXPECT_TRUE(m.LastErr().isEmpty());

  // The round trip compares whole formats, including the multi-line Info2, so line breaks must
  // survive the catalogue format.
  ASSERT_TRUE(m.SaveToFolder(folder_));
  TFormatManager back;
  back.LoadFromFolder(folder_, kFormatsFileName);
  ASSERT_EQ(back.GetCountFormats(), 2);
  EXPECT_EQ(*back.GetFormatIDx(0), *m.GetFormatIDx(0));
  EXPECT_EQ(*back.GetFormatIDx(1), *m.GetFormatIDx(1));

  // The target is a folder: nothing is written, the reason is kept and the
  // user is told which file could not be written where.
  test::ScopedPrompts prompts;
  const QString blocked = TempPath("blocked/");
  // Creating a directory under the catalogue's own file name makes the file impossible to create.
  // That yields EFCreateError and exactly one message naming the full path.
  ASSERT_TRUE(QDir().mkpath(blocked + kFormatsFileName));
  EXPECT_FALSE(m.SaveToFolder(blocked));
  EXPECT_TRUE(m.LastErr().startsWith("EFCreateError: ")) << m.LastErr().toStdString();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, FileNotWrittenText(blocked + kFormatsFileName));
}

// With taken identities 1..9 and a limit of 10, only 10 is free. Repeating 200 times demands that
// same answer on every call.
TEST(FormatIdTest, NeverZeroNorTakenAndFailsWhenNoneIsFree) {
  for (int i = 0; i < 200; ++i) EXPECT_EQ(PickNewFormatId({1, 2, 3, 4, 5, 6, 7, 8, 9}, 10), 10);
  // Within 1..3, the values 1 and 3 are taken, so 2 is the only answer. The duplicate 3 and the
  // negative -4 must not disturb the result.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(PickNewFormatId({1, 3, -4, 3}, 3), 2);
  // Every value in 1..3 is taken, so the call must throw. With a limit of 0 the range is empty, so
  // that call must throw too.
  EXPECT_THROW(PickNewFormatId({1, 2, 3}, 3), Exception);
  EXPECT_THROW(PickNewFormatId({}, 0), Exception);
  try {
    PickNewFormatId({1}, 1);
  } catch (const Exception& e) {
    // The thrown exception reports its class name as EFormatIdError.
    EXPECT_EQ(e.ClassName(), QStringLiteral("EFormatIdError"));
  }
}

TEST_F(FormatManagerTest, ListRoutines) {
  TFormatManager m;
  // A null format is refused and returned as null. Below, InsertFormat(1, …) puts B between A and
  // C, and indexes outside 0..2 give null on both sides.
  EXPECT_EQ(m.AddFormat(nullptr), nullptr);
  TFormatInfo* a = m.AddFormat(Format("A", "Россия"));
  TFormatInfo* c = m.AddFormat(Format("C", "Германия"));
  TFormatInfo* b = m.InsertFormat(1, Format("B", "россия"));
  ASSERT_EQ(m.GetCountFormats(), 3);
  EXPECT_EQ(m.GetFormatIDx(1), b);
  EXPECT_EQ(m.GetFormatIDx(3), nullptr);
  EXPECT_EQ(m.GetFormatIDx(-1), nullptr);
  EXPECT_EQ(m.GetFormat(c->Id), c);
  EXPECT_EQ(m.GetFormatIndex(c->Id), 2);
  EXPECT_EQ(m.GetFormatIndex(-7), -1);
  EXPECT_NE(a->Id, b->Id);

  QStringList categories;
  // By default categories merge case-insensitively, keeping the first spelling seen in list order.
  // The case-sensitive call must overwrite the list, not append to it: three names, not five.
  m.GetCategorys(categories);
  EXPECT_EQ(categories, (QStringList{"Россия", "Германия"}));
  m.GetCategorys(categories, Qt::CaseSensitive);
  EXPECT_EQ(categories, (QStringList{"Россия", "россия", "Германия"}));

  FormatEntries entries;
  // Category lookup here is exact: B's "россия" does not join A's "Россия".
  m.GetCategoryFormats("Россия", entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (FormatEntry{"A", a}));

  // Deleting a recent format drops its entry, so no entry points at freed memory.
  m.AddRecentFormat(a);
  m.AddRecentFormat(b);
  // Deleting A must also drop its recent entry. An unknown identity is ignored, so two formats
  // remain.
  m.DeleteFormat(a->Id);
  m.DeleteFormat(12345678);
  EXPECT_EQ(m.GetCountFormats(), 2);
  EXPECT_EQ(Names(m.RecentFormats()), QStringList{"B"});
  // Clearing the formats empties the recent list as well.
  m.ClearFormats();
  EXPECT_TRUE(m.RecentFormats().empty());
}

// Under Russian collation, Ё falls between Е and Ж, and upper- and lower-case initials interleave
// as if case were ignored.
TEST_F(FormatManagerTest, SortFollowsTheUsersCollationIgnoringCase) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  TFormatManager m;
  // Code-point order would give "Ёлка", "Жук", "арбуз", "банан", "яблоко".
  for (const char* name : {"яблоко", "Жук", "банан", "Ёлка", "арбуз"}) m.AddFormat(Format(name, "Россия"));
  m.Sort();
  QStringList names;
  for (const auto& f : m.Formats()) names << f->Name;
  EXPECT_EQ(names, (QStringList{"арбуз", "банан", "Ёлка", "Жук", "яблоко"}));
}

// The query is trimmed and upper-cased with Unicode rules, then matched anywhere in the name.
// Results keep list order. "strasse" finds "Straße" because upper-casing ß yields SS. A query of
// blanks alone finds nothing.
TEST_F(FormatManagerTest, SearchUpperCasesByUnicodeWithinOneCountry) {
  TFormatManager m;
  m.AddFormat(Format("Виза США", "Россия"));
  m.AddFormat(Format("Паспорт", "Россия"));
  m.AddFormat(Format(" Шенгенская ВИЗА ", "Россия"));
  m.AddFormat(Format("Виза", "Германия"));
  m.AddFormat(Format("Ёлочная виза", "Россия"));
  m.AddFormat(Format("Straße-Ausweis", "Германия"));

  FormatEntries found;
  m.FindFormats("  виЗа ", "Россия", found);
  EXPECT_EQ(Names(found), (QStringList{"Виза США", " Шенгенская ВИЗА ", "Ёлочная виза"}));
  m.FindFormats("ёЛ", "Россия", found);
  EXPECT_EQ(Names(found), QStringList{"Ёлочная виза"});
  m.FindFormats("strasse", "Германия", found);
  EXPECT_EQ(Names(found), QStringList{"Straße-Ausweis"});
  m.FindFormats("Виза", "россия", found);  // the country is compared exactly
  EXPECT_TRUE(found.empty());
  m.FindFormats("   ", "Россия", found);
  EXPECT_TRUE(found.empty());
}

// An empty manager has no default. The country matches case-insensitively, so "россия" finds
// "РОССИЯ" first; an unknown country falls back to the first format in the list.
TEST_F(FormatManagerTest, DefaultFormatIsTheCountrysFirstElseTheListsFirst) {
  TFormatManager m;
  EXPECT_EQ(m.GetDefaultFormat("Россия"), nullptr);
  TFormatInfo* us = m.AddFormat(Format("Passport", "США"));
  TFormatInfo* ru = m.AddFormat(Format("Паспорт", "РОССИЯ"));
  m.AddFormat(Format("Виза", "Россия"));
  EXPECT_EQ(m.GetDefaultFormat("россия"), ru);
  EXPECT_EQ(m.GetDefaultFormat("Атлантида"), us);
}

// With a limit of 5, adding six recents keeps the newest five, newest first. Re-adding F4 moves it
// to the front without duplicating it, and a null entry changes nothing.
TEST_F(FormatManagerTest, RecentListKeepsTheNewestWithinTheLimit) {
  ApplicationSettings().MaxRecentsCount = 5;
  TFormatManager m;
  std::vector<TFormatInfo*> f;
  for (int i = 1; i <= 6; ++i) f.push_back(m.AddFormat(Format(QString("F%1").arg(i), "Россия")));
  for (TFormatInfo* format : f) m.AddRecentFormat(format);
  EXPECT_EQ(Names(m.RecentFormats()), (QStringList{"F6", "F5", "F4", "F3", "F2"}));
  m.AddRecentFormat(f[3]);
  EXPECT_EQ(Names(m.RecentFormats()), (QStringList{"F4", "F6", "F5", "F3", "F2"}));
  m.AddRecentFormat(nullptr);
  EXPECT_EQ(m.RecentFormats().size(), 5u);

  // Saved as Ids, newest first, and read back in that order.
  m.SaveRecents(folder_);
  QByteArray expected;
  // Each identity is written as decimal followed by CRLF, including after the last one.
  for (const FormatEntry& e : m.RecentFormats()) expected += QByteArray::number(e.Format->Id) + "\r\n";
  EXPECT_EQ(ReadBytes(folder_ + kRecentsFileName), expected);
  TFormatManager copy;
  // The identity is set after adding so the copy's formats carry the identities the recents file
  // names.
  for (TFormatInfo* format : f) copy.AddFormat(std::make_unique<TFormatInfo>(*format))->Id = format->Id;
  copy.LoadRecents(folder_);
  EXPECT_EQ(Names(copy.RecentFormats()), Names(m.RecentFormats()));

  ApplicationSettings().MaxRecentsCount = 2;
  // Lowering the limit and calling CheckRecentCount trims to the newest two. With a limit of 0,
  // even an add leaves the list empty.
  m.CheckRecentCount();
  EXPECT_EQ(Names(m.RecentFormats()), (QStringList{"F4", "F6"}));
  ApplicationSettings().MaxRecentsCount = 0;
  m.AddRecentFormat(f[0]);
  EXPECT_TRUE(m.RecentFormats().empty());
}

// A reload (after the catalogue editor or a formats update) once dropped the
// formats chosen since the start; the first load must not wipe the stored
// list either.
TEST_F(FormatManagerTest, AReloadKeepsTheRecentFormatsOfTheSession) {
  ApplicationSettings().MaxRecentsCount = 5;
  std::vector<TFormatInfo> formats(3);
  for (int i = 0; i < 3; ++i) {
    formats[size_t(i)].Id = i + 1;
    formats[size_t(i)].Name = QString("F%1").arg(i + 1);
  }
  WriteCatalogue(formats, {});
  WriteBytes(folder_ + kRecentsFileName, "2\r\n");
  TFormatManager m;
  m.Reload(folder_);
  EXPECT_EQ(Names(m.RecentFormats()), QStringList{"F2"});
  m.AddRecentFormat(m.GetFormat(3));
  m.Reload(folder_);
  EXPECT_EQ(Names(m.RecentFormats()), (QStringList{"F3", "F2"}));
  EXPECT_EQ(m.GetCountFormats(), 3);
}

// The lines are tested in order. "abc", the empty line, "-" and the unknown 9999999 are dropped.
// The nameless format is dropped too. The blank-padded B line is trimmed and read. The second B
// line, ending in a bare LF, is a duplicate and dropped. A and C follow, and D, with no final line
// break, falls beyond the limit of 3.
TEST_F(FormatManagerTest, RecentLinesThatNameNoFormatAreDropped) {
  ApplicationSettings().MaxRecentsCount = 3;
  TFormatManager m;
  TFormatInfo* a = m.AddFormat(Format("A", "Россия"));
  TFormatInfo* b = m.AddFormat(Format("B", "Россия"));
  TFormatInfo* nameless = m.AddFormat(Format("", "Россия"));
  TFormatInfo* c = m.AddFormat(Format("C", "Россия"));
  TFormatInfo* d = m.AddFormat(Format("D", "Россия"));
  TFormatInfo* zero = m.AddFormat(Format("Z", "Россия"));
  zero->Id = 0;  // a malformed line must not pick this one
  const QByteArray lines = "abc\r\n\r\n9999999\r\n" + QByteArray::number(nameless->Id) + "\r\n " +
                           QByteArray::number(b->Id) + " \r\n" + QByteArray::number(b->Id) + "\n" +
                           QByteArray::number(a->Id) + "\r\n-\r\n" + QByteArray::number(c->Id) + "\r\n" +
                           QByteArray::number(d->Id);
  WriteBytes(folder_ + kRecentsFileName, lines);
  m.LoadRecents(folder_);
  EXPECT_EQ(Names(m.RecentFormats()), (QStringList{"B", "A", "C"}));

  // An oversized file is not ours: nothing is read.
  WriteBytes(folder_ + kRecentsFileName, QByteArray(2 << 20, '1'));
  m.LoadRecents(folder_);
  EXPECT_TRUE(m.RecentFormats().empty());
  m.LoadRecents(TempPath("nowhere/"));
  EXPECT_TRUE(m.RecentFormats().empty());
}

TEST_F(FormatManagerTest, LegacyIniFilesBecomeGostFormatsOnGlossyPaper) {
  const QString first = TempPath("Военный билет.ini");
  const QString second = TempPath("pass.INI");
  // The first file is encoded in code page 1251. Only its [Base] section counts, so Width=99 under
  // [Other] is ignored. Keys and section names match regardless of case: "height", "[base]",
  // "WIDTH".
  WriteBytes(first, UnicodeToAnsiCP(QStringLiteral("[Other]\r\nWidth=99\r\n[Base]\r\nWidth=30\r\nheight=40\r\n"
                                                   "Top=5\r\nFace=13\r\nColor=1\r\nCorner=2\r\nBack=Белый фон\r\n"),
                                    CodePage::Cyrillic1251));
  WriteBytes(second, "[base]\nWIDTH = $23\nCorner=1\n");
  TFormatManager m;
  m.AddFormat(Format("old", "Россия"));
  // The missing file is skipped without failing the import. The earlier "old" format is replaced,
  // leaving exactly the two imported ones.
  EXPECT_TRUE(m.ImportFromIni({first, TempPath("missing.ini"), second}));
  ASSERT_EQ(m.GetCountFormats(), 2);

  const TFormatInfo& a = *m.GetFormatIDx(0);
  // Imported identities are the positions 0 and 1. Names come from the file base name, with ".ini"
  // or ".INI" dropped.
  EXPECT_EQ(a.Id, 0);
  EXPECT_EQ(a.Name, QStringLiteral("Военный билет"));
  EXPECT_EQ(a.Category, QStringLiteral("Россия"));
  EXPECT_EQ(a.Info1, QStringLiteral("Белый фон"));
  EXPECT_FALSE(a.Grayscale);
  EXPECT_EQ(a.W, 30.0f);
  EXPECT_EQ(a.H, 40.0f);
  EXPECT_EQ(a.BorderTop, 5.0f);
  EXPECT_EQ(a.FrontSize, 13.0f);
  EXPECT_EQ(a.LayoutType, ltGOST);
  EXPECT_EQ(a.CornerType, 2);
  EXPECT_EQ(a.PaperType, ptGlaynez);

  const TFormatInfo& b = *m.GetFormatIDx(1);
  EXPECT_EQ(b.Id, 1);
  EXPECT_EQ(b.Name, QStringLiteral("pass"));
  // The second file has no Height, Top or Face keys, yet H, BorderTop and FrontSize come out as
  // 45, 4 and 16. Blanks around '=' are ignored.
  EXPECT_TRUE(b.Grayscale);  // no "Color" key
  EXPECT_EQ(b.W, 35.0f);     // hexadecimal $23
  EXPECT_EQ(b.H, 45.0f);
  EXPECT_EQ(b.BorderTop, 4.0f);
  EXPECT_EQ(b.FrontSize, 16.0f);
  EXPECT_EQ(b.CornerType, 1);
  EXPECT_EQ(b.PaperType, ptGlaynez);
}

}  // namespace
}  // namespace idsnap
