// The shadows-and-lights page of the processing page ("Коррекция теней"):
// six gauges, the contrast box, the presets with their save, rename and
// delete buttons, the history buttons and "Применить" / "Отмена". It is the
// lights manager's form and applies its own controls through the manager.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "photo/photo_light_params_manager.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

namespace idsnap {

class Gauge;

// The Tag of the page's gauges: the lights manager applies them.
inline constexpr int kLightsGaugeTag = 4;

class LightsPanel : public QWidget, public PhotoLightParamsForm {
  Q_OBJECT
 public:
  explicit LightsPanel(QWidget* parent = nullptr);

  void SetManager(TPhotoLightParamsManager* manager) { manager_ = manager; }
  // Refills the preset box from the manager and selects the active preset.
  void FillPresets();

  // Shows the rendered document photo (the main window's cropped view).
  std::function<void(const Bitmap32*)> OnShowCroppedPhoto;

  // PhotoLightParamsForm
  PhotoLightParamsFormState ReadControls() const override;
  void WriteControls(const PhotoLightParamsFormState& state) override;
  void SelectPreset(int32_t index) override;
  void SetHistoryButtons(bool undoEnabled, bool redoEnabled) override;
  void ShowCroppedPhoto(const Bitmap32* photo) override;

  // "Сброс": the neutral values, the box unticked without its handler, then
  // applied.
  void ResetClick();

  Gauge* GaugeLightenDarkAreas = nullptr;
  Gauge* GaugeDimmingLightAreas = nullptr;
  Gauge* GaugeDetailing = nullptr;
  Gauge* GaugeLightSaturation = nullptr;
  Gauge* GaugeRealism = nullptr;
  Gauge* GaugeDepthOfProcessing = nullptr;
  QCheckBox* CheckBoxContrastEnhancement = nullptr;
  QComboBox* ComboBoxLightsPresets = nullptr;
  QToolButton* ButtonSaveLightsPreset = nullptr;
  QPushButton* ButtonDebugLightPresetEdit = nullptr;
  QPushButton* ButtonDebugLightPresetDel = nullptr;
  QPushButton* ButtonLightsReset = nullptr;
  QPushButton* ButtonLightsUndo = nullptr;
  QPushButton* ButtonLightsRedo = nullptr;
  QPushButton* ButtonApplyLight = nullptr;
  QPushButton* ButtonCancelLight = nullptr;

 signals:
  void ApplyClicked();
  void CancelClicked();

 private:
  void Apply(ChangeSender sender);
  void PresetChanged();
  void SaveClick();
  void RenameClick();
  void DeleteClick();

  TPhotoLightParamsManager* manager_ = nullptr;
  // True while the page writes its own controls: their handlers do nothing.
  bool updating_ = false;
};

}  // namespace idsnap
