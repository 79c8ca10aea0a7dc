/*
 * Builds the simulated camera's pictures by drawing pixels into an RGB canvas and encoding the
 * result. TestCardJpeg, ShotPicture and MakeLiveFrame all draw the same way: DrawBars paints
 * colour bars, DrawText lays a dark band with a blocky glyph font across the middle, and Encode
 * compresses the canvas with libjpeg-turbo. MakeLiveFrame also counts a four-channel histogram
 * over the canvas before encoding it. MinimalDng does not use the canvas: it writes a 16-bit Bayer
 * mosaic and wraps it in a TiffWriter with DNG tags.
 */
#include "remote/sdk/sim/sim_picture.h"

#include <turbojpeg.h>

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "remote/sdk/tiff_writer.h"

namespace remote::sim {

namespace {

// 3 x 5 glyphs, one row a byte, bit 2 the left column.
struct Glyph {
  // The character this glyph draws, compared with the upper-cased character of the text.
  char c;
  // Five rows from top to bottom; bit 2 is the left column, so 'A' row 0 = 2 lights only the
  // middle column.
  std::array<uint8_t, 5> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'#', {5, 7, 5, 7, 5}}, {'/', {1, 1, 2, 4, 4}}, {'.', {0, 0, 0, 0, 2}}, {':', {0, 2, 0, 2, 0}},
    {'-', {0, 0, 7, 0, 0}},
};

// Upper-cases the character and converts it to Latin-1; a character outside Latin-1 becomes 0,
// which matches no entry. Space is not in the table either, so both come back null and DrawText
// leaves a gap.
const Glyph* GlyphOf(QChar ch) {
  const char c = static_cast<char>(ch.toUpper().toLatin1());
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  // Clips the rectangle to the canvas, so a rectangle that is partly or wholly outside, or has
  // zero or negative size, writes only the pixels inside or none.
  void Fill(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
  }
};

// Bar width is a seventh of the canvas width, and at least 1 so narrow canvases never divide by
// zero. For example, width 700 gives bar 100; with shift 8 the pixel at x = 250 falls in (258 /
// 100) % 7 = bar 2, so raising the shift slides the bars left.
void DrawBars(Canvas& canvas, int shift) {
  static constexpr uint8_t kBars[7][3] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                          {192, 0, 192},   {192, 0, 0},   {0, 0, 192}};
  const int bar = std::max(1, canvas.width / 7);
  for (int x = 0; x < canvas.width; ++x) {
    const auto& c = kBars[((x + shift) / bar) % 7];
    canvas.Fill(x, 0, 1, canvas.height, c[0], c[1], c[2]);
  }
}

void DrawText(Canvas& canvas, const QString& text) {
  // Cells of 4 x 6 dots on a dark band across the middle, scaled so the text
  // fills at most the width.
  const int cells = std::max<int>(1, static_cast<int>(text.size()));
  // The dot size is the largest that fits both ways. Each character takes 4 dots across, plus one
  // dot of margin on each side, and the band height allows 16 dots. Example: 10 characters on 1200
  // x 800 gives min(1200 / 42, 800 / 16) = min(28, 50) = 28.
  const int dot = std::max(1, std::min(canvas.width / (cells * 4 + 2), canvas.height / 16));
  // The band is 8 dots tall: a dot of margin, five glyph rows, and two dots below.
  const int bandHeight = dot * 8;
  const int y0 = (canvas.height - bandHeight) / 2;
  canvas.Fill(0, y0, canvas.width, bandHeight, 16, 16, 16);
  for (int i = 0; i < text.size(); ++i) {
    const Glyph* g = GlyphOf(text[i]);
    if (!g) continue;
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g->rows[row] & (4 >> col))
          canvas.Fill(dot * (1 + i * 4 + col), y0 + dot * (1 + row), dot, dot, 255, 255, 255);
  }
}

// Returns an empty array when no compressor can be created or compression fails. Pitch 0 lets
// turbojpeg take the row length as width times 3. The picture uses 4:2:0 subsampling and the fast
// DCT.
QByteArray Encode(const Canvas& canvas, int quality) {
  tjhandle handle = tjInitCompress();
  if (!handle) return {};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle, canvas.rgb.data(), canvas.width, 0, canvas.height, TJPF_RGB, &out, &size,
                             TJSAMP_420, quality, TJFLAG_FASTDCT);
  QByteArray bytes;
  if (rc == 0) bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  tjFree(out);
  tjDestroy(handle);
  return bytes;
}

Canvas MakeCanvas(int width, int height) {
  Canvas canvas{width, height, {}};
  canvas.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  return canvas;
}

}  // namespace

QByteArray TestCardJpeg(int width, int height, const QString& text, int quality) {
  // A zero or negative size gives an empty picture instead of an empty canvas.
  if (width < 1 || height < 1) return {};
  Canvas canvas = MakeCanvas(width, height);
  DrawBars(canvas, 0);
  DrawText(canvas, text);
  return Encode(canvas, quality);
}

QByteArray ShotPicture(const QByteArray& scenarioPicture, int width, int height, int shot, const QString& settings) {
  if (!scenarioPicture.isEmpty()) return scenarioPicture;
  // The shot number is padded to four digits, so shot 7 with settings "TV 0X6B" draws "#0007 TV
  // 0X6B".
  return TestCardJpeg(width > 0 ? width : 1200, height > 0 ? height : 800,
                      QStringLiteral("#%1 ").arg(shot, 4, 10, QLatin1Char('0')) + settings);
}

