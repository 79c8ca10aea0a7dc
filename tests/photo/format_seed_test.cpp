// The seed catalogue: the readable table in data/formats/ and the
// "Data/Formats.data" the build makes of it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "foundation/numerics.h"
#include "photo/crop_core.h"
#include "photo/format_manager.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The table is read from the source tree rather than the build output, so these tests check the
// file that is edited by hand; the built catalogue is compared with it separately in
// BuiltCatalogueIsTheTable.
QString SeedTable() { return QStringLiteral(IDSNAP_SOURCE_DIR "/data/formats/formats.tsv"); }

// Each test starts from a fresh import of the whole seed table; a failed import stops the test and
// prints the manager's last error.
class FormatSeedTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(table_.ImportFromTable(SeedTable())) << table_.LastErr().toStdString();
  }
  TFormatManager table_;
};

// The counts are lower bounds, so rows can be added without touching the test; the first category
// must be "Россия", which makes the order returned by GetCategorys part of what is checked.
TEST_F(FormatSeedTest, TableHoldsRealFormatsForManyCountries) {
  EXPECT_GE(table_.GetCountFormats(), 120);
  QStringList countries;
  table_.GetCategorys(countries);
  EXPECT_GE(countries.size(), 60);
  ASSERT_FALSE(countries.isEmpty());
  EXPECT_EQ(countries.first(), QStringLiteral("Россия"));

  // Ids must be unique over the whole table, names only within their category; the newline joins
  // category and name into one key for the set.
  QSet<int32_t> ids;
  QSet<QString> names;
  bool russianPassport = false;
  for (const auto& f : table_.Formats()) {
    const std::string what = (f->Category + " / " + f->Name).toStdString();
    EXPECT_GE(f->Id, 1) << what;
    EXPECT_LE(f->Id, kMaxFormatId) << what;
    EXPECT_FALSE(ids.contains(f->Id)) << what;
    ids.insert(f->Id);
    EXPECT_FALSE(names.contains(f->Category + '\n' + f->Name)) << "name repeats in its country: " << what;
    names.insert(f->Category + '\n' + f->Name);

    // The crop would change nothing.
    TFormatInfo checked = *f;
    CheckFormatLimits(&checked);
    EXPECT_EQ(checked, *f) << what;

    // What the catalogue editor keeps.
    if (f->LayoutType == ltTwoPoints) {
      EXPECT_LE(f->BorderTop, 0.7f * f->H) << what;
      EXPECT_LE(f->BorderBottom, 0.7f * f->H) << what;
      EXPECT_GT(f->H - f->BorderTop - f->BorderBottom, 0.4f * f->H) << "head too small: " << what;
    } else {
      EXPECT_EQ(f->LayoutType, ltGOST) << what;
      EXPECT_GE(f->FrontSize, 0.05f * f->H) << what;
      EXPECT_LE(f->FrontSize, 0.95f * f->H) << what;
    }
    EXPECT_LE(f->FaceSizeMin, f->FaceSizeMax) << what;
    EXPECT_LE(f->EyesDistanceMin, f->EyesDistanceMax) << what;
    // The upper eye-distance limit may not exceed the photo's width.
    EXPECT_LE(f->EyesDistanceMax, f->W) << what;
    EXPECT_GE(f->IconIndex, 0) << what;
    EXPECT_LE(f->IconIndex, 3) << what;
    EXPECT_EQ(f->PriceArray.size(), size_t(kFormatPriceCount)) << what;

    // Info1 is a single line; Info2 has several lines, one of them naming the photo size.
    EXPECT_FALSE(f->Info1.isEmpty()) << what;
    EXPECT_FALSE(f->Info1.contains('\n')) << what;
    EXPECT_TRUE(f->Info2.contains('\n')) << what;
    EXPECT_TRUE(f->Info2.contains(QStringLiteral("Размер фото"))) << what;

    // At least one row must be the 35 × 45 mm Russian passport with icon 1, in millimetres.
    if (f->Category == QStringLiteral("Россия") && f->Units == unMm && f->W == 35 && f->H == 45 && f->IconIndex == 1 &&
        f->Name.startsWith(QStringLiteral("Паспорт")))
      russianPassport = true;
  }
  EXPECT_TRUE(russianPassport);
}

