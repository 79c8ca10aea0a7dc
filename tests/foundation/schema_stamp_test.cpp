// The schema stamp of the data and settings folders: the programs' own
// steps on frozen unstamped folders, folders left alone, and a changing step
// with its copy.
#include "foundation/schema_stamp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "fakes.h"
#include "foundation/pass_lock.h"
#include "foundation/paths.h"
#include "foundation/settings_store.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

using SchemaStampTest = test::TempDirTest;

using Snapshot = std::map<QString, QByteArray>;

// Reads every file under the folder, hidden ones included and subfolders searched, into a map from
// its path relative to the folder to its bytes. The map is ordered, so two snapshots compare with
// == and a test can assert that not one file was added, removed or changed.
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

// Copies a tree one file at a time through Files, making each file's parent folders first; empty
// folders are not carried over because Files lists only files. The ASSERT returns from this helper
// only, not from the calling test.
void CopyTree(const QString& from, const QString& to) {
  for (const auto& [name, bytes] : Files(from)) {
    QDir().mkpath(QFileInfo(QDir(to).filePath(name)).absolutePath());
    QFile f(QDir(to).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
}

// Opening with WriteOnly truncates an existing file, so the path ends up holding exactly these
// bytes; missing parent folders are made first.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Folders written before stamps existed get the stamp and nothing else.
TEST_F(SchemaStampTest, TheProgramsStepsStampAFrozenUnstampedFolderAndChangeNothingElse) {
  // Each case pairs a frozen fixture folder with the step list the program uses for that kind of
  // folder, the list held by reference.
  const struct {
    const char* fixture;
    const std::vector<MigrationStep>& steps;
  } cases[] = {{"unstamped-data", DataFolderSteps()}, {"unstamped-settings", SettingsFolderSteps()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    // The fixture is copied into the temporary folder so migrating it never touches the sources.
    const QString folder = TempPath(c.fixture);
    CopyTree(QStringLiteral(IDSNAP_SOURCE_DIR "/tests/foundation/fixtures/") + c.fixture, folder);
    Snapshot expected = Files(folder);
    // Guards against a missing fixture, which would otherwise make the comparison below pass with
    // two empty snapshots.
    ASSERT_FALSE(expected.empty());

    const SchemaReport report = MigrateFolder(folder, c.steps);
    EXPECT_EQ(report.outcome, SchemaOutcome::Ready);
    // An unstamped folder reads as version 0.
    EXPECT_EQ(report.found, 0);
    // The stamp is the only expected change: the step count in decimal plus a newline, so a list
    // of two steps would leave "2\n".
    expected[kSchemaStampFile] = QByteArray::number(qsizetype(c.steps.size())) + "\n";
    EXPECT_EQ(Files(folder), expected) << "no copy is made for a step that changes nothing";
    // The second run reads the stamp just written, so it finds the folder already at the last
    // step.
    EXPECT_EQ(MigrateFolder(folder, c.steps).found, int(c.steps.size()));
  }
  // A folder that is not there yet is made at the program's version.
  const QString fresh = TempPath("fresh/Orvel Software/Idsnap");
  EXPECT_EQ(MigrateFolder(fresh, DataFolderSteps()).outcome, SchemaOutcome::Ready);
  // Only the stamp is made, holding "1\n": no backup copy and no other file.
  EXPECT_EQ(Files(fresh), (Snapshot{{kSchemaStampFile, "1\n"}}));
}

// A newer program's folder and an unreadable stamp: not one byte written,
// the user told, the program stopped.
TEST_F(SchemaStampTest, ANewerOrUnreadableStampLeavesTheFolderAloneAndStopsTheProgram) {
  // Each case gives the stamp's bytes, the outcome MigrateFolder must report, and a fragment the
  // user's message must contain. A larger number, with or without a newline, is Newer; empty
  // bytes, a word, a negative number and a 200-digit run are Damaged.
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
    // The trace label is cut to 20 bytes so that the 200-byte case stays readable.
    SCOPED_TRACE(c.stamp.left(20).toStdString());
    const QString data = TempPath("appdata/Orvel Software/Idsnap");
    // Every case uses the same path, so what the previous case left behind is removed first.
    QDir(data).removeRecursively();
    Write(data + "/Data/Formats.data", "formats");
    Write(data + "/" + kSchemaStampFile, c.stamp);
    const Snapshot before = Files(data);

    // The outcome is checked directly first; the full start path follows.
    EXPECT_EQ(MigrateFolder(data, DataFolderSteps()).outcome, c.outcome);
    test::ScopedPrompts prompts;
    // A false result stops the program. The user gets exactly one message, which names the folder
    // in native separators.
    EXPECT_FALSE(PrepareProgramFolders(data));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(c.said))) << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.contains(QDir::toNativeSeparators(data)))
        << prompts.messages[0].text.toStdString();
    // Neither the direct migration nor the start wrote a byte to the data folder.
    EXPECT_EQ(Files(data), before);
    // The settings folder under Paths::ConfigRoot got its stamp, which shows that
    // PrepareProgramFolders handled it before it refused the data folder.
    EXPECT_EQ(Files(Paths::ConfigRoot()).count(kSchemaStampFile), 1u) << "the settings folder came first";
  }
}

