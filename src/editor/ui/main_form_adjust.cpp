// The main window's levels and lights sub-pages: their panels, their rows of
// the sub-page table and the managers bound to them.
#include <QPushButton>

#include "editor/ui/main_form.h"
#include "photo/gimp_levels_manager.h"
#include "photo/idsnap_project.h"
#include "photo/photo_light_params_manager.h"
#include "photo/ui/frame_levels.h"
#include "photo/ui/levels_panel.h"
#include "photo/ui/lights_panel.h"

namespace idsnap {

// Builds the levels and lights panels as pages of the editor page control, connects their Apply,
// Cancel and cropped-photo callbacks back to the form, binds each panel to its manager in the
// shared editor context, and registers each page in the sub-page table with callbacks that forward
// to that manager. The build methods must run before ConnectAdjustPanels and before any registered
// callback fires, since those dereference levelsPanel_ and lightsPanel_ without checking them.
QWidget* TMainForm::BuildEditorLevels() {
  levelsPanel_ = new LevelsPanel(FPageControlEditor);
  levelsPanel_->setObjectName(QStringLiteral("PageEditor4"));
  levelsPanel_->OnShowCroppedPhoto = [this](const Bitmap32* photo) { ShowCroppedPhoto(photo); };
  connect(levelsPanel_, &LevelsPanel::ApplyClicked, this, [this] { ApplyEditorSubPage(kEditorLevels); });
  connect(levelsPanel_, &LevelsPanel::CancelClicked, this, [this] { CancelEditorSubPage(kEditorLevels); });
  return levelsPanel_;
}

// Same wiring as the levels page, with Apply and Cancel routed to the shared sub-page handlers
// under kEditorLights.
QWidget* TMainForm::BuildEditorLights() {
  lightsPanel_ = new LightsPanel(FPageControlEditor);
  lightsPanel_->setObjectName(QStringLiteral("PageEditor5"));
  lightsPanel_->OnShowCroppedPhoto = [this](const Bitmap32* photo) { ShowCroppedPhoto(photo); };
  connect(lightsPanel_, &LightsPanel::ApplyClicked, this, [this] { ApplyEditorSubPage(kEditorLights); });
  connect(lightsPanel_, &LightsPanel::CancelClicked, this, [this] { CancelEditorSubPage(kEditorLights); });
  return lightsPanel_;
}

// Each manager may be absent from the context; then its panel gets no manager and, for lights, no
// presets are filled.
void TMainForm::ConnectAdjustPanels() {
  EditorContext& ctx = *context_;
  if (ctx.GimpLevelsManager) {
    ctx.GimpLevelsManager->SetForm(levelsPanel_);
    levelsPanel_->SetManager(ctx.GimpLevelsManager.get());
  }
  if (ctx.PhotoLightParamsManager) {
    ctx.PhotoLightParamsManager->SetForm(lightsPanel_);
    lightsPanel_->SetManager(ctx.PhotoLightParamsManager.get());
    // Presets are filled only after the manager has been set on the panel.
    lightsPanel_->FillPresets();
  }
}

void TMainForm::RegisterAdjustSubPages() {
  EditorSubPage levels;
  levels.index = kEditorLevels;
  levels.applyOnTabLeave = true;
  levels.applyOnPageChange = true;
  // The manager is fetched from the context on each call instead of being captured once, and is
  // dereferenced without a null check.
  auto levelsManager = [this]() -> TGimpLevelsManager& { return *context_->GimpLevelsManager; };
  levels.begin = [this, levelsManager] {
    // The panel works on the cut before any adjustment.
    TIdsnapProject& project = *context_->IdsnapProject;
    // FinalBitmap is called only when the cropper output is still empty; the frame then shows that
    // same DstBitmap.
    if (project.Croper().DstBitmap().Empty()) project.FinalBitmap();
    levelsPanel_->EnsureFrame()->FrameShow(project.Croper().DstBitmap());
    levelsManager().BeginLevels();
  };
  levels.save = [this, levelsManager] {
    // Pending frame work is rendered before SaveLevels, or dropped before CancelLevels; if no
    // frame was ever created, only the manager call runs.
    if (TFrameLevels* frame = levelsPanel_->Frame()) frame->RenderPending();
    levelsManager().SaveLevels();
  };
  levels.cancel = [this, levelsManager] {
    if (TFrameLevels* frame = levelsPanel_->Frame()) frame->DropPending();
    levelsManager().CancelLevels();
  };
  levels.undo = [levelsManager] { levelsManager().Undo(); };
  levels.redo = [levelsManager] { levelsManager().Redo(); };
  // Leaving only closes an existing frame; the lights page registers no leave callback.
  levels.leave = [this] {
    if (TFrameLevels* frame = levelsPanel_->Frame()) frame->FrameClose();
  };
  RegisterEditorSubPage(std::move(levels));

  EditorSubPage lights;
  lights.index = kEditorLights;
  lights.gaugeTag = kLightsGaugeTag;
  // A tab click leaves it to the change of page that follows.
  lights.applyOnTabLeave = false;
  lights.applyOnPageChange = true;
  auto lightsManager = [this]() -> TPhotoLightParamsManager& { return *context_->PhotoLightParamsManager; };
  lights.begin = [lightsManager] { lightsManager().BeginPhotoParams(); };
  lights.save = [lightsManager] { lightsManager().SavePhotoParams(); };
  lights.cancel = [lightsManager] { lightsManager().CancelPhotoParams(); };
  lights.undo = [lightsManager] { lightsManager().Undo(); };
  lights.redo = [lightsManager] { lightsManager().Redo(); };
  // Only the lights page sets a gauge tag and formToParams, which reads the form back into the
  // parameters with Gauge as the sender.
  lights.formToParams = [lightsManager] { lightsManager().FormToPhotoParams(ChangeSender::Gauge); };
  RegisterEditorSubPage(std::move(lights));
}

}  // namespace idsnap
