// The schema stamp of the data and settings folders: the programs' own
// steps on frozen unstamped folders, folders left alone, and a changing step
// with its copy.
#include "foundation/schema_stamp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>
#include <stdexcept>

#include "fakes.h"
#include "foundation/paths.h"
#include "test_support.h"

namespace idsnap {
namespace {

using SchemaStampTest = test::TempDirTest;

using Snapshot = std::map<QString, QByteArray>;

Snapshot Files(const QString& folder) {
  Snapshot files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    files[QDir(folder).relativeFilePath(f.fileName())] = f.readAll();
  }
  return files;
}

void CopyTree(const QString& from, const QString& to) {
  for (const auto& [name, bytes] : Files(from)) {
    QDir().mkpath(QFileInfo(QDir(to).filePath(name)).absolutePath());
    QFile f(QDir(to).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
}

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Folders written before stamps existed get the stamp and nothing else.
TEST_F(SchemaStampTest, TheProgramsStepsStampAFrozenUnstampedFolderAndChangeNothingElse) {
  const struct {
    const char* fixture;
    const std::vector<MigrationStep>& steps;
  } cases[] = {{"unstamped-data", DataFolderSteps()}, {"unstamped-settings", SettingsFolderSteps()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const QString folder = TempPath(c.fixture);
    CopyTree(QStringLiteral(IDSNAP_SOURCE_DIR "/tests/foundation/fixtures/") + c.fixture, folder);
    Snapshot expected = Files(folder);
    ASSERT_FALSE(expected.empty());

    const SchemaReport report = MigrateFolder(folder, c.steps);
    EXPECT_EQ(report.outcome, SchemaOutcome::Ready);
    EXPECT_EQ(report.found, 0);
    expected[kSchemaStampFile] = QByteArray::number(qsizetype(c.steps.size())) + "\n";
    EXPECT_EQ(Files(folder), expected) << "no copy is made for a step that changes nothing";
    EXPECT_EQ(MigrateFolder(folder, c.steps).found, int(c.steps.size()));
  }
  // A folder that is not there yet is made at the program's version.
  const QString fresh = TempPath("fresh/Orvel Software/Idsnap");
  EXPECT_EQ(MigrateFolder(fresh, DataFolderSteps()).outcome, SchemaOutcome::Ready);
  EXPECT_EQ(Files(fresh), (Snapshot{{kSchemaStampFile, "1\n"}}));
}

// A newer program's folder and an unreadable stamp: not one byte written,
// the user told, the program stopped.
TEST_F(SchemaStampTest, ANewerOrUnreadableStampLeavesTheFolderAloneAndStopsTheProgram) {
  const struct {
    QByteArray stamp;
    SchemaOutcome outcome;
    const char* said;
  } cases[] = {
      {"2\n", SchemaOutcome::Newer, "более новой версией"},
      {"7", SchemaOutcome::Newer, "более новой версией"},
      {"", SchemaOutcome::Damaged, "Не удалось прочитать версию"},
      {"один\n", SchemaOutcome::Damaged, "Не удалось прочитать версию"},
      {"-1\n", SchemaOutcome::Damaged, "Не удалось прочитать версию"},
      {QByteArray(200, '1'), SchemaOutcome::Damaged, "Не удалось прочитать версию"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp.left(20).toStdString());
    const QString data = TempPath("appdata/Orvel Software/Idsnap");
    QDir(data).removeRecursively();
    Write(data + "/Data/Formats.data", "formats");
    Write(data + "/" + kSchemaStampFile, c.stamp);
    const Snapshot before = Files(data);

    EXPECT_EQ(MigrateFolder(data, DataFolderSteps()).outcome, c.outcome);
    test::ScopedPrompts prompts;
    EXPECT_FALSE(PrepareProgramFolders(data));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(c.said))) << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.contains(QDir::toNativeSeparators(data))) << prompts.messages[0].text.toStdString();
    EXPECT_EQ(Files(data), before);
    EXPECT_EQ(Files(Paths::ConfigRoot()).count(kSchemaStampFile), 1u) << "the settings folder came first";
  }
}

// A step that changes files: a copy first; when it fails, its files come
// back, a file it made goes, and the stamp stays before it.
TEST_F(SchemaStampTest, AChangingStepIsCopiedFirstAndUndoneWhenItFails) {
  const QString folder = TempPath("data");
  Write(folder + "/Data/Formats.data", "old formats");
  Write(folder + "/" + kSchemaStampFile, "1\n");
  bool fail = true;
  const std::vector<MigrationStep> steps{MigrationStep{},
                                         MigrationStep{{"Data/Formats.data", "Data/New.data"}, [&](const QString& f) {
                                                         Write(f + "/Data/Formats.data", "half-written");
                                                         Write(f + "/Data/New.data", "made by the step");
                                                         if (fail) throw std::runtime_error("диск переполнен");
                                                         Write(f + "/Data/Formats.data", "new formats");
                                                       }}};

  const SchemaReport failed = MigrateFolder(folder, steps);
  EXPECT_EQ(failed.outcome, SchemaOutcome::Failed);
  EXPECT_EQ(failed.detail, "диск переполнен");
  ASSERT_FALSE(failed.backup.isEmpty());
  Snapshot files = Files(folder);
  EXPECT_EQ(files["Data/Formats.data"], "old formats");
  EXPECT_EQ(files.count("Data/New.data"), 0u);
  EXPECT_EQ(files[kSchemaStampFile], "1\n");
  EXPECT_EQ(Files(failed.backup), (Snapshot{{"Data/Formats.data", "old formats"}}));
  const QString said = SchemaMessage(folder, failed, 2);
  EXPECT_TRUE(said.contains("диск переполнен") && said.contains(QDir::toNativeSeparators(failed.backup)))
      << said.toStdString();

  fail = false;
  const SchemaReport done = MigrateFolder(folder, steps);
  EXPECT_EQ(done.outcome, SchemaOutcome::Ready);
  EXPECT_EQ(done.found, 1);
  files = Files(folder);
  EXPECT_EQ(files["Data/Formats.data"], "new formats");
  EXPECT_EQ(files[kSchemaStampFile], "2\n");
  EXPECT_EQ(QDir(folder).entryList({"schema-backup-1-*"}, QDir::Dirs).size(), 2) << "each run keeps its own copy";
}

}  // namespace
}  // namespace idsnap
