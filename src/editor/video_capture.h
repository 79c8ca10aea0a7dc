// The video capture behind the web camera window: the inputs, their formats,
// one connected input with its live picture, and its last frame as a still.
// Production is Qt Multimedia (ui/qt_video_capture.h, where the maker is);
// tests install a drawn stand-in, so no test needs a camera.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace idsnap {

// One video format of an input: its pixel format's name and frame size.
struct VideoFormat {
  QString pixelFormat;
  QSize size;
  friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

// The format list's entry: pixel format, " ", width, "x", height.
QString VideoFormatCaption(const VideoFormat& format);

class VideoCapture {
 public:
  using ErrorHandler = std::function<void(const QString& error)>;

  virtual ~VideoCapture() = default;

  // The video inputs' names, in the system's order (the same name may repeat).
  virtual QStringList VideoInputs() = 0;
  // The formats of one input; empty for an index outside the list.
  virtual QList<VideoFormat> VideoFormats(int input) = 0;
  // Opens the input in the format and starts the picture. False with the
  // reason in `error` when the input or format is not there (any more).
  virtual bool Connect(int input, int format, QString* error) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  // The last frame delivered; null before the first one or when the frames
  // arrive empty.
  virtual QImage GrabFrame() = 0;
  // The live picture, a child of `parent`; one per capture. The capture goes
  // before the view's parent does.
  virtual QWidget* CreateView(QWidget* parent) = 0;

  // Called on the GUI thread when a connected input fails (unplugged, the
  // stream broke); the capture has disconnected by then.
  void SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

 protected:
  void ReportError(const QString& error) {
    if (errorHandler_) errorHandler_(error);
  }

 private:
  ErrorHandler errorHandler_;
};

}  // namespace idsnap
