/*
 * Reads a JPEG live-view frame's dimensions and writes the frame into a shared buffer at a moving
 * position, and builds a luma and per-channel histogram from a frame. HandOverFrame adopts the
 * frame's storage when the buffer is empty, or otherwise copies it in at the position and grows
 * the buffer if needed, then advances the position. FrameHistogram checks the frame against the
 * live-view cost limits, and that its header matches them, before decoding at reduced scale.
 */
#include "remote/sdk/gphoto2/frame_hand_over.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "remote/live_view_bounds.h"

namespace remote::gphoto {

HandedFrame HandOverFrame(QByteArray frame, QByteArray* memory, qint64* position) {
  HandedFrame handed;
  // Width and height stay zero if the decoder cannot start or the header fails to parse, but the
  // frame is still stored.
  if (tjhandle handle = tjInitDecompress()) {
    int width = 0, height = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(frame.constData()),
                            static_cast<unsigned long>(frame.size()), &width, &height, &sub, &space) == 0) {
      handed.width = width;
      handed.height = height;
    }
    tjDestroy(handle);
  }
  // With nothing written yet and a buffer no larger than the frame, the frame's storage replaces
  // the buffer instead of being copied.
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
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
  const auto size = static_cast<unsigned long>(jpeg.size());
  LiveViewFrameCost cost;
  if (!ReadLiveViewFrameCost(bytes, static_cast<size_t>(size), &cost) || !LiveViewFrameWithinCost(cost, size))
    return levels;
  const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
  tjhandle handle = decoder.get();
  int width = 0, height = 0, sub = 0, space = 0;
  if (!handle || tjDecompressHeader3(handle, bytes, size, &width, &height, &sub, &space) != 0 || width != cost.width ||
      height != cost.height)
    return levels;
  // The smallest scale the decoder offers (an eighth each way) is plenty
  // for a histogram: each block gives its mean.
  int factors = 0;
  const tjscalingfactor* scales = tjGetScalingFactors(&factors);
  if (!scales || factors <= 0) return levels;
  tjscalingfactor scale = scales[0];
  // Keeps the smallest ratio by cross-multiplying, e.g. 1/8 replaces 1/4 because 1*4 < 1*8.
  for (int i = 1; i < factors; ++i)
    if (scales[i].num * scale.denom < scale.num * scales[i].denom) scale = scales[i];
  const int w = TJSCALED(width, scale), h = TJSCALED(height, scale);
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  if (tjDecompress2(handle, bytes, size, rgb.data(), w, 0, h, TJPF_RGB,
                    TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE | TJFLAG_LIMITSCANS) != 0)
    return levels;
  // Four interleaved bins per level 0..255, in the order luma, red, green, blue; a pure white
  // pixel adds to indices 1020..1023.
  levels.assign(1024, 0);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    // Rounded integer luma whose weights sum to 1000, so y stays within 0..255.
    const int y = (299 * r + 587 * g + 114 * b + 500) / 1000;
    ++levels[static_cast<size_t>(y) * 4];
    ++levels[static_cast<size_t>(r) * 4 + 1];
    ++levels[static_cast<size_t>(g) * 4 + 2];
    ++levels[static_cast<size_t>(b) * 4 + 3];
  }
  return levels;
}

}  // namespace remote::gphoto
