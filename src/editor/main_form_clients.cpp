// The main window's client base commands: the base window and the add window.
#include <QAction>
#include <QMenu>

#include "editor/editor_context.h"
#include "editor/main_form.h"
#include "foundation/settings_store.h"
#include "photo/idsnap_project.h"
#include "print/ui/client_base_windows.h"

namespace idsnap {

void TMainForm::BuildClientItems(QMenu* file) {
  FItemClientBase = file->addAction(QStringLiteral("База клиентов"));
  FItemClientBase->setObjectName(QStringLiteral("ItemClientBase"));
  connect(FItemClientBase, &QAction::triggered, this, [this] { ItemClientBaseClick(); });
  FItemSaveToBase = file->addAction(QStringLiteral("Добавить клиента в базу"));
  FItemSaveToBase->setObjectName(QStringLiteral("ItemSaveToBase"));
  connect(FItemSaveToBase, &QAction::triggered, this, [this] { ItemSaveToBaseClick(); });
  // A photo goes into the base only once its markup is finished.
  connect(file, &QMenu::aboutToShow, this, [this] {
    const TCornerManager& markup = CornerManager();
    FItemSaveToBase->setEnabled(!FContext->IdsnapProject->SrcBitmap().Empty() && markup.CropLayer() &&
                                markup.CropStep() == csFinish);
  });
}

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
