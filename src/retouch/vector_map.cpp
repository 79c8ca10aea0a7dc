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
#define IDSNAP_HAS_AVX512_PATH 1
// The helpers below pass AVX-512 values only between AVX-512 functions;
// GCC 12's own intrinsics start some values undefined on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define IDSNAP_AVX512 __attribute__((target("avx512f")))

// int32(a × f >> 16) in each lane, the 64-bit products taken even and odd.
IDSNAP_AVX512 inline __m512i FixedMul16(__m512i a, __m512i f) {
  const __m512i even = _mm512_mul_epi32(a, f), odd = _mm512_mul_epi32(_mm512_srli_epi64(a, 32), f);
  return _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(even, 16), _mm512_slli_epi64(odd, 16));
}

// detail::Lerp in 32-bit lanes: (d × w) >> 16 with w < 2^16, split at d's
// low half so no 64-bit product is needed.
IDSNAP_AVX512 inline __m512i Lerp16(__m512i a, __m512i b, __m512i w) {
  const __m512i d = _mm512_sub_epi32(b, a);
  const __m512i hi = _mm512_mullo_epi32(_mm512_srai_epi32(d, 16), w);
  const __m512i lo = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_and_si512(d, _mm512_set1_epi32(0xFFFF)), w), 16);
  return _mm512_add_epi32(a, _mm512_add_epi32(hi, lo));
}

// Sixteen (X, Y) pairs at base[offset] for the active lanes, as two
// registers of eight.
struct Pairs16 {
  __m512i low, high;
};
IDSNAP_AVX512 inline Pairs16 GatherPairs(__m256i offsetsLow, __m256i offsetsHigh, __mmask8 activeLow,
                                         __mmask8 activeHigh, const long long* base) {
  return {_mm512_mask_i32gather_epi64(_mm512_setzero_si512(), activeLow, offsetsLow, base, 8),
          _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), activeHigh, offsetsHigh, base, 8)};
}
IDSNAP_AVX512 inline void SplitCorner(Pairs16 p, __m512i& x, __m512i& y) {
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  x = _mm512_permutex2var_epi32(p.low, even, p.high);
  y = _mm512_permutex2var_epi32(p.low, _mm512_add_epi32(even, _mm512_set1_epi32(1)), p.high);
}

