/*
 * Tests TAppDataManager, which gives each product a data folder below the app data root and seeds
 * it from the program folder's Data and Templates. Every test runs in a fresh temporary tree from
 * TempDirTest, whose SetUp here writes seed files into the program folder, one of them with a
 * Cyrillic name. Seed then copies them in with the main window's arguments. The tests cover folder
 * naming and its fallback name, what happens when a file sits where a folder must go, seeding that
 * never overwrites, the DelList.txt record of deleted files that a later manager honours, and
 * ListFolder's split of entries.
 */
#include "foundation/app_data_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_support.h"

namespace idsnap {
namespace {

// Makes the parent folders first. An ASSERT in a void helper only returns from the helper, so the
// calling test goes on after a failed write.
void WriteText(const QString& path, const QByteArray& text) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(text);
}

// Gives "<missing>" rather than empty bytes when the file cannot be opened, so a vanished file
// shows plainly in a failed comparison.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class AppDataManagerTest : public test::TempDirTest {
 protected:
  // A program folder with seed data and templates.
  void SetUp() override {
    TempDirTest::SetUp();
    program_ = Paths::ProgramDir();
    WriteText(program_ + "Data/Formats.data", "formats");
    WriteText(program_ + "Data/Sub/Deep.data", "deep");
    WriteText(program_ + "Templates/t1.png", "t1");
    // A Cyrillic name checks that non-ASCII names survive copying, deleting and the delete list.
    WriteText(program_ + QString::fromUtf8("Templates/Шаблон.png"), "t2");
  }

  // The start-up seeding order of the main window.
  void Seed(TAppDataManager& m) {
    m.AddPath("Data\\", program_ + "Data\\", false);
    // Both paths are given with backslashes, yet the tests expect forward-slash results. The last
    // flag is false for Data and true for Templates: after a deletion, a Data file comes back on
    // the next seeding and a Templates file stays gone.
    m.AddPath("Templates\\", program_ + "Templates\\", true);
  }

  QString program_;
};

