#include "retouch/vector_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
  // TRemapTransformation::SamplePixel without the per-call checks.
  uint32_t Through(int x, int y, TFixedPoint v, TFixedPoint scale) const {
    const int64_t sx = detail::SourceCoord(x, v.X, scale.X), sy = detail::SourceCoord(y, v.Y, scale.Y);
    if (uint64_t(sx) >= uint64_t(width) || uint64_t(sy) >= uint64_t(height)) return 0;
    return bits[sy * stride + sx];
  }
};

// The field as it was before a placement. The placement writes its vectors
// in place, so it first copies the field under its rectangle and one pixel
// around it into a linear window; everything it samples further out lies
// outside the rectangle, which the placement does not change.
struct OldField {
  const TVectorMap& field;
  const TFixedPoint* window;
  int x0, y0, w, h;  // the window's rectangle in the field

  TFixedPoint At(int x, int y) const {
    if (unsigned(x - x0) < unsigned(w) && unsigned(y - y0) < unsigned(h))
      return window[size_t(y - y0) * size_t(w) + size_t(x - x0)];
    return field.Vector(x, y);
  }
  // TVectorMap::Sample of the old field.
  TFixedPoint Sample(int64_t fx, int64_t fy) const {
    const int64_t x64 = fx >> 16, y64 = fy >> 16;
    if (x64 < -1 || y64 < -1 || x64 >= field.Width() || y64 >= field.Height()) return {};
    const int x = int(x64), y = int(y64);
    const int32_t wx = int32_t(fx & 0xFFFF), wy = int32_t(fy & 0xFFFF);
    return detail::Bilinear(At(x, y), At(x + 1, y), At(x, y + 1), At(x + 1, y + 1), wx, wy);
  }
};

struct Placement {
  OldField old;
  const TBrushMap& map;
  QPoint pos;
  QRect clip;
  TFixedPoint factors, scale;
  const PixelReader& src;
  uint32_t* destBits;  // null: the caller renders
  ptrdiff_t destStride;
};

// The vector composed from the old field's sample u and the brush vector v
// (wrapping as 32-bit sums do), rendered into out[x] when given.
inline TFixedPoint Composed(const Placement& p, TFixedPoint u, TFixedPoint v, int x, int y, uint32_t* out) {
  const TFixedPoint n{int32_t(uint32_t(u.X) + uint32_t(v.X)), int32_t(uint32_t(u.Y) + uint32_t(v.Y))};
  if (out) out[x] = p.src.Through(x, y, n, p.scale);
  return n;
}

// The definition for one pixel: the vector composed at (x, y) from the
// brush vector `mv`; the pixel rendered through it into out[x] when given.
TFixedPoint ComposePixel(const Placement& p, TFixedPoint mv, int x, int y, uint32_t* out) {
  const TFixedPoint v{FixedMul(mv.X, p.factors.X), FixedMul(mv.Y, p.factors.Y)};
  return Composed(p, p.old.Sample((int64_t(x) << 16) + v.X, (int64_t(y) << 16) + v.Y), v, x, y, out);
}

