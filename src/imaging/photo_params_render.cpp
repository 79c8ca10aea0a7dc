#include "imaging/photo_params_render.h"

#include <array>
#include <exception>
#include <opencv2/core.hpp>
#include <utility>

#include "foundation/numerics.h"
#include "imaging/filters.h"
#include "imaging/image_utils.h"
#include "imaging/tone_ops.h"

namespace idsnap {

namespace {

using Table = std::array<uint8_t, 256>;
struct Tables {
  Table Red, Green, Blue;
};

// A grey ramp 0..255. Gamma, the tone curve of brightness-contrast and the
// colour offsets are per-channel tables in ToneOps, so running them over the
// ramp yields their composition without restating any formula.
Bitmap32 GreyRamp() {
  Bitmap32 ramp(256, 1);
  uint32_t* p = ramp.ScanLine(0);
  for (uint32_t v = 0; v < 256; ++v) p[v] = Argb(255, v, v, v);
  return ramp;
}

Tables ReadRamp(const Bitmap32& ramp) {
  Tables t;
  const uint32_t* p = ramp.ScanLine(0);
  for (int v = 0; v < 256; ++v) {
    t.Red[v] = uint8_t(RedOf(p[v]));
    t.Green[v] = uint8_t(GreenOf(p[v]));
    t.Blue[v] = uint8_t(BlueOf(p[v]));
  }
  return t;
}

bool IsIdentity(const Tables& t) {
  for (int v = 0; v < 256; ++v)
    if (t.Red[v] != v || t.Green[v] != v || t.Blue[v] != v) return false;
  return true;
}

// One pass over the photo, alpha kept.
void ApplyTables(Bitmap32& bitmap, const Tables& t) {
  if (bitmap.Empty() || IsIdentity(t)) return;
  cv::Mat lut(1, 256, CV_8UC4);
  for (int v = 0; v < 256; ++v) lut.at<cv::Vec4b>(0, v) = cv::Vec4b(t.Blue[v], t.Green[v], t.Red[v], uint8_t(v));
  cv::Mat view = MatView(bitmap);
  cv::LUT(view, lut, view);
}

// Gamma (≤ 0 or 1: none), then brightness-contrast-saturation, then the
// colour offsets: the same result as the three ToneOps calls in turn. The
// saturation mixes channels, so with it the chain takes three passes:
// gamma and tone curve, the saturation step alone, the offsets.
void ApplyToneChain(Bitmap32& bitmap, double gamma, int brightness, int contrast, int saturation, int red, int green,
                    int blue) {
  Bitmap32 ramp = GreyRamp();
  ToneOps::Gamma(ramp, gamma);
  ToneOps::BrightnessContrastSaturation(ramp, brightness, contrast, 0);
  if (saturation == 0) {
    ToneOps::Intensity(ramp, red, green, blue);
    ApplyTables(bitmap, ReadRamp(ramp));
    return;
  }
  ApplyTables(bitmap, ReadRamp(ramp));
  // With the tone curve already applied, only the mixing step remains.
  ToneOps::BrightnessContrastSaturation(bitmap, 0, 0, saturation);
  ToneOps::Intensity(bitmap, red, green, blue);
}

int SharpenIntensity(int mode) {
  switch (mode) {
    case 1:
      return 13;
    case 2:
      return 18;
    case 3:
      return 23;
    default:
      return 0;
  }
}
constexpr int kSharpenNeighbourhood = 4;

// The level where the running count from one end first exceeds the
// threshold; -1 when it never does.
int ClipLevel(const std::array<int64_t, 256>& histogram, int64_t threshold, bool fromLow) {
  int64_t sum = 0;
  for (int i = 0; i < 256; ++i) {
    const int level = fromLow ? i : 255 - i;
    sum += histogram[size_t(level)];
    if (sum > threshold) return level;
  }
  return -1;
}

}  // namespace

void ApplyCalibration(Bitmap32* bitmap, int brightness, int contrast, int red, int green, int blue, double gamma) {
  if (!bitmap || bitmap->Empty()) return;
  ApplyToneChain(*bitmap, gamma, brightness, contrast, 0, red, green, blue);
}

void AutoLevels(Bitmap32& bitmap) {
  if (bitmap.Empty()) return;
  std::array<std::array<int64_t, 256>, 3> histograms{};
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint32_t* p = std::as_const(bitmap).ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      ++histograms[0][RedOf(p[x])];
      ++histograms[1][GreenOf(p[x])];
      ++histograms[2][BlueOf(p[x])];
    }
  }
  // 1 % of the pixels, split between both ends.
  const int64_t threshold = Round(1.0 * double(bitmap.PixelCount()) / 200.0 + 0.5);
  Tables t;
  const std::array<Table*, 3> tables{&t.Red, &t.Green, &t.Blue};
  for (size_t c = 0; c < 3; ++c) {
    const int low = ClipLevel(histograms[c], threshold, true);
    const int high = ClipLevel(histograms[c], threshold, false);
    if (low < 0 || high < 0 || low >= high) return;
    for (int j = 0; j < 256; ++j)
      (*tables[c])[size_t(j)] = uint8_t(EnsureRange(Round(double(j - low) * 255.0 / double(high - low)), 0, 255));
  }
  ApplyTables(bitmap, t);
}

void ApplyToBitmap(const TPhotoParams& params, Bitmap32* bitmap) {
  if (!bitmap || bitmap->Empty() || params.IsNeutral()) return;
  const TPhotoParams& p = params;
  const int n = TPhotoParams::kNeutral;
  const bool manual = p.Brightness != n || p.Contrast != n || p.Saturation != n || p.IntensityR != n ||
                      p.IntensityG != n || p.IntensityB != n || p.Gamma != n || p.SharpenMode != 0;
  // A failure goes to the caller: a photo adjusted only in part must not
  // pass for the adjusted one.
  if (manual) {
    const double gamma = p.Gamma != n ? p.Gamma / 50.0 : 1.0;
    const bool bcs = p.AutoMode == 0, offsets = p.AutoMode != 2;
    ApplyToneChain(*bitmap, gamma, bcs ? p.Brightness - n : 0, bcs ? p.Contrast - n : 0, bcs ? p.Saturation - n : 0,
                   offsets ? p.IntensityR - n : 0, offsets ? p.IntensityG - n : 0, offsets ? p.IntensityB - n : 0);
    if (const int amount = SharpenIntensity(p.SharpenMode); amount > 0)
      ToneOps::Sharpen(*bitmap, amount, kSharpenNeighbourhood);
  }
  if (p.AutoMode == 1) {
    AutoContrastLuminance(*bitmap);
  } else if (p.AutoMode == 2) {
    AutoLevels(*bitmap);
  }
  bitmap->DrawMode = dmBlend;
}

}  // namespace idsnap
