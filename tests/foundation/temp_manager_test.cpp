/*
 * Tests TTempManager, which gives out numbered names inside a folder that belongs to one manager.
 * ClearFiles removes only the files it gave out, and destroying a manager removes its folder. The
 * global instance behind TempManager() can be swapped with ResetTempManager. The last test runs
 * UserPrivateFolder against each kind of entry it may find under a shared root and checks which
 * ones it takes. Every test runs in the test::TempDirTest fixture.
 */
#include "foundation/temp_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "foundation/paths.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Creates or truncates the file with one byte. A failed ASSERT here only returns from this helper,
// so the calling test goes on running.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
}

using TempManagerTest = test::TempDirTest;

TEST_F(TempManagerTest, NamesCountFromOneAgainAfterClearing) {
  TTempManager manager;
  const QString folder = manager.TempPath();
  // A name is the folder, then the counter, then the extension exactly as given. The first name
  // uses 1, so Counter() is 2 after two calls.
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
  // ClearFiles also resets the counter, so the next name is 1 again whatever its extension.
  EXPECT_EQ(manager.AddFile(".jpg"), folder + "1.jpg");
}

TEST_F(TempManagerTest, EachManagerHasAPrivateFolderThatGoesWithIt) {
  auto first = std::make_unique<TTempManager>();
  TTempManager second;
  const QString folder = first->TempPath();
  ASSERT_NE(folder, second.TempPath());
  // Each manager's folder sits under Paths::TempRoot() with the idsnap- prefix. The mask 0777
  // keeps only the permission bits, which must give the owner alone access.
  EXPECT_TRUE(folder.startsWith(Paths::TempRoot() + "idsnap-")) << folder.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same number in both never names the same file.
  const QString mine = first->AddFile(".png");
  // Both managers hand out "1.png", but in their own folders, so the two paths differ.
  const QString theirs = second.AddFile(".png");
  EXPECT_NE(mine, theirs);
  Touch(mine);
  Touch(theirs);
  // Clearing one manager leaves the other manager's file where it is.
  second.ClearFiles();
  EXPECT_TRUE(QFile::exists(mine));

  // Destroying the manager removes its folder, even though that folder still holds a file.
  first.reset();
  EXPECT_FALSE(QFileInfo::exists(folder)) << "the private folder outlived its manager";
  EXPECT_TRUE(QFileInfo(second.TempPath()).isDir());
}

TEST_F(TempManagerTest, FolderSweptAwayIsMadeAgainAndExtensionsStayInside) {
  TTempManager manager;
  const QString folder = manager.TempPath();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  // The folder was deleted from outside, so AddFile must make it again. An extension that tries to
  // climb with ../ must still yield a file directly in the folder. absolutePath() has no trailing
  // slash, so one is added before comparing.
  const QString name = manager.AddFile("/../../x.png");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(QFileInfo(name).absolutePath() + "/", folder);
}

TEST_F(TempManagerTest, GlobalInstanceCanBeReplaced) {
  const QString oldFolder = TempManager().TempPath();
  TempManager().AddFile(".png");
  // With no argument, a fresh manager replaces the old one. The old folder goes away and the
  // counter is back at 0.
  ResetTempManager();
  EXPECT_FALSE(QFileInfo::exists(oldFolder));
  EXPECT_EQ(TempManager().Counter(), 0);
  EXPECT_NE(TempManager().TempPath(), oldFolder);

  auto replacement = std::make_unique<TTempManager>();
  TTempManager* raw = replacement.get();
  // Ownership of the given manager moves to the global slot. The reset that follows puts back a
  // fresh manager so this one does not outlive the test.
  ResetTempManager(std::move(replacement));
  EXPECT_EQ(&TempManager(), raw);
  ResetTempManager();
}

// A folder of the user's own in a temporary folder every user writes to:
// made for the user alone; one found there is taken only when it is a
// folder (not a link) of the user's, and then kept to the user alone.
TEST_F(TempManagerTest, AUsersOwnFolderInASharedTemporaryFolderIsTakenOnlyWhenItIsTheirs) {
  const QString root = TempPath("shared");
  const QString elsewhere = TempPath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(root) && QDir().mkpath(elsewhere));
  constexpr uid_t kSomeoneElse = 54321;
  struct Case {
    const char* what;
    std::function<void(const QByteArray& path)> leave;
    bool taken;
  };
  const Case cases[] = {
      {"nothing there", [](const QByteArray&) {}, true},
      {"a folder of the user's open to all",
       [](const QByteArray& path) { ASSERT_TRUE(::mkdir(path, 0700) == 0 && ::chmod(path, 0777) == 0); }, true},
      {"a folder of someone else's",
       [](const QByteArray& path) { ASSERT_TRUE(::mkdir(path, 0700) == 0 && ::chown(path, kSomeoneElse, 0) == 0); },
       false},
      {"a link to a folder of the user's",
       [&](const QByteArray& path) { ASSERT_EQ(::symlink(QFile::encodeName(elsewhere), path), 0); }, false},
      {"a file", [](const QByteArray& path) { Touch(QFile::decodeName(path)); }, false},
  };
  // Numbering gives every case its own entry under root, so one case's leftovers cannot affect the
  // next.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("mine-%1").arg(++n);
    const QByteArray path = QFile::encodeName(root + QLatin1Char('/') + name);
    c.leave(path);
    struct stat before {};
    // lstat looks at a link itself rather than its target. `there` records whether anything was
    // present before the call.
    const bool there = ::lstat(path, &before) == 0;
    const QString got = UserPrivateFolder(root, name);
    struct stat after {};
    ASSERT_EQ(::lstat(path, &after), 0);
    if (c.taken) {
      // A taken entry comes back as its path plus a slash. It is a real folder owned by the
      // effective user with mode 0700, so the open-to-all case has been narrowed back.
      EXPECT_EQ(got, QFile::decodeName(path) + QLatin1Char('/'));
      EXPECT_TRUE(S_ISDIR(after.st_mode));
      EXPECT_EQ(after.st_uid, ::geteuid());
      EXPECT_EQ(after.st_mode & 0777, 0700u) << "the user's alone";
    } else {
      // Any rejected entry gives an empty string, and its mode and owner stay as they were.
      EXPECT_EQ(got, QString());
      ASSERT_TRUE(there);
      EXPECT_EQ(after.st_mode, before.st_mode) << "left as it was";
      EXPECT_EQ(after.st_uid, before.st_uid);
    }
  }
  // Nothing was created through the link, so its target stays empty.
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

}  // namespace
}  // namespace idsnap
