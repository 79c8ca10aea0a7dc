/*
 * Keeps the active levels, the project's levels and the panel in step during one levels edit.
 * BeginLevels starts the edit; panel changes come in through FormToLevels, while undo and redo
 * restore a snapshot into ActiveLevels and push it to both the panel and the project. SaveLevels
 * or CancelLevels end the edit and empty the history.
 */
#include "photo/gimp_levels_manager.h"

#include "imaging/levels_engine.h"
#include "photo/idsnap_project.h"

namespace idsnap {

TGimpLevelsManager::TGimpLevelsManager(TIdsnapProject* project, GimpLevelsForm* form)
    : project_(project), form_(form) {}

void TGimpLevelsManager::BeginLevels() {
  if (project_) {
    PreviousLevels.Assign(project_->Effects().PhotoLevels);
    ActiveLevels.Assign(project_->Effects().PhotoLevels);
  }
  LevelsToForm();
  History.Clear();
  AddToHistory();
}

void TGimpLevelsManager::LevelsToForm() {
  if (!form_) return;
  // With the panel closed the tool is skipped, but the channel box and the redraw still run.
  if (TGimpLevelsTool32* tool = form_->LevelsTool()) ActiveLevels.PasteTo(*tool);
  form_->SelectChannel(ActiveLevels.ActiveChannel);
  form_->UpdateLevels(levels_update::All);
}

void TGimpLevelsManager::FormToLevels() {
  if (form_)
    if (const TGimpLevelsTool32* tool = form_->LevelsTool()) ActiveLevels.Assign(*tool);
  ProjectTakesActive();
  AddToHistory();
}

void TGimpLevelsManager::SaveLevels() { History.Clear(); }

void TGimpLevelsManager::CancelLevels() {
  if (project_) {
    // The project goes back to the levels taken at BeginLevels; ActiveLevels keeps the discarded
    // values.
    project_->Effects().PhotoLevels.Assign(PreviousLevels);
    if (form_) form_->ShowCroppedPhoto(project_->FinalBitmap());
  }
  History.Clear();
}

void TGimpLevelsManager::AddToHistory() {
  Record(ActiveLevels);
  ShowHistoryButtons();
}

void TGimpLevelsManager::Undo() { StepAndShow(true); }

void TGimpLevelsManager::Redo() { StepAndShow(false); }

void TGimpLevelsManager::StepAndShow(bool undo) {
  // When StepHistory reports no step, panel, project and buttons stay as they are.
  if (!StepHistory(undo, ActiveLevels)) return;
  LevelsToForm();
  ProjectTakesActive();
  ShowHistoryButtons();
}

void TGimpLevelsManager::ProjectTakesActive() {
  if (!project_) return;
  project_->Effects().PhotoLevels.Assign(ActiveLevels);
  if (form_) form_->ShowCroppedPhoto(project_->FinalBitmap());
}

void TGimpLevelsManager::ShowHistoryButtons() {
  if (form_) form_->SetHistoryButtons(History.UndoEnabled(), History.RedoEnabled());
}

}  // namespace idsnap
