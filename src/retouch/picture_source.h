// What a brush samples: a picture read a row piece at a time. Either a plain
// bitmap, or the edited picture as it was when the stroke began, kept as a
// copy-on-first-touch snapshot in 64 x 64 tiles: a tile is copied just
// before a dab first writes it, so a stroke over a 24-megapixel photo copies
// only the tiles it paints, not the whole photo.
#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bitmap32.h"

namespace idsnap::retouch {

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  // n pixels of row y from column x; the caller keeps them inside.
  virtual void ReadRow(int x, int y, int n, uint32_t* out) const = 0;
  uint32_t Pixel(int x, int y) const {
    uint32_t c;
    ReadRow(x, y, 1, &c);
    return c;
  }
};

// A bitmap read as it is now (not owned; it must outlive the source).
class BitmapSource : public PictureSource {
 public:
  BitmapSource() = default;
  explicit BitmapSource(const Bitmap32* bitmap) : bitmap_(bitmap) {}
  void Reset(const Bitmap32* bitmap) { bitmap_ = bitmap; }
  const Bitmap32* Bitmap() const { return bitmap_; }
  int Width() const override { return bitmap_ && !bitmap_->Empty() ? bitmap_->Width() : 0; }
  int Height() const override { return bitmap_ && !bitmap_->Empty() ? bitmap_->Height() : 0; }
  void ReadRow(int x, int y, int n, uint32_t* out) const override;

 private:
  const Bitmap32* bitmap_ = nullptr;
};

// The picture at the moment of Begin, while the live picture is painted:
// Protect(area) before any write to the live picture inside area.
class StrokeSnapshot : public PictureSource {
 public:
  static constexpr int kTile = 64;

  // Starts a new stroke on `live` (not owned): every tile untouched.
  void Begin(const Bitmap32* live);
  // Forgets the picture; its tiles wait for the next stroke.
  void End();
  // Forgets the tiles too.
  void Release();
  bool Active() const { return live_ != nullptr; }

  // Copies the tiles meeting `area` that are still untouched.
  void Protect(const QRect& area);
  // Tiles copied since Begin.
  int TilesCopied() const { return copied_; }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void ReadRow(int x, int y, int n, uint32_t* out) const override;

 private:
  const Bitmap32* live_ = nullptr;
  int width_ = 0, height_ = 0;
  int cols_ = 0, rows_ = 0;
  std::vector<std::unique_ptr<uint32_t[]>> tiles_;  // null: still as in the live picture
  std::vector<std::unique_ptr<uint32_t[]>> spare_;
  int copied_ = 0;
};

}  // namespace idsnap::retouch
