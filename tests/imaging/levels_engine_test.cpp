/*
 * Checks the levels engine: TLevels holds per-channel input range, gamma and output range, with
 * channel 0 the value channel and 1 to 3 red, green and blue; LevelsLutSetup turns it into a
 * three-table lookup that ApplyLevelsToBitmap or gimp_lut_apply maps pixels through, and
 * levels_stretch derives input ranges from a TGimpHistogram32. TGimpLevelsTool32 wraps a source
 * copy with pickers and slider drawing, and TGimpColorBar32 paints ramps or transfer curves. Cases
 * compare identity defaults, threshold tables, stretch clipping, histogram counts and drawing,
 * picker results, rounding helpers and slider marks with hand-computed values.
 */
#include "imaging/levels_engine.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "test_support.h"

namespace idsnap {
namespace {

// Every level in every colour channel once, alpha varying.
Bitmap32 AllLevels() {
  // Row 0 has red rising, green falling and blue at half speed with alpha rising; row 1 reverses
  // red and green; row 2 keeps alpha 7 with blue falling, so every colour channel sees all 256
  // levels.
  Bitmap32 b(256, 3);
  for (uint32_t v = 0; v < 256; ++v) {
    b.SetPixel(int(v), 0, Argb(v, v, 255 - v, v / 2));
    b.SetPixel(int(v), 1, Argb(255 - v, 255 - v, v, v));
    b.SetPixel(int(v), 2, Argb(7, v / 3, v / 2, 255 - v));
  }
  return b;
}

Bitmap32 Flat(int w, int h, uint32_t c) {
  Bitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// Default levels give three tables whose entries equal their index, so applying them leaves a
// synthetic and a real picture bit-identical, alpha included.
TEST(LevelsEngineTest, DefaultLevelsAreTheIdentity) {
  const TLevels levels;
  TGimpLut lut;
  LevelsLutSetup(levels, lut);
  ASSERT_EQ(lut.nchannels, 3);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lut.luts[c][i], i) << "channel " << c;

  for (const Bitmap32& picture : {AllLevels(), Bitmap32(QImage(test::TestPicture("astronaut.png")))}) {
    ASSERT_FALSE(picture.Empty());
    Bitmap32 b = picture;
    ApplyLevelsToBitmap(b, levels);
    EXPECT_EQ(b, picture);
  }
}

// Each case sets one channel's range and gamma and reads back the red level of a flat bitmap whose
// alpha 99 must survive; reversed outputs send 55 to 255 − 55 = 200, value levels act on red too,
// and green levels leave red at 77.
TEST(LevelsEngineTest, TablesFollowInputsGammaAndOutputs) {
  struct Case {
    const char* what;
    int channel, lowIn, highIn, lowOut, highOut;
    double gamma;
    int in, out;  // red level in, red level out
  };
  const Case cases[] = {
      {"input range stretches", 1, 50, 250, 0, 255, 1.0, 151, 129},  // 101/200 · 255 = 128.8
      {"below the low input is black", 1, 50, 250, 0, 255, 1.0, 20, 0},
      {"above the high input is white", 1, 50, 250, 0, 255, 1.0, 251, 255},
      {"output range compresses", 1, 0, 255, 100, 200, 1.0, 255, 200},
      {"reversed outputs invert", 1, 0, 255, 255, 0, 1.0, 55, 200},
      {"gamma 2 lifts mid-grey", 1, 0, 255, 0, 255, 2.0, 64, 128},  // 255 · (64/255)^0.5 = 127.75
      {"value levels follow colour levels", 0, 0, 255, 0, 127, 1.0, 255, 127},
      {"green levels leave red alone", 2, 100, 110, 0, 255, 1.0, 77, 77},
  };
  for (const Case& c : cases) {
    TLevels levels;
    levels.f_low_input[c.channel] = c.lowIn;
    levels.f_high_input[c.channel] = c.highIn;
    levels.f_low_output[c.channel] = c.lowOut;
    levels.f_high_output[c.channel] = c.highOut;
    levels.f_gamma[c.channel] = c.gamma;
    Bitmap32 b = Flat(2, 2, Argb(99, uint32_t(c.in), 30, 30));
    ApplyLevelsToBitmap(b, levels);
    EXPECT_EQ(int(RedOf(b.Pixel(1, 1))), c.out) << c.what;
    EXPECT_EQ(AlphaOf(b.Pixel(1, 1)), 99u) << c.what;
  }

  // Colour levels run first, then the value levels on their result.
  TLevels both;
  both.f_high_input[1] = 127;  // red doubles
  both.f_gamma[0] = 0.5;       // then the value curve squares
  TGimpLut lut;
  LevelsLutSetup(both, lut);
  EXPECT_EQ(lut.luts[0][100], 158);  // 255 · (100/127)² = 158.1
}

// A channel of one level is stretched into a threshold at that level.
TEST(LevelsEngineTest, StretchOfOneLevelIsAThreshold) {
  for (int v : {1, 77, 254}) {
    TGimpHistogram32 hist;
    // A flat bitmap puts all 100 pixels in bin v of each colour channel.
    hist.gimp_histogram_calculate(Flat(10, 10, Argb(255, uint32_t(v), uint32_t(v), uint32_t(v))));
    TLevels levels;
    levels.f_gamma[0] = 3;  // reset by the colour stretch
    // The stretch sets low and high input to v in each colour channel and resets the value gamma
    // to 1; the table then sends levels up to v to 0 and those above to 255.
    levels.levels_stretch(hist, true);
    EXPECT_EQ(levels.f_gamma[0], 1.0);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(levels.f_low_input[c], v) << v;
      EXPECT_EQ(levels.f_high_input[c], v) << v;
    }
    TGimpLut lut;
    LevelsLutSetup(levels, lut);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lut.luts[0][i], i <= v ? 0 : 255) << "level " << v << " entry " << i;
  }
}

