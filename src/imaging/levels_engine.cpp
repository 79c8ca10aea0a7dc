/*
 * Turns levels settings into 8-bit lookup tables, applies them to ARGB32 bitmaps through OpenCV,
 * and draws the parts of the levels panel. TLevels holds five channels, each with an input range,
 * a gamma and an output range. The histogram stretch and the colour pickers write into TLevels.
 * LevelsLutSetup reads it through levels_lut_func into red, green and blue tables, and
 * gimp_lut_apply maps pixels with them. The levels tool keeps the source bitmap it was built from
 * and rebuilds its tables on every map. The expose methods paint the histogram, slider marks and
 * colour bars into bitmaps the caller supplies.
 */
#include "imaging/levels_engine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <opencv2/core.hpp>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"

namespace idsnap {

// ---- Lookup tables -------------------------------------------------------

namespace {

// Entry i holds i, so a channel mapped through this table is left unchanged.
GimpLutTable IdentityTable() {
  GimpLutTable t;
  for (int i = 0; i < 256; ++i) t[i] = uint8_t(i);
  return t;
}

// A 4-channel OpenCV table in memory order B, G, R, A.
cv::Mat OpenCvLut(const TGimpLut& lut) {
  // Built once and shared; it stands in for whichever of red, green and blue the lut has no table
  // for.
  static const GimpLutTable identity = IdentityTable();
  // A table counts only when both nchannels and the vector reach it: with nchannels 1, red goes
  // through table 0 while green and blue go through the identity.
  auto table = [&](int c) -> const GimpLutTable& {
    return c < lut.nchannels && c < int(lut.luts.size()) ? lut.luts[c] : identity;
  };
  const GimpLutTable &r = table(0), &g = table(1), &b = table(2);
  cv::Mat m(1, 256, CV_8UC4);
  // The alpha entry of each column is its own index, so cv::LUT passes alpha through unchanged.
  for (int v = 0; v < 256; ++v) m.at<cv::Vec4b>(0, v) = cv::Vec4b(b[v], g[v], r[v], uint8_t(v));
  return m;
}

}  // namespace

void gimp_lut_apply(const TGimpLut& lut, const Bitmap32& source, Bitmap32& destination) {
  // An empty source leaves an empty destination, not an older picture.
  if (source.Empty()) {
    destination.Reset();
    return;
  }
  const cv::Mat table = OpenCvLut(lut);
  // In-place case: each output pixel depends only on the same input pixel, so cv::LUT can read and
  // write one view.
  if (&source == &destination) {
    cv::Mat view = MatView(destination);
    cv::LUT(view, table, view);
    return;
  }
  // A destination of another size, or one sharing the source's pixels, gets
  // fresh pixels: every one is written, so nothing needs copying or clearing.
  if (destination.Width() != source.Width() || destination.Height() != source.Height() ||
      destination.Image().constBits() == source.Image().constBits()) {
    QImage fresh(source.Width(), source.Height(), QImage::Format_ARGB32);
    // A null QImage means the allocation failed; throwing stops the caller from getting a
    // destination of the wrong size.
    if (fresh.isNull()) throw std::bad_alloc();
    destination.Image() = std::move(fresh);
  }
  cv::Mat dst = MatView(destination);
  cv::LUT(MatView(source), table, dst);
}

// A released lut still applies: OpenCvLut finds no tables and maps every channel to itself.
void gimp_lut_release(TGimpLut& lut) {
  lut.luts.clear();
  lut.nchannels = 0;
}

// ---- Small helpers ---------------------------------------------------------

int32_t gimp_clamp_int(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

double gimp_clamp_double(double value, double low, double high) {
  return value < low ? low : (value > high ? high : value);
}

// For example, 254.6 rounds to 255, and 300.2 becomes 300 and is then clamped to the high bound.
int32_t gimp_round_clamp(double value, int32_t low, int32_t high) { return gimp_clamp_int(Round(value), low, high); }

double gimp_rgb_gray_value(uint8_t r, uint8_t g, uint8_t b) { return 0.30 * r + 0.59 * g + 0.11 * b; }

void gimp_rgb_assign(GimpRGB& rgb, double r, double g, double b) {
  rgb.r = r;
  rgb.g = g;
  rgb.b = b;
}

int32_t gimp_color_channel_value(uint32_t color, int32_t channel) {
  const int32_t r = int32_t(RedOf(color)), g = int32_t(GreenOf(color)), b = int32_t(BlueOf(color));
  switch (channel) {
    case 0:
      return std::max({r, g, b});
    case 1:
      return r;
    case 2:
      return g;
    case 3:
      return b;
    case 4:
      return int32_t(AlphaOf(color));
    case 5:
      return std::min({r, g, b});
    default:
      return 0;
  }
}

// ---- Histogram -------------------------------------------------------------

TGimpHistogram32::TGimpHistogram32() : f_HistogramMap(256, 256) {}

// Starts from four zeroed channels, so an empty region gives all zeros instead of earlier counts.
void TGimpHistogram32::gimp_histogram_calculate(const Bitmap32& a_region) {
  f_n_channels = 4;
  f_values.assign(4, {});
  if (a_region.Empty()) return;
  // Integer counts per band of rows, summed at the end: exact and parallel.
  const int h = a_region.Height(), w = a_region.Width();
  // Up to 64 bands, each of at least 64 rows: 1000 rows give 15 bands and 100 rows give one. Each
  // band has its own counts, so no two threads write the same array.
  const int bands = std::clamp(h / 64, 1, 64);
  std::vector<std::array<std::array<int64_t, 256>, 4>> partial(bands);
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    for (int band = range.start; band < range.end; ++band) {
      auto& counts = partial[band];
      for (auto& c : counts) c.fill(0);
      // Band edges are computed in 64 bits. With 1000 rows and 15 bands, band 0 covers rows 0 to
      // 65 and band 1 covers rows 66 to 132.
      const int y0 = int(int64_t(h) * band / bands), y1 = int(int64_t(h) * (band + 1) / bands);
      for (int y = y0; y < y1; ++y) {
        const uint32_t* p = a_region.ScanLine(y);
        for (int x = 0; x < w; ++x) {
          // Alpha is not counted in any channel.
          const uint32_t r = RedOf(p[x]), g = GreenOf(p[x]), b = BlueOf(p[x]);
          ++counts[1][r];
          ++counts[2][g];
          ++counts[3][b];
          ++counts[0][std::max({r, g, b})];
        }
      }
    }
  });
  // The bands are merged serially once the parallel loop has ended.
  for (const auto& counts : partial)
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 256; ++i) f_values[c][i] += double(counts[c][i]);
}

