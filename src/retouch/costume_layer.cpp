#include "retouch/costume_layer.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "foundation/numerics.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"

namespace idsnap::retouch {

namespace {

const FloatRect kWholePicture{0, 0, 1, 1};
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The crop is held as four 32-bit floats.
FloatRect AsSingles(const FloatRect& r) {
  return FloatRect{float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)};
}

// A side for the loader's wanted size; sizes beyond any bitmap stay beyond it
// instead of wrapping around.
int WantedSide(double side) { return Round(std::clamp(side, -1.0, double(kMaxBitmapPixels) + 1)); }

// The picture of the file, or an empty bitmap when it cannot be read.
Bitmap32 LoadOrEmpty(const QString& fileName) {
  PictureLoadResult loaded = LoadPictureToBitmap32({fileName});
  if (loaded.Ok()) return std::move(loaded.bitmap);
  Bitmap32 empty;
  empty.DrawMode = dmBlend;
  return empty;
}

// Stretches `rect` of src over the whole of dst with src's resampler; what
// lies outside src stays transparent.
void DrawStretched(const Bitmap32& src, const Rect& rect, Bitmap32& dst) {
  if (src.Empty() || dst.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  // From a destination pixel centre to the source point it shows.
  const double kx = double(rect.Width()) / dst.Width(), ky = double(rect.Height()) / dst.Height();
  const cv::Mat m = (cv::Mat_<double>(2, 3) << kx, 0, rect.Left + 0.5 * kx - 0.5, 0, ky, rect.Top + 0.5 * ky - 0.5);
  cv::Mat out = MatView(dst);
  if (src.Resampler == ResamplerKind::Draft) {
    cv::warpAffine(MatView(src), out, m, out.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    return;
  }
  // Interpolated premultiplied, so transparent pixels never darken the edges.
  cv::Mat premultiplied, warped;
  cv::cvtColor(MatView(src), premultiplied, cv::COLOR_RGBA2mRGBA);
  cv::warpAffine(premultiplied, warped, m, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                 cv::Scalar::all(0));
  cv::cvtColor(warped, out, cv::COLOR_mRGBA2RGBA);
}

}  // namespace

TImageLayer::TImageLayer() { FSourceBitmap.DrawMode = dmBlend; }

void TImageLayer::SetSourceBitmapEconomMemory(Bitmap32 bitmap) { FSourceBitmap = std::move(bitmap); }

void TImageLayer::SetFileName(const QString& fileName) {
  if (fileName == FFileName) return;
  FCropLocation = kWholePicture;
  ChangeCrop = true;
  FFileName = fileName;
  ChangeFileName = FCalcCrop;
}

void TImageLayer::SetMaskFileName(const QString& fileName) {
  if (fileName == FMaskFileName) return;
  FMaskFileName = fileName;
  MaskBitmap = LoadOrEmpty(fileName);
}

void TImageLayer::SetBorderFileName(const QString& fileName) {
  if (fileName == FBorderFileName) return;
  FBorderFileName = fileName;
  BorderBitmap = LoadOrEmpty(fileName);
}

void TImageLayer::SetCropLocation(const FloatRect& crop) {
  const FloatRect stored = AsSingles(crop);
  if (stored == FCropLocation) return;
  ChangeCrop = true;
  FCropLocation = stored;
}

void TImageLayer::CalcAutoCrop() {
  if (OldOriginalW <= 0 || OldOriginalH <= 0) return;
  const QRectF location = Location();
  float w = 0, h = 0;
  FitSizeProportional(w, h, float(OldOriginalW), float(OldOriginalH), float(std::abs(location.width())),
                      float(std::abs(location.height())));
  const double fw = double(w) / OldOriginalW, fh = double(h) / OldOriginalH;
  const double cx = (FCropLocation.Left + FCropLocation.Right) / 2;
  const double cy = (FCropLocation.Top + FCropLocation.Bottom) / 2;
  FCropLocation = AsSingles({cx - fw / 2, cy - fh / 2, cx + fw / 2, cy + fh / 2});
}

bool TImageLayer::RepaintBitmap() {
  // A rebuild that fails leaves no trace: the source, the crop and the
  // bookkeeping go back to what they were, and the picture stays.
  const FloatRect crop = FCropLocation;
  const bool changeFileName = ChangeFileName, changeCrop = ChangeCrop, autoCrop = FAutoCrop;
  const int32_t oldOriginalW = OldOriginalW, oldOriginalH = OldOriginalH, oldW = OldW, oldH = OldH;
  const double sx = Sx, sy = Sy;
  const Bitmap32 source = FSourceBitmap;
  try {
    Rebuild();
    return true;
  } catch (const std::exception&) {
    FCropLocation = crop;
    ChangeFileName = changeFileName;
    ChangeCrop = changeCrop;
    FAutoCrop = autoCrop;
    OldOriginalW = oldOriginalW, OldOriginalH = oldOriginalH, OldW = oldW, OldH = oldH;
    Sx = sx, Sy = sy;
    FSourceBitmap = source;
    return false;
  }
}

void TImageLayer::Rebuild() {
  const QRectF location = Location();
  if (!Bitmap().Empty()) {
    Sx = location.width() / Bitmap().Width();
    Sy = location.height() / Bitmap().Height();
  }
  // The layer's opacity belongs to the layer here, not to its bitmap, so it
  // survives the new bitmap by itself.

  // The source, rebuilt on every repaint.
  FCropLocation.Left = std::max(FCropLocation.Left, 0.0);
  FCropLocation.Top = std::max(FCropLocation.Top, 0.0);
  FCropLocation.Right = std::min(FCropLocation.Right, 1.0);
  FCropLocation.Bottom = std::min(FCropLocation.Bottom, 1.0);
  if (!FFileName.isEmpty() && QFileInfo(FFileName).isFile()) {
    PictureLoadResult loaded =
        LoadPictureToBitmap32({FFileName, WantedSide(location.width()), WantedSide(location.height())});
    if (loaded.Ok()) FSourceBitmap.TakePixels(loaded.bitmap);
    FSourceBitmap.DrawMode = dmBlend;
  }
  if (FSourceBitmap.Empty()) {
    FSourceBitmap.SetSize(5, 5);
    FSourceBitmap.Clear(kOpaqueBlack);
  }
  const double sourceW = FSourceBitmap.Width(), sourceH = FSourceBitmap.Height();
  std::optional<QRectF> keptLocation;
  if (ChangeFileName) {
    // A new picture keeps the aspect ratio of the old one's crop.
    keptLocation = location;
    FloatRect fitted;
    FitRectProportional({0, 0, sourceW, sourceH}, float(OldW), float(OldH), fitted, 2, 2);
    FCropLocation =
        AsSingles({fitted.Left / sourceW, fitted.Top / sourceH, fitted.Right / sourceW, fitted.Bottom / sourceH});
    ChangeFileName = false;
  }
  if (ChangeCrop) {
    FloatRect fitted;
    FitRectProportional({0, 0, double(OldOriginalW), double(OldOriginalH)},
                        float(Round(FCropLocation.Width() * OldOriginalW)),
                        float(Round(FCropLocation.Height() * OldOriginalH)), fitted, 2, 2);
    OldW = Round(fitted.Width());
    OldH = Round(fitted.Height());
  }
  OldOriginalW = FSourceBitmap.Width();
  OldOriginalH = FSourceBitmap.Height();
  FAutoCrop = FAutoCrop && Angle() == 0 && !FIsClipart;
  if (FAutoCrop) CalcAutoCrop();
  if (FCropLocation != kWholePicture) {
    const Rect cut = FloatRectToRect({FCropLocation.Left * sourceW, FCropLocation.Top * sourceH,
                                      FCropLocation.Right * sourceW, FCropLocation.Bottom * sourceH});
    FloatRect fitted;
    FitRectProportional({0, 0, sourceW, sourceH}, float(cut.Width()), float(cut.Height()), fitted, 2, 2);
    // At least a pixel: a sliver of a crop must not empty the source.
    Bitmap32 cropped(std::max(Round(fitted.Width()), 1), std::max(Round(fitted.Height()), 1));
    DrawStretched(FSourceBitmap, cut, cropped);
    FSourceBitmap.TakePixels(cropped);
  }
  ChangeCrop = false;
  if (OldW != 0 && OldH != 0) {
    Sx /= double(FSourceBitmap.Width()) / OldW;
    Sy /= double(FSourceBitmap.Height()) / OldH;
  }
  OldW = FSourceBitmap.Width();
  OldH = FSourceBitmap.Height();

  // The picture shown: the source with its tone, mask and frames.
  Bitmap32 picture = FSourceBitmap;
  if (FBrightness != 0 || FContrast != 0 || FSaturation != 0)  // all 0 is the identity
    AdjustToneCurve(picture, FBrightness, FContrast, FSaturation);
  if (FMaskEnabled && !MaskBitmap.Empty()) {
    Bitmap32 mask;
    ResizeBitmap32To(MaskBitmap, mask, picture.Width(), picture.Height(), false);
    ApplyMaskAlpha(picture, mask, false);
  }
  if (FContureEnabled) AddBorder(picture, FContureColor, FContureSize);
  if (FBorderEnabled) AddPatternBorder(picture, BorderBitmap, FBorderSize);
  if (FShadowEnabled) {
    const double h = FSourceBitmap.Height();
    AddSoftShadowToBitmap32(picture, kOpaqueBlack, Round(h * 0.017), Round(h * 0.008));
  }

  Turned turned = TurnAboutCentre(picture, Angle(), location, Sx, Sy);
  SetBitmap(std::move(turned.bitmap));
  SetLocation(keptLocation ? *keptLocation : turned.location);
}

void TImageLayer::CopyFrom(const Layer* layer, bool noRepaint) {
  const auto* other = dynamic_cast<const TImageLayer*>(layer);
  if (!other || other == this) return;
  FAutoCrop = other->FAutoCrop;
  FIsClipart = other->FIsClipart;
  SetFileName(other->FFileName);
  SetMaskFileName(other->FMaskFileName);
  SetBorderFileName(other->FBorderFileName);
  FShadowEnabled = other->FShadowEnabled;
  FMaskEnabled = other->FMaskEnabled;
  FBorderEnabled = other->FBorderEnabled;
  FContureEnabled = other->FContureEnabled;
  FBorderSize = other->FBorderSize;
  FContureColor = other->FContureColor;
  FContureSize = other->FContureSize;
  Sx = other->Sx;
  Sy = other->Sy;
  OldW = other->OldW;
  OldH = other->OldH;
  OldOriginalW = other->OldOriginalW;
  OldOriginalH = other->OldOriginalH;
  SetAngle(other->Angle());
  FBrightness = other->FBrightness;
  FContrast = other->FContrast;
  FSaturation = other->FSaturation;
  SetMasterAlpha(other->MasterAlpha());
  SetCropLocation(other->FCropLocation);
  ChangeFileName = false;
  if (!noRepaint) RepaintBitmap();
}

}  // namespace idsnap::retouch