TEST(LevelsEngineTest, StretchClipsAboutSixPerMilleAtEachEnd) {
  Bitmap32 ramp(256, 40);  // red: every level 40 times; green: all 128; blue: all 0
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 256; ++x) ramp.SetPixel(x, y, Argb(255, uint32_t(x), 128, 0));
  TGimpHistogram32 hist;
  hist.gimp_histogram_calculate(ramp);
  TLevels levels;
  levels.levels_stretch(hist, true);
  // One bin is 0.39 %, two 0.78 %: the share nearest 0.6 % is two bins.
  EXPECT_EQ(levels.f_low_input[1], 2);
  EXPECT_EQ(levels.f_high_input[1], 253);
  // Green holds one level, so both its ends find 128.
  EXPECT_EQ(levels.f_low_input[2], 128);
  EXPECT_EQ(levels.f_high_input[2], 128);
  EXPECT_EQ(levels.f_high_input[3], 0);  // all at 0: the high end finds 0

  // An empty histogram gives 0 at both ends of the value channel.
  levels.levels_stretch(TGimpHistogram32(), false);  // nothing counted
  EXPECT_EQ(levels.f_low_input[0], 0);
  EXPECT_EQ(levels.f_high_input[0], 0);
}

// Channel 0 counts the largest of red, green and blue per pixel, 1 to 3 the colours, and channel 5
// all three colours together, so its total is 3 pixels × 3 = 9. Alpha is not counted, while the
// colours of the fully transparent first pixel still are.
TEST(LevelsEngineTest, HistogramCountsAndQueries) {
  Bitmap32 b(3, 1);
  b.SetPixel(0, 0, Argb(0, 10, 20, 30));
  b.SetPixel(1, 0, Argb(255, 255, 20, 0));
  b.SetPixel(2, 0, Argb(255, 10, 200, 255));
  TGimpHistogram32 hist;
  hist.gimp_histogram_calculate(b);
  EXPECT_EQ(hist.n_channels(), 4);
  EXPECT_EQ(hist.gimp_histogram_get_value(0, 30), 1);   // max of the first
  EXPECT_EQ(hist.gimp_histogram_get_value(0, 255), 2);  // max of the others
  EXPECT_EQ(hist.gimp_histogram_get_value(1, 10), 2);
  EXPECT_EQ(hist.gimp_histogram_get_value(2, 20), 2);
  EXPECT_EQ(hist.gimp_histogram_get_value(5, 20), 2);
  EXPECT_EQ(hist.gimp_histogram_get_value(5, 255), 2);  // red and blue
  EXPECT_EQ(hist.gimp_histogram_get_count(1, 0, 255), 3);
  EXPECT_EQ(hist.gimp_histogram_get_count(5, 0, 255), 9);
  // Ranges are clamped to 0 to 255, and a start past the end counts nothing.
  EXPECT_EQ(hist.gimp_histogram_get_count(1, 300, 400), 1);  // bin 255 only
  EXPECT_EQ(hist.gimp_histogram_get_count(1, -5, 10), 2);
  EXPECT_EQ(hist.gimp_histogram_get_count(1, 11, 10), 0);
  EXPECT_EQ(hist.gimp_histogram_get_count(4, 0, 255), 0);  // no alpha channel
  EXPECT_EQ(hist.gimp_histogram_get_count(9, 0, 255), 0);
}

