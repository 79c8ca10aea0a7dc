/*
 * Implements automatic background replacement on Bitmap32 with OpenCV's distance transform.
 * Colours arrive as TColor ($00BBGGRR, high bit for a system colour resolved through the
 * application palette) and become opaque pixels. BackgroundColorTest precomputes the replace
 * colour's channel differences and the interval of squared brightness that passes, so each pixel
 * is tested with integers alone. RebuildBackgroundLayer picks the full or border build, softens
 * the edges, then recolours the whole layer; a std::exception on the way empties the layer and
 * yields false.
 */
#include "photo/background_layer.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"

namespace idsnap {

namespace {

// With this bit set only the low byte is read, as the index; bits 8 to 30 are ignored.
constexpr TColor kSystemColorBit = 0x80000000u;
// The largest R² + G² + B², reached by white (195075); the upper end of the brightness search.
constexpr int kMaxSquares = 3 * 255 * 255;
// The fringe never gets more opaque than this.
constexpr int kFringeAlpha = 155;

int RedOfColor(TColor c) { return int(c & 0xFF); }
int GreenOfColor(TColor c) { return int((c >> 8) & 0xFF); }
int BlueOfColor(TColor c) { return int((c >> 16) & 0xFF); }

// The palette entry of each classic system colour index (0 scroll bar …
// 30 menu bar); indices without a counterpart take the nearest role.
QColor SystemColor(int index) {
  const QPalette palette = QGuiApplication::palette();
  using R = QPalette::ColorRole;
  static constexpr std::array<R, 31> kRoles = {
      R::Button,
      R::Window,
      R::Highlight,
      R::Window,
      R::Window,
      R::Base,
      R::WindowText,
      R::WindowText,
      R::Text,
      R::HighlightedText,
      R::Window,
      R::Window,
      R::Dark,
      R::Highlight,
      R::HighlightedText,
      R::Button,
      R::Mid,
      R::PlaceholderText,
      R::ButtonText,
      R::WindowText,
      R::Light,
      R::Shadow,
      R::Midlight,
      R::ToolTipText,
      R::ToolTipBase,
      R::Window,
      R::Link,
      R::Highlight,
      R::Window,
      R::Highlight,
      R::Window,
  };
  // Checked before the table, so table entry 17 is never used; indices outside 0..30 fall back to
  // the window colour.
  if (index == 17) return palette.color(QPalette::Disabled, R::Text);  // grey text
  if (index < 0 || index >= int(kRoles.size())) return palette.color(R::Window);
  return palette.color(kRoles[size_t(index)]);
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if (!(color & kSystemColorBit)) return color;
  const QColor c = SystemColor(int(color & 0xFF));
  // Repacked as $00BBGGRR so the result reads like any plain TColor.
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

uint32_t ColorToPixel(TColor color) {
  const TColor c = ColorToRGB(color);
  return Argb(255, uint32_t(RedOfColor(c)), uint32_t(GreenOfColor(c)), uint32_t(BlueOfColor(c)));
}

BackgroundColorTest::BackgroundColorTest(TColor replaceColor, int32_t stepColor, int32_t stepTone, bool inclusive)
    : stepTone_(stepTone), inclusive_(inclusive) {
  const int r0 = RedOfColor(replaceColor), g0 = GreenOfColor(replaceColor), b0 = BlueOfColor(replaceColor);
  // Hue is judged by pairwise channel differences, so a shade of the replace colour shifted
  // equally on all channels keeps the same differences and is left to the brightness test.
  rg_ = r0 - g0;
  rb_ = r0 - b0;
  gb_ = g0 - b0;
  const int q0 = r0 * r0 + g0 * g0 + b0 * b0;
  const double l0 = std::sqrt(double(q0));
  // The test as written; sqrt is monotonic, so the sums passing it form one
  // interval around q0.
  auto passes = [&](int q) {
    const double dL = std::fabs(l0 - std::sqrt(double(q)));
    return inclusive ? dL <= double(stepColor) : dL < double(stepColor);
  };
  // When the replace colour itself fails (stepColor 0 with the strict test, or negative), the
  // interval 1..0 is empty and Matches is false for every pixel.
  if (!passes(q0)) {
    minSquares_ = 1;
    maxSquares_ = 0;
    return;
  }
  // For white with stepColor 40, inclusive: l0 ≈ 441.67, a sum passes when √q ≥ 401.67, so the
  // lower bound is 161342 and the upper search ends at 195075.
  int lo = 0, hi = q0;  // smallest passing sum in [lo, hi]
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (passes(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  minSquares_ = lo;
  lo = q0;
  hi = kMaxSquares;  // largest passing sum in [lo, hi]
  while (lo < hi) {
    // mid rounds up so that lo = mid always moves; rounding down would never end when hi = lo + 1.
    const int mid = lo + (hi - lo + 1) / 2;
    if (passes(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  maxSquares_ = lo;
}

int32_t BorderLookPast(int width, float depth) { return int32_t(std::trunc(double(width) * double(depth))) + 1; }

TColor DetectBackgroundColor(const Bitmap32& photo) {
  if (photo.Empty()) return TBackgroundParams::kReplaceColor;
  const int w = photo.Width(), h = photo.Height();
  // 200 × 100 gives a = 10, b = 5, sampling (10, 5) and (190, 5).
  const int a = int(Round(0.05 * w));
  const int b = std::min(h - 1, int(Round(0.05 * h)));
  const uint32_t p1 = photo.Pixel(std::min(a, w - 1), b);
  // For widths under 10, a rounds to 0 and w − a is w, hence the clamp.
  const uint32_t p2 = photo.Pixel(std::clamp(w - a, 0, w - 1), b);
  // The halved sum is rounded down by the shift: 200 and 201 give 200.
  const uint32_t r = (RedOf(p1) + RedOf(p2)) >> 1;
  const uint32_t g = (GreenOf(p1) + GreenOf(p2)) >> 1;
  const uint32_t bl = (BlueOf(p1) + BlueOf(p2)) >> 1;
  return r | (g << 8) | (bl << 16);
}

namespace {

void SizeAs(const Bitmap32& photo, Bitmap32& layer) {
  // SetSize is called only on a size change.
  if (layer.Width() != photo.Width() || layer.Height() != photo.Height()) layer.SetSize(photo.Width(), photo.Height());
}

}  // namespace

void BuildBackgroundMaskFull(const Bitmap32& photo, Bitmap32& layer, TColor ReplaceColor, int32_t StepColor,
                             int32_t StepTone, TColor NewColor) {
  SizeAs(photo, layer);
  const BackgroundColorTest test(ReplaceColor, StepColor, StepTone, true);
  const uint32_t paint = ColorToPixel(NewColor);
  const int w = photo.Width();
  for (int y = 0; y < photo.Height(); ++y) {
    const uint32_t* src = photo.ScanLine(y);
    uint32_t* dst = layer.ScanLine(y);
    // Every pixel is written, so the layer needs no clearing first.
    for (int x = 0; x < w; ++x) dst[x] = test.Matches(src[x]) ? paint : 0u;
  }
}

void BuildBackgroundMaskBorder(const Bitmap32& photo, Bitmap32& layer, TColor ReplaceColor, float depth,
                               int32_t StepColor, int32_t StepTone, TColor NewColor) {
  SizeAs(photo, layer);
  // Cleared first: the scans write only the matching pixels they reach, and everything else must
  // stay transparent.
  layer.Clear(0);
  const BackgroundColorTest test(ReplaceColor, StepColor, StepTone, false);
  const uint32_t paint = ColorToPixel(NewColor);
  const int w = photo.Width();
  const int32_t g = BorderLookPast(w, depth);
  for (int y = 0; y < photo.Height(); ++y) {
    const uint32_t* src = photo.ScanLine(y);
    uint32_t* dst = layer.ScanLine(y);
    // From the left: the counter runs from the first mismatch on and the
    // scan ends once it is below 0.
    int32_t counter = g;
    bool counting = false;
    for (int x = 0; x < w; ++x) {
      const bool match = test.Matches(src[x]);
      if (match) dst[x] = paint;
      counting = counting || !match;
      // The count includes the mismatching pixel: with g = 2 and a mismatch at x = 5, pixels 5, 6
      // and 7 are tested, and any of 6 and 7 that matches is painted, before the break.
      if (counting && --counter < 0) break;
    }
    // From the right, down to column 1, ending once the counter is below 1.
    counter = g;
    counting = false;
    for (int x = w - 1; x >= 1; --x) {
      const bool match = test.Matches(src[x]);
      if (match) dst[x] = paint;
      counting = counting || !match;
      // With g = 2 and a mismatch at x = 20, only pixels 20 and 19 are tested before the break.
      if (counting && --counter < 1) break;
    }
  }
}

void SoftenMaskEdges(Bitmap32& layer, int32_t depth) {
  const int w = layer.Width(), h = layer.Height();
  const int d = depth;
  // The inner part is [d, w − d − 1] × [d, h − d − 1]; since d ≥ 1 there, reading x − 1 and y − 1
  // stays inside the layer.
  if (d <= 0 || layer.Empty() || w - 2 * d <= 0 || h - 2 * d <= 0) return;
  // Seeds: inner pixels whose transparency differs from their left or upper
  // neighbour's; 0 marks them for the distance transform.
  cv::Mat seeds(h, w, CV_8U, cv::Scalar(255));
  bool any = false;
  for (int y = d; y <= h - d - 1; ++y) {
    const uint32_t* row = layer.ScanLine(y);
    const uint32_t* up = layer.ScanLine(y - 1);
    uchar* out = seeds.ptr<uchar>(y);
    for (int x = d; x <= w - d - 1; ++x) {
      const bool on = (row[x] >> 24) != 0;
      const bool left = (row[x - 1] >> 24) != 0, upper = (up[x] >> 24) != 0;
      if (on ? (!left || !upper) : (left || upper)) {
        out[x] = 0;
        any = true;
      }
    }
  }
  // Without an edge in the inner part the distance transform would have no zero to measure from.
  if (!any) return;
  cv::Mat distance;
  // Precise L2 gives exact Euclidean distances to the nearest seed; seeds themselves are at 0.
  cv::distanceTransform(seeds, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
  seeds.release();
  // The brush's alpha by squared distance: the stamping loop's formula.
  const int reach = d + 1;
  // Depth 2, reach 3: q 0 → 155, 1 → 103, 2 → 81, 4 → 51, 8 → 8.
  std::vector<uint32_t> alphaBySquare(size_t(reach * reach), 0);
  for (int q = 0; q < reach * reach; ++q) {
    const double a = std::sqrt(double(q));
    alphaBySquare[size_t(q)] = uint32_t(std::trunc((1.0 - a / reach) * kFringeAlpha));
  }
  // Pixel (0, 0) may be transparent and give black; RebuildBackgroundLayer recolours the whole
  // layer afterwards.
  const uint32_t colour = layer.Pixel(0, 0) & 0x00FFFFFFu;
  const float limit = float(reach) + 0.5f;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = layer.ScanLine(y);
    const float* dist = distance.ptr<float>(y);
    for (int x = 0; x < w; ++x) {
      // Only pixels equal to 0 take a fringe; painted ones keep their value. A distance under
      // reach + 0.5 can still round to q ≥ reach², which the next test drops.
      if (row[x] != 0 || dist[x] >= limit) continue;
      const int q = int(std::lround(double(dist[x]) * dist[x]));
      if (q < reach * reach) {
        const uint32_t a = alphaBySquare[size_t(q)];
        if (a) row[x] = (a << 24) | colour;
      }
    }
  }
}

void RecolourBackgroundLayer(TColor NewColor, Bitmap32& layer) {
  const uint32_t rgb = ColorToPixel(NewColor) & 0x00FFFFFFu;
  const int w = layer.Width();
  for (int y = 0; y < layer.Height(); ++y) {
    uint32_t* row = layer.ScanLine(y);
    // Alpha is kept, so transparent pixels also take the RGB and are no longer 0 afterwards.
    for (int x = 0; x < w; ++x) row[x] = (row[x] & 0xFF000000u) | rgb;
  }
}

bool RebuildBackgroundLayer(const Bitmap32& photo, Bitmap32& layer, const TBackgroundParams& settings) {
  try {
    // Each build writes every pixel of the layer, sized as the photo.
    if (settings.Method == bmFull)
      BuildBackgroundMaskFull(photo, layer, settings.ReplaceColor, settings.StepColor, settings.StepTone,
                              settings.NewColor);
    else
      BuildBackgroundMaskBorder(photo, layer, settings.ReplaceColor, float(settings.DepthBorder / 100.0),
                                settings.StepColor, settings.StepTone, settings.NewColor);
    // DepthBorder serves twice: as a percentage of the width for the look-past (2 on width 1000
    // gives 20) and as the fringe width in pixels.
    if (settings.DepthBorder > 0) SoftenMaskEdges(layer, settings.DepthBorder);
    // Must come after the softening, which fills only pixels equal to 0; after the recolour no
    // transparent pixel is 0.
    RecolourBackgroundLayer(settings.NewColor, layer);
    return true;
  } catch (const std::exception&) {
    // A half-built layer must not be drawn.
    layer.Reset();
    return false;
  }
}

}  // namespace idsnap
