#include "imaging/image_utils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "foundation/exception.h"
#include "foundation/numerics.h"

namespace idsnap {

cv::Mat MatView(Bitmap32& bitmap) {
  if (bitmap.Empty()) return cv::Mat();
  return cv::Mat(bitmap.Height(), bitmap.Width(), CV_8UC4, bitmap.Bits(), size_t(bitmap.Image().bytesPerLine()));
}

cv::Mat MatView(const Bitmap32& bitmap) {
  if (bitmap.Empty()) return cv::Mat();
  // constBits() does not detach the shared QImage; callers must not write.
  return cv::Mat(bitmap.Height(), bitmap.Width(), CV_8UC4, const_cast<uint32_t*>(bitmap.Bits()),
                 size_t(bitmap.Image().bytesPerLine()));
}

namespace {

// OpenCV reports failed temporaries as cv::Exception or bad_alloc; callers
// only know our out-of-memory error.
template <typename F>
void WithOpenCv(F&& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  } catch (const cv::Exception&) {
    throw OutOfMemory();
  }
}

// Straight-alpha source-over.
inline uint32_t SourceOver(uint32_t f, uint32_t b) {
  const uint32_t fa = AlphaOf(f);
  if (fa == 255) return f;
  if (fa == 0) return b;
  const uint32_t ba = AlphaOf(b);
  if (ba == 0) return f;
  const uint32_t fw = fa * 255;         // source weight, alpha scaled by 255
  const uint32_t bw = ba * (255 - fa);  // what shows of the backdrop
  const uint32_t ow = fw + bw;          // result alpha scaled by 255
  auto ch = [&](uint32_t fc, uint32_t bc) { return (fc * fw + bc * bw + ow / 2) / ow; };
  return Argb((ow + 127) / 255, ch(RedOf(f), RedOf(b)), ch(GreenOf(f), GreenOf(b)), ch(BlueOf(f), BlueOf(b)));
}

// Raw rows for the parallel loops: a non-const ScanLine may detach a shared
// QImage, which must happen once, before the threads start.
struct Rows {
  uint32_t* base;
  size_t stride;
  explicit Rows(Bitmap32& b) : base(b.Bits()), stride(size_t(b.Image().bytesPerLine()) / 4) {}
  uint32_t* operator[](int y) const { return base + size_t(y) * stride; }
};
struct ConstRows {
  const uint32_t* base;
  size_t stride;
  explicit ConstRows(const Bitmap32& b) : base(b.Bits()), stride(size_t(b.Image().bytesPerLine()) / 4) {}
  const uint32_t* operator[](int y) const { return base + size_t(y) * stride; }
};

bool HasTransparency(const Bitmap32& bitmap) {
  std::atomic<bool> found{false};
  const ConstRows rows(bitmap);
  const int w = bitmap.Width();
  cv::parallel_for_(cv::Range(0, bitmap.Height()), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end && !found.load(std::memory_order_relaxed); ++y) {
      const uint32_t* row = rows[y];
      uint32_t all = 0xFFFFFFFFu;  // AND of the row vectorises; alpha stays 255 only if every pixel's is
      for (int x = 0; x < w; ++x) all &= row[x];
      if (AlphaOf(all) != 255) found = true;
    }
  });
  return found;
}

// Stretches src over the whole of dst (already sized). Draft is nearest
// neighbour. Linear is bilinear, except that shrinking by more than 2x uses
// area averaging, which bilinear would alias. Pictures with transparency are
// interpolated premultiplied so transparent black never darkens the edges.
void StretchInto(const Bitmap32& src, Bitmap32& dst, ResamplerKind kind) {
  if (src.Empty() || dst.Empty()) return;
  const cv::Mat in = MatView(src);
  cv::Mat out = MatView(dst);
  const cv::Size size(dst.Width(), dst.Height());
  WithOpenCv([&] {
    if (kind == ResamplerKind::Draft) {
      cv::resize(in, out, size, 0, 0, cv::INTER_NEAREST);
      return;
    }
    const bool shrinks = dst.Width() <= src.Width() && dst.Height() <= src.Height();
    const bool strongly = int64_t(dst.Width()) * 2 < src.Width() || int64_t(dst.Height()) * 2 < src.Height();
    const int interpolation = shrinks && strongly ? cv::INTER_AREA : cv::INTER_LINEAR;
    if (!HasTransparency(src)) {
      cv::resize(in, out, size, 0, 0, interpolation);
      return;
    }
    cv::Mat premultiplied, resized;
    cv::cvtColor(in, premultiplied, cv::COLOR_RGBA2mRGBA);
    cv::resize(premultiplied, resized, size, 0, 0, interpolation);
    cv::cvtColor(resized, out, cv::COLOR_mRGBA2RGBA);
  });
}

