// The main window's commands for the outside editor, the plastic editor and
// the manual background window.
#include <QAction>
#include <QPushButton>
#include <QTimer>

#include "main_window_fixture.h"
#include "photo/ui/background_panel.h"

namespace idsnap::test {
namespace {

class EditorWindowsCommandsTest : public MainWindowTest {
 protected:
  // The caption of the modal window a click opens; the window is closed.
  QString OpenedBy(QAbstractButton* button) {
    QString caption;
    // The zero-delay timer is queued before the click, so it fires inside the modal window's own
    // event loop; if no modal window is open, the caption stays empty and the caller's comparison
    // fails.
    QTimer::singleShot(0, [&caption] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        caption = modal->windowTitle();
        modal->close();
      }
    });
    button->click();
    Settle();
    return caption;
  }
  // The fakes record each question, file chooser and launched process, and answer them from queues
  // the tests fill in.
  ScopedPrompts prompts;
  ScopedProcessLauncher launcher;
};

TEST_F(EditorWindowsCommandsTest, OutsideEditorAsksForTheProgramAndForTheMarkup) {
  auto* button = Child<QPushButton>("ButtonEditor6");
  ASSERT_TRUE(button && button->isEnabled());
  // No program: the question; No stops.
  prompts.messageAnswers = {MsgResult::No};
  button->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text,
            QStringLiteral("Необходимо указать путь к внешнему редактору. Сделать это сейчас?"));
  EXPECT_TRUE(prompts.choosers.empty());
  // Yes and a chosen program, but no markup: the message and the markup page.
  const QString program = TempPath("editor.sh");
  QFile f(program);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n");
  f.close();
  // The owner must be able to execute the program for it to be accepted as the editor.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A loaded photo without markup is needed, so the command reaches the markup check after the
  // program is stored.
  ASSERT_EQ(form->OpenFile(photo), OpenFileResult::Loaded);
  Settle();
  prompts.messageAnswers = {MsgResult::Yes};
  FileChoice chosen;
  chosen.accepted = true;
  chosen.files = {program};
  prompts.fileAnswers = {chosen};
  // Messages are counted from here: index before is the repeated question and before + 1 is the
  // markup message that follows it.
  const size_t before = prompts.messages.size();
  button->click();
  Settle();
  EXPECT_EQ(ApplicationSettings().ExternalPhotoEditor, program);
  ASSERT_GE(prompts.messages.size(), before + 2);
  EXPECT_EQ(prompts.messages[before + 1].text,
            QStringLiteral("Для передачи фото во внешний редактор необходимо разметить лицо."));
  // Missing markup switches the window to the layout page instead of launching anything.
  EXPECT_EQ(Page(), kPageLayout);
  EXPECT_TRUE(launcher.started.empty());
}

TEST_F(EditorWindowsCommandsTest, RememberedVariantSendsTheFinishedPhotoWithoutAWindow) {
  OpenAndMark();
  const QString program = TempPath("editor.sh");
  QFile f(program);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  ApplicationSettings().ExternalPhotoEditor = program;
  // With this setting at 1, the click launches the stored program directly, without asking
  // anything.
  ApplicationSettings().ExternalPhotoEditorCmd = 1;
  Child<QPushButton>("ButtonEditor6")->click();
  Settle();
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0].program, program);
  ASSERT_EQ(launcher.started[0].arguments.size(), 1);
  // The only argument is the finished photo's absolute path.
  EXPECT_TRUE(launcher.started[0].arguments[0].endsWith("photo.jpg"));
  EXPECT_TRUE(QFileInfo(launcher.started[0].arguments[0]).isAbsolute());
  EXPECT_EQ(Journal(LogKind::OutsideEditor).size(), 1u);
}

TEST_F(EditorWindowsCommandsTest, SelectEditorStoresTheChosenPath) {
  ApplicationSettings().ExternalPhotoEditor = QStringLiteral("/old/editor");
  auto* item = Child<QAction>("ItemSelectEditor");
  ASSERT_TRUE(item);
  // The first answer cancels, so the stored path must stay; the second supplies a new one.
  prompts.externalEditorAnswers = {std::nullopt, QStringLiteral("/new/editor")};
  item->trigger();
  EXPECT_EQ(ApplicationSettings().ExternalPhotoEditor, QStringLiteral("/old/editor"));
  item->trigger();
  EXPECT_EQ(ApplicationSettings().ExternalPhotoEditor, QStringLiteral("/new/editor"));
  // Both requests show the old path, because the cancelled one stored nothing.
  EXPECT_EQ(prompts.externalEditorRequests, (std::vector<QString>{"/old/editor", "/old/editor"}));
  EXPECT_TRUE(Child<QAction>("ItemExEditor"));
}

TEST_F(EditorWindowsCommandsTest, PlasticAndBackgroundButtonsOpenTheirWindows) {
  OpenAndMark();
  ClickTab(kPageEditor);
  EXPECT_EQ(OpenedBy(Child<QPushButton>("BtnPlastic")), QStringLiteral("Пластическая коррекция"));
  // The background window opens from the background panel's button rather than from a named child.
  auto* background = form->BackgroundPage()->ButtonEditBackground;
  ASSERT_TRUE(background->isEnabled());
  EXPECT_EQ(OpenedBy(background), QStringLiteral("Ручная коррекция фона"));
}

}  // namespace
}  // namespace idsnap::test
