// Three picture filters without state: a separable Gaussian blur with a
// trimmed kernel (the shadows-and-lights work copy, the blur brush), a
// Gaussian blur that averages only neighbours within a tolerance of the
// centre (softening the editors' masks), and an automatic contrast stretch
// driven by the luminance histogram.
#pragma once

#include <functional>

#include "foundation/bitmap32.h"

namespace idsnap {

// Progress in percent; an empty function reports nothing.
using FilterProgress = std::function<void(int percent)>;

// Whether a filter splits its rows over OpenCV's threads or runs on the
// calling thread alone (a brush's dab: waking threads costs more than the
// work).
enum class RowSplit { Parallel, Serial };

// Blurs in place; radius is the Gaussian's standard deviation in pixels. The
// result is fully opaque. A radius of 0 or less (or NaN) only makes it opaque,
// as the limit of a tiny radius does.
void GBlur(Bitmap32& bitmap, double radius, RowSplit split = RowSplit::Parallel);
// The half-size K (1..100) of GBlur's trimmed kernel: 2K + 1 taps.
int GBlurHalfSize(double radius);

// Writes the blurred Source into Dest (sized as Source; they may be the same
// bitmap). Only neighbours whose byte lies within Tolerance (0..255) of the
// centre's count; neighbours outside the picture are left out. All four bytes,
// alpha included. A radius below 0.5 (or infinite) copies the source. Reports 0, then
// y · 100 / (H − 1) after each row (100 for one row), then 0 at the end, also
// when an exception ends the work early; the callback runs on the caller's
// thread.
void SelectiveGaussianBlur(const Bitmap32& Source, Bitmap32& Dest, int Tolerance, const FilterProgress& progress,
                           float radius);

// Stretches red, green and blue in place by one table from the luminance
// histogram (Y = (61 R + 174 G + 21 B) >> 8), clipping about 0.5 % of the
// pixels at each end; alpha kept. A picture of one luminance stays unchanged.
void AutoContrastLuminance(Bitmap32& bitmap);

}  // namespace idsnap
