/*
 * Reads pixel rows either straight from a bitmap or from a stroke snapshot that copies only the
 * tiles a stroke is about to overwrite. A stroke calls Begin, calls Protect before each write to
 * the live picture, reads the old pixels through ReadRow, and finishes with End. Tile buffers go
 * to a spare list, so the next stroke reuses them.
 */
#include "retouch/picture_source.h"

#include <algorithm>
#include <cstring>

namespace idsnap::retouch {

void BitmapSource::ReadRow(int x, int y, int n, uint32_t* out) const {
  std::memcpy(out, bitmap_->ScanLine(y) + x, size_t(n) * sizeof(uint32_t));
}

void StrokeSnapshot::Begin(const Bitmap32* live) {
  End();
  if (!live || live->Empty()) return;
  live_ = live;
  width_ = live->Width();
  height_ = live->Height();
  // Tile counts round up, so a 100 × 70 picture has 2 × 2 tiles, and the last column and row are
  // only partly used.
  cols_ = (width_ + kTile - 1) / kTile;
  rows_ = (height_ + kTile - 1) / kTile;
  tiles_.resize(size_t(cols_) * size_t(rows_));
}

void StrokeSnapshot::End() {
  live_ = nullptr;
  width_ = height_ = cols_ = rows_ = 0;
  // The next stroke reuses the tiles of this one.
  for (auto& tile : tiles_)
    if (tile) spare_.push_back(std::move(tile));
  tiles_.clear();
  copied_ = 0;
}

void StrokeSnapshot::Release() {
  End();
  tiles_.shrink_to_fit();
  spare_.clear();
  spare_.shrink_to_fit();
}

void StrokeSnapshot::Protect(const QRect& area) {
  if (!live_) return;
  const int x0 = std::max(area.left(), 0), y0 = std::max(area.top(), 0);
  const int x1 = std::min(area.left() + area.width(), width_), y1 = std::min(area.top() + area.height(), height_);
  if (x0 >= x1 || y0 >= y1) return;
  for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty)
    for (int tx = x0 / kTile; tx <= (x1 - 1) / kTile; ++tx) {
      auto& tile = tiles_[size_t(ty) * size_t(cols_) + size_t(tx)];
      if (tile) continue;
      if (spare_.empty()) {
        tile = std::make_unique_for_overwrite<uint32_t[]>(size_t(kTile) * kTile);
      } else {
        tile = std::move(spare_.back());
        spare_.pop_back();
      }
      const int left = tx * kTile, top = ty * kTile;
      // An edge tile copies only the part inside the picture, but its rows keep a stride of kTile:
      // in a picture 100 pixels wide, the second tile column copies 36 pixels per row.
      const int w = std::min(kTile, width_ - left), h = std::min(kTile, height_ - top);
      for (int r = 0; r < h; ++r)
        std::memcpy(tile.get() + size_t(r) * kTile, live_->ScanLine(top + r) + left, size_t(w) * sizeof(uint32_t));
      ++copied_;
    }
}

void StrokeSnapshot::ReadRow(int x, int y, int n, uint32_t* out) const {
  const int ty = y / kTile, r = y % kTile;
  const uint32_t* liveRow = live_->ScanLine(y);
  while (n > 0) {
    const int tx = x / kTile, c = x % kTile;
    // A row piece is split at tile edges: x = 60 with n = 10 reads 4 pixels from tile column 0 and
    // 6 from column 1, each from its copy if one exists, otherwise from the live row.
    const int take = std::min(n, kTile - c);
    const auto& tile = tiles_[size_t(ty) * size_t(cols_) + size_t(tx)];
    const uint32_t* from = tile ? tile.get() + size_t(r) * kTile + c : liveRow + x;
    std::memcpy(out, from, size_t(take) * sizeof(uint32_t));
    out += take;
    x += take;
    n -= take;
  }
}

}  // namespace idsnap::retouch