// Size asked of the resizers: the rounded fitted rectangle when proportions
// are kept.
void TargetSize(const Bitmap32& src, int& width, int& height, bool keepProportions) {
  if (!keepProportions) return;
  FloatRect fitted;
  FitRectProportional(FloatRect{0, 0, double(width), double(height)}, float(src.Width()), float(src.Height()), fitted,
                      2, 2);
  // Round the fitted size, not each side: a centred rectangle on half pixels
  // would lose a row to halves-to-even.
  width = Round(fitted.Width());
  height = Round(fitted.Height());
}

// Copies src's pixels at (x, y) into dst, clipped to clip; no blending (the
// frames are drawn onto transparent areas).
void CopyInto(Bitmap32& dst, const Bitmap32& src, int x, int y, const Rect& clip) {
  const int left = std::max({x, clip.Left, 0}), top = std::max({y, clip.Top, 0});
  const int right = std::min({x + src.Width(), clip.Right, dst.Width()});
  const int bottom = std::min({y + src.Height(), clip.Bottom, dst.Height()});
  if (left >= right || top >= bottom) return;
  for (int row = top; row < bottom; ++row)
    std::memcpy(dst.ScanLine(row) + left, src.ScanLine(row - y) + (left - x), size_t(right - left) * 4);
}

Bitmap32 Transformed(const Bitmap32& src, int rotateCode, int flipCode, bool rotate) {
  Bitmap32 out;
  if (rotate)
    out.SetSize(src.Height(), src.Width());
  else
    out.SetSize(src.Width(), src.Height());
  cv::Mat view = MatView(out);
  if (rotate)
    cv::rotate(MatView(src), view, rotateCode);
  else
    cv::flip(MatView(src), view, flipCode);
  out.Resampler = src.Resampler;
  return out;
}

// 270 degrees clockwise: the tile's top edge faces left.
Bitmap32 Turned270(const Bitmap32& src) { return Transformed(src, cv::ROTATE_90_COUNTERCLOCKWISE, 0, true); }
Bitmap32 Turned90(const Bitmap32& src) { return Transformed(src, cv::ROTATE_90_CLOCKWISE, 0, true); }
Bitmap32 MirroredTopBottom(const Bitmap32& src) { return Transformed(src, 0, 0, false); }
Bitmap32 MirroredLeftRight(const Bitmap32& src) { return Transformed(src, 0, 1, false); }

Bitmap32 Stretched(const Bitmap32& src, int width, int height) {
  Bitmap32 out;
  ResizeBitmap32To(src, out, width, height, false);
  return out;
}

}  // namespace

bool ResizeBitmap32(Bitmap32& bitmap, int width, int height, bool keepProportions) {
  if (bitmap.Width() == width && bitmap.Height() == height) return true;
  TargetSize(bitmap, width, height, keepProportions);
  Bitmap32 resized = bitmap.Empty() ? Bitmap32(width, height) : Bitmap32::Uninitialised(width, height);
  StretchInto(bitmap, resized, ResamplerKind::Linear);
  bitmap.TakePixels(resized);
  return true;
}

bool ResizeBitmap32To(const Bitmap32& src, Bitmap32& dst, int width, int height, bool keepProportions) {
  if (src.Width() == width && src.Height() == height) {
    if (&src != &dst) dst = src;
    return true;
  }
  TargetSize(src, width, height, keepProportions);
  Bitmap32 resized = src.Empty() ? Bitmap32(width, height) : Bitmap32::Uninitialised(width, height);
  StretchInto(src, resized, src.Resampler);
  dst.Resampler = src.Resampler;
  dst.TakePixels(resized);
  return true;
}

