/*
 * Tests the helpers in foundation/utils: file and folder naming, directory walks, known folders,
 * number and time formatting, Russian plurals, random strings, code-page conversion and
 * aspect-ratio fitting. Cases that touch the disk use the UtilsFiles fixture, which derives from
 * test::TempDirTest. The others are plain table-driven tests. Many cases pin exact outputs, such
 * as byte strings, rounded rectangles and trailing slashes, so a change in rounding or formatting
 * shows up here.
 */
#include "foundation/utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

#include "test_support.h"

namespace idsnap {
namespace {

using test::TempDirTest;

// With no bytes, this leaves an empty file that still exists.
void Touch(const QString& path, const QByteArray& bytes = {}) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// The list is taken by value, so the caller's list stays in its order. Sorting both sides lets the
// tests compare walk results regardless of order.
QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

// --- Names and folders ----------------------------------------------------

class UtilsFiles : public TempDirTest {};

TEST_F(UtilsFiles, UniqueFileNameSkipsTakenNamesInOrder) {
  const QString dir = TempPath("photos");
  ASSERT_TRUE(QDir().mkpath(dir));
  // The free name is the plain one. Whether or not the folder ends in a slash, exactly one slash
  // joins it to the name.
  EXPECT_EQ(GetUniqueFileName(dir, "a", ".jpg"), dir + "/a.jpg") << "no trailing slash on the folder";
  Touch(dir + "/a.jpg");
  Touch(dir + "/a_0.jpg");
  // Suffixes are tried from _0 upward. With a.jpg and a_0.jpg taken, the first free name is
  // a_1.jpg.
  EXPECT_EQ(GetUniqueFileName(dir + "/", "a", ".jpg"), dir + "/a_1.jpg");
  EXPECT_EQ(GetUniqueFileName(dir, "a", ".png"), dir + "/a.png") << "another extension is another name";
}

TEST_F(UtilsFiles, UniqueDirNameAlwaysEndsWithSlash) {
  const QString root = TempRoot();
  // Unlike file names, folder names always end in a slash, and a taken name gets the same _0
  // suffix.
  EXPECT_EQ(GetUniqueDirName(root, "Блок"), root + "/Блок/");
  ASSERT_TRUE(QDir(root).mkdir("Блок"));
  EXPECT_EQ(GetUniqueDirName(root, "Блок"), root + "/Блок_0/");
}

TEST(Utils, FileNameWithoutExtKeepsInnerDots) {
  const std::pair<const char*, const char*> cases[] = {
      {"/x/y/photo.final.jpg", "photo.final"}, {"photo", "photo"}, {"/x.y/z", "z"}, {"/x/.hidden", ""}, {"", ""}};
  for (const auto& [path, name] : cases) EXPECT_EQ(ExtractFileNameWithoutExt(path), name) << path;
}

TEST(Utils, RemoveInvalidFileNameCharsTrimsFirstThenDrops) {
  const std::pair<const char*, const char*> cases[] = {
      {"  Фото: 1/2  ", "Фото 12"},
      {"a\"b?c\\d/e:f*g>h<i|j", "abcdefghij"},
      {"\t x \n", "x"},
      {" a : ", "a "},  // the blank before the colon was inner when trimming
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RemoveInvalidFileNameChars(in), out) << in;
}

// The expected value is the fixture's "tmp" path plus a trailing slash.
TEST_F(UtilsFiles, TempDirIsTheTemporaryRoot) { EXPECT_EQ(GetTempDir(), TempPath("tmp") + "/"); }

TEST_F(UtilsFiles, FindFilesByExtMatchesLowerCasedExtensionsAndAppends) {
  const QString root = TempPath("tree");
  ASSERT_TRUE(QDir().mkpath(root + "/sub/deeper"));
  for (const char* name : {"x.JPG", "y.png", "z.txt", "noext", ".hidden.jpg", "sub/w.jpg", "sub/deeper/v.Png"})
    Touch(root + "/" + name);
  ASSERT_TRUE(QFile::link(root, root + "/sub/loop"));  // a link back up must not hang the walk

  const QStringList exts = {".jpg", ".png"};
  QStringList flat = {"kept"};
  // Extensions are compared lower-cased, so .JPG and .Png match. A dot-file whose extension
  // matches is included, and a name without an extension never is. Results are appended, so "kept"
  // survives.
  FindFilesByExt(root, flat, exts, false);
  EXPECT_EQ(Sorted(flat), Sorted({"kept", root + "/x.JPG", root + "/y.png", root + "/.hidden.jpg"}));

  QStringList deep;
  // The recursive walk reaches both subfolders, yet nothing under sub/loop appears. The link back
  // to root is not descended.
  FindFilesByExt(root, deep, exts, true);
  EXPECT_EQ(Sorted(deep), Sorted({root + "/x.JPG", root + "/y.png", root + "/.hidden.jpg", root + "/sub/w.jpg",
                                  root + "/sub/deeper/v.Png"}));

  QStringList none = {"kept"};
  // A missing root adds nothing and leaves the list untouched.
  FindFilesByExt(root + "/missing", none, exts, true);
  EXPECT_EQ(none, QStringList{"kept"});
}

TEST_F(UtilsFiles, SubDirectoriesAreNamesAndReplaceTheList) {
  const QString root = TempPath("groups");
  ASSERT_TRUE(QDir().mkpath(root + "/Мужские"));
  ASSERT_TRUE(QDir().mkpath(root + "/Women"));
  Touch(root + "/file.txt");
  QStringList names = {"old"};
  // The list is replaced, not appended to. It receives bare folder names, and files are left out.
  GetSubDirectories(root, names);
  EXPECT_EQ(Sorted(names), Sorted({"Мужские", "Women"}));
  // A missing folder empties the list.
  GetSubDirectories(root + "/missing", names);
  EXPECT_TRUE(names.isEmpty());
}

TEST_F(UtilsFiles, ClothesFolderPrefersLatinThenCyrillicSpelling) {
  const QString base = TempPath("program");
  const QString cyrillic = QString::fromUtf8("\xD0\xA1lothes");
  // "Clothes" is the answer when neither folder exists. The `cyrillic` spelling is chosen only
  // when it alone exists. Once both exist, "Clothes" wins, and a trailing slash on the base is
  // accepted.
  EXPECT_EQ(GetClothesFolderName(base), "Clothes") << "neither exists";
  ASSERT_TRUE(QDir(base).mkdir(cyrillic));
  EXPECT_EQ(GetClothesFolderName(base), cyrillic);
  ASSERT_TRUE(QDir(base).mkdir("Clothes"));
  EXPECT_EQ(GetClothesFolderName(base + "/"), "Clothes");
}

TEST(Utils, KnownFolderFallsBackToTheNumberedFolder) {
  using SP = QStandardPaths;
  const QString docs = SP::writableLocation(SP::DocumentsLocation) + "/";
  const QString data = SP::writableLocation(SP::GenericDataLocation) + "/";
  // When the KnownFolder is not None it decides the result, otherwise the SpecialFolder does.
  // Every non-empty result ends with a slash.
  EXPECT_EQ(GetKnownFolderPath(SpecialFolder::None, KnownFolder::Documents), docs);
  EXPECT_EQ(GetKnownFolderPath(SpecialFolder::CommonAppData, KnownFolder::None), data);
  // Public is chosen over CommonAppData, showing that the known folder takes precedence.
  EXPECT_EQ(GetKnownFolderPath(SpecialFolder::CommonAppData, KnownFolder::Public),
            SP::writableLocation(SP::PublicShareLocation) + "/");
  EXPECT_EQ(GetKnownFolderPath(SpecialFolder::None, KnownFolder::None), "");
  // Both None, or an unrecognised folder number, give an empty string rather than some default.
  EXPECT_EQ(GetKnownFolderPath(12345, KnownFolder::None), "") << "an unknown number gives nothing";
}

TEST_F(UtilsFiles, IsFileWritableNeverHarmsAnExistingFile) {
  const QString fresh = TempPath("probe.tmp");
  // For a path that does not exist, the probe file is created and removed again.
  EXPECT_TRUE(IsFileWritable(fresh));
  EXPECT_FALSE(QFile::exists(fresh)) << "the probe is removed";

  const QString precious = TempPath("Clients.data");
  Touch(precious, "valuable bytes");
  // For an existing file the answer is true, yet its contents stay byte for byte.
  EXPECT_TRUE(IsFileWritable(precious));
  QFile f(precious);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "valuable bytes");