// Eight source indices and the mask of those inside the source. With
// P = n × s, the source column floor((x·2^16 + floor(P / 2^16) + 0x7FFF) / 2^16)
// equals floor(P / 2^32 + x + 0x7FFF / 2^16): one fused multiply-add, exact
// in doubles while |P| < 2^52.
struct SourceIndices {
  __m512d scaleX, scaleY, width, height, stride;
};
IDSNAP_AVX512 inline __m256i SourceIndex8(__m256i nX, __m256i nY, __m512d baseX, __m512d baseY, const SourceIndices& c,
                                          __mmask8& inside) {
  const __m512d sx = _mm512_roundscale_pd(_mm512_fmadd_pd(_mm512_cvtepi32_pd(nX), c.scaleX, baseX),
                                          _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512d sy = _mm512_roundscale_pd(_mm512_fmadd_pd(_mm512_cvtepi32_pd(nY), c.scaleY, baseY),
                                          _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512d zero = _mm512_setzero_pd();
  inside = _mm512_cmp_pd_mask(sx, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(sx, c.width, _CMP_LT_OQ) &
           _mm512_cmp_pd_mask(sy, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(sy, c.height, _CMP_LT_OQ);
  // Lanes outside are masked off; their conversion may saturate.
  return _mm512_cvttpd_epi32(_mm512_fmadd_pd(sy, c.stride, sx));
}

// Row y of the clip, sixteen pixels at a time, in groups aligned to the
// field's tiles: composes straight into the field's row and renders into
// out. A group whose samples leave the window goes pixel by pixel.
IDSNAP_AVX512 void ComposeRowAvx512(const Placement& p, TVectorMap& field, const TFixedPoint* m, int y, uint32_t* out) {
  const int x0 = p.clip.x(), x1 = x0 + p.clip.width();
  const OldField& old = p.old;
  const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i evenIdx = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i oddIdx = _mm512_add_epi32(evenIdx, _mm512_set1_epi32(1));
  const __m512i pairsLow = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i pairsHigh = _mm512_add_epi32(pairsLow, _mm512_set1_epi32(8));
  const bool unit = p.factors.X == kFixedOne && p.factors.Y == kFixedOne;
  const __m512i fX = _mm512_set1_epi32(p.factors.X), fY = _mm512_set1_epi32(p.factors.Y);
  const __m512i low16 = _mm512_set1_epi32(0xFFFF);
  // A sample's 2 × 2 neighbourhood lies in the window when its corner is in
  // [0, w − 2] × [0, h − 2] of the window (the caller makes both at least 2).
  const __m512i lastX = _mm512_set1_epi32(old.w - 2), lastY = _mm512_set1_epi32(old.h - 2);
  const __m512i windowX = _mm512_set1_epi32(old.x0), windowY = _mm512_set1_epi32(old.y0);
  const __m512i windowStride = _mm512_set1_epi32(old.w);
  const long long* above = reinterpret_cast<const long long*>(old.window);
  const long long* below = above + old.w;
  const double k = 1.0 / 4294967296.0, half = double(0x7FFF) / 65536.0;
  const SourceIndices c{_mm512_set1_pd(double(p.scale.X) * k), _mm512_set1_pd(double(p.scale.Y) * k),
                        _mm512_set1_pd(p.src.width), _mm512_set1_pd(p.src.height),
                        _mm512_set1_pd(double(p.src.stride))};
  const __m512d halfs = _mm512_set1_pd(half), baseY = _mm512_set1_pd(double(y) + half);
  // Tiles are a multiple of 16 wide, so no group crosses one's edge.
  static_assert(TVectorMap::kTile % 16 == 0);
  for (int gx = x0 & ~15; gx < x1; gx += 16) {
    // Lanes [first, last) are pixels of the clip.
    const int first = std::max(x0 - gx, 0), last = std::min(x1 - gx, 16);
    const __mmask16 active = __mmask16(((1u << last) - 1) & ~((1u << first) - 1));
    const __mmask8 activeLow = __mmask8(active), activeHigh = __mmask8(active >> 8);
    // The brush vectors into their lanes; the first group of a row may start
    // inside the register, whose lanes then fill from its first active one.
    const TFixedPoint* mg = m + (gx + first - x0);
    __m512i m0, m1;
    if (first == 0) {
      m0 = _mm512_maskz_loadu_epi64(activeLow, mg);
      m1 = _mm512_maskz_loadu_epi64(activeHigh, mg + 8);
    } else {
      m0 = _mm512_maskz_expandloadu_epi64(activeLow, mg);
      m1 = _mm512_maskz_expandloadu_epi64(activeHigh, mg + __builtin_popcount(activeLow));
    }
    __m512i vX = _mm512_permutex2var_epi32(m0, evenIdx, m1), vY = _mm512_permutex2var_epi32(m0, oddIdx, m1);
    if (!unit) {
      vX = FixedMul16(vX, fX);
      vY = FixedMul16(vY, fY);
    }
    TFixedPoint* t = field.Row(gx, y);
    const __m512i px = _mm512_add_epi32(_mm512_set1_epi32(gx), iota);
    const __m512i rx = _mm512_sub_epi32(_mm512_add_epi32(px, _mm512_srai_epi32(vX, 16)), windowX);
    const __m512i ry = _mm512_sub_epi32(_mm512_add_epi32(_mm512_set1_epi32(y), _mm512_srai_epi32(vY, 16)), windowY);
    const __mmask16 inWindow =
        _mm512_cmp_epu32_mask(rx, lastX, _MM_CMPINT_LE) & _mm512_cmp_epu32_mask(ry, lastY, _MM_CMPINT_LE);
    if ((inWindow & active) != active) [[unlikely]] {
      for (int j = first; j < last; ++j) t[j] = ComposePixel(p, m[gx + j - x0], gx + j, y, out);
      continue;
    }
    // The four corners of each sample, as (X, Y) pairs, straight from the window.
    const __m512i offsets = _mm512_add_epi32(_mm512_mullo_epi32(ry, windowStride), rx);
    const __m256i offsetsLow = _mm512_castsi512_si256(offsets), offsetsHigh = _mm512_extracti64x4_epi64(offsets, 1);
    __m512i aX, aY, bX, bY, cX, cY, dX, dY;
    SplitCorner(GatherPairs(offsetsLow, offsetsHigh, activeLow, activeHigh, above), aX, aY);
    SplitCorner(GatherPairs(offsetsLow, offsetsHigh, activeLow, activeHigh, above + 1), bX, bY);
    SplitCorner(GatherPairs(offsetsLow, offsetsHigh, activeLow, activeHigh, below), cX, cY);
    SplitCorner(GatherPairs(offsetsLow, offsetsHigh, activeLow, activeHigh, below + 1), dX, dY);
    const __m512i wx = _mm512_and_si512(vX, low16), wy = _mm512_and_si512(vY, low16);
    const __m512i nX = _mm512_add_epi32(Lerp16(Lerp16(aX, bX, wx), Lerp16(cX, dX, wx), wy), vX);
    const __m512i nY = _mm512_add_epi32(Lerp16(Lerp16(aY, bY, wx), Lerp16(cY, dY, wx), wy), vY);
    _mm512_mask_storeu_epi64(t, activeLow, _mm512_permutex2var_epi32(nX, pairsLow, nY));
    _mm512_mask_storeu_epi64(t + 8, activeHigh, _mm512_permutex2var_epi32(nX, pairsHigh, nY));
    if (!out) continue;
    const __m512d baseLow = _mm512_add_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(px)), halfs);
    const __m512d baseHigh = _mm512_add_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(px, 1)), halfs);
    __mmask8 insideLow, insideHigh;
    const __m256i indexLow =
        SourceIndex8(_mm512_castsi512_si256(nX), _mm512_castsi512_si256(nY), baseLow, baseY, c, insideLow);
    const __m256i indexHigh = SourceIndex8(_mm512_extracti64x4_epi64(nX, 1), _mm512_extracti64x4_epi64(nY, 1), baseHigh,
                                           baseY, c, insideHigh);
    const __mmask16 inside = __mmask16((unsigned(insideHigh) << 8 | insideLow) & active);
    const __m512i index = _mm512_inserti64x4(_mm512_castsi256_si512(indexLow), indexHigh, 1);
    const __m512i pixels = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, index, p.src.bits, 4);
    _mm512_mask_storeu_epi32(out + gx, active, pixels);
  }
}

