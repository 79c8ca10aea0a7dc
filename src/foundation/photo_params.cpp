#include "foundation/photo_params.h"

namespace idsnap {

void TPhotoParams::Assign(const TPhotoParams& Source) { *this = Source; }

void TPhotoParams::Clear() { *this = TPhotoParams(); }

bool TPhotoParams::IsNeutral() const {
  return Brightness == kNeutral && Contrast == kNeutral && Saturation == kNeutral && Gamma == kNeutral &&
         IntensityR == kNeutral && IntensityG == kNeutral && IntensityB == kNeutral && SharpenMode == 0 &&
         AutoMode == 0;
}

}  // namespace idsnap
