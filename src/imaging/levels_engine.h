// The levels engine of the levels adjustment, after the GIMP levels tool:
// five channels (0 value, 1 red, 2 green, 3 blue, 4 alpha) each with an input
// range, a gamma and an output range; the histogram and automatic stretch;
// the black, grey and white pickers; the lookup tables that apply the result;
// and the pictures of the levels panel (histogram, colour bars, slider marks).
// Histogram queries also know channel 5, the sum of red, green and blue.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/bitmap32.h"

namespace idsnap {

// ---- Lookup tables -------------------------------------------------------

using GimpLutTable = std::array<uint8_t, 256>;

struct TGimpLut {
  std::vector<GimpLutTable> luts;  // nchannels tables
  int32_t nchannels = 0;
};

// Sizes destination like source (the two may be the same bitmap) and maps
// red through table 0, green through 1, blue through 2; alpha unchanged. A
// table the lut lacks maps its channel to itself.
void gimp_lut_apply(const TGimpLut& lut, const Bitmap32& source, Bitmap32& destination);
void gimp_lut_release(TGimpLut& lut);

// ---- Small helpers ---------------------------------------------------------

int32_t gimp_clamp_int(int32_t value, int32_t low, int32_t high);
double gimp_clamp_double(double value, double low, double high);
// Rounded (halves to even), then clamped.
int32_t gimp_round_clamp(double value, int32_t low, int32_t high);
// 0.30 r + 0.59 g + 0.11 b
double gimp_rgb_gray_value(uint8_t r, uint8_t g, uint8_t b);

struct GimpRGB {
  double r = 0, g = 0, b = 0;
};
void gimp_rgb_assign(GimpRGB& rgb, double r, double g, double b);

// The value of channel 0..5 of a colour 0xAARRGGBB: 0 max(R, G, B), 1 R, 2 G,
// 3 B, 4 alpha, 5 min(R, G, B); anything else 0.
int32_t gimp_color_channel_value(uint32_t color, int32_t channel);

// ---- Histogram -------------------------------------------------------------

enum TGimpHistogramScale { GIMP_HISTOGRAM_SCALE_LINEAR, GIMP_HISTOGRAM_SCALE_LOGARITHMIC };

class TGimpHistogram32 {
 public:
  TGimpHistogram32();  // 256 × 256 map, linear scale, no channels yet

  // Four channels: 0 the count of max(R, G, B), then red, green, blue.
  void gimp_histogram_calculate(const Bitmap32& a_region);
  // 0 for a bin outside 0..255 or a channel the histogram lacks; 5 sums 1..3.
  double gimp_histogram_get_value(int32_t a_channel, int32_t a_bin) const;
  // Sum of bins a_start..a_end after clamping both to 0..255.
  double gimp_histogram_get_count(int32_t a_channel, int32_t a_start, int32_t a_end) const;
  // Draws the channel into the map (background, then one line per column).
  void gimp_histogram_view_expose(int32_t a_channel);

  const Bitmap32& prty_HistogramMap() const { return f_HistogramMap; }
  Bitmap32& prty_HistogramMap() { return f_HistogramMap; }
  uint32_t prty_LineColor() const { return f_LineColor; }
  void Set_prty_LineColor(uint32_t color) { f_LineColor = color; }
  uint32_t prty_BackgroundColor() const { return f_BackgroundColor; }
  void Set_prty_BackgroundColor(uint32_t color) { f_BackgroundColor = color; }
  TGimpHistogramScale prty_scale() const { return f_scale; }
  void Set_prty_scale(TGimpHistogramScale scale) { f_scale = scale; }
  int32_t n_channels() const { return f_n_channels; }

 private:
  Bitmap32 f_HistogramMap;
  uint32_t f_LineColor = 0xFFBFBFBFu;
  uint32_t f_BackgroundColor = 0xFFFFFFFFu;
  TGimpHistogramScale f_scale = GIMP_HISTOGRAM_SCALE_LINEAR;
  std::vector<std::array<double, 256>> f_values;
  int32_t f_n_channels = 0;
};

// ---- Levels ----------------------------------------------------------------

enum TLevelsActivePicker { lapNone, lapBlack, lapGray, lapWhite };

// Plain data plus the computations; callers read and write the fields.
class TLevels {
 public:
  static constexpr int kChannels = 5;

  TLevels() { levels_init(); }

  void levels_init();  // every channel reset
  void levels_channel_reset(int32_t a_channel);
  // Colour: resets channel 0 and stretches 1, 2, 3; grey: stretches 0.
  void levels_stretch(const TGimpHistogram32& a_hist, bool a_is_color);
  // Black, grey or white point of one channel from a colour 0xAARRGGBB.
  void levels_adjust_by_colors(int32_t a_channel, TLevelsActivePicker a_ActivePicker, uint32_t a_color);
  // Fills f_input (the colour bar's input curves).
  void levels_calculate_transfers();
  // a_value in 0..1 through the colour channel's levels, then the value
  // levels (not for the alpha of a 2- or 4-channel picture).
  double levels_lut_func(int32_t a_n_channels, int32_t a_channel, double a_value) const;

  std::array<double, kChannels> f_gamma{};
  std::array<int32_t, kChannels> f_low_input{};
  std::array<int32_t, kChannels> f_high_input{};
  std::array<int32_t, kChannels> f_low_output{};
  std::array<int32_t, kChannels> f_high_output{};
  std::array<GimpLutTable, kChannels> f_input{};

