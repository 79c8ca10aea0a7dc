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
#include <functional>
#include <memory>

#include "fakes.h"
#include "foundation/desktop.h"
#include "foundation/failure_texts.h"
#include "foundation/prompt_routines.h"
#include "foundation/utils.h"
#include "opener_on_path.h"
#include "test_support.h"

namespace idsnap {
namespace {

class OpenerExitStatusTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    opener_ = std::make_unique<test::OpenerOnPath>(TempPath("bin"));
  }
  void TearDown() override {
    opener_.reset();
    TempDirTest::TearDown();
  }
  void ExitWith(const char* code) { opener_->ExitWith(code); }
  QString Arguments() const { return opener_->Arguments(); }

  std::unique_ptr<test::OpenerOnPath> opener_;
  test::HeardOpeners openers;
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
    const int heard = openers.Heard();
    prompts.finalSaveAnswers = {c.button};
    EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::OK);
    // The window goes on; the message comes when the opener has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openers.Heard() > heard; }, test::kHangMs)) << "the opener never ended";
    EXPECT_EQ(openers.Heard(), heard + 1);
    if (c.start.isEmpty()) {
      EXPECT_TRUE(prompts.messages.empty());
      EXPECT_EQ(Arguments(), c.where + "\n");
      continue;
    }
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, test::kHangMs));
    EXPECT_EQ(*opened, expected);
  }

  test::ScopedPrompts prompts;
  qputenv("PATH", QFile::encodeName(TempPath("nothing here")));
  OpenOrTellWhere(path, kMsgHelpNotOpened);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.empty(); }, test::kHangMs)) << "no opener: nothing told";
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgHelpNotOpened));
}

// Web pages go by the same road: the address is one argument, encoded as
// the browser takes it; when nothing opens it, one message gives it whole,
// so the user can type it into a browser. A local path given to ShellOpen
// is told as a file, a folder as a folder.
TEST_F(OpenerExitStatusTest, PagesAndFoldersTellTheAddressOrPlaceWhenNothingOpensThem) {
  const QString folder = TempPath("Фото клиентов");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QUrl page(QStringLiteral("https://example.org/помощь?a=1&b=2"));
  struct Case {
    const char* name;
    const char* code;
    std::function<void()> open;
    QString argument;
    QString start;  // empty: nothing told
    QString end;
  };
  const Case cases[] = {
      {"page, no browser", "3", [&] { OpenPageOrTellAddress(page); }, page.toString(QUrl::FullyEncoded),
       kMsgPageNotOpened, "\n" + page.toDisplayString()},
      {"page opened", "0", [&] { OpenPageOrTellAddress(page); }, page.toString(QUrl::FullyEncoded), QString(), {}},
      {"shell address, browser failed", "4", [] { ShellOpen("www.example.org"); }, "http://www.example.org",
       kMsgPageNotOpened, "\nhttp://www.example.org"},
      {"shell folder", "3", [&] { ShellOpen(folder); }, folder, "Не удалось открыть файл.",
       "Папка находится здесь:\n" + QDir::toNativeSeparators(folder)},
      {"folder", "3", [&] { OpenOrTellWhere(folder, kMsgFolderNotOpened); }, folder, kMsgFolderNotOpened,
       "Папка находится здесь:\n" + QDir::toNativeSeparators(folder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedPrompts prompts;
    ExitWith(c.code);
    const int heard = openers.Heard();
    c.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openers.Heard() > heard; }, test::kHangMs)) << "the opener never ended";
    EXPECT_EQ(openers.Heard(), heard + 1);
    if (c.start.isEmpty()) {
      EXPECT_TRUE(prompts.messages.empty());
    } else {
      ASSERT_EQ(prompts.messages.size(), 1u);
      const QString text = prompts.messages[0].text;
      EXPECT_TRUE(text.startsWith(c.start)) << text.toStdString();
      EXPECT_TRUE(text.endsWith(c.end)) << text.toStdString();
    }
    EXPECT_EQ(Arguments(), c.argument + "\n") << "the target as one argument";
  }
}

}  // namespace
}  // namespace idsnap
