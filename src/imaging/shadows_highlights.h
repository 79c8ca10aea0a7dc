// The shadows-and-highlights correction of the lights adjustment: it lifts
// dark areas and dims light ones, deciding what is dark or light by a
// blurred copy of the picture, and leaves the colours' balance to the
// saturation values.
#pragma once

#include <cstdint>

namespace idsnap {

// The seven values handed to the correction, in this order.
enum ShadowsHighlightsValue : int32_t {
  shDimming = 0,    // dimming of light areas, 0..200
  shLighten = 1,    // lightening of dark areas, 0..200
  shDetailing = 2,  // how far the blurred copy decides the area, 0..100
  shSaturationDark = 3,
  shSaturationLight = 4,  // 50 keeps the colours' saturation
  shDepthLeft = 5,        // 100 − the depth of processing
  shBlurRadius = 6,       // spent on the blurred copy, unused here
  shValueCount = 7,
};

// Both buffers hold w × h pixels 0xAARRGGBB, rows from the top without gaps.
// `original` is only read; the corrected picture replaces `blurred`, keeping
// the original's alpha. With Y the intensity of the original pixel and B that
// of the blurred one (0..1):
//   m = Y + (B − Y) × detailing / 100, t = (100 − depthLeft) / 100,
//   ws = max(0, 1 − m / t)², wl = max(0, 1 − (1 − m) / t)²,
//   Y1 = 1 − (1 − Y)^(1 + lighten / 100 × ws), Y2 = Y1^(1 + dimming / 100 × wl),
//   c → Y2 + (c × Y2 / Y − Y2) × (1 + (satDark / 50 − 1) × ws + (satLight / 50 − 1) × wl),
// clamped to 0..255 (c → Y2 when Y is 0). m is taken to the nearest level, so
// each call builds one table over (Y, m) and a pixel costs only lookups.
// Nothing for a null buffer, block or empty size.
void AdjustShadowsHighlights(const uint32_t* original, uint32_t* blurred, int32_t w, int32_t h, const int32_t* block);

}  // namespace idsnap