 private:
  void StretchChannel(const TGimpHistogram32& hist, int32_t channel);
  double Transfer(int32_t j, double x) const;
};

// The three tables (red, green, blue) of levels on a colour picture:
// entry = Trunc(clamp(levels_lut_func(3, c, i / 255) × 255 + 0.5, 0, 255)),
// so default levels are the identity.
void LevelsLutSetup(const TLevels& levels, TGimpLut& lut, int32_t nchannels = 3);
// Applies levels to the bitmap in place (red, green, blue; alpha kept). What
// the levels adjustment renders with; the same tables as the tool's map.
void ApplyLevelsToBitmap(Bitmap32& bitmap, const TLevels& levels);

// ---- Levels tool -----------------------------------------------------------

class TGimpLevelsTool32 {
 public:
  explicit TGimpLevelsTool32(const Bitmap32& a_Source);  // keeps a copy

  void Gimp_Levels_Tool_LUT_Setup(int32_t a_nchannels);
  // Builds the three tables and maps the kept copy into a_dest.
  void gimp_levels_tool_map(Bitmap32& a_dest);
  void gimp_levels_tool_reset();     // all channels
  void gimp_levels_channel_reset();  // the current channel
  void gimp_levels_stretch(const TGimpHistogram32& a_hist);
  // Resets the picked quantity of channel 0, then applies the active picker
  // to channels 1, 2 and 3 (channel 0 alone on a grey picture).
  void gimp_levels_tool_color_picked(uint32_t a_color);
  void gimp_levels_calculate_transfers();
  // Slider marks drawn at the top-left of the canvas strip (tips at y 12) for
  // the current channel; they also set f_slider_pos (low input, gamma, high
  // input, low output, high output, in pixels of the canvas).
  void levels_input_area_expose(Bitmap32& a_Canvas, int32_t a_Border);
  void levels_output_area_expose(Bitmap32& a_Canvas, int32_t a_Border);

  int32_t prty_Channel() const { return f_channel; }
  void Set_prty_Channel(int32_t channel) { f_channel = gimp_clamp_int(channel, 0, TLevels::kChannels - 1); }
  bool prty_Color() const { return f_color; }
  int32_t prty_Active_Slider() const { return f_active_slider; }
  void Set_prty_Active_Slider(int32_t slider) { f_active_slider = slider; }
  TLevelsActivePicker prty_Active_Picker() const { return f_active_picker; }
  void Set_prty_Active_Picker(TLevelsActivePicker picker) { f_active_picker = picker; }

  // Values of the current channel.
  double prty_Levels_Gamma() const { return f_Levels.f_gamma[f_channel]; }
  void Set_prty_Levels_Gamma(double v) { f_Levels.f_gamma[f_channel] = v; }
  int32_t prty_Levels_Low_Input() const { return f_Levels.f_low_input[f_channel]; }
  void Set_prty_Levels_Low_Input(int32_t v) { f_Levels.f_low_input[f_channel] = v; }
  int32_t prty_Levels_High_Input() const { return f_Levels.f_high_input[f_channel]; }
  void Set_prty_Levels_High_Input(int32_t v) { f_Levels.f_high_input[f_channel] = v; }
  int32_t prty_Levels_Low_Output() const { return f_Levels.f_low_output[f_channel]; }
  void Set_prty_Levels_Low_Output(int32_t v) { f_Levels.f_low_output[f_channel] = v; }
  int32_t prty_Levels_High_Output() const { return f_Levels.f_high_output[f_channel]; }
  void Set_prty_Levels_High_Output(int32_t v) { f_Levels.f_high_output[f_channel] = v; }

  // All five channels, for copying levels in and out whole.
  TLevels& Levels() { return f_Levels; }
  const TLevels& Levels() const { return f_Levels; }
  const TGimpLut& Lut() const { return f_lut; }
  const Bitmap32& SourceBmp() const { return f_SourceBmp; }
  const std::array<int32_t, 5>& SliderPos() const { return f_slider_pos; }

 private:
  TGimpLut f_lut;
  bool f_color = true;  // Bitmap32 pictures are always colour
  int32_t f_channel = 0;
  Bitmap32 f_SourceBmp;
  int32_t f_active_slider = 0;
  TLevelsActivePicker f_active_picker = lapNone;
  TLevels f_Levels;
  std::array<int32_t, 5> f_slider_pos{};
};

// ---- Colour bar ------------------------------------------------------------

enum TGtkOrientation { GTK_ORIENTATION_HORIZONTAL, GTK_ORIENTATION_VERTICAL };

class TGimpColorBar32 {
 public:
  TGimpColorBar32();  // channel 0 (a grey ramp), horizontal

  int32_t prty_Channel() const { return f_Channel; }
  // Fills the buffer with a ramp of the channel's colour: 1 red, 2 green,
  // 3 blue, 0, 4, 5 white; anything else black.
  void Set_prty_Channel(int32_t channel);
  TGtkOrientation prty_orientation() const { return f_orientation; }
  void Set_prty_orientation(TGtkOrientation orientation) { f_orientation = orientation; }
  bool prty_Half_Process() const { return f_Half_Process; }
  void Set_prty_Half_Process(bool half) { f_Half_Process = half; }

  // Replaces the buffer by the given tables (up to 256 entries each).
  void gimp_color_bar_set_buffers(std::span<const uint8_t> a_blue, std::span<const uint8_t> a_green,
                                  std::span<const uint8_t> a_red);
  // Paints the buffer into the bitmap at its present size.
  void gimp_color_bar_expose(Bitmap32& a_dest);

  // Entry i as 0xFFRRGGBB.
  uint32_t BufferColor(int32_t i) const;

 private:
  bool f_Half_Process = false;
  int32_t f_Channel = 0;
  TGtkOrientation f_orientation = GTK_ORIENTATION_HORIZONTAL;
  std::array<std::array<uint8_t, 3>, 256> f_buf{};  // R, G, B
};

}  // namespace idsnap
