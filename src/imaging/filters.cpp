#include "imaging/filters.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <opencv2/core.hpp>
#include <vector>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"

namespace idsnap {

namespace {

bool HasAvx2Fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

// ---- GBlur -----------------------------------------------------------------

// The float weights sum to a hair under one, so a flat level v sums to just
// below v; without this Trunc would darken every flat area by one per blur.
// Far above that shortfall (255 · 2^-24), far below a visible step.
constexpr double kGBlurEpsilon = 1e-4;

struct TrimmedKernel {
  int K = 1;
  std::vector<double> taps;  // w[−K..K] (32-bit float values), 2K + 1 of them

  // The same weights as integers W = w · 2^E, cut in three 15-bit limbs and
  // paired for 16-bit multiply-adds: pairLimbs[g][l] holds limb l of taps 2g
  // and 2g + 1 (of the half kernel 0..K). Set only when every partial sum
  // provably fits 32 bits; the sums are then exact, as in double.
  bool exactIntegers = false;
  int E = 0;
  int32_t epsilon = 0;  // kGBlurEpsilon · 2^E
  std::vector<std::array<int32_t, 3>> pairLimbs;
};

void SetUpIntegerWeights(TrimmedKernel& k) {
  const int K = k.K;
  int E = 0;
  for (int m = 0; m <= K; ++m) {
    const double w = k.taps[size_t(m)];
    if (w == 0) continue;
    int e = 0;
    const double f = std::frexp(w, &e);  // w = f · 2^e, f a 24-bit fraction
    const auto mantissa = uint32_t(std::ldexp(f, 24));
    E = std::max(E, 24 - e - std::countr_zero(mantissa));
  }
  E = std::max(E, 30);  // the top limb starts at bit 30
  if (E > 44) return;   // an ε that no longer fits 32 bits: stay in double
  std::vector<std::array<int32_t, 3>> limbs(size_t(K + 2));
  int64_t bound[3] = {0, 0, 0};  // largest sum each limb can reach
  for (int m = 0; m <= K; ++m) {
    const auto W = int64_t(std::ldexp(k.taps[size_t(m)], E));
    if (W >= (int64_t(1) << 45)) return;
    const int64_t largest = m < K ? 510 : 255;  // a mirrored pair, or the centre
    for (int l = 0; l < 3; ++l) {
      limbs[size_t(m)][size_t(l)] = int32_t((W >> (15 * l)) & 0x7FFF);
      bound[l] += largest * limbs[size_t(m)][size_t(l)];
    }
  }
  const int64_t epsilon = int64_t(std::llround(std::ldexp(kGBlurEpsilon, E)));
  const int64_t carry0 = bound[0] + epsilon, carry1 = bound[1] + (carry0 >> 15), top = bound[2] + (carry1 >> 15);
  if (carry0 >= INT32_MAX || carry1 >= INT32_MAX || top >= INT32_MAX) return;
  for (int g = 0; 2 * g <= K; ++g) {
    std::array<int32_t, 3> pair;
    for (int l = 0; l < 3; ++l)
      pair[size_t(l)] = limbs[size_t(2 * g)][size_t(l)] | (limbs[size_t(2 * g + 1)][size_t(l)] << 16);
    k.pairLimbs.push_back(pair);
  }
  k.E = E;
  k.epsilon = int32_t(epsilon);
  k.exactIntegers = true;
}

TrimmedKernel GBlurKernel(double r) {
  std::array<float, 201> w;
  double sum = 0;
  for (int j = -100; j <= 100; ++j) {
    const double q = j / r;
    w[j + 100] = float(std::exp(-q * q / 2));
    sum += w[j + 100];
  }
  for (float& v : w) v = float(v / sum);
  int K = 100;
  double tail = 0;
  while (tail < 1.0 / 2040 && K > 1) {
    tail += 2.0 * w[K + 100];
    --K;
  }
  double kept = 0;
  for (int j = -K; j <= K; ++j) kept += w[j + 100];
  TrimmedKernel k;
  k.K = K;
  for (int j = -K; j <= K; ++j) k.taps.push_back(double(float(w[j + 100] / kept)));
  SetUpIntegerWeights(k);
  return k;
}

inline uint8_t GBlurByte(double sum) {
  sum += kGBlurEpsilon;
  if (sum >= 255) return 255;
  if (sum < 0) return 0;
  return uint8_t(Trunc(sum));
}

// out[j] = Σ_m w[m] · src[m][j] over the bytes j of a row, alpha forced to
// 255 afterwards. The products of a float weight and a byte are exact in
// double and so are their sums for any weight the trimmed kernel keeps, so
// the order of summation does not change a result.
void ConvolveBytesScalar(const uint8_t* const* src, const double* w, int taps, uint8_t* out, int n) {
  for (int j = 0; j < n; ++j) {
    double s = 0;
    for (int m = 0; m < taps; ++m) s += w[m] * src[m][j];
    out[j] = GBlurByte(s);
  }
}

#define IDSNAP_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

// 16 bytes widened to 16-bit lanes.
IDSNAP_AVX2 __m256i Load16Widened(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Adds wm · (16 lanes of 16-bit sums) into four accumulators of 4 doubles.
IDSNAP_AVX2 void Accumulate16(__m256d wm, __m256i sums, __m256d* a) {
  const __m256i lo = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(sums));
  const __m256i hi = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(sums, 1));
  a[0] = _mm256_fmadd_pd(wm, _mm256_cvtepi32_pd(_mm256_castsi256_si128(lo)), a[0]);
  a[1] = _mm256_fmadd_pd(wm, _mm256_cvtepi32_pd(_mm256_extracti128_si256(lo, 1)), a[1]);
  a[2] = _mm256_fmadd_pd(wm, _mm256_cvtepi32_pd(_mm256_castsi256_si128(hi)), a[2]);
  a[3] = _mm256_fmadd_pd(wm, _mm256_cvtepi32_pd(_mm256_extracti128_si256(hi, 1)), a[3]);
}

// The kernel is symmetric (w[m] = w[2K − m] exactly), so mirrored bytes are
// added as integers first: half the multiplications, the same exact sums.
__attribute__((target("avx2,fma"))) void ConvolveBytesAvx2(const uint8_t* const* src, const double* w, int taps,
                                                           uint8_t* out, int n) {
  const int K = taps / 2;
  const __m256d eps = _mm256_set1_pd(kGBlurEpsilon), zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
  int j = 0;
  for (; j + 32 <= n; j += 32) {
    __m256d a[8];
    for (auto& v : a) v = zero;
    for (int m = 0; m < K; ++m) {
      const __m256d wm = _mm256_broadcast_sd(w + m);
      const uint8_t* p = src[m] + j;
      const uint8_t* q = src[taps - 1 - m] + j;
      Accumulate16(wm, _mm256_add_epi16(Load16Widened(p), Load16Widened(q)), a);
      Accumulate16(wm, _mm256_add_epi16(Load16Widened(p + 16), Load16Widened(q + 16)), a + 4);
    }
    const __m256d wc = _mm256_broadcast_sd(w + K);
    Accumulate16(wc, Load16Widened(src[K] + j), a);
    Accumulate16(wc, Load16Widened(src[K] + j + 16), a + 4);

    __m128i q[8];
    for (int i = 0; i < 8; ++i)
      q[i] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(_mm256_add_pd(a[i], eps), zero), top));
    const __m128i b0 = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
    const __m128i b1 = _mm_packus_epi16(_mm_packs_epi32(q[4], q[5]), _mm_packs_epi32(q[6], q[7]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), b0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 16), b1);
  }
  if (j < n) {
    std::array<const uint8_t*, 201> rest;  // the kernel never has more taps
    for (int m = 0; m < taps; ++m) rest[size_t(m)] = src[m] + j;
    ConvolveBytesScalar(rest.data(), w, taps, out + j, n - j);
  }
}

