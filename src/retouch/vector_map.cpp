#include "retouch/vector_map.h"

#include <algorithm>
#include <cstring>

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

namespace {

inline int32_t Lerp(int32_t a, int32_t b, int32_t w) { return a + int32_t((int64_t(b - a) * w) >> 16); }

}  // namespace

TFixedPoint TVectorMap::Sample(int64_t fx, int64_t fy) const {
  const int64_t x64 = fx >> 16, y64 = fy >> 16;
  if (x64 < -1 || y64 < -1 || x64 >= width_ || y64 >= height_) return {};
  const int x0 = int(x64), y0 = int(y64);
  const int32_t wx = int32_t(fx & 0xFFFF), wy = int32_t(fy & 0xFFFF);
  if (wx == 0 && wy == 0) return Vector(x0, y0);
  TFixedPoint a, b, c, d;
  // Both neighbours in one tile and inside the map: one lookup.
  if (x0 >= 0 && y0 >= 0 && x0 + 1 < width_ && y0 + 1 < height_ && (x0 & (kTile - 1)) != kTile - 1 &&
      (y0 & (kTile - 1)) != kTile - 1) {
    const TFixedPoint* p = RowIfAllocated(x0, y0);
    if (!p) return {};
    a = p[0];
    b = p[1];
    c = p[kTile];
    d = p[kTile + 1];
  } else {
    a = Vector(x0, y0);
    b = Vector(x0 + 1, y0);
    c = Vector(x0, y0 + 1);
    d = Vector(x0 + 1, y0 + 1);
  }
  const int32_t topX = Lerp(a.X, b.X, wx), topY = Lerp(a.Y, b.Y, wx);
  const int32_t botX = Lerp(c.X, d.X, wx), botY = Lerp(c.Y, d.Y, wx);
  return {Lerp(topX, botX, wy), Lerp(topY, botY, wy)};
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

QRect PlaceBrushMap(TRemapTransformation& transform, const TBrushMap& map, QPoint pos, TFixedPoint factors,
                    const Bitmap32& src, Bitmap32& dest, std::vector<TFixedPoint>& scratch) {
  TVectorMap& field = transform.VectorMap;
  const QRect clip = QRect(pos, QSize(map.Width, map.Height)) & field.BoundsRect();
  if (clip.isEmpty() || map.Empty()) return {};
  const int w = clip.width(), h = clip.height();
  scratch.resize(size_t(w) * size_t(h));
  const bool unit = factors.X == kFixedOne && factors.Y == kFixedOne;
  const bool drawn = dest.Width() >= field.Width() && dest.Height() >= field.Height();
  const TFixedPoint scale = transform.Scale;
  // Compose every vector from the old field first, rendering as we go; the
  // field is written back afterwards, since samples reach neighbours.
  for (int j = 0; j < h; ++j) {
    const int y = clip.y() + j;
    const TFixedPoint* m = map.Vectors.data() + size_t(y - pos.y()) * size_t(map.Width) + size_t(clip.x() - pos.x());
    TFixedPoint* t = scratch.data() + size_t(j) * size_t(w);
    uint32_t* out = drawn ? dest.ScanLine(y) : nullptr;
    const int64_t fy0 = int64_t(y) << 16;
    for (int i = 0; i < w; ++i) {
      const int x = clip.x() + i;
      TFixedPoint v = m[i];
      if (!unit) v = {FixedMul(v.X, factors.X), FixedMul(v.Y, factors.Y)};
      const TFixedPoint u = field.Sample((int64_t(x) << 16) + v.X, fy0 + v.Y);
      const TFixedPoint n{u.X + v.X, u.Y + v.Y};
      t[i] = n;
      if (out) out[x] = TRemapTransformation::SamplePixel(src, x, y, n, scale);
    }
  }
  for (int j = 0; j < h; ++j) {
    const int y = clip.y() + j;
    const TFixedPoint* t = scratch.data() + size_t(j) * size_t(w);
    for (int i = 0; i < w;) {
      const int x = clip.x() + i;
      const int n = std::min(w - i, TVectorMap::kTile - (x & (TVectorMap::kTile - 1)));
      std::memcpy(field.Row(x, y), t + i, size_t(n) * sizeof(TFixedPoint));
      i += n;
    }
  }
  if (!drawn) transform.Render(src, dest, clip);
  return clip;
}

}  // namespace idsnap::retouch
