// The background replacement manager: the adjustment pattern with presets in
// "Backgrounds.data". A chosen preset always switches replacement on; a
// change of the controls over a hand-corrected layer asks first, unless it
// only changes the new colour.
#pragma once

#include <QString>
#include <cstdint>

#include "photo/adjustment_params.h"
#include "photo/photo_params_manager.h"

namespace idsnap {

class Bitmap32;
class TIdsnapProject;

inline const QString kMsgResetHandMadeBackground = QStringLiteral("Сбросить ручную корректировку фона?");

// The ranges of the background page's gauges.
struct BackgroundRange {
  int32_t min, max;
};
inline constexpr BackgroundRange kStepColorRange{2, 100};
inline constexpr BackgroundRange kStepToneRange{2, 100};
inline constexpr BackgroundRange kDepthBorderRange{0, 10};

// The background page in the units of its controls: the colour button's
// colour, the dropper's Tag, the check box (checked: bmFull), the gauges.
struct BackgroundParamsFormState {
  TColor NewColor = TBackgroundParams::kNewColor;
  TColor ReplaceColor = TBackgroundParams::kReplaceColor;
  bool FullFill = false;
  int32_t StepColor = TBackgroundParams::kStepColor;
  int32_t StepTone = TBackgroundParams::kStepTone;
  int32_t DepthBorder = TBackgroundParams::kDepthBorder;
  friend bool operator==(const BackgroundParamsFormState&, const BackgroundParamsFormState&) = default;
};

// The background page as the manager sees it. Writing controls must not
// call back into the manager (the check box's handler stays detached).
class BackgroundParamsForm {
 public:
  virtual ~BackgroundParamsForm() = default;
  virtual BackgroundParamsFormState ReadControls() const = 0;
  virtual void WriteControls(const BackgroundParamsFormState& state) = 0;
  // Index into the names of GetParamsNames.
  virtual void SelectPreset(int32_t index) = 0;
  virtual void SetHistoryButtons(bool undoEnabled, bool redoEnabled) = 0;
  // The document photo as rendered now (null when it cannot be made).
  virtual void ShowCroppedPhoto(const Bitmap32* photo) = 0;
};

class TBackgroundParamsManager
    : public AdjustmentEditor<TBackgroundParamsManager, TBackgroundParams, BackgroundParamsForm> {
 public:
  // Either may be null; without a project or a form those steps are skipped.
  TBackgroundParamsManager(TIdsnapProject* project = nullptr, BackgroundParamsForm* form = nullptr);

  void SetProject(TIdsnapProject* project) { project_ = project; }

  // The copy joins the presets switched on.
  void SaveActiveParams(const QString& Name) override;
  // A preset, once chosen, is switched on.
  void SelectParams(int32_t Index) override;

  // Start of an edit: previous and active settings become the project's;
  // with replacement off the replace colour is guessed from the cut before
  // any adjustment. The page shows them, the history restarts.
  void BeginBackgroundParams() { BeginPhotoParams(); }
  void BackgroundParamsToForm() { PhotoParamsToForm(); }
  // A control changed (ChangeSender::None: the reset). Over a hand-made
  // layer anything but a colour swatch or the colour button asks first; No
  // restores the controls and changes nothing. Replacement is on unless the
  // sender is None or the reset button; changed shaping values drop the
  // hand-made mark; a sender other than the preset box leaves the presets.
  void FormToBackgroundParams(ChangeSender Sender);
  void SaveBackgroundParams() { SavePhotoParams(); }
  void CancelBackgroundParams() { CancelPhotoParams(); }
  // The reset button: default settings, replacement off.
  void Clear();

  static BackgroundParamsFormState ToFormState(const TBackgroundParams& params);
  // Values out of range are clamped.
  static void FromFormState(const BackgroundParamsFormState& state, TBackgroundParams& params);
  // Every sender but the preset box.
  static bool LeavesPresets(ChangeSender sender) { return sender != ChangeSender::PresetCombo; }
  TBackgroundParams* ProjectParams();
  const Bitmap32* RenderedPhoto();
  // The replace colour guessed while replacement is off.
  void ActiveTakenFromProject();

 protected:
  // Out-of-range values read as the nearest valid one.
  void ReadParams(const TProjectFile& file, const TElementDocXML* element, TBackgroundParams& params) const override;
  void WriteParams(TProjectFile& file, TElementDocXML* element, const TBackgroundParams& params) const override;

 private:
  TIdsnapProject* project_;
};

}  // namespace idsnap
