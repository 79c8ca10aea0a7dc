#include "retouch/vector_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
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

// A row of a placement is handled in chunks: the arithmetic runs over
// contiguous arrays the compiler vectorises, the field and picture reads are
// short scalar loops with no branches but the rare tile edge.
constexpr int kChunk = 128;

alignas(64) const TFixedPoint kZeroTile[TVectorMap::kTile * TVectorMap::kTile] = {};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IDSNAP_VECTORISED __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define IDSNAP_VECTORISED
#endif

// The scaled brush vectors of a chunk and the whole-pixel corners of their
// samples; false when some sample's 2 × 2 neighbourhood leaves the field.
IDSNAP_VECTORISED bool PrepareChunk(const TFixedPoint* m, int n, int x, int y, TFixedPoint factors, int width,
                                    int height, int32_t* vx, int32_t* vy, int32_t* ix, int32_t* iy) {
  int32_t loX = INT32_MAX, hiX = INT32_MIN, loY = INT32_MAX, hiY = INT32_MIN;
  for (int k = 0; k < n; ++k) {
    // FixedMul by 1.0 is exact, so unit factors need no separate loop.
    const int32_t a = int32_t(uint64_t(int64_t(m[k].X) * factors.X) >> 16);
    const int32_t b = int32_t(uint64_t(int64_t(m[k].Y) * factors.Y) >> 16);
    vx[k] = a;
    vy[k] = b;
    const int32_t cx = x + k + (a >> 16), cy = y + (b >> 16);
    ix[k] = cx;
    iy[k] = cy;
    loX = std::min(loX, cx);
    hiX = std::max(hiX, cx);
    loY = std::min(loY, cy);
    hiY = std::max(hiY, cy);
  }
  return loX >= 0 && hiX < width - 1 && loY >= 0 && hiY < height - 1;
}

// The four field vectors around each sample (all inside the field) as
// pairs: top[2k], top[2k + 1] the vectors at (x, y) and (x + 1, y), bottom
// the same one row down.
struct Corners {
  alignas(32) TFixedPoint top[2 * kChunk];
  alignas(32) TFixedPoint bottom[2 * kChunk];
};

void GatherChunk(const TVectorMap& field, int n, const int32_t* ix, const int32_t* iy, Corners& out) {
  constexpr int kTile = TVectorMap::kTile, kShift = TVectorMap::kTileShift, kLast = kTile - 1;
  const size_t cols = field.TileColumns();
  for (int k = 0; k < n; ++k) {
    const int x0 = ix[k], y0 = iy[k];
    if ((x0 & kLast) != kLast && (y0 & kLast) != kLast) [[likely]] {
      const TFixedPoint* p = field.TileData(size_t(y0 >> kShift) * cols + size_t(x0 >> kShift));
      if (!p) p = kZeroTile;
      p += (y0 & kLast) << kShift | (x0 & kLast);
      std::memcpy(out.top + 2 * k, p, 2 * sizeof(TFixedPoint));
      std::memcpy(out.bottom + 2 * k, p + kTile, 2 * sizeof(TFixedPoint));
    } else {
      out.top[2 * k] = field.Vector(x0, y0);
      out.top[2 * k + 1] = field.Vector(x0 + 1, y0);
      out.bottom[2 * k] = field.Vector(x0, y0 + 1);
      out.bottom[2 * k + 1] = field.Vector(x0 + 1, y0 + 1);
    }
  }
}

