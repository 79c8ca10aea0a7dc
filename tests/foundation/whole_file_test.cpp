// Whole-file writes under real short writes (a file-size limit, a full
// tmpfs): the helper itself, the settings store and the data-file
// container each keep the old file byte for byte and say they failed.
#include "foundation/whole_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "fakes.h"
#include "foundation/data_files.h"
#include "foundation/settings_store.h"
#include "foundation/user_texts.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

using WholeFileTest = test::TempDirTest;

QString WriteOld(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

const QString kKey = QStringLiteral("Software\\Orvel Software\\Idsnap");

// A settings file with `count` values of 100 characters.
bool WriteValues(const QString& folder, int count, QChar fill) {
  SettingsStore store(folder);
  SettingsStore::Batch batch(store);
  for (int i = 0; i < count; ++i) batch.WriteString(kKey, QStringLiteral("V%1").arg(i), QString(100, fill));
  return batch.Commit();
}

QString EmbeddedFile(const QString& folder) { return folder + QStringLiteral("/../embedded.bin"); }

// A data file with `count` names (about 40 bytes each in the index), with
// the file EmbeddedFile() written into the container first when asked.
FileOutcome WriteNames(const QString& path, int count, bool embed = false) {
  return WriteDataFile(path, QStringLiteral("DataBase"), [&](TProjectFile& file, TElementDocXML* root) {
    if (embed) file.WriteFile(root, QStringLiteral("Blob"), EmbeddedFile(QFileInfo(path).absolutePath()));
    for (int i = 0; i < count; ++i) file.WriteString(root, QStringLiteral("Name"), QStringLiteral("name %1").arg(i));
  });
}

std::vector<test::ShortWriteCase> FoundationWriters(SaveFailure* failure) {
  std::vector<test::ShortWriteCase> cases;
  for (const qsizetype size : {qsizetype(6000), qsizetype(40000)}) {
    const std::string tag = size < 16384 ? " (below Qt's buffer)" : " (above Qt's buffer)";
    cases.push_back(
        {"the helper" + tag,
         [](const QString& folder) { return WriteOld(folder + "/file.bin", QByteArray(8000, 'o')); },
         [=](const QString& folder) {
           *failure = {};
           return WriteWholeFile(folder + "/file.bin", QByteArray(size, 'n'), failure);
         },
         [=](const QString&) { EXPECT_EQ(failure->kind, WriteFailure::DiskFull) << failure->detail.toStdString(); }});
    cases.push_back({"the settings store" + tag,
                     [](const QString& folder) {
                       EXPECT_TRUE(WriteValues(folder, 10, u'a'));
                       return SettingsStore(folder).FilePathForKey(kKey);
                     },
                     [=](const QString& folder) { return WriteValues(folder, int(size / 110), u'b'); },
                     [](const QString& folder) {
                       EXPECT_EQ(SettingsStore(folder).ReadString(kKey, QStringLiteral("V0")), QString(100, u'a'));
                     }});
    cases.push_back({"a data file" + tag,
                     [](const QString& folder) {
                       EXPECT_EQ(WriteNames(folder + "/Things.data", 20), FileOutcome::Done);
                       return folder + "/Things.data";
                     },
                     [=](const QString& folder) {
                       return WriteNames(folder + "/Things.data", int(size / 40)) == FileOutcome::Done;
                     },
                     {}});
  }
  // A block the stream takes short, then the index after it.
  cases.push_back(
      {"a data file with an embedded file",
       [](const QString& folder) {
         WriteOld(EmbeddedFile(folder), QByteArray(30000, 'e'));
         EXPECT_EQ(WriteNames(folder + "/Things.data", 20), FileOutcome::Done);
         return folder + "/Things.data";
       },
       [](const QString& folder) { return WriteNames(folder + "/Things.data", 5, true) == FileOutcome::Done; },
       {}});
  return cases;
}

TEST_F(WholeFileTest, AShortWriteUnderAFileSizeLimitKeepsTheOldFile) {
  test::ScopedPrompts prompts;
  SaveFailure failure;
  test::ExpectOldFilesKeptUnderAFileSizeLimit(FoundationWriters(&failure), TempPath("limit"));
}

TEST_F(WholeFileTest, AFullDiskKeepsTheOldFile) {
  test::ScopedPrompts prompts;
  SaveFailure failure;
  std::string why;
  if (!test::ExpectOldFilesKeptOnAFullTmpfs(FoundationWriters(&failure), TempPath("disk"), &why)) GTEST_SKIP() << why;
}

// A disk that answers the sync with a lost write (a network share, a failing
// disk): nothing is committed and every writer keeps the old file.
class LostAtSync : public SaveCommit {
 public:
  LostAtSync() : installed_(this) {}
  int commits = 0;
  bool Sync(QSaveFile&) override {
    errno = EIO;
    return false;
  }
  bool Commit(QSaveFile& file) override {
    ++commits;
    return file.commit();
  }

 private:
  test::Installed<SaveCommit> installed_;
};

TEST_F(WholeFileTest, AWriteLostAtTheSyncKeepsTheOldFile) {
  test::ScopedPrompts prompts;
  SaveFailure failure;
  std::vector<test::ShortWriteCase> cases = FoundationWriters(&failure);
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].after = {};
    test::ExpectOldFileKept(cases[i], TempPath(QStringLiteral("sync-%1").arg(i)),
                            [](const std::function<bool()>& save) {
                              LostAtSync disk;
                              const bool saved = save();
                              EXPECT_EQ(disk.commits, 0);
                              return saved;
                            });
  }
  EXPECT_EQ(failure.kind, WriteFailure::Unavailable) << failure.detail.toStdString();
}

// The user saving a data file learns the disk is full, naming the file.
TEST_F(WholeFileTest, AFullDiskIsNamedToTheUser) {
  test::ScopedPrompts prompts;
  const QString path = TempPath("Things.data");
  ASSERT_EQ(WriteNames(path, 10), FileOutcome::Done);
  const FileOutcome outcome = test::WithFileSizeLimit(test::kShortWriteLimit, [&] { return WriteNames(path, 500); });
  EXPECT_EQ(outcome, FileOutcome::Failed);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, WriteFailureText(WriteFailure::DiskFull, path));
}

// A write that failed before the last step: nothing is committed, even when
// the caller goes on writing.
TEST_F(WholeFileTest, AFailedWriteStaysFailed) {
  const QString path = WriteOld(TempPath("file.bin"), "old");
  QSaveFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(WriteChecked(file, QByteArray(100, 'a')));
  CancelWholeFile(file, ENOSPC);
  EXPECT_FALSE(WriteChecked(file, QByteArray(100, 'b')));
  SaveFailure failure;
  EXPECT_FALSE(FinishWholeFile(file, &failure));
  EXPECT_EQ(failure.kind, WriteFailure::DiskFull);
  EXPECT_EQ(test::FileBytes(path), "old");
  EXPECT_EQ(QDir(TempRoot()).entryList(QDir::Files), QStringList{"file.bin"});

  // And a whole write still goes through.
  EXPECT_TRUE(WriteWholeFile(path, "new"));
  EXPECT_EQ(test::FileBytes(path), "new");
}

}  // namespace
}  // namespace idsnap
