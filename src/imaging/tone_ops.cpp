#include "imaging/tone_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"

namespace idsnap::ToneOps {

namespace {

using Table = std::array<uint8_t, 256>;

inline uint8_t Clamp255(int v) { return uint8_t(EnsureRange(v, 0, 255)); }

// One table per colour channel, alpha kept; cv::LUT runs it in parallel.
void ApplyTables(Bitmap32& bitmap, const Table& red, const Table& green, const Table& blue) {
  if (bitmap.Empty()) return;
  cv::Mat lut(1, 256, CV_8UC4);
  for (int v = 0; v < 256; ++v) lut.at<cv::Vec4b>(0, v) = cv::Vec4b(blue[v], green[v], red[v], uint8_t(v));
  cv::Mat view = MatView(bitmap);
  cv::LUT(view, lut, view);
}

}  // namespace

void Gamma(Bitmap32& bitmap, double gamma) {
  if (!(gamma > 0) || gamma == 1 || bitmap.Empty()) return;
  Table t;
  // v' = Round(255 · (v / 255)^(1 / gamma))
  for (int v = 0; v < 256; ++v) t[v] = Clamp255(Round(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
  ApplyTables(bitmap, t, t, t);
}

void BrightnessContrastSaturation(Bitmap32& bitmap, int brightness, int contrast, int saturation) {
  if (bitmap.Empty()) return;
  brightness = EnsureRange(brightness, -100, 100);
  contrast = EnsureRange(contrast, -100, 100);
  saturation = EnsureRange(saturation, -100, 100);
  if (brightness == 0 && contrast == 0 && saturation == 0) return;

  // Slope about mid-grey: (100 + c) / 100 flattens to grey at −100; 100 / (100 − c)
  // steepens to 100 (nearly a threshold) at +100.
  const double slope = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / (100.0 - std::min(contrast, 99));
  Table t;
  // v' = Round((v − 128) · slope + 128 + b · 255 / 100), clamped
  for (int v = 0; v < 256; ++v) t[v] = Clamp255(Round((v - 128) * slope + 128 + brightness * 255.0 / 100.0));
  if (saturation == 0) {
    ApplyTables(bitmap, t, t, t);
    return;
  }

  // Each channel mixed with the pixel's intensity: v'' = L + (v' − L) · (100 + s) / 100,
  // in 8-bit fixed point, halves rounded up.
  const int factor = Round((100.0 + saturation) * 256.0 / 100.0);
  const int w = bitmap.Width();
  uint32_t* base = bitmap.Bits();  // detaches once, before the threads
  const size_t stride = size_t(bitmap.Image().bytesPerLine()) / 4;
  cv::parallel_for_(cv::Range(0, bitmap.Height()), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      uint32_t* p = base + size_t(y) * stride;
      for (int x = 0; x < w; ++x) {
        const uint32_t c = p[x];
        const uint32_t r = t[RedOf(c)], g = t[GreenOf(c)], b = t[BlueOf(c)];
        const int l = int(IntensityOf(Argb(0, r, g, b)));
        // >> on a negative int floors (C++20), so halves round up either side.
        auto mix = [&](uint32_t v) { return uint32_t(Clamp255(l + (((int(v) - l) * factor + 128) >> 8))); };
        p[x] = Argb(AlphaOf(c), mix(r), mix(g), mix(b));
      }
    }
  });
}

void Intensity(Bitmap32& bitmap, int red, int green, int blue) {
  if (bitmap.Empty() || (red == 0 && green == 0 && blue == 0)) return;
  // v' = v + Round(offset · 255 / 100), clamped
  auto table = [](int offset) {
    const int add = Round(EnsureRange(offset, -100, 100) * 255.0 / 100.0);
    Table t;
    for (int v = 0; v < 256; ++v) t[v] = Clamp255(v + add);
    return t;
  };
  ApplyTables(bitmap, table(red), table(green), table(blue));
}

void Sharpen(Bitmap32& bitmap, int intensity, int neighbourhood) {
  if (bitmap.Empty() || intensity <= 0 || neighbourhood <= 0) return;
  intensity = std::min(intensity, 1000);
  neighbourhood = std::min(neighbourhood, 200);
  // The added detail by difference, so the pixel pass is one lookup per byte:
  // Round((v − G(v)) · intensity / 20).
  std::array<int16_t, 511> boost;
  for (int d = -255; d <= 255; ++d) boost[d + 255] = int16_t(EnsureRange(Round(d * intensity / 20.0), -510, 510));

  // OpenCV's own kernel size for this sigma on bytes, made explicit.
  const double sigma = neighbourhood / 2.0;
  const int ksize = int(std::lround(sigma * 3 * 2 + 1)) | 1;
  const int R = ksize / 2;
  const int w = bitmap.Width(), h = bitmap.Height();
  uint32_t* base = bitmap.Bits();  // detaches once, before the threads
  const size_t stride = size_t(bitmap.Image().bytesPerLine()) / 4;
  auto row = [&](int y) { return base + size_t(y) * stride; };
  const size_t rowBytes = size_t(w) * 4;

  // Bands run in parallel, each in chunks from the top, sharpening in place.
  // A chunk is blurred from a copy of its rows plus R rows either side, so
  // every pixel sees the same neighbours as in a blur of the whole picture;
  // the rows above a chunk come from the previous chunk's copy, and the rows
  // just outside a band are saved before any band writes.
  const int bands = std::clamp(h / std::max(64, 4 * R), 1, 2 * std::max(1, cv::getNumThreads()));
  auto bandStart = [&](int b) { return int(int64_t(h) * b / bands); };
  std::vector<std::vector<uint32_t>> above(static_cast<size_t>(bands)), below(static_cast<size_t>(bands));
  for (int b = 0; b < bands; ++b) {
    const int y0 = bandStart(b), y1 = bandStart(b + 1);
    for (int y = std::max(0, y0 - R); y < y0; ++y) above[size_t(b)].insert(above[size_t(b)].end(), row(y), row(y) + w);
    for (int y = y1; y < std::min(h, y1 + R); ++y) below[size_t(b)].insert(below[size_t(b)].end(), row(y), row(y) + w);
  }

  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    const int chunk = std::max(32, R);
    cv::Mat src(chunk + 2 * R, w, CV_8UC4), blurred;
    std::vector<uint32_t> tail;  // the original rows just above the next chunk
    for (int b = range.start; b < range.end; ++b) {
      const int y0 = bandStart(b), y1 = bandStart(b + 1);
      tail = above[size_t(b)];
      for (int c0 = y0; c0 < y1; c0 += chunk) {
        const int c1 = std::min(c0 + chunk, y1);
        const int top = std::min(R, c0), bottom = std::min(R, h - c1);
        const int rows = top + (c1 - c0) + bottom;
        for (int i = 0; i < top; ++i)
          std::memcpy(src.ptr(i), tail.data() + size_t(tail.size() / size_t(w) - size_t(top) + size_t(i)) * size_t(w),
                      rowBytes);
        for (int y = c0; y < c1 + bottom; ++y) {
          const uint32_t* from = y < y1 ? row(y) : below[size_t(b)].data() + size_t(y - y1) * size_t(w);
          std::memcpy(src.ptr(top + y - c0), from, rowBytes);
        }
        const cv::Mat part = src.rowRange(0, rows);
        cv::GaussianBlur(part, blurred, cv::Size(ksize, ksize), sigma, sigma,
                         cv::BORDER_REFLECT_101 | cv::BORDER_ISOLATED);
        const int keep = std::min(R, c1 - c0 + top);
        tail.resize(size_t(keep) * size_t(w));
        for (int i = 0; i < keep; ++i)
          std::memcpy(tail.data() + size_t(i) * size_t(w), src.ptr(top + (c1 - c0) - keep + i), rowBytes);

        for (int y = c0; y < c1; ++y) {
          uint32_t* p = row(y);
          const uint32_t* orig = src.ptr<uint32_t>(top + y - c0);
          const uint32_t* g = blurred.ptr<uint32_t>(top + y - c0);
          for (int x = 0; x < w; ++x) {
            const uint32_t c = orig[x], bl = g[x];
            auto ch = [&](int shift) {
              const int v = int((c >> shift) & 0xFF);
              return uint32_t(Clamp255(v + boost[v - int((bl >> shift) & 0xFF) + 255])) << shift;
            };
            p[x] = (c & 0xFF000000u) | ch(16) | ch(8) | ch(0);
          }
        }
      }
    }
  });
}

}  // namespace idsnap::ToneOps
