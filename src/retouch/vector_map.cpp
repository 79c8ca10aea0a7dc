#include "retouch/vector_map.h"

#include <algorithm>
#include <cstring>
#include <opencv2/core.hpp>

namespace idsnap::retouch {

void TVectorMap::SetSize(int width, int height) {
  tiles_.clear();
  if (width <= 0 || height <= 0) {
    width_ = height_ = 0;
    cols_ = rows_ = 0;
    return;
  }
  width_ = width;
  height_ = height;
  cols_ = size_t(width + kTile - 1) >> kTileShift;
  rows_ = size_t(height + kTile - 1) >> kTileShift;
  tiles_.resize(cols_ * rows_);
}

int TVectorMap::TilesAllocated() const {
  return int(std::count_if(tiles_.begin(), tiles_.end(), [](const auto& t) { return t != nullptr; }));
}

TFixedPoint* TVectorMap::Row(int x, int y) {
  auto& t = tiles_[size_t(y >> kTileShift) * cols_ + size_t(x >> kTileShift)];
  if (!t) t = std::make_unique<Tile>();  // value-initialised: zero vectors
  return t->data() + ((y & (kTile - 1)) << kTileShift | (x & (kTile - 1)));
}

void TRemapTransformation::SetScale(double sx, double sy) { Scale = {ToFixed(sx), ToFixed(sy)}; }

void TRemapTransformation::Render(const Bitmap32& src, Bitmap32& dest, const QRect& rect) const {
  const QRect r = rect & QRect(0, 0, dest.Width(), dest.Height()) & VectorMap.BoundsRect();
  if (r.isEmpty()) return;
  const int x1 = r.x() + r.width(), y1 = r.y() + r.height();
  for (int y = r.y(); y < y1; ++y) {
    uint32_t* out = dest.ScanLine(y);
    for (int x = r.x(); x < x1; ++x) out[x] = SamplePixel(src, x, y, VectorMap.Vector(x, y), Scale);
  }
}

void ScaleRadiusDown(float& r, float&, float p) { r = r - 0.1f * (1 - (1 - r) * p); }
void ScaleRadiusUp(float& r, float&, float p) { r = r + 0.1f * (1 - (1 - r) * p); }
void RotateAngleAdd(float&, float& a, float p) { a = a + p; }
void RotateAngleSub(float&, float& a, float p) { a = a - p; }
void ModulateRadiusSin(float& r, float& a, float p) { r = r * std::sin(a * p); }
void ModulateRadiusSinPositive(float& r, float& a, float p) { r = r * std::max(0.0f, std::sin(a * p)); }

void BrushMapVector(int width, int height, int col, int row, float x, float y, float w, TTransformProc proc,
                    float param, TFixedPoint& out) {
  if (!proc) {
    out = {ToFixed(w), ToFixed(w)};
    return;
  }
  float r = std::hypot(x, y);
  float a = std::atan2(y, x);
  proc(r, a, param);
  const double dx = double(width - 1) * (double(r) * std::cos(double(a)) + 1) / 2 - col;
  const double dy = double(height - 1) * (double(r) * std::sin(double(a)) + 1) / 2 - row;
  out = {ToFixed(double(w) * dx), ToFixed(double(w) * dy)};
}

namespace {

// The picture's pixels read without Qt's per-call checks.
struct PixelReader {
  const uint32_t* bits;
  ptrdiff_t stride;  // in pixels
  int width, height;
  explicit PixelReader(const Bitmap32& b)
      : bits(b.Bits()), stride(b.Empty() ? 0 : b.Image().bytesPerLine() / 4), width(b.Width()), height(b.Height()) {}
  uint32_t At(int64_t fx, int64_t fy) const {
    const int64_t sx = (fx + 0x7FFF) >> 16, sy = (fy + 0x7FFF) >> 16;
    if (uint64_t(sx) >= uint64_t(width) || uint64_t(sy) >= uint64_t(height)) return 0;
    return bits[sy * stride + sx];
  }
};

// Composes rows [j0, j1) of the clip into `scratch` from the old field and
// renders them into `dest` (when `out` rows are given).
void ComposeRows(const TVectorMap& field, const TBrushMap& map, QPoint pos, const QRect& clip, TFixedPoint factors,
                 TFixedPoint scale, const PixelReader& src, Bitmap32* dest, TFixedPoint* scratch, int j0, int j1) {
  const bool unit = factors.X == kFixedOne && factors.Y == kFixedOne;
  const bool unitScale = scale.X == kFixedOne && scale.Y == kFixedOne;
  const int w = clip.width();
  uint32_t* destBits = dest ? dest->Bits() : nullptr;
  const ptrdiff_t destStride = dest ? dest->Image().bytesPerLine() / 4 : 0;
  for (int j = j0; j < j1; ++j) {
    const int y = clip.y() + j;
    const TFixedPoint* m = map.Vectors.data() + size_t(y - pos.y()) * size_t(map.Width) + size_t(clip.x() - pos.x());
    TFixedPoint* t = scratch + size_t(j) * size_t(w);
    uint32_t* out = destBits ? destBits + y * destStride : nullptr;
    const int64_t fy0 = int64_t(y) << 16;
    for (int i = 0; i < w; ++i) {
      const int x = clip.x() + i;
      TFixedPoint v = m[i];
      if (!unit) v = {FixedMul(v.X, factors.X), FixedMul(v.Y, factors.Y)};
      const int64_t fx0 = int64_t(x) << 16;
      const TFixedPoint u = field.Sample(fx0 + v.X, fy0 + v.Y);
      const TFixedPoint n{u.X + v.X, u.Y + v.Y};
      t[i] = n;
      if (out) {
        const int64_t dx = unitScale ? n.X : (int64_t(n.X) * scale.X) >> 16;
        const int64_t dy = unitScale ? n.Y : (int64_t(n.Y) * scale.Y) >> 16;
        out[x] = src.At(fx0 + dx, fy0 + dy);
      }
    }
  }
}

}  // namespace

QRect PlaceBrushMap(TRemapTransformation& transform, const TBrushMap& map, QPoint pos, TFixedPoint factors,
                    const Bitmap32& src, Bitmap32& dest, std::vector<TFixedPoint>& scratch) {
  TVectorMap& field = transform.VectorMap;
  const QRect clip = QRect(pos, QSize(map.Width, map.Height)) & field.BoundsRect();
  if (clip.isEmpty() || map.Empty()) return {};
  const int w = clip.width(), h = clip.height();
  scratch.resize(size_t(w) * size_t(h));
  const bool drawn = dest.Width() >= field.Width() && dest.Height() >= field.Height();
  // Compose every vector from the old field first, rendering as we go; the
  // field is written back afterwards, since samples reach neighbours.
  // Rows are independent: stripes of them run in parallel.
  const PixelReader reader(src);
  Bitmap32* out = drawn ? &dest : nullptr;
  const double stripes = std::clamp(h / 16, 1, 16);
  cv::parallel_for_(
      cv::Range(0, h),
      [&](const cv::Range& r) {
        ComposeRows(field, map, pos, clip, factors, transform.Scale, reader, out, scratch.data(), r.start, r.end);
      },
      stripes);
  // Tiles are allocated before the parallel write-back.
  constexpr int kTile = TVectorMap::kTile;
  for (int y = clip.y() & ~(kTile - 1); y < clip.y() + h; y += kTile)
    for (int x = clip.x() & ~(kTile - 1); x < clip.x() + w; x += kTile)
      field.Row(std::max(x, clip.x()), std::max(y, clip.y()));
  cv::parallel_for_(
      cv::Range(0, h),
      [&](const cv::Range& r) {
        for (int j = r.start; j < r.end; ++j) {
          const int y = clip.y() + j;
          const TFixedPoint* t = scratch.data() + size_t(j) * size_t(w);
          for (int i = 0; i < w;) {
            const int x = clip.x() + i;
            const int n = std::min(w - i, kTile - (x & (kTile - 1)));
            std::memcpy(field.Row(x, y), t + i, size_t(n) * sizeof(TFixedPoint));
            i += n;
          }
        }
      },
      stripes);
  if (!drawn) transform.Render(src, dest, clip);
  return clip;
}

}  // namespace idsnap::retouch
