/*
 * Corrects shadows and highlights by building, once per call, a 256 × 256 table of linear
 * coefficients indexed by an area level m and a pixel intensity Y. Each pixel then picks its entry
 * by its own intensity and a mix of its own and its blurred intensity, and the result overwrites
 * the blurred buffer. The table is filled in parallel by rows of m and only read afterwards, while
 * the pixels are processed in parallel by picture rows.
 */
#include "imaging/shadows_highlights.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/core/utility.hpp>
#include <vector>

#include "foundation/bitmap32.h"
#include "imaging/image_utils.h"

namespace idsnap {

namespace {

constexpr int kLevels = 256;

// A pixel of intensity Y in an area of level m: channel c becomes a + c × b.
struct Entry {
  float a, b;
};

// The rows of the table over (m, Y); each row shares the area's weights.
class ShadowsHighlightsTable {
 public:
  explicit ShadowsHighlightsTable(const int32_t* block) : entries_(size_t(kLevels) * kLevels) {
    std::array<double, kLevels> lnLevel{};  // ln(Y / 255); −∞ for 0
    // Index 0 holds −∞, but it is never read: the exponent branch below takes yq = 255 separately.
    for (int v = 0; v < kLevels; ++v) lnLevel[size_t(v)] = std::log(v / 255.0);
    const double lighten = block[shLighten] / 100.0, dimming = block[shDimming] / 100.0;
    const double satDark = block[shSaturationDark] / 50.0 - 1, satLight = block[shSaturationLight] / 50.0 - 1;
    // When depthLeft is 100 or more, t ≤ 0 and ws, wl stay 0. Then k1 = k2 = 1 and s = 1, and
    // every entry keeps the pixel as it is.
    const double t = (100 - block[shDepthLeft]) / 100.0;
    cv::parallel_for_(cv::Range(0, kLevels), [&](const cv::Range& range) {
      for (int mq = range.start; mq < range.end; ++mq) {
        const double m = mq / 255.0;
        double ws = 0, wl = 0;
        if (t > 0) {
          // For example, t = 0.5 and m = 0.2 give ws = 1 − 0.4 = 0.6, which becomes 0.36 once
          // squared.
          ws = std::max(0.0, 1 - m / t);
          wl = std::max(0.0, 1 - (1 - m) / t);
        }
        ws *= ws;
        wl *= wl;
        const double k1 = 1 + lighten * ws, k2 = 1 + dimming * wl;
        const double s = 1 + satDark * ws + satLight * wl;
        Entry* row = &entries_[size_t(mq) * kLevels];
        for (int yq = 0; yq < kLevels; ++yq) {
          double y1 = yq / 255.0;
          // (1 − Y)^k1 and Y1^k2 through logarithms; a power of 0 stays 0.
          if (k1 != 1) y1 = 1 - (yq == 255 ? 0.0 : std::exp(k1 * lnLevel[size_t(255 - yq)]));
          double y2 = y1;
          // A Y1 of 0 cannot go through the logarithm, so it stays 0.
          if (k2 != 1) y2 = y1 > 0 ? std::exp(k2 * std::log(y1)) : 0.0;
          const double level = y2 * 255;
          if (yq == 0)
            row[yq] = {float(level), 0.0f};
          else
            row[yq] = {float(level * (1 - s)), float(level / yq * s)};
        }
      }
    });
  }

  const Entry& At(int mq, int yq) const { return entries_[size_t(mq) * kLevels + size_t(yq)]; }

 private:
  std::vector<Entry> entries_;
};

inline uint32_t Channel(float v) {
  v = std::clamp(v, 0.0f, 255.0f);
  // After the clamp, adding 0.5 and truncating rounds halves upward.
  return uint32_t(v + 0.5f);
}

}  // namespace

void AdjustShadowsHighlights(const uint32_t* original, uint32_t* blurred, int32_t w, int32_t h, const int32_t* block) {
  if (!original || !blurred || !block || w <= 0 || h <= 0) return;
  const ShadowsHighlightsTable table(block);
  const int d = std::clamp(block[shDetailing], 0, 100);
  const size_t width = size_t(w);
  cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      const uint32_t* o = original + size_t(y) * width;
      uint32_t* b = blurred + size_t(y) * width;
      for (size_t x = 0; x < width; ++x) {
        const uint32_t c = o[x];
        const int yq = int(IntensityOf(c)), bq = int(IntensityOf(b[x]));
        // m to the nearest level, halves to even; Y (100 − d) + B d is never negative.
        const int num = yq * (100 - d) + bq * d;
        int mq = num / 100;
        const int rest = num - mq * 100;
        // For example, num = 12350 gives mq 123 with a remainder of 50, and since 123 is odd it
        // rises to 124. num = 12450 gives 124, which is even, so it stays.
        mq += int(rest > 50 || (rest == 50 && (mq & 1)));
        const Entry& e = table.At(mq, yq);
        // The alpha byte comes from the original pixel unchanged, and each colour channel goes
        // through the same entry.
        b[x] = (c & 0xFF000000u) | (Channel(e.a + float(RedOf(c)) * e.b) << 16) |
               (Channel(e.a + float(GreenOf(c)) * e.b) << 8) | Channel(e.a + float(BlueOf(c)) * e.b);
      }
    }
  });
}

}  // namespace idsnap