// A step that changes files: a copy first; when it fails, its files come
// back, a file it made goes, and the stamp stays before it.
TEST_F(SchemaStampTest, AChangingStepIsCopiedFirstAndUndoneWhenItFails) {
  const QString folder = TempPath("data");
  Write(folder + "/Data/Formats.data", "old formats");
  // The folder starts at version 1, so only the second step runs.
  Write(folder + "/" + kSchemaStampFile, "1\n");
  bool fail = true;
  // The first step is empty and already covered by stamp 1. The second names the files it changes,
  // which decides what the backup holds; it half-writes Formats.data, creates New.data, and throws
  // while fail is set.
  const std::vector<MigrationStep> steps{MigrationStep{},
                                         MigrationStep{{"Data/Formats.data", "Data/New.data"}, [&](const QString& f) {
                                                         Write(f + "/Data/Formats.data", "half-written");
                                                         Write(f + "/Data/New.data", "made by the step");
                                                         if (fail) throw std::runtime_error("диск переполнен");
                                                         Write(f + "/Data/Formats.data", "new formats");
                                                       }}};

  // The exception's text becomes the report's detail, and the report carries the path of the
  // backup taken before the step.
  const SchemaReport failed = MigrateFolder(folder, steps);
  EXPECT_EQ(failed.outcome, SchemaOutcome::Failed);
  EXPECT_EQ(failed.detail, "диск переполнен");
  ASSERT_FALSE(failed.backup.isEmpty());
  Snapshot files = Files(folder);
  // The changed file is put back from the backup, the file the step created is removed although it
  // was listed, and the stamp stays at 1.
  EXPECT_EQ(files["Data/Formats.data"], "old formats");
  EXPECT_EQ(files.count("Data/New.data"), 0u);
  EXPECT_EQ(files[kSchemaStampFile], "1\n");
  // The backup holds only the listed files that existed beforehand, so New.data is not in it.
  EXPECT_EQ(Files(failed.backup), (Snapshot{{"Data/Formats.data", "old formats"}}));
  // The message built from the failed report quotes the exception and gives the backup's native
  // path so the user can find the copy.
  const QString said = SchemaMessage(folder, failed, 2);
  EXPECT_TRUE(said.contains("диск переполнен") && said.contains(QDir::toNativeSeparators(failed.backup)))
      << said.toStdString();

  // Run again with fail cleared: the step now runs to its end from stamp 1, so found is 1 and the
  // stamp becomes "2\n".
  fail = false;
  const SchemaReport done = MigrateFolder(folder, steps);
  EXPECT_EQ(done.outcome, SchemaOutcome::Ready);
  EXPECT_EQ(done.found, 1);
  files = Files(folder);
  EXPECT_EQ(files["Data/Formats.data"], "new formats");
  EXPECT_EQ(files[kSchemaStampFile], "2\n");
  // Both the failed run and the successful one made a backup, each in its own folder whose name
  // starts with the version reached before the step.
  EXPECT_EQ(QDir(folder).entryList({"schema-backup-1-*"}, QDir::Dirs).size(), 2) << "each run keeps its own copy";
}

