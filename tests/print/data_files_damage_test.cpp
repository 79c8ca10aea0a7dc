// Every data file of the editor under the same two faults: a file that could
// not be read in full survives the next save as a copy the user is told of,
// and a save that cannot be made says so instead of passing for done.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <functional>

#include "fakes.h"
#include "foundation/data_files.h"
#include "foundation/failure_texts.h"
#include "foundation/user_texts.h"
#include "log_lines.h"
#include "photo/background_params_manager.h"
#include "photo/format_manager.h"
#include "photo/photo_light_params_manager.h"
#include "photo/photo_params_manager.h"
#include "print/ads_design.h"
#include "print/page_formats.h"
#include "print/template_list.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// One data file: its name and root, and the program's load of it followed
// by a save (true when the save says it wrote).
struct DataFileCase {
  // The file name inside the data folder; SCOPED_TRACE prints it so a failing case can be
  // identified.
  QString name;
  // The root handed to test::DamagedDataFiles, so each damaged file is made with that data file's
  // own root.
  QString root;
  // Each case turns its own save result into a bool; where the save returns an outcome, only
  // FileOutcome::Done counts as written.
  std::function<bool(const QString& folder)> loadThenSave;
};

// Builds a case for the managers that load and save by folder alone. The root is "DataBase", and
// the name is only used by the tests to find the file.
template <typename Manager>
DataFileCase Presets(const QString& name) {
  return {name, "DataBase", [](const QString& folder) {
            Manager m;
            m.LoadFromFolder(folder);
            return m.SaveToFolder(folder);
          }};
}

// Builds new cases on each call; each lambda makes its own manager, so nothing loaded in one pass
// carries over to the next.
std::vector<DataFileCase> Cases() {
  return {
      {kFormatsFileName, "DataBase",
       [](const QString& folder) {
         TFormatManager m;
         // Only on load does this manager take the file name; its save takes just the folder.
         m.LoadFromFolder(folder, kFormatsFileName);
         return m.SaveToFolder(folder);
       }},
      Presets<TPhotoParamsManager>("BCS.data"),
      Presets<TPhotoLightParamsManager>("Light.data"),
      Presets<TBackgroundParamsManager>("Backgrounds.data"),
      {kPageFormatsFile, "PageManager",
       [](const QString& folder) {
         TPageManager m;
         m.LoadFromFile(folder + kPageFormatsFile);
         return m.SaveToFile(folder + kPageFormatsFile) == FileOutcome::Done;
       }},
      {kPageSettingsFile, "PageSettings",
       [](const QString& folder) {
         TPageSettings s;
         s.LoadFromFile(folder + kPageSettingsFile);
         return s.SaveToFile(folder + kPageSettingsFile) == FileOutcome::Done;
       }},
      {kTemplatesFile, kTemplatesRoot,
       [](const QString& folder) {
         // The list is built on the folder and names its own file, so loading and saving use
         // TemplatesFileName.
         TTemplateList list(folder);
         list.LoadTemplates(list.TemplatesFileName());
         return list.SaveTemplates(list.TemplatesFileName()) == FileOutcome::Done;
       }},
      {"Ads.data", kAdsRoot,
       [](const QString& folder) {
         // Passes an empty string and the default font family, since only the load-then-save round
         // trip is checked.
         const AdsDesign d = AdsDesign::Load(folder + "Ads.data", QString(), QFont().family());
         return d.Save(folder + "Ads.data") == FileOutcome::Done;
       }},
  };
}

class DataFilesDamageTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The trailing slash matters because the cases join folder and file name by plain
    // concatenation.
    folder_ = TempPath("appdata/Data/");
    ASSERT_TRUE(QDir().mkpath(folder_));
  }
  // Returns an empty array for a missing file, so the comparisons below fail instead of passing by
  // accident.
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  test::ScopedPrompts prompts_;
  // The fixed clock makes the suffix of the aside copy predictable in the first test.
  test::ScopedClock clock_;  // 2024-03-15 10:30:00
  QString folder_;
};