// The composed vectors (bilinear sample + brush vector) of pixels
// [k0, n) and, for each, the index of its nearest source pixel or −1
// outside the source: the definition, pixel by pixel.
void BlendScalar(int k0, int n, int x, int y, const int32_t* vx, const int32_t* vy, const Corners& q, TFixedPoint scale,
                 int srcWidth, int srcHeight, int32_t srcStride, TFixedPoint* composed, int32_t* srcIndex) {
  using detail::Lerp;
  for (int k = k0; k < n; ++k) {
    const int32_t wx = vx[k] & 0xFFFF, wy = vy[k] & 0xFFFF;
    const TFixedPoint a = q.top[2 * k], b = q.top[2 * k + 1], c = q.bottom[2 * k], d = q.bottom[2 * k + 1];
    const int32_t ux = Lerp(Lerp(a.X, b.X, wx), Lerp(c.X, d.X, wx), wy);
    const int32_t uy = Lerp(Lerp(a.Y, b.Y, wx), Lerp(c.Y, d.Y, wx), wy);
    const int32_t nx = int32_t(uint32_t(ux) + uint32_t(vx[k])), ny = int32_t(uint32_t(uy) + uint32_t(vy[k]));
    composed[k] = {nx, ny};
    const int64_t sx = ((int64_t(x + k) << 16) + ((int64_t(nx) * scale.X) >> 16) + 0x7FFF) >> 16;
    const int64_t sy = ((int64_t(y) << 16) + ((int64_t(ny) * scale.Y) >> 16) + 0x7FFF) >> 16;
    const bool inside = uint64_t(sx) < uint64_t(srcWidth) && uint64_t(sy) < uint64_t(srcHeight);
    srcIndex[k] = inside ? int32_t(sy) * srcStride + int32_t(sx) : -1;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define IDSNAP_HAS_AVX2_PATH 1
// The helpers below pass AVX values only between AVX2 functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

__attribute__((target("avx2"))) inline __m256i LoadPairs(const TFixedPoint* p) {
  return _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(p)),
                                     _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
}

// Eight pixels' pairs (a, b) split into the X and Y of a and of b.
__attribute__((target("avx2"))) inline void SplitPairs(const TFixedPoint* pairs, __m256i& aX, __m256i& aY, __m256i& bX,
                                                       __m256i& bY) {
  // Each register then holds two pixels as (aX aX) (bX bX) (aY aY) (bY bY).
  const __m256i p0 = LoadPairs(pairs), p1 = LoadPairs(pairs + 4), p2 = LoadPairs(pairs + 8), p3 = LoadPairs(pairs + 12);
  const __m256i lo01 = _mm256_unpacklo_epi64(p0, p1), hi01 = _mm256_unpackhi_epi64(p0, p1);
  const __m256i lo23 = _mm256_unpacklo_epi64(p2, p3), hi23 = _mm256_unpackhi_epi64(p2, p3);
  aX = _mm256_permute2x128_si256(lo01, lo23, 0x20);
  aY = _mm256_permute2x128_si256(lo01, lo23, 0x31);
  bX = _mm256_permute2x128_si256(hi01, hi23, 0x20);
  bY = _mm256_permute2x128_si256(hi01, hi23, 0x31);
}

// detail::Lerp in 32-bit lanes: (d × w) >> 16 with w < 2^16, split at d's
// low half so no 64-bit product is needed.
__attribute__((target("avx2"))) inline __m256i Lerp8(__m256i a, __m256i b, __m256i w) {
  const __m256i d = _mm256_sub_epi32(b, a);
  const __m256i hi = _mm256_mullo_epi32(_mm256_srai_epi32(d, 16), w);
  const __m256i lo = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_and_si256(d, _mm256_set1_epi32(0xFFFF)), w), 16);
  return _mm256_add_epi32(a, _mm256_add_epi32(hi, lo));
}

