/*
 * Tests WriteDataFile and ReadDataFile. The writer builds an XML document under a named root
 * through a callback, and the reader hands the root to a callback; both report a FileOutcome. A
 * file found damaged, by a failed read, by the write itself or by a reader callback that throws,
 * is copied aside as ".bad-" plus the clock's time before the next save replaces it. The user is
 * told once and later saves of a whole file make no more copies. Failed writes keep the old file,
 * show a cause-specific message and log the library's words. The fake clock makes copy names
 * predictable.
 */
#include "foundation/data_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fakes.h"
#include "foundation/exception.h"
#include "foundation/failure_texts.h"
#include "foundation/user_texts.h"
#include "log_lines.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

class DataFilesTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Every test works on this one file inside its own temporary folder.
    path_ = TempPath("Things.data");
  }
  // Puts raw bytes over the data file without WriteDataFile, to plant damaged content.
  void WriteBytes(const QByteArray& bytes) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Gives an empty array when the file cannot be opened, so a missing copy never matches non-empty
  // bytes.
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // One "Name" child per name.
  FileOutcome Write(const QStringList& names) {
    return WriteDataFile(path_, QStringLiteral("DataBase"), [&](TProjectFile& file, TElementDocXML* root) {
      for (const QString& n : names) file.WriteString(root, QStringLiteral("Name"), n);
    });
  }
  FileOutcome Read(QStringList& names, QString* error = nullptr) {
    // Cleared first, so names from an earlier call never survive a read that fails early.
    names.clear();
    return ReadDataFile(
        path_,
        [&](const TProjectFile&, const TElementDocXML* root) {
          for (const auto& e : root->Elements()) names << e->Text();
        },
        error);
  }

  test::ScopedPrompts prompts_;
  test::ScopedClock clock_;  // 2024-03-15 10:30:00
  QString path_;
};

TEST_F(DataFilesTest, ADamagedFileIsSetAsideBeforeTheNextSaveAndTheUserIsTold) {
  for (const auto& damaged : test::DamagedDataFiles(QStringLiteral("DataBase"))) {
    SCOPED_TRACE(damaged.what);
    // Removes the data file and earlier copies, so each sample's copy gets the plain name and not
    // a "-1" suffix.
    for (const QString& old : QDir(TempRoot()).entryList({"Things.data*"})) QFile::remove(TempPath(old));
    prompts_.messages.clear();
    WriteBytes(damaged.bytes);

    QStringList names;
    QString error;
    EXPECT_EQ(Read(names, &error), FileOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());

    // This save is what sets the damaged bytes aside, before it writes the new content.
    ASSERT_EQ(Write({"новый"}), FileOutcome::Done);
    const QString copy = path_ + ".bad-20240315-103000";
    EXPECT_EQ(ReadBytes(copy), damaged.bytes) << "the damaged bytes are kept whole";
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text,
              texts::MsgDataFileDamaged.arg(QDir::toNativeSeparators(path_), QDir::toNativeSeparators(copy)));
    EXPECT_EQ(Read(names), FileOutcome::Done);
    EXPECT_EQ(names, QStringList{"новый"});

    // The copy is made once: the file is whole now.
    ASSERT_EQ(Write({"ещё"}), FileOutcome::Done);
    EXPECT_EQ(QDir(TempRoot()).entryList({"Things.data.bad-*"}).size(), 1);
  }
}

TEST_F(DataFilesTest, ASecondDamageNeverOverwritesTheFirstCopy) {
  WriteBytes("first damage");
  // No read came first: the write itself finds the damage and still succeeds.
  ASSERT_EQ(Write({"a"}), FileOutcome::Done) << "damaged on disk, found by the write itself";
  WriteBytes("second damage");
  ASSERT_EQ(Write({"b"}), FileOutcome::Done);
  EXPECT_EQ(ReadBytes(path_ + ".bad-20240315-103000"), "first damage");
  // A second copy at the same clock time gets "-1" appended instead of replacing the first.
  EXPECT_EQ(ReadBytes(path_ + ".bad-20240315-103000-1"), "second damage");
}

