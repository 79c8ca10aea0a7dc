/*
 * Blurs a 32-bit bitmap with a Gaussian kernel in two passes. Each row is first blurred into a
 * float buffer, then each column of that buffer is blurred and rounded into Dest. Both passes
 * divide by the sum of only those weights that land inside the picture, so the edges are not
 * darkened. All of Source is read into the float buffer before Dest is resized, which is why Dest
 * may be the same bitmap as Source.
 */
#include "imaging/separable_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/numerics.h"

namespace idsnap {

void SelectiveGaussianBlurSeparable(const Bitmap32& Source, Bitmap32& Dest, float radius) {
  if (Source.Empty()) {
    Dest.Reset();
    return;
  }
  // A NaN radius fails the comparison, so it also copies rather than blurs.
  if (!(radius >= 0.5f) || std::isinf(radius)) {
    if (&Source != &Dest) Dest.Image() = Source.Image();
    return;
  }
  const int w = Source.Width(), h = Source.Height();
  radius = std::min(radius, 1e6f);
  // b is the kernel's reach in pixels: ceil(radius), capped at the larger side. On a 100 × 50
  // picture a radius of 2.3 gives b = 3, and a radius of 500 gives 100. The cap at 1e6 above keeps
  // the ceil within int range.
  const int b = int(std::min(std::ceil(double(radius)), double(std::max(w, h))));
  // The kernel of the two-dimensional blur, each value a 32-bit float.
  const float sigma = float(double(radius) / 3.329042969);
  // c scales every weight alike, so it cancels when each sum is divided by its total weight.
  const float c = float(1.0 / std::sqrt(2.0 * M_PI * double(sigma)));
  const float k = float(-0.5 / (double(sigma) * double(sigma)));
  std::vector<float> wt(size_t(b) + 1);
  for (int i = 0; i <= b; ++i) wt[size_t(i)] = float(std::exp(double(i) * double(i) * double(k)) * double(c));

  // Four interleaved bytes a pixel, so n is the byte length of a row.
  const int n = 4 * w;
  std::vector<float> rows(size_t(n) * size_t(h));
  std::vector<float> line(static_cast<size_t>(n));
  // Rows: each byte the weighted mean of its row neighbours inside the picture.
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(Source.ScanLine(y));
    for (int j = 0; j < n; ++j) line[size_t(j)] = s[j];
    float* out = rows.data() + size_t(y) * size_t(n);
    for (int x = 0; x < w; ++x) {
      // The window is clipped to the row. With b = 3 at x = 1 in a row of 100, dx runs from −1 to
      // 3.
      const int d0 = std::max(-b, -x), d1 = std::min(b, w - 1 - x);
      float acc[4] = {0, 0, 0, 0};
      float weight = 0;
      for (int dx = d0; dx <= d1; ++dx) {
        const float t = wt[size_t(std::abs(dx))];
        const float* p = line.data() + size_t(4 * (x + dx));
        acc[0] += p[0] * t;
        acc[1] += p[1] * t;
        acc[2] += p[2] * t;
        acc[3] += p[3] * t;
        weight += t;
      }
      for (int ch = 0; ch < 4; ++ch) out[4 * x + ch] = acc[ch] / weight;
    }
  }
  // Columns, rounded once at the end.
  if (&Source != &Dest || Dest.Width() != w || Dest.Height() != h) Dest.SetSize(w, h);
  std::vector<float> acc(static_cast<size_t>(n));
  for (int y = 0; y < h; ++y) {
    const int d0 = std::max(-b, -y), d1 = std::min(b, h - 1 - y);
    std::fill(acc.begin(), acc.end(), 0.0f);
    float weight = 0;
    for (int dy = d0; dy <= d1; ++dy) {
      const float t = wt[size_t(std::abs(dy))];
      const float* r = rows.data() + size_t(y + dy) * size_t(n);
      for (int j = 0; j < n; ++j) acc[size_t(j)] += r[j] * t;
      weight += t;
    }
    uint8_t* d = reinterpret_cast<uint8_t*>(Dest.ScanLine(y));
    // Rounding happens only here, on the float sums of both passes, and is clamped to the byte
    // range.
    for (int j = 0; j < n; ++j) d[j] = uint8_t(EnsureRange(Round(double(acc[size_t(j)]) / double(weight)), 0, 255));
  }
}

}  // namespace idsnap
