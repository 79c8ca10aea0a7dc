// The main window's recent files, and its help commands: the advice on
// taking document photos at home and the program's own help pages.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "editor/actions_recents.h"
#include "editor/ui/form_recents.h"
#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/failure_texts.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/ui/help_windows.h"

namespace idsnap {

namespace {

// The recents window opens photos and prints sheets through the main window.
class MainFormRecentsHost : public RecentsHost {
 public:
  explicit MainFormRecentsHost(TMainForm& form) : form_(form) {}
  OpenFileResult OpenRecentPhoto(const QString& fileName) override { return form_.OpenFile(fileName); }
  QPrinter& RecentsPrinter() override { return form_.Printer(); }

 private:
  TMainForm& form_;
};

}  // namespace

void TMainForm::ItemRecentsClick() {
  if (!context_->ActionsRecents) return;
  MainFormRecentsHost host(*this);
  ShowRecentsWindow(*context_->ActionsRecents, host, ApplicationSettings().AutoRotatePhoto, this);
}

void TMainForm::ButtonInfoClick() { ShowHelpWindow(HelpWindow::HomeInstruction); }

void TMainForm::ItemHelpClick() {
  OpenOrTellWhere(Paths::ProgramDir() + QStringLiteral("Help/index.html"), kMsgHelpNotOpened);
}

}  // namespace idsnap