// The built file must load without error and hold the same formats in the same order as the table,
// compared row by row with operator==.
TEST_F(FormatSeedTest, BuiltCatalogueIsTheTable) {
  TFormatManager built;
  built.LoadFromFolder(QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/Data"), kFormatsFileName);
  EXPECT_TRUE(built.LastErr().isEmpty()) << built.LastErr().toStdString();
  ASSERT_EQ(built.GetCountFormats(), table_.GetCountFormats());
  for (int i = 0; i < table_.GetCountFormats(); ++i) EXPECT_EQ(*built.GetFormatIDx(i), *table_.GetFormatIDx(i)) << i;
  // The Russian internal passport by the three-point rule.
  TFormatInfo* passport = built.GetDefaultFormat(QStringLiteral("россия"));
  // The lowercase category must still find a default format, and that default must be the
  // three-point layout.
  ASSERT_NE(passport, nullptr);
  EXPECT_EQ(passport->LayoutType, ltGOST);
  EXPECT_EQ(passport->BorderTop, 5.0f);
  EXPECT_EQ(passport->FrontSize, 12.0f);
}

// The formats of 2 x 2 inches (United States, the Indian visa) are kept in
// inches: exactly 1200 pixels at 600 dpi, where 51 mm would give 1205.
TEST_F(FormatSeedTest, TwoInchFormatsAreKeptInInches) {
  TFormatManager built;
  built.LoadFromFolder(QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/Data"), kFormatsFileName);
  // Counts the United States rows and the Indian visa; together they must come to exactly four.
  int twoInch = 0;
  for (const auto& f : built.Formats()) {
    const std::string what = (f->Category + " / " + f->Name).toStdString();
    if (f->Category == QStringLiteral("США") ||
        (f->Category == QStringLiteral("Индия") && f->Name == QStringLiteral("Виза"))) {
      ++twoInch;
      EXPECT_EQ(f->Units, unInch) << what;
      EXPECT_EQ(f->W, 2.0f) << what;
      EXPECT_EQ(f->H, 2.0f) << what;
      EXPECT_EQ(Round(ConvertUnits(f->Units, unPixels, f->W, 600, 600)), 1200) << what;
      // The same 2 inches must also give exactly 600 pixels at 300 dpi.
      EXPECT_EQ(Round(ConvertUnits(f->Units, unPixels, f->H, 300, 300)), 600) << what;
    } else {
      // No other row may be a 51 × 51 mm square, so a two-inch format cannot slip in under a
      // millimetre size.
      EXPECT_FALSE(f->Units == unMm && f->W == 51.0f && f->H == 51.0f) << "two inches kept in millimetres: " << what;
    }
  }
  EXPECT_EQ(twoInch, 4);
}

// The broken tables are built from the seed's own header and first data row, so every case follows
// the real column set.
TEST_F(FormatSeedTest, BadTableRowsAreRefusedWithTheirLine) {
  QFile seed(SeedTable());
  ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = seed.readAll().split('\n');
  QByteArray header;
  QList<QByteArray> cells;  // of the first format row
  // Blank lines and lines starting with '#' are skipped; the first remaining line is the header
  // and the next is the first format row.
  for (const QByteArray& line : lines) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (header.isEmpty()) {
      header = line;
      continue;
    }
    cells = line.split('\t');
    break;
  }
  ASSERT_FALSE(cells.isEmpty());
  const QList<QByteArray> columns = header.split('\t');
  // row() copies the first row with one named cell replaced; it relies on the column being present
  // in the header.
  auto row = [&](const QByteArray& column, const QByteArray& value) {
    QList<QByteArray> changed = cells;
    changed[columns.indexOf(column)] = value;
    return changed.join('\t');
  };
  const QByteArray good = cells.join('\t');
  // A second row with Id 777 is used, cut to 5 cells, for the short-row case, so that the error
  // comes from its length and not from a repeated Id.
  QList<QByteArray> otherId = cells;
  otherId[columns.indexOf("Id")] = "777";

  struct Case {
    const char* what;
    QByteArray text;
    int line;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"missing column", QByteArray(header).replace("\tIconIndex", "") + "\n", 1, "column \"IconIndex\" missing"},
      {"unknown column", header + "\tColour\n", 1, "unknown column \"Colour\""},
      {"short row", header + "\n" + good + "\n" + otherId.mid(0, 5).join('\t') + "\n", 3, "5 cells"},
      {"bad number", header + "\n" + row("W", "3,5") + "\n", 2, "W: not a number"},
      {"unknown unit", header + "\n" + row("Units", "cm") + "\n", 2, "unknown unit"},
      {"unknown layout", header + "\n" + row("LayoutType", "2") + "\n", 2, "unknown layout"},
      {"repeated Id", header + "\n" + good + "\n# comment\n" + good + "\n", 4, "Id 1 repeats"},
      {"Id out of range", header + "\n" + row("Id", "0") + "\n", 2, "Id:"},
      {"empty name", header + "\n" + row("Name", " ") + "\n", 2, "Name is empty"},
      {"unknown escape", header + "\n" + row("Info2", "a\\qb") + "\n", 2, "unknown escape"},
      {"not UTF-8", header + "\n" + row("Name", "\xff\xfe") + "\n", 0, "is not UTF-8"},
      {"no header", "# only comments\n", 0, "no header row"},
  };
  for (const Case& c : cases) {
    const QString path = TempPath("bad.tsv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    f.close();
    TFormatManager m;
    EXPECT_FALSE(m.ImportFromTable(path)) << c.what;
    // Every refusal starts with "ETableError: ", names its reason and, where a line is known,
    // carries ":N: ".
    EXPECT_TRUE(m.LastErr().startsWith("ETableError: ")) << c.what;
    EXPECT_TRUE(m.LastErr().contains(QString::fromUtf8(c.reason))) << c.what << ": " << m.LastErr().toStdString();
    if (c.line > 0) {
      EXPECT_TRUE(m.LastErr().contains(QStringLiteral(":%1: ").arg(c.line))) << c.what;
    }
  }
  // Rows before the bad one stay; an escaped text reads back whole.
  const QString path = TempPath("ok.tsv");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The first row's Info2 uses the escapes \n, \t and \\; the second row has the non-numeric Id
  // "x".
  f.write(header + "\n" + row("Info2", "a\\nb\\tc\\\\d") + "\n" + row("Id", "x") + "\n");
  f.close();
  TFormatManager m;
  EXPECT_FALSE(m.ImportFromTable(path));
  // The import fails on the second row, yet the first row stays in the manager, decoded whole.
  ASSERT_EQ(m.GetCountFormats(), 1);
  EXPECT_EQ(m.GetFormatIDx(0)->Info2, QStringLiteral("a\nb\tc\\d"));
}

}  // namespace
}  // namespace idsnap
