// A week file rewritten on a full disk or past a file-size limit: the old
// file stays byte for byte, the writer says so, and the next record still
// goes into the intact file (nothing set aside).
#include <QDir>

#include "fakes.h"
#include "foundation/clock.h"
#include "journal/log_manager.h"
#include "journal/week_files.h"
#include "short_writes.h"
#include "week_fixtures.h"

namespace idsnap {
namespace {

using WeekFileShortWriteTest = test::TempDirTest;

const QDateTime kNow = test::At(2024, 5, 13, 10, 0, 0);

std::vector<test::ShortWriteCase> WeekFileWriters() {
  std::vector<test::ShortWriteCase> cases;
  // About 90 bytes a record: 60 records are below Qt's buffer, 250 above it
  // (and twice that still fits the tmpfs once its filler is gone).
  for (const int records : {60, 250}) {
    const std::string tag = records < 100 ? " (below Qt's buffer)" : " (above Qt's buffer)";
    cases.push_back(
        {"a journal week file of " + std::to_string(records) + " records" + tag,
         [=](const QString& folder) {
           QStringList texts;
           for (int i = 0; i < records; ++i) texts << QStringLiteral("record %1").arg(i);
           const QString path = folder + "/0001.slg";
           test::WriteBytes(path, EncodeWeekFile(test::JournalXml(texts, kNow), DateTimeToFileDate(kNow)));
           return path;
         },
         [](const QString& folder) {
           return WeekFolder(folder, QStringLiteral(".slg"))
               .AppendInWeekOf(Clock::Current().Now(), [](TElementDocXML& root) {
                 root.AddElement(QStringLiteral("LR"))->AddElement(QStringLiteral("M"))->SetText("one more");
               });
         },
         [=](const QString& folder) {
           TLogManager log(folder);
           log.AddRecord(LogKind::Settings, QStringLiteral("after"));
           log.LoadAllRecords();
           EXPECT_EQ(log.List().size(), size_t(records) + 1);
           EXPECT_EQ(test::FileNames(folder), QStringList{"0001.slg"}) << "nothing set aside";
         }});
  }
  return cases;
}

TEST_F(WeekFileShortWriteTest, AShortWriteUnderAFileSizeLimitKeepsTheWeekFile) {
  test::ScopedClock clock(kNow);
  test::ExpectOldFilesKeptUnderAFileSizeLimit(WeekFileWriters(), TempPath("limit"));
}

TEST_F(WeekFileShortWriteTest, AFullDiskKeepsTheWeekFile) {
  test::ScopedClock clock(kNow);
  std::string why;
  if (!test::ExpectOldFilesKeptOnAFullTmpfs(WeekFileWriters(), TempPath("disk"), &why)) GTEST_SKIP() << why;
}

}  // namespace
}  // namespace idsnap