  // A missing parent folder and a path that is a folder both answer false, and the folder is left
  // in place.
  EXPECT_FALSE(IsFileWritable(TempPath("missing/probe.tmp")));
  EXPECT_FALSE(IsFileWritable(TempPath("program"))) << "a folder is not a writable file";
  EXPECT_TRUE(QFileInfo(TempPath("program")).isDir());
}

// --- Numbers and texts ----------------------------------------------------

// Every clamp takes (value, low, high); with crossed bounds the low one wins,
// so a swapped argument order shows in the table.
TEST(Utils, ClampsTakeValueLowHigh) {
  struct Case {
    int32_t value, low, high, expected;
  };
  const Case cases[] = {
      {-3, 0, 99, 0}, {120, 0, 99, 99}, {42, 0, 99, 42},
      {0, 0, 99, 0},  {99, 0, 99, 99},  {5, 10, 0, 10},  // crossed bounds: below the low one
      {50, 10, 0, 0},                                    // crossed bounds: not below the low one, above the high one
  };
  // Worked examples: 5 in 10..0 is below the low bound, so it becomes 10. 50 is not below 10 but
  // is above 0, so it becomes 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in " << c.low << ".." << c.high);
    EXPECT_EQ(ClampInt(c.value, c.low, c.high), c.expected);
    EXPECT_EQ(ClampFloat(float(c.value), float(c.low), float(c.high)), float(c.expected));
  }
  // Double arguments go through float, so the result equals 0.1f rather than the double 0.1.
  EXPECT_EQ(ClampFloat(0.1, 0, 10), 0.1f) << "single precision";
}

