/*
 * Compares GBlur and SelectiveGaussianBlur with plain one-pixel-at-a-time versions written here,
 * and checks AutoContrastLuminance on small crafted bitmaps and a test photo. Inputs come from
 * seeded random noise, so every run sees the same pixels. GBlurPlain runs one kernel over rows,
 * then over columns, repeating edge pixels; SelectivePlain averages per channel only the
 * neighbours within the tolerance. The comparisons are exact, so the plain versions keep the
 * rounding steps the filters are expected to match.
 */
#include "imaging/filters.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "foundation/numerics.h"
#include "test_support.h"

namespace idsnap {
namespace {

Bitmap32 Flat(int w, int h, uint32_t c) {
  Bitmap32 b(w, h);
  b.Clear(c);
  return b;
}

Bitmap32 Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, uint32_t(rng()));
  return b;
}

// Byte i of a pixel word, counting from the low end.
uint8_t Byte(uint32_t c, int i) { return uint8_t(c >> (8 * i)); }

// ---- The filters written plainly, one pixel at a time ------------------------

Bitmap32 GBlurPlain(Bitmap32 b, double r) {
  // Gaussian weights with sigma r for offsets -100..100, normalised to sum 1.
  float w[201];
  double sum = 0;
  for (int j = -100; j <= 100; ++j) {
    w[j + 100] = float(std::exp(-(j / r) * (j / r) / 2));
    sum += w[j + 100];
  }
  for (float& v : w) v = float(v / sum);
  int K = 100;
  double tail = 0;
  // Drops tail pairs from the outside in while the weight dropped so far is under 1/2040, so the
  // last pair can take it past that; K never falls below 1.
  while (tail < 1.0 / 2040 && K > 1) {
    tail += 2 * w[K + 100];
    --K;
  }
  sum = 0;
  for (int j = -K; j <= K; ++j) sum += w[j + 100];
  for (int j = -K; j <= K; ++j) w[j + 100] = float(w[j + 100] / sum);

  auto blur = [&](std::vector<uint32_t>& p) {
    const int n = int(p.size());
    std::vector<uint32_t> out(p.size());
    for (int i = 0; i < n; ++i) {
      // Alpha is set to 255 and only the three colour bytes are blurred.
      uint32_t result = 0xFF000000u;
      for (int ch = 0; ch < 3; ++ch) {
        double s = 0;
        // Indices beyond the line are clamped to its ends, so edge pixels repeat.
        for (int k = -K; k <= K; ++k) s += double(w[k + 100]) * Byte(p[size_t(std::clamp(i - k, 0, n - 1))], ch);
        s += 1e-4;  // float weights sum a hair under one; without this flat areas darken
        // Truncated, not rounded, after the epsilon.
        const uint32_t v = s >= 255 ? 255 : (s < 0 ? 0 : uint32_t(Trunc(s)));
        result |= v << (8 * ch);
      }
      out[size_t(i)] = result;
    }
    p = out;
  };
  std::vector<uint32_t> line;
  // Rows first, then columns over the row-blurred result.
  for (int y = 0; y < b.Height(); ++y) {
    line.assign(b.ScanLine(y), b.ScanLine(y) + b.Width());
    blur(line);
    std::copy(line.begin(), line.end(), b.ScanLine(y));
  }
  for (int x = 0; x < b.Width(); ++x) {
    line.clear();
    for (int y = 0; y < b.Height(); ++y) line.push_back(b.Pixel(x, y));
    blur(line);
    for (int y = 0; y < b.Height(); ++y) b.SetPixel(x, y, line[size_t(y)]);
  }
  return b;
}

