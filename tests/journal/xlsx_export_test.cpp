#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "fakes.h"
#include "foundation/failure_texts.h"
#include "journal/xlsx_table_writer.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

class XlsxExportTest : public test::TempDirTest {};

TEST_F(XlsxExportTest, OrdersSheetHoldsHeaderWidthsDatesTextsAndBlocks) {
  TOrderRecord disc(QDateTime(QDate(2026, 5, 20), QTime(14, 35)));
  disc.IdAction = idaBurnCD;
  disc.Formats = "Готовая фотография\r\nТекущий макет для печати";
  disc.PhotosCount = "1\r\n1";
  disc.PhotosPrice = "200";
  disc.TotalPrice = 200;
  TOrderRecord formula(QDateTime(QDate(2026, 5, 21), QTime(9, 5)));
  formula.IdAction = idaPrint;
  formula.PageFormat = "=1+1";
  formula.Formats = "3x4\r\n";
  formula.PhotosCount = "x\r\n";  // not a number: 0
  formula.PhotosPrice = "12,5\r\n";
  formula.TotalPrice = 12.5;
  const QString path = TempPath("orders.xlsx");
  ASSERT_EQ(QString(), ExportExcel(TOrderDynArray{&disc, &formula}, path));

  const QString sheet = test::ZipMember(path, "xl/worksheets/sheet1.xml");
  const QString strings = test::ZipMember(path, "xl/sharedStrings.xml");
  const QString styles = test::ZipMember(path, "xl/styles.xml");
  ASSERT_FALSE(sheet.isEmpty());
  for (const char* caption : {"Дата", "Действие", "Бумага", "Копии", "Форматы фото", "Кол-во", "Цены", "Сумма",
                              "Запись диска", "Текущий макет для печати", "=1+1"})
    EXPECT_TRUE(strings.contains(QString::fromUtf8(caption))) << caption;
  EXPECT_FALSE(sheet.contains("<f>"));  // "=1+1" stays a text
  // Widths 20, 20, 20, 10, 25, 10, 10, 10 (the library adds its padding).
  const QRegularExpression col(R"re(<col min="(\d)" max="\d" width="([\d.]+)")re");
  std::vector<int> widths;
  for (auto it = col.globalMatch(sheet); it.hasNext();) widths.push_back(int(it.next().captured(2).toDouble()));
  EXPECT_EQ((std::vector<int>{20, 20, 20, 10, 25, 10, 10, 10}), widths);
  EXPECT_TRUE(QRegularExpression(R"re(<row r="1" [^>]*ht="30")re").match(sheet).hasMatch());
  EXPECT_TRUE(styles.contains(R"(formatCode="dd.mm.yy hh:mm")"));
  // The disc order spans rows 2 and 3 (two format lines); the next starts at 4.
  EXPECT_TRUE(sheet.contains(R"(<c r="E3")"));
  EXPECT_TRUE(sheet.contains(R"(<c r="F3")"));
  EXPECT_FALSE(sheet.contains(R"(<c r="G3")"));
  EXPECT_TRUE(sheet.contains(R"(<c r="C4")"));
  EXPECT_TRUE(QRegularExpression(R"(<c r="F4"[^>]*><v>0</v>)").match(sheet).hasMatch());
  EXPECT_TRUE(QRegularExpression(R"(<c r="G4"[^>]*><v>12.5</v>)").match(sheet).hasMatch());
  // 20 May 2026 14:35 as a serial date.
  EXPECT_TRUE(QRegularExpression(R"(<c r="A2" s="\d+"><v>46162.6076388)").match(sheet).hasMatch())
      << sheet.left(3000).toStdString();
}

TEST_F(XlsxExportTest, JournalSheetAndAFailedExportLeavesNothing) {
  TLogRecord r(QDateTime(QDate(2026, 5, 20), QTime(8, 0)));
  r.SetValues(LogKind::OpenFile, "=SUM(A1)");
  const QString path = TempPath("log.xlsx");
  ASSERT_EQ(QString(), ExportExcel(TLogDynArray{&r}, path));
  const QString sheet = test::ZipMember(path, "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(test::ZipMember(path, "xl/sharedStrings.xml").contains("=SUM(A1)"));
  EXPECT_FALSE(sheet.contains("<f>"));
  EXPECT_TRUE(sheet.contains(R"(<col min="3" max="3" width="70.)"));

  // A target folder that does not exist: the message, no file, no leftovers.
  const QString bad = TempPath("missing/log.xlsx");
  const QString error = ExportExcel(TLogDynArray{&r}, bad);
  EXPECT_EQ(error, WriteFailureText(WriteFailure::Unavailable, bad));
  EXPECT_FALSE(QFile::exists(bad));
  // A target that cannot be replaced (a folder here) stays as it was, and
  // the temporary file goes.
  ASSERT_TRUE(QDir(TempRoot()).mkpath("out/taken.xlsx/inside"));
  EXPECT_TRUE(
      ExportExcel(TLogDynArray{&r}, TempPath("out/taken.xlsx")).startsWith("Не удалось сохранить файл \"taken.xlsx\""));
  EXPECT_TRUE(QDir(TempPath("out/taken.xlsx/inside")).exists());
  EXPECT_EQ(QStringList{"taken.xlsx"},
            QDir(TempPath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Both exports over an older table of the same name, each saying what the
// user was told in `told`.
std::vector<test::ShortWriteCase> Exports(QString* told, WriteFailure expected) {
  static TOrderRecord order(QDateTime(QDate(2026, 5, 20), QTime(14, 35)));
  order.IdAction = idaPrint;
  order.Formats = "3x4";
  static TLogRecord record(QDateTime(QDate(2026, 5, 20), QTime(8, 0)));
  record.SetValues(LogKind::OpenFile, "photo.jpg");
  const auto old = [](const QString& folder) {
    const QString path = folder + "/table.xlsx";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'o'));
    return path;
  };
  const auto toldCause = [=](const QString& folder) {
    EXPECT_EQ(*told, WriteFailureText(expected, folder + "/table.xlsx"));
  };
  return {
      {"the orders", old,
       [=](const QString& folder) {
         *told = ExportExcel(TOrderDynArray(50, &order), folder + "/table.xlsx");
         return told->isEmpty();
       },
       toldCause},
      {"the journal", old,
       [=](const QString& folder) {
         *told = ExportExcel(TLogDynArray(50, &record), folder + "/table.xlsx");
         return told->isEmpty();
       },
       toldCause},
  };
}

// A table the disk does not take whole (a write lost at the sync, a full
// disk): the export says why, and an older table of that name stays.
TEST_F(XlsxExportTest, AnExportTheDiskDoesNotTakeKeepsTheOlderTable) {
  QString told;
  const std::vector<test::ShortWriteCase> lost = Exports(&told, WriteFailure::Unavailable);
  for (size_t i = 0; i < lost.size(); ++i) {
    const QString folder = TempPath(QStringLiteral("sync-%1").arg(i));
    test::ExpectOldFileKept(lost[i], folder, [&](const std::function<bool()>& save) {
      test::ScopedSaveCommit disk;
      disk.lostAtSync << folder + "/table.xlsx";
      return save();
    });
  }
  std::string why;
  if (!test::ExpectOldFilesKeptOnAFullTmpfs(Exports(&told, WriteFailure::DiskFull), TempPath("disk"), &why))
    GTEST_SKIP() << why;
}

}  // namespace
}  // namespace idsnap