// Four source indices: floor((floor(n·s / 2^16) + 0x7FFF) / 2^16) equals
// floor((n·s + 0x7FFF·2^16) / 2^32), exact in doubles while |s| < 2^21.
__attribute__((target("avx2"))) inline __m128i SourceIndex4(__m128i nx, __m128i ny, __m256d pos, __m256d row,
                                                            __m256d scaleX, __m256d scaleY, __m256d width,
                                                            __m256d height, __m128i stride) {
  const __m256d kRound = _mm256_set1_pd(2147418112.0), kInv = _mm256_set1_pd(1.0 / 4294967296.0);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d sx = _mm256_add_pd(
      pos, _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(nx), scaleX), kRound), kInv)));
  const __m256d sy = _mm256_add_pd(
      row, _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(ny), scaleY), kRound), kInv)));
  const __m256d inside =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(sx, width, _CMP_LT_OQ)),
                    _mm256_and_pd(_mm256_cmp_pd(sy, zero, _CMP_GE_OQ), _mm256_cmp_pd(sy, height, _CMP_LT_OQ)));
  // Clamped first, so far-off positions convert without overflow.
  const __m128i cx = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(sx, zero), width));
  const __m128i cy = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(sy, zero), height));
  const __m128i index = _mm_add_epi32(_mm_mullo_epi32(cy, stride), cx);
  // The 64-bit mask lanes narrowed to 32 bits.
  const __m128i mask = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(_mm256_castpd_si256(inside), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
  return _mm_or_si128(_mm_and_si128(mask, index), _mm_andnot_si128(mask, _mm_set1_epi32(-1)));
}

__attribute__((target("avx2"))) void BlendAvx2(int n, int x, int y, const int32_t* vx, const int32_t* vy,
                                               const Corners& q, TFixedPoint scale, int srcWidth, int srcHeight,
                                               int32_t srcStride, TFixedPoint* composed, int32_t* srcIndex) {
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256d scaleX = _mm256_set1_pd(scale.X), scaleY = _mm256_set1_pd(scale.Y);
  const __m256d width = _mm256_set1_pd(srcWidth), height = _mm256_set1_pd(srcHeight), row = _mm256_set1_pd(y);
  const __m128i stride = _mm_set1_epi32(srcStride);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i vX = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vx + k));
    const __m256i vY = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vy + k));
    const __m256i wx = _mm256_and_si256(vX, low16), wy = _mm256_and_si256(vY, low16);
    __m256i aX, aY, bX, bY, cX, cY, dX, dY;
    SplitPairs(q.top + 2 * k, aX, aY, bX, bY);
    SplitPairs(q.bottom + 2 * k, cX, cY, dX, dY);
    const __m256i ux = Lerp8(Lerp8(aX, bX, wx), Lerp8(cX, dX, wx), wy);
    const __m256i uy = Lerp8(Lerp8(aY, bY, wx), Lerp8(cY, dY, wx), wy);
    const __m256i nx = _mm256_add_epi32(ux, vX), ny = _mm256_add_epi32(uy, vY);
    const __m256i lo = _mm256_unpacklo_epi32(nx, ny), hi = _mm256_unpackhi_epi32(nx, ny);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(composed + k), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(composed + k + 4), _mm256_permute2x128_si256(lo, hi, 0x31));
    const __m256d pos0 = _mm256_set_pd(x + k + 3, x + k + 2, x + k + 1, x + k);
    const __m256d pos1 = _mm256_add_pd(pos0, _mm256_set1_pd(4));
    const __m128i i0 = SourceIndex4(_mm256_castsi256_si128(nx), _mm256_castsi256_si128(ny), pos0, row, scaleX, scaleY,
                                    width, height, stride);
    const __m128i i1 = SourceIndex4(_mm256_extracti128_si256(nx, 1), _mm256_extracti128_si256(ny, 1), pos1, row, scaleX,
                                    scaleY, width, height, stride);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(srcIndex + k), i0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(srcIndex + k + 4), i1);
  }
  BlendScalar(k, n, x, y, vx, vy, q, scale, srcWidth, srcHeight, srcStride, composed, srcIndex);
}

// The picture's pixels at the indices, 0 at −1.
__attribute__((target("avx2"))) void FetchAvx2(int n, const int32_t* srcIndex, const uint32_t* bits, uint32_t* out) {
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(srcIndex + k));
    const __m256i inside = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(-1));
    const __m256i pixels =
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(bits), index, inside, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), pixels);
  }
  for (; k < n; ++k) out[k] = srcIndex[k] < 0 ? 0 : bits[srcIndex[k]];
}

#pragma GCC diagnostic pop

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