Bitmap32 SelectivePlain(const Bitmap32& src, int tolerance, float r) {
  // b is the window half-width, e.g. r = 1.7 gives 2, a 5×5 window.
  const int b = int(std::ceil(r));
  const float sigma = float(double(r) / 3.329042969);
  const float c = float(1.0 / std::sqrt(2.0 * M_PI * double(sigma)));
  const float k = float(-0.5 / (double(sigma) * double(sigma)));
  std::vector<float> w(size_t(b + 1));
  for (int i = 0; i <= b; ++i) w[size_t(i)] = float(std::exp(double(i) * i * k) * double(c));
  Bitmap32 dst(src.Width(), src.Height());
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      uint32_t result = 0;
      // All four channels, alpha included, are filtered independently.
      for (int ch = 0; ch < 4; ++ch) {
        const int v = Byte(src.Pixel(x, y), ch);
        float sum = 0, weight = 0;
        for (int dy = -b; dy <= b; ++dy) {
          // Neighbours outside the image are skipped rather than repeated; dividing by weight
          // below makes up for them.
          if (y + dy < 0) continue;
          if (y + dy >= src.Height()) break;
          for (int dx = -b; dx <= b; ++dx) {
            if (x + dx < 0) continue;
            if (x + dx >= src.Width()) break;
            const int e = Byte(src.Pixel(x + dx, y + dy), ch);
            // Only neighbours within tolerance of the centre value count; the centre itself always
            // passes, so weight is never zero.
            if (v - tolerance <= e && e <= v + tolerance) {
              const float t = w[size_t(std::abs(dx))] * w[size_t(std::abs(dy))];
              sum = std::fma(float(e), t, sum);  // one rounding, as an extended-precision sum stored to a float
              weight += t;
            }
          }
        }
        result |= uint32_t(Round(double(sum) / double(weight))) << (8 * ch);
      }
      dst.SetPixel(x, y, result);
    }
  return dst;
}

// ---- GBlur -------------------------------------------------------------------

TEST(GBlurTest, MatchesThePlainAlgorithm) {
  const Bitmap32 noise = Noise(83, 41, 7);  // not a multiple of the vector width
  // Both row splits must give identical bitmaps, at radii from under one to about the image
  // height.
  for (RowSplit split : {RowSplit::Parallel, RowSplit::Serial})
    for (double r : {0.15, 0.3, 0.7, 2.5, 6.0, 40.0}) {
      Bitmap32 b = noise;
      GBlur(b, r, split);
      EXPECT_EQ(b, GBlurPlain(noise, r)) << "radius " << r << (split == RowSplit::Serial ? ", serial" : "");
    }
}

// Without the epsilon before Trunc a flat area lost one level per blur at many radii.
TEST(GBlurTest, FlatAreasStayFlatAndBecomeOpaque) {
  // Flat input with alpha 17 must come out the same colour and opaque; radii grow by a factor of
  // 1.37 from 0.25 up to 30.
  for (uint32_t v : {0u, 1u, 128u, 254u, 255u})
    for (double r = 0.25; r < 30; r *= 1.37) {
      Bitmap32 b = Flat(40, 30, Argb(17, v, v, 255 - v));
      GBlur(b, r);
      ASSERT_EQ(b, Flat(40, 30, Argb(255, v, v, 255 - v))) << "level " << v << " radius " << r;
    }
}

TEST(GBlurTest, TinyRadiusOnlyMakesOpaque) {
  const Bitmap32 noise = Noise(19, 7, 3);
  Bitmap32 expected = noise;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 19; ++x) expected.SetPixel(x, y, noise.Pixel(x, y) | 0xFF000000u);
  // 0.01, zero and a negative radius leave the colours and only set alpha to 255.
  for (double r : {0.01, 0.0, -1.0}) {
    Bitmap32 b = noise;
    GBlur(b, r);
    EXPECT_EQ(b, expected) << r;
  }
}

TEST(GBlurTest, EdgePixelsRepeat) {
  // A bright left column: a repeated edge keeps the border brighter than a
  // blur that leaves the outside out or reads it as black would.
  Bitmap32 b = Flat(30, 1, 0xFF000000u);
  b.SetPixel(0, 0, 0xFFFFFFFFu);
  GBlur(b, 2.0);
  EXPECT_GT(RedOf(b.Pixel(0, 0)), RedOf(b.Pixel(1, 0)));
  EXPECT_GT(RedOf(b.Pixel(0, 0)), 255u / 3);  // the edge pixel and its repeats weigh over a third
  EXPECT_EQ(b, GBlurPlain(
                   [] {
                     Bitmap32 s = Flat(30, 1, 0xFF000000u);
                     s.SetPixel(0, 0, 0xFFFFFFFFu);
                     return s;
                   }(),
                   2.0));
}

