// The main window's recent files, and its help commands: the advice on
// taking document photos at home and the program's own help pages.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QUrl>

#include "editor/actions_recents.h"
#include "editor/main_form.h"
#include "editor/ui/form_recents.h"
#include "foundation/application_settings.h"
#include "foundation/desktop.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/ui/help_windows.h"

namespace idsnap {

namespace {

// The recents window opens photos and prints sheets through the main window.
class MainFormRecentsHost : public RecentsHost {
 public:
  explicit MainFormRecentsHost(TMainForm& form) : form_(form) {}
  // A recent photo opens through the window's own OpenFile, like any other photo, and its result
  // passes back unchanged.
  OpenFileResult OpenRecentPhoto(const QString& fileName) override { return form_.OpenFile(fileName); }
  QPrinter& RecentsPrinter() override { return form_.Printer(); }

 private:
  TMainForm& form_;
};

}  // namespace

// The menu item and the toolbar's recents button both run ItemRecentsClick.
void TMainForm::BuildRecentsItem(QMenu* file) {
  QAction* recents = file->addAction(QStringLiteral("Недавние файлы"));
  recents->setObjectName(QStringLiteral("ItemRecents"));
  connect(recents, &QAction::triggered, this, [this] { ItemRecentsClick(); });
  // FPanelButtons must already hold the toolbar's buttons, so the toolbar has to be built before
  // this runs.
  QToolButton* button = FPanelButtons[pbRecents];
  button->setEnabled(true);
  connect(button, &QToolButton::clicked, this, [this] { ItemRecentsClick(); });
}

void TMainForm::AddRecentPhoto(const QString& fileName) {
  // Does nothing when there is no context or it has no recents actions; then the photo is not
  // recorded.
  if (FContext && FContext->ActionsRecents) FContext->ActionsRecents->AddRecentPhoto(fileName);
}

void TMainForm::ItemRecentsClick() {
  if (!FContext->ActionsRecents) return;
  // The host refers to this window and lasts only for this call. The auto-rotate setting is read
  // anew on each opening.
  MainFormRecentsHost host(*this);
  ShowRecentsWindow(*FContext->ActionsRecents, host, ApplicationSettings().AutoRotatePhoto, this);
}

// Enables and wires the info and help toolbar buttons. Then it puts an F1 help item first in the
// help menu and the about item last.
void TMainForm::BuildHelpMenu() {
  QToolButton* info = FPanelButtons[pbInfo];
  info->setEnabled(true);
  connect(info, &QToolButton::clicked, this, [this] { ButtonInfoClick(); });
  QToolButton* helpButton = FPanelButtons[pbHelp];
  helpButton->setEnabled(true);
  connect(helpButton, &QToolButton::clicked, this, [this] { ItemHelpClick(); });

  // Looks up the help menu by object name and creates it only when it is absent.
  QMenu* help = menuBar()->findChild<QMenu*>(QStringLiteral("MenuHelp"));
  if (!help) {
    help = menuBar()->addMenu(QStringLiteral("Справка"));
    help->setObjectName(QStringLiteral("MenuHelp"));
  }
  auto* item = new QAction(QStringLiteral("Справка"), help);
  item->setObjectName(QStringLiteral("ItemHelp"));
  item->setShortcut(QKeySequence(Qt::Key_F1));
  connect(item, &QAction::triggered, this, [this] { ItemHelpClick(); });
  const QList<QAction*> items = help->actions();
  // Inserting before the first action puts the help item at the top. On an empty menu, the null
  // position appends it.
  help->insertAction(items.isEmpty() ? nullptr : items.front(), item);

  // The about window, last in the help menu.
  QAction* about = help->addAction(QStringLiteral("О программе"));
  about->setObjectName(QStringLiteral("ItemAbout"));
  connect(about, &QAction::triggered, this, [] { Prompts::Current().ShowAbout(); });
}

void TMainForm::ButtonInfoClick() { ShowHelpWindow(HelpWindow::HomeInstruction); }

void TMainForm::ItemHelpClick() {
  // The help index is a local HTML file opened by the desktop's handler. The path is joined with
  // no separator added, so it relies on ProgramDir ending in one.
  Desktop::Current().Open(QUrl::fromLocalFile(Paths::ProgramDir() + QStringLiteral("Help/index.html")));
}

}  // namespace idsnap
