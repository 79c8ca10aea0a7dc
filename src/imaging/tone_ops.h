// The tone operations the adjustments, the calibration and the correcting
// loader call by name: gamma, brightness-contrast-saturation, per-channel
// intensity and sharpening. One set of formulas for the whole system, frozen
// by tests.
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
// Unsharp mask: v' = v + (v − G(v)) · intensity / 20, G a Gaussian blur with
// sigma neighbourhood / 2 (edges reflected), rounded and clamped per colour
// channel. Nothing for intensity <= 0 or neighbourhood <= 0. Alpha unchanged.
// The adjustment passes intensity 13, 18 or 23 with neighbourhood 4.
void Sharpen(Bitmap32& bitmap, int intensity, int neighbourhood);

}  // namespace idsnap::ToneOps
