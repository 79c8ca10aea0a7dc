// The main window's side of the outside editor, the plastic editor and the
// manual background window: the commands that open them.
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

#include "editor/ui/main_form.h"
#include "editor/ui/main_form_hosts.h"
#include "foundation/application_settings.h"
#include "foundation/pass_lock.h"
#include "foundation/prompts.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "retouch/ui/form_bg_editor.h"
#include "retouch/ui/form_ex_editor.h"
#include "retouch/ui/form_plastic_editor.h"

namespace idsnap {

namespace {
const QString kAskEditorPath = QStringLiteral("Необходимо указать путь к внешнему редактору. Сделать это сейчас?");
const QString kMsgMarkFace = QStringLiteral("Для передачи фото во внешний редактор необходимо разметить лицо.");
}  // namespace

// Each button is looked up by object name and skipped if absent, so either one can be missing; a
// found button is enabled before its click is connected.
void TMainForm::ConnectBgPlasticWindows() {
  if (auto* outside = findChild<QPushButton*>(QStringLiteral("ButtonEditor6"))) {
    outside->setEnabled(true);
    connect(outside, &QPushButton::clicked, this, [this] { ButtonEditor6Click(); });
  }
  if (auto* plastic = findChild<QPushButton*>(QStringLiteral("BtnPlastic"))) {
    plastic->setEnabled(true);
    connect(plastic, &QPushButton::clicked, this, [this] { BtnPlasticClick(); });
  }
}

void TMainForm::BtnPlasticClick() { retouch::OpenPlasticEditor(adapters_->editors, this); }

void TMainForm::ButtonEditBackgroundClick() { retouch::OpenBgEditor(adapters_->editors, this); }

// The prompt starts from the current path; an empty optional, as from a cancelled prompt, leaves
// the setting as it was.
void TMainForm::ItemSelectEditorClick() {
  TApplicationSettings& settings = ApplicationSettings();
  if (std::optional<QString> path = Prompts::Current().SelectExternalEditor(settings.ExternalPhotoEditor))
    settings.ExternalPhotoEditor = *path;
}

// Checks run in order: the pass lock, then a usable editor path, then a cropped photo. Any refusal
// returns before the outside editor opens.
void TMainForm::ButtonEditor6Click() {
  if (!AllowPassFunction(PassFunction::OutsideEditor)) return;
  TApplicationSettings& settings = ApplicationSettings();
  // A path that is empty, missing or not a regular file (a folder, say) counts as no editor at
  // all.
  if (settings.ExternalPhotoEditor.isEmpty() || !QFileInfo(settings.ExternalPhotoEditor).isFile()) {
    if (Prompts::Current().ShowMessageBox(kAskEditorPath, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes)
      return;
    FileRequest request;
    request.caption = QStringLiteral("Внешний редактор");
    request.filter = QStringLiteral("Программы (*)");
    const FileChoice choice = Prompts::Current().OpenFiles(request);
    // A cancel or an empty selection abandons the command; if several files are chosen, only the
    // first is stored.
    if (!choice.accepted || choice.files.isEmpty()) return;
    settings.ExternalPhotoEditor = choice.files.first();
  }
  // With no cropped photo yet, the face markup decides. If it is unfinished, the user is sent to
  // the layout page and nothing opens. If it is finished, the editor page is shown and the editor
  // opens after it.
  if (FImageCropProject->Bitmap().Empty()) {
    if (!context_->Workflow().MarkupFinished()) {
      Prompts::Current().ShowMessageBox(kMsgMarkFace, {MsgButtons::OK, MsgIcon::Information});
      ShowPage(kPageLayout);
      // The page change handler is called directly after ShowPage, with no sender, in both
      // branches.
      PageControlMainChange(nullptr);
      return;
    }
    ShowPage(kPageEditor);
    PageControlMainChange(nullptr);
  }
  retouch::OpenExEditor(adapters_->editors, context_->AppDirectory(), this);
}

}  // namespace idsnap
