#include "imaging/picture_parts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace idsnap::picture_files {

namespace {

// Sizes are read as unsigned and compared against what is left, so a hostile
// length never wraps an offset.
uint32_t Le16(const QByteArray& d, qsizetype at) { return uint8_t(d[at]) | uint32_t(uint8_t(d[at + 1])) << 8; }
uint32_t Be16(const QByteArray& d, qsizetype at) { return uint32_t(uint8_t(d[at])) << 8 | uint8_t(d[at + 1]); }
uint32_t Le32(const QByteArray& d, qsizetype at) { return Le16(d, at) | Le16(d, at + 2) << 16; }
uint32_t Be32(const QByteArray& d, qsizetype at) { return Be16(d, at) << 16 | Be16(d, at + 2); }

// What follows a picture that ends at `end`: writers and cards leave zero or
// 0xFF fill behind, which holds nothing.
PictureExtra After(const QByteArray& d, qsizetype end) {
  for (qsizetype i = end; i < d.size(); ++i)
    if (d[i] != 0 && uint8_t(d[i]) != 0xFF) return PictureExtra::DataAfter;
  return PictureExtra::None;
}

// Just past the EOI marker of a JPEG's first picture; nothing when the data
// ends (or stops being a JPEG) before it.
std::optional<qsizetype> JpegEnd(const QByteArray& d) {
  const qsizetype n = d.size();
  qsizetype at = 2;
  bool inScan = false;
  while (at < n) {
    if (inScan) {
      // Entropy-coded data runs to a marker other than a stuffed zero or a
      // restart.
      const void* ff = std::memchr(d.constData() + at, 0xFF, size_t(n - at));
      if (!ff) return std::nullopt;
      at = static_cast<const char*>(ff) - d.constData();
      if (at + 1 >= n) return std::nullopt;
      const uint8_t next = uint8_t(d[at + 1]);
      if (next == 0 || (next >= 0xD0 && next <= 0xD7)) {
        at += 2;
        continue;
      }
      if (next == 0xFF) {
        ++at;
        continue;
      }
      inScan = false;
    }
    if (uint8_t(d[at]) != 0xFF) return std::nullopt;
    while (at < n && uint8_t(d[at]) == 0xFF) ++at;  // fill before a marker
    if (at >= n) return std::nullopt;
    const uint8_t marker = uint8_t(d[at++]);
    if (marker == 0xD9) return at;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0x00 || marker == 0xD8 || at + 2 > n) return std::nullopt;
    const uint32_t length = Be16(d, at);
    if (length < 2) return std::nullopt;
    at += length;
    inScan = marker == 0xDA;
  }
  return std::nullopt;
}

PictureExtra JpegExtra(const QByteArray& d) {
  const std::optional<qsizetype> end = JpegEnd(d);
  return end ? After(d, *end) : PictureExtra::None;
}

PictureExtra PngExtra(const QByteArray& d) {
  qsizetype at = 8;
  while (d.size() - at >= 12) {
    const uint32_t length = Be32(d, at);
    if (length > uint32_t(d.size() - at - 12)) return PictureExtra::None;
    const char* type = d.constData() + at + 4;
    // An animated PNG: Qt's reader sees its first picture only.
    if (std::memcmp(type, "acTL", 4) == 0) return PictureExtra::MorePictures;
    at += 12 + qsizetype(length);
    if (std::memcmp(type, "IEND", 4) == 0) return After(d, at);
  }
  return PictureExtra::None;
}

// Skips a GIF's data sub-blocks, up to and past their zero terminator.
bool SkipGifBlocks(const QByteArray& d, qsizetype& at) {
  while (at < d.size()) {
    const uint8_t size = uint8_t(d[at]);
    ++at;
    if (size == 0) return true;
    at += size;
  }
  return false;
}

PictureExtra GifExtra(const QByteArray& d) {
  if (d.size() < 13) return PictureExtra::None;
  qsizetype at = 13;
  const uint8_t flags = uint8_t(d[10]);
  if (flags & 0x80) at += 3 * (qsizetype(2) << (flags & 7));
  int images = 0;
  while (at < d.size()) {
    const uint8_t block = uint8_t(d[at]);
    if (block == 0x3B) return After(d, at + 1);
    if (block == 0x21) {
      at += 2;
      if (!SkipGifBlocks(d, at)) return PictureExtra::None;
    } else if (block == 0x2C) {
      if (++images > 1) return PictureExtra::MorePictures;
      if (d.size() - at < 11) return PictureExtra::None;
      const uint8_t local = uint8_t(d[at + 9]);
      at += 10;
      if (local & 0x80) at += 3 * (qsizetype(2) << (local & 7));
      ++at;  // the LZW code size
      if (!SkipGifBlocks(d, at)) return PictureExtra::None;
    } else {
      return PictureExtra::None;
    }
  }
  return PictureExtra::None;
}