TEST_F(AppDataManagerTest, DataFolderIsBelowTheRootWithTheProductNameOrUnkown) {
  struct Case {
    QString product;
    QString folder;
  };
  // Empty and blank product names both map to the folder spelled "Unkown".
  const Case cases[] = {{"Idsnap", "Idsnap"}, {"", "Unkown"}, {"   ", "Unkown"}};
  for (const Case& c : cases) {
    TAppDataManager m(c.product);
    const QString expected = Paths::AppDataRoot() + "Orvel Software/" + c.folder + "/";
    EXPECT_EQ(m.ApplicationDataPath(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_TRUE(m.FolderMade());
  }
}

// A file where the product's folder should be: the manager says the folder
// is not there, until it can be made.
TEST_F(AppDataManagerTest, AFolderThatCannotBeMadeIsSaid) {
  // A plain file at the product folder's path stops the folder from being made, and the manager
  // must leave that file untouched.
  const QString blocker = Paths::AppDataRoot() + "Orvel Software/Idsnap";
  WriteText(blocker, "a file, not a folder");
  TAppDataManager m("Idsnap");
  EXPECT_FALSE(m.FolderMade());
  EXPECT_EQ(ReadBytes(blocker), "a file, not a folder");
  ASSERT_TRUE(QFile::remove(blocker));
  // Once the blocker is gone, UpdateAppDirectory makes the folder on a second try.
  m.UpdateAppDirectory();
  EXPECT_TRUE(m.FolderMade());
  EXPECT_TRUE(QFileInfo(blocker).isDir());
}

TEST_F(AppDataManagerTest, AddPathMakesSubFoldersOrFallsBackToTheDataFolder) {
  TAppDataManager m("Idsnap");
  const QString root = m.ApplicationDataPath();
  // The returned path uses forward slashes and ends with one.
  EXPECT_EQ(m.AddPath("Data\\Log\\"), root + "Data/Log/");
  EXPECT_TRUE(QFileInfo(root + "Data/Log").isDir());
  WriteText(root + "Blocked", "a file where a folder should go");
  // A file on the way makes AddPath fall back to the data root, and AddFile then gives an empty
  // string.
  EXPECT_EQ(m.AddPath("Blocked\\Sub\\"), root);
  EXPECT_EQ(m.AddFile("Blocked\\", "x.data", false), QString());
}

TEST_F(AppDataManagerTest, SeedingNeverOverwritesAndDeletedListedFilesStayDeleted) {
  QString root;
  {
    TAppDataManager m("Idsnap");
    root = m.ApplicationDataPath();
    // 1 + 1 file for "Data/", then 1 + 1 for its sub-folder "Sub".
    EXPECT_EQ(m.GetCountElements("Data\\", program_ + "Data\\", false), 4);
    Seed(m);
    EXPECT_EQ(ReadBytes(root + "Data/Sub/Deep.data"), "deep");
    EXPECT_EQ(ReadBytes(root + QString::fromUtf8("Templates/Шаблон.png")), "t2");

    WriteText(root + "Data/Sub/Deep.data", "edited by the user");
    EXPECT_TRUE(m.DeleteAppFile(root + "Data/Formats.data"));
    EXPECT_TRUE(m.DeleteAppFile(root + QString::fromUtf8("Templates/Шаблон.png")));
    // Deleting a file that is not there returns false and adds nothing to the list, which keeps
    // the count at two.
    EXPECT_FALSE(m.DeleteAppFile(root + "Templates/never-there.png"));
    EXPECT_EQ(m.DeletingFiles().size(), 2);
    EXPECT_EQ(m.GetCountElements("Templates\\", program_ + "Templates\\", true), 2);
  }
  // The inner scope ends the manager, and that is when DelList.txt is written: full paths, CRLF
  // endings, UTF-8.
  EXPECT_EQ(ReadBytes(root + "DelList.txt"),
            (root + "Data/Formats.data\r\n" + root + QString::fromUtf8("Templates/Шаблон.png") + "\r\n").toUtf8());

  // A new manager reads the same list back, so the deletions outlive the first one.
  TAppDataManager next("Idsnap");
  EXPECT_EQ(next.DeletingFiles().size(), 2);
  Seed(next);
  EXPECT_EQ(ReadBytes(root + "Data/Formats.data"), "formats") << "default data comes back";
  EXPECT_EQ(ReadBytes(root + "Data/Sub/Deep.data"), "edited by the user");
  EXPECT_FALSE(QFile::exists(root + QString::fromUtf8("Templates/Шаблон.png")));
  EXPECT_TRUE(QFile::exists(root + "Templates/t1.png"));
}

TEST_F(AppDataManagerTest, ListFolderSplitsFoldersAndFiles) {
  const QString dir = program_ + "Templates/";
  QDir().mkpath(dir + "Group");
  WriteText(dir + "notes.txt", "n");
  QStringList folders = {"stale"}, files = {"stale"};
  // Both lists held "stale" beforehand, so this also checks that they are cleared. With true,
  // notes.txt is left out of the files; with false, all three files are listed and a null folder
  // list is allowed.
  ASSERT_TRUE(ListFolder(dir, &folders, &files, true));
  EXPECT_EQ(folders, QStringList{"Group"});
  files.sort();
  EXPECT_EQ(files, (QStringList{"t1.png", QString::fromUtf8("Шаблон.png")}));
  ASSERT_TRUE(ListFolder(dir, nullptr, &files, false));
  EXPECT_EQ(files.size(), 3);
  // A missing folder returns false and still leaves both lists empty.
  EXPECT_FALSE(ListFolder(program_ + "Nowhere/", &folders, &files, false));
  EXPECT_TRUE(folders.isEmpty());
  EXPECT_TRUE(files.isEmpty());
}

}  // namespace
}  // namespace idsnap
