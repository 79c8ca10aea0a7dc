// The web camera over Qt Multimedia: the system's video inputs, a camera in a
// capture session shown by a video widget, and the last frame its sink got;
// and the maker the web camera window takes its capture from.
#pragma once

#include <functional>
#include <memory>

#include "editor/video_capture.h"

namespace idsnap {

std::unique_ptr<VideoCapture> MakeQtVideoCapture();

using VideoCaptureMaker = std::function<std::unique_ptr<VideoCapture>()>;

// A capture from the installed maker, else over Qt Multimedia.
std::unique_ptr<VideoCapture> MakeVideoCapture();
// Installs `maker` (empty: back to Qt Multimedia); returns the previous one.
VideoCaptureMaker InstallVideoCaptureMaker(VideoCaptureMaker maker);

}  // namespace idsnap
