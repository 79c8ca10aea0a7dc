#include "editor/video_capture.h"

#include <QMutex>

#include "editor/ui/qt_video_capture.h"

namespace idsnap {

QString VideoFormatCaption(const VideoFormat& format) {
  return format.pixelFormat + QLatin1Char(' ') + QString::number(format.size.width()) + QLatin1Char('x') +
         QString::number(format.size.height());
}

namespace {

QMutex gMakerLock;
VideoCaptureMaker gMaker;

}  // namespace

std::unique_ptr<VideoCapture> MakeVideoCapture() {
  VideoCaptureMaker maker;
  {
    QMutexLocker lock(&gMakerLock);
    maker = gMaker;
  }
  return maker ? maker() : MakeQtVideoCapture();
}

VideoCaptureMaker InstallVideoCaptureMaker(VideoCaptureMaker maker) {
  QMutexLocker lock(&gMakerLock);
  std::swap(gMaker, maker);
  return maker;
}

}  // namespace idsnap
