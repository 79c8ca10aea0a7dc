// The shadows-and-lights manager: the adjustment pattern with presets in
// "Light.data", plus renaming and deleting presets.
#pragma once

#include <QString>
#include <cstdint>

#include "photo/adjustment_params.h"
#include "photo/photo_params_manager.h"

namespace idsnap {

class Bitmap32;
class TIdsnapProject;

// The stored key of the detailing value in "Light.data": the data file's own
// text.
inline const QString kLightsDetailingKey = QStringLiteral("Specification");
inline const QString kMsgPresetNameTaken =
    QStringLiteral("Пресет с таким именем уже существует, пожалуйста, укажите другое имя.");

// The lights page in the units of its controls.
struct PhotoLightParamsFormState {
  int32_t LightenDarkAreas = TPhotoLightParams::kLightenDarkAreas;
  int32_t DimmingLightAreas = TPhotoLightParams::kDimmingLightAreas;
  int32_t Detailing = TPhotoLightParams::kDetailing;
  int32_t Saturation = TPhotoLightParams::kSaturation;
  int32_t Realism = TPhotoLightParams::kRealism;
  int32_t DepthOfProcessing = TPhotoLightParams::kDepthOfProcessing;
  bool ContrastEnhancement = false;
  friend bool operator==(const PhotoLightParamsFormState&, const PhotoLightParamsFormState&) = default;
};

// The ranges of the page's gauges.
struct LightsRange {
  int32_t min, max;
};
inline constexpr LightsRange kLightenRange{2, 200};
inline constexpr LightsRange kDimmingRange{0, 200};
inline constexpr LightsRange kDetailingRange{0, 100};
inline constexpr LightsRange kLightSaturationRange{2, 200};
inline constexpr LightsRange kRealismRange{0, 200};
inline constexpr LightsRange kDepthRange{1, 100};

// The lights page as the manager sees it. Writing controls must not call
// back into the manager.
class PhotoLightParamsForm {
 public:
  virtual ~PhotoLightParamsForm() = default;
  virtual PhotoLightParamsFormState ReadControls() const = 0;
  virtual void WriteControls(const PhotoLightParamsFormState& state) = 0;
  // Index into the names of GetParamsNames.
  virtual void SelectPreset(int32_t index) = 0;
  virtual void SetHistoryButtons(bool undoEnabled, bool redoEnabled) = 0;
  // The document photo as rendered now (null when it cannot be made).
  virtual void ShowCroppedPhoto(const Bitmap32* photo) = 0;
};

class TPhotoLightParamsManager
    : public AdjustmentEditor<TPhotoLightParamsManager, TPhotoLightParams, PhotoLightParamsForm> {
 public:
  // Either may be null; without a project or a form those steps are skipped.
  TPhotoLightParamsManager(TIdsnapProject* project = nullptr, PhotoLightParamsForm* form = nullptr);

  void SetProject(TIdsnapProject* project) { project_ = project; }

  // A preset of that name exists.
  bool FindPreset(const QString& Name) const;
  // The name check of the preset-name window: true keeps it open.
  bool PresetCheckName(const QString& NameText) const { return FindPreset(NameText); }
  // The first preset named LastName takes NewName. A NewName some preset
  // already has (its own included) is refused with kMsgPresetNameTaken;
  // nothing happens when no preset is named LastName.
  void RenamePreset(const QString& NewName, const QString& LastName);
  // Every preset of that name goes.
  void DeletePresetLow(const QString& Name);

  static PhotoLightParamsFormState ToFormState(const TPhotoLightParams& params);
  // Values out of range are clamped.
  static void FromFormState(const PhotoLightParamsFormState& state, TPhotoLightParams& params);
  // A gauge or the check box.
  static bool LeavesPresets(ChangeSender sender);
  TPhotoLightParams* ProjectParams();
  const Bitmap32* RenderedPhoto();

 protected:
  void ReadParams(const TProjectFile& file, const TElementDocXML* element, TPhotoLightParams& params) const override;
  void WriteParams(TProjectFile& file, TElementDocXML* element, const TPhotoLightParams& params) const override;

 private:
  TIdsnapProject* project_;
};

}  // namespace idsnap
