/*
 * Computes, from the face marks and a document format, the source rectangle that becomes the
 * document photo, and cuts it. ComputeSizes converts the format into pixels at FDPI, and
 * ComputeRect places the rectangle by the layout rule, storing its scale in FScale for Cut to
 * check. Cut pads the source by stretching its edge rows and columns wherever the rectangle, or
 * its rotated bounding box, reaches past the photo. It then rotates about the left eye and
 * bilinearly stretches the rectangle onto the format's pixel size. IdsnapCrop wraps this and turns
 * exceptions into error texts.
 */
#include "photo/crop_core.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core/utility.hpp>
#include <vector>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "imaging/image_utils.h"

namespace idsnap {

namespace {

// Any format side or margin above this many pixels sets the format error.
constexpr int32_t kMaxFormatPixels = 8000;

TPoint RoundPoint(double x, double y) { return TPoint{Round(x), Round(y)}; }

// The extended source: the photo with its margins stretched from the edge
// rows and columns. Separable, so it is two index tables into the photo;
// -1 stands for a white pixel (a margin taken from a not yet filled area).
struct Extension {
  // Margin widths added on each side; Build sets width_ and height_ to the extended size and must
  // run after the margins are set.
  int32_t padL_ = 0, padT_ = 0, padR_ = 0, padB_ = 0;
  int32_t width_ = 0, height_ = 0;
  // mx_[x] and my_[y] give the photo column and row for an extended column and row, or -1 for
  // white.
  std::vector<int32_t> mx_, my_;

  void Build(int32_t w, int32_t h) {
    width_ = w + padL_ + padR_;
    height_ = h + padT_ + padB_;
    auto fill = [](std::vector<int32_t>& m, int32_t size, int32_t pad0, int32_t len) {
      m.assign(size, -1);
      for (int32_t i = 0; i < len; ++i) m[pad0 + i] = i;
    };
    auto at = [](const std::vector<int32_t>& m, int32_t i) {
      return m[std::clamp<int32_t>(i, 0, int32_t(m.size()) - 1)];
    };
    // Columns: both margins come from a snapshot taken before either is filled.
    fill(mx_, width_, padL_, w);
    const std::vector<int32_t> snapshot = mx_;
    // The left margin reads the first two photo columns. Example w=5, padL_=4: Strip gives
    // 0,0,1,1, so margin columns 0 and 1 repeat photo column 0 and columns 2 and 3 repeat photo
    // column 1.
    for (int32_t x = 0; x < padL_; ++x) mx_[x] = at(snapshot, padL_ + Strip(x, padL_));
    const int32_t xr = width_ - padR_;
    // Reads the last two photo columns; with w=1, xr-2 falls on the left margin's last column,
    // still -1 in the snapshot, so that half of the margin is white.
    for (int32_t x = 0; x < padR_; ++x) mx_[xr + x] = at(snapshot, xr - 2 + Strip(x, padR_));
    // Rows: the top margin first, then the bottom one from the rows as they
    // stand then, so the corners take the already extended columns.
    fill(my_, height_, padT_, h);
    // The top margin reads the first two photo rows (indices padT_ and padT_+1).
    for (int32_t y = 0; y < padT_; ++y) my_[y] = at(my_, padT_ + Strip(y, padT_));
    const int32_t yb = height_ - padB_;
    // The bottom margin reads the last two rows, at yb-2 and yb-1.
    for (int32_t y = 0; y < padB_; ++y) my_[yb + y] = at(my_, yb - 2 + Strip(y, padB_));
  }