// Byte m of the half kernel for 16 outputs: the mirrored pair added, or the centre.
IDSNAP_AVX2 __m256i HalfKernelBytes(const uint8_t* const* src, int K, int m, int j) {
  if (m > K) return _mm256_setzero_si256();
  if (m == K) return Load16Widened(src[K] + j);
  return _mm256_add_epi16(Load16Widened(src[m] + j), Load16Widened(src[2 * K - m] + j));
}

// floor((S2 · 2^30 + S1 · 2^15 + S0 + ε) / 2^E), at most 255, carried limb by limb.
IDSNAP_AVX2 __m256i CombineLimbs(__m256i s0, __m256i s1, __m256i s2, __m256i epsilon, __m128i shift) {
  const __m256i c0 = _mm256_srai_epi32(_mm256_add_epi32(s0, epsilon), 15);
  const __m256i c1 = _mm256_srai_epi32(_mm256_add_epi32(s1, c0), 15);
  return _mm256_min_epi32(_mm256_sra_epi32(_mm256_add_epi32(s2, c1), shift), _mm256_set1_epi32(255));
}

// The exact sums in integers: 16 multiply-adds an instruction instead of 4.
__attribute__((target("avx2,fma"))) void ConvolveBytesIntegers(const uint8_t* const* src, const TrimmedKernel& k,
                                                               uint8_t* out, int n) {
  const int K = k.K, groups = int(k.pairLimbs.size());
  const __m256i epsilon = _mm256_set1_epi32(k.epsilon);
  const __m128i shift = _mm_cvtsi32_si128(k.E - 30);
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    __m256i lo[3], hi[3];
    for (int l = 0; l < 3; ++l) lo[l] = hi[l] = _mm256_setzero_si256();
    for (int g = 0; g < groups; ++g) {
      const __m256i a = HalfKernelBytes(src, K, 2 * g, j), b = HalfKernelBytes(src, K, 2 * g + 1, j);
      const __m256i pl = _mm256_unpacklo_epi16(a, b), ph = _mm256_unpackhi_epi16(a, b);
      for (int l = 0; l < 3; ++l) {
        const __m256i w = _mm256_set1_epi32(k.pairLimbs[size_t(g)][size_t(l)]);
        lo[l] = _mm256_add_epi32(lo[l], _mm256_madd_epi16(pl, w));
        hi[l] = _mm256_add_epi32(hi[l], _mm256_madd_epi16(ph, w));
      }
    }
    // Unpacking worked within 128-bit lanes; packing does too, so the bytes come back in order.
    const __m256i q = _mm256_packus_epi32(CombineLimbs(lo[0], lo[1], lo[2], epsilon, shift),
                                          CombineLimbs(hi[0], hi[1], hi[2], epsilon, shift));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm256_castsi256_si128(bytes));
  }
  if (j < n) {
    std::array<const uint8_t*, 201> rest;
    for (int m = 0; m < 2 * K + 1; ++m) rest[size_t(m)] = src[m] + j;
    ConvolveBytesScalar(rest.data(), k.taps.data(), 2 * K + 1, out + j, n - j);
  }
}

