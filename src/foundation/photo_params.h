// The brightness-contrast-colour parameter set: its plain data only. It also
// carries the monitor calibration (TApplicationSettings::CalibrationParams).
// Rendering lives with the adjustments in the photo library.
#pragma once

#include <QString>
#include <cstdint>

namespace idsnap {

class TPhotoParams {
 public:
  static constexpr int32_t kNeutral = 50;  // every level: no change
  static constexpr int32_t kLevelMin = 0;
  static constexpr int32_t kLevelMax = 100;
  static constexpr int32_t kSharpenModeMax = 3;  // 0 none, 1 light, 2 medium, 3 strong
  static constexpr int32_t kAutoModeMax = 2;     // 0 none, 1 automatic contrast, 2 automatic levels

  // Neutral values.
  TPhotoParams() = default;

  // Copies all ten fields.
  void Assign(const TPhotoParams& Source);
  // Neutral values: every level 50, both modes 0, empty name.
  void Clear();
  // All seven levels 50 and both modes 0 (the name does not count).
  bool IsNeutral() const;

  bool operator==(const TPhotoParams&) const = default;

  int32_t Brightness = kNeutral;  // applied as value - 50
  int32_t Contrast = kNeutral;    // applied as value - 50
  int32_t Saturation = kNeutral;  // applied as value - 50
  int32_t Gamma = kNeutral;       // applied as value / 50; not kept in presets
  int32_t IntensityR = kNeutral;  // red offset, value - 50
  int32_t IntensityG = kNeutral;  // green offset, value - 50
  int32_t IntensityB = kNeutral;  // blue offset, value - 50
  int32_t SharpenMode = 0;
  int32_t AutoMode = 0;
  QString Name;  // preset name; empty for unsaved settings
};

}  // namespace idsnap