double TGimpHistogram32::gimp_histogram_get_value(int32_t a_channel, int32_t a_bin) const {
  if (a_bin < 0 || a_bin > 255) return 0;
  // Channel 5 is derived, not stored: one grey pixel (10, 10, 10) adds 3 to bin 10.
  if (a_channel == 5 && f_n_channels >= 4) return f_values[1][a_bin] + f_values[2][a_bin] + f_values[3][a_bin];
  // Only a three-channel histogram would answer alpha queries from channel 1. Calculate sets four
  // channels, so channel 4 goes on to the next check and returns 0.
  if (a_channel == 4 && f_n_channels == 3) a_channel = 1;
  // Before the first calculate f_n_channels is 0, so every query returns 0.
  if (a_channel < 0 || a_channel >= f_n_channels) return 0;
  return f_values[a_channel][a_bin];
}

double TGimpHistogram32::gimp_histogram_get_count(int32_t a_channel, int32_t a_start, int32_t a_end) const {
  // For example, (-5, 300) sums all 256 bins, and (200, 100) returns 0.
  a_start = gimp_clamp_int(a_start, 0, 255);
  a_end = gimp_clamp_int(a_end, 0, 255);
  if (a_end < a_start) return 0;
  double count = 0;
  for (int i = a_start; i <= a_end; ++i) count += gimp_histogram_get_value(a_channel, i);
  return count;
}

