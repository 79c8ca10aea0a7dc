#include "foundation/temp_manager.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_support.h"

namespace idsnap {
namespace {

void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
}

using TempManagerTest = test::TempDirTest;

TEST_F(TempManagerTest, NamesCountFromOneAgainAfterClearing) {
  TTempManager manager;
  const QString folder = manager.TempPath();
  EXPECT_EQ(manager.AddFile(".png"), folder + "1.png");
  EXPECT_EQ(manager.AddFile(".png"), folder + "2.png");
  EXPECT_EQ(manager.Counter(), 2);
  Touch(folder + "1.png");
  Touch(folder + "2.png");
  Touch(folder + "mine.txt");  // not handed out: ClearFiles leaves it

  manager.ClearFiles();
  EXPECT_FALSE(QFile::exists(folder + "1.png"));
  EXPECT_FALSE(QFile::exists(folder + "2.png"));
  EXPECT_TRUE(QFile::exists(folder + "mine.txt"));
  EXPECT_TRUE(manager.FilesList().isEmpty());
  EXPECT_EQ(manager.AddFile(".jpg"), folder + "1.jpg");
}

TEST_F(TempManagerTest, EachManagerHasAPrivateFolderThatGoesWithIt) {
  auto first = std::make_unique<TTempManager>();
  TTempManager second;
  const QString folder = first->TempPath();
  ASSERT_NE(folder, second.TempPath());
  EXPECT_TRUE(folder.startsWith(Paths::TempRoot() + "idsnap-")) << folder.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same number in both never names the same file.
  const QString mine = first->AddFile(".png");
  const QString theirs = second.AddFile(".png");
  EXPECT_NE(mine, theirs);
  Touch(mine);
  Touch(theirs);
  second.ClearFiles();
  EXPECT_TRUE(QFile::exists(mine));

  first.reset();
  EXPECT_FALSE(QFileInfo::exists(folder)) << "the private folder outlived its manager";
  EXPECT_TRUE(QFileInfo(second.TempPath()).isDir());
}

TEST_F(TempManagerTest, FolderSweptAwayIsMadeAgainAndExtensionsStayInside) {
  TTempManager manager;
  const QString folder = manager.TempPath();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  const QString name = manager.AddFile("/../../x.png");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(QFileInfo(name).absolutePath() + "/", folder);
}

TEST_F(TempManagerTest, GlobalInstanceCanBeReplaced) {
  const QString oldFolder = TempManager().TempPath();
  TempManager().AddFile(".png");
  ResetTempManager();
  EXPECT_FALSE(QFileInfo::exists(oldFolder));
  EXPECT_EQ(TempManager().Counter(), 0);
  EXPECT_NE(TempManager().TempPath(), oldFolder);

  auto replacement = std::make_unique<TTempManager>();
  TTempManager* raw = replacement.get();
  ResetTempManager(std::move(replacement));
  EXPECT_EQ(&TempManager(), raw);
  ResetTempManager();
}

}  // namespace
}  // namespace idsnap