// ComposePixel with the common case first: the sample's neighbourhood in
// the window, read without per-corner checks.
inline TFixedPoint ComposePixelPlain(const Placement& p, TFixedPoint mv, int x, int y, uint32_t* out) {
  const OldField& old = p.old;
  const TFixedPoint v{FixedMul(mv.X, p.factors.X), FixedMul(mv.Y, p.factors.Y)};
  const unsigned rx = unsigned(x + (v.X >> 16) - old.x0), ry = unsigned(y + (v.Y >> 16) - old.y0);
  // The corner within [0, w − 2] × [0, h − 2] of the window (negatives wrap).
  if (rx >= unsigned(old.w - 1) || ry >= unsigned(old.h - 1)) return ComposePixel(p, mv, x, y, out);
  const TFixedPoint* q = old.window + size_t(ry) * size_t(old.w) + rx;
  return Composed(p, detail::Bilinear(q[0], q[1], q[old.w], q[old.w + 1], v.X & 0xFFFF, v.Y & 0xFFFF), v, x, y, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define IDSNAP_HAS_AVX2_PATH 1
// The helpers below pass 256-bit values only between AVX2 functions; GCC
// 12's own intrinsics start some values undefined on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// A row eight pixels at a time, on every processor with AVX2, AVX-512 ones
// too: a 16-pixel path measured slower there than this one. Parts of a tile
// row narrower than eight, and groups whose samples leave the window, go
// pixel by pixel. A register holds four pixels' (X, Y) pairs as
// the field stores them, so X and Y go through each step together and
// nothing is transposed.
#define IDSNAP_AVX2 __attribute__((target("avx2,fma")))

// int32(a × f >> 16) in each lane, X lanes by fX and Y lanes by fY: `even`
// holds fX and `odd` fY in the low half of each 64-bit lane.
IDSNAP_AVX2 inline __m256i FixedMulPairs(__m256i a, __m256i even, __m256i odd) {
  const __m256i x = _mm256_mul_epi32(a, even), y = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), odd);
  return _mm256_blend_epi32(_mm256_srli_epi64(x, 16), _mm256_slli_epi64(y, 16), 0xAA);
}

// As Lerp16, the low half's share taken as the high half of an unsigned
// 16-bit product: w's upper 16 bits are zero, so that lane's comes out zero.
IDSNAP_AVX2 inline __m256i Lerp8(__m256i a, __m256i b, __m256i w) {
  const __m256i d = _mm256_sub_epi32(b, a);
  const __m256i hi = _mm256_mullo_epi32(_mm256_srai_epi32(d, 16), w);
  const __m256i lo = _mm256_mulhi_epu16(d, w);
  return _mm256_add_epi32(a, _mm256_add_epi32(hi, lo));
}

// (x, y) in each pair of lanes.
IDSNAP_AVX2 inline __m256i Pairs(int32_t x, int32_t y) {
  return _mm256_set1_epi64x(int64_t(uint64_t(uint32_t(y)) << 32 | uint32_t(x)));
}

// Unsigned a <= last in each lane (all ones), negatives wrapping above.
IDSNAP_AVX2 inline __m256i AtMost8(__m256i a, __m256i last) {
  return _mm256_cmpeq_epi32(_mm256_max_epu32(a, last), last);
}

// x + y × stride of each (x, y) pair, in the pair's X lane.
IDSNAP_AVX2 inline __m256i PairIndex(__m256i xy, __m256i oneStride) {
  const __m256i t = _mm256_mullo_epi32(xy, oneStride);
  return _mm256_add_epi32(t, _mm256_srli_epi64(t, 32));
}

// PairIndex of pairs inside a window narrower and lower than 2^15, whose
// lanes' high halves are zero, by 16-bit multiplies.
IDSNAP_AVX2 inline __m256i WindowIndex(__m256i xy, __m256i oneStride) {
  const __m256i t = _mm256_madd_epi16(xy, oneStride);
  return _mm256_add_epi32(t, _mm256_srli_epi64(t, 32));
}

// Two samples' corner pairs, one in each half.
IDSNAP_AVX2 inline __m256i PairOfPairs(const long long* row, int32_t low, int32_t high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + high)), 1);
}

// The left and right corners of four samples in one row of the window, in
// pair order; each sample's two corners are read as one pair of pairs.
IDSNAP_AVX2 inline void CornersOfRow4(const int32_t* index, const long long* row, __m256i& left, __m256i& right) {
  const __m256i r02 = PairOfPairs(row, index[0], index[4]), r13 = PairOfPairs(row, index[2], index[6]);
  left = _mm256_unpacklo_epi64(r02, r13);
  right = _mm256_unpackhi_epi64(r02, r13);
}