void TGimpHistogram32::gimp_histogram_view_expose(int32_t a_channel) {
  if (f_HistogramMap.Empty()) return;
  f_HistogramMap.Clear(f_BackgroundColor);
  const int width = f_HistogramMap.Width(), height = f_HistogramMap.Height();
  const bool logarithmic = f_scale == GIMP_HISTOGRAM_SCALE_LOGARITHMIC;

  double largest = 0;
  for (int i = 0; i < 256; ++i) largest = std::max(largest, gimp_histogram_get_value(a_channel, i));
  double m = largest;
  // With the log scale, a largest bin of 1000 gives ln ≈ 6.91, rounded to 7. An empty channel
  // gives largest 0, and the check below then makes the top 1.
  if (logarithmic) m = largest > 0 ? std::log(largest) : 1;
  m = Round(m);
  // A channel whose counts are all 1 has ln 1 = 0 as its top; nothing to scale.
  if (m <= 0) m = 1;

  for (int x = 0; x < width; ++x) {
    // Column x takes the tallest bin from x·256/width up to, but not including, (x+1)·256/width.
    // At width 128, column 1 covers bins 2 and 3. The do-while always reads at least one bin, so
    // at width 512 columns 0 and 1 both show bin 0.
    int i = x * 256 / width;
    const int end = (x + 1) * 256 / width;
    double v = 0;
    do {
      v = std::max(v, gimp_histogram_get_value(a_channel, i));
      ++i;
    } while (i < end);
    // An empty column keeps the background.
    if (v <= 0) continue;
    const double scaled = logarithmic ? std::log(v) : v;
    // With the log scale, a bin of 1 gives ln 1 = 0, so h is 0 and only the bottom row is drawn.
    const int h = Round(scaled * (height - 1) / m);
    // Because m was rounded, a bin can exceed it. A largest bin of 1100 gives ln ≈ 7.003 and m 7,
    // so h passes height − 1 and the top is clamped to row 0.
    const int top = std::max(0, height - 1 - h);
    for (int y = height - 1; y >= top; --y) f_HistogramMap.SetPixel(x, y, f_LineColor);
  }
}

// ---- Levels ----------------------------------------------------------------

void TLevels::levels_init() {
  for (int c = 0; c < kChannels; ++c) levels_channel_reset(c);
}

void TLevels::levels_channel_reset(int32_t a_channel) {
  if (a_channel < 0 || a_channel >= kChannels) return;
  f_gamma[a_channel] = 1.0;
  f_low_input[a_channel] = 0;
  f_high_input[a_channel] = 255;
  f_low_output[a_channel] = 0;
  f_high_output[a_channel] = 255;
}

void TLevels::StretchChannel(const TGimpHistogram32& hist, int32_t channel) {
  // Gamma and output range go back to their defaults; only the input range comes from the
  // histogram.
  f_gamma[channel] = 1.0;
  f_low_output[channel] = 0;
  f_high_output[channel] = 255;
  const double count = hist.gimp_histogram_get_count(channel, 0, 255);
  // An empty histogram collapses the input range to 0..0.
  if (count == 0) {
    f_low_input[channel] = 0;
    f_high_input[channel] = 0;
    return;
  }
  // About 0.6 % of the pixels clip at each end: stop where the running share
  // is nearer 0.006 than it would be with the next bin.
  constexpr double kClip = 0.006;
  // Walks up from bin 0. Take bin 0 at 0.3 %, bin 1 at 0.5 % and bin 2 non-empty. Step 0 compares
  // 0.003 with 0.008 and goes on, because 0.003 is not nearer to 0.006 than 0.008 is. Step 1 has
  // 0.008 against a larger next share and stops, setting the low input to 2. If no step stops, the
  // low input keeps its old value.
  double sum = 0;
  for (int i = 0; i < 255; ++i) {
    sum += hist.gimp_histogram_get_value(channel, i);
    const double share = sum / count;
    const double next = (sum + hist.gimp_histogram_get_value(channel, i + 1)) / count;
    if (std::fabs(share - kClip) < std::fabs(next - kClip)) {
      f_low_input[channel] = i + 1;
      break;
    }
  }
  sum = 0;
  // Mirrors the low walk from bin 255 down. The high input becomes the bin just below the stopping
  // bin, and it also keeps its old value when no step stops.
  for (int i = 255; i > 0; --i) {
    sum += hist.gimp_histogram_get_value(channel, i);
    const double share = sum / count;
    const double next = (sum + hist.gimp_histogram_get_value(channel, i - 1)) / count;
    if (std::fabs(share - kClip) < std::fabs(next - kClip)) {
      f_high_input[channel] = i - 1;
      break;
    }
  }
}

