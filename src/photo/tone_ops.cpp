#include "photo/tone_ops.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/numerics.h"
#include "photo/image_utils.h"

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

}  // namespace idsnap::ToneOps
