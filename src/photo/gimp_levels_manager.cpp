#include "photo/gimp_levels_manager.h"

#include "imaging/levels_engine.h"
#include "photo/idsnap_project.h"

namespace idsnap {

TGimpLevelsManager::TGimpLevelsManager(TIdsnapProject* project, GimpLevelsForm* form)
    : FProject(project), FForm(form) {}

void TGimpLevelsManager::BeginLevels() {
  if (FProject) {
    PreviousLevels.Assign(FProject->Effects().PhotoLevels);
    ActiveLevels.Assign(FProject->Effects().PhotoLevels);
  }
  LevelsToForm();
  History.Clear();
  AddToHistory();
}

void TGimpLevelsManager::LevelsToForm() {
  if (!FForm) return;
  if (TGimpLevelsTool32* tool = FForm->LevelsTool()) ActiveLevels.PasteTo(*tool);
  FForm->SelectChannel(ActiveLevels.ActiveChannel);
  FForm->UpdateLevels(levels_update::All);
}

void TGimpLevelsManager::FormToLevels() {
  if (FForm)
    if (const TGimpLevelsTool32* tool = FForm->LevelsTool()) ActiveLevels.Assign(*tool);
  ProjectTakesActive();
  AddToHistory();
}

void TGimpLevelsManager::SaveLevels() { History.Clear(); }

void TGimpLevelsManager::CancelLevels() {
  if (FProject) {
    FProject->Effects().PhotoLevels.Assign(PreviousLevels);
    if (FForm) FForm->ShowCroppedPhoto(FProject->FinalBitmap());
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
  if (!StepHistory(undo, ActiveLevels)) return;
  LevelsToForm();
  ProjectTakesActive();
  ShowHistoryButtons();
}

void TGimpLevelsManager::ProjectTakesActive() {
  if (!FProject) return;
  FProject->Effects().PhotoLevels.Assign(ActiveLevels);
  if (FForm) FForm->ShowCroppedPhoto(FProject->FinalBitmap());
}

void TGimpLevelsManager::ShowHistoryButtons() {
  if (FForm) FForm->SetHistoryButtons(History.UndoEnabled(), History.RedoEnabled());
}

}  // namespace idsnap