void TLevels::levels_stretch(const TGimpHistogram32& a_hist, bool a_is_color) {
  if (a_is_color) {
    // Channel 0 is reset, so the value pass inside levels_lut_func is the identity and only the
    // per-colour stretch shows.
    levels_channel_reset(0);
    for (int c = 1; c <= 3; ++c) StretchChannel(a_hist, c);
  } else {
    StretchChannel(a_hist, 0);
  }
}

void TLevels::levels_adjust_by_colors(int32_t a_channel, TLevelsActivePicker a_ActivePicker, uint32_t a_color) {
  if (a_channel < 0 || a_channel >= kChannels) return;
  // For channel 0 this is max(R, G, B); for channels 1 to 3 it is the component itself.
  const int32_t value = gimp_color_channel_value(a_color, a_channel);
  switch (a_ActivePicker) {
    case lapBlack:
      f_low_input[a_channel] = value;
      break;
    case lapWhite:
      f_high_input[a_channel] = value;
      break;
    case lapGray: {
      // The grey picker chooses a gamma that sends the channel value to the colour's weighted
      // lightness. For example, with input range 0..255, channel value 64 and lightness 128: inten
      // ≈ 0.251, out ≈ 0.502, gamma ≈ ln 0.251 / ln 0.502 ≈ 2.0. Then 0.251^(1/2) ≈ 0.501, which
      // puts 64 near 128.
      const int32_t lightness =
          gimp_round_clamp(0.30 * RedOf(a_color) + 0.59 * GreenOf(a_color) + 0.11 * BlueOf(a_color), 0, 255);
      const int32_t range = f_high_input[a_channel] - f_low_input[a_channel];
      // A collapsed or inverted input range, or a value below the black point, leaves the gamma as
      // it was.
      if (range <= 0) return;
      const int32_t input = value - f_low_input[a_channel];
      if (input < 0) return;
      const double inten = double(input) / range;
      const double out = double(lightness) / range;
      // Logs need positive arguments, and out = 1 would divide by ln 1 = 0, so these cases also
      // keep the old gamma.
      if (out > 0 && inten > 0 && std::log(out) != 0) f_gamma[a_channel] = std::log(inten) / std::log(out);
      break;
    }
    case lapNone:
      break;
  }
}

void TLevels::levels_calculate_transfers() {
  for (int c = 0; c < kChannels; ++c) {
    // f_input reflects only the input range and gamma; the output range is not applied here.
    const int span = f_high_input[c] - f_low_input[c];
    for (int i = 0; i < 256; ++i) {
      // A zero span makes a step: with low = high = 100, entry 100 is 0 and entry 101 is 255.
      double t = span != 0 ? double(i - f_low_input[c]) / span : double(i - f_low_input[c]);
      t = gimp_clamp_double(t, 0.0, 1.0);
      // Zero stays zero, and a gamma of 0 leaves the curve linear.
      if (t > 0 && f_gamma[c] != 0) t = std::pow(t, 1.0 / f_gamma[c]);
      // One rounding, as in the table: at default levels the bar shows every level as it is.
      f_input[c][i] = uint8_t(gimp_clamp_int(Trunc(gimp_clamp_double(t * 255.0 + 0.5, 0.0, 255.0)), 0, 255));
    }
  }
}

