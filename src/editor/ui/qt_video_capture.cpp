/*
 * Puts a video capture on top of Qt Multimedia. VideoInputs takes a snapshot of the system's
 * cameras, and both VideoFormats and Connect use indexes into that snapshot, so VideoInputs must
 * run first or no input is found. Connect makes the capture session once and then a new camera for
 * each connection. Frames go to the view's sink or to a private one, and each frame replaces the
 * one GrabFrame converts. Camera errors and changes to the device list both pass through Fail.
 * Fail disconnects, and while the camera is starting it hands the message back to Connect instead
 * of to the error handler.
 */
#include "editor/ui/qt_video_capture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QVideoWidget>

namespace idsnap {

namespace {

const QString kErrNoInput = QStringLiteral("The video input is not available");
const QString kErrNoFormat = QStringLiteral("The video format is not available");
const QString kErrUnplugged = QStringLiteral("The video input was disconnected");

class QtVideoCapture final : public QObject, public VideoCapture {
 public:
  QtVideoCapture() {
    connect(&devices_, &QMediaDevices::videoInputsChanged, this, [this] { InputsChanged(); });
  }
  ~QtVideoCapture() override { Release(true); }

  QStringList VideoInputs() override {
    // Refreshes the snapshot that later indexes refer to, so an index from an older list may now
    // name another device.
    inputs_ = QMediaDevices::videoInputs();
    QStringList names;
    for (const QCameraDevice& device : inputs_) names << device.description();
    return names;
  }

  QList<VideoFormat> VideoFormats(int input) override {
    QList<VideoFormat> formats;
    if (input < 0 || input >= inputs_.size()) return formats;
    for (const QCameraFormat& format : inputs_[input].videoFormats())
      formats.push_back({QVideoFrameFormat::pixelFormatToString(format.pixelFormat()), format.resolution()});
    return formats;
  }

  bool Connect(int input, int format, QString* error) override {
    Disconnect();
    // The list may have changed since it was shown.
    const QList<QCameraDevice> now = QMediaDevices::videoInputs();
    // Checks both the index and whether the device is still present. For example, with two devices
    // in inputs_ and the second one unplugged, Connect(1, …) fails with kErrNoInput.
    if (input < 0 || input >= inputs_.size() || !now.contains(inputs_[input])) {
      if (error) *error = kErrNoInput;
      return false;
    }
    const QList<QCameraFormat> formats = inputs_[input].videoFormats();
    if (format < 0 || format >= formats.size()) {
      if (error) *error = kErrNoFormat;
      return false;
    }
    MakeSession();
    camera_ = std::make_unique<QCamera>(inputs_[input]);
    camera_->setCameraFormat(formats[format]);
    // Routes every real error to Fail. An empty text becomes "Camera error" followed by the code's
    // number.
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error code, const QString& text) {
      if (code == QCamera::NoError) return;
      Fail(text.isEmpty() ? QStringLiteral("Camera error %1").arg(int(code)) : text);
    });
    session_->setCamera(camera_.get());
    device_ = inputs_[input];
    lastFrame_ = QVideoFrame();
    // A failure while starting is this call's answer, not a later report.
    starting_ = true;
    startError_.clear();
    camera_->start();
    starting_ = false;
    // Fail sets startError_ only while start() runs, and by then it has already released the
    // camera.
    if (!startError_.isEmpty()) {
      if (error) *error = startError_;
      return false;
    }
    return true;
  }

  void Disconnect() override { Release(false); }

  bool Connected() const override { return camera_ != nullptr; }

  QImage GrabFrame() override {
    if (!lastFrame_.isValid()) return QImage();
    return lastFrame_.toImage();
  }

  QWidget* CreateView(QWidget* parent) override {
    if (!view_) view_ = new QVideoWidget(parent);
    return view_;
  }

 private:
  // Made on the first connection: a session sets up the media back end,
  // which listing the inputs does not need. With a view the frames go to its
  // sink, else to one of our own, so a still can be taken either way.
  void MakeSession() {
    if (session_) return;
    session_ = std::make_unique<QMediaCaptureSession>();
    // Reads view_ only here on the first connection, so the picture shows in the view only if
    // CreateView ran before the first Connect.
    QVideoSink* sink = view_ ? view_->videoSink() : &sink_;
    if (view_)
      session_->setVideoOutput(view_.data());
    else
      session_->setVideoSink(&sink_);
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { lastFrame_ = frame; });
  }
  void InputsChanged() {
    if (camera_ && !QMediaDevices::videoInputs().contains(device_)) Fail(kErrUnplugged);
  }
  // The camera may be the sender of the signal being handled: it is deleted
  // later, except when the capture itself goes.
  void Release(bool now) {
    if (!camera_) return;
    QCamera* camera = camera_.release();
    // Cutting the camera's signals first keeps stop() from feeding an error back into Fail during
    // the release.
    camera->disconnect(this);
    camera->stop();
    session_->setCamera(nullptr);
    if (now)
      delete camera;
    else
      camera->deleteLater();
    device_ = QCameraDevice();
    lastFrame_ = QVideoFrame();
  }
  void Fail(const QString& error) {
    Disconnect();
    // The flag is set only inside Connect's start() call; at any other time the error goes to the
    // handler.
    if (starting_)
      startError_ = error;
    else
      ReportError(error);
  }

  QMediaDevices devices_;
  QVideoSink sink_;
  QPointer<QVideoWidget> view_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QCamera> camera_;
  QCameraDevice device_;
  QList<QCameraDevice> inputs_;
  QVideoFrame lastFrame_;
  bool starting_ = false;
  QString startError_;
};

}  // namespace

std::unique_ptr<VideoCapture> MakeQtVideoCapture() { return std::make_unique<QtVideoCapture>(); }

namespace {

QMutex gMakerLock;
VideoCaptureMaker gMaker;

}  // namespace

std::unique_ptr<VideoCapture> MakeVideoCapture() {
  VideoCaptureMaker maker;
  {
    QMutexLocker lock(&gMakerLock);
    // Copies the maker under the lock but calls it outside, so a maker that installs another one
    // does not deadlock on the mutex.
    maker = gMaker;
  }
  return maker ? maker() : MakeQtVideoCapture();
}

VideoCaptureMaker InstallVideoCaptureMaker(VideoCaptureMaker maker) {
  QMutexLocker lock(&gMakerLock);
  // After the swap, the parameter holds the maker that was installed before, and that is what gets
  // returned.
  std::swap(gMaker, maker);
  return maker;
}

}  // namespace idsnap