  // Destination pixel i of n takes source pixel floor((i + 0.5) · 2 / n).
  static int32_t Strip(int32_t i, int32_t n) { return (2 * int64_t(i) + 1) >= int64_t(n) ? 1 : 0; }
};

// One pixel of the extended, flattened source.
inline uint32_t ExtPixel(const Bitmap32& src, const Extension& ext, int32_t x, int32_t y) {
  const int32_t sx = ext.mx_[x], sy = ext.my_[y];
  if (sx < 0 || sy < 0) return kOpaqueWhite;
  return FlattenOnWhite(src.ScanLine(sy)[sx]);
}

// a and b are the upper pair and c and d the lower, by the call order. The four weights sum to
// 65536. Example fx=128, fy=0, one channel 0 in a and 255 in b: 255·32768 + 32768 = 8388608, and
// shifting right by 16 gives 128.
inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy) {
  // Fixed point: weights in 1/256, result rounded.
  const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
  auto ch = [&](int shift) {
    const uint32_t v = ((a >> shift) & 0xFF) * w00 + ((b >> shift) & 0xFF) * w10 + ((c >> shift) & 0xFF) * w01 +
                       ((d >> shift) & 0xFF) * w11;
    return (v + 32768) >> 16;
  };
  return (ch(24) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Bilinear stretch of rect (in the coordinates of a width × height picture
// whose pixels fetch(x, y) gives) onto all of dst. Both cut paths go through
// here, so they agree pixel for pixel.
template <typename Fetch>
void StretchLinear(const Rect& rect, int32_t width, int32_t height, Bitmap32& dst, const Fetch& fetch) {
  const int32_t dw = dst.Width(), dh = dst.Height();
  // Source pixels per destination pixel on each axis.
  const double kx = double(rect.Width()) / dw, ky = double(rect.Height()) / dh;
  std::vector<int32_t> x0(dw), x1(dw);
  std::vector<uint32_t> fx(dw);
  for (int32_t u = 0; u < dw; ++u) {
    // Pixel-centre mapping: with kx=2, u=0 lands at Left+0.5, halfway between source columns Left
    // and Left+1, so fx is 128.
    const double sx = rect.Left + (u + 0.5) * kx - 0.5;
    const double fl = std::floor(sx);
    // The fraction is in 1/256 and can round up to 256, which puts all the weight on x1.
    fx[u] = uint32_t(std::lround((sx - fl) * 256));
    const int32_t xi = int32_t(fl);
    // Clamping repeats the edge column instead of reading outside the picture.
    x0[u] = std::clamp(xi, 0, width - 1);
    x1[u] = std::clamp(xi + 1, 0, width - 1);
  }
  // Rows run in parallel; each writes only its own scan line and shares the column tables
  // read-only.
  cv::parallel_for_(cv::Range(0, dh), [&](const cv::Range& rows) {
    for (int32_t v = rows.start; v < rows.end; ++v) {
      const double sy = rect.Top + (v + 0.5) * ky - 0.5;
      const double fl = std::floor(sy);
      const uint32_t fy = uint32_t(std::lround((sy - fl) * 256));
      const int32_t yi = int32_t(fl);
      const int32_t y0 = std::clamp(yi, 0, height - 1), y1 = std::clamp(yi + 1, 0, height - 1);
      uint32_t* out = dst.ScanLine(v);
      for (int32_t u = 0; u < dw; ++u) {
        out[u] = Lerp2(fetch(x0[u], y0), fetch(x1[u], y0), fetch(x0[u], y1), fetch(x1[u], y1), fx[u], fy);
      }
    }
  });
}

}  // namespace

// Converts format units to pixels at FDPI on both axes; callers use it only with FDstFormat set.
long double TIdsnapCroper::Px(long double value) const {
  return ConvertUnits(FDstFormat->Units, unPixels, value, FDPI, FDPI);
}

TIdsnapCroper::Sizes TIdsnapCroper::ComputeSizes() const {
  Sizes s;
  // Without a format, all sizes stay zero.
  if (!FDstFormat) return s;
  s.wpx_ = Round(Px(FDstFormat->W));
  s.hpx_ = Round(Px(FDstFormat->H));
  s.btpx_ = Round(Px(FDstFormat->BorderTop));
  s.bbpx_ = Round(Px(FDstFormat->BorderBottom));
  return s;
}

Rect TIdsnapCroper::ComputeRect(const TCropInfo& marks, const Sizes& s) {
  Rect r;
  long double scale = 1.0L;
  if (FDstFormat) {
    const TFormatInfo& f = *FDstFormat;
    auto horizontal = [&] {
      r.Left = Round(marks.CenterX - s.wpx_ * scale / 2);
      r.Right = Round(marks.CenterX + s.wpx_ * scale / 2);
    };
    // Example: if the marks span 600 photo pixels between crown and chin, and the format's head
    // span is 300 px, the scale is 2. A format 350 px wide then gives a rectangle 700 px wide,
    // centred on CenterX.
    if (f.LayoutType == ltTwoPoints) {
      const long double head = Px((long double)f.H - f.BorderTop - f.BorderBottom);
      // A zero head span gives scale 1 rather than dividing by zero.
      scale = head == 0 ? 1.0L : (marks.BottomBorder - marks.TopBorder) / head;
      horizontal();
      r.Top = Round(marks.TopBorder - s.btpx_ * scale);
      r.Bottom = Round(marks.BottomBorder + s.bbpx_ * scale);
    } else if (f.LayoutType == ltGOST) {
      const long double front = Px(f.FrontSize);
      // The scale is the eye-to-chin distance in the photo over FrontSize in pixels.
      scale = front == 0 ? 1.0L : (marks.BottomBorder - marks.LeftEye.Y) / front;
      horizontal();
      r.Top = Round(marks.TopBorder - s.btpx_ * scale);
      // The height follows from the format height, not from a bottom margin.
      r.Bottom = r.Top + Round(s.hpx_ * scale);
    }
  }
  // Stored for every layout; other layout types leave r as constructed and the scale at 1.
  FDocRect = r;
  FScale = scale;
  return r;
}

Rect TIdsnapCroper::GetIdsnapRect(PRotateRect rotateRect) {
  const Rect r = ComputeRect(FCropInfo, ComputeSizes());
  if (rotateRect) {
    rotateRect->LeftTop = {r.Left, r.Top};
    rotateRect->RightTop = {r.Right, r.Top};
    rotateRect->RightBottom = {r.Right, r.Bottom};
    rotateRect->LeftBottom = {r.Left, r.Bottom};
    // Only a turned picture needs its corners mapped back about the left eye and rounded.
    if (FCropInfo.AngleEye != 0) {
      const Rotation rot(FCropInfo.LeftEye.X, FCropInfo.LeftEye.Y, FCropInfo.AngleEye);
      for (TPoint* p :
           {&rotateRect->LeftTop, &rotateRect->RightTop, &rotateRect->RightBottom, &rotateRect->LeftBottom}) {
        double x, y;
        rot.Backward(p->X, p->Y, x, y);
        *p = RoundPoint(x, y);
      }
    }
  }
  return r;
}

TIdsnapInfo TIdsnapCroper::GetIdsnapInfo() {
  TIdsnapInfo info;
  // Computed before the format check, so FDocRect and FScale update even without a format.
  const Rect r = GetIdsnapRect();
  if (!FDstFormat) return info;
  const TFormatInfo& f = *FDstFormat;
  const double rw = r.Width() == 0 ? 1 : r.Width();
  const double rh = r.Height() == 0 ? 1 : r.Height();
  // Example: eyes 100 px apart in a 700 px wide rectangle, with W=35, gives 5 format units.
  const double eye = std::abs(FCropInfo.RightEye.X - FCropInfo.LeftEye.X) / std::abs(rw) * f.W;
  const double head = std::abs(FCropInfo.BottomBorder - FCropInfo.TopBorder) / std::abs(rh) * f.H;
  info.EyeDistance = float(eye);
  info.HeadSizeUnits = float(head);
  info.HeadSizePercent = float(head / f.H * 100);
  info.HeadAreaUnits = float(head * eye * 3.7);
  // Capped at 100.
  info.HeadAreaPercent = float(std::min(100.0, head * eye * 3.7 / (double(f.W) * f.H) * 100));
  return info;
}

bool TIdsnapCroper::IdsnapCrop(const Bitmap32& bitmap, TCropMode mode, Bitmap32* newSrcBitmap, TPoint& offset,
                               float scaleX, float scaleY) {
  // Both texts are cleared, so a success leaves none behind.
  FErrorsFormat.clear();
  FErrorsCrop.clear();
  TCropInfo marks = FCropInfo;
  // Only the local copy is scaled; FCropInfo keeps the caller's coordinates.
  if (scaleX != 1.0f || scaleY != 1.0f) ScaleCropInfo(FCropInfo, marks, scaleX, scaleY, 0, 0);
  // Reset before any early return, so a failure never leaves a stale cut.
  FDstBitmap.Reset();
  if (bitmap.Empty()) return false;

  const Sizes sizes = ComputeSizes();
  const Rect rect = ComputeRect(marks, sizes);
  if (sizes.wpx_ > kMaxFormatPixels || sizes.hpx_ > kMaxFormatPixels || sizes.btpx_ > kMaxFormatPixels ||
      sizes.bbpx_ > kMaxFormatPixels) {
    FErrorsFormat = kErrFormatTooLarge;
    // cmOnlyBuildSrc carries on with the text set, since it does not produce a cut of the format's
    // size.
    if (mode == cmFull) return false;
  }
  try {
    Cut(bitmap, mode, newSrcBitmap, offset, marks, sizes, rect);
    return true;
  } catch (const Exception& e) {
    FErrorsCrop = kErrCropPrefix + " " + e.ClassName() + ": " + e.Message();
  } catch (const std::bad_alloc&) {
    FErrorsCrop = kErrCropPrefix + " " + OutOfMemory().ClassName() + ": " + OutOfMemory().Message();
  } catch (const std::exception& e) {
    FErrorsCrop = kErrCropPrefix + " Exception: " + QString::fromUtf8(e.what());
  }
  // Cut may already have sized FDstBitmap before throwing.
  FDstBitmap.Reset();
  return false;
}

void TIdsnapCroper::Cut(const Bitmap32& bitmap, TCropMode mode, Bitmap32* newSrcBitmap, TPoint& offset,
                        const TCropInfo& marks, const Sizes& sizes, const Rect& rect) {
  if (!FDstFormat) throw Exception(QStringLiteral("EInvalidOperation"), QStringLiteral("Формат не задан"));
  // Only cmOnlyBuildSrc with a destination skips the cut; cmOnlyBuildSrc without one still cuts,
  // so the marks are checked.
  const bool cutting = !(mode == cmOnlyBuildSrc && newSrcBitmap);
  if (cutting) {
    // Chin at or above the crown (or the eye line) would mirror the photo.
    const int32_t top = FDstFormat->LayoutType == ltGOST ? marks.LeftEye.Y : marks.TopBorder;
    // FScale comes from the ComputeRect call in IdsnapCrop just before.
    if (marks.BottomBorder <= top || FScale <= 0 || sizes.wpx_ <= 0 || sizes.hpx_ <= 0)
      throw Exception(QStringLiteral("ECropError"), QStringLiteral("Неверная разметка лица"));
  }

  // What the cut needs of the unrotated photo: the rectangle itself and,
  // when turned, its bounding box there.
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  // min/max keep a reversed rectangle's bounds correct.
  int64_t needL = std::min(rect.Left, rect.Right), needR = std::max(rect.Left, rect.Right);
  int64_t needT = std::min(rect.Top, rect.Bottom), needB = std::max(rect.Top, rect.Bottom);
  // A turned cut reads a box on the unrotated photo, so that box's corners widen the needed area.
  if (marks.AngleEye != 0) {
    const Rotation rot(marks.LeftEye.X, marks.LeftEye.Y, marks.AngleEye);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (auto [cx, cy] : {std::pair{rect.Left, rect.Top}, std::pair{rect.Right, rect.Top},
                          std::pair{rect.Right, rect.Bottom}, std::pair{rect.Left, rect.Bottom}}) {
      double x, y;
      rot.Backward(cx, cy, x, y);
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const Rect box = FloatRectToRect(FloatRect{minX, minY, maxX, maxY});
    needL = std::min<int64_t>(needL, box.Left), needR = std::max<int64_t>(needR, box.Right);
    needT = std::min<int64_t>(needT, box.Top), needB = std::max<int64_t>(needB, box.Bottom);
  }
  // Example: Left=-50 gives padL=50; a right edge at 1200 on a 1000 px photo gives padR=200.
  const int64_t padL = needL < 0 ? -needL : 0, padT = needT < 0 ? -needT : 0;
  const int64_t padR = needR > w ? needR - w : 0, padB = needB > h ? needB - h : 0;
  const int64_t extW = w + padL + padR, extH = h + padT + padB;
  // Guards the int32 sizes and the pixel budget; IdsnapCrop catches the throw.
  if (extW > INT32_MAX / 2 || extH > INT32_MAX / 2 || extW * extH > kMaxBitmapPixels) throw OutOfMemory();

  Extension ext;
  ext.padL_ = int32_t(padL), ext.padT_ = int32_t(padT), ext.padR_ = int32_t(padR), ext.padB_ = int32_t(padB);
  ext.Build(w, h);
  const bool rotated = marks.AngleEye != 0;
  // Padding shifts every photo coordinate, so the rotation centre and the rectangle move by the
  // same amount.
  const Rotation rot(marks.LeftEye.X + ext.padL_, marks.LeftEye.Y + ext.padT_, marks.AngleEye);
  const Rect shifted{rect.Left + ext.padL_, rect.Top + ext.padT_, rect.Right + ext.padL_, rect.Bottom + ext.padT_};

  if (!newSrcBitmap) {
    // Nearest rotation is pointwise: sample only what the cut reads instead
    // of building the extended and rotated source.
    FDstBitmap.SetSize(sizes.wpx_, sizes.hpx_);
    if (rotated) {
      StretchLinear(shifted, ext.width_, ext.height_, FDstBitmap, [&](int32_t x, int32_t y) {
        int32_t sx, sy;
        rot.Source(x, y, sx, sy);
        // Points rotated in from outside the extended picture are white.
        if (sx < 0 || sy < 0 || sx >= ext.width_ || sy >= ext.height_) return kOpaqueWhite;
        return ExtPixel(bitmap, ext, sx, sy);
      });
    } else {
      StretchLinear(shifted, ext.width_, ext.height_, FDstBitmap,
                    [&](int32_t x, int32_t y) { return ExtPixel(bitmap, ext, x, y); });
    }
    return;
  }

  // The whole extended source is built, for callers that keep it.
  Bitmap32 work(ext.width_, ext.height_);
  cv::parallel_for_(cv::Range(0, ext.height_), [&](const cv::Range& rows) {
    for (int32_t y = rows.start; y < rows.end; ++y) {
      uint32_t* out = work.ScanLine(y);
      for (int32_t x = 0; x < ext.width_; ++x) out[x] = ExtPixel(bitmap, ext, x, y);
    }
  });
  // Rotates in place about the shifted left eye.
  if (rotated) RotateBitmap32(work, rot.Cx, rot.Cy, marks.AngleEye);

  if (mode == cmOnlyBuildSrc) {
    *newSrcBitmap = std::move(work);
    // The offset is the padding, so photo coordinates plus it index newSrcBitmap.
    offset = TPoint{ext.padL_, ext.padT_};
    return;
  }
  FDstBitmap.SetSize(sizes.wpx_, sizes.hpx_);
  // cmFull with a destination cuts from the rotated source and then hands it out as well.
  StretchLinear(shifted, work.Width(), work.Height(), FDstBitmap,
                [&](int32_t x, int32_t y) { return work.ScanLine(y)[x]; });
  *newSrcBitmap = std::move(work);
}

namespace {

// x maps the X coordinates and CenterX, y maps the Y coordinates and both border lines; the angle
// passes through unchanged.
template <typename MapX, typename MapY>
TCropInfo MapCropInfo(const TCropInfo& src, const MapX& x, const MapY& y) {
  TCropInfo r;
  r.LeftEye = {x(src.LeftEye.X), y(src.LeftEye.Y)};
  r.RightEye = {x(src.RightEye.X), y(src.RightEye.Y)};
  r.CenterX = x(src.CenterX);
  r.TopBorder = y(src.TopBorder);
  r.BottomBorder = y(src.BottomBorder);
  r.AngleEye = src.AngleEye;
  return r;
}

}  // namespace

void ScaleCropInfo(const TCropInfo& src, TCropInfo& dst, float scaleX, float scaleY, float offsetX, float offsetY) {
  const double sx = scaleX == 0 ? 1.0 : scaleX, sy = scaleY == 0 ? 1.0 : scaleY;
  // Example: v=100, scale 0.5, offset 3 gives 53.
  dst = MapCropInfo(
      src, [&](int32_t v) { return Round(v * sx + offsetX); }, [&](int32_t v) { return Round(v * sy + offsetY); });
}

void UnscaleCropInfo(const TCropInfo& src, TCropInfo& dst, float scaleX, float scaleY, float offsetX, float offsetY) {
  const double sx = scaleX == 0 ? 1.0 : scaleX, sy = scaleY == 0 ? 1.0 : scaleY;
  // Example: v=53, scale 0.5, offset -3 gives (53-3)/0.5 = 100.
  dst = MapCropInfo(
      src, [&](int32_t v) { return Round((v + double(offsetX)) / sx); },
      [&](int32_t v) { return Round((v + double(offsetY)) / sy); });
}

void CheckFormatLimits(TFormatInfo* format) {
  if (!format) return;
  TFormatInfo& f = *format;
  // These bounds apply to units not listed below.
  float lo = 0, hi = 4000;
  switch (f.Units) {
    case unMm:
      lo = 1, hi = 400;
      break;
    case unInch:
      lo = 0.05f, hi = 16;
      break;
    case unPixels:
      lo = 16, hi = 4000;
      break;
    case unPercent:
      lo = 1, hi = 100;
      break;
    default:
      break;  // stored ordinals are kept; the bounds above stand
  }
  // Lower bound first, then upper, so a later bound sees clamped values.
  auto clamp = [](auto& v, auto low, auto high) {
    using T = std::remove_reference_t<decltype(v)>;
    if (v < T(low)) v = T(low);
    if (v > T(high)) v = T(high);
  };
  // W and H are clamped first because later bounds read them.
  clamp(f.W, lo, hi);
  clamp(f.H, lo, hi);
  clamp(f.FrontSize, lo, hi);
  clamp(f.BorderTop, 0.0f, hi);
  clamp(f.BorderBottom, 0.0f, hi);
  // The corner is bounded by the already clamped width and height.
  clamp(f.CornerW, lo, f.W);
  clamp(f.CornerH, lo, f.H);
  clamp(f.PhotoCount, 1, 99);
  clamp(f.FaceSizeMin, 1.0f, 99.0f);
  // The upper face size can never fall below the clamped lower one.
  clamp(f.FaceSizeMax, f.FaceSizeMin, 99.0f);
  clamp(f.EyesDistanceMin, lo, 0.95f * f.W);
  // When lo exceeds 0.95·W (mm with W=1: 1 > 0.95), the upper bound is applied last, so the result
  // is 0.95.
  clamp(f.EyesDistanceMax, f.EyesDistanceMin, 0.95f * f.W);
}

}  // namespace idsnap