void BlendChunk(int n, int x, int y, const int32_t* vx, const int32_t* vy, const Corners& q, TFixedPoint scale,
                int srcWidth, int srcHeight, int32_t srcStride, TFixedPoint* composed, int32_t* srcIndex) {
#ifdef IDSNAP_HAS_AVX2_PATH
  // The doubles' rounding is exact only for a modest scale.
  if (kHasAvx2 && std::abs(int64_t(scale.X)) < (1 << 21) && std::abs(int64_t(scale.Y)) < (1 << 21)) {
    BlendAvx2(n, x, y, vx, vy, q, scale, srcWidth, srcHeight, srcStride, composed, srcIndex);
    return;
  }
#endif
  BlendScalar(0, n, x, y, vx, vy, q, scale, srcWidth, srcHeight, srcStride, composed, srcIndex);
}

// Renders [i0, i1) of a row whose brush vectors are zero there: the field
// stays as it is, so each pixel takes the source at its own field vector.
void RenderUnchanged(const TVectorMap& field, int x0, int i0, int i1, int y, TFixedPoint scale, const PixelReader& src,
                     uint32_t* out) {
  constexpr int kTile = TVectorMap::kTile;
  const int64_t fy0 = int64_t(y) << 16;
  for (int i = i0; i < i1;) {
    const int x = x0 + i;
    const int n = std::min(i1 - i, kTile - (x & (kTile - 1)));
    const TFixedPoint* p = field.RowIfAllocated(x, y);
    if (!p && y < src.height && x + n <= src.width) {
      std::memcpy(out + x, src.bits + y * src.stride + x, size_t(n) * sizeof(uint32_t));
    } else {
      for (int k = 0; k < n; ++k) {
        const TFixedPoint v = p ? p[k] : TFixedPoint{};
        out[x + k] =
            src.At((int64_t(x + k) << 16) + ((int64_t(v.X) * scale.X) >> 16), fy0 + ((int64_t(v.Y) * scale.Y) >> 16));
      }
    }
    i += n;
  }
}

// The largest |Y| of the map's vectors.
int32_t LargestY(const TBrushMap& map) {
  if (map.LargestY >= 0) return map.LargestY;
  int64_t largest = 0;
  for (const TFixedPoint& v : map.Vectors) largest = std::max(largest, std::abs(int64_t(v.Y)));
  return int32_t(std::min<int64_t>(largest, INT32_MAX));
}

// Copies the composed span of row j of the clip into the field, whose tiles
// are already allocated.
void WriteRow(TVectorMap& field, const QRect& clip, int j, const TFixedPoint* t, std::pair<int, int> span) {
  constexpr int kTile = TVectorMap::kTile;
  const int y = clip.y() + j;
  for (int i = span.first; i < span.second;) {
    const int x = clip.x() + i;
    const int n = std::min(span.second - i, kTile - (x & (kTile - 1)));
    // Allocated before the stripes started: no table change while they run.
    std::memcpy(const_cast<TFixedPoint*>(field.RowIfAllocated(x, y)), t + i, size_t(n) * sizeof(TFixedPoint));
    i += n;
  }
}

// Where the composed rows of one stripe wait before they go into the field.
// Row j of the clip reads field rows no further than `reach` − 1 away, so
// once row j is composed, row j − reach is read by no later row of the
// stripe and goes into the field; only the first and last `reach` rows,
// which neighbouring stripes read, wait in `deferred` for all stripes to end.
struct RowDelay {
  int reach;
  int h;  // rows in the clip
  TFixedPoint* deferred;
};

