// What a picture's header promises, checked against its data before a
// decoder runs: decoders that fill what is missing with black or grey would
// otherwise hand back a picture cut short as if it were whole.
#include <QBuffer>
#include <QIODevice>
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

namespace idsnap::picture_files {

namespace {

[[noreturn]] void StatesTooMuch(const char* format, const QString& what) {
  throw Exception(kGraphicError, QStringLiteral("The %1 file states %2").arg(QLatin1String(format), what));
}

// Bytes of one value of a TIFF field type; 0 for types libtiff ignores.
int64_t TiffTypeBytes(uint16_t type) {
  switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
    case 16:  // LONG8
    case 17:  // SLONG8
    case 18:  // IFD8
      return 8;
    default:
      return 0;
  }
}

}  // namespace

void CheckPngChunks(const QByteArray& data) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (data.size() < 8 || std::memcmp(data.constData(), kSignature, 8) != 0) return;
  qsizetype at = 8;
  // Each chunk: its length, type, data and CRC; bytes after the end chunk
  // are no concern of the reader.
  while (data.size() - at >= 8) {
    const uint32_t length = qFromBigEndian<uint32_t>(data.constData() + at);
    if (data.size() - at < 12 || length > uint64_t(data.size() - at - 12))
      StatesTooMuch("PNG", QStringLiteral("a chunk of %1 bytes beyond its end").arg(length));
    if (std::memcmp(data.constData() + at + 4, "IEND", 4) == 0) return;
    at += 12 + qsizetype(length);
  }
}

TiffSides CheckTiffDirectory(QIODevice& device) {
  TiffSides sides;
  const qint64 size = device.size();
  const auto readAt = [&](qint64 offset, qint64 length) {
    QByteArray bytes;
    if (offset >= 0 && offset <= size && length <= size - offset && device.seek(offset)) bytes = device.read(length);
    if (bytes.size() != length) StatesTooMuch("TIFF", QStringLiteral("a directory beyond its end"));
    return bytes;
  };
  if (!device.seek(0)) return sides;
  const QByteArray header = device.read(16);
  if (header.size() < 8) return sides;
  const bool little = header.startsWith("II");
  if (!little && !header.startsWith("MM")) return sides;
  const auto u16 = [&](const char* p) { return little ? qFromLittleEndian<uint16_t>(p) : qFromBigEndian<uint16_t>(p); };
  const auto u32 = [&](const char* p) { return little ? qFromLittleEndian<uint32_t>(p) : qFromBigEndian<uint32_t>(p); };
  const auto u64 = [&](const char* p) { return little ? qFromLittleEndian<uint64_t>(p) : qFromBigEndian<uint64_t>(p); };
  const uint16_t version = u16(header.constData() + 2);
  if (version != 42 && version != 43) return sides;
  const bool big = version == 43;
  if (big && header.size() < 16) return sides;
  // Big TIFF: 8-byte counts and offsets, 20-byte entries holding 8 bytes inline.
  const uint64_t first = big ? u64(header.constData() + 8) : u32(header.constData() + 4);
  const int entryBytes = big ? 20 : 12, inlineBytes = big ? 8 : 4, countBytes = big ? 8 : 2;
  if (first > uint64_t(size)) StatesTooMuch("TIFF", QStringLiteral("a directory beyond its end"));
  const QByteArray countField = readAt(qint64(first), countBytes);
  const uint64_t entries = big ? u64(countField.constData()) : u16(countField.constData());
  if (entries > uint64_t(kMaxTiffEntries))
    StatesTooMuch("TIFF", QStringLiteral("%1 tags in its first directory").arg(entries));
  const QByteArray directory = readAt(qint64(first) + countBytes, qint64(entries) * entryBytes);
  // Values of more than the inline bytes lie elsewhere in the file; all of
  // them together cannot be more than the file.
  int64_t stated = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    const char* e = directory.constData() + i * entryBytes;
    const uint16_t tag = u16(e), type = u16(e + 2);
    const uint64_t count = big ? u64(e + 4) : u32(e + 4);
    const char* value = e + (big ? 12 : 8);
    const int64_t unit = TiffTypeBytes(type);
    if (unit == 0) continue;
    if (count > uint64_t(size)) StatesTooMuch("TIFF", QStringLiteral("tag %1 of %2 values").arg(tag).arg(count));
    const int64_t bytes = int64_t(count) * unit;
    if (bytes > inlineBytes) {
      const uint64_t offset = big ? u64(value) : u32(value);
      if (offset > uint64_t(size) || bytes > size - int64_t(offset))
        StatesTooMuch("TIFF", QStringLiteral("tag %1 beyond its end").arg(tag));
      stated += bytes;
      if (stated > size) StatesTooMuch("TIFF", QStringLiteral("more tag values than it holds"));
    } else if ((tag == 256 || tag == 257) && count == 1 && (type == 3 || type == 4)) {
      const int64_t side = type == 3 ? u16(value) : u32(value);
      (tag == 256 ? sides.width : sides.height) = side;
    }
  }
  return sides;
}

void CheckStatedSizes(const QByteArray& data) {
  CheckPngChunks(data);
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  CheckTiffDirectory(buffer);
}

}  // namespace idsnap::picture_files
