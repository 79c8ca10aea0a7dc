// Opening a file or folder on a desktop whose opener finds no program for
// it: the opener starts, but exits 3 or 4, and the user must still learn
// where the file is. Run through the real opener road: an "xdg-open" of the
// test's own, first on PATH.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "fakes.h"
#include "foundation/desktop.h"
#include "foundation/failure_texts.h"
#include "foundation/prompt_routines.h"
#include "test_support.h"

namespace idsnap {
namespace {

class OpenerExitStatusTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    savedPath_ = qgetenv("PATH");
    bin_ = TempPath("bin");
    ASSERT_TRUE(QDir().mkpath(bin_));
    // Writes what it was given, one argument a line, and exits with the
    // code the test put beside it.
    QFile opener(bin_ + "/xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
        "exit \"$(cat \"$(dirname \"$0\")/code\")\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin_) + ":" + savedPath_);
  }
  void TearDown() override {
    qputenv("PATH", savedPath_);
    TempDirTest::TearDown();
  }
  void ExitWith(const char* code) {
    QFile file(bin_ + "/code");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(code);
  }
  QString Arguments() const {
    QFile file(bin_ + "/arguments");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QByteArray savedPath_;
  QString bin_;
};

// Both buttons of the final save window: an opener without a program (exit
// 3 or 4) ends in one message saying where the file is; one that opened it
// (exit 0) in none.
TEST_F(OpenerExitStatusTest, TheFinalSaveWindowTellsWhereTheFileIsWhenNoProgramOpensIt) {
  const QString path = TempPath("Иванов 35x45.jpg");
  struct Case {
    const char* code;
    FinalSaveChoice button;
    QString start;
    QString where;
  };
  const Case cases[] = {
      {"3", FinalSaveChoice::OpenFile, kMsgSavedFileNotOpened, path},
      {"4", FinalSaveChoice::OpenFile, kMsgSavedFileNotOpened, path},
      {"3", FinalSaveChoice::OpenFolder, kMsgSavedFolderNotOpened.arg("Иванов 35x45.jpg"), TempRoot()},
      {"0", FinalSaveChoice::OpenFile, QString(), path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.button == FinalSaveChoice::OpenFile ? " file" : " folder"));
    test::ScopedPrompts prompts;
    ExitWith(c.code);
    QFile::remove(bin_ + "/arguments");
    prompts.finalSaveAnswers = {c.button};
    EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::OK);
    if (c.start.isEmpty()) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !Arguments().isEmpty(); }, 10000)) << "the opener never ran";
      QTest::qWait(300);
      EXPECT_TRUE(prompts.messages.empty());
      EXPECT_EQ(Arguments(), c.where + "\n");
      continue;
    }
    // The window goes on; the message comes when the opener has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.empty(); }, 10000)) << "nothing told";
    QTest::qWait(50);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(c.start)) << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.endsWith("\n" + QDir::toNativeSeparators(c.where)))
        << prompts.messages[0].text.toStdString();
    EXPECT_EQ(Arguments(), c.where + "\n") << "the path as one argument";
  }
}

// The opener's answer as the desktop hears it: its exit status, and a
// missing opener as a failure; F1 help goes the same way.
TEST_F(OpenerExitStatusTest, TheDesktopHearsTheOpenersExitStatus) {
  const QString path = TempPath("help/index.html");
  for (const auto& [code, expected] : {std::pair{"0", true}, {"3", false}, {"4", false}}) {
    SCOPED_TRACE(code);
    ExitWith(code);
    std::optional<bool> opened;
    Desktop::Current().OpenLocal(path, [&](bool answer) { opened = answer; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 10000));
    EXPECT_EQ(*opened, expected);
  }

  test::ScopedPrompts prompts;
  qputenv("PATH", QFile::encodeName(TempPath("nothing here")));
  OpenOrTellWhere(path, kMsgHelpNotOpened);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.empty(); }, 10000)) << "no opener: nothing told";
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgHelpNotOpened));
}

}  // namespace
}  // namespace idsnap