// Composes rows [j0, j1) of the clip from the old field, renders them into
// `destBits` (when given) and writes them into the field as RowDelay says.
// Only the span of each row where the brush vectors are not zero is
// composed; `spans` receives it.
void ComposeRows(TVectorMap& field, const TBrushMap& map, QPoint pos, const QRect& clip, TFixedPoint factors,
                 TFixedPoint scale, const PixelReader& src, uint32_t* destBits, ptrdiff_t destStride,
                 const RowDelay& delay, std::pair<int, int>* spans, int j0, int j1) {
  const int w = clip.width();
  // Source indices are kept in 32 bits.
  const bool fastPath = int64_t(src.stride) * src.height < int64_t(INT32_MAX);
  alignas(64) int32_t vx[kChunk], vy[kChunk], ix[kChunk], iy[kChunk], srcIndex[kChunk];
  Corners q;
  const int reach = delay.reach;
  const int deferTop = j0 == 0 ? 0 : j0 + reach, deferBottom = j1 == delay.h ? j1 : j1 - reach;
  const auto deferred = [&](int j) { return j < deferTop || j >= deferBottom; };
  // A row's slot is free again once the row is in the field.
  const int ringRows = std::min(reach + 1, j1 - j0);
  thread_local std::vector<TFixedPoint> ring;
  ring.resize(size_t(ringRows) * size_t(w));
  const auto slot = [&](int j) { return ring.data() + size_t((j - j0) % ringRows) * size_t(w); };
  for (int j = j0; j < j1; ++j) {
    const int y = clip.y() + j;
    const TFixedPoint* m = map.Vectors.data() + size_t(y - pos.y()) * size_t(map.Width) + size_t(clip.x() - pos.x());
    TFixedPoint* t = deferred(j) ? delay.deferred + size_t(j) * size_t(w) : slot(j);
    uint32_t* out = destBits ? destBits + y * destStride : nullptr;
    const int64_t fy0 = int64_t(y) << 16;
    // Each picture row is a page of its own: fetch the next row's pixels
    // ahead instead of waiting for the hardware to notice the stream.
    if (out && y + 1 < src.height) {
      const uint32_t* next = src.bits + (y + 1) * src.stride + clip.x();
      uint32_t* nextOut = out + destStride + clip.x();
      for (int i = 0; i < w; i += 16) {
        __builtin_prefetch(next + i);
        __builtin_prefetch(nextOut + i, 1);
      }
    }
    // Outside the brush's disc the vectors are zero: the field keeps its
    // values there and the picture only needs rendering.
    int first = 0, last = w;
    while (first < last && m[first].X == 0 && m[first].Y == 0) ++first;
    while (last > first && m[last - 1].X == 0 && m[last - 1].Y == 0) --last;
    spans[j] = {first, last};
    if (out) {
      RenderUnchanged(field, clip.x(), 0, first, y, scale, src, out);
      RenderUnchanged(field, clip.x(), last, w, y, scale, src, out);
    }
    for (int i0 = first; i0 < last; i0 += kChunk) {
      const int n = std::min(kChunk, last - i0);
      const int x = clip.x() + i0;
      if (fastPath && PrepareChunk(m + i0, n, x, y, factors, field.Width(), field.Height(), vx, vy, ix, iy))
          [[likely]] {
        GatherChunk(field, n, ix, iy, q);
        BlendChunk(n, x, y, vx, vy, q, scale, src.width, src.height, int32_t(src.stride), t + i0, srcIndex);
        if (out) {
#ifdef IDSNAP_HAS_AVX2_PATH
          if (kHasAvx2) {
            FetchAvx2(n, srcIndex, src.bits, out + x);
            continue;
          }
#endif
          for (int k = 0; k < n; ++k) {
            const int32_t s = srcIndex[k];
            const uint32_t p = src.bits[s < 0 ? 0 : s];
            out[x + k] = s < 0 ? 0 : p;
          }
        }
        continue;
      }
      // Near the field's edges: sample pixel by pixel.
      for (int i = i0; i < i0 + n; ++i) {
        const TFixedPoint mv = m[i];
        const TFixedPoint v{FixedMul(mv.X, factors.X), FixedMul(mv.Y, factors.Y)};
        const int64_t fx0 = int64_t(clip.x() + i) << 16;
        const TFixedPoint u = field.Sample(fx0 + v.X, fy0 + v.Y);
        const TFixedPoint nv{int32_t(uint32_t(u.X) + uint32_t(v.X)), int32_t(uint32_t(u.Y) + uint32_t(v.Y))};
        t[i] = nv;
        if (out)
          out[clip.x() + i] = src.At(fx0 + ((int64_t(nv.X) * scale.X) >> 16), fy0 + ((int64_t(nv.Y) * scale.Y) >> 16));
      }
    }
    const int r = j - reach;
    if (r >= j0 && !deferred(r)) WriteRow(field, clip, r, slot(r), spans[r]);
  }
  for (int r = std::max(j0, j1 - reach); r < j1; ++r)
    if (!deferred(r)) WriteRow(field, clip, r, slot(r), spans[r]);
}

}  // namespace

