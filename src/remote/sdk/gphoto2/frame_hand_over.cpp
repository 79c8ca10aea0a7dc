#include "remote/sdk/gphoto2/frame_hand_over.h"

#include <turbojpeg.h>

#include <cstring>

namespace remote::gphoto {

HandedFrame HandOverFrame(QByteArray frame, QByteArray* memory, qint64* position) {
  HandedFrame handed;
  if (tjhandle handle = tjInitDecompress()) {
    int width = 0, height = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(frame.constData()),
                            static_cast<unsigned long>(frame.size()), &width, &height, &sub, &space) == 0) {
      handed.width = width;
      handed.height = height;
    }
    tjDestroy(handle);
  }
  if (*position == 0 && memory->size() <= frame.size()) {
    *memory = std::move(frame);
    *position = memory->size();
    return handed;
  }
  const qsizetype end = static_cast<qsizetype>(*position) + frame.size();
  if (end > memory->size()) memory->resize(end);
  std::memcpy(memory->data() + *position, frame.constData(), static_cast<size_t>(frame.size()));
  *position = end;
  return handed;
}

std::vector<uint32_t> FrameHistogram(const QByteArray& jpeg) {
  std::vector<uint32_t> levels;
  tjhandle handle = tjInitDecompress();
  if (!handle) return levels;
  int width = 0, height = 0, sub = 0, space = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
  const auto size = static_cast<unsigned long>(jpeg.size());
  if (!jpeg.isEmpty() && tjDecompressHeader3(handle, bytes, size, &width, &height, &sub, &space) == 0 && width > 0 &&
      height > 0 && width <= 16384 && height <= 16384) {
    // An eighth each way is plenty for a histogram, and cheap on every frame.
    const int w = (width + 7) / 8, h = (height + 7) / 8;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    if (tjDecompress2(handle, bytes, size, rgb.data(), w, 0, h, TJPF_RGB, 0) == 0) {
      levels.assign(1024, 0);
      for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        const int y = (299 * r + 587 * g + 114 * b + 500) / 1000;
        ++levels[static_cast<size_t>(y) * 4];
        ++levels[static_cast<size_t>(r) * 4 + 1];
        ++levels[static_cast<size_t>(g) * 4 + 2];
        ++levels[static_cast<size_t>(b) * 4 + 3];
      }
    }
  }
  tjDestroy(handle);
  return levels;
}

}  // namespace remote::gphoto