void ConvolveBytes(const uint8_t* const* src, const TrimmedKernel& k, uint8_t* out, int n) {
  const int taps = 2 * k.K + 1;
  if (!HasAvx2Fma())
    ConvolveBytesScalar(src, k.taps.data(), taps, out, n);
  else if (k.exactIntegers)
    ConvolveBytesIntegers(src, k, out, n);
  else
    ConvolveBytesAvx2(src, k.taps.data(), taps, out, n);
}

void ForceOpaque(uint32_t* row, int n) {
  for (int x = 0; x < n; ++x) row[x] |= 0xFF000000u;
}

// ---- SelectiveGaussianBlur ---------------------------------------------------

// Neighbour bytes live in float rows with b pixels of margin either side (and
// spare lanes at the end), so the inner loops never test columns. The margin
// holds 0 where every neighbour counts (adding 0 · t changes no sum) and a
// value no tolerance reaches where the tolerance decides.
constexpr float kOutside = -100000.0f;
constexpr int kLanesPerBlock = 64;  // floats per block of the vector loop

struct SelectiveSetup {
  int b = 0;
  int tolerance = 255;
  std::vector<float> w;   // w[0..b]
  std::vector<float> tw;  // t = w[|dx|] · w[|dy|] as a float, (2b + 1)² by dy, dx
  float T(int dy, int dx) const { return tw[size_t((dy + b) * (2 * b + 1) + dx + b)]; }
};

struct FloatRows {
  int first = 0;   // picture row of rows[0]
  int stride = 0;  // floats a row
  std::vector<float> data;
  const float* Row(int y) const { return data.data() + size_t(y - first) * size_t(stride); }
};

