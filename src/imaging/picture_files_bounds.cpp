// What a picture's header promises, checked against its data before a
// decoder runs: decoders that fill what is missing with black or grey would
// otherwise hand back a picture cut short as if it were whole.
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/exception.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

[[noreturn]] void CutShort(const char* format) {
  throw Exception(kGraphicError, QStringLiteral("Premature end of the %1 data").arg(QLatin1String(format)));
}

uint16_t U16(const QByteArray& d, qsizetype at) { return qFromLittleEndian<uint16_t>(d.constData() + at); }
uint32_t U32(const QByteArray& d, qsizetype at) { return qFromLittleEndian<uint32_t>(d.constData() + at); }

// A run-length coded BMP (RLE8, RLE4) must reach its end-of-bitmap code or
// its last row before the data ends.
void CheckBmpRle(const QByteArray& d, qsizetype pos, int64_t height, bool four) {
  int64_t row = 0;
  while (row < height) {
    if (pos + 2 > d.size()) CutShort("BMP");
    const uint8_t count = uint8_t(d[pos]), code = uint8_t(d[pos + 1]);
    pos += 2;
    if (count > 0) continue;  // a run
    if (code == 0) {          // end of line
      ++row;
    } else if (code == 1) {  // end of bitmap: the rest stays blank
      return;
    } else if (code == 2) {  // delta
      if (pos + 2 > d.size()) CutShort("BMP");
      row += uint8_t(d[pos + 1]);
      pos += 2;
    } else {  // absolute run, padded to a whole word
      const qsizetype bytes = four ? (code + 1) / 2 : code;
      pos += bytes + (bytes & 1);
      if (pos > d.size()) CutShort("BMP");
    }
  }
}

// Pixels one byte of a file can describe at most, by format: the densest
// form of its compression (1-bit rows deflated 1032:1, GIF's 12-bit codes of
// 4096 pixels, run lengths of 128), or for coders without a useful bound
// (TIFF's fax coding, JPEG 2000) a generous one no real photo comes near.
struct Density {
  const char* format;
  int64_t pixelsPerByte;
};
constexpr Density kDensities[] = {
    {"png", 8300}, {"gif", 2731}, {"bmp", 1024}, {"tiff", 65536}, {"tif", 65536}, {"webp", 8300},
    {"ico", 8300}, {"cur", 8300}, {"tga", 64},   {"pbm", 8},      {"xbm", 8},     {"wbmp", 8},
    {"pgm", 1},    {"ppm", 1},    {"xpm", 1},    {"pcx", 32},     {"dcx", 32},    {"dcm", 64},
    {"sgi", 64},   {"sun", 86},   {"pnm", 8},    {"jp2", 1024},   {"raw", 512},
};
constexpr int64_t kUnknownDensity = 8300;
// Small pictures pass whatever their bytes: headers alone can outweigh them.
constexpr int64_t kAlwaysDescribed = 65536;

}  // namespace

void CheckDescribes(const QByteArray& format, int64_t width, int64_t height, int64_t bytes) {
  CheckPictureSize(width, height);
  const QByteArray name = format.toLower();
  int64_t density = kUnknownDensity;
  for (const Density& d : kDensities)
    if (name == d.format) density = d.pixelsPerByte;
  const int64_t pixels = width * height;
  if (pixels > kAlwaysDescribed && pixels / density > bytes)
    throw Exception(kGraphicError, QStringLiteral("Picture data too short for %1 x %2 pixels").arg(width).arg(height));
}

void CheckBmpComplete(const QByteArray& d) {
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return;
  const uint32_t offBits = U32(d, 10), headerSize = U32(d, 14);
  int64_t width, height;
  uint32_t bitCount, compression = 0;
  if (headerSize == 12) {  // OS/2 core header
    width = U16(d, 18);
    height = U16(d, 20);
    bitCount = U16(d, 24);
  } else {
    if (headerSize < 40 || d.size() < 34) return;  // the decoder judges what it cannot read
    width = int32_t(U32(d, 18));
    height = int32_t(U32(d, 22));
    bitCount = U16(d, 28);
    compression = U32(d, 30);
  }
  if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return;
  height = std::abs(height);
  if (compression == 1 || compression == 2) {
    CheckBmpRle(d, offBits, height, compression == 2);
    return;
  }
  // Plain rows, and bit fields (3, 6): every row is there, padded to 4 bytes.
  if (compression != 0 && compression != 3 && compression != 6) return;
  if (bitCount == 0 || bitCount > 64) return;
  const int64_t stride = ((width * bitCount + 31) / 32) * 4;
  // Divided, not multiplied: stride × height of a hostile header overflows.
  const int64_t pixelBytes = int64_t(d.size()) - int64_t(offBits);
  if (pixelBytes < 0 || stride > pixelBytes / height) CutShort("BMP");
}

void CheckPcxComplete(const QByteArray& d, qsizetype at) {
  if (at < 0 || d.size() - at < 128 || uint8_t(d[at]) != 0x0A) return;
  const int64_t width = int64_t(U16(d, at + 8)) - U16(d, at + 4) + 1;
  const int64_t height = int64_t(U16(d, at + 10)) - U16(d, at + 6) + 1;
  const int planes = uint8_t(d[at + 65]);
  const int64_t bytesPerLine = U16(d, at + 66);
  if (width <= 0 || height <= 0 || planes == 0 || bytesPerLine == 0) return;
  const int64_t needed = int64_t(planes) * bytesPerLine * height;
  qsizetype end = d.size();
  // The 256-colour palette after the pixels is no pixel data.
  if (planes == 1 && uint8_t(d[at + 3]) == 8 && end - 769 >= at + 128 && uint8_t(d[end - 769]) == 0x0C) end -= 769;
  qsizetype pos = at + 128;
  if (uint8_t(d[at + 2]) == 0) {  // not compressed
    if (end - pos < needed) CutShort("PCX");
    return;
  }
  int64_t decoded = 0;
  while (decoded < needed) {
    if (pos >= end) CutShort("PCX");
    const uint8_t b = uint8_t(d[pos++]);
    if ((b & 0xC0) == 0xC0) {
      if (pos >= end) CutShort("PCX");
      ++pos;
      decoded += b & 0x3F;
    } else {
      ++decoded;
    }
  }
}

}  // namespace idsnap::picture_files
