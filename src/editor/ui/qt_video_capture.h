// The web camera over Qt Multimedia: the system's video inputs, a camera in a
// capture session shown by a video widget, and the last frame its sink got.
#pragma once

#include <memory>

#include "editor/video_capture.h"

namespace idsnap {

std::unique_ptr<VideoCapture> MakeQtVideoCapture();

}  // namespace idsnap
