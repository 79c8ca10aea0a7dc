/*
 * Provides the V4L2 source controls, with every kernel call going through a replaceable V4l2Calls
 * instance. The production instance lists the /dev/video* nodes, opens them read-write with
 * close-on-exec, and retries interrupted ioctls. A VideoSource takes the current instance when it
 * is built and opens nodes in number order until it finds the requested instance of a capture
 * device with the wanted name. It keeps that descriptor until it is destroyed. Each query and
 * setting then issues ioctls on that descriptor and returns false, -1, Unknown or an empty list
 * when the source is closed or the driver refuses.
 */
#include "editor/video_source.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class KernelV4l2 final : public V4l2Calls {
 public:
  QStringList DeviceNodes() override {
    QStringList names = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    // Names have the form "videoN", so mid(5) yields N; a name without a number counts as 0.
    const auto number = [](const QString& name) { return name.mid(5).toInt(); };
    // A numeric sort puts video2 before video10, which a plain string sort would not.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return number(a) < number(b); });
    for (QString& name : names) name.prepend(QStringLiteral("/dev/"));
    return names;
  }
  int Open(const QString& node) override {
    return ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  void Close(int fd) override { ::close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    int rc;
    // Retries only when a signal interrupted the call; any other failure returns -1 with errno as
    // the kernel left it.
    do rc = ::ioctl(fd, request, arg);
    while (rc < 0 && errno == EINTR);
    return rc;
  }
};

SeamSlot<V4l2Calls, KernelV4l2> gV4l2Slot;

// The device's name when it captures video, else empty.
QString CaptureDeviceName(V4l2Calls& calls, int fd) {
  v4l2_capability cap{};
  if (calls.Ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return {};
  // device_caps describes this node when the driver sets V4L2_CAP_DEVICE_CAPS, whereas
  // capabilities covers the whole physical device.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) return {};
  const char* card = reinterpret_cast<const char*>(cap.card);
  // card need not end in a NUL, so strnlen keeps the read inside the array.
  return QString::fromUtf8(card, qsizetype(strnlen(card, sizeof(cap.card)))).trimmed();
}

QString InputName(const v4l2_input& input) {
  const char* name = reinterpret_cast<const char*>(input.name);
  return QString::fromUtf8(name, qsizetype(strnlen(name, sizeof(input.name))));
}

// Drivers list at most a few inputs; a broken one may answer forever.
constexpr uint32_t kMaxInputs = 64;

// The picture carriers of channels 1 to 12 in MHz.
constexpr double kDkVhf[12] = {49.75,  59.25,  77.25,  85.25,  93.25,  175.25,
                               183.25, 191.25, 199.25, 207.25, 215.25, 223.25};

}  // namespace

V4l2Calls& V4l2Calls::Current() { return gV4l2Slot.Current(); }

V4l2Calls* V4l2Calls::Install(V4l2Calls* calls) { return gV4l2Slot.Install(calls); }

double DkChannelMhz(int channel) {
  if (channel >= 1 && channel <= 12) return kDkVhf[channel - 1];
  // UHF carriers are 8 MHz apart starting at 471.25, so channel 25 gives 471.25 + 32 = 503.25.
  if (channel >= 21 && channel <= 69) return 471.25 + 8.0 * (channel - 21);
  return 0;
}

VideoSource::VideoSource(const QString& deviceName, int instance) : calls_(V4l2Calls::Current()) {
  if (instance < 0) return;
  const QString wanted = deviceName.trimmed();
  int seen = 0;
  for (const QString& node : calls_.DeviceNodes()) {
    const int fd = calls_.Open(node);
    if (fd < 0) continue;
    // seen counts only matching devices, and the post-increment compares before counting, so
    // instance 0 takes the first match and instance 1 the second.
    if (CaptureDeviceName(calls_, fd) == wanted && seen++ == instance) {
      fd_ = fd;
      return;
    }
    // Closes every descriptor that does not match, so only the chosen one stays open.
    calls_.Close(fd);
  }
}

VideoSource::~VideoSource() {
  if (fd_ >= 0) calls_.Close(fd_);
}

QStringList VideoSource::Inputs() {
  QStringList names;
  if (fd_ < 0) return names;
  // Stops at the first index the driver rejects or at kMaxInputs, whichever comes first.
  for (uint32_t i = 0; i < kMaxInputs; ++i) {
    v4l2_input input{};
    input.index = i;
    if (calls_.Ioctl(fd_, VIDIOC_ENUMINPUT, &input) != 0) break;
    names << InputName(input);
  }
  return names;
}

int VideoSource::CurrentInput() {
  int index = -1;
  // Also gives -1 for a closed source; SetChannel and Signal rely on this as their only check that
  // the source is open.
  if (fd_ < 0 || calls_.Ioctl(fd_, VIDIOC_G_INPUT, &index) != 0) return -1;
  return index;
}

bool VideoSource::SelectInput(int index) {
  return fd_ >= 0 && index >= 0 && calls_.Ioctl(fd_, VIDIOC_S_INPUT, &index) == 0;
}

bool VideoSource::SetChannel(int channel) {
  const double mhz = DkChannelMhz(channel);
  const int current = CurrentInput();
  if (mhz <= 0 || current < 0) return false;
  v4l2_input input{};
  input.index = uint32_t(current);
  // The input's description names its tuner, and only an input of tuner type can be tuned.
  if (calls_.Ioctl(fd_, VIDIOC_ENUMINPUT, &input) != 0 || input.type != V4L2_INPUT_TYPE_TUNER) return false;
  v4l2_tuner tuner{};
  tuner.index = input.tuner;
  if (calls_.Ioctl(fd_, VIDIOC_G_TUNER, &tuner) != 0) return false;
  v4l2_frequency frequency{};
  frequency.tuner = input.tuner;
  frequency.type = tuner.type;
  // The tuner counts in 62.5 Hz steps when it says so, else in 62.5 kHz.
  const double step = (tuner.capability & V4L2_TUNER_CAP_LOW) ? 62.5e-6 : 62.5e-3;
  // For example, channel 21 at 471.25 MHz on a tuner counting 62.5 kHz steps gives 471.25 / 0.0625
  // = 7540.
  frequency.frequency = uint32_t(std::lround(mhz / step));
  return calls_.Ioctl(fd_, VIDIOC_S_FREQUENCY, &frequency) == 0;
}

SourceSignal VideoSource::Signal() {
  const int current = CurrentInput();
  if (current < 0) return SourceSignal::Unknown;
  v4l2_input input{};
  input.index = uint32_t(current);
  if (calls_.Ioctl(fd_, VIDIOC_ENUMINPUT, &input) != 0) return SourceSignal::Unknown;
  if (input.type == V4L2_INPUT_TYPE_TUNER) {
    v4l2_tuner tuner{};
    tuner.index = input.tuner;
    // Uses the tuner's signal strength when it can be read; if G_TUNER fails, it falls through to
    // the input's status flag.
    if (calls_.Ioctl(fd_, VIDIOC_G_TUNER, &tuner) == 0)
      return tuner.signal > 0 ? SourceSignal::Signal : SourceSignal::NoSignal;
  }
  // An input that does not raise the no-signal flag counts as having a signal.
  return (input.status & V4L2_IN_ST_NO_SIGNAL) ? SourceSignal::NoSignal : SourceSignal::Signal;
}

}  // namespace idsnap
