// What the program takes of a live-view frame at all, shared by the window's
// decoder and the real-camera backend's histogram: a frame comes from the
// camera, and its header may claim any size over a few hundred bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace remote {

// Largest side of a frame we decode; frames are at most a few thousand wide.
constexpr int kLiveViewFrameMaxSide = 8192;

// Pixels of a picture the window decodes at full size (four bytes each): four
// times a camera's largest preview. The cost bound alone lets a grey frame
// claim the largest side, a quarter of a gigabyte as a picture.
constexpr uint64_t kLiveViewPictureMaxPixels = 3840ull * 2560;

// Coefficients a decoder may keep whole for one frame: a camera's
// progressive preview needs a few megabytes.
constexpr uint64_t kLiveViewFrameMaxWholeBytes = 24ull << 20;

// What a frame's decode costs, read from its markers before the decoder
// sees it. A progressive frame, or one in several scans, is kept
// whole as coefficients (128 bytes a block) and each scan reads every block
// of its components again; a frame's header may claim any size over a few
// hundred bytes of data.
struct LiveViewFrameCost {
  int width = 0, height = 0;
  uint64_t blocks = 0;  // of all components, as the decoder lays them out
  uint64_t scans = 0;
  bool whole = false;  // the decoder keeps every block's coefficients
};

// False for bytes that are no JPEG frame with at least one scan.
inline bool ReadLiveViewFrameCost(const unsigned char* p, size_t size, LiveViewFrameCost* cost) {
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

// Within the side limit, and a frame kept whole within its coefficients'
// memory.
inline bool LiveViewFrameWithinMemory(const LiveViewFrameCost& cost) {
  if (cost.width <= 0 || cost.height <= 0 || cost.width > kLiveViewFrameMaxSide || cost.height > kLiveViewFrameMaxSide)
    return false;
  return !cost.whole || cost.blocks * 128 <= kLiveViewFrameMaxWholeBytes;
}

// Within memory, and a decode of a few tens of milliseconds: the cost, in
// nanoseconds of a desktop core, is bounded from the blocks each scan reads
// and the bytes the decoder takes (a progressive frame's bytes cost four to
// five times a baseline one's). A camera's preview, a baseline frame of some
// hundred thousand blocks and a few hundred kilobytes, costs a fifth of the
// bound.
inline bool LiveViewFrameWithinCost(const LiveViewFrameCost& cost, uint64_t bytes) {
  constexpr uint64_t kCostPerBlockRead = 20, kCostPerByte = 10, kCostPerWholeByte = 45;
  constexpr uint64_t kMaxCost = 25'000'000;
  if (!LiveViewFrameWithinMemory(cost)) return false;
  constexpr uint64_t kMaxReads = kMaxCost / kCostPerBlockRead;
  if (cost.blocks > kMaxReads || cost.scans > kMaxReads || cost.blocks * cost.scans > kMaxReads) return false;
  return cost.blocks * cost.scans * kCostPerBlockRead + bytes * (cost.whole ? kCostPerWholeByte : kCostPerByte) <=
         kMaxCost;
}

}  // namespace remote
