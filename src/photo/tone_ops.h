// The tone operations the adjustments, the calibration and the correcting
// loader call by name: gamma, brightness-contrast-saturation and per-channel
// intensity. One set of formulas for the whole system, frozen by tests.
#pragma once

#include "foundation/bitmap32.h"

namespace idsnap::ToneOps {

// Gamma correction of red, green and blue: v' = 255 · (v / 255)^(1 / gamma).
// Nothing for gamma <= 0 or gamma == 1. Alpha unchanged.
void Gamma(Bitmap32& bitmap, double gamma);
// Offsets in −100..100 (0 = none). Alpha unchanged.
void BrightnessContrastSaturation(Bitmap32& bitmap, int brightness, int contrast, int saturation);
// Per-channel offsets in −100..100 (0 = none). Alpha unchanged.
void Intensity(Bitmap32& bitmap, int red, int green, int blue);

}  // namespace idsnap::ToneOps
