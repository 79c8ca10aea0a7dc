// The adapters' answers that take more than a call into the window.
#include "editor/ui/main_form_hosts.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include "editor/actions_recents.h"
#include "editor/actions_select_photo.h"
#include "foundation/application_settings.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/user_texts.h"
#include "print/actions_print.h"

namespace idsnap {

// One object, adapters_->workflow, serves as both the open-file host and the client-base host; the
// format picker and the print page format likewise share formatPicker.
OpenFileHost& TMainForm::AsOpenFileHost() { return adapters_->workflow; }
print::ClientBaseHost& TMainForm::AsClientBaseHost() { return adapters_->workflow; }
FormatPickerHost& TMainForm::AsFormatPickerHost() { return adapters_->formatPicker; }
PrintPageFormatHost& TMainForm::AsPrintPageFormatHost() { return adapters_->formatPicker; }

// --- Opening photos -----------------------------------------------------------------------

void TMainForm::PhotoWorkflowAdapter::AddRecentPhoto(const QString& fileName) {
  // Skipped quietly while the context or its recents actions are not there yet.
  if (f_.context_ && f_.context_->ActionsRecents) f_.context_->ActionsRecents->AddRecentPhoto(fileName);
}

// Empty means no cropped photo has been put into the view yet, or it was cleared by
// ClearCroppedView.
bool TMainForm::PhotoWorkflowAdapter::CroppedViewEmpty() const { return f_.FImageCropProject->Bitmap().Empty(); }

// Both calls go through ButtonOpenFile2Click; only the sender differs: the main open button here,
// the panel's open button for the dialog.
void TMainForm::PhotoWorkflowAdapter::ClickOpenFile2() { f_.ButtonOpenFile2Click(f_.FButtonOpenFile2); }

void TMainForm::PhotoWorkflowAdapter::ShowOpenDialog() { f_.ButtonOpenFile2Click(f_.panelButtons_[pbOpen]); }

PhotoComparison* TMainForm::PhotoWorkflowAdapter::Comparison() {
  return f_.context_ ? f_.context_->ActionsSelectPhotos.get() : nullptr;
}

// --- The context --------------------------------------------------------------------------

void TMainForm::ContextAdapter::LoadFormPlacement() {
  idsnap::LoadFormPlacement(kCompanyName, kProductName, &f_, wsMaximized);
}

void TMainForm::ContextAdapter::SaveFormPlacement() { idsnap::SaveFormPlacement(kCompanyName, kProductName, &f_); }

void TMainForm::ContextAdapter::RepaintForms() {
  // Every visible top-level window has a repaint scheduled, while hidden ones are skipped; update
  // only queues the paint and does not draw at once.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->update();
}

// --- The format picker and the markup -----------------------------------------------------

void TMainForm::FormatPickerAdapter::ChangeImageFormat(const TFormatInfo& format) {
  // Without print actions the new format never reaches the print sheet.
  if (print::TActionsPrint* actions = f_.Actions()) actions->ChangeImageFormat(&format);
}

void TMainForm::MarkupAdapter::ShowCropPage(int index) { f_.FPageControlCrop->setCurrentIndex(index); }

// Clearing puts in an empty bitmap, which CroppedViewEmpty then reports as empty.
void TMainForm::MarkupAdapter::ClearCroppedView() { f_.FImageCropProject->SetBitmap(Bitmap32()); }

}  // namespace idsnap
