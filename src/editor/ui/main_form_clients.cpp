// The main window's client base commands: the base window and the add window.
#include <QAction>
#include <QMenu>

#include "editor/editor_context.h"
#include "editor/open_file.h"
#include "editor/ui/main_form.h"
#include "foundation/settings_store.h"
#include "photo/idsnap_project.h"
#include "print/ui/client_base_windows.h"

namespace idsnap {

// Does nothing when no client base is open. The window is modal and lives on the stack, so it is
// gone once exec returns.
void TMainForm::ItemClientBaseClick() {
  if (!context_->UserDB) return;
  print::TFormUserBaseView window(*context_->UserDB, AsClientBaseHost(), SettingsStore::Instance(), this);
  window.exec();
}

// The add window needs the base, a project and a format; if any one is missing the command does
// nothing.
void TMainForm::ItemSaveToBaseClick() {
  if (!context_->UserDB || !context_->IdsnapProject || !context_->Format) return;
  print::TFormBaseAdd window(*context_->UserDB, *context_->IdsnapProject, *context_->Format, this);
  window.exec();
}

// Maps the open result to the base's terms: Loaded gives Done, Cancelled gives Cancelled, and
// Nothing, or any value not listed, falls through to Failed.
print::BaseLoadResult TMainForm::LoadProjImageFile(const QString& FileName) {
  switch (idsnap::OpenFile(AsOpenFileHost(), FileName, ClientBaseOpenOptions())) {
    case OpenFileResult::Loaded:
      return print::BaseLoadResult::Done;
    case OpenFileResult::Cancelled:
      return print::BaseLoadResult::Cancelled;
    case OpenFileResult::Nothing:
      break;
  }
  return print::BaseLoadResult::Failed;
}

}  // namespace idsnap
