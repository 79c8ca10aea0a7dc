// The marks of one photo: two eye points, the chin and crown lines, the centre
// line and the rotation angle. Kept apart from the cutter so detection and
// the windows can carry marks without it.
#pragma once

#include <cstdint>

#include "foundation/geometry.h"

namespace idsnap {

// The marks of one photo. Eye points are in the unrotated bitmap; the border
// lines and the centre line are in the bitmap turned by AngleEye about
// LeftEye. All zero: no marks.
struct TCropInfo {
  TPoint LeftEye;
  TPoint RightEye;
  int32_t TopBorder = 0;
  int32_t BottomBorder = 0;
  int32_t CenterX = 0;
  double AngleEye = 0;
  friend bool operator==(const TCropInfo&, const TCropInfo&) = default;
};

}  // namespace idsnap
