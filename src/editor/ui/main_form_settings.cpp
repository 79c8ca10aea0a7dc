// The main window's settings commands: the settings window on each of its
// pages, the password the locked commands ask for, and the monitor
// calibration.
#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "editor/editor_context.h"
#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/failure_texts.h"
#include "foundation/pass_lock.h"
#include "foundation/paths.h"
#include "foundation/ui/form_settings.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/user_texts.h"
#include "journal/log_manager.h"
#include "photo/format_manager.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "photo/ui/form_calibration.h"

namespace idsnap {

// The settings window's way into the main window.
class MainSettingsHost : public SettingsWindowHost {
 public:
  explicit MainSettingsHost(TMainForm& form) : form_(form) {}

  // Visible means not hidden, whatever the parent's state.
  bool TopPanelVisible() const override { return !form_.FPanelTop->isHidden(); }
  // The toolbar's "Large" flag means its small icons.
  bool TopPanelLargeIcons() const override { return !form_.FLarge; }
  // Goes through the panel menu item's action, so everything connected to that item runs as it
  // does on a click.
  void ToggleTopPanel() override { form_.FItemPanel1->trigger(); }
  void SetLargePanelSize(bool Large) override { form_.SetLargePanelSize(Large); }
  void RedrawFormatPreview() override { form_.UpdateIdsnapPreview(); }
  void UpdateImageCorners() override { form_.CornerManager().UpdateImageCorners(); }
  void UpdateEyeScale() override { form_.CornerManager().UpdateEyeScale(); }
  bool LayoutInfoVisible() const override { return !form_.FPanelLayoutInfo->isHidden(); }
  void UpdateFormat() override { form_.UpdateFormat(); }
  void SettingsApplied() override {
    EditorContext& ctx = *form_.context_;
    // Without a loaded project, there is nothing to pass the new flags to.
    if (!ctx.IdsnapProject) return;
    ctx.IdsnapProject->SetAutoRotatePhoto(ApplicationSettings().AutoRotatePhoto);
    ctx.IdsnapProject->SetUseImageProfile(ApplicationSettings().UseImageProfile);
  }
  void AddSettingsRecord(const QString& text) override {
    // Records only when a log manager exists.
    if (form_.context_->LogManager) form_.context_->LogManager->AddRecord(LogKind::Settings, text);
  }
  void ResetFormatDatabase() override;
  void SetNeedResetPageFormats() override { form_.context_->NeedResetPageFormats = true; }

 private:
  TMainForm& form_;
};

// Refreshes the format first. On the editor or print page, it then reruns the page-change handler
// with a null sender as if that page had just been shown. A write failure, marked by a non-empty
// path, is reported only after the window is refreshed.
void MainSettingsHost::ResetFormatDatabase() {
  EditorContext& ctx = *form_.context_;
  const CopyFailure failed = ctx.ResetFormatDatabase();
  form_.UpdateFormat();
  const int page = form_.FPageControlMain->currentIndex();
  if (page == kPageEditor || page == kPagePrint) form_.PageControlMainChange(nullptr);
  if (!failed.path.isEmpty()) ShowWriteFailed(failed.path, failed.failure);
}

bool TMainForm::ShowPassword() { return idsnap::ShowPassword(); }

void TMainForm::ItemCalibrationClick() {
  // The log manager pointer may be null.
  TFormCalibration window(context_->LogManager.get(), this);
  if (window.exec() != QDialog::Accepted) return;
  // Photos loaded from now on are calibrated with the new values.
  if (context_->IdsnapProject) context_->IdsnapProject->SetCalibrationParams(ApplicationSettings().CalibrationParams);
}

// Leaves at once when the settings password is refused.
void TMainForm::ItemSettings1Click(SettingsPage page) {
  if (!AllowPassFunction(PassFunction::Settings)) return;
  MainSettingsHost host(*this);
  int result = QDialog::Rejected;
  {
    TFormSettings window(host, page, this);
    result = window.exec();
  }
  // Repaints the print project after every close, including Cancel.
  if (FImagePrintProject) FImagePrintProject->update();
  if (result == kSettingsResultPrices) ButtonCatalogClick(FButtonCatalog);
  // Any result other than Rejected, shown on the print page, arms the help timer with zero.
  if (result != QDialog::Rejected && FPageControlMain->currentIndex() == kPagePrint) ArmHelpTimer(0, false);
}

}  // namespace idsnap
