// The print side's whole-file writers on a full disk or past a file-size
// limit: the paper list, the client index and an electronic copy keep the
// old file byte for byte and say they failed; a failed electronic copy
// becomes no order and no journal record.
#include <QDir>
#include <QFile>

#include "fakes.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/client_base.h"
#include "print/electron_search.h"
#include "print/page_formats.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

using PrintShortWriteTest = idsnap::test::TempDirTest;
using idsnap::test::ShortWriteCase;

// Lays down an existing file with the given bytes so a later save that fails has something to
// keep; the path comes back so a setup step can hand it on as the file to watch.
QString WriteOld(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// Each name carries 60 extra characters, so the saved list grows with count. The outcome of saving
// the list to kPageFormatsFile in the folder is returned unchanged.
FileOutcome SavePapers(const QString& folder, int count) {
  TPageManager papers;
  for (int i = 0; i < count; ++i) papers.AddFormat()->Name = QStringLiteral("Бумага %1 ").arg(i) + QString(60, u'б');
  return papers.SaveToFile(QDir(folder).filePath(kPageFormatsFile));
}

// The index already on disk is loaded first, so the save writes the old clients plus count new
// ones of 80 padding characters each; a failed save must therefore leave the old clients in place.
bool SaveClients(const QString& folder, int count) {
  TClientBase base;
  const QString index = QDir(folder).filePath(kClientsFile);
  if (QFile::exists(index)) base.LoadUserDB(index);
  for (int i = 0; i < count; ++i) base.AddNewUser(QStringLiteral("Клиент %1 ").arg(i) + QString(80, u'к'));
  return base.SaveUserDB(index);
}

// Orders are read from the Stat folder beside the given one, which is where SaveCopy points its
// orders manager.
int OrderCount(const QString& folder) {
  TOrdersManager orders(QDir(folder).filePath("../Stat"));
  orders.LoadAllOrders();
  return int(orders.List().size());
}

// Journal records are read from the Log folder beside the given one, matching the journal SaveCopy
// writes to.
int RecordCount(const QString& folder) {
  TLogManager log(QDir(folder).filePath("../Log"));
  log.LoadAllRecords();
  return int(log.List().size());
}

// The request carries an orders manager and a journal, so a copy that is written becomes an order
// and a journal record; only the result's Ok() is returned.
bool SaveCopy(const QString& folder, qsizetype size) {
  TOrdersManager orders(QDir(folder).filePath("../Stat"));
  TLogManager log(QDir(folder).filePath("../Log"));
  ElectronSaveRequest request;
  request.FileName = QDir(folder).filePath("photo.jpg");
  request.Stream = QByteArray(size, 'j');
  request.Price = 150;
  request.Orders = &orders;
  request.Log = &log;
  const ElectronSaveResult result = SaveElectronFile(request);
  return result.Ok();
}

std::vector<ShortWriteCase> PrintWriters() {
  std::vector<ShortWriteCase> cases;
  // 20 papers or clients take about 7.5 KB (below Qt's buffer), 80 about
  // 30 KB.
  for (const int n : {1, 4}) {
    // n is 1 or 4, so each writer runs with 20 and with 80 entries and the tag names which side of
    // the buffer the case is on.
    const std::string tag = n == 1 ? " (below Qt's buffer)" : " (above Qt's buffer)";
    cases.push_back({"the paper list" + tag,
                     [](const QString& folder) {
                       // Two papers make the old file; the check below counts exactly two after
                       // the larger save has failed.
                       EXPECT_EQ(SavePapers(folder, 2), FileOutcome::Done);
                       return QDir(folder).filePath(kPageFormatsFile);
                     },
                     [=](const QString& folder) { return SavePapers(folder, 20 * n) == FileOutcome::Done; },
                     [](const QString& folder) {
                       TPageManager back;
                       // The old list must still load as Done with its two papers, not a truncated
                       // remainder.
                       EXPECT_EQ(back.LoadFromFile(QDir(folder).filePath(kPageFormatsFile)), FileOutcome::Done);
                       EXPECT_EQ(back.GetCount(), 2);
                     }});
    cases.push_back({"the client index" + tag,
                     [](const QString& folder) {
                       // Two clients make the old index, which the writer then loads and grows by
                       // 20 or 80.
                       EXPECT_TRUE(SaveClients(folder, 2));
                       return QDir(folder).filePath(kClientsFile);
                     },
                     [=](const QString& folder) { return SaveClients(folder, 20 * n); },
                     [](const QString& folder) {
                       TClientBase back;
                       back.LoadUserDB(QDir(folder).filePath(kClientsFile));
                       EXPECT_EQ(back.GetClientCount(), 2);
                       // Besides the count, a load that saw a cut-off index would report damage.
                       EXPECT_FALSE(back.LoadDamaged());
                     }});
    cases.push_back({"an electronic copy over an older one" + tag,
                     [](const QString& folder) {
                       // Both folders are made so the copy's order and journal have somewhere to
                       // go; the old photo is 3000 bytes against new copies of 12000 or 40000.
                       QDir(folder).mkpath("../Stat");
                       QDir(folder).mkpath("../Log");
                       return WriteOld(QDir(folder).filePath("photo.jpg"), QByteArray(3000, 'o'));
                     },
                     [=](const QString& folder) { return SaveCopy(folder, n == 1 ? 12000 : 40000); },
                     [](const QString& folder) {
                       // A failed copy must leave both counts at zero, so the order and record
                       // come only after the bytes are written.
                       EXPECT_EQ(OrderCount(folder), 0) << "no order for a copy not written";
                       EXPECT_EQ(RecordCount(folder), 0) << "no journal record for a copy not written";
                     }});
  }
  return cases;
}

TEST_F(PrintShortWriteTest, AShortWriteUnderAFileSizeLimitKeepsTheOldFiles) {
  idsnap::test::ScopedPrompts prompts;
  // The helper runs every case's setup, writer and check under a file-size limit in a fresh
  // folder.
  idsnap::test::ExpectOldFilesKeptUnderAFileSizeLimit(PrintWriters(), TempPath("limit"));
}

TEST_F(PrintShortWriteTest, AFullDiskKeepsTheOldFiles) {
  idsnap::test::ScopedPrompts prompts;
  std::string why;
  // A full tmpfs cannot always be set up; the helper then answers false with the reason, and the
  // test is skipped rather than failed.
  if (!idsnap::test::ExpectOldFilesKeptOnAFullTmpfs(PrintWriters(), TempPath("disk"), &why)) GTEST_SKIP() << why;
}

// The user is told why the copy was not saved: the disk is full.
TEST_F(PrintShortWriteTest, AFailedElectronicCopyNamesTheCause) {
  const QString folder = TempPath("out");
  ASSERT_TRUE(QDir().mkpath(folder));
  ElectronSaveRequest request;
  request.FileName = QDir(folder).filePath("photo.jpg");
  // 12000 bytes, the size the smaller copy case also uses, so the save runs into kShortWriteLimit.
  request.Stream = QByteArray(12000, 'j');
  const ElectronSaveResult result =
      idsnap::test::WithFileSizeLimit(idsnap::test::kShortWriteLimit, [&] { return SaveElectronFile(request); });
  // The error must be the disk-full text for this file name, even though the limit was on file
  // size.
  EXPECT_EQ(result.Error, WriteFailureText(WriteFailure::DiskFull, request.FileName));
  // No file existed before, so nothing may be left at the name after the failure.
  EXPECT_FALSE(QFile::exists(request.FileName));
}

}  // namespace
}  // namespace idsnap::print