double TLevels::Transfer(int32_t j, double x) const {
  // Nothing here is clamped. With input 50..200, gamma 1 and output 0..255, x = 125/255 becomes
  // (125 − 50)/150 = 0.5 and returns 0.5. Values outside the input range extrapolate past the
  // output range; LevelsLutSetup clamps them.
  x = 255.0 * x - f_low_input[j];
  if (f_high_input[j] != f_low_input[j]) x /= double(f_high_input[j] - f_low_input[j]);
  // Negative values get the gamma mirrored about zero, so pow never sees a negative base.
  if (f_gamma[j] != 0) {
    if (x > 0)
      x = std::pow(x, 1.0 / f_gamma[j]);
    else if (x < 0)
      x = -std::pow(-x, 1.0 / f_gamma[j]);
  }
  // A reversed output range inverts the channel: low 255 and high 0 send 0 to 1 and 1 to 0.
  if (f_high_output[j] >= f_low_output[j])
    x = x * (f_high_output[j] - f_low_output[j]) + f_low_output[j];
  else
    x = f_low_output[j] - x * (f_low_output[j] - f_high_output[j]);
  return x / 255.0;
}

double TLevels::levels_lut_func(int32_t a_n_channels, int32_t a_channel, double a_value) const {
  // With more than two channels, channel c uses levels c + 1 (red 0 → 1, alpha 3 → 4). With one or
  // two channels, the index is used as given.
  const int32_t j = a_n_channels > 2 ? a_channel + 1 : a_channel;
  if (j < 0 || j >= kChannels) return a_value;
  double x = Transfer(j, a_value);
  // The alpha of a grey-alpha or colour-alpha picture skips the value levels.
  const bool alpha = (a_n_channels == 2 || a_n_channels == 4) && a_channel == a_n_channels - 1;
  // Colour channels then pass through the value levels. With default red levels and value input
  // 0..128, x = 0.25 comes out near 0.5. Channel 0 itself is not applied twice.
  if (!alpha && j != 0) x = Transfer(0, x);
  return x;
}

void LevelsLutSetup(const TLevels& levels, TGimpLut& lut, int32_t nchannels) {
  // A count of 0 gives one table. gimp_lut_apply reads only the first three tables, so it ignores
  // a fourth.
  nchannels = gimp_clamp_int(nchannels, 1, 4);
  lut.nchannels = nchannels;
  lut.luts.assign(size_t(nchannels), {});
  for (int c = 0; c < nchannels; ++c)
    for (int i = 0; i < 256; ++i) {
      // +0.5 then Trunc: one rounding, so default levels give back every level.
      const double v = gimp_clamp_double(levels.levels_lut_func(nchannels, c, i / 255.0) * 255.0 + 0.5, 0.0, 255.0);
      lut.luts[c][i] = uint8_t(gimp_clamp_int(Trunc(v), 0, 255));
    }
}

void ApplyLevelsToBitmap(Bitmap32& bitmap, const TLevels& levels) {
  if (bitmap.Empty()) return;
  TGimpLut lut;
  LevelsLutSetup(levels, lut, 3);
  gimp_lut_apply(lut, bitmap, bitmap);
}

// ---- Levels tool -----------------------------------------------------------

TGimpLevelsTool32::TGimpLevelsTool32(const Bitmap32& a_Source) : f_SourceBmp(a_Source) {}

void TGimpLevelsTool32::Gimp_Levels_Tool_LUT_Setup(int32_t a_nchannels) {
  LevelsLutSetup(f_Levels, f_lut, a_nchannels);
}

void TGimpLevelsTool32::gimp_levels_tool_map(Bitmap32& a_dest) {
  // The tables are rebuilt from f_Levels on every map, so edits to the fields take effect with no
  // separate setup call; f_lut keeps them for Lut().
  Gimp_Levels_Tool_LUT_Setup(3);
  // Always maps the kept source, so repeated maps do not compound.
  gimp_lut_apply(f_lut, f_SourceBmp, a_dest);
}

void TGimpLevelsTool32::gimp_levels_tool_reset() { f_Levels.levels_init(); }

