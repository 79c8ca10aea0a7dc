#include "remote/live_view_frame.h"

#include <turbojpeg.h>

#include <memory>

namespace remote {

QImage DecodeLiveViewFrame(const QByteArray& bytes) {
  if (bytes.size() < 4) return {};
  // One decoder per thread, kept: live view decodes dozens of frames a second.
  thread_local const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
  tjhandle handle = decoder.get();
  if (!handle) return {};
  QImage image;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto size = static_cast<unsigned long>(bytes.size());
  // A frame whose decode would cost more than a frame may is refused before
  // the decoder allocates for it: a camera's few hundred bytes may claim a
  // frame that would take a gigabyte and seconds, frame after frame.
  LiveViewFrameCost cost;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (ReadLiveViewFrameCost(data, static_cast<size_t>(size), &cost) && LiveViewFrameWithinCost(cost, size) &&
      uint64_t(cost.width) * uint64_t(cost.height) <= kLiveViewPictureMaxPixels &&
      tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) == 0 && width == cost.width &&
      height == cost.height) {
    image = QImage(width, height, QImage::Format_RGB32);
    // Format_RGB32 is 0xffRRGGBB in memory order B, G, R, X on little-endian machines.
    if (image.isNull() || tjDecompress2(handle, data, size, image.bits(), width, static_cast<int>(image.bytesPerLine()),
                                        height, TJPF_BGRX, TJFLAG_FASTDCT | TJFLAG_LIMITSCANS) != 0)
      image = QImage();
  }
  return image;
}

}  // namespace remote