void CropBitmap32(Bitmap32& bitmap, const Rect& rect) {
  try {
    const int64_t width = int64_t(rect.Right) - rect.Left, height = int64_t(rect.Bottom) - rect.Top;
    if (width > kMaxBitmapPixels || height > kMaxBitmapPixels) return;
    Bitmap32 cropped = Bitmap32::Uninitialised(int(width), int(height));
    cropped.Clear(kOpaqueWhite);
    const int left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, bitmap.Width()), bottom = std::min(rect.Bottom, bitmap.Height());
    const bool blend = bitmap.DrawMode == dmBlend;
    for (int y = top; y < bottom && left < right; ++y) {
      const uint32_t* in = std::as_const(bitmap).ScanLine(y) + left;
      uint32_t* out = cropped.ScanLine(y - rect.Top) + (left - rect.Left);
      if (blend) {
        for (int x = 0; x < right - left; ++x) out[x] = FlattenOnWhite(in[x]);
      } else {
        std::memcpy(out, in, size_t(right - left) * 4);
      }
    }
    bitmap.TakePixels(cropped);
  } catch (...) {
    // Only the copy's allocation fails, before TakePixels: the picture stays as it was.
  }
}

void FitSizeProportional(float& outWidth, float& outHeight, float boxWidth, float boxHeight, float srcWidth,
                         float srcHeight) {
  outWidth = boxWidth;
  outHeight = boxHeight;
  if (boxWidth <= 0 || boxHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  if (srcWidth > srcHeight) {
    const float scale = boxWidth / srcWidth;
    outWidth = srcWidth * scale;
    outHeight = srcHeight * scale;
    if (outHeight > boxHeight) {
      const float again = boxHeight / outHeight;
      outWidth *= again;
      outHeight *= again;
    }
  } else {
    const float scale = boxHeight / srcHeight;
    outWidth = srcWidth * scale;
    outHeight = srcHeight * scale;
    if (outWidth > boxWidth) {
      const float again = boxWidth / outWidth;
      outWidth *= again;
      outHeight *= again;
    }
  }
}

namespace {

// Where a length starts along one side of the box: at its start (0), its end
// (1) or centred.
double Aligned(int align, float start, float end, double length) {
  switch (align) {
    case 0:
      return start;
    case 1:
      return end - length;
    default:
      return start + (double(end - start) - length) / 2;
  }
}

}  // namespace

void FitRectProportional(const FloatRect& box, float srcWidth, float srcHeight, FloatRect& out, int hAlign,
                         int vAlign) {
  if (srcWidth < 1 || srcHeight < 1) {
    out = box;
    return;
  }
  const int w = Round(box.Width()), h = Round(box.Height());
  const double aspect = double(srcWidth) / double(srcHeight);
  // A zero-high box has an infinite aspect: never "wider" then.
  const bool wider = h != 0 && aspect > double(w) / double(h);
  double rw, rh;
  if (wider) {
    rw = w;
    rh = Round(w / aspect);
  } else {
    rh = h;
    rw = Round(h * double(srcWidth) / double(srcHeight));
  }
  out.Left = float(Aligned(hAlign, box.Left, box.Right, rw));
  out.Top = float(Aligned(vAlign, box.Top, box.Bottom, rh));
  out.Right = out.Left + rw;
  out.Bottom = out.Top + rh;
}

Rect FloatRectToRect(const FloatRect& rect) {
  return Rect{Round(rect.Left), Round(rect.Top), Round(rect.Right), Round(rect.Bottom)};
}

namespace {

struct RotationJob {
  ConstRows src;
  Rows dst;
  int w, h;
  const Rotation* rotation;
};

// Every pixel goes through Rotation::Source itself, so the crop that samples
// through it agrees bit for bit.
[[gnu::always_inline]] inline void RotateRowsBody(const RotationJob& job, int y0, int y1) {
  const int w = job.w, h = job.h;
  for (int y = y0; y < y1; ++y) {
    uint32_t* out = job.dst[y];
    for (int x = 0; x < w; ++x) {
      int sx, sy;
      job.rotation->Source(x, y, sx, sy);
      out[x] =
          unsigned(sx) < unsigned(w) && unsigned(sy) < unsigned(h) ? FlattenOnWhite(job.src[sy][sx]) : kOpaqueWhite;
    }
  }
}

void RotateRows(const RotationJob& job, int y0, int y1) { RotateRowsBody(job, y0, y1); }

#if defined(__x86_64__) || defined(__i386__)
// The baseline x86-64 has no floor instruction, and Source's two floors then
// cost as much as the rest of the loop; SSE4.1's roundsd gives the same
// exact result about twice as fast.
[[gnu::target("sse4.1")]] void RotateRowsSse41(const RotationJob& job, int y0, int y1) { RotateRowsBody(job, y0, y1); }
bool HasSse41() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") != 0;
  }();
  return has;
}
#endif

}  // namespace

