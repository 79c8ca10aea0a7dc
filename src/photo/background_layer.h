// The routines of automatic background replacement: guessing the backdrop's
// colour, building the background layer (opaque new colour where the photo
// shows the backdrop, a soft fringe beside it) and recolouring it. The rules
// that decide what is backdrop are this adjustment's own and written out by
// hand; the fringe's distances come from OpenCV.
#pragma once

#include <cstdint>

#include "foundation/bitmap32.h"
#include "photo/adjustment_params.h"

namespace idsnap {

// A TColor with the high bit set names a system colour by its low byte (the
// order of the classic system colour indices); it resolves to the
// application palette's colour now. Any other colour is returned as it is.
TColor ColorToRGB(TColor color);
// An opaque pixel of the colour (system colours resolved).
uint32_t ColorToPixel(TColor color);

// The backdrop test against one replace colour: hue distances as integers,
// the brightness distance in double. Full takes the tolerances as limits
// (≤), the border method as bounds it must stay under (<).
class BackgroundColorTest {
 public:
  BackgroundColorTest(TColor replaceColor, int32_t stepColor, int32_t stepTone, bool inclusive);
  bool Matches(uint32_t pixel) const {
    const int r = int(RedOf(pixel)), g = int(GreenOf(pixel)), b = int(BlueOf(pixel));
    const int q = r * r + g * g + b * b;
    return q >= minSquares_ && q <= maxSquares_ && Near(rg_ - (r - g)) && Near(rb_ - (r - b)) && Near(gb_ - (g - b));
  }

 private:
  bool Near(int d) const {
    const int a = d < 0 ? -d : d;
    return inclusive_ ? a <= stepTone_ : a < stepTone_;
  }

  int rg_, rb_, gb_;
  int stepTone_;
  bool inclusive_;
  // The brightness test depends only on R² + G² + B²; these bound the sums
  // that pass it, found with the test itself in double.
  int minSquares_, maxSquares_;
};

// How far each scan of the border method looks past the first mismatch:
// Trunc(width × depth) + 1, the product in double (width 1000, depth 0.02f:
// 20).
int32_t BorderLookPast(int width, float depth);

// The replace colour guessed from the photo's upper corners: the mean of the
// pixels at (a, b) and (W − a, b), a and b 5 % of the sides rounded. A
// second column past the row (photos up to 10 pixels wide) is taken as the
// last column; an empty photo gives white.
TColor DetectBackgroundColor(const Bitmap32& photo);

// The layer as the photo's size, opaque new colour on every pixel passing
// the inclusive test, 0 elsewhere.
void BuildBackgroundMaskFull(const Bitmap32& photo, Bitmap32& layer, TColor ReplaceColor, int32_t StepColor,
                             int32_t StepTone, TColor NewColor);
// The layer as the photo's size, 0 but for the backdrop reached from the
// left and right edges row by row (strict test): each scan paints matching
// pixels until it has looked BorderLookPast pixels (the right scan one
// fewer) past its first mismatch; the right scan stops before column 0.
void BuildBackgroundMaskBorder(const Bitmap32& photo, Bitmap32& layer, TColor ReplaceColor, float depth,
                               int32_t StepColor, int32_t StepTone, TColor NewColor);
// The soft fringe: every transparent (0) pixel within depth + 1 of a border
// pixel of the inner part takes alpha Trunc((1 − d ÷ (depth + 1)) × 155),
// d its distance to the nearest border pixel; other pixels stay. Nothing for
// depth 0 or a layer without an inner part.
void SoftenMaskEdges(Bitmap32& layer, int32_t depth);
// Every pixel takes the colour's red, green and blue and keeps its alpha.
void RecolourBackgroundLayer(TColor NewColor, Bitmap32& layer);
// The whole layer anew from the photo and the settings. False, with the
// layer emptied, when it could not be built.
bool RebuildBackgroundLayer(const Bitmap32& photo, Bitmap32& layer, const TBackgroundParams& settings);

}  // namespace idsnap