// The whole source pixels a scaled vector moves by, in each lane:
// SourceCoord(p, n, s) − p = floor((n × s + 0x7FFF × 2^16) / 2^32), the high
// half of a 64-bit sum, so no rounding is involved. Scales as in
// FixedMulPairs.
IDSNAP_AVX2 inline __m256i SourceShiftPairs(__m256i n, __m256i even, __m256i odd) {
  const __m256i half = _mm256_set1_epi64x(0x7FFF0000);
  const __m256i x = _mm256_add_epi64(_mm256_mul_epi32(n, even), half);
  const __m256i y = _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(n, 32), odd), half);
  return _mm256_blend_epi32(_mm256_srli_epi64(x, 32), y, 0xAA);
}

// SourceShiftPairs at a scale of one in both directions: floor((n + 0x7FFF) / 2^16)
// from n's whole and fractional halves, with no product and no overflow.
IDSNAP_AVX2 inline __m256i UnitShiftPairs(__m256i n) {
  const __m256i fraction = _mm256_and_si256(n, _mm256_set1_epi32(0xFFFF));
  return _mm256_add_epi32(_mm256_srai_epi32(n, 16),
                          _mm256_srli_epi32(_mm256_add_epi32(fraction, _mm256_set1_epi32(0x7FFF)), 16));
}