void RotateBitmap32(Bitmap32& bitmap, double cx, double cy, double angleDegrees) {
  if (bitmap.Empty() || angleDegrees == 0) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  Bitmap32 rotated = Bitmap32::Uninitialised(w, h);
  const Rotation rotation(cx, cy, angleDegrees);
  const RotationJob job{ConstRows(std::as_const(bitmap)), Rows(rotated), w, h, &rotation};
  auto rows = &RotateRows;
#if defined(__x86_64__) || defined(__i386__)
  if (HasSse41()) rows = &RotateRowsSse41;
#endif
  cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) { rows(job, range.start, range.end); });
  bitmap.TakePixels(rotated);
  bitmap.Resampler = ResamplerKind::Draft;
  bitmap.DrawMode = dmBlend;
}

float GetEyesAngle(TPoint leftEye, TPoint rightEye) {
  const double dx = double(leftEye.X) - rightEye.X, dy = double(leftEye.Y) - rightEye.Y;
  if (dx == 0 || dy == 0) return 0;
  return float(std::atan(dy / dx) * 180.0 / M_PI);
}

void ApplyMaskAlpha(Bitmap32& bitmap, const Bitmap32& mask, bool invert) {
  if (bitmap.Empty() || bitmap.Width() != mask.Width() || bitmap.Height() != mask.Height()) return;
  const int w = bitmap.Width();
  const Rows pixels(bitmap);
  const ConstRows masks(mask);
  cv::parallel_for_(cv::Range(0, bitmap.Height()), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      uint32_t* p = pixels[y];
      const uint32_t* m = masks[y];
      for (int x = 0; x < w; ++x) {
        const uint32_t i = IntensityOf(m[x]);
        const uint32_t d = invert ? 255 - i : i;
        if (d < AlphaOf(p[x])) p[x] = (p[x] & 0x00FFFFFFu) | (d << 24);
      }
    }
  });
}

