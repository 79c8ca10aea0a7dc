// The merged (composite) picture of a Photoshop file. GraphicsMagick as built
// here has no PSD coder and Qt none either, so this reads the publicly
// documented layout itself: header, skipped sections, then planar channel
// data raw or PackBits-compressed. Every length is checked against the data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/exception.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

const QString kPsdError = QStringLiteral("EPsdError");

[[noreturn]] void Corrupt() { throw Exception(kPsdError, QStringLiteral("Truncated or corrupt Photoshop file")); }

class BigEndianReader {
 public:
  // Wraps a borrowed buffer without copying it; every read goes through Take, so running past the
  // end throws the corrupt-file error instead of reading outside the data.
  BigEndianReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Remaining() const { return size_ - pos_; }
  size_t Pos() const { return pos_; }
  // The length is compared as a 64-bit value before the size_t cast, so a huge length from a
  // version 2 file is refused rather than wrapped. The returned pointer points into the caller's
  // buffer.
  const uint8_t* Take(uint64_t n) {
    if (n > Remaining()) Corrupt();
    const uint8_t* p = data_ + pos_;
    pos_ += size_t(n);
    return p;
  }
  void Skip(uint64_t n) { Take(n); }
  uint16_t U16() {
    const uint8_t* p = Take(2);
    return uint16_t((p[0] << 8) | p[1]);
  }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }
  uint64_t U64() {
    // The high word is read in its own statement so that it is read before the low word; inside
    // one expression the order would not be fixed.
    const uint64_t hi = U32();
    return (hi << 32) | U32();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// PackBits into exactly out.size() bytes.
void UnpackBits(const uint8_t* src, size_t srcSize, std::vector<uint8_t>& out) {
  size_t i = 0, o = 0;
  while (o < out.size()) {
    if (i >= srcSize) Corrupt();
    const int8_t n = int8_t(src[i++]);
    if (n >= 0) {
      const size_t count = size_t(n) + 1;
      if (count > srcSize - i || count > out.size() - o) Corrupt();
      std::memcpy(out.data() + o, src + i, count);
      i += count;
      o += count;
    } else if (n != -128) {
      const size_t count = size_t(1 - n);
      if (i >= srcSize || count > out.size() - o) Corrupt();
      std::memset(out.data() + o, src[i++], count);
      o += count;
    }
  }
}

enum ColorMode { kBitmap = 0, kGrayscale = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kMultichannel = 7, kDuotone = 8 };

}  // namespace

bool IsPsd(const QByteArray& data) { return data.size() >= 4 && std::memcmp(data.constData(), "8BPS", 4) == 0; }