// ---- SelectiveGaussianBlur -------------------------------------------------------

TEST(SelectiveGaussianBlurTest, MatchesThePlainAlgorithm) {
  const Bitmap32 noise = Noise(37, 23, 11);
  const Bitmap32 narrow = Noise(3, 9, 12);  // narrower than the neighbourhood
  for (const Bitmap32* src : {&noise, &narrow})
    for (int tolerance : {0, 40, 254, 255})
      for (float r : {0.5f, 1.7f, 3.0f}) {
        Bitmap32 dst;
        // nullptr: no progress callback.
        SelectiveGaussianBlur(*src, dst, tolerance, nullptr, r);
        EXPECT_EQ(dst, SelectivePlain(*src, tolerance, r))
            << "tolerance " << tolerance << " radius " << r << " width " << src->Width();
      }
}

TEST(SelectiveGaussianBlurTest, FlatStaysFlatAndEdgesSurviveATightTolerance) {
  for (int tolerance : {0, 10, 255}) {
    const Bitmap32 flat = Flat(20, 20, Argb(90, 10, 200, 255));
    Bitmap32 dst;
    SelectiveGaussianBlur(flat, dst, tolerance, nullptr, 4.0f);
    EXPECT_EQ(dst, flat) << tolerance;
  }

  Bitmap32 halves = Flat(20, 10, 0xFF202020u);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) halves.SetPixel(x, y, 0x80E0E0E0u);
  Bitmap32 dst;
  SelectiveGaussianBlur(halves, dst, 0, nullptr, 3.0f);
  EXPECT_EQ(dst, halves);  // only equal neighbours count
  SelectiveGaussianBlur(halves, dst, 255, nullptr, 3.0f);
  EXPECT_GT(RedOf(dst.Pixel(9, 5)), 0x20u);    // an ordinary blur across the edge,
  EXPECT_GT(AlphaOf(dst.Pixel(9, 5)), 0x80u);  // alpha included
  EXPECT_LT(AlphaOf(dst.Pixel(10, 5)), 0xFFu);
}

TEST(SelectiveGaussianBlurTest, RadiusBelowHalfCopiesTheSource) {
  const Bitmap32 noise = Noise(9, 5, 5);
  // NaN and infinity copy the source too; dst's old 2×2 size and content are replaced.
  for (float r : {0.0f, 0.3f, -2.0f, std::nanf(""), INFINITY}) {
    Bitmap32 dst = Flat(2, 2, 0);
    SelectiveGaussianBlur(noise, dst, 255, nullptr, r);
    EXPECT_EQ(dst, noise) << r;
  }
}