void AddSoftShadowToBitmap32(Bitmap32& bitmap, uint32_t shadowColor, int offset, int radius) {
  if (offset == 0 || bitmap.Empty()) return;
  const int r = std::max(radius, 0);
  const int w = bitmap.Width(), h = bitmap.Height();
  // Extent of picture plus blurred shifted shadow, relative to the picture.
  const int64_t lo = std::min<int64_t>(0, int64_t(offset) - r);
  const int64_t hiX = std::max<int64_t>(w, int64_t(w) + offset + r);
  const int64_t hiY = std::max<int64_t>(h, int64_t(h) + offset + r);
  const int64_t newW = hiX - lo, newH = hiY - lo;
  if (newW > kMaxBitmapPixels || newH > kMaxBitmapPixels) throw OutOfMemory();
  const int px = int(-lo), py = int(-lo);        // picture's place
  const int sx = px + offset, sy = py + offset;  // shadow shape's place

  Bitmap32 result{int(newW), int(newH)};
  const uint32_t colorAlpha = AlphaOf(shadowColor);
  const uint32_t colorRgb = shadowColor & 0x00FFFFFFu;
  WithOpenCv([&] {
    cv::Mat shape(int(newH), int(newW), CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < h; ++y) {
      const uint32_t* in = std::as_const(bitmap).ScanLine(y);
      uint8_t* out = shape.ptr<uint8_t>(sy + y) + sx;
      for (int x = 0; x < w; ++x) out[x] = uint8_t((AlphaOf(in[x]) * colorAlpha + 127) / 255);
    }
    // The kernel reaches 3 sigma at the radius, where the grown canvas ends.
    if (r > 0) cv::GaussianBlur(shape, shape, cv::Size(2 * r + 1, 2 * r + 1), r / 3.0, r / 3.0, cv::BORDER_CONSTANT);
    const ConstRows picture(std::as_const(bitmap));
    const Rows canvas(result);
    cv::parallel_for_(cv::Range(0, int(newH)), [&](const cv::Range& rows) {
      for (int y = rows.start; y < rows.end; ++y) {
        const uint8_t* a = shape.ptr<uint8_t>(y);
        uint32_t* out = canvas[y];
        // Outside the shadow the canvas stays transparent black.
        for (int x = 0; x < int(newW); ++x) out[x] = a[x] ? (uint32_t(a[x]) << 24) | colorRgb : kTransparentBlack;
        if (y < py || y >= py + h) continue;
        const uint32_t* in = picture[y - py];
        for (int x = 0; x < w; ++x) out[px + x] = SourceOver(in[x], out[px + x]);
      }
    });
  });
  bitmap.TakePixels(result);
}

void AddBorder(Bitmap32& bitmap, uint32_t color, double widthPercent) {
  if (widthPercent < 1 || bitmap.Empty()) return;
  const int w = Round(widthPercent * ((bitmap.Width() + bitmap.Height()) / 2) / 100);
  if (w <= 0) return;
  const int64_t newW = int64_t(bitmap.Width()) + 2 * int64_t(w), newH = int64_t(bitmap.Height()) + 2 * int64_t(w);
  if (newW > kMaxBitmapPixels || newH > kMaxBitmapPixels) throw OutOfMemory();
  Bitmap32 framed{int(newW), int(newH)};
  CopyInto(framed, bitmap, w, w, Rect{0, 0, int(newW), int(newH)});
  // The w nested outlines fill exactly the band of width w on every side.
  for (int y = 0; y < int(newH); ++y) {
    uint32_t* row = framed.ScanLine(y);
    if (y < w || y >= int(newH) - w) {
      std::fill(row, row + newW, color);
    } else {
      std::fill(row, row + w, color);
      std::fill(row + newW - w, row + newW, color);
    }
  }
  bitmap.TakePixels(framed);
  bitmap.Resampler = ResamplerKind::Draft;
}