LiveFrame MakeLiveFrame(int width, int height, int n) {
  width = width > 0 ? width : 960;
  height = height > 0 ? height : 640;
  Canvas canvas = MakeCanvas(width, height);
  // Each frame moves the bars 8 pixels further, so consecutive frames differ in their pixels.
  DrawBars(canvas, n * 8);
  DrawText(canvas, QStringLiteral("LV %1").arg(n));
  LiveFrame frame;
  frame.histogram.assign(1024, 0);
  // The i + 2 bound keeps each read of three bytes inside the buffer.
  for (size_t i = 0; i + 2 < canvas.rgb.size(); i += 3) {
    const uint8_t r = canvas.rgb[i], g = canvas.rgb[i + 1], b = canvas.rgb[i + 2];
    // Luminance uses the 0.299 / 0.587 / 0.114 weights in thousandths. White gives (255 * 1000) /
    // 1000 = 255, so the largest index is 255 * 4 + 3 = 1023, which still fits the 1024 entries.
    const int y = (r * 299 + g * 587 + b * 114) / 1000;
    ++frame.histogram[static_cast<size_t>(y) * 4];
    ++frame.histogram[static_cast<size_t>(r) * 4 + 1];
    ++frame.histogram[static_cast<size_t>(g) * 4 + 2];
    ++frame.histogram[static_cast<size_t>(b) * 4 + 3];
  }
  frame.jpeg = Encode(canvas, 75);
  return frame;
}

QByteArray LiveViewFrameJpeg(int width, int height, int n) { return MakeLiveFrame(width, height, n).jpeg; }

QByteArray MinimalDng(int width, int height) {
  // Rounds each side down to even, with a minimum of 2, so the 2 x 2 colour pattern tiles whole.
  // For example, 7 becomes 6 and 1 becomes 2.
  width = std::max(2, width & ~1);
  height = std::max(2, height & ~1);
  // Colour bars on an RGGB mosaic, 12-bit values in 16-bit words.
  static constexpr uint16_t kBars[7][3] = {{3000, 3000, 3000}, {3000, 3000, 200}, {200, 3000, 3000}, {200, 3000, 200},
                                           {3000, 200, 3000},  {3000, 200, 200},  {200, 200, 3000}};
  QByteArray data(static_cast<qsizetype>(width) * height * 2, '\0');
  auto* words = reinterpret_cast<uchar*>(data.data());
  const int bar = std::max(1, width / 7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The min clamps the columns left over after seven whole bars into the last bar. For
      // example, width 1200 gives bar 171, and x = 1197 gives 7, which becomes 6.
      const auto& c = kBars[std::min(6, x / bar)];
      // Chooses the mosaic channel from the row and column parity: even rows alternate 0 and 1,
      // odd rows alternate 1 and 2. This is the same 0, 1, 1, 2 pattern written under tag 33422.
      const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
      qToLittleEndian<uint16_t>(c[channel], words + (static_cast<size_t>(y) * width + x) * 2);
    }
  sdk::TiffWriter tiff;
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  tiff.Add(254, sdk::TiffWriter::kLong, {0});
  tiff.Add(256, sdk::TiffWriter::kLong, {w});
  tiff.Add(257, sdk::TiffWriter::kLong, {h});
  tiff.Add(258, sdk::TiffWriter::kShort, {16});
  tiff.Add(259, sdk::TiffWriter::kShort, {1});
  tiff.Add(262, sdk::TiffWriter::kShort, {32803});
  tiff.AddText(271, "Canon");
  tiff.AddText(272, "Simulated EOS");
  tiff.Add(273, sdk::TiffWriter::kLong, {0});
  tiff.Add(274, sdk::TiffWriter::kShort, {1});
  tiff.Add(277, sdk::TiffWriter::kShort, {1});
  tiff.Add(278, sdk::TiffWriter::kLong, {h});
  // The strip's byte count is the whole pixel buffer, one strip of h rows as tag 278 says,
  // starting at the offset TiffWriter::Write is handed.
  tiff.Add(279, sdk::TiffWriter::kLong, {static_cast<uint32_t>(data.size())});
  tiff.Add(284, sdk::TiffWriter::kShort, {1});
  tiff.Add(33421, sdk::TiffWriter::kShort, {2, 2});
  tiff.Add(33422, sdk::TiffWriter::kByte, {0, 1, 1, 2});
  tiff.Add(50706, sdk::TiffWriter::kByte, {1, 4, 0, 0});
  tiff.AddText(50708, "Simulated EOS");
  tiff.Add(50717, sdk::TiffWriter::kLong, {4095});
  // An sRGB-like matrix (XYZ to camera) in ten-thousandths.
  const int32_t matrix[9] = {32404, -15371, -4985, -9692, 18760, 415, 556, -2040, 10572};
  std::vector<uint32_t> rationals;
  for (int32_t m : matrix) {
    // Negative entries keep their two's-complement bits in the uint32, which the signed-rational
    // type reads back as negative.
    rationals.push_back(static_cast<uint32_t>(m));
    rationals.push_back(10000);
  }
  tiff.Add(50721, sdk::TiffWriter::kSRational, rationals);
  tiff.Add(50728, sdk::TiffWriter::kRational, {1, 2, 1, 1, 2, 3});
  tiff.Add(50778, sdk::TiffWriter::kShort, {21});
  return tiff.Write(data);
}

}  // namespace remote::sim
