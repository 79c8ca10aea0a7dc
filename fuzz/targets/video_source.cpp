// The web camera's source panel asking a device through the V4L2 calls: the
// devices listed, whether each opens, and every answer of every call (its
// result and the bytes the kernel writes back) are read from the input in
// turn; once it runs out, calls fail. The panel's steps follow: the inputs,
// the current one, its signal, an input chosen, a channel tuned.
#include "editor/video_source.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "fuzz_targets.h"

namespace idsnap::fuzz {

namespace {

class DeviceAnswers final : public V4l2Calls {
 public:
  DeviceAnswers(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  ~DeviceAnswers() override {
    if (!open_.empty()) Violated("a device left open");
  }

  uint8_t Byte() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }
  QByteArray Take(size_t n) {
    n = std::min(n, left_);
    const QByteArray bytes(reinterpret_cast<const char*>(data_), static_cast<qsizetype>(n));
    data_ += n;
    left_ -= n;
    return bytes;
  }

  QStringList DeviceNodes() override {
    QStringList nodes;
    for (int i = 0, n = Byte() % 5; i < n; ++i) nodes << QStringLiteral("/dev/video%1").arg(i);
    return nodes;
  }
  int Open(const QString&) override {
    if (left_ == 0 || (Byte() & 1)) return -1;
    open_.insert(next_);
    return next_++;
  }
  void Close(int fd) override {
    if (open_.erase(fd) != 1) Violated("a descriptor closed that is not open");
  }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    if (!open_.count(fd)) Violated("a call on a descriptor that is not open");
    if (left_ == 0 || (Byte() & 1)) {
      errno = left_ == 0 ? EIO : EINVAL;
      return -1;
    }
    // The kernel writes back the whole argument of a call that reads.
    if (_IOC_DIR(request) & _IOC_READ) {
      const QByteArray answer = Take(_IOC_SIZE(request));
      std::memcpy(arg, answer.constData(), static_cast<size_t>(answer.size()));
    }
    return 0;
  }

 private:
  const uint8_t* data_;
  size_t left_;
  std::set<int> open_;
  int next_ = 3;
};

}  // namespace

int FuzzVideoSource(const uint8_t* data, size_t size) {
  DeviceAnswers device(data, size);
  V4l2Calls* previous = V4l2Calls::Install(&device);
  {
    const QString name = QString::fromUtf8(device.Take(device.Byte() % 33)).trimmed();
    VideoSource source(name, device.Byte() % 3);
    const QStringList inputs = source.Inputs();
    if (inputs.size() > 64) Violated("more inputs than a device may list");
    source.CurrentInput();
    source.Signal();
    source.SelectInput(device.Byte() % (inputs.size() + 1));
    source.Signal();
    source.SetChannel(device.Byte() % 72);
    source.Signal();
  }
  V4l2Calls::Install(previous);
  return 0;
}

}  // namespace idsnap::fuzz