#undef IDSNAP_AVX512

// The same row eight pixels at a time, for processors without AVX-512. Parts
// of a tile row narrower than eight, and groups whose samples leave the
// window, go pixel by pixel. A register holds four pixels' (X, Y) pairs as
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

const bool kHasAvx512 = __builtin_cpu_supports("avx512f");
const bool kHasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
std::atomic<bool> gVectorised{true};

// Composes and renders rows [j0, j1) of the clip straight into the field,
// whose tiles exist.
void ComposeRows(TVectorMap& field, const Placement& p, int j0, int j1) {
  constexpr int kTile = TVectorMap::kTile;
  const QRect& clip = p.clip;
  const int w = clip.width();
#ifdef IDSNAP_HAS_AVX512_PATH
  // The doubles' source positions are exact only for a modest scale; the
  // window and source indices are kept in 32 bits, the window's by 16-bit
  // products.
  const bool vectorised = (kHasAvx512 || kHasAvx2) && gVectorised.load(std::memory_order_relaxed) &&
                          std::abs(int64_t(p.scale.X)) < (1 << 21) && std::abs(int64_t(p.scale.Y)) < (1 << 21) &&
                          p.old.w >= 2 && p.old.h >= 2 && p.old.w < (1 << 15) && p.old.h < (1 << 15) &&
                          p.src.width > 0 && p.src.height > 0 && int64_t(p.src.stride) * p.src.height < INT32_MAX;
#endif
#ifdef IDSNAP_HAS_AVX512_PATH
  const bool sideways = p.factors.Y == 0;
#endif
  for (int j = j0; j < j1; ++j) {
    const int y = clip.y() + j;
    const TFixedPoint* m =
        p.map.Vectors.data() + size_t(y - p.pos.y()) * size_t(p.map.Width) + size_t(clip.x() - p.pos.x());
    uint32_t* out = p.destBits ? p.destBits + y * p.destStride : nullptr;
#ifdef IDSNAP_HAS_AVX512_PATH
    if (vectorised) {
      if (kHasAvx512)
        ComposeRowAvx512(p, field, m, y, out);
      else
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

#ifdef IDSNAP_HAS_AVX512_PATH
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
#ifdef IDSNAP_HAS_AVX512_PATH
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
