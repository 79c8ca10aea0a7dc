// The main window's recent files and help commands.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "editor/actions_recents.h"
#include "editor/ui/form_recents.h"
#include "foundation/paths.h"
#include "main_window_fixture.h"
#include "print/actions_print.h"

namespace idsnap::test {
namespace {

using RecentsCommandTest = MainWindowTest;

// Opened photos and saved sheets join their lists; the lists are written at
// the end and read at the next start.
TEST_F(RecentsCommandTest, OpenedPhotosAndSavedSheetsAreRememberedAcrossStarts) {
  ASSERT_TRUE(Ctx().ActionsRecents);
  EXPECT_TRUE(Ctx().ActionsRecents->RecentPhotos().isEmpty());
  OpenAndMark();
  EXPECT_EQ(Ctx().ActionsRecents->RecentPhotos(), QStringList{photo});

  ClickTab(kPagePrint);
  ASSERT_EQ(Page(), kPagePrint);
  const QString sheet = TempPath("Лист.png");
  prompts.fileAnswers.push_back({true, {sheet}, QString()});
  form->SaveProjectImage(-1);
  ASSERT_TRUE(QFile::exists(sheet));
  EXPECT_EQ(Ctx().ActionsRecents->RecentMakets(), QStringList{sheet});

  const QString data = Ctx().DataFolder();
  form.reset();
  EXPECT_TRUE(QFile::exists(data + kRecentPhotosFile));
  form = std::make_unique<TMainForm>();
  EXPECT_EQ(form->Context().ActionsRecents->RecentPhotos(), QStringList{photo});
  EXPECT_EQ(form->Context().ActionsRecents->RecentMakets(), QStringList{sheet});
}

// The menu item (after "Открыть фото") and the toolbar button show the
// window; opening a photo from it goes the photo road.
TEST_F(RecentsCommandTest, ItemAndButtonShowTheWindowThatOpensPhotos) {
  Ctx().ActionsRecents->AddRecentPhoto(photo);
  QMenu* file = form->menuBar()->actions().front()->menu();
  ASSERT_TRUE(file);
  ASSERT_GE(file->actions().size(), 2);
  EXPECT_EQ(file->actions()[0]->text(), "Открыть фото");
  EXPECT_EQ(file->actions()[1]->text(), "Недавние файлы");
  EXPECT_EQ(file->actions()[1]->objectName(), "ItemRecents");

  int shown = 0;
  auto inWindow = [&](bool open) {
    QTimer::singleShot(0, [&, open] {
      auto* window = qobject_cast<TFormRecents*>(QApplication::activeModalWidget());
      ASSERT_TRUE(window);
      ++shown;
      EXPECT_EQ(window->modelPhotos_->Count(), 1);
      if (open)
        window->ButtonOK->click();
      else
        window->ButtonCancel->click();
    });
  };
  inWindow(false);
  file->actions()[1]->trigger();
  QToolButton* button = form->PanelButton(pbRecents);
  ASSERT_TRUE(button->isEnabled());
  inWindow(true);
  button->click();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Project().SrcFile(), photo);
}

// A recent photo that can no longer be read is told once, by the photo
// road; the window stays open and the open photo stays.
TEST_F(RecentsCommandTest, AnUnreadableRecentPhotoIsToldOnce) {
  OpenAndMark();
  Ctx().ModifiedProject = false;
  const QString broken = TempPath("broken.jpg");
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  Ctx().ActionsRecents->AddRecentPhoto(broken);
  prompts.messages.clear();
  bool stayedOpen = false;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<TFormRecents*>(QApplication::activeModalWidget());
    ASSERT_TRUE(window);
    ASSERT_EQ(window->modelPhotos_->PathAt(0), broken);
    window->ButtonOK->click();
    stayedOpen = window->isVisible();
    window->ButtonCancel->click();
  });
  Child<QAction>("ItemRecents")->trigger();
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgOpenFailed)) << prompts.messages[0].text.toStdString();
  EXPECT_EQ(Project().SrcFile(), photo);
}

// ButtonInfo shows the home advice; "Справка", F1 and ButtonHelp open the
// program's own help page.
TEST_F(RecentsCommandTest, HelpCommandsShowTheAdviceAndOpenTheHelpPage) {
  ScopedDesktop desktop;
  QToolButton* info = form->PanelButton(pbInfo);
  ASSERT_TRUE(info->isEnabled());
  info->click();
  EXPECT_EQ(prompts.helpWindows, std::vector<HelpWindow>{HelpWindow::HomeInstruction});

  auto* item = form->findChild<QAction*>("ItemHelp");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), "Справка");
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F1));
  auto* menu = form->findChild<QMenu*>("MenuHelp");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->actions().front(), item);
  item->trigger();
  ASSERT_TRUE(form->PanelButton(pbHelp)->isEnabled());
  form->PanelButton(pbHelp)->click();
  const QUrl page = QUrl::fromLocalFile(Paths::ProgramDir() + "Help/index.html");
  EXPECT_EQ(desktop.opened, (std::vector<QUrl>{page, page}));
  EXPECT_TRUE(prompts.messages.empty());
  // No browser: the user is told where the help is.
  desktop.result = false;
  item->trigger();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgHelpNotOpened));
  EXPECT_TRUE(prompts.messages[0].text.endsWith(Paths::ProgramDir() + "Help/index.html"));

  // "О программе", last in the menu, shows the about window.
  auto* about = form->findChild<QAction*>("ItemAbout");
  ASSERT_TRUE(about);
  EXPECT_EQ(menu->actions().back(), about);
  about->trigger();
  EXPECT_EQ(prompts.aboutShown, 1);
}

}  // namespace
}  // namespace idsnap::test
