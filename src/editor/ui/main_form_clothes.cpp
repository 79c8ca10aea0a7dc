// The main window's side of the clothes replacement: the processing menu's
// "Замена одежды" and the settings menu's costume import.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "editor/ui/main_form.h"
#include "editor/ui/main_form_hosts.h"
#include "foundation/application_settings.h"
#include "retouch/ui/form_casting.h"
#include "retouch/ui/form_import_cast.h"

namespace idsnap {

void TMainForm::ConnectClothesWindows() {
  if (auto* clothes = findChild<QPushButton*>(QStringLiteral("ButtonEditor5"))) {
    clothes->setEnabled(true);
    connect(clothes, &QPushButton::clicked, this, [this] { ButtonEditor5Click(); });
  }
}

void TMainForm::ButtonEditor5Click() {
  retouch::OpenClothesEditor(adapters_->editors, context_->AppDirectory(), ApplicationSettings().EditorLinearResampler,
                             this);
}

void TMainForm::ItemImportCastClick() {
  retouch::OpenCostumeImport(context_->AppDirectory(), context_->LogManager.get(), this);
}

}  // namespace idsnap