// kSideways: the factors move nothing vertically (the caller checks).
template <bool kSideways>
IDSNAP_AVX2 void ComposeRowAvx2(const Placement& p, TVectorMap& field, const TFixedPoint* m, int y, uint32_t* out) {
  const int x0 = p.clip.x(), x1 = x0 + p.clip.width();
  const OldField& old = p.old;
  const bool unit = p.factors.X == kFixedOne && p.factors.Y == kFixedOne;
  const __m256i factorX = _mm256_set1_epi32(p.factors.X), factorY = _mm256_set1_epi32(p.factors.Y);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  // A sample's 2 × 2 neighbourhood lies in the window when its corner is in
  // [0, w − 2] × [0, h − 2] of the window (the caller makes both at least 2).
  const __m256i lastInWindow = Pairs(old.w - 2, old.h - 2), windowIndex = Pairs(1, old.w);
  const long long* above = reinterpret_cast<const long long*>(old.window);
  const long long* below = above + old.w;
  const __m256i scaleX = _mm256_set1_epi32(p.scale.X), scaleY = _mm256_set1_epi32(p.scale.Y);
  const bool unitScale = p.scale.X == kFixedOne && p.scale.Y == kFixedOne;
  // The caller makes the source at least one pixel.
  const __m256i lastInSource = Pairs(p.src.width - 1, p.src.height - 1);
  const __m256i sourceIndex = Pairs(1, int32_t(p.src.stride));
  // Pixels k and k + 4 of a group from its first pixel, as pairs.
  const __m256i steps = _mm256_setr_epi32(0, 0, 1, 0, 2, 0, 3, 0), four = Pairs(4, 0);
  const auto plain = [&](int from, int to) {
    TFixedPoint* t = field.Row(from, y);
    for (int x = from; x < to; ++x) t[x - from] = ComposePixelPlain(p, m[x - x0], x, y, out);
  };
  // Groups of eight within each tile's part of the row. A part's last group
  // is moved back to end with the part: the pixels it composes again come
  // out the same, as every sample reads the old field.
  const auto next = [](int gx, int to) { return gx + 16 <= to || gx + 8 >= to ? gx + 8 : to - 8; };
  for (int from = x0; from < x1;) {
    const int to = std::min(x1, (from & ~(TVectorMap::kTile - 1)) + TVectorMap::kTile);
    if (to - from < 8) {
      plain(from, to);
      from = to;
      continue;
    }
    // The tiles exist: the part's vectors are found once.
    TFixedPoint* const part = field.Row(from, y);
    for (int gx = from; gx < to; gx = next(gx, to)) {
      const TFixedPoint* mg = m + (gx - x0);
      __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mg));
      __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mg + 4));
      const __m256i p0 = _mm256_add_epi64(Pairs(gx, y), steps), p1 = _mm256_add_epi64(p0, four);
      __m256i n0, n1;
      if (const __m256i any = _mm256_or_si256(v0, v1); _mm256_testz_si256(any, any)) {
        // No move (outside the brush's circle; any factor keeps it zero):
        // each sample is its own pixel's vector, which stays as it was.
        if (!out) continue;
        const TFixedPoint* own = old.window + size_t(y - old.y0) * size_t(old.w) + size_t(gx - old.x0);
        n0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own));
        n1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + 4));
      } else {
        if (!unit) {
          v0 = FixedMulPairs(v0, factorX, factorY);
          v1 = FixedMulPairs(v1, factorX, factorY);
        }
        // The samples' corners in the window.
        const __m256i windowCorner = Pairs(old.x0, old.y0);
        const __m256i r0 = _mm256_sub_epi32(_mm256_add_epi32(p0, _mm256_srai_epi32(v0, 16)), windowCorner);
        const __m256i r1 = _mm256_sub_epi32(_mm256_add_epi32(p1, _mm256_srai_epi32(v1, 16)), windowCorner);
        const __m256i inWindow = _mm256_and_si256(AtMost8(r0, lastInWindow), AtMost8(r1, lastInWindow));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(inWindow)) != 0xFF) [[unlikely]] {
          plain(gx, gx + 8);
          continue;
        }
        // Each pixel's index in the window in its X lane: pixel k at index[2k].
        alignas(32) int32_t index[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), WindowIndex(r0, windowIndex));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), WindowIndex(r1, windowIndex));
        __m256i a0, b0, a1, b1;
        CornersOfRow4(index, above, a0, b0);
        CornersOfRow4(index + 8, above, a1, b1);
        // Each pixel's fractions beside both its X and its Y lane.
        const __m256i f0 = _mm256_and_si256(v0, low16), f1 = _mm256_and_si256(v1, low16);
        const __m256i wx0 = _mm256_shuffle_epi32(f0, 0xA0), wx1 = _mm256_shuffle_epi32(f1, 0xA0);
        n0 = Lerp8(a0, b0, wx0);
        n1 = Lerp8(a1, b1, wx1);
        // A sideways push moves nothing vertically: the lower row adds
        // nothing, as a lerp by zero is its first end exactly.
        if constexpr (!kSideways) {
          __m256i c0, d0, c1, d1;
          CornersOfRow4(index, below, c0, d0);
          CornersOfRow4(index + 8, below, c1, d1);
          n0 = Lerp8(n0, Lerp8(c0, d0, wx0), _mm256_shuffle_epi32(f0, 0xF5));
          n1 = Lerp8(n1, Lerp8(c1, d1, wx1), _mm256_shuffle_epi32(f1, 0xF5));
        }
        n0 = _mm256_add_epi32(n0, v0);
        n1 = _mm256_add_epi32(n1, v1);
        TFixedPoint* t = part + (gx - from);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), n0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + 4), n1);
      }
      if (!out) continue;
      if (const __m256i any = _mm256_or_si256(n0, n1);
          _mm256_testz_si256(any, any) && gx + 8 <= p.src.width && y < p.src.height) {
        // An undeformed stretch shows the source's own pixels.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + gx),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.src.bits + y * p.src.stride + gx)));
        continue;
      }
      const __m256i s0 = _mm256_add_epi32(unitScale ? UnitShiftPairs(n0) : SourceShiftPairs(n0, scaleX, scaleY), p0);
      const __m256i s1 = _mm256_add_epi32(unitScale ? UnitShiftPairs(n1) : SourceShiftPairs(n1, scaleX, scaleY), p1);
      // Lane bits, X and Y of pixel k at 2k and 2k + 1 (k + 4 in the second).
      const int in0 = _mm256_movemask_ps(_mm256_castsi256_ps(AtMost8(s0, lastInSource)));
      const int in1 = _mm256_movemask_ps(_mm256_castsi256_ps(AtMost8(s1, lastInSource)));
      // Pixels outside have meaningless indices and are not read.
      alignas(32) int32_t source[16];
      _mm256_store_si256(reinterpret_cast<__m256i*>(source), PairIndex(s0, sourceIndex));
      _mm256_store_si256(reinterpret_cast<__m256i*>(source + 8), PairIndex(s1, sourceIndex));
      if ((in0 & in1) == 0xFF) [[likely]] {
        for (int k = 0; k < 8; ++k) out[gx + k] = p.src.bits[source[2 * k]];
      } else {
        for (int k = 0; k < 4; ++k) {
          out[gx + k] = (in0 >> (2 * k) & 3) == 3 ? p.src.bits[source[2 * k]] : 0;
          out[gx + k + 4] = (in1 >> (2 * k) & 3) == 3 ? p.src.bits[source[2 * k + 8]] : 0;
        }
      }
    }
    from = to;
  }
}