// Red bins hold 3 at level 0 and 1 at level 200. On the linear scale the fullest bin fills all 256
// rows and bin 200 a third, 255 / 3 = 85 rows above the bottom row, so row 170 is drawn and 169 is
// not.
TEST(LevelsEngineTest, HistogramPictureDrawsOneLinePerColumn) {
  Bitmap32 b(4, 1);
  b.SetPixel(0, 0, Argb(255, 0, 0, 0));
  b.SetPixel(1, 0, Argb(255, 0, 0, 0));
  b.SetPixel(2, 0, Argb(255, 0, 0, 0));
  b.SetPixel(3, 0, Argb(255, 200, 0, 0));
  TGimpHistogram32 hist;
  hist.Set_prty_LineColor(0xFF000000u);
  hist.gimp_histogram_calculate(b);
  hist.gimp_histogram_view_expose(1);
  const Bitmap32& map = hist.prty_HistogramMap();
  ASSERT_EQ(map.Width(), 256);
  EXPECT_EQ(map.Pixel(0, 0), 0xFF000000u);      // the fullest bin reaches the top
  EXPECT_EQ(map.Pixel(200, 255), 0xFF000000u);  // a third of it
  EXPECT_EQ(map.Pixel(200, 255 - 85), 0xFF000000u);
  EXPECT_EQ(map.Pixel(200, 255 - 86), 0xFFFFFFFFu);
  EXPECT_EQ(map.Pixel(100, 255), 0xFFFFFFFFu);  // empty bins draw nothing

  hist.Set_prty_scale(GIMP_HISTOGRAM_SCALE_LOGARITHMIC);  // ln 3 → 1, ln 1 = 0
  hist.gimp_histogram_view_expose(1);
  EXPECT_EQ(map.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(map.Pixel(200, 255), 0xFF000000u);
  // On the log scale bin 200 keeps only the bottom row.
  EXPECT_EQ(map.Pixel(200, 254), 0xFFFFFFFFu);
}

// The black picker resets the value channel's low input to 0 and sets each colour channel's low
// input to the picked colour's level; the white picker does the same for the high inputs.
TEST(LevelsEngineTest, PickersSetPointsPerChannel) {
  const uint32_t color = Argb(255, 100, 150, 210);
  TGimpLevelsTool32 tool(Flat(2, 2, color));
  tool.Levels().f_low_input[0] = 40;
  tool.Set_prty_Active_Picker(lapBlack);
  tool.gimp_levels_tool_color_picked(color);
  EXPECT_EQ(tool.Levels().f_low_input[0], 0);  // value channel reset first
  EXPECT_EQ(tool.Levels().f_low_input[1], 100);
  EXPECT_EQ(tool.Levels().f_low_input[2], 150);
  EXPECT_EQ(tool.Levels().f_low_input[3], 210);

  tool.gimp_levels_tool_reset();
  tool.Set_prty_Active_Picker(lapWhite);
  tool.gimp_levels_tool_color_picked(color);
  EXPECT_EQ(tool.Levels().f_high_input[1], 100);
  EXPECT_EQ(tool.Levels().f_high_input[3], 210);

  // The grey picker bends each channel so the picked colour becomes its
  // lightness: round(0.30 · 100 + 0.59 · 150 + 0.11 · 210) = 142.
  tool.gimp_levels_tool_reset();
  tool.Set_prty_Active_Picker(lapGray);
  tool.gimp_levels_tool_color_picked(color);
  Bitmap32 out;
  tool.gimp_levels_tool_map(out);
  const uint32_t p = out.Pixel(0, 0);
  EXPECT_EQ(RedOf(p), 142u);
  EXPECT_EQ(GreenOf(p), 142u);
  EXPECT_EQ(BlueOf(p), 142u);
}

// Each case starts from gamma 1.7 everywhere; a lightness of 0, or one at or below the low input,
// leaves every gamma untouched.
TEST(LevelsEngineTest, GreyPickerIgnoresUnusableColours) {
  struct Case {
    const char* what;
    uint32_t color;
    int lowInput;
  };
  const Case cases[] = {
      {"lightness 0", Argb(255, 0, 0, 0), 0},
      {"below the low input", Argb(255, 30, 30, 30), 50},
      {"at the low input (ln 0)", Argb(255, 50, 50, 50), 50},
  };
  for (const Case& c : cases) {
    TLevels levels;
    for (int ch = 0; ch < 5; ++ch) {
      levels.f_gamma[ch] = 1.7;
      levels.f_low_input[ch] = c.lowInput;
    }
    for (int ch = 1; ch <= 3; ++ch) levels.levels_adjust_by_colors(ch, lapGray, c.color);
    for (int ch = 1; ch <= 3; ++ch) EXPECT_EQ(levels.f_gamma[ch], 1.7) << c.what;
  }
  // With low and high input equal the grey picker keeps the default gamma of 1.
  TLevels flat;  // an empty input range
  flat.f_low_input[1] = flat.f_high_input[1] = 90;
  flat.levels_adjust_by_colors(1, lapGray, Argb(255, 200, 200, 200));
  EXPECT_EQ(flat.f_gamma[1], 1.0);
}

TEST(LevelsEngineTest, ChannelValuesOfAColour) {
  const uint32_t c = Argb(9, 40, 200, 70);
  // Channel 0 gives the largest colour, 1 to 4 red, green, blue and alpha, and for this colour
  // channel 5 gives 40 and channel 6 gives 0.
  const int expected[] = {200, 40, 200, 70, 9, 40, 0};
  for (int ch = 0; ch <= 6; ++ch) EXPECT_EQ(gimp_color_channel_value(c, ch), expected[ch]) << ch;
  // (value, low, high), rounded halves to even before the clamp.
  EXPECT_EQ(gimp_round_clamp(140.5, 0, 255), 140);
  EXPECT_EQ(gimp_round_clamp(300.0, 0, 255), 255);
  EXPECT_EQ(gimp_round_clamp(-0.6, 0, 255), 0);
  EXPECT_EQ(gimp_round_clamp(20.0, 10, 30), 20);
  // 0.30 · 100 + 0.59 · 150 + 0.11 · 200 = 140.5, returned unrounded.
  EXPECT_DOUBLE_EQ(gimp_rgb_gray_value(100, 150, 200), 140.5);
}

// Reversing the output range of channel 2 inverts only green in the mapped copy while the tool's
// own source stays equal to the photo; the same table applied in place through gimp_lut_apply must
// give identical pixels, and releasing it leaves no channels.
TEST(LevelsEngineTest, ToolMapsItsCopyAndLeavesTheSourceAlone) {
  const Bitmap32 photo(QImage(test::TestPicture("coffee.png")));
  ASSERT_FALSE(photo.Empty());
  Bitmap32 target = photo;  // shares pixels with the tool's copy until written
  TGimpLevelsTool32 tool(photo);
  tool.Set_prty_Channel(2);
  tool.Set_prty_Levels_Low_Output(255);
  tool.Set_prty_Levels_High_Output(0);
  EXPECT_EQ(tool.Levels().f_low_output[2], 255);
  tool.gimp_levels_tool_map(target);
  EXPECT_EQ(tool.SourceBmp(), photo);
  ASSERT_EQ(target.Width(), photo.Width());
  for (int y = 0; y < photo.Height(); y += 37)
    for (int x = 0; x < photo.Width(); x += 41) {
      const uint32_t s = photo.Pixel(x, y), d = target.Pixel(x, y);
      ASSERT_EQ(d, Argb(AlphaOf(s), RedOf(s), 255 - GreenOf(s), BlueOf(s))) << x << "," << y;
    }

  // In place, through the shared routine.
  TGimpLut lut;
  LevelsLutSetup(tool.Levels(), lut);
  Bitmap32 same = photo;
  gimp_lut_apply(lut, same, same);
  EXPECT_EQ(same, target);
  gimp_lut_release(lut);
  EXPECT_EQ(lut.nchannels, 0);
}

// The transfer is 0 up to the low input and 255 from the high input on; between them the gamma
// shapes the rise.
TEST(LevelsEngineTest, InputTransfersClampToTheInputRange) {
  TLevels levels;
  levels.f_low_input[3] = 100;
  levels.f_high_input[3] = 200;
  levels.f_gamma[3] = 0.5;
  levels.levels_calculate_transfers();
  EXPECT_EQ(levels.f_input[3][0], 0);
  EXPECT_EQ(levels.f_input[3][100], 0);
  EXPECT_EQ(levels.f_input[3][150], 64);  // 0.5² · 255 = 63.75, + 0.5 → 64
  EXPECT_EQ(levels.f_input[3][200], 255);
  EXPECT_EQ(levels.f_input[3][255], 255);

  // Default levels: the bar shows every level as it is (a second rounding
  // moved odd levels one step up).
  TLevels neutral;
  neutral.levels_calculate_transfers();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(neutral.f_input[0][i], i) << i;
}

// The canvas leaves 256 pixels inside a 3-pixel border, so the low mark sits at 3 and the high at
// 258; gamma 0.1 moves its mark onto the high one and 10 onto the low one, and an output low of
// 128 sits at 3 + 128 = 131.
TEST(LevelsEngineTest, SliderMarksSitOnTheirValues) {
  Bitmap32 canvas = Flat(262, 20, 0xFFC0C0C0u);  // 256 pixels between borders of 3
  TGimpLevelsTool32 tool(Flat(1, 1, 0xFF000000u));
  struct Case {
    double gamma;
    int gammaX;
  };
  // Midway at gamma 1 (130.5 rounds to even), at the high mark for 0.1, the low for 10.
  for (const Case c : {Case{1.0, 130}, Case{0.1, 258}, Case{10.0, 3}}) {
    tool.Set_prty_Levels_Gamma(c.gamma);
    tool.levels_input_area_expose(canvas, 3);
    EXPECT_EQ(tool.SliderPos()[0], 3);
    EXPECT_EQ(tool.SliderPos()[1], c.gammaX) << c.gamma;
    EXPECT_EQ(tool.SliderPos()[2], 258);  // 3 + 256 · 255 / 256
  }
  tool.Set_prty_Levels_Gamma(1.0);
  canvas.Clear(0xFFC0C0C0u);
  tool.levels_input_area_expose(canvas, 3);
  EXPECT_EQ(canvas.Pixel(3, 12), 0xFF000000u);    // tip outlined
  EXPECT_EQ(canvas.Pixel(130, 16), 0xFF808080u);  // grey fill
  EXPECT_EQ(canvas.Pixel(258, 16), 0xFFFFFFFFu);  // white fill
  EXPECT_EQ(canvas.Pixel(256, 16), 0xFF000000u);  // its outline
  EXPECT_EQ(canvas.Pixel(258, 11), 0xFFC0C0C0u);  // nothing above the tip

  tool.Set_prty_Levels_Low_Output(128);
  tool.levels_output_area_expose(canvas, 3);
  EXPECT_EQ(tool.SliderPos()[3], 131);
  EXPECT_EQ(tool.SliderPos()[4], 258);
}

// A 512-wide horizontal bar spreads the red ramp over two pixels per level, so x = 201 shows 100
// and x = 511 shows 255.
TEST(LevelsEngineTest, ColourBarPaintsRampsAndCurves) {
  TGimpColorBar32 bar;
  bar.Set_prty_Channel(1);
  Bitmap32 strip = Flat(512, 4, 0xFF123456u);
  bar.gimp_color_bar_expose(strip);
  EXPECT_EQ(strip.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(strip.Pixel(201, 3), Argb(255, 100, 0, 0));
  EXPECT_EQ(strip.Pixel(511, 3), Argb(255, 255, 0, 0));

  // After the first full paint only the upper half is painted again.
  bar.Set_prty_Channel(3);
  bar.gimp_color_bar_expose(strip);
  EXPECT_EQ(strip.Pixel(201, 1), Argb(255, 0, 0, 100));
  // Row 2 still holds the red from the first paint while row 1 shows the blue ramp.
  EXPECT_EQ(strip.Pixel(201, 2), Argb(255, 100, 0, 0));

  // Channel 6 paints black and channel 5 a grey ramp.
  bar.Set_prty_Channel(6);
  EXPECT_EQ(bar.BufferColor(200), 0xFF000000u);
  bar.Set_prty_Channel(5);
  EXPECT_EQ(bar.BufferColor(200), Argb(255, 200, 200, 200));

  TGimpLevelsTool32 tool(Flat(1, 1, 0xFF000000u));
  tool.Levels().f_low_input[0] = 128;
  tool.gimp_levels_calculate_transfers();
  const auto& curve = tool.Levels().f_input[0];
  bar.gimp_color_bar_set_buffers(curve, curve, curve);
  bar.Set_prty_orientation(GTK_ORIENTATION_VERTICAL);
  Bitmap32 column = Flat(3, 256, 0);
  // A vertical bar puts entry 255 at the top; with low input 128 the value curve is black at entry
  // 100.
  bar.gimp_color_bar_expose(column);
  EXPECT_EQ(column.Pixel(1, 0), 0xFFFFFFFFu);          // top is entry 255
  EXPECT_EQ(column.Pixel(1, 255 - 100), 0xFF000000u);  // below the low input
}

}  // namespace
}  // namespace idsnap
