/*
 * Blends straight-alpha ARGB pixels in integers with every quotient rounded to nearest. MergePixel
 * merges one pixel with shortcuts for transparent and opaque cases. DrawOver clips the layer to
 * the destination and takes the same shortcuts in its inner loop before it calls MergePixel.
 */
#include "imaging/draw_over.h"

#include <algorithm>

namespace idsnap {

namespace {

// Round(v ÷ 255) for 0 ≤ v ≤ 65535 without a division.
inline uint32_t Div255(uint32_t v) {
  // For example, 65025 (255 × 255) gives 65153, then 65153 + 254 = 65407, then 255; 127 gives 0
  // and 128 gives 1.
  v += 128;
  return (v + (v >> 8)) >> 8;
}

// Over an opaque back, the result stays opaque.
inline uint32_t MergeOverOpaque(uint32_t f, uint32_t b) {
  const uint32_t fa = f >> 24;
  const uint32_t ba = 255 - fa;
  const uint32_t r = Div255(RedOf(f) * fa + RedOf(b) * ba);
  const uint32_t g = Div255(GreenOf(f) * fa + GreenOf(b) * ba);
  const uint32_t bl = Div255(BlueOf(f) * fa + BlueOf(b) * ba);
  return 0xFF000000u | (r << 16) | (g << 8) | bl;
}

}  // namespace

uint32_t MergePixel(uint32_t front, uint32_t back) {
  const uint32_t fa = AlphaOf(front);
  if (fa == 255) return front;
  if (fa == 0) return back;
  const uint32_t ba = AlphaOf(back);
  if (ba == 0) return front;
  if (ba == 255) return MergeOverOpaque(front, back);
  // Weights of front and back in 255ths of 255ths; their sum is the result's
  // alpha times 255.
  const uint32_t wf = fa * 255;
  // The back counts only with the share of coverage the front leaves over.
  const uint32_t wb = ba * (255 - fa);
  const uint32_t total = wf + wb;
  // total is at least 255 here, since fa ≥ 1; adding total/2 rounds the quotient.
  auto channel = [&](uint32_t f, uint32_t b) { return (f * wf + b * wb + total / 2) / total; };
  // For fa = ba = 128: wf = 32640, wb = 16256, total = 48896, and the alpha is (48896 + 127) / 255
  // = 192.
  return Argb((total + 127) / 255, channel(RedOf(front), RedOf(back)), channel(GreenOf(front), GreenOf(back)),
              channel(BlueOf(front), BlueOf(back)));
}

void DrawOver(Bitmap32& dest, const Bitmap32& layer, int x, int y) {
  if (dest.Empty() || layer.Empty()) return;
  const int left = std::max(0, x), top = std::max(0, y);
  const int right = std::min(dest.Width(), x + layer.Width());
  const int bottom = std::min(dest.Height(), y + layer.Height());
  if (left >= right || top >= bottom) return;
  for (int row = top; row < bottom; ++row) {
    uint32_t* d = dest.ScanLine(row) + left;
    // The layer pixel under dest (left, row) is at (left − x, row − y).
    const uint32_t* s = layer.ScanLine(row - y) + (left - x);
    const int n = right - left;
    for (int i = 0; i < n; ++i) {
      const uint32_t f = s[i];
      const uint32_t fa = f >> 24;
      if (fa == 0) continue;
      const uint32_t b = d[i];
      if (fa == 255)
        d[i] = f;
      else if ((b >> 24) == 255)
        d[i] = MergeOverOpaque(f, b);
      else
        d[i] = MergePixel(f, b);
    }
  }
}

}  // namespace idsnap
