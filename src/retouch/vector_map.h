// The deformation field of the plastic editor and the warp brush: a 16.16
// fixed-point displacement per picture pixel, held in 64 × 64 tiles that are
// allocated on first write, so a fresh field over a 24-megapixel photo costs
// nothing until a brush touches it. A picture is rendered through it region
// by region: each destination pixel takes the source pixel at its own
// position plus the scaled displacement.
#pragma once

#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bitmap32.h"

namespace idsnap::retouch {

inline constexpr int32_t kFixedOne = 1 << 16;

// A 16.16 fixed-point pair.
struct TFixedPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TFixedPoint&, const TFixedPoint&) = default;
};

// a × b of two 16.16 numbers.
inline int32_t FixedMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 16); }
inline int32_t ToFixed(double v);

class TVectorMap {
 public:
  static constexpr int kTile = 64;
  static constexpr int kTileShift = 6;

  TVectorMap() = default;
  TVectorMap(int width, int height) { SetSize(width, height); }

  // Every vector zero again; no memory is touched beyond the tile table.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  QRect BoundsRect() const { return QRect(0, 0, width_, height_); }
  // Tiles written so far.
  int TilesAllocated() const;

  // Zero outside the map and in untouched tiles.
  TFixedPoint Vector(int x, int y) const {
    if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return {};
    const Tile* t = tiles_[size_t(y >> kTileShift) * cols_ + size_t(x >> kTileShift)].get();
    return t ? (*t)[size_t((y & (kTile - 1)) << kTileShift | (x & (kTile - 1)))] : TFixedPoint{};
  }
  // Writes outside the map are dropped.
  void SetVector(int x, int y, TFixedPoint v) {
    if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) return;
    Row(x, y)[0] = v;
  }
  // Bilinear at a 16.16 position (the pixel grid at whole numbers).
  inline __attribute__((always_inline)) TFixedPoint Sample(int64_t fx, int64_t fy) const;

  // The vectors of row y from column x to the end of x's tile, (x, y)
  // inside the map; the tile is allocated if needed.
  TFixedPoint* Row(int x, int y);
  // The tile table (row-major, TileColumns() wide): null for an untouched tile.
  const TFixedPoint* TileData(size_t index) const { return tiles_[index] ? tiles_[index]->data() : nullptr; }
  size_t TileColumns() const { return cols_; }
  // Read-only: null for an untouched tile.
  const TFixedPoint* RowIfAllocated(int x, int y) const {
    const Tile* t = tiles_[size_t(y >> kTileShift) * cols_ + size_t(x >> kTileShift)].get();
    return t ? t->data() + ((y & (kTile - 1)) << kTileShift | (x & (kTile - 1))) : nullptr;
  }

 private:
  using Tile = std::array<TFixedPoint, kTile * kTile>;
  int width_ = 0, height_ = 0;
  size_t cols_ = 0, rows_ = 0;
  std::vector<std::unique_ptr<Tile>> tiles_;
};

namespace detail {
inline int32_t Lerp(int32_t a, int32_t b, int32_t w) { return a + int32_t((int64_t(b - a) * w) >> 16); }
// Between a b (top) and c d (bottom) at the 16-bit fractions wx, wy.
inline TFixedPoint Bilinear(TFixedPoint a, TFixedPoint b, TFixedPoint c, TFixedPoint d, int32_t wx, int32_t wy) {
  return {Lerp(Lerp(a.X, b.X, wx), Lerp(c.X, d.X, wx), wy), Lerp(Lerp(a.Y, b.Y, wx), Lerp(c.Y, d.Y, wx), wy)};
}
// The source column (or row) nearest to whole pixel p moved by v × scale,
// both 16.16.
inline int64_t SourceCoord(int p, int32_t v, int32_t scale) {
  return ((int64_t(p) << 16) + ((int64_t(v) * scale) >> 16) + 0x7FFF) >> 16;
}
// Whether placements may use the processor's wide vector instructions where
// it has them (the default); tests turn it off to check the plain path.
void SetVectorisedPlacement(bool on);
// The path placements take on this processor: "avx2" (on AVX-512 processors
// too) or "plain".
const char* PlacementPath();
}  // namespace detail