__attribute__((target("avx2,fma"))) void BytesToFloatsAvx2(const uint8_t* s, float* d, int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + j));
    _mm256_storeu_ps(d + j, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
  }
  for (; j < n; ++j) d[j] = s[j];
}

// Rows y0..y1 (inclusive) of the source as floats with margins.
void LoadFloatRows(const Bitmap32& src, int y0, int y1, int b, float margin, FloatRows& rows) {
  const int w = src.Width();
  const int n = 4 * w;
  rows.first = y0;
  rows.stride = ((4 * (w + 2 * b) + kLanesPerBlock - 1) / kLanesPerBlock + 1) * kLanesPerBlock;
  rows.data.assign(size_t(y1 - y0 + 1) * size_t(rows.stride), margin);
  for (int y = y0; y <= y1; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src.ScanLine(y));
    float* d = rows.data.data() + size_t(y - y0) * size_t(rows.stride) + 4 * b;
    if (HasAvx2Fma())
      BytesToFloatsAvx2(s, d, n);
    else
      for (int j = 0; j < n; ++j) d[j] = s[j];
  }
}

// The weight every neighbour of pixel x would bring on rows dy0..dy1, summed
// in the order of the neighbourhood (rows, then columns).
float GatheredWeight(const SelectiveSetup& s, int x, int width, int dy0, int dy1) {
  float weight = 0;
  for (int dy = dy0; dy <= dy1; ++dy)
    for (int dx = -s.b; dx <= s.b; ++dx)
      if (x + dx >= 0 && x + dx < width) weight += s.T(dy, dx);
  return weight;
}

inline uint8_t SelectiveByte(float sum, float weight) {
  return uint8_t(EnsureRange(Round(double(sum) / double(weight)), 0, 255));
}

// One output row: sums and weights for every byte, then Round(sum / weight).
// sums and weights hold stride floats each (the weights only when masked).
void SelectiveRowScalar(const SelectiveSetup& s, const FloatRows& rows, int y, int height, int width, float* sums,
                        float* weights, uint8_t* out) {
  const int b = s.b, n = 4 * width;
  const int dy0 = std::max(-b, -y), dy1 = std::min(b, height - 1 - y);
  const bool masked = s.tolerance < 255;
  const float tol = float(s.tolerance);
  const float* centre = rows.Row(y) + 4 * b;
  for (int j = 0; j < n; ++j) {
    sums[j] = 0;
    weights[j] = 0;
  }
  for (int dy = dy0; dy <= dy1; ++dy) {
    const float* r = rows.Row(y + dy);
    for (int dx = -b; dx <= b; ++dx) {
      const float t = s.T(dy, dx);
      const float* e = r + 4 * (b + dx);
      for (int j = 0; j < n; ++j) {
        const float tm = (!masked || std::fabs(e[j] - centre[j]) <= tol) ? t : 0.0f;
        sums[j] = std::fma(e[j], tm, sums[j]);
        weights[j] += tm;
      }
    }
  }
  if (masked) {
    for (int j = 0; j < n; ++j) out[j] = SelectiveByte(sums[j], weights[j]);
  } else {
    for (int x = 0; x < width; ++x) {
      const float weight = GatheredWeight(s, x, width, dy0, dy1);
      for (int c = 0; c < 4; ++c) out[4 * x + c] = SelectiveByte(sums[4 * x + c], weight);
    }
  }
}