// A folder whose lock the disk refuses is not changed, and the message says
// why.
TEST_F(SchemaStampTest, AFolderThatCannotBeLockedIsToldByTheCause) {
  const QString root = TempPath("disk");
  // A small tmpfs is mounted at root so the test can make it refuse writes; the test is skipped
  // where no such disk can be made.
  test::SmallTmpfs disk(root, 256);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const QString folder = root + "/data";
  Write(folder + "/Data/Formats.data", "old formats");
  Write(folder + "/" + kSchemaStampFile, "1\n");
  // ran stays false unless the changing step is called; the refusal has to stop the migration
  // before the step runs.
  bool ran = false;
  const std::vector<MigrationStep> steps{MigrationStep{},
                                         MigrationStep{{"Data/Formats.data"}, [&](const QString&) { ran = true; }}};
  const struct {
    test::DiskRefusal how;
    const char* reason;
  } cases[] = {{test::DiskRefusal::Full, "на диске не осталось свободного места"},
               {test::DiskRefusal::ReadOnly, "нет прав на запись в папку, или диск защищён от записи"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const Snapshot before = Files(folder);
    // report is declared outside the block so the refusal lasts only while MigrateFolder runs and
    // is lifted before the checks read the folder.
    SchemaReport report;
    {
      test::RefusingDisk refusing(disk, root, c.how);
      ASSERT_TRUE(refusing.ok());
      report = MigrateFolder(folder, steps);
    }
    EXPECT_EQ(report.outcome, SchemaOutcome::Failed);
    // The detail begins with the cause for the given refusal: a full disk in one case, a read-only
    // folder or disk in the other.
    EXPECT_TRUE(report.detail.startsWith(QString::fromUtf8(c.reason))) << report.detail.toStdString();
    EXPECT_FALSE(ran);
    // The folder is left byte for byte as it was, so no stamp, lock or backup remains.
    EXPECT_EQ(Files(folder), before);
  }
}

// What lies in the stamp's place may be hostile: a link to a device, a pipe,
// a link out of the folder, a folder, a huge file. The start neither hangs
// nor fills the memory, calls the stamp unreadable and writes nothing, in
// the folder or through the link.
TEST_F(SchemaStampTest, AStampThatIsNoPlainSmallFileIsUnreadableAndNeverFollowed) {
  // The outside file holds "0\n", which would parse as a valid stamp; a link that was followed
  // would read version 0, and any write through it would land here.
  const QString outside = TempPath("outside.txt");
  Write(outside, "0\n");
  const struct {
    const char* what;
    std::function<void(const QString& stamp)> make;
  } cases[] = {
      {"a link to /dev/zero", [](const QString& stamp) { ASSERT_EQ(symlink("/dev/zero", qPrintable(stamp)), 0); }},
      {"a pipe", [](const QString& stamp) { ASSERT_EQ(mkfifo(qPrintable(stamp), 0600), 0); }},
      {"a link out of the folder",
       [&](const QString& stamp) { ASSERT_EQ(symlink(qPrintable(outside), qPrintable(stamp)), 0); }},
      {"a dangling link", [](const QString& stamp) { ASSERT_EQ(symlink("/nowhere/at/all", qPrintable(stamp)), 0); }},
      {"a folder", [](const QString& stamp) { ASSERT_TRUE(QDir().mkpath(stamp)); }},
      {"a huge file",
       [](const QString& stamp) {
         // This makes a sparse file that begins with "1" and is resized to 1 << 32 = 4294967296
         // bytes, far more than a stamp can hold.
         Write(stamp, "1");
         ASSERT_TRUE(QFile::resize(stamp, 1LL << 32));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString data = TempPath("appdata/Orvel Software/Idsnap");
    QDir(data).removeRecursively();
    Write(data + "/Data/Formats.data", "formats");
    c.make(data + "/" + kSchemaStampFile);
    // The read counter is compared before and after: reading 1 << 20 = 1048576 bytes or more
    // counts as reading past the stamp.
    const qint64 readBefore = test::BytesReadSoFar();
    EXPECT_EQ(MigrateFolder(data, DataFolderSteps()).outcome, SchemaOutcome::Damaged);
    EXPECT_LT(test::BytesReadSoFar() - readBefore, 1 << 20) << "read on past a stamp's few bytes";
    EXPECT_EQ(test::FileBytes(outside), "0\n");
    // Exactly two entries must remain, the Data folder and whatever was put in the stamp's place;
    // QDir::System makes the pipe and the dangling link count as entries.
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
  }
}

// A link that appears in the stamp's place while a step runs is replaced by
// the stamp, never written through.
TEST_F(SchemaStampTest, TheStampReplacesALinkInItsPlace) {
  const QString outside = TempPath("outside.txt");
  Write(outside, "outside");
  const QString folder = TempPath("data");
  Write(folder + "/Data/Formats.data", "formats");
  Write(folder + "/" + kSchemaStampFile, "1\n");
  const std::vector<MigrationStep> steps{MigrationStep{},
                                         MigrationStep{{"Data/Formats.data"}, [&](const QString& f) {
                                                         const QString stamp = QDir(f).filePath(kSchemaStampFile);
                                                         QFile::remove(stamp);
                                                         if (symlink(qPrintable(outside), qPrintable(stamp)) != 0)
                                                           throw std::runtime_error("no link");
                                                       }}};
  EXPECT_EQ(MigrateFolder(folder, steps).outcome, SchemaOutcome::Ready);
  EXPECT_EQ(test::FileBytes(outside), "outside");
  // A plain file stands in the stamp's place holding the new version, and the outside file is
  // unchanged.
  EXPECT_FALSE(QFileInfo(folder + "/" + kSchemaStampFile).isSymLink());
  EXPECT_EQ(test::FileBytes(folder + "/" + kSchemaStampFile), "2\n");
}

// Cases: leading spaces and a trailing CR LF are accepted; a sign, two numbers, an embedded NUL,
// 99999999999 (beyond the int maximum of 2147483647) and a run one byte longer than kMaxStampBytes
// all give nullopt.
TEST(SchemaStampParse, TakesOneWholeNumberAndNothingElse) {
  const struct {
    QByteArray bytes;
    std::optional<int> version;
  } cases[] = {
      {"0\n", 0},
      {"12", 12},
      {" 3\r\n", 3},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {"1 2", std::nullopt},
      {QByteArray("1\0", 2), std::nullopt},
      {"99999999999", std::nullopt},
      {QByteArray(kMaxStampBytes + 1, '1'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSchemaStamp(c.bytes), c.version) << c.bytes.toStdString();
}

// An older settings folder held the password's second copies: the step moves
// them beside the file copy, so the lock survives a reset of the folder, and
// leaves no copy behind.
TEST_F(SchemaStampTest, TheSettingsStepMovesThePasswordCopiesOutOfTheSettingsFolder) {
  const QString settings = Paths::ConfigRoot();
  // The fixture is copied into both roots, because the step moves data from the settings folder
  // into the app-data folder.
  CopyTree(QStringLiteral(IDSNAP_SOURCE_DIR "/tests/foundation/fixtures/lock-in-settings/config"), settings);
  CopyTree(QStringLiteral(IDSNAP_SOURCE_DIR "/tests/foundation/fixtures/lock-in-settings/appdata"),
           Paths::AppDataRoot());
  // The old second copies have to be in the settings folder before the step, or the checks below
  // would pass without anything being moved.
  for (const QString& file : {kOldPassFlagsFile2, kOldPassHashFile2})
    ASSERT_TRUE(QFileInfo::exists(QDir(settings).filePath(file))) << file.toStdString();

  const SchemaReport report = MigrateFolder(settings, SettingsFolderSteps());
  EXPECT_EQ(report.outcome, SchemaOutcome::Ready) << report.detail.toStdString();
  // The fixture's settings folder is at stamp 1, so one step runs and the stamp becomes "2\n".
  EXPECT_EQ(report.found, 1);
  EXPECT_EQ(test::FileBytes(QDir(settings).filePath(kSchemaStampFile)), "2\n");
  // The settings store no longer holds either old value.
  SettingsStore old(settings);
  EXPECT_FALSE(old.ValueExists(kPassFlagsKey2, kPassFlagsName2));
  EXPECT_FALSE(old.ValueExists(kPassHashKey2, kPassHashName2));
  // The password still verifies against the moved copies, and the stored functions read back
  // unchanged.
  EXPECT_TRUE(PasswordMatches("secret"));
  EXPECT_FALSE(PasswordMatches("wrong"));
  EXPECT_EQ(LoadPassFunctions(), "EEE00000");

  // The whole settings folder is removed; the password is still set and still rejects a wrong one,
  // which proves that its copies now live outside this folder.
  ASSERT_TRUE(QDir(settings).removeRecursively());
  EXPECT_TRUE(IsPasswordSet());
  EXPECT_FALSE(PasswordMatches("wrong"));
  EXPECT_EQ(LoadPassFunctions(), "EEE00000");
}

}  // namespace
}  // namespace idsnap