TEST_F(DataFilesDamageTest, AFileNotReadInFullIsCopiedAsideBeforeTheSaveAndTheUserIsTold) {
  for (const DataFileCase& c : Cases()) {
    for (const auto& damaged : test::DamagedDataFiles(c.root)) {
      SCOPED_TRACE(c.name.toStdString() + ", " + damaged.what);
      const QString path = folder_ + c.name;
      // Removes every file left by earlier passes, so only this pass's damaged file and its copy
      // are in the folder.
      for (const QString& old : QDir(folder_).entryList(QDir::Files)) QFile::remove(folder_ + old);
      {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged.bytes);
      }
      // Prompts build up across passes; clearing them lets the check below count exactly one for
      // this file.
      prompts_.messages.clear();

      // The save must still report success: a damaged file must not block saving.
      EXPECT_TRUE(c.loadThenSave(folder_));
      // The suffix comes from the fixed clock, so the copy's name is known exactly.
      const QString copy = path + ".bad-20240315-103000";
      EXPECT_EQ(ReadBytes(copy), damaged.bytes);
      ASSERT_EQ(prompts_.messages.size(), 1u);
      // The message shows the path with native separators, so the test converts the path before
      // searching for it.
      EXPECT_TRUE(prompts_.messages[0].text.contains(QDir::toNativeSeparators(copy)));
      // The no-op visitor means only a whole, readable file is checked for.
      EXPECT_TRUE(ReadDataFile(path, [](const TProjectFile&, const TElementDocXML*) {}) == FileOutcome::Done)
          << "the save wrote a whole file";
    }
  }
}

TEST_F(DataFilesDamageTest, ASaveThatCannotBeWrittenSaysSoNamingTheFileAndFolder) {
  for (const DataFileCase& c : Cases()) {
    SCOPED_TRACE(c.name.toStdString());
    const QString path = folder_ + c.name;
    // With no earlier file present, the existence check below shows the refused save left nothing
    // behind.
    QFile::remove(path);
    prompts_.messages.clear();
    test::ScopedSaveCommit commits;
    // Refusals are matched by absolute path, so the path is resolved first.
    commits.refused << QFileInfo(path).absoluteFilePath();

    EXPECT_FALSE(c.loadThenSave(folder_));
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(prompts_.messages.size(), 1u);
    // The refusal is reported as missing rights, with the text built from the same path.
    EXPECT_EQ(prompts_.messages[0].text, WriteFailureText(WriteFailure::NoRights, path)) << "the refusal's cause";
  }
}

// On a disk with no byte free or a read-only one, each save names the
// file, its folder and the disk's cause, logs the library's words, and the
// old file stays.
TEST_F(DataFilesDamageTest, ASaveTheDiskRefusesNamesTheCauseAndIsLogged) {
  // Each entry pairs how the disk refuses with the failure kind its message must name.
  for (const auto& [how, kind] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    // A separate root for each kind keeps one disk's files apart from the next.
    const QString root = TempPath(QString::fromStdString("disk-" + std::to_string(int(how))));
    test::SmallTmpfs disk(root, 512);
    // Where the small disk cannot be made, the test is skipped rather than failed.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const QString folder = root + "/";
    for (const DataFileCase& c : Cases()) {
      SCOPED_TRACE(c.name.toStdString());
      const QString path = folder + c.name;
      // A first save on the working disk creates the old file the refused save must leave intact.
      ASSERT_TRUE(c.loadThenSave(folder));
      const QByteArray before = ReadBytes(path);
      // An empty old file would make the byte comparison below prove nothing.
      ASSERT_FALSE(before.isEmpty());
      prompts_.messages.clear();
      test::LogLines log;
      {
        // The scope limits the refusal to the second save, so the disk is writable again for the
        // next case.
        test::RefusingDisk refusing(disk, root, how);
        ASSERT_TRUE(refusing.ok());
        EXPECT_FALSE(c.loadThenSave(folder));
      }
      EXPECT_EQ(ReadBytes(path), before);
      ASSERT_EQ(prompts_.messages.size(), 1u);
      EXPECT_EQ(prompts_.messages[0].text, WriteFailureText(kind, path));
      ASSERT_FALSE(log.lines.isEmpty());
      // The path must appear in the last log line, which is the one the failed save wrote.
      EXPECT_TRUE(log.lines.last().contains(path)) << log.lines.last().toStdString();
    }
  }
}

}  // namespace
}  // namespace idsnap::print