__attribute__((target("avx2,fma"))) void SelectiveRowAvx2(const SelectiveSetup& s, const FloatRows& rows, int y,
                                                          int height, int width, float* sums, float* weights,
                                                          uint8_t* out) {
  const int b = s.b, n = 4 * width;
  const int dy0 = std::max(-b, -y), dy1 = std::min(b, height - 1 - y);
  const float* centre = rows.Row(y) + 4 * b;
  const int blocks = (n + kLanesPerBlock - 1) / kLanesPerBlock;

  if (s.tolerance >= 255) {
    // Every neighbour inside the picture counts; the margins add exact zeros.
    for (int blk = 0; blk < blocks; ++blk) {
      const int j = blk * kLanesPerBlock;
      __m256 a[8];
      for (auto& v : a) v = _mm256_setzero_ps();
      for (int dy = dy0; dy <= dy1; ++dy) {
        const float* r = rows.Row(y + dy) + j;
        for (int dx = -b; dx <= b; ++dx) {
          const __m256 t = _mm256_set1_ps(s.T(dy, dx));
          const float* e = r + 4 * (b + dx);
          for (int q = 0; q < 8; ++q) a[q] = _mm256_fmadd_ps(_mm256_loadu_ps(e + 8 * q), t, a[q]);
        }
      }
      for (int q = 0; q < 8; ++q) _mm256_storeu_ps(sums + j + 8 * q, a[q]);
    }
    // Interior pixels share one weight; the few near the sides get their own.
    const float inner = GatheredWeight(s, std::min(b, width - 1), width, dy0, dy1);
    for (int x = 0; x < width; ++x) {
      const bool side = x < b || x >= width - b;
      const __m128d wd = _mm_set1_pd(side ? double(GatheredWeight(s, x, width, dy0, dy1)) : double(inner));
      const __m256d sum = _mm256_cvtps_pd(_mm_loadu_ps(sums + 4 * x));
      const __m256d q =
          _mm256_round_pd(_mm256_div_pd(sum, _mm256_set_m128d(wd, wd)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
      const __m128i i32 = _mm256_cvtpd_epi32(q);
      const __m128i i8 = _mm_packus_epi16(_mm_packs_epi32(i32, i32), i32);
      const uint32_t word = uint32_t(_mm_cvtsi128_si32(i8));
      std::memcpy(out + 4 * x, &word, 4);
    }
    return;
  }

  const __m256 tol = _mm256_set1_ps(float(s.tolerance));
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  for (int blk = 0; blk < blocks; ++blk) {
    const int j = blk * kLanesPerBlock;
    for (int half = 0; half < 2; ++half) {
      const int jj = j + half * 32;
      __m256 v[4], a[4], wsum[4];
      for (int q = 0; q < 4; ++q) {
        v[q] = _mm256_loadu_ps(centre + jj + 8 * q);
        a[q] = _mm256_setzero_ps();
        wsum[q] = _mm256_setzero_ps();
      }
      for (int dy = dy0; dy <= dy1; ++dy) {
        const float* r = rows.Row(y + dy) + jj;
        for (int dx = -b; dx <= b; ++dx) {
          const __m256 t = _mm256_set1_ps(s.T(dy, dx));
          const float* e = r + 4 * (b + dx);
          for (int q = 0; q < 4; ++q) {
            const __m256 ev = _mm256_loadu_ps(e + 8 * q);
            const __m256 d = _mm256_and_ps(_mm256_sub_ps(ev, v[q]), absMask);
            const __m256 tm = _mm256_and_ps(_mm256_cmp_ps(d, tol, _CMP_LE_OQ), t);
            a[q] = _mm256_fmadd_ps(ev, tm, a[q]);
            wsum[q] = _mm256_add_ps(wsum[q], tm);
          }
        }
      }
      for (int q = 0; q < 4; ++q) {
        _mm256_storeu_ps(sums + jj + 8 * q, a[q]);
        _mm256_storeu_ps(weights + jj + 8 * q, wsum[q]);
      }
    }
  }
  for (int j = 0; j < n; ++j) out[j] = SelectiveByte(sums[j], weights[j]);
}

}  // namespace

int GBlurHalfSize(double radius) { return radius > 0 ? GBlurKernel(radius).K : 1; }

void GBlur(Bitmap32& bitmap, double radius, RowSplit split) {
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  if (!(radius > 0)) {
    for (int y = 0; y < h; ++y) ForceOpaque(bitmap.ScanLine(y), w);
    return;
  }
  // A brush blurs dab after dab at one radius: its kernel is made once.
  thread_local double lastRadius = -1;
  thread_local TrimmedKernel lastKernel;
  if (radius != lastRadius) {
    lastKernel = GBlurKernel(radius);
    lastRadius = radius;
  }
  const TrimmedKernel& k = lastKernel;
  const int K = k.K, taps = 2 * K + 1;
  const int n = 4 * w;

  // Rows into a work copy, then columns back into the bitmap. Both passes go
  // along rows, so the column pass reads whole rows of the work copy.
  QImage work(w, h, QImage::Format_ARGB32);
  if (work.isNull()) throw std::bad_alloc();
  uint8_t* workBits = work.bits();
  const size_t workStride = size_t(work.bytesPerLine());
  uint8_t* bits = reinterpret_cast<uint8_t*>(bitmap.Bits());
  const size_t stride = size_t(bitmap.Image().bytesPerLine());

  const auto forRows = [&](const auto& rows) {
    if (split == RowSplit::Serial)
      rows(cv::Range(0, h));
    else
      cv::parallel_for_(cv::Range(0, h), rows);
  };
  forRows([&](const cv::Range& range) {
    // The row with its edge pixels repeated K times either side.
    std::vector<uint32_t> padded(size_t(w + 2 * K));
    std::vector<const uint8_t*> src(static_cast<size_t>(taps));
    for (int y = range.start; y < range.end; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(bits + size_t(y) * stride);
      std::fill_n(padded.begin(), K, row[0]);
      std::copy(row, row + w, padded.begin() + K);
      std::fill_n(padded.begin() + K + w, K, row[w - 1]);
      // Tap m reads pixel i − K + m (the kernel is symmetric).
      for (int m = 0; m < taps; ++m) src[size_t(m)] = reinterpret_cast<const uint8_t*>(padded.data() + m);
      uint8_t* out = workBits + size_t(y) * workStride;
      ConvolveBytes(src.data(), k, out, n);
      ForceOpaque(reinterpret_cast<uint32_t*>(out), w);
    }
  });
  forRows([&](const cv::Range& range) {
    std::vector<const uint8_t*> src(static_cast<size_t>(taps));
    for (int y = range.start; y < range.end; ++y) {
      for (int m = 0; m < taps; ++m) src[size_t(m)] = workBits + size_t(EnsureRange(y - K + m, 0, h - 1)) * workStride;
      uint8_t* out = bits + size_t(y) * stride;
      ConvolveBytes(src.data(), k, out, n);
      ForceOpaque(reinterpret_cast<uint32_t*>(out), w);
    }
  });
}

void SelectiveGaussianBlur(const Bitmap32& Source, Bitmap32& Dest, int Tolerance, const FilterProgress& progress,
                           float radius) {
  auto report = [&](int percent) {
    if (progress) progress(percent);
  };
  // The last report is 0, also when an exception ends the work.
  struct ReportZeroAtEnd {
    const FilterProgress& progress;
    ~ReportZeroAtEnd() {
      if (progress) progress(0);
    }
  };
  report(0);
  const ReportZeroAtEnd atEnd{progress};

  if (Source.Empty()) {
    Dest.Reset();
    return;
  }
  // Below half a pixel the kernel has no width (and at 0 no sigma at all);
  // an infinite one has no weights.
  if (!(radius >= 0.5f) || std::isinf(radius)) {
    if (&Source != &Dest) Dest.Image() = Source.Image();
    return;
  }
  // Reading and writing one bitmap: read from a copy that keeps the pixels.
  const Bitmap32 kept = &Source == &Dest ? Source : Bitmap32();
  const Bitmap32& src = &Source == &Dest ? kept : Source;

  const int w = src.Width(), h = src.Height();
  // Past a million pixels the curve is flat over any picture; the cap keeps
  // its weights from underflowing to zero.
  radius = std::min(radius, 1e6f);
  SelectiveSetup s;
  // Neighbours beyond the picture never count, so a larger reach changes nothing.
  s.b = int(std::min(std::ceil(double(radius)), double(std::max(w, h))));
  s.tolerance = EnsureRange(Tolerance, 0, 255);
  // sigma puts the curve at 1/255 at the radius: r / sqrt(2 ln 255). Each
  // value is held as a 32-bit float.
  const float sigma = float(double(radius) / 3.329042969);
  const float c = float(1.0 / std::sqrt(2.0 * M_PI * double(sigma)));
  const float k = float(-0.5 / (double(sigma) * double(sigma)));
  s.w.resize(size_t(s.b + 1));
  for (int i = 0; i <= s.b; ++i) s.w[size_t(i)] = float(std::exp(double(i) * double(i) * double(k)) * double(c));
  s.tw.resize(size_t(2 * s.b + 1) * size_t(2 * s.b + 1));
  for (int dy = -s.b; dy <= s.b; ++dy)
    for (int dx = -s.b; dx <= s.b; ++dx)
      s.tw[size_t((dy + s.b) * (2 * s.b + 1) + dx + s.b)] = s.w[size_t(std::abs(dx))] * s.w[size_t(std::abs(dy))];

  if (Dest.Width() != w || Dest.Height() != h || Dest.Image().constBits() == src.Image().constBits()) {
    QImage fresh(w, h, QImage::Format_ARGB32);
    if (fresh.isNull()) throw std::bad_alloc();
    Dest.Image() = std::move(fresh);
  }
  uint8_t* dstBits = reinterpret_cast<uint8_t*>(Dest.Bits());
  const size_t dstStride = size_t(Dest.Image().bytesPerLine());
  const float margin = s.tolerance >= 255 ? 0.0f : kOutside;
  const bool avx = HasAvx2Fma();

  // Bands of rows run in parallel; progress goes out between chunks of bands
  // on this thread.
  constexpr int kBand = 16;
  const int bands = (h + kBand - 1) / kBand;
  const int bandsPerChunk = progress ? std::max(1, cv::getNumThreads()) * 2 : bands;
  for (int first = 0; first < bands; first += bandsPerChunk) {
    const int last = std::min(bands, first + bandsPerChunk);
    cv::parallel_for_(cv::Range(first, last), [&](const cv::Range& range) {
      FloatRows rows;
      std::vector<float> sums, weights;
      for (int band = range.start; band < range.end; ++band) {
        const int y0 = band * kBand, y1 = std::min(h, y0 + kBand) - 1;
        LoadFloatRows(src, std::max(0, y0 - s.b), std::min(h - 1, y1 + s.b), s.b, margin, rows);
        sums.resize(size_t(rows.stride));
        weights.resize(size_t(rows.stride));
        for (int y = y0; y <= y1; ++y) {
          uint8_t* out = dstBits + size_t(y) * dstStride;
          if (avx)
            SelectiveRowAvx2(s, rows, y, h, w, sums.data(), weights.data(), out);
          else
            SelectiveRowScalar(s, rows, y, h, w, sums.data(), weights.data(), out);
        }
      }
    });
    const int y1 = std::min(h, last * kBand);
    for (int y = first * kBand; y < y1; ++y) report(h > 1 ? int(int64_t(y) * 100 / (h - 1)) : 100);
  }
}

void AutoContrastLuminance(Bitmap32& bitmap) {
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  const int64_t clip = Round(double(w) * double(h) / 200.0 + 0.5);

  // Counted per band of rows in parallel, summed at the end.
  const int bands = std::clamp(h / 64, 1, 64);
  std::vector<std::array<int64_t, 256>> partial(static_cast<size_t>(bands));
  const Bitmap32& pixels = bitmap;  // reads must not detach from other threads
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    for (int band = range.start; band < range.end; ++band) {
      auto& c = partial[size_t(band)];
      c.fill(0);
      const int y0 = int(int64_t(h) * band / bands), y1 = int(int64_t(h) * (band + 1) / bands);
      for (int y = y0; y < y1; ++y) {
        const uint32_t* p = pixels.ScanLine(y);
        for (int x = 0; x < w; ++x) ++c[IntensityOf(p[x])];
      }
    }
  });
  std::array<int64_t, 256> counts{};
  for (const auto& c : partial)
    for (int i = 0; i < 256; ++i) counts[size_t(i)] += c[size_t(i)];
  int low = 255, high = 0;
  int64_t sum = 0;
  for (int k = 0; k < 256; ++k) {
    sum += counts[size_t(k)];
    if (sum > clip) {
      low = k;
      break;
    }
  }
  sum = 0;
  for (int k = 255; k >= 0; --k) {
    sum += counts[size_t(k)];
    if (sum > clip) {
      high = k;
      break;
    }
  }
  if (low >= high) return;

  cv::Mat lut(1, 256, CV_8UC4);
  for (int v = 0; v < 256; ++v) {
    const uint8_t l = uint8_t(EnsureRange(Round(double(v - low) * 255.0 / double(high - low)), 0, 255));
    lut.at<cv::Vec4b>(0, v) = cv::Vec4b(l, l, l, uint8_t(v));
  }
  cv::Mat view = MatView(bitmap);
  cv::LUT(view, lut, view);
}

}  // namespace idsnap