// A TIFF's pages are the chain of its image directories (classic or
// BigTIFF, either byte order); a second directory in the file is a page the
// reader would not write back.
PictureExtra TiffExtra(const QByteArray& d) {
  const bool little = d[0] == 'I';
  const auto u16 = [&](qsizetype at) { return little ? Le16(d, at) : Be16(d, at); };
  const auto u32 = [&](qsizetype at) { return little ? Le32(d, at) : Be32(d, at); };
  const auto u64 = [&](qsizetype at) {
    return little ? uint64_t(u32(at)) | uint64_t(u32(at + 4)) << 32 : uint64_t(u32(at)) << 32 | u32(at + 4);
  };
  const bool big = u16(2) == 43;
  const uint64_t size = uint64_t(d.size());
  uint64_t dir = big ? (size >= 16 ? u64(8) : 0) : u32(4);
  // Entry count, entry size and the size of the next directory's offset.
  const uint64_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, linkBytes = big ? 8 : 4;
  for (int pages = 0; dir != 0 && dir < size && size - dir >= countBytes; ++pages) {
    if (pages == 1) return PictureExtra::MorePictures;
    const uint64_t entries = big ? u64(qsizetype(dir)) : u16(qsizetype(dir));
    if (entries > (size - dir - countBytes) / entryBytes) break;
    const uint64_t link = dir + countBytes + entries * entryBytes;
    if (size - link < linkBytes) break;
    dir = big ? u64(qsizetype(link)) : u32(qsizetype(link));
  }
  return PictureExtra::None;
}

// A BMP ends where its header says, or after its rows when they reach
// further (writers that leave the file size 0 or short are common).
PictureExtra BmpExtra(const QByteArray& d) {
  if (d.size() < 38) return PictureExtra::None;
  const uint32_t offBits = Le32(d, 10);
  uint64_t end = Le32(d, 2);
  if (Le32(d, 14) >= 40) {
    const int64_t width = int32_t(Le32(d, 18));
    int64_t height = int32_t(Le32(d, 22));
    height = height < 0 ? -height : height;
    const uint32_t bitCount = Le16(d, 28), compression = Le32(d, 30);
    if ((compression == 0 || compression == 3 || compression == 6) && width > 0 && height > 0 && bitCount > 0 &&
        bitCount <= 64) {
      const uint64_t stride = uint64_t(((width * bitCount + 31) / 32) * 4);
      if (stride <= uint64_t(d.size()) / uint64_t(height))
        end = std::max<uint64_t>(end, uint64_t(offBits) + stride * uint64_t(height));
    }
    end = std::max<uint64_t>(end, uint64_t(offBits) + Le32(d, 34));  // the pixel data's stated size
    // A version 5 header's colour profile often follows the pixels.
    if (Le32(d, 14) >= 124 && d.size() >= 138)
      end = std::max<uint64_t>(end, 14 + uint64_t(Le32(d, 126)) + Le32(d, 130));
  }
  // A size the header does not state is no end to go by.
  if (end <= offBits || end >= uint64_t(d.size())) return PictureExtra::None;
  return After(d, qsizetype(end));
}

// A PCX ends after its run-length rows and, at 8 bits a plane, the
// palette that may follow them.
PictureExtra PcxExtra(const QByteArray& d) {
  const int64_t width = int64_t(Le16(d, 8)) - Le16(d, 4) + 1;
  const int64_t height = int64_t(Le16(d, 10)) - Le16(d, 6) + 1;
  const int planes = uint8_t(d[65]);
  const int64_t bytesPerLine = Le16(d, 66);
  if (width <= 0 || height <= 0 || planes == 0 || bytesPerLine == 0) return PictureExtra::None;
  const int64_t needed = int64_t(planes) * bytesPerLine * height;
  qsizetype at = 128;
  if (uint8_t(d[2]) == 0) {
    if (d.size() - at < needed) return PictureExtra::None;
    at += qsizetype(needed);
  } else {
    int64_t decoded = 0;
    while (decoded < needed) {
      if (at >= d.size()) return PictureExtra::None;
      const uint8_t b = uint8_t(d[at++]);
      if ((b & 0xC0) == 0xC0) {
        ++at;
        decoded += b & 0x3F;
      } else {
        ++decoded;
      }
    }
  }
  // GraphicsMagick writes the palette after pictures of any number of planes.
  if (uint8_t(d[3]) == 8 && d.size() - at >= 769 && uint8_t(d[at]) == 0x0C) at += 769;
  return at >= d.size() ? PictureExtra::None : After(d, at);
}

