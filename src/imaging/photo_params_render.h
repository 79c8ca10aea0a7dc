// Rendering of the brightness-contrast-colour settings and of the monitor
// calibration. The tone steps are those of ToneOps; consecutive per-channel
// steps are composed into one table so a photo is passed over once.
#pragma once

#include "foundation/bitmap32.h"
#include "foundation/photo_params.h"

namespace idsnap {

// Renders the settings onto the bitmap in place: gamma, then (without an
// automatic mode) brightness-contrast-saturation, then (unless automatic
// levels) the colour offsets, sharpening, and the automatic mode. Nothing for
// a null or empty bitmap or neutral settings; otherwise the draw mode becomes
// blend. A failure throws, leaving the bitmap as far as it got: the caller
// reports it rather than pass the photo on.
void ApplyToBitmap(const TPhotoParams& params, Bitmap32* bitmap);

// Calibration values onto a picture: gamma (0 or 1: none), brightness and
// contrast offsets, red, green and blue offsets (−50..50, 0: none). Nothing
// for a null bitmap.
void ApplyCalibration(Bitmap32* bitmap, int brightness, int contrast, int red, int green, int blue, double gamma);

// Per-channel stretch between the levels that clip 0.5 % of the pixels at
// each end; nothing when a channel's low level is not below its high one.
void AutoLevels(Bitmap32& bitmap);

}  // namespace idsnap