void TGimpLevelsTool32::gimp_levels_channel_reset() { f_Levels.levels_channel_reset(f_channel); }

void TGimpLevelsTool32::gimp_levels_stretch(const TGimpHistogram32& a_hist) {
  // f_color starts true and nothing here changes it, so the colour path is taken.
  f_Levels.levels_stretch(a_hist, f_color);
}

void TGimpLevelsTool32::gimp_levels_tool_color_picked(uint32_t a_color) {
  // Channel 0's matching quantity goes back to its default before the pick, so value levels do not
  // stack on it; lapNone changes nothing.
  switch (f_active_picker) {
    case lapBlack:
      f_Levels.f_low_input[0] = 0;
      break;
    case lapGray:
      f_Levels.f_gamma[0] = 1.0;
      break;
    case lapWhite:
      f_Levels.f_high_input[0] = 255;
      break;
    case lapNone:
      return;
  }
  if (f_color) {
    for (int c = 1; c <= 3; ++c) f_Levels.levels_adjust_by_colors(c, f_active_picker, a_color);
  } else {
    f_Levels.levels_adjust_by_colors(0, f_active_picker, a_color);
  }
}

void TGimpLevelsTool32::gimp_levels_calculate_transfers() { f_Levels.levels_calculate_transfers(); }

namespace {

constexpr uint32_t kMarkBlack = 0xFF000000u;
constexpr uint32_t kMarkGray = 0xFF808080u;
constexpr uint32_t kMarkWhite = 0xFFFFFFFFu;

void PutPixel(Bitmap32& canvas, int x, int y, uint32_t color) {
  // Marks near the edges are clipped to the canvas.
  if (x >= 0 && y >= 0 && x < canvas.Width() && y < canvas.Height()) canvas.SetPixel(x, y, color);
}

// A triangle with its tip at (x, 12): eight filled rows, a black outline
// from the tip down to y 19 and along its base.
void DrawMark(Bitmap32& canvas, int x, uint32_t fill) {
  // Row i spans x − i/2 to x + i/2 with integer division, so the fill widens every second row,
  // from 1 to 7 pixels.
  for (int i = 0; i < 8; ++i)
    for (int px = x - i / 2; px <= x + i / 2; ++px) PutPixel(canvas, px, 12 + i, fill);
  for (int i = 0; i <= 7; ++i) {  // the two sides, (x, 12) to (x ∓ 3, 19)
    // dx grows to 3 over seven rows; for example, i = 4 gives Round(1.71) = 2.
    const int dx = Round(i * 3 / 7.0);
    PutPixel(canvas, x - dx, 12 + i, kMarkBlack);
    PutPixel(canvas, x + dx, 12 + i, kMarkBlack);
  }
  // The base runs from x − 3 to x + 4, eight pixels.
  for (int px = x - 3; px <= x + 4; ++px) PutPixel(canvas, px, 19, kMarkBlack);
}

// Value v sits at v/256 of the width. With width 256, value 128 sits 128 pixels past the border
// and 255 sits at border + 255.
int MarkX(int border, int width, int value) { return border + Round(double(width) * value / 256.0); }

}  // namespace

void TGimpLevelsTool32::levels_input_area_expose(Bitmap32& a_Canvas, int32_t a_Border) {
  const int w = a_Canvas.Width() - 2 * a_Border;
  const int low = MarkX(a_Border, w, f_Levels.f_low_input[f_channel]);
  const int high = MarkX(a_Border, w, f_Levels.f_high_input[f_channel]);
  const double half = (high - low) / 2.0;
  const double mid = low + half;
  const double gamma = f_Levels.f_gamma[f_channel];
  // The gamma mark sits at mid + half·log10(1/gamma): gamma 1 puts it midway, 10 on the low mark
  // and 0.1 on the high mark. A gamma of 0 or below puts it on the high mark.
  const double logTerm = gamma > 0 ? std::log10(1.0 / gamma) : 1.0;
  const int gammaX = Round(mid + half * logTerm);
  // Positions are stored before the empty check, so they update even when nothing is drawn.
  f_slider_pos[0] = low;
  f_slider_pos[1] = gammaX;
  f_slider_pos[2] = high;
  if (a_Canvas.Empty()) return;
  DrawMark(a_Canvas, low, kMarkBlack);
  DrawMark(a_Canvas, gammaX, kMarkGray);
  DrawMark(a_Canvas, high, kMarkWhite);
}