// An icon or cursor file lists its images; the readers take one.
PictureExtra IconExtra(const QByteArray& d) { return Le16(d, 4) > 1 ? PictureExtra::MorePictures : PictureExtra::None; }

// An animated WebP holds one ANMF chunk a frame; one frame is all a still
// picture of it loses.
PictureExtra WebpExtra(const QByteArray& d) {
  const uint64_t riffEnd = 8 + uint64_t(Le32(d, 4));
  qsizetype at = 12;
  int frames = 0;
  while (d.size() - at >= 8 && uint64_t(at) < riffEnd) {
    const uint32_t length = Le32(d, at + 4);
    if (std::memcmp(d.constData() + at, "ANMF", 4) == 0 && ++frames > 1) return PictureExtra::MorePictures;
    if (length > uint32_t(d.size() - at - 8)) return PictureExtra::None;
    at += 8 + qsizetype(length) + (length & 1);
  }
  return riffEnd < uint64_t(d.size()) ? After(d, qsizetype(riffEnd)) : PictureExtra::None;
}

// A Netpbm file may hold several pictures one after another (P1 to P6).
PictureExtra NetpbmExtra(const QByteArray& d) {
  const char kind = d[1];
  const qsizetype n = d.size();
  qsizetype at = 2;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  // Blanks and comments between the header's numbers and ASCII samples.
  const auto skipBlanks = [&] {
    while (at < n) {
      if (isSpace(d[at])) {
        ++at;
      } else if (d[at] == '#') {
        while (at < n && d[at] != '\n' && d[at] != '\r') ++at;
      } else {
        break;
      }
    }
  };
  const auto number = [&]() -> int64_t {
    skipBlanks();
    int64_t value = -1;
    while (at < n && d[at] >= '0' && d[at] <= '9' && value < (int64_t(1) << 40))
      value = (value < 0 ? 0 : value * 10) + (d[at++] - '0');
    return value;
  };
  const bool bitmap = kind == '1' || kind == '4';
  const int64_t width = number(), height = number();
  const int64_t maxValue = bitmap ? 1 : number();
  if (width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 65535) return PictureExtra::None;
  const int channels = kind == '3' || kind == '6' ? 3 : 1;
  // Every pixel costs at least a bit (P4): a header claiming more than the
  // file holds is left to the decoder.
  if (width > 8 * int64_t(n) || height > 8 * int64_t(n) / width) return PictureExtra::None;
  const int64_t samples = width * height * channels;
  if (kind >= '4') {
    if (at >= n || !isSpace(d[at])) return PictureExtra::None;
    ++at;  // the one blank before the raw samples
    const int64_t bytes = kind == '4' ? (width + 7) / 8 * height : samples * (maxValue > 255 ? 2 : 1);
    if (n - at < bytes) return PictureExtra::None;
    at += qsizetype(bytes);
  } else {
    for (int64_t i = 0; i < samples; ++i) {
      skipBlanks();
      if (at >= n || d[at] < '0' || d[at] > '9') return PictureExtra::None;
      if (bitmap) {
        ++at;  // P1's samples need no blank between them
      } else {
        while (at < n && d[at] >= '0' && d[at] <= '9') ++at;
      }
    }
  }
  skipBlanks();
  if (n - at >= 2 && d[at] == 'P' && d[at + 1] >= '1' && d[at + 1] <= '6') return PictureExtra::MorePictures;
  return After(d, at);
}

}  // namespace

PictureExtra PictureExtraOf(const QByteArray& d) {
  if (d.size() < 8) return PictureExtra::None;
  const auto starts = [&](const char* signature, qsizetype size) {
    return std::memcmp(d.constData(), signature, size_t(size)) == 0;
  };
  if (starts("\xFF\xD8\xFF", 3)) return JpegExtra(d);
  if (starts("\x89PNG\r\n\x1A\n", 8)) return PngExtra(d);
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return GifExtra(d);
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) return TiffExtra(d);
  if (starts("BM", 2)) return BmpExtra(d);
  if (d.size() >= 128 && d[0] == 0x0A && d[2] == 1) return PcxExtra(d);  // as the loader tells a PCX
  if (starts("\0\0\1\0", 4) || starts("\0\0\2\0", 4)) return IconExtra(d);
  if (d.size() >= 12 && starts("RIFF", 4) && std::memcmp(d.constData() + 8, "WEBP", 4) == 0) return WebpExtra(d);
  if (d[0] == 'P' && d[1] >= '1' && d[1] <= '6' &&
      (d[2] == ' ' || d[2] == '\t' || d[2] == '\n' || d[2] == '\r' || d[2] == '#'))
    return NetpbmExtra(d);
  return PictureExtra::None;
}

}  // namespace idsnap::picture_files
