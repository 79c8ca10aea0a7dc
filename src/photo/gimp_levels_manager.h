// The levels manager: binds the project's levels to the levels panel, keeps
// the undo history of the current edit. Levels have no presets.
#pragma once

#include <cstdint>

#include "photo/adjustment_params.h"
#include "photo/photo_params_manager.h"

namespace idsnap {

class Bitmap32;
class TGimpLevelsTool32;
class TIdsnapProject;

// What UpdateLevels of the levels panel redraws; flags combine.
namespace levels_update {
inline constexpr int32_t LowInput = 1;
inline constexpr int32_t Gamma = 2;
inline constexpr int32_t HighInput = 4;
inline constexpr int32_t LowOutput = 8;
inline constexpr int32_t HighOutput = 16;
inline constexpr int32_t InputBar = 32;
inline constexpr int32_t OutputBar = 64;
inline constexpr int32_t InputMarks = 128;
inline constexpr int32_t OutputMarks = 256;
inline constexpr int32_t All = 4095;
}  // namespace levels_update

// The levels panel and the buttons around it as the manager sees them.
class GimpLevelsForm {
 public:
  virtual ~GimpLevelsForm() = default;
  // The panel's tool; null while the panel is closed.
  virtual TGimpLevelsTool32* LevelsTool() = 0;
  // The channel box shows channel 0..3 and the panel changes to it.
  virtual void SelectChannel(int32_t channel) = 0;
  virtual void UpdateLevels(int32_t update) = 0;
  virtual void SetHistoryButtons(bool undoEnabled, bool redoEnabled) = 0;
  // The document photo as rendered now (null when it cannot be made).
  virtual void ShowCroppedPhoto(const Bitmap32* photo) = 0;
};

class TGimpLevelsManager : public AdjustmentHistory<TGimpLevels> {
 public:
  // Either may be null; without a project or a form those steps are skipped.
  TGimpLevelsManager(TIdsnapProject* project = nullptr, GimpLevelsForm* form = nullptr);

  void SetProject(TIdsnapProject* project) { project_ = project; }
  void SetForm(GimpLevelsForm* form) { form_ = form; }

  // Start of an edit: previous and active levels become the project's, the
  // panel shows them, the history restarts with one snapshot.
  void BeginLevels();
  // The panel's tool takes the active levels and shows them.
  void LevelsToForm();
  // The active levels take the panel's; the project takes them, renders, and
  // a snapshot is recorded.
  void FormToLevels();
  // End of an edit keeping the changes.
  void SaveLevels();
  // End of an edit discarding them: the project takes the previous levels.
  void CancelLevels();
  void AddToHistory();
  void Undo();
  void Redo();

  TGimpLevels ActiveLevels;
  TGimpLevels PreviousLevels;

 private:
  void ProjectTakesActive();
  void ShowHistoryButtons();
  void StepAndShow(bool undo);

  TIdsnapProject* project_;
  GimpLevelsForm* form_;
};

}  // namespace idsnap