Bitmap32 DecodePsd(const QByteArray& bytes, bool* transparencyOut) {
  if (!IsPsd(bytes)) return {};
  BigEndianReader in(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  // Skips the signature, which IsPsd has already matched.
  in.Skip(4);
  const uint16_t version = in.U16();
  if (version != 1 && version != 2) throw Exception(kPsdError, QStringLiteral("Unsupported Photoshop version"));
  const bool big = version == 2;
  // Six reserved bytes.
  in.Skip(6);
  const uint16_t channels = in.U16();
  const uint32_t height = in.U32();
  const uint32_t width = in.U32();
  const uint16_t depth = in.U16();
  const uint16_t mode = in.U16();
  // Only the merged picture is decoded, so channels past the colour channels and one transparency
  // channel are ignored.
  if (channels < 1 || channels > 56) Corrupt();
  CheckPictureSize(width, height);
  if (depth != 1 && depth != 8 && depth != 16)
    throw Exception(kPsdError, QStringLiteral("Unsupported Photoshop bit depth %1").arg(depth));

  int colourChannels = 0;
  switch (mode) {
    case kBitmap:
    case kGrayscale:
    case kIndexed:
    case kMultichannel:
    case kDuotone:
      colourChannels = 1;
      break;
    case kRgb:
      colourChannels = 3;
      break;
    case kCmyk:
      colourChannels = 4;
      break;
    default:
      throw Exception(kPsdError, QStringLiteral("Unsupported Photoshop colour mode %1").arg(mode));
  }
  // Bitmap mode must be exactly 1 bit deep, and 1-bit data is accepted only in that mode.
  // Otherwise the bit unpacking in storeRow would misread the rows.
  if ((mode == kBitmap) != (depth == 1)) Corrupt();
  if (channels < colourChannels) Corrupt();

  const uint32_t colourDataLength = in.U32();
  const uint8_t* palette = nullptr;
  if (mode == kIndexed) {
    // The palette is 256 red values, then 256 green values, then 256 blue values, as the indexing
    // below expects.
    if (colourDataLength < 768) Corrupt();
    palette = in.Take(768);
    in.Skip(colourDataLength - 768);
  } else {
    in.Skip(colourDataLength);
  }
  in.Skip(in.U32());  // image resources

  // A negative layer count says the first extra channel is the merged
  // picture's transparency rather than a saved selection.
  bool transparency = false;
  // Version 2 files use 8-byte lengths here and 4-byte row counts below.
  const uint64_t layerSectionLength = big ? in.U64() : in.U32();
  {
    const size_t start = in.Pos();
    const size_t lengthField = big ? 8 : 4;
    // The layer count is read only when the section is long enough to hold both its length field
    // and the count.
    if (layerSectionLength >= lengthField + 2) {
      const uint64_t layerInfoLength = big ? in.U64() : in.U32();
      if (layerInfoLength >= 2) transparency = int16_t(in.U16()) < 0;
    }
    // Whatever was read counts toward the section's length, and the rest is skipped. A section
    // shorter than the part already read is refused.
    const size_t used = in.Pos() - start;
    if (layerSectionLength < used) Corrupt();
    in.Skip(layerSectionLength - used);
  }

  // At most one extra channel is decoded, and only when a transparency channel is present.
  const int used = colourChannels + (transparency && channels > colourChannels ? 1 : 0);
  if (transparencyOut) *transparencyOut = used > colourChannels;
  // Example: a width of 10 gives 2 bytes per row at depth 1 and 20 bytes per row at depth 16.
  const size_t rowBytes = depth == 1 ? (size_t(width) + 7) / 8 : size_t(width) * (depth / 8);
  const uint16_t compression = in.U16();
  if (compression > 1)
    throw Exception(kPsdError, QStringLiteral("Unsupported Photoshop compression %1").arg(compression));
  // Row lengths of the compressed channels; all data is checked to be there
  // before the planes are allocated.
  std::vector<uint32_t> counts;
  if (compression == 0) {
    if (uint64_t(used) * height * rowBytes > in.Remaining()) Corrupt();
  } else {
    // Counts are stored for every channel, channel by channel, so row y of channel c is at
    // c·height+y. Only the used channels are checked and decoded.
    const uint64_t rowCount = uint64_t(channels) * height;
    const size_t countSize = big ? 4 : 2;
    if (rowCount > in.Remaining() / countSize) Corrupt();
    counts.resize(rowCount);
    for (auto& n : counts) n = big ? in.U32() : in.U16();
    // PackBits spends at least two bytes on 128 output bytes: a shorter row
    // cannot fill its width, and is refused before the planes exist.
    const uint64_t shortestRow = 2 * ((uint64_t(rowBytes) + 127) / 128);
    uint64_t usedBytes = 0;
    for (size_t i = 0; i < size_t(used) * height; ++i) {
      if (counts[i] < shortestRow) Corrupt();
      usedBytes += counts[i];
    }
    if (usedBytes > in.Remaining()) Corrupt();
  }
  // This allocation happens only after the checks above have confirmed that the data is present.
  std::vector<std::vector<uint8_t>> planes(used, std::vector<uint8_t>(size_t(width) * height));
  std::vector<uint8_t> row(rowBytes);

  auto storeRow = [&](int channel, uint32_t y) {
    uint8_t* dst = planes[channel].data() + size_t(y) * width;
    if (depth == 8) {
      std::memcpy(dst, row.data(), width);
    } else if (depth == 16) {
      // A 16-bit sample keeps only its high byte, bringing it down to 8 bits.
      for (uint32_t x = 0; x < width; ++x) dst[x] = row[2 * x];  // high byte first
    } else {
      // Bitmap mode: a set bit is black.
      for (uint32_t x = 0; x < width; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
    }
  };

  if (compression == 0) {
    for (int c = 0; c < used; ++c)
      for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), in.Take(rowBytes), rowBytes);
        storeRow(c, y);
      }
  } else {
    for (int c = 0; c < used; ++c)
      for (uint32_t y = 0; y < height; ++y) {
        const uint32_t n = counts[size_t(c) * height + y];
        UnpackBits(in.Take(n), n, row);
        storeRow(c, y);
      }
  }

  Bitmap32 out = UninitialisedBitmap(int(width), int(height));
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t* dst = out.ScanLine(int(y));
    const size_t base = size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t i = base + x;
      uint32_t r, g, b;
      if (mode == kRgb) {
        r = planes[0][i];
        g = planes[1][i];
        b = planes[2][i];
      } else if (mode == kCmyk) {
        // Stored as 255 − ink.
        const uint32_t k = planes[3][i];
        // Because the planes hold 255 minus the ink, multiplying by the K plane darkens the
        // colour. Example: a C plane value of 255 (no cyan) with a K plane value of 128 gives r =
        // (255·128+127)/255 = 128.
        r = (planes[0][i] * k + 127) / 255;
        g = (planes[1][i] * k + 127) / 255;
        b = (planes[2][i] * k + 127) / 255;
      } else if (mode == kIndexed) {
        const uint8_t v = planes[0][i];
        r = palette[v];
        g = palette[256 + v];
        b = palette[512 + v];
      } else {
        // Grayscale, duotone, multichannel and bitmap modes all show their first channel as gray.
        r = g = b = planes[0][i];
      }
      const uint32_t a = used > colourChannels ? planes[colourChannels][i] : 255;
      dst[x] = Argb(a, r, g, b);
    }
  }
  return out;
}

}  // namespace idsnap::picture_files