TEST(SelectiveGaussianBlurTest, ReportsProgressOnTheCallersThread) {
  struct Case {
    int height;
    std::vector<int> expected;
  };
  // Progress starts with 0, reports row·100 ÷ (height − 1) after each row and ends with 0; a
  // single row reports 100.
  const Case cases[] = {
      {1, {0, 100, 0}},  // one row: 100, not a division by zero
      {3, {0, 0, 50, 100, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> seen;
    Bitmap32 dst;
    SelectiveGaussianBlur(
        Noise(5, c.height, 1), dst, 255, [&](int p) { seen.push_back(p); }, 1.0f);
    EXPECT_EQ(seen, c.expected) << c.height;
  }

  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> seen;
  bool sameThread = true;
  Bitmap32 dst;
  SelectiveGaussianBlur(
      Noise(300, 400, 2), dst, 255,
      [&](int p) {
        seen.push_back(p);
        sameThread = sameThread && std::this_thread::get_id() == caller;
      },
      2.0f);
  EXPECT_TRUE(sameThread);
  // 400 rows give 400 reports plus the opening and closing 0.
  ASSERT_EQ(seen.size(), 402u);
  EXPECT_TRUE(std::is_sorted(seen.begin() + 1, seen.end() - 1));
  EXPECT_EQ(seen[seen.size() - 2], 100);
  EXPECT_EQ(seen.back(), 0);
}

TEST(SelectiveGaussianBlurTest, SourceMayBeTheDestination) {
  const Bitmap32 noise = Noise(31, 17, 9);
  Bitmap32 separate;
  SelectiveGaussianBlur(noise, separate, 60, nullptr, 2.0f);
  Bitmap32 same = noise;
  // In place the result must equal the separate one, so the filter must not read pixels it has
  // already overwritten.
  SelectiveGaussianBlur(same, same, 60, nullptr, 2.0f);
  EXPECT_EQ(same, separate);
}

// ---- AutoContrastLuminance ---------------------------------------------------------

TEST(AutoContrastLuminanceTest, OneLuminanceStaysUnchanged) {
  // Red, green and blue with the same luminance: (61 · 255) >> 8 = 60 and (174 · 89) >> 8 = 60.
  Bitmap32 b = Flat(10, 20, Argb(40, 255, 0, 0));
  for (int x = 0; x < 10; ++x) b.SetPixel(x, 3, Argb(200, 0, 89, 0));
  const Bitmap32 before = b;
  // Every pixel has luminance 60, so there is no range to stretch and nothing changes.
  AutoContrastLuminance(b);
  EXPECT_EQ(b, before);
}

TEST(AutoContrastLuminanceTest, TwoHundredPixelsClipTwoAtEachEnd) {
  // t = Round(200 / 200 + 0.5) = 2: two dark pixels may clip, three may not.
  auto picture = [](int dark) {
    Bitmap32 b = Flat(20, 10, Argb(255, 100, 100, 100));
    for (int i = 0; i < dark; ++i) b.SetPixel(i, 0, Argb(255, 0, 0, 0));
    b.SetPixel(19, 9, Argb(255, 255, 255, 255));
    b.SetPixel(18, 9, Argb(255, 255, 255, 255));
    // Alpha 9 at the middle grey shows that the stretch keeps alpha.
    b.SetPixel(17, 9, Argb(9, 100, 100, 100));
    return b;
  };
  Bitmap32 two = picture(2);
  const Bitmap32 before = two;
  AutoContrastLuminance(two);  // low 100 and high 100: unchanged
  EXPECT_EQ(two, before);

  Bitmap32 three = picture(3);
  AutoContrastLuminance(three);  // low 0, high 100: 100 → 255, alpha kept
  EXPECT_EQ(three.Pixel(5, 5), Argb(255, 255, 255, 255));
  EXPECT_EQ(three.Pixel(0, 0), Argb(255, 0, 0, 0));
  EXPECT_EQ(three.Pixel(17, 9), Argb(9, 255, 255, 255));
}

TEST(AutoContrastLuminanceTest, StretchesThePhotoToTheFullRange) {
  Bitmap32 photo(QImage(test::TestPicture("camera.png")));
  ASSERT_FALSE(photo.Empty());
  // Squeeze it into 60..180, then let the filter open it again.
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) {
      // Maps the red channel from 0..255 into 60..180 and makes the pixel grey.
      const uint32_t v = 60 + RedOf(photo.Pixel(x, y)) * 120 / 255;
      photo.SetPixel(x, y, Argb(255, v, v, v));
    }
  AutoContrastLuminance(photo);
  int darkest = 255, lightest = 0;
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) {
      darkest = std::min(darkest, int(RedOf(photo.Pixel(x, y))));
      lightest = std::max(lightest, int(RedOf(photo.Pixel(x, y))));
    }
  // After stretching, the extremes reach 0 and 255 again.
  EXPECT_EQ(darkest, 0);
  EXPECT_EQ(lightest, 255);
}

}  // namespace
}  // namespace idsnap
