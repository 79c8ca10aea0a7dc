// The main window's client base commands: the base window and the add window.
#include <QAction>
#include <QMenu>

#include "editor/editor_context.h"
#include "editor/main_form.h"
#include "editor/open_file.h"
#include "foundation/settings_store.h"
#include "photo/idsnap_project.h"
#include "print/ui/client_base_windows.h"

namespace idsnap {

void TMainForm::ItemClientBaseClick() {
  // Without a user database the command does nothing. The window takes the database by reference
  // and exists only for the modal exec call.
  if (!FContext->UserDB) return;
  print::TFormUserBaseView window(*FContext->UserDB, AsClientBaseHost(), SettingsStore::Instance(), this);
  window.exec();
}

void TMainForm::ItemSaveToBaseClick() {
  // All three of the database, the project and the format must exist, because the add window takes
  // each of them by reference.
  if (!FContext->UserDB || !FContext->IdsnapProject || !FContext->Format) return;
  print::TFormBaseAdd window(*FContext->UserDB, *FContext->IdsnapProject, *FContext->Format, this);
  window.exec();
}

print::BaseLoadResult TMainForm::LoadProjImageFile(const QString& FileName) {
  // Maps the photo road's result onto the base window's: Loaded gives Done, Cancelled stays
  // Cancelled, and Nothing falls through to Failed.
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
