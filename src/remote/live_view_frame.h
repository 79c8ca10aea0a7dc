// One live-view frame from the camera (a JPEG) as a picture for the
// live-view windows. The bytes come from the camera: the declared size is
// checked before anything is allocated.
#pragma once

#include <QByteArray>
#include <QImage>

#include "remote/live_view_bounds.h"

namespace remote {

// Format_RGB32, or a null image for bytes that are no JPEG, declare a side
// beyond the cap, would keep more coefficients than a frame may, or fail to
// decode.
QImage DecodeLiveViewFrame(const QByteArray& bytes);

}  // namespace remote