TFixedPoint TVectorMap::Sample(int64_t fx, int64_t fy) const {
  const int64_t x64 = fx >> 16, y64 = fy >> 16;
  if (x64 < -1 || y64 < -1 || x64 >= width_ || y64 >= height_) return {};
  const int x0 = int(x64), y0 = int(y64);
  const int32_t wx = int32_t(fx & 0xFFFF), wy = int32_t(fy & 0xFFFF);
  TFixedPoint a, b, c, d;
  // All four neighbours inside the map and in one tile: one lookup.
  if (x0 >= 0 && y0 >= 0 && x0 + 1 < width_ && y0 + 1 < height_ && (x0 & (kTile - 1)) != kTile - 1 &&
      (y0 & (kTile - 1)) != kTile - 1) {
    const TFixedPoint* p = RowIfAllocated(x0, y0);
    if (!p) return {};
    if ((wx | wy) == 0) return p[0];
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
  return detail::Bilinear(a, b, c, d, wx, wy);
}

// A picture drawn through a vector map (Graphics32's remap transformation
// with equal source and mapping rectangles): destination (x, y) takes the
// source pixel nearest to (x, y) + Scale × V(x, y); colour 0 outside.
class TRemapTransformation {
 public:
  TRemapTransformation() = default;
  // A fresh field of the size, zero vectors, scale 1.
  explicit TRemapTransformation(int width, int height) : VectorMap(width, height) {}

  TVectorMap VectorMap;
  // 16.16 scale of the vectors when rendering (the strength of the effect).
  TFixedPoint Scale{kFixedOne, kFixedOne};
  void SetScale(double sx, double sy);

  // Renders `rect` of `dest` from `src`; the rectangle is clipped to both
  // the destination and the map.
  void Render(const Bitmap32& src, Bitmap32& dest, const QRect& rect) const;
  // The source pixel for one destination pixel with its vector.
  static uint32_t SamplePixel(const Bitmap32& src, int x, int y, TFixedPoint v, TFixedPoint scale) {
    const int64_t sx = detail::SourceCoord(x, v.X, scale.X), sy = detail::SourceCoord(y, v.Y, scale.Y);
    if (uint64_t(sx) >= uint64_t(src.Width()) || uint64_t(sy) >= uint64_t(src.Height())) return 0;
    return src.ScanLine(int(sy))[sx];
  }
};

// A brush map: W × H vectors indexed [row × W + col].
struct TBrushMap {
  int Width = 0, Height = 0;
  std::vector<TFixedPoint> Vectors;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  TFixedPoint At(int col, int row) const { return Vectors[size_t(row) * size_t(Width) + size_t(col)]; }
};

// Changes the polar position (r, a) of a brush-map pixel with a parameter.
using TTransformProc = void (*)(float& radius, float& angle, float param);

void ScaleRadiusDown(float& r, float& a, float p);
void ScaleRadiusUp(float& r, float& a, float p);
void RotateAngleAdd(float& r, float& a, float p);
void RotateAngleSub(float& r, float& a, float p);
void ModulateRadiusSin(float& r, float& a, float p);
void ModulateRadiusSinPositive(float& r, float& a, float p);

// A W × H map: with `proc`, w × (the displaced position − the pixel) for
// each pixel; without, (w, w) (a weight to be multiplied by a drag later).
template <typename WeightFn>
TBrushMap BuildBrushMap(int width, int height, WeightFn&& weight, TTransformProc proc, float param);

// One placement: for each map pixel (i, j) at `pos` inside the field,
// v = M(i, j) × factors (16.16 products), u = the field sampled bilinearly at
// pos + (i, j) + v, and the field becomes u + v there (all composed before any
// is written back). Then the placed rectangle of `dest` is rendered from
// `src` through the field. Returns the placed rectangle (clipped).
// `scratch` receives the old field under the rectangle; keeping it between
// placements saves allocating it each time.
QRect PlaceBrushMap(TRemapTransformation& transform, const TBrushMap& map, QPoint pos, TFixedPoint factors,
                    const Bitmap32& src, Bitmap32& dest, std::vector<TFixedPoint>& scratch);

// ---- template ----

inline int32_t ToFixed(double v) {
  const double f = v * 65536.0;
  if (!(f > -2147483648.0)) return INT32_MIN;
  if (f >= 2147483647.0) return INT32_MAX;
  return int32_t(std::nearbyint(f));
}

// One pixel of a brush map: (x, y) its position in −1..1, w its weight.
void BrushMapVector(int width, int height, int col, int row, float x, float y, float w, TTransformProc proc,
                    float param, TFixedPoint& out);

template <typename WeightFn>
TBrushMap BuildBrushMap(int width, int height, WeightFn&& weight, TTransformProc proc, float param) {
  TBrushMap map;
  if (width <= 0 || height <= 0) return map;
  map.Width = width;
  map.Height = height;
  map.Vectors.resize(size_t(width) * size_t(height));
  for (int row = 0; row < height; ++row) {
    const float y = height > 1 ? float(row) * 2.0f / float(height - 1) - 1.0f : 0.0f;
    for (int col = 0; col < width; ++col) {
      const float x = width > 1 ? float(col) * 2.0f / float(width - 1) - 1.0f : 0.0f;
      BrushMapVector(width, height, col, row, x, y, weight(x, y), proc, param,
                     map.Vectors[size_t(row) * size_t(width) + size_t(col)]);
    }
  }
  return map;
}

}  // namespace idsnap::retouch
