// Drawing one 32-bit picture over another with straight (not premultiplied)
// alpha: the blend draw mode with the merge combine mode of the layers.
#pragma once

#include <cstdint>

#include "foundation/bitmap32.h"

namespace idsnap {

// One pixel of `front` merged over `back`, both straight alpha. Every
// quotient by 255 is rounded to nearest, so an opaque back gives
// Round((F × Fa + B × (255 − Fa)) ÷ 255) per channel.
uint32_t MergePixel(uint32_t front, uint32_t back);

// Merges `layer` over `dest` with its top left corner at (x, y); what lies
// outside `dest` is left out. Nothing for an empty picture.
void DrawOver(Bitmap32& dest, const Bitmap32& layer, int x, int y);

}  // namespace idsnap