TEST(Utils, IntToStrZeroPadsButNeverCuts) {
  // Zeros pad to the given width. A number wider than the width stays whole, and width 0 still
  // prints the digit.
  EXPECT_EQ(IntToStrZero(7, 3), "007");
  EXPECT_EQ(IntToStrZero(42, 4), "0042");
  EXPECT_EQ(IntToStrZero(1234, 3), "1234");
  EXPECT_EQ(IntToStrZero(0, 0), "0");
}

TEST(Utils, MillisecondsToTimeStr) {
  struct Case {
    bool ms, hours, twoDigit;
    int64_t value;
    const char* text;
  };
  // Arguments are (ms, hours, twoDigit, value). For example, 3725004 ms is 1 h 2 min 5 s 4 ms.
  // twoDigit pads only the leading field, as 65000 gives "01:05". Seconds always have two digits.
  // A negative value prints as zero.
  const Case cases[] = {
      {true, true, true, 3725004, "1:02:05.004"}, {false, true, true, 3725004, "1:02:05"},
      {false, false, false, 3725004, "2:05"},  // minutes of the hour: the hour is dropped
      {false, false, true, 65000, "01:05"},       {true, false, false, 999, "0:00.999"},
      {false, true, false, 90000000, "25:0:00"},  // hours are not limited to a day
      {true, true, true, -5, "0:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(MillisecondsToTimeStr(c.ms, c.hours, c.twoDigit, c.value), c.text) << c.value;
}

TEST(Utils, StrToFloatAnySepReadsBothSeparatorsInAnyLocale) {
  const std::pair<const char*, double> cases[] = {{"1.5", 1.5},  {"1,5", 1.5}, {" 2,25 ", 2.25}, {"-0.5", -0.5},
                                                  {"1e3", 1000}, {"abc", 0},   {"", 0},          {"1.2.3", 0},
                                                  {"1 000", 0},  {"nan", 0}};
  // The default locale is saved and put back, so later tests do not run under the last locale set
  // here.
  const QLocale saved;
  for (const QLocale& locale : {QLocale(QLocale::Russian), QLocale(QLocale::English)}) {
    QLocale::setDefault(locale);
    // Either separator reads the same under both locales, and surrounding blanks and exponents are
    // accepted. Anything else, such as two separators, an inner space, "nan" or empty text, gives
    // 0.
    for (const auto& [text, value] : cases) EXPECT_EQ(StrToFloatAnySep(text), value) << text;
  }
  QLocale::setDefault(saved);
}

TEST(Utils, PluralFormFollowsRussianEndings) {
  const std::pair<int64_t, const char*> cases[] = {
      {1, "файл"},    {2, "файла"},    {4, "файла"},   {5, "файлов"},   {0, "файлов"},  {10, "файлов"},
      {11, "файлов"}, {12, "файлов"},  {19, "файлов"}, {21, "файл"},    {22, "файла"},  {-1, "файл"},
      {-2, "файла"},  {-12, "файлов"}, {101, "файл"},  {111, "файлов"}, {122, "файла"}, {1000, "файлов"},
  };
  // Arguments are (word, n, one, few, many). 1, 21 and 101 take the first ending. 2 to 4, 22 and
  // 122 take the second. 0, 5 to 20, 111 and 1000 take the third. Negative counts follow their
  // absolute value.
  for (const auto& [n, text] : cases) EXPECT_EQ(PluralForm("файл", n, "", "а", "ов"), text) << n;
}

TEST(Utils, RandomStringDrawsFromTheWholeAlphabet) {
  const QString alphabet = "QWERTYUIOPASDFGHJKLZXCVBNM123456789";
  const QString text = RandomString(alphabet, 3500);
  ASSERT_EQ(text.size(), 3500);
  QSet<QChar> seen;
  for (QChar c : text) {
    ASSERT_TRUE(alphabet.contains(c)) << QString(c).toStdString();
    seen.insert(c);
  }
  // With 35 letters and 3500 draws a missing letter has odds of about e^-100.
  EXPECT_EQ(seen.size(), alphabet.size());
  EXPECT_EQ(RandomString(alphabet, 15).size(), 15);
  // Two independent 15-letter draws almost never match, so equal strings point to a fixed seed.
  EXPECT_NE(RandomString(alphabet, 15), RandomString(alphabet, 15));
  // An empty alphabet and a zero length both give an empty string.
  EXPECT_EQ(RandomString("", 10), "");
  EXPECT_EQ(RandomString(alphabet, 0), "");
}

TEST(Utils, CodePagesRoundTripCyrillic) {
  const QString russian = "Съешь же ещё этих мягких французских булок, ЁЖ № 5";
  for (int cp : {CodePage::Cyrillic1251, CodePage::Dos866, CodePage::Utf8}) {
    const QByteArray bytes = UnicodeToAnsiCP(russian, cp);
    // No '?' means every character of the text exists on the page, so the round trip must be
    // exact.
    EXPECT_FALSE(bytes.contains('?')) << cp;
    EXPECT_EQ(AnsiCPToUnicode(bytes, cp), russian) << cp;
  }
  // Exact bytes are pinned for one word on each own-table page.
  EXPECT_EQ(UnicodeToAnsiCP("Привет", CodePage::Cyrillic1251), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"));
  EXPECT_EQ(UnicodeToAnsiCP("Привет", CodePage::Dos866), QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2"));
  EXPECT_EQ(UnicodeToAnsiCP("café €", CodePage::Western1252), QByteArray("caf\xE9 \x80"));
}

TEST(Utils, CodePagesMapEveryByteBothWays) {
  QByteArray all(256, Qt::Uninitialized);
  for (int i = 0; i < 256; ++i) all[i] = char(i);
  for (int cp : {CodePage::Cyrillic1251, CodePage::Western1252, CodePage::Dos866, CodePage::Latin1}) {
    // Every byte, defined or not, decodes to one character and encodes back to itself.
    const QString text = AnsiCPToUnicode(all, cp);
    ASSERT_EQ(text.size(), 256) << cp;
    EXPECT_EQ(UnicodeToAnsiCP(text, cp), all) << cp;
  }
  // An undefined byte becomes the character with the same code, which is what keeps the 256-byte
  // round trip exact.
  EXPECT_EQ(AnsiCPToUnicode("\x98", CodePage::Cyrillic1251), QString(QChar(0x98))) << "undefined byte";
}

TEST(Utils, CodePagesComposeAndDropWhatTheyCannotCarry) {
  const auto cp1251 = CodePage::Cyrillic1251;
  const auto cp1252 = CodePage::Western1252;
  // Encoding first composes a letter and its combining mark into one character when the page has
  // one. Otherwise it keeps the base letter and drops the mark. Anything else becomes one '?' per
  // character, including a character outside the BMP.
  EXPECT_EQ(UnicodeToAnsiCP(QString::fromUtf8("\xD0\xB5\xCC\x88"), cp1251), "\xB8") << "е + diaeresis is ё";
  EXPECT_EQ(UnicodeToAnsiCP(QString::fromUtf8("e\xCC\x81"), cp1252), "\xE9") << "e + acute is é";
  EXPECT_EQ(UnicodeToAnsiCP("é", cp1251), "e") << "the base letter stays";
  EXPECT_EQ(UnicodeToAnsiCP("ő", cp1252), "o");
  EXPECT_EQ(UnicodeToAnsiCP(QString::fromUtf8("x\xCC\xB3y"), cp1252), "xy") << "a lone accent is dropped";
  EXPECT_EQ(UnicodeToAnsiCP("日本", cp1251), "??");
  EXPECT_EQ(UnicodeToAnsiCP(QString::fromUtf8("\xF0\x9F\x98\x80"), cp1251), "?") << "one ? per character";
  EXPECT_EQ(UnicodeToAnsiCP("", cp1251), "");
  EXPECT_EQ(AnsiCPToUnicode("", cp1251), "");
  // An unknown page number gives empty output in both directions, not '?' marks.
  EXPECT_EQ(UnicodeToAnsiCP("abc", 12345), "") << "unknown code page";
  EXPECT_EQ(AnsiCPToUnicode("abc", 12345), "");
}

TEST(Utils, CodePagesWithoutOwnTablesGoThroughIconv) {
  const struct {
    int page;
    const char* text;
    QByteArray bytes;
  } cases[] = {
      {1250, "Łódź",
       "\xA3\xF3"
       "d\x9F"},
      {1253, "Ωμέγα", "\xD9\xEC\xDD\xE3\xE1"},
      {1254, "İğş", "\xDD\xF0\xFE"},
      {1257, "Ąžuolas",
       "\xC0\xFE"
       "uolas"},
      {874, "ไทย", "\xE4\xB7\xC2"},
      {932, "日本", "\x93\xFA\x96\x7B"},
      {936, "中文", "\xD6\xD0\xCE\xC4"},
      // Pages that hold the last letter back until the text ends.
      {1255, "שלום", "\xF9\xEC\xE5\xED"},
      {1258, "Hello", "Hello"},
      {1258, "Tiếng Việt",
       "Ti\xEA\xEC"
       "ng Vi\xEA\xF2"
       "t"},
      // Pages iconv knows by another name than CP<n>.
      {708, "سلام", "\xD3\xE4\xC7\xE5"},
      {1201, "Hi", QByteArray("\0H\0i", 4)},
      {12000, "Hi", QByteArray("H\0\0\0i\0\0\0", 8)},
      {20269, "é",
       "\xC2"
       "e"},
      {21025, "Привет", "\xDC\xAA\x8F\xAF\x8B\xAC"},
      {50930, "x日", "\xB7\x0E\x45\x62\x0F"},
  };
  // Each pair is checked in both directions, so a page that only encodes or only decodes correctly
  // fails.
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(UnicodeToAnsiCP(text, c.page), c.bytes) << c.page;
    EXPECT_EQ(AnsiCPToUnicode(c.bytes, c.page), text) << c.page;
  }
  // The same rules as the own tables: composed first, base letter, dropped
  // lone accent, "?" for the rest; one "?" per character even on a
  // double-byte page.
  EXPECT_EQ(UnicodeToAnsiCP(QString::fromUtf8("\xCE\xB5\xCC\x81"), 1253), "\xDD") << "ε + acute is έ";
  EXPECT_EQ(UnicodeToAnsiCP("Жő", 1253), "?o");
  EXPECT_EQ(UnicodeToAnsiCP(QString::fromUtf8("a\xCC\xB3\xF0\x9F\x98\x80"), 932), "a?");
  // A byte the page does not define, or a cut double-byte character, reads
  // as the replacement character and the rest still decodes.
  EXPECT_EQ(AnsiCPToUnicode("a\xAA"
                            "b",
                            1253),
            QString::fromUtf8("a\xEF\xBF\xBD"
                              "b"));
  // A double-byte character cut off at the end decodes to one replacement character after what
  // came before it.
  EXPECT_EQ(AnsiCPToUnicode("\x93\xFA\x96", 932), QString::fromUtf8("日\xEF\xBF\xBD"));
  // Pages iconv knows only by another name, and a stateful one that must
  // shift back at the end.
  EXPECT_EQ(UnicodeToAnsiCP("Привет", 20866), "\xF0\xD2\xC9\xD7\xC5\xD4");
  EXPECT_EQ(UnicodeToAnsiCP("A?", 37), "\xC1\x6F") << "EBCDIC";
  const QByteArray jis = UnicodeToAnsiCP("x日", 50220);
  // The hex dump in the message shows the escape sequences when they differ.
  EXPECT_EQ(jis, "x\x1B$BF|\x1B(B") << jis.toHex().constData();
  // Decoding the shifted bytes gives back the original text.
  EXPECT_EQ(AnsiCPToUnicode(jis, 50220), "x日");
}

// --- Rectangles -----------------------------------------------------------

TEST(Utils, FitAspectRectAlignsTheLargestFit) {
  using H = HorizontalAlign;
  using V = VerticalAlign;
  struct Case {
    Rect rect;
    int32_t w, h;
    H hAlign;
    V vAlign;
    Rect fit;
  };
  // Worked example: a 1:1 fit in 100×50 is 50 wide. Centring leaves a margin of (100−50)/2 = 25,
  // giving 25..75. In the 3:2 case, (100−67)/2 = 16.5 goes down to 16. In the 2:1 case, a height
  // of 2 leaves a margin of (10−2)/2 = 4.
  const Case cases[] = {
      {{0, 0, 100, 50}, 1, 1, H::Center, V::Center, {25, 0, 75, 50}},
      {{0, 0, 100, 50}, 1, 1, H::Left, V::Center, {0, 0, 50, 50}},
      {{0, 0, 100, 50}, 1, 1, H::Right, V::Center, {50, 0, 100, 50}},
      {{10, 20, 60, 220}, 1, 1, H::Center, V::Top, {10, 20, 60, 70}},
      {{10, 20, 60, 220}, 1, 1, H::Center, V::Bottom, {10, 170, 60, 220}},
      {{10, 20, 60, 220}, 1, 1, H::Left, V::Center, {10, 95, 60, 145}},
      {{0, 0, 100, 100}, 3, 2, H::Center, V::Center, {0, 16, 100, 83}},  // 66.67 rounds to 67, the margin halves down
      {{0, 0, 5, 10}, 2, 1, H::Center, V::Center, {0, 4, 5, 6}},         // 2.5 rounds to even
      {{3, 4, 50, 60}, 0, 2, H::Center, V::Center, {3, 4, 50, 60}},      // no aspect: the rectangle itself
  };
  for (const auto& c : cases) {
    const Rect r = FitAspectRect(c.rect, c.w, c.h, c.hAlign, c.vAlign);
    EXPECT_EQ(r, c.fit) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

TEST(Utils, FloatRectFitsRoundTheFittedSideOnly) {
  using H = HorizontalAlign;
  using V = VerticalAlign;
  // The fitted side 33.3 is rounded to 33 while the other side stays 33.3. The margin is then
  // (100−33)/2 = 33.5 when centred, and the left edge is 100−33 = 67 when aligned right.
  EXPECT_EQ(FitAspectFloatRect({0, 0, 100, 33.3}, 1, 1, H::Center, V::Center), (FloatRect{33.5, 0, 66.5, 33.3}));
  EXPECT_EQ(FitAspectFloatRect({0, 0, 100, 33.3}, 1, 1, H::Right, V::Top), (FloatRect{67, 0, 100, 33.3}));
  EXPECT_EQ(FitAspectFloatRect({0, 0, 20, 50}, 1, 1, H::Left, V::Bottom), (FloatRect{0, 30, 20, 50}));
  // With a 0.5:1 aspect the rectangle comes back as it was.
  EXPECT_EQ(FitAspectFloatRect({1, 2, 3, 4}, 0.5, 1, H::Center, V::Center), (FloatRect{1, 2, 3, 4}));

  EXPECT_EQ(FitAspectFloatRectCentered({0, 0, 100, 50}, 2, 1), (FloatRect{0, 0, 100, 50}));
  EXPECT_EQ(FitAspectFloatRectCentered({0, 0, 100, 50}, 1, 1), (FloatRect{25, 0, 75, 50}));
  // The centred variant does not round. A 2:1 fit in 50×100 is 25 high with a 37.5 margin.
  EXPECT_EQ(FitAspectFloatRectCentered({0, 0, 50, 100}, 2, 1), (FloatRect{0, 37.5, 50, 62.5}));
  EXPECT_EQ(FitAspectFloatRectCentered({0, 0, 50, 100}, 0, 1), (FloatRect{0, 0, 50, 100}));

  // The rectangle turns about its centre (30, 25). The 40×10 rectangle becomes 10×40, giving
  // 25..35 across and 5..45 down.
  EXPECT_EQ(RotateFloatRect90({10, 20, 50, 30}), (FloatRect{25, 5, 35, 45}));
}

TEST(Utils, FitImage32ScaleTakesTheSmallerRatio) {
  // The scale is the smaller of the per-axis ratios of the first size to the second: 400/800 = 0.5
  // against 300/400 = 0.75 gives 0.5, and 4 against 1.5 gives 1.5.
  EXPECT_EQ(FitImage32Scale({400, 300}, {800, 400}), 0.5);
  EXPECT_EQ(FitImage32Scale({400, 300}, {100, 200}), 1.5);
  // A zero side in the second size gives no value rather than a division by zero.
  EXPECT_FALSE(FitImage32Scale({400, 300}, {0, 200}).has_value());
}

}  // namespace
}  // namespace idsnap