TEST_F(DataFilesTest, DamageOnlyTheReaderSawIsSetAsideToo) {
  ASSERT_EQ(Write({"a", "b", "c"}), FileOutcome::Done);
  const QByteArray whole = ReadBytes(path_);
  // A reader's own bound: it stops after the first item and refuses the rest.
  QStringList names;
  // The XML is whole, but an Exception from the reader callback still makes the read Failed and
  // marks the file as damaged.
  EXPECT_EQ(ReadDataFile(path_,
                         [&](const TProjectFile&, const TElementDocXML* root) {
                           names << root->Element(0)->Text();
                           throw Exception("Exception", "Too many");
                         }),
            FileOutcome::Failed);
  EXPECT_EQ(names, QStringList{"a"});
  ASSERT_EQ(Write({"a"}), FileOutcome::Done);
  // The copy holds the well-formed bytes that the reader refused.
  EXPECT_EQ(ReadBytes(path_ + ".bad-20240315-103000"), whole);
}

TEST_F(DataFilesTest, AWriteThatCannotBeMadeSaysSoAndLeavesTheOldFile) {
  ASSERT_EQ(Write({"old"}), FileOutcome::Done);
  const QByteArray before = ReadBytes(path_);
  test::ScopedSaveCommit commits;
  // The fake commit refuses only this absolute path.
  commits.refused << QFileInfo(path_).absoluteFilePath();

  QString error;
  EXPECT_EQ(
      WriteDataFile(
          path_, "DataBase", [](TProjectFile& f, TElementDocXML* root) { f.WriteString(root, "Name", "new"); }, &error),
      FileOutcome::Failed);
  // The error text starts with the exception class name and a colon.
  EXPECT_TRUE(error.startsWith("EFCreateError: ")) << error.toStdString();
  EXPECT_EQ(ReadBytes(path_), before);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  const QString text = prompts_.messages[0].text;
  EXPECT_EQ(text, WriteFailureText(WriteFailure::NoRights, path_)) << "the refusal's cause (EACCES)";
  EXPECT_TRUE(text.contains("Things.data")) << text.toStdString();
  EXPECT_TRUE(text.contains(QDir::toNativeSeparators(TempRoot()))) << text.toStdString();

  // No folder to write into: nothing happens and nothing is claimed.
  prompts_.messages.clear();
  // A missing parent folder gives Missing and shows no prompt.
  EXPECT_EQ(WriteDataFile(TempPath("none/Things.data"), "DataBase", [](TProjectFile&, TElementDocXML*) {}),
            FileOutcome::Missing);
  EXPECT_TRUE(prompts_.messages.empty());
}

// On a disk with no byte free or a read-only one the user is told the
// disk's cause, the library's words go to the log, and the old file stays.
TEST_F(DataFilesTest, AWriteTheDiskRefusesIsToldWithTheCauseAndLogged) {
  // Each entry pairs a way of refusing writes with the WriteFailure kind the user should be told.
  for (const auto& [how, kind] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    // A separate folder per case, so one case's small disk cannot disturb the next.
    const QString root = TempPath(QString::fromStdString("disk-" + std::to_string(int(how))));
    test::SmallTmpfs disk(root, 256);
    // Skips the rest of the test where such a disk cannot be made.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    path_ = root + "/Things.data";
    ASSERT_EQ(Write({"old"}), FileOutcome::Done);
    const QByteArray before = ReadBytes(path_);
    prompts_.messages.clear();
    test::LogLines log;
    {
      // The refusal lasts only for this block, so the checks below can read the disk again.
      test::RefusingDisk refusing(disk, root, how);
      ASSERT_TRUE(refusing.ok());
      // The long second name makes the new content much larger than the old file.
      EXPECT_EQ(Write({"new", QString(20000, u'x')}), FileOutcome::Failed);
    }
    EXPECT_EQ(ReadBytes(path_), before);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, WriteFailureText(kind, path_));
    // Exactly one log line, and it names the file.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains(path_)) << log.lines[0].toStdString();
  }
}

}  // namespace
}  // namespace idsnap
