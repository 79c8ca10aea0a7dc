// Video devices without a kernel: each node answers the V4L2 calls of the
// web camera's source controls from its fields and records what was set.
#pragma once

#include <linux/videodev2.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "editor/video_source.h"
#include "fakes.h"

namespace idsnap::test {

// Each device is found by its position: node "/dev/videoN" opens devices[N] and gets descriptor
// kFirstFd + N, so Ioctl finds the device from the descriptor alone.
class FakeV4l2 : public V4l2Calls {
 public:
  struct Input {
    QString name;
    bool tuner = false;  // a television input on tuner 0
    uint32_t status = 0;
  };
  struct Device {
    QString card;
    bool capture = true;  // false: a metadata node of the same card
    std::vector<Input> inputs;
    // Index into inputs. G_INPUT reports it and S_INPUT changes it.
    int current = 0;
    bool tunerLow = true;  // counts in 62.5 Hz steps
    uint16_t signal = 0;
    std::optional<uint32_t> frequency;  // the last one set
    bool busy = false;                  // another program streams from it: no input switch
  };

  std::vector<Device> devices;
  int open = 0;  // descriptors not closed yet

  QStringList DeviceNodes() override {
    QStringList nodes;
    for (size_t i = 0; i < devices.size(); ++i) nodes << QStringLiteral("/dev/video%1").arg(i);
    return nodes;
  }
  int Open(const QString& node) override {
    // Skips the ten characters of "/dev/video", so "/dev/video3" gives index 3.
    const int index = node.mid(10).toInt();
    if (index < 0 || size_t(index) >= devices.size()) return -1;
    ++open;
    return kFirstFd + index;
  }
  void Close(int) override { --open; }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    // The descriptor must come from Open. For any other value, at() throws std::out_of_range.
    Device& d = devices.at(size_t(fd - kFirstFd));
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        const QByteArray card = d.card.toUtf8();
        // At most sizeof - 1 bytes are copied, so the last byte is left as the caller had it. The
        // name ends in a terminator when the caller zeroed the struct.
        std::memcpy(cap->card, card.constData(), std::min<size_t>(card.size(), sizeof(cap->card) - 1));
        // capabilities lists both kinds for the whole card, while device_caps tells this node
        // apart. A caller must read device_caps to skip metadata nodes.
        cap->capabilities = V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE;
        cap->device_caps = d.capture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE;
        return 0;
      }
      case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(arg);
        // An index past the last input fails with EINVAL, which is what ends a caller's
        // enumeration loop.
        if (input->index >= d.inputs.size()) return Fail(EINVAL);
        const Input& in = d.inputs[input->index];
        const QByteArray name = in.name.toUtf8();
        std::memcpy(input->name, name.constData(), std::min<size_t>(name.size(), sizeof(input->name) - 1));
        input->type = in.tuner ? V4L2_INPUT_TYPE_TUNER : V4L2_INPUT_TYPE_CAMERA;
        input->tuner = 0;
        input->status = in.status;
        return 0;
      }
      case VIDIOC_G_INPUT:
        // A device without inputs answers ENOTTY, as if it did not support the call.
        if (d.inputs.empty()) return Fail(ENOTTY);
        *static_cast<int*>(arg) = d.current;
        return 0;
      case VIDIOC_S_INPUT: {
        const int index = *static_cast<int*>(arg);
        if (index < 0 || size_t(index) >= d.inputs.size()) return Fail(EINVAL);
        // busy only blocks a change: selecting the input already current still succeeds.
        if (d.busy && index != d.current) return Fail(EBUSY);
        d.current = index;
        return 0;
      }
      case VIDIOC_G_TUNER: {
        auto* tuner = static_cast<v4l2_tuner*>(arg);
        // Only tuner 0 exists, and only when some input is a tuner.
        if (tuner->index != 0 || !HasTuner(d)) return Fail(EINVAL);
        tuner->type = V4L2_TUNER_ANALOG_TV;
        tuner->capability = d.tunerLow ? V4L2_TUNER_CAP_LOW : 0;
        tuner->signal = d.signal;
        return 0;
      }
      case VIDIOC_S_FREQUENCY: {
        const auto* frequency = static_cast<const v4l2_frequency*>(arg);
        if (frequency->tuner != 0 || !HasTuner(d) || frequency->type != V4L2_TUNER_ANALOG_TV) return Fail(EINVAL);
        // The value is stored unchecked, in the units tunerLow announces, so a test can read what
        // the caller set.
        d.frequency = frequency->frequency;
        return 0;
      }
      default:
        return Fail(ENOTTY);
    }
  }

 private:
  static constexpr int kFirstFd = 100;
  // Sets errno and returns -1, as the real ioctl reports failure.
  static int Fail(int error) {
    errno = error;
    return -1;
  }
  static bool HasTuner(const Device& d) {
    for (const Input& in : d.inputs)
      if (in.tuner) return true;
    return false;
  }
};

// Installed for its lifetime.
class ScopedFakeV4l2 : public FakeV4l2 {
 public:
  // installed_ is the only member, so it is made after the FakeV4l2 base is complete and destroyed
  // before the base goes.
  ScopedFakeV4l2() : installed_(this) {}

 private:
  Installed<V4l2Calls> installed_;
};

}  // namespace idsnap::test