QRect PlaceBrushMap(TRemapTransformation& transform, const TBrushMap& map, QPoint pos, TFixedPoint factors,
                    const Bitmap32& src, Bitmap32& dest, std::vector<TFixedPoint>& scratch) {
  TVectorMap& field = transform.VectorMap;
  const QRect clip = QRect(pos, QSize(map.Width, map.Height)) & field.BoundsRect();
  if (clip.isEmpty() || map.Empty()) return {};
  const int w = clip.width(), h = clip.height();
  std::vector<std::pair<int, int>> spans(static_cast<size_t>(h));
  const bool drawn = dest.Width() >= field.Width() && dest.Height() >= field.Height();
  // Every vector is composed from the old field; a composed row goes into
  // the field once no row still to be composed samples it. A scaled brush
  // vector moves a sample by at most `d` whole rows; its bilinear
  // neighbourhood reaches one further.
  const int64_t product = int64_t(LargestY(map)) * std::abs(int64_t(factors.Y));
  // Past 2^47 the 32-bit vectors may wrap: everything waits.
  const int64_t d = product >= (int64_t(1) << 47) ? h : (((product >> 16) + 1) >> 16) + 1;
  const int reach = int(std::min<int64_t>(d + 1, h));
  scratch.resize(size_t(w) * size_t(h));  // only rows that wait are touched
  // The stripes write into the field at once: its tiles must exist first.
  for (int ty = clip.y() >> TVectorMap::kTileShift; ty <= (clip.y() + h - 1) >> TVectorMap::kTileShift; ++ty)
    for (int tx = clip.x() >> TVectorMap::kTileShift; tx <= (clip.x() + w - 1) >> TVectorMap::kTileShift; ++tx)
      field.Row(tx << TVectorMap::kTileShift, ty << TVectorMap::kTileShift);
  const PixelReader reader(src);
  // Taken once, before the stripes: Bits() may detach a picture that shares
  // its pixels (with the source, say), which must not happen in each stripe.
  uint32_t* destBits = drawn ? dest.Bits() : nullptr;
  const ptrdiff_t destStride = drawn ? dest.Image().bytesPerLine() / 4 : 0;
  const RowDelay delay{reach, h, scratch.data()};
  // Rows are independent, so stripes of them run in parallel; a stripe
  // holds back 2 × reach rows for its neighbours, so stripes are tall.
  const int stripes = std::clamp(h / std::max(4 * reach, 32), 1, 8);
  const auto rows = [&](int s) { return std::pair{s * h / stripes, (s + 1) * h / stripes}; };
  cv::parallel_for_(
      cv::Range(0, stripes),
      [&](const cv::Range& r) {
        for (int s = r.start; s < r.end; ++s) {
          const auto [j0, j1] = rows(s);
          ComposeRows(field, map, pos, clip, factors, transform.Scale, reader, destBits, destStride, delay,
                      spans.data(), j0, j1);
        }
      },
      stripes);
  // The rows held back for the neighbours.
  for (int s = 0; s < stripes; ++s) {
    const auto [j0, j1] = rows(s);
    const int deferTop = j0 == 0 ? 0 : j0 + reach, deferBottom = j1 == h ? j1 : j1 - reach;
    for (int j = j0; j < j1; ++j)
      if (j < deferTop || j >= deferBottom) WriteRow(field, clip, j, scratch.data() + size_t(j) * size_t(w), spans[j]);
  }
  if (!drawn) transform.Render(src, dest, clip);
  return clip;
}

}  // namespace idsnap::retouch
