// A video capture without a camera: scripted inputs and formats, frames
// drawn with a running counter, injected failures. Used by the web camera
// tests and its screenshot program.
#pragma once

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "editor/ui/qt_video_capture.h"

namespace idsnap::test {

// GrabFrame and the view's timer share frameCounter, so a frame drawn by either gets the next
// number. connected_, input_ and format_ choose the size from devices.
class FakeVideoCapture : public VideoCapture {
 public:
  struct Device {
    QString name;
    QList<VideoFormat> formats;
  };

  // Two cameras unless told otherwise.
  FakeVideoCapture() {
    // Formats are indexed in list order. For example, Connect(1, 2) gives 1920 x 1080 frames from
    // the second camera.
    devices = {{QStringLiteral("USB Camera"),
                {{QStringLiteral("YUYV"), QSize(640, 480)}, {QStringLiteral("Jpeg"), QSize(1280, 720)}}},
               {QStringLiteral("Integrated Webcam"),
                {{QStringLiteral("NV12"), QSize(320, 240)},
                 {QStringLiteral("YUYV"), QSize(800, 600)},
                 {QStringLiteral("Jpeg"), QSize(1920, 1080)}}}};
  }
  // Deletes the view last made by CreateView if it still exists. QPointer turns null once its
  // parent has deleted it, and deleting null does nothing.
  ~FakeVideoCapture() override { delete view_.data(); }

  std::vector<Device> devices;
  // Checked before the arguments, so it makes even a valid input and format fail.
  QString connectError;                       // non-empty: Connect fails with it
  bool nullFrames = false;                    // the input delivers empty frames
  std::vector<std::pair<int, int>> connects;  // (input, format) of each successful Connect
  int disconnects = 0;
  // Incremented before drawing, so the first frame grabbed is number 1.
  int frameCounter = 0;

  // The input fails while connected, as an unplugged camera does.
  void Fail(const QString& error) {
    // Disconnects first, so Connected() is already false when the error is reported.
    Disconnect();
    ReportError(error);
  }
  // The frame with number `n` at the connected format's size.
  QImage DrawFrame(int n) const {
    // Without a connection the frame is 640 x 480.
    const QSize size = connected_ ? devices[size_t(input_)].formats[format_].size : QSize(640, 480);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x5A, 0x8C, 0xC8));
    sky.setColorAt(1, QColor(0xD8, 0xE4, 0xF0));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0x46, 0x5A));
    // The body's centre lies below the bottom edge, so only its top shows. At 480 rows the centre
    // is at y 504, with radii 172.8 by 144.
    p.drawEllipse(QPointF(size.width() / 2.0, h * 1.05), h * 0.36, h * 0.3);
    p.setBrush(QColor(0xE6, 0xC0, 0xA0));
    p.drawEllipse(QPointF(size.width() / 2.0, h * 0.45), h * 0.15, h * 0.2);
    QFont font = p.font();
    // Text is a twelfth of the height but at least 10 px: 240 rows give 20 px, and 100 rows give
    // 10 px, not 8.
    font.setPixelSize(std::max(10, int(h / 12)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Кадр %1").arg(n));
    return image;
  }

  QStringList VideoInputs() override {
    QStringList names;
    for (const Device& d : devices) names << d.name;
    return names;
  }
  QList<VideoFormat> VideoFormats(int input) override {
    return input >= 0 && input < int(devices.size()) ? devices[size_t(input)].formats : QList<VideoFormat>();
  }
  bool Connect(int input, int format, QString* error) override {
    // Disconnecting first means a failed Connect also leaves the capture disconnected, and counts
    // a disconnect if it was connected.
    Disconnect();
    if (!connectError.isEmpty() || input < 0 || input >= int(devices.size()) || format < 0 ||
        format >= devices[size_t(input)].formats.size()) {
      // error may be null. Without connectError, the message is the generic one.
      if (error) *error = connectError.isEmpty() ? QStringLiteral("No such input") : connectError;
      return false;
    }
    connected_ = true;
    input_ = input;
    format_ = format;
    connects.emplace_back(input, format);
    // Repaints at once so the view shows the new format before the next tick.
    if (view_) view_->update();
    return true;
  }
  void Disconnect() override {
    // Only a real change from connected counts in disconnects.
    if (!connected_) return;
    connected_ = false;
    ++disconnects;
  }
  bool Connected() const override { return connected_; }
  QImage GrabFrame() override {
    // Returns an empty image and leaves frameCounter unchanged when disconnected or when
    // nullFrames is set.
    if (!connected_ || nullFrames) return QImage();
    return DrawFrame(++frameCounter);
  }
  QWidget* CreateView(QWidget* parent) override {
    // Each call makes a new View, and view_ tracks only the latest one.
    view_ = new View(*this, parent);
    return view_;
  }

 private:
  // Draws the next frame every 40 ms while connected.
  class View : public QWidget {
   public:
    View(FakeVideoCapture& capture, QWidget* parent) : QWidget(parent), capture_(capture) {
      timer_.setInterval(40);
      // The timer runs whether connected or not. The counter advances only while connected with
      // real frames, but each tick repaints.
      connect(&timer_, &QTimer::timeout, this, [this] {
        if (capture_.connected_ && !capture_.nullFrames) frame_ = capture_.DrawFrame(++capture_.frameCounter);
        update();
      });
      timer_.start();
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(rect(), Qt::black);
      if (!capture_.connected_) return;
      // A paint before the first tick draws the current counter without advancing it.
      if (frame_.isNull()) frame_ = capture_.DrawFrame(capture_.frameCounter);
      // Fits and centres the frame. For example, 640 x 480 in a 400 x 400 view becomes 400 x 300,
      // drawn 50 px from the top.
      const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
      p.drawImage(
          QRect((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()),
          frame_);
    }

   private:
    FakeVideoCapture& capture_;
    QTimer timer_;
    QImage frame_;
  };

  bool connected_ = false;
  int input_ = -1;
  int format_ = -1;
  QPointer<QWidget> view_;
};

// Every capture the web camera window makes is a FakeVideoCapture while this
// lives; `last` is the latest one (owned by its window).
class ScopedFakeVideoCapture {
 public:
  explicit ScopedFakeVideoCapture(std::function<void(FakeVideoCapture&)> setup = {}) {
    // The previous maker is kept and put back by the destructor, so nested scopes restore in
    // reverse order.
    previous_ = InstallVideoCaptureMaker([this, setup]() -> std::unique_ptr<VideoCapture> {
      auto capture = std::make_unique<FakeVideoCapture>();
      if (setup) setup(*capture);
      // last points into the capture handed back, whose ownership leaves with the return.
      last = capture.get();
      ++made;
      return capture;
    });
  }
  ~ScopedFakeVideoCapture() { InstallVideoCaptureMaker(std::move(previous_)); }
  // Copying is deleted because the installed maker captures this.
  ScopedFakeVideoCapture(const ScopedFakeVideoCapture&) = delete;
  ScopedFakeVideoCapture& operator=(const ScopedFakeVideoCapture&) = delete;

  FakeVideoCapture* last = nullptr;
  int made = 0;

 private:
  VideoCaptureMaker previous_;
};

}  // namespace idsnap::test