void AddPatternBorder(Bitmap32& bitmap, const Bitmap32& pattern, double widthPercent) {
  if (widthPercent < 1 || pattern.Empty() || bitmap.Empty()) return;
  const int a = Round(widthPercent * (double(bitmap.Width()) + bitmap.Height()) / 2 / 100);
  if (a < 1) return;
  const int innerW = bitmap.Width(), innerH = bitmap.Height();
  const int64_t newW64 = int64_t(innerW) + 2 * int64_t(a), newH64 = int64_t(innerH) + 2 * int64_t(a);
  if (newW64 > kMaxBitmapPixels || newH64 > kMaxBitmapPixels) throw OutOfMemory();
  const int newW = int(newW64), newH = int(newH64);

  Bitmap32 framed(newW, newH);
  CopyInto(framed, bitmap, a, a, Rect{0, 0, newW, newH});

  WithOpenCv([&] {
    const Bitmap32 tile = Stretched(pattern, a, a);
    const Bitmap32 tileBottom = MirroredTopBottom(tile);
    const Bitmap32 side = Turned270(tile);
    const Bitmap32 sideRight = MirroredLeftRight(side);

    // Strips overlap by a pixel so rounding leaves no gaps; each band is
    // clipped so they never spill into the corners.
    const int n = int(std::ceil(double(innerW) / a));
    const double stepX = double(innerW) / n;
    const Bitmap32 top = Stretched(tile, Round(stepX + 1), a);
    const Bitmap32 bottom = Stretched(tileBottom, Round(stepX + 1), a);
    const Rect topBand{a, 0, newW - a, a}, bottomBand{a, newH - a, newW - a, newH};
    for (int i = 0; i < n; ++i) {
      const int x = a + Round(i * stepX);
      CopyInto(framed, top, x, 0, topBand);
      CopyInto(framed, bottom, x, newH - a, bottomBand);
    }

    const int m = int(std::ceil(double(innerH) / a));
    const double stepY = double(innerH) / m;
    const Bitmap32 left = Stretched(side, a, Round(stepY + 1));
    const Bitmap32 right = Stretched(sideRight, a, Round(stepY + 1));
    const Rect leftBand{0, a, a, newH - a}, rightBand{newW - a, a, newW, newH - a};
    for (int i = 0; i < m; ++i) {
      const int y = a + Round(i * stepY);
      CopyInto(framed, left, 0, y, leftBand);
      CopyInto(framed, right, newW - a, y, rightBand);
    }

    // Mitred corner: the half touching the top band comes from the tile as
    // the top band shows it, the half touching the left band from the turned
    // tile; each further corner clockwise is the previous one turned by 90.
    Bitmap32 corner = side;
    for (int y = 0; y < a; ++y) {
      uint32_t* row = corner.ScanLine(y);
      const uint32_t* unturned = tile.ScanLine(y);
      for (int x = y + 1; x < a; ++x) row[x] = unturned[x];
    }
    const Rect all{0, 0, newW, newH};
    CopyInto(framed, corner, 0, 0, all);
    corner = Turned90(corner);
    CopyInto(framed, corner, newW - a, 0, all);
    corner = Turned90(corner);
    CopyInto(framed, corner, newW - a, newH - a, all);
    corner = Turned90(corner);
    CopyInto(framed, corner, 0, newH - a, all);
  });

  bitmap.TakePixels(framed);
  bitmap.Resampler = ResamplerKind::Draft;
}

void AdjustToneCurve(Bitmap32& bitmap, int brightness, int contrast, int saturation) {
  if (bitmap.Empty()) return;
  const int bright = Trunc((brightness / 100.0 + 1) * 256);
  const int sat = Trunc((saturation / 100.0 + 1) * 256);
  if (contrast == 100) contrast = 99;
  const double k = contrast > 0 ? 1 / std::cos(contrast * M_PI / 200) : std::cos(contrast * 0.015708);

  std::array<uint8_t, 256> curve{}, lut{};
  for (int i = 0; i < 256; ++i) curve[i] = uint8_t(EnsureRange(Round((i - 170) * k + 170), 0, 255));
  for (int j = 0; j < 256; ++j) {
    const int64_t index = (int64_t(bright) * j + 256 - bright) / 256;
    lut[j] = curve[EnsureRange<int64_t>(index, 0, 255)];
  }
  // 64-bit so out-of-range percentages clamp instead of overflowing.
  std::array<int64_t, 256> satTab{};
  for (int v = 0; v < 256; ++v) satTab[v] = (int64_t(v + 1) * sat) >> 8;
  // Grey offset by R + G + B, so a pixel needs no division.
  std::array<int64_t, 766> greyOffset{};
  for (int sum = 0; sum < 766; ++sum) greyOffset[sum] = sum / 3 - satTab[sum / 3];

  const int w = bitmap.Width();
  const Rows pixels(bitmap);
  cv::parallel_for_(cv::Range(0, bitmap.Height()), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      uint32_t* p = pixels[y];
      for (int x = 0; x < w; ++x) {
        const uint32_t c = p[x];
        const uint32_t r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
        const int64_t m = greyOffset[r + g + b];
        auto tone = [&](uint32_t v) { return uint32_t(lut[EnsureRange<int64_t>(satTab[v] + m, 0, 255)]); };
        p[x] = Argb(AlphaOf(c), tone(r), tone(g), tone(b));
      }
    }
  });
}

}  // namespace idsnap
