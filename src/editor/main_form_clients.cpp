// The main window's client base commands: the base window and the add window.
#include <QAction>
#include <QMenu>

#include "editor/editor_context.h"
#include "editor/main_form.h"
#include "foundation/settings_store.h"
#include "photo/idsnap_project.h"
#include "print/ui/client_base_windows.h"

namespace idsnap {

void TMainForm::ItemClientBaseClick() {
  if (!FContext->UserDB) return;
  print::TFormUserBaseView window(*FContext->UserDB, *this, SettingsStore::Instance(), this);
  window.exec();
}

void TMainForm::ItemSaveToBaseClick() {
  if (!FContext->UserDB || !FContext->IdsnapProject || !FContext->Format) return;
  print::TFormBaseAdd window(*FContext->UserDB, *FContext->IdsnapProject, *FContext->Format, this);
  window.exec();
}

bool TMainForm::ComparisonShown() {
  PhotoComparison* comparison = Comparison();
  return comparison && comparison->Shown();
}

}  // namespace idsnap
