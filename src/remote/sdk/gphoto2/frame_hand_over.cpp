#include "remote/sdk/gphoto2/frame_hand_over.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "remote/live_view_bounds.h"

namespace remote::gphoto {

namespace {

// What the histogram's decode of a frame costs, read from its markers before
// the decoder sees it. A progressive frame, or one in several scans, is kept
// whole as coefficients (128 bytes a block) and each scan reads every block
// of its components again; a frame's header may claim any size over a few
// hundred bytes of data.
struct DecodeCost {
  int width = 0, height = 0;
  uint64_t blocks = 0;  // of all components, as the decoder lays them out
  uint64_t scans = 0;
  bool whole = false;  // the decoder keeps every block's coefficients
};

bool ReadCost(const unsigned char* p, size_t size, DecodeCost* cost) {
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  size_t i = 2;
  // The segments before the frame header.
  for (;;) {
    while (i + 1 < size && p[i] == 0xFF && p[i + 1] == 0xFF) ++i;  // fill bytes
    if (i + 4 > size || p[i] != 0xFF) return false;
    const unsigned marker = p[i + 1];
    const size_t length = static_cast<size_t>(p[i + 2]) << 8 | p[i + 3];
    if (length < 2 || length > size - i - 2) return false;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      const unsigned char* f = p + i + 4;  // precision, height, width, components
      const size_t count = length >= 8 ? f[5] : 0;
      if (count == 0 || length < 8 + 3 * count) return false;
      cost->height = f[1] << 8 | f[2];
      cost->width = f[3] << 8 | f[4];
      int hMax = 1, vMax = 1;
      for (size_t c = 0; c < count; ++c) {
        hMax = std::max(hMax, f[7 + 3 * c] >> 4);
        vMax = std::max(vMax, f[7 + 3 * c] & 15);
      }
      for (size_t c = 0; c < count; ++c) {
        const uint64_t h = std::max(1, f[7 + 3 * c] >> 4), v = std::max(1, f[7 + 3 * c] & 15);
        const uint64_t across = (uint64_t(cost->width) * h + hMax * 8 - 1) / (hMax * 8);
        const uint64_t down = (uint64_t(cost->height) * v + vMax * 8 - 1) / (vMax * 8);
        cost->blocks += (across + h - 1) / h * h * ((down + v - 1) / v * v);
      }
      // Baseline and extended sequential frames stream; the rest are kept whole.
      cost->whole = marker != 0xC0 && marker != 0xC1 && marker != 0xC9;
      i += 2 + length;
      break;
    }
    i += 2 + length;
  }
  // Every scan starts with its marker, which entropy-coded data never holds.
  for (const unsigned char* s = p + i;
       (s = static_cast<const unsigned char*>(std::memchr(s, 0xFF, size - static_cast<size_t>(s - p)))) != nullptr;)
    if (++s < p + size && *s == 0xDA) ++cost->scans;
  if (cost->scans > 1) cost->whole = true;
  return cost->scans > 0;
}

// One frame's histogram stays within a few tens of milliseconds and well
// under 64 MB: its decode's cost, in nanoseconds of a desktop core, is
// bounded from the blocks each scan reads and the bytes the decoder takes
// (a progressive frame's bytes cost four to five times a baseline one's).
// A camera's preview, a baseline frame of some hundred thousand blocks and
// a few hundred kilobytes, costs a fifth of the bound.
constexpr uint64_t kCostPerBlockRead = 20, kCostPerByte = 10, kCostPerWholeByte = 45;
constexpr uint64_t kMaxCost = 25'000'000;
constexpr uint64_t kMaxWholeBytes = 24ull << 20;  // coefficients kept whole

bool WithinBounds(const DecodeCost& cost, uint64_t bytes) {
  if (cost.width <= 0 || cost.height <= 0 || cost.width > kLiveViewFrameMaxSide || cost.height > kLiveViewFrameMaxSide)
    return false;
  if (cost.whole && cost.blocks * 128 > kMaxWholeBytes) return false;
  constexpr uint64_t kMaxReads = kMaxCost / kCostPerBlockRead;
  if (cost.blocks > kMaxReads || cost.scans > kMaxReads || cost.blocks * cost.scans > kMaxReads) return false;
  return cost.blocks * cost.scans * kCostPerBlockRead + bytes * (cost.whole ? kCostPerWholeByte : kCostPerByte) <=
         kMaxCost;
}

}  // namespace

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
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
  const auto size = static_cast<unsigned long>(jpeg.size());
  DecodeCost cost;
  if (!ReadCost(bytes, static_cast<size_t>(size), &cost) || !WithinBounds(cost, size)) return levels;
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
  for (int i = 1; i < factors; ++i)
    if (scales[i].num * scale.denom < scale.num * scales[i].denom) scale = scales[i];
  const int w = TJSCALED(width, scale), h = TJSCALED(height, scale);
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  if (tjDecompress2(handle, bytes, size, rgb.data(), w, 0, h, TJPF_RGB,
                    TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE | TJFLAG_LIMITSCANS) != 0)
    return levels;
  levels.assign(1024, 0);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    const int y = (299 * r + 587 * g + 114 * b + 500) / 1000;
    ++levels[static_cast<size_t>(y) * 4];
    ++levels[static_cast<size_t>(r) * 4 + 1];
    ++levels[static_cast<size_t>(g) * 4 + 2];
    ++levels[static_cast<size_t>(b) * 4 + 3];
  }
  return levels;
}

}  // namespace remote::gphoto
