/*
 * Formats a video format as its list caption; for example, pixel format YUYV at 640 by 480 gives
 * "YUYV 640x480".
 */
#include "editor/video_capture.h"

namespace idsnap {

QString VideoFormatCaption(const VideoFormat& format) {
  return format.pixelFormat + QLatin1Char(' ') + QString::number(format.size.width()) + QLatin1Char('x') +
         QString::number(format.size.height());
}

}  // namespace idsnap
