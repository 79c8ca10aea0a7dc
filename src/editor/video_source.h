// The web camera's video source controls over V4L2: the device's inputs, the
// tuner's channel and whether a signal arrives. The device is found by its
// name and its instance among devices of that name, opened for one action
// and closed again; the kernel keeps the input and frequency chosen.
#pragma once

#include <QString>
#include <QStringList>

namespace idsnap {

// The calls into the kernel, so tests can stand in a device.
class V4l2Calls {
 public:
  virtual ~V4l2Calls() = default;
  // The video device nodes ("/dev/video0", …) in number order.
  virtual QStringList DeviceNodes() = 0;
  // A descriptor, or −1.
  virtual int Open(const QString& node) = 0;
  virtual void Close(int fd) = 0;
  // ioctl(2): 0, or −1 with errno set.
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;

  // The installed instance, else the production one (made on first use).
  static V4l2Calls& Current();
  // Installs `calls` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static V4l2Calls* Install(V4l2Calls* calls);
};

// The picture carrier of D/K broadcast channel n in MHz (1–12 and 21–69);
// 0 for any other number.
double DkChannelMhz(int channel);

enum class SourceSignal {
  Unknown,  // no device, or one without inputs
  Signal,
  NoSignal,
};

class VideoSource {
 public:
  // Opens the `instance`-th video capture device (from 0) whose name is
  // `deviceName`; IsOpen() says whether there was one.
  VideoSource(const QString& deviceName, int instance);
  ~VideoSource();
  VideoSource(const VideoSource&) = delete;
  VideoSource& operator=(const VideoSource&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The inputs' names; empty without any.
  QStringList Inputs();
  // The input in use, or −1.
  int CurrentInput();
  bool SelectInput(int index);
  // Tunes the current input's tuner to D/K channel n; false without a tuner
  // or for a channel outside the table.
  bool SetChannel(int channel);
  // The current input's tuner signal, else its status.
  SourceSignal Signal();

 private:
  V4l2Calls& calls_;
  int fd_ = -1;
};

}  // namespace idsnap
