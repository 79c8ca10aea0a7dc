// The parameter sets of three adjustments a project owns beside the
// brightness-contrast-colour set: levels, shadows and lights, and background
// replacement. Plain values with Assign, Clear and a neutral test; levels also
// render, and so do shadows and lights, and background replacement, which
// caches its layer.
#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "foundation/bitmap32.h"

namespace idsnap {

class TGimpLevelsTool32;

// $00BBGGRR: red in the low byte.
using TColor = uint32_t;

// One value per channel: 0 value (brightness), 1 red, 2 green, 3 blue.
using TGimpIntValues = std::array<int32_t, 4>;
using TGimpFloatValues = std::array<double, 4>;

class TGimpLevels {
 public:
  TGimpLevels() { Clear(); }

  // Channel 0; inputs 0..255, outputs 0..255, gamma 1 on all four channels.
  void Clear();
  void Assign(const TGimpLevels& source) { *this = source; }
  // The tool's current channel and the first four channels of its levels.
  void Assign(const TGimpLevelsTool32& tool);
  void PasteTo(TGimpLevelsTool32& tool) const;
  // Any channel differs from neutral.
  bool IsActive() const;
  // Maps red, green and blue through the levels' tables; nothing for a null,
  // empty bitmap or inactive levels. Alpha is kept.
  void ApplyToBitmap(Bitmap32* bitmap) const;

  bool operator==(const TGimpLevels&) const = default;

  int32_t ActiveChannel;
  TGimpIntValues InputMinValues;
  TGimpIntValues InputMaxValues;
  TGimpIntValues OutputMinValues;
  TGimpIntValues OutputMaxValues;
  TGimpFloatValues InputGammaValues;
};

// The blurred work copy that decides what is dark or light: pictures with a
// side under kLightsFullSizeBelow pixels are blurred at full size, others on a
// copy whose longer side is kLightsReducedSide pixels, enlarged back.
inline constexpr int32_t kLightsFullSizeBelow = 375;
inline constexpr int32_t kLightsReducedSide = 250;

// Blur radius of the work copy: Realism ÷ 100 × 10 + 0.01 (170 gives 17.01).
double LightsBlurRadius(int32_t realism);
// The size the work copy is blurred at: the picture's own below the limit,
// else reduced keeping its proportions (800 × 1000 → 200 × 250).
QSize LightsBlurSize(int width, int height);
// dest becomes source blurred with radius, through the reduced copy when
// LightsBlurSize says so; both resamplings are cubic. Opaque.
void MakeLightsWorkCopy(const Bitmap32& source, Bitmap32& dest, double radius);

class TPhotoLightParams {
 public:
  static constexpr int32_t kLightenDarkAreas = 20;
  static constexpr int32_t kDimmingLightAreas = 0;
  static constexpr int32_t kDetailing = 85;
  static constexpr int32_t kSaturation = 50;
  static constexpr int32_t kRealism = 170;
  static constexpr int32_t kDepthOfProcessing = 50;
  static constexpr int32_t kContrastEnhancement = 0;

  TPhotoLightParams() = default;

  void Clear() { *this = TPhotoLightParams(); }
  void Assign(const TPhotoLightParams& source) { *this = source; }
  // Every value at its neutral one (the name does not count): no correction.
  bool IsNeutral() const;
  // Corrects the bitmap in place: the work copy blurred from it, the
  // shadows-and-highlights correction of both, then, with
  // ContrastEnhancement, the automatic contrast by luminance; draw mode
  // blend. Nothing for a null or empty bitmap or neutral values. The work is
  // done on a copy that replaces the pixels only when all of it succeeded;
  // a failure throws.
  void ApplyToBitmap(Bitmap32* bitmap) const;
  // The seven values the correction takes, in its order.
  std::array<int32_t, 7> CorrectionBlock() const;

  bool operator==(const TPhotoLightParams&) const = default;

  int32_t LightenDarkAreas = kLightenDarkAreas;
  int32_t DimmingLightAreas = kDimmingLightAreas;
  int32_t Detailing = kDetailing;  // the window shows it as "Детализация"
  int32_t Saturation = kSaturation;
  int32_t Realism = kRealism;
  int32_t DepthOfProcessing = kDepthOfProcessing;
  int32_t ContrastEnhancement = kContrastEnhancement;
  QString Name;
};

enum TBackgroundMethod : int32_t { bmBorder = 0, bmFull = 1 };

class TBackgroundParams {
 public:
  static constexpr TColor kNewColor = 0x0080FF;      // orange: red 255, green 128, blue 0
  static constexpr TColor kReplaceColor = 0xFFFFFF;  // white
  static constexpr int32_t kStepColor = 40;
  static constexpr int32_t kStepTone = 40;
  static constexpr int32_t kDepthBorder = 2;

  // With createBitmap, the object carries a background layer (blend draw
  // mode, linear resampler); the project's settings do, presets do not.
  explicit TBackgroundParams(bool createBitmap = false);

  // Defaults, an emptied layer, both change flags cleared.
  void Clear();
  // Sets the change flags against the source's values, then copies every
  // value except the layer.
  void Assign(const TBackgroundParams& source);
  // Replacement switched off: renders nothing.
  bool IsNeutral() const { return !Enabled; }
  // Replacement on a non-empty photo: with autoBgEnabled, an empty layer, one
  // of another size or changed shaping values rebuild it from the photo;
  // otherwise a changed new colour only recolours it (a hand-made shape
  // stays). The layer is then merged over the photo when it has its size.
  // Both change flags are cleared in every case.
  void ApplyToBitmap(Bitmap32* bitmap, bool autoBgEnabled);

  bool ChangeColor() const { return FChangeColor; }
  bool ChangeParams() const { return FChangeParams; }
  // Null for an object created without a layer.
  Bitmap32* BackgroundBitmap() { return FBackgroundBitmap ? &*FBackgroundBitmap : nullptr; }
  const Bitmap32* BackgroundBitmap() const { return FBackgroundBitmap ? &*FBackgroundBitmap : nullptr; }

  bool Enabled = false;
  bool HandMade = false;
  TColor NewColor = kNewColor;
  TColor ReplaceColor = kReplaceColor;
  TBackgroundMethod Method = bmBorder;
  int32_t StepColor = kStepColor;
  int32_t StepTone = kStepTone;
  int32_t DepthBorder = kDepthBorder;
  QString Name;

 private:
  bool FChangeColor = false;
  bool FChangeParams = false;
  std::optional<Bitmap32> FBackgroundBitmap;
};

}  // namespace idsnap