void TGimpLevelsTool32::levels_output_area_expose(Bitmap32& a_Canvas, int32_t a_Border) {
  const int w = a_Canvas.Width() - 2 * a_Border;
  f_slider_pos[3] = MarkX(a_Border, w, f_Levels.f_low_output[f_channel]);
  f_slider_pos[4] = MarkX(a_Border, w, f_Levels.f_high_output[f_channel]);
  if (a_Canvas.Empty()) return;
  DrawMark(a_Canvas, f_slider_pos[3], kMarkBlack);
  DrawMark(a_Canvas, f_slider_pos[4], kMarkWhite);
}

// ---- Colour bar ------------------------------------------------------------

TGimpColorBar32::TGimpColorBar32() { Set_prty_Channel(0); }

void TGimpColorBar32::Set_prty_Channel(int32_t channel) {
  // The storage order is R, G, B, so channel 1 fills the first byte.
  f_Channel = channel;
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = uint8_t(i);
    switch (channel) {
      case 1:
        f_buf[i] = {v, 0, 0};
        break;
      case 2:
        f_buf[i] = {0, v, 0};
        break;
      case 3:
        f_buf[i] = {0, 0, v};
        break;
      case 0:
      case 4:
      case 5:
        f_buf[i] = {v, v, v};
        break;
      default:
        f_buf[i] = {0, 0, 0};
        break;
    }
  }
}

void TGimpColorBar32::gimp_color_bar_set_buffers(std::span<const uint8_t> a_blue, std::span<const uint8_t> a_green,
                                                 std::span<const uint8_t> a_red) {
  // A table shorter than 256 changes only the leading entries; the rest keep their earlier values.
  // The red span goes to the first byte and the blue span to the third.
  for (size_t i = 0; i < 256; ++i) {
    if (i < a_red.size()) f_buf[i][0] = a_red[i];
    if (i < a_green.size()) f_buf[i][1] = a_green[i];
    if (i < a_blue.size()) f_buf[i][2] = a_blue[i];
  }
}

uint32_t TGimpColorBar32::BufferColor(int32_t i) const {
  const auto& e = f_buf[size_t(gimp_clamp_int(i, 0, 255))];
  return Argb(255, e[0], e[1], e[2]);
}

void TGimpColorBar32::gimp_color_bar_expose(Bitmap32& a_dest) {
  if (a_dest.Empty()) return;
  const int width = a_dest.Width(), height = a_dest.Height();
  if (f_orientation == GTK_ORIENTATION_HORIZONTAL) {
    std::vector<uint32_t> row(static_cast<size_t>(width));
    // Column x shows entry x·256/width, computed in 64 bits; at width 512 each entry covers two
    // columns.
    for (int x = 0; x < width; ++x) row[size_t(x)] = BufferColor(int(int64_t(x) * 256 / width));
    // Once painted whole, later paints redo only the upper half.
    const int rows = f_Half_Process ? height / 2 : height;
    for (int y = 0; y < rows; ++y) std::copy(row.begin(), row.end(), a_dest.ScanLine(y));
    // From now on, horizontal paints fill only height/2 rows until Set_prty_Half_Process(false) is
    // called.
    f_Half_Process = true;
  } else {
    for (int y = 0; y < height; ++y) {
      // Vertical bars put entry 255 on the top row and run down toward entry 0; they repaint every
      // row and ignore f_Half_Process.
      const uint32_t c = BufferColor(255 - int(int64_t(y) * 256 / height));
      std::fill_n(a_dest.ScanLine(y), width, c);
    }
  }
}

}  // namespace idsnap
