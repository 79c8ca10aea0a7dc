// Bitmap32: the one bitmap type of the system. 32-bit pixels 0xAARRGGBB
// (straight, not premultiplied alpha), rows from the top without gaps, held in
// a QImage::Format_ARGB32 so Qt readers, writers and painters work on it
// directly. It also carries the resampler kind and draw mode that the
// picture routines pass around with a bitmap.
#pragma once

#include <QImage>
#include <cstdint>

namespace idsnap {

// Largest bitmap the system agrees to allocate (1.6 GB of pixels). Pictures
// and work bitmaps above it fail cleanly instead of exhausting memory.
inline constexpr int64_t kMaxBitmapPixels = 400'000'000;

// Qt refuses images above 128 MB by default (about 33 megapixels). Called once
// at start-up of every program and test run so large photos load.
void RaiseImageAllocationLimit();

enum class ResamplerKind { Draft, Linear };  // nearest neighbour / bilinear
enum DrawMode { dmOpaque, dmBlend };

inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kTransparentBlack = 0x00000000u;

class Bitmap32 {
 public:
  Bitmap32() = default;
  // Throws OutOfMemory when the size is refused or allocation fails.
  Bitmap32(int width, int height);
  // Takes a picture of any format, converted to ARGB32 (straight alpha).
  explicit Bitmap32(const QImage& image);

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool Empty() const { return image_.isNull() || image_.width() <= 0 || image_.height() <= 0; }
  int64_t PixelCount() const { return int64_t(Width()) * Height(); }

  // New size with every pixel transparent black; 0 or less empties the
  // bitmap. Throws OutOfMemory (the bitmap keeps its old content then).
  void SetSize(int width, int height);
  // A bitmap whose every pixel the caller writes: the zero fill would be a
  // wasted pass over a photo. Empty for a size of 0 or less; throws
  // OutOfMemory like SetSize.
  static Bitmap32 Uninitialised(int width, int height);
  void Clear(uint32_t argb);
  void Reset() { image_ = QImage(); }

  uint32_t* Bits() { return reinterpret_cast<uint32_t*>(image_.bits()); }
  const uint32_t* Bits() const { return reinterpret_cast<const uint32_t*>(image_.constBits()); }
  uint32_t* ScanLine(int y) { return reinterpret_cast<uint32_t*>(image_.scanLine(y)); }
  const uint32_t* ScanLine(int y) const { return reinterpret_cast<const uint32_t*>(image_.constScanLine(y)); }
  uint32_t Pixel(int x, int y) const { return ScanLine(y)[x]; }
  void SetPixel(int x, int y, uint32_t argb) { ScanLine(y)[x] = argb; }

  const QImage& Image() const { return image_; }
  QImage& Image() { return image_; }
  // Replaces the pixels; any format is converted to ARGB32.
  void SetImage(const QImage& image);
  // Takes the pixels of another bitmap, keeping this one's resampler and draw mode.
  void TakePixels(Bitmap32& other) {
    image_.swap(other.image_);
    other.image_ = QImage();
  }

  ResamplerKind Resampler = ResamplerKind::Draft;
  idsnap::DrawMode DrawMode = dmOpaque;  // qualified: the field has its type's name

  friend bool operator==(const Bitmap32& a, const Bitmap32& b) { return a.image_ == b.image_; }

 private:
  QImage image_;
};

// Channel helpers for 0xAARRGGBB words.
inline constexpr uint32_t AlphaOf(uint32_t c) { return c >> 24; }
inline constexpr uint32_t RedOf(uint32_t c) { return (c >> 16) & 0xFF; }
inline constexpr uint32_t GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
inline constexpr uint32_t BlueOf(uint32_t c) { return c & 0xFF; }
inline constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The pixel laid over opaque white: document photos are opaque.
inline uint32_t FlattenOnWhite(uint32_t c) {
  const uint32_t a = AlphaOf(c);
  if (a == 255) return c;
  const uint32_t w = (255 - a) * 255;
  auto ch = [&](uint32_t v) { return (v * a + w + 127) / 255; };
  return Argb(255, ch(RedOf(c)), ch(GreenOf(c)), ch(BlueOf(c)));
}

}  // namespace idsnap