#pragma GCC diagnostic pop
#undef IDSNAP_AVX2

const bool kHasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
std::atomic<bool> gVectorised{true};

// Composes and renders rows [j0, j1) of the clip straight into the field,
// whose tiles exist.
void ComposeRows(TVectorMap& field, const Placement& p, int j0, int j1) {
  constexpr int kTile = TVectorMap::kTile;
  const QRect& clip = p.clip;
  const int w = clip.width();
#ifdef IDSNAP_HAS_AVX2_PATH
  // The doubles' source positions are exact only for a modest scale; the
  // window and source indices are kept in 32 bits, the window's by 16-bit
  // products.
  const bool vectorised = kHasAvx2 && gVectorised.load(std::memory_order_relaxed) &&
                          std::abs(int64_t(p.scale.X)) < (1 << 21) && std::abs(int64_t(p.scale.Y)) < (1 << 21) &&
                          p.old.w >= 2 && p.old.h >= 2 && p.old.w < (1 << 15) && p.old.h < (1 << 15) &&
                          p.src.width > 0 && p.src.height > 0 && int64_t(p.src.stride) * p.src.height < INT32_MAX;
#endif
#ifdef IDSNAP_HAS_AVX2_PATH
  const bool sideways = p.factors.Y == 0;
#endif
  for (int j = j0; j < j1; ++j) {
    const int y = clip.y() + j;
    const TFixedPoint* m =
        p.map.Vectors.data() + size_t(y - p.pos.y()) * size_t(p.map.Width) + size_t(clip.x() - p.pos.x());
    uint32_t* out = p.destBits ? p.destBits + y * p.destStride : nullptr;
#ifdef IDSNAP_HAS_AVX2_PATH
    if (vectorised) {
      sideways ? ComposeRowAvx2<true>(p, field, m, y, out) : ComposeRowAvx2<false>(p, field, m, y, out);
      continue;
    }
#endif
    for (int i = 0; i < w;) {
      const int x = clip.x() + i;
      const int n = std::min(w - i, kTile - (x & (kTile - 1)));
      TFixedPoint* t = field.Row(x, y);
      for (int k = 0; k < n; ++k) t[k] = ComposePixelPlain(p, m[i + k], x + k, y, out);
      i += n;
    }
  }
}

// n vectors, at most a tile's row: a few hundred bytes, which a call to
// memcpy would spend much of its time setting out for.
inline void CopyVectors(TFixedPoint* out, const TFixedPoint* in, int n) {
#if defined(__x86_64__)
  int k = 0;
  for (; k + 2 <= n; k += 2)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)));
  if (k < n) out[k] = in[k];
#else
  std::memcpy(out, in, size_t(n) * sizeof(TFixedPoint));
#endif
}

#ifdef IDSNAP_HAS_AVX2_PATH
// CopyVectors four at a time.
__attribute__((target("avx2"))) void CopyVectorsAvx2(TFixedPoint* out, const TFixedPoint* in, int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k)));
  for (; k < n; ++k) out[k] = in[k];
}
#endif

