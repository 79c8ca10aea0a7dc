// The main window's side of the editor windows: opening them from the
// processing menu and what they ask of the window after "Применить".
#include <QPushButton>

#include "editor/ui/main_form.h"
#include "editor/ui/main_form_hosts.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "print/actions_print.h"
#include "print/ui/form_save_electron.h"
#include "retouch/ui/form_editor.h"

namespace idsnap {

// Buttons are found by object name as in the other Connect functions, and a missing one is
// skipped. The background and plastic buttons, then the clothes button, are wired after these.
void TMainForm::ConnectEditorWindows() {
  if (auto* retouchButton = findChild<QPushButton*>(QStringLiteral("ButtonEditor3"))) {
    retouchButton->setEnabled(true);
    connect(retouchButton, &QPushButton::clicked, this, [this] { ButtonEditor3Click(); });
  }
  if (auto* electron = findChild<QPushButton*>(QStringLiteral("BtnSaveElectron"))) {
    electron->setEnabled(true);
    connect(electron, &QPushButton::clicked, this, [this] { BtnSaveElectronClick(); });
  }
  ConnectBgPlasticWindows();
  ConnectClothesWindows();
}

// Does nothing without a non-empty electronic photo. Everything the save window uses is gathered
// into sources before the window is built.
void TMainForm::BtnSaveElectronClick() {
  EditorContext& ctx = *context_;
  TIdsnapProject& project = *ctx.IdsnapProject;
  const Bitmap32* electron = project.ElectronBitmap();
  if (!electron || electron->Empty()) return;
  print::SaveElectronSources sources;
  sources.ElectronBitmap = *electron;
  // The final bitmap's resampler is used only when a final bitmap exists; otherwise the sources
  // keep their own default.
  if (const Bitmap32* final = project.FinalBitmapLink()) sources.FinalResampler = final->Resampler;
  if (ctx.Format) sources.Format = *ctx.Format;
  sources.SourceFileName = project.SrcFile();
  // The photo was cut at the project's resolution; the output resolution may
  // have changed since.
  sources.GlobalDPI = project.DPI() > 0 ? project.DPI() : ApplicationSettings().GlobalDPI;
  sources.PriceSavePhoto = ApplicationSettings().PriceSavePhoto;
  // Without print actions SetOrderInfo stays unset and order details are not filled in.
  if (print::TActionsPrint* actions = ctx.ActionsPrint.get())
    sources.SetOrderInfo = [actions](TOrderRecord* order) { actions->SetOrderInfo(order); };
  sources.Orders = ctx.OrdersManager.get();
  sources.Log = ctx.LogManager.get();
  print::TFormSaveElectron window(std::move(sources), SettingsStore::Instance(), nullptr, this);
  window.exec();
}

void TMainForm::ButtonEditor3Click() {
  retouch::OpenRetouchEditor(adapters_->editors, ApplicationSettings().EditorLinearResampler, this);
}

// Maps each editor to its button's object name and returns that button's caption with whitespace
// collapsed, so a two-line caption becomes one line with single spaces. A value outside the switch
// keeps the retouch button's name, and a missing button gives an empty string.
QString TMainForm::EditorButtonCaption(retouch::EditorButton button) const {
  const char* name = "ButtonEditor3";
  switch (button) {
    case retouch::EditorButton::Retouch:
      name = "ButtonEditor3";
      break;
    case retouch::EditorButton::Background:
      name = "ButtonEditor2";
      break;
    case retouch::EditorButton::Clothes:
      name = "ButtonEditor5";
      break;
    case retouch::EditorButton::Plastic:
      name = "BtnPlastic";
      break;
  }
  const auto* b = findChild<QPushButton*>(QLatin1String(name));
  return b ? b->text().simplified() : QString();
}

}  // namespace idsnap
