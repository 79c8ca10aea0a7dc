// The Gaussian blur of the editors' brush tips without a tolerance test:
// every neighbour counts, so the blur splits into rows, then columns, each
// normalised by the weights that fall inside the picture. Same kernel as
// SelectiveGaussianBlur (filters.h), same result within one level, at
// (2b + 1) × 2 reads a byte instead of (2b + 1)².
#pragma once

#include "foundation/bitmap32.h"

namespace idsnap {

// SelectiveGaussianBlur at tolerance 255, no progress: Dest (may be Source)
// gets Source's size. A radius below 0.5 (or infinite) copies the source.
void SelectiveGaussianBlurSeparable(const Bitmap32& Source, Bitmap32& Dest, float radius);

}  // namespace idsnap