// Rows [j0, j1) of the window copied from the field.
void CopyWindow(const TVectorMap& field, const QRect& r, TFixedPoint* window, int j0, int j1) {
  constexpr int kTile = TVectorMap::kTile;
#ifdef IDSNAP_HAS_AVX2_PATH
  const auto copy = kHasAvx2 ? &CopyVectorsAvx2 : &CopyVectors;
#else
  const auto copy = &CopyVectors;
#endif
  for (int j = j0; j < j1; ++j) {
    TFixedPoint* out = window + size_t(j) * size_t(r.width());
    const int y = r.y() + j;
    for (int i = 0; i < r.width();) {
      const int x = r.x() + i;
      const int n = std::min(r.width() - i, kTile - (x & (kTile - 1)));
      if (const TFixedPoint* in = field.RowIfAllocated(x, y))
        copy(out + i, in, n);
      else
        std::fill_n(out + i, n, TFixedPoint{});
      i += n;
    }
  }
}

}  // namespace

void detail::SetVectorisedPlacement(bool on) { gVectorised = on; }

const char* detail::PlacementPath() {
#ifdef IDSNAP_HAS_AVX2_PATH
  if (kHasAvx2 && gVectorised.load(std::memory_order_relaxed)) return "avx2";
#endif
  return "plain";
}

QRect PlaceBrushMap(TRemapTransformation& transform, const TBrushMap& map, QPoint pos, TFixedPoint factors,
                    const Bitmap32& src, Bitmap32& dest, std::vector<TFixedPoint>& scratch) {
  constexpr int kShift = TVectorMap::kTileShift;
  TVectorMap& field = transform.VectorMap;
  const QRect clip = QRect(pos, QSize(map.Width, map.Height)) & field.BoundsRect();
  if (clip.isEmpty() || map.Empty()) return {};
  // Every vector is composed from the old field: the part a placement
  // overwrites, and the pixel around it that samples reach, is read from a
  // copy.
  const QRect windowRect = clip.adjusted(-1, -1, 1, 1) & field.BoundsRect();
  scratch.resize(size_t(windowRect.width()) * size_t(windowRect.height()));
  // The stripes write into the field at once: its tiles must exist first.
  for (int ty = clip.y() >> kShift; ty <= (clip.y() + clip.height() - 1) >> kShift; ++ty)
    for (int tx = clip.x() >> kShift; tx <= (clip.x() + clip.width() - 1) >> kShift; ++tx)
      field.Row(tx << kShift, ty << kShift);
  const bool drawn = dest.Width() >= field.Width() && dest.Height() >= field.Height();
  const PixelReader reader(src);
  // Taken once, before the stripes: Bits() may detach a picture that shares
  // its pixels (with the source, say), which must not happen in each stripe.
  uint32_t* destBits = drawn ? dest.Bits() : nullptr;
  const ptrdiff_t destStride = drawn ? dest.Image().bytesPerLine() / 4 : 0;
  const Placement placement{
      {field, scratch.data(), windowRect.x(), windowRect.y(), windowRect.width(), windowRect.height()},
      map,
      pos,
      clip,
      factors,
      transform.Scale,
      reader,
      destBits,
      destStride};
  // Stripes of a few thousand pixels at least, so handing them out pays.
  const int stripes =
      std::clamp(int(int64_t(clip.width()) * clip.height() / 4096), 1, std::min(cv::getNumThreads(), clip.height()));
  const auto part = [stripes](int s, int count) { return int(int64_t(s) * count / stripes); };
  // Both steps split the rows alike, so a thread composes mostly the rows
  // whose window it copied itself.
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& r) {
    CopyWindow(field, windowRect, scratch.data(), part(r.start, windowRect.height()), part(r.end, windowRect.height()));
  });
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& r) {
    ComposeRows(field, placement, part(r.start, clip.height()), part(r.end, clip.height()));
  });
  if (!drawn) transform.Render(src, dest, clip);
  return clip;
}

}  // namespace idsnap::retouch
