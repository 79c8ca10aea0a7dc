/*
 * Renders an ID photo from a source picture: loading it with optional calibration, keeping a
 * screen-sized preview, cutting the document through the croper, then applying colour effects and
 * the format's final touches (corners, grey, highlight band). Two sets of marks are shared state:
 * FCropInfo in preview pixels and the croper's in source pixels. marksOrigin_ records both with
 * the sizes they were made at, so they can be scaled onto a new source. Every change of source,
 * format, DPI or marks drops the croper's cached cut, so the next Render crops again.
 */
#include "photo/idsnap_project.h"

#include <QSize>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "foundation/busy_cursor.h"
#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/screen_info.h"
#include "imaging/image_utils.h"
#include "imaging/photo_params_render.h"
#include "imaging/picture_files.h"

namespace idsnap {

namespace {

constexpr uint32_t kBandFill = 0x40FF7200u;  // alpha 64 over orange
constexpr uint32_t kBandLine = 0xFFFF7200u;
constexpr int kOvalProfileSize = 362;

long double Px(const TFormatInfo& format, long double value, int32_t dpi) {
  return ConvertUnits(format.Units, unPixels, value, dpi, dpi);
}

// Straight-alpha source-over of a colour onto a pixel.
uint32_t BlendOver(uint32_t f, uint32_t b) {
  const uint32_t fa = AlphaOf(f);
  // These shortcuts return one side unchanged; past them fa is at least 1, so ow is never 0 in the
  // division.
  if (fa == 255) return f;
  if (fa == 0) return b;
  const uint32_t ba = AlphaOf(b);
  if (ba == 0) return f;
  // Over an opaque pixel the band fill's alpha 64 gives fw 16320 and bw 48705, summing to 65025,
  // and (65025 + 127) / 255 is 255, so the pixel stays opaque.
  const uint32_t fw = fa * 255, bw = ba * (255 - fa), ow = fw + bw;
  auto ch = [&](uint32_t fc, uint32_t bc) { return (fc * fw + bc * bw + ow / 2) / ow; };
  return Argb((ow + 127) / 255, ch(RedOf(f), RedOf(b)), ch(GreenOf(f), GreenOf(b)), ch(BlueOf(f), BlueOf(b)));
}

// The 256 entries of the oval's fade: five white, one light grey, four black,
// blended between neighbours.
std::array<uint32_t, 256> OvalRamp() {
  static constexpr std::array<uint32_t, 10> kColors = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                       0xFFBBBBBB, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  constexpr int kLast = int(kColors.size()) - 1;
  std::array<uint32_t, 256> ramp{};
  for (int i = 0; i < 256; ++i) {
    // For i 128 the position is 4.5: index 4 and f 0.5, an even mix of kColors[4] and kColors[5].
    const double position = double(i) / 256.0 * kLast;
    const int index = Trunc(position);
    if (index >= kLast) {
      ramp[size_t(i)] = kColors[kLast];
      continue;
    }
    const double f = position - index;
    const uint32_t a = kColors[size_t(index)], b = kColors[size_t(index) + 1];
    auto mix = [&](int shift) {
      return uint32_t(Trunc((1 - f) * double((a >> shift) & 0xFF) + f * double((b >> shift) & 0xFF)));
    };
    ramp[size_t(i)] = Argb(mix(24), mix(16), mix(8), mix(0));
  }
  return ramp;
}

// Nearest-neighbour stretch of src onto the rectangle (left, top, w, h) of
// dst, clipped to dst.
void StretchDraft(const Bitmap32& src, Bitmap32& dst, int left, int top, int w, int h) {
  if (src.Empty() || w <= 0 || h <= 0) return;
  const int x0 = std::max(left, 0), x1 = std::min(left + w, dst.Width());
  const int y0 = std::max(top, 0), y1 = std::min(top + h, dst.Height());
  for (int y = y0; y < y1; ++y) {
    // Source rows and columns come from scaling the offset into the target rectangle, computed in
    // 64 bits and clamped to the last row or column.
    const int sy = std::min(int((int64_t(y - top) * src.Height()) / h), src.Height() - 1);
    const uint32_t* in = src.ScanLine(sy);
    uint32_t* out = dst.ScanLine(y);
    for (int x = x0; x < x1; ++x) out[x] = in[std::min(int((int64_t(x - left) * src.Width()) / w), src.Width() - 1)];
  }
}

void DrawCornerPicture(Bitmap32& mask, const QString& file, bool mirrored, int w, int h) {
  // A picture that cannot be loaded or scaled leaves the mask as the caller filled it.
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = Paths::ProgramDir() + file});
  if (!loaded.Ok()) return;
  Bitmap32& picture = loaded.bitmap;
  if (mirrored) picture.SetImage(picture.Image().mirrored(true, false));
  for (int y = 0; y < picture.Height(); ++y) {
    uint32_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) p[x] |= 0xFF000000u;
  }
  picture.Resampler = ResamplerKind::Linear;
  Bitmap32 scaled;
  if (!ResizeBitmap32To(picture, scaled, w, h, false) || scaled.Empty()) return;
  // The picture sits in the bottom-right corner, or bottom-left when mirrored; parts outside the
  // mask are skipped.
  const int left = mirrored ? 0 : mask.Width() - w, top = mask.Height() - h;
  for (int y = std::max(top, 0); y < mask.Height(); ++y) {
    const uint32_t* in = std::as_const(scaled).ScanLine(y - top);
    uint32_t* out = mask.ScanLine(y);
    for (int x = std::max(left, 0); x < std::min(left + w, mask.Width()); ++x) out[x] = in[x - left];
  }
}

}  // namespace

// ---------------------------------------------------------------- effects

void TIdsnapEffects::ApplyEffects(Bitmap32* bitmap, bool background) {
  if (!bitmap) return;
  // The steps work on the same pixels in this order, each taking the previous one's output; the
  // background step runs only when asked.
  PhotoLevels.ApplyToBitmap(bitmap);
  ApplyToBitmap(PhotoParams, bitmap);
  PhotoLightParams.ApplyToBitmap(bitmap);
  if (background) BackgroundParams.ApplyToBitmap(bitmap, true);
}

void TIdsnapEffects::Clear() {
  PhotoParams.Clear();
  PhotoLightParams.Clear();
  PhotoLevels.Clear();
  BackgroundParams.Clear();
}

Bitmap32 OvalMaskProfile() {
  const std::array<uint32_t, 256> ramp = OvalRamp();
  Bitmap32 profile(kOvalProfileSize, kOvalProfileSize);
  // Columns and rows 180 and 181 are both the centre.
  auto distance = [](int i) { return i <= 180 ? 180 - i : i - 181; };
  for (int y = 0; y < kOvalProfileSize; ++y) {
    uint32_t* p = profile.ScanLine(y);
    const int dy = distance(y);
    for (int x = 0; x < kOvalProfileSize; ++x) {
      const int dx = distance(x);
      // Each pixel takes the ramp entry at its truncated distance from the centre: dx 30 and dy 40
      // give distance 50 and entry 50.
      p[x] = ramp[size_t(std::min(Trunc(std::sqrt(double(dx * dx + dy * dy))), 255))];
    }
  }
  return profile;
}

namespace {

// The crop's error text for the exception being handled, worded as the
// croper words its own.
QString CropErrorText() {
  try {
    // Rethrows the exception in flight, so this may only be called from inside a catch block; a
    // type no handler matches propagates.
    throw;
  } catch (const Exception& e) {
    return kErrCropPrefix + " " + e.ClassName() + ": " + e.Message();
  } catch (const std::bad_alloc&) {
    return kErrCropPrefix + " " + OutOfMemory().ClassName() + ": " + OutOfMemory().Message();
  } catch (const std::exception& e) {
    return kErrCropPrefix + " Exception: " + QString::fromUtf8(e.what());
  }
}

}  // namespace

Bitmap32 BuildCornerMask(int32_t cornerType, int width, int height, int w, int h) {
  Bitmap32 mask(width, height);
  // Types 2 to 5 start white and paint a corner picture, straight for 2 and 3, round for 4 and 5,
  // mirrored for 3 and 4; every other type starts black and stretches the oval profile over a 2w
  // by 2h box centred on the mask.
  switch (cornerType) {
    case 2:
    case 3:
    case 4:
    case 5: {
      mask.Clear(kOpaqueWhite);
      const QString& file = (cornerType == 2 || cornerType == 3) ? kCornerMaskStraight : kCornerMaskRound;
      if (w > 0 && h > 0) DrawCornerPicture(mask, file, cornerType == 3 || cornerType == 4, w, h);
      break;
    }
    default:
      mask.Clear(0xFF000000u);
      // Width 400 with w 150 gives left (400 - 300) / 2 = 50, so the oval spans columns 50 to 349.
      StretchDraft(OvalMaskProfile(), mask, (width - 2 * w) / 2, (height - 2 * h) / 2, 2 * w, 2 * h);
      break;
  }
  for (int y = 0; y < height; ++y) {
    uint32_t* p = mask.ScanLine(y);
    for (int x = 0; x < width; ++x) p[x] |= 0xFF000000u;
  }
  return mask;
}

void TIdsnapFinalEffects::ApplyEffects(Bitmap32* bitmap, const TCropInfo& scaleInfo) {
  if (!bitmap || bitmap->Empty() || !FDstFormat) return;
  const TFormatInfo& f = *FDstFormat;
  Bitmap32& photo = *bitmap;
  const int width = photo.Width(), height = photo.Height();

  // A corner that cannot be made goes to the caller, which reports it: a
  // photo without its format's corners must not pass for the result.
  if (f.CornerType != 0) {
    const long double cw = Px(f, f.CornerW, FDPI);
    // Only type 1 has its own height; the other types use a square of side CornerW.
    const long double ch = f.CornerType == 1 ? Px(f, f.CornerH, FDPI) : cw;
    const Bitmap32 mask = BuildCornerMask(f.CornerType, width, height, Round(cw), Round(ch));
    // Dark parts of the mask turn white.
    for (int y = 0; y < height; ++y) {
      const uint32_t* m = mask.ScanLine(y);
      uint32_t* p = photo.ScanLine(y);
      // The photo's own alpha is discarded: the mask's intensity becomes the alpha that
      // FlattenOnWhite uses.
      for (int x = 0; x < width; ++x) p[x] = FlattenOnWhite((p[x] & 0x00FFFFFFu) | (IntensityOf(m[x]) << 24));
    }
  }

  if (f.Grayscale) {
    for (int y = 0; y < height; ++y) {
      uint32_t* p = photo.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const uint32_t i = IntensityOf(p[x]);
        p[x] = Argb(AlphaOf(p[x]), i, i, i);
      }
    }
  }

  if (FHighlightMode != hmNone) {
    long double y1 = 0, y2 = 0;
    // The band runs from y1 to y2 in pixels: top border from row 0, bottom border up to the last
    // row, head size between the two borders, front size from the left eye's row down by
    // FrontSize.
    switch (FHighlightMode) {
      case hmTopBorder:
        y2 = Px(f, f.BorderTop, FDPI);
        break;
      case hmBottomBorder:
        y1 = height - Px(f, f.BorderBottom, FDPI), y2 = height;
        break;
      case hmHeadSize:
        y1 = Px(f, f.BorderTop, FDPI), y2 = height - Px(f, f.BorderBottom, FDPI);
        break;
      case hmFrontSize:
        y1 = scaleInfo.LeftEye.Y, y2 = y1 + Px(f, f.FrontSize, FDPI);
        break;
      case hmNone:
        break;
    }
    // Both ends are rounded and the fill covers top up to bottom, clipped to the photo: y2 47.24
    // becomes 47, so rows 0 to 46 are filled and row 47 carries the dashes.
    const int top = Round(y1), bottom = Round(y2);
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
      uint32_t* p = photo.ScanLine(y);
      for (int x = 0; x < width; ++x) p[x] = BlendOver(kBandFill, p[x]);
    }
    // Dashes of four pixels, four gaps, starting two pixels into the pattern.
    for (int y : {top, bottom}) {
      // An edge row outside the photo gets no dashes.
      if (y < 0 || y >= height) continue;
      uint32_t* p = photo.ScanLine(y);
      for (int x = 0; x < width; ++x)
        if ((x + 2) % 8 < 4) p[x] = kBandLine;
    }
  }
}

bool SameFormatGeometry(const TFormatInfo& previous, const TFormatInfo& next) {
  // Width, height, layout type and top border must agree; GOST layouts then compare FrontSize, all
  // others BorderBottom, so the remaining field may differ freely.
  if (previous.W != next.W || previous.H != next.H || previous.LayoutType != next.LayoutType ||
      previous.BorderTop != next.BorderTop)
    return false;
  return next.LayoutType == ltGOST ? previous.FrontSize == next.FrontSize : previous.BorderBottom == next.BorderBottom;
}

// ---------------------------------------------------------------- project

TIdsnapProject::TIdsnapProject() {
  FCroper.SetDPI(kDefaultProjectDPI);
  FFinalEffects.SetDPI(kDefaultProjectDPI);
}

void TIdsnapProject::SetSrcFile(const QString& fileName) {
  // srcVersion_ moves on with every new source, so a ReplaceSrcBitmap based on an earlier version
  // is refused.
  ++srcVersion_;
  FEffects.Clear();
  FSrcBitmap.Reset();
  FPreviewSrcBitmap.Reset();
  InvalidateCut();
  marksOrigin_.sourceSize_ = TPoint{};  // the marks are taken as made on the new photo
  FSrcOriginalSize = TPoint{};
  FSrcFile = fileName;
  PictureLoadRequest request{.source = fileName, .autoRotate = autoRotatePhoto_, .useImageProfile = useImageProfile_};
  if (FEnableCalibration) {
    const TPhotoParams& c = calibrationParams_;
    TLoadCorrections corrections;
    corrections.Gamma = float(c.Gamma) / 50.0f;  // 0 stays 0: no gamma step
    // Each correction is the offset from neutral, so a value left at kNeutral asks for no change.
    corrections.Brightness = c.Brightness - TPhotoParams::kNeutral;
    corrections.Contrast = c.Contrast - TPhotoParams::kNeutral;
    corrections.IntensityR = c.IntensityR - TPhotoParams::kNeutral;
    corrections.IntensityG = c.IntensityG - TPhotoParams::kNeutral;
    corrections.IntensityB = c.IntensityB - TPhotoParams::kNeutral;
    request.corrections = corrections;
  }
  PictureLoadResult loaded = LoadPictureToBitmap32(request);
  FErrorsLoad = loaded.error;
  loadFailure_ = loaded.failure;
  // On a failed load the project keeps no source, while FErrorsLoad and loadFailure_ keep the
  // reason.
  if (!loaded.Ok()) return;
  FSrcBitmap = std::move(loaded.bitmap);
  FSrcBitmap.Resampler = ResamplerKind::Draft;
  FSrcOriginalSize = TPoint{FSrcBitmap.Width(), FSrcBitmap.Height()};
  UpdatePreviewBitmap();
}

void TIdsnapProject::TakeSource(TIdsnapProject& loaded) {
  if (&loaded == this) return;
  ++srcVersion_;
  // Both versions move on, so replacements based on either project's old source are refused.
  ++loaded.srcVersion_;
  FEffects.Clear();
  InvalidateCut();
  FSrcFile = loaded.FSrcFile;
  FErrorsLoad = loaded.FErrorsLoad;
  loadFailure_ = loaded.loadFailure_;
  FSrcBitmap = std::move(loaded.FSrcBitmap);
  FPreviewSrcBitmap = std::move(loaded.FPreviewSrcBitmap);
  FSrcOriginalSize = loaded.FSrcOriginalSize;
  loaded.FSrcBitmap.Reset();
  loaded.FPreviewSrcBitmap.Reset();
  loaded.FSrcOriginalSize = TPoint{};
  loaded.InvalidateCut();
  // The marks are taken as made on the new photo.
  marksOrigin_.sourceSize_ = TPoint{};
  FitMarksToSource();
}

void TIdsnapProject::ReplaceSrcBitmap(Bitmap32 picture) {
  ++srcVersion_;
  FSrcBitmap = std::move(picture);
  FSrcBitmap.Resampler = ResamplerKind::Draft;
  // An empty picture clears the preview here, since UpdatePreviewBitmap returns early and would
  // leave the old one.
  if (FSrcBitmap.Empty()) FPreviewSrcBitmap.Reset();
  UpdatePreviewBitmap();
}

bool TIdsnapProject::ReplaceSrcBitmap(Bitmap32 picture, uint64_t basedOn) {
  if (basedOn != srcVersion_) return false;
  ReplaceSrcBitmap(std::move(picture));
  return true;
}

void TIdsnapProject::UpdatePreviewBitmap() {
  InvalidateCut();
  if (FSrcBitmap.Empty()) return;
  const QSize screen = previewScreen_.isEmpty() ? ScreenInfo::Current().ScreenSize() : previewScreen_;
  const int maxW = std::max(screen.width() - kPreviewMarginWidth, 1);
  const int maxH = std::max(screen.height() - kPreviewMarginHeight, 1);
  try {
    // The preview shrinks only when the source exceeds the room by more than 10%: with room 1800
    // wide, a 1950-pixel source is kept as it is and a 2000-pixel one is resized.
    if (FSrcBitmap.Width() > 1.1 * maxW || FSrcBitmap.Height() > 1.1 * maxH) {
      ResizeBitmap32To(FSrcBitmap, FPreviewSrcBitmap, maxW, maxH, true);
    } else {
      FPreviewSrcBitmap = FSrcBitmap;
    }
  } catch (const std::exception&) {
    FPreviewSrcBitmap.Reset();
  }
  FitMarksToSource();
}

void TIdsnapProject::FitMarksToSource() {
  const TPoint source{FSrcBitmap.Width(), FSrcBitmap.Height()};
  const TPoint preview{FPreviewSrcBitmap.Width(), FPreviewSrcBitmap.Height()};
  MarksOrigin& origin = marksOrigin_;
  // A zero recorded source size means the marks belong to the new picture: they are recorded with
  // the current sizes instead of being carried.
  if (origin.sourceSize_ == TPoint{}) {
    origin = MarksOrigin{FCropInfo, preview, FCroper.CropInfo(), source};
    return;
  }
  auto carry = [](const TCropInfo& marks, TPoint from, TPoint to) {
    // Marks are copied unchanged when the sizes match or either size is empty, which also avoids
    // dividing by zero.
    if (from == to || from.X <= 0 || from.Y <= 0 || to.X <= 0 || to.Y <= 0) return marks;
    TCropInfo carried;
    ScaleCropInfo(marks, carried, float(to.X) / float(from.X), float(to.Y) / float(from.Y), 0, 0);
    return carried;
  };
  // Both sets are scaled from the recorded originals, not from the previous result: marks from a
  // 2000 by 1500 source carried to 1000 by 750 scale by 0.5 on each axis.
  FCropInfo = carry(origin.preview_, origin.previewSize_, preview);
  FCroper.AsignCropInfo(carry(origin.source_, origin.sourceSize_, source));
}

float TIdsnapProject::PreviewScaleX() const {
  if (FPreviewSrcBitmap.Width() <= 0) return 1.0f;
  return float(FSrcBitmap.Width()) / float(FPreviewSrcBitmap.Width());
}

float TIdsnapProject::PreviewScaleY() const {
  if (FPreviewSrcBitmap.Height() <= 0) return 1.0f;
  return float(FSrcBitmap.Height()) / float(FPreviewSrcBitmap.Height());
}

void TIdsnapProject::InvalidateCut() { FCroper.DstBitmap().Reset(); }

void TIdsnapProject::SetDPI(int32_t dpi) {
  // Another resolution gives another cut.
  if (dpi != FCroper.DPI()) InvalidateCut();
  FCroper.SetDPI(dpi);
  FFinalEffects.SetDPI(dpi);
}

void TIdsnapProject::SetPreviewCropInfo(const TCropInfo& cropInfo) {
  FCropInfo = cropInfo;
  TCropInfo scaled;
  // The preview marks are scaled up into source pixels, by 2 when a 2000-pixel source is previewed
  // at 1000.
  ScaleCropInfo(cropInfo, scaled, PreviewScaleX(), PreviewScaleY(), 0, 0);
  FCroper.AsignCropInfo(scaled);
  // Recording both sets with their sizes lets a later source change carry them.
  marksOrigin_ = MarksOrigin{cropInfo, TPoint{FPreviewSrcBitmap.Width(), FPreviewSrcBitmap.Height()}, scaled,
                             TPoint{FSrcBitmap.Width(), FSrcBitmap.Height()}};
  InvalidateCut();
  // New marks change the background mask.
  SwitchBackgroundOff();
}

void TIdsnapProject::SetNewAngleEye(double NewAngle) {
  FCropInfo.AngleEye = NewAngle;
  FCroper.SetCropAngle(NewAngle);
  // The recorded originals take the angle too, otherwise the next FitMarksToSource would bring
  // back the old one.
  marksOrigin_.preview_.AngleEye = NewAngle;
  marksOrigin_.source_.AngleEye = NewAngle;
}

void TIdsnapProject::SwitchBackgroundOff() {
  TBackgroundParams& bg = FEffects.BackgroundParams;
  bg.Enabled = false;
  // The layer is emptied as well as disabled, so no stale layer stays behind for a later enable.
  if (Bitmap32* layer = bg.BackgroundBitmap()) layer->Reset();
}

void TIdsnapProject::SetFormat(const TFormatInfo& format) {
  // The background stays on when there was no format, its Id was 0, or only fields outside
  // SameFormatGeometry changed.
  if (FFormat && FFormat->Id != 0 && FEffects.BackgroundParams.Enabled && !SameFormatGeometry(*FFormat, format))
    SwitchBackgroundOff();
  FFormat = format;
  // Clamped once here: the format changes only through this call.
  workFormat_ = format;
  // FFormat keeps the format as given, while the croper and final effects hold a pointer to the
  // clamped member copy workFormat_.
  CheckFormatLimits(&workFormat_);
  FCroper.SetDstFormat(&workFormat_);
  FFinalEffects.SetDstFormat(&workFormat_);
  InvalidateCut();
}

Rect TIdsnapProject::FinalRect() {
  if (FSrcBitmap.Empty()) return Rect{};
  const Rect r = FCroper.GetIdsnapRect();
  const double sx = PreviewScaleX(), sy = PreviewScaleY();
  // The croper's rectangle is in source pixels; dividing by the preview scale gives preview
  // pixels, so Left 400 with scale 2 gives 200.
  return Rect{Round(r.Left / sx), Round(r.Top / sy), Round(r.Right / sx), Round(r.Bottom / sy)};
}

bool TIdsnapProject::Render(Bitmap32& photo, bool cached) {
  // Output and both error texts are reset first, so a failed render leaves neither the last
  // picture nor old errors.
  photo.Reset();
  FErrorsFormat.clear();
  FErrorsCrop.clear();
  if (FSrcBitmap.Empty()) return false;

  // With cached true an existing cut is reused; FinalBitmap passes true, while ElectronBitmap
  // passes false and always crops again.
  if (!cached || FCroper.DstBitmap().Empty()) {
    std::optional<BusyCursor> busy;
    if (FEnableCalibration) busy.emplace();
    try {
      TPoint offset;
      // The marks already are in the current source's pixels.
      FCroper.IdsnapCrop(FSrcBitmap, cmFull, nullptr, offset, 1.0f, 1.0f);
      // The cached background layer no longer fits a cut of another size.
      const Bitmap32& out = FCroper.DstBitmap();
      const Bitmap32* layer = FEffects.BackgroundParams.BackgroundBitmap();
      if (layer && (out.Width() != layer->Width() || out.Height() != layer->Height())) SwitchBackgroundOff();
    } catch (const std::exception&) {
      // A throwing crop leaves no cut, which the check below turns into false with the croper's
      // error texts.
      InvalidateCut();
    }
  }

  if (FCroper.DstBitmap().Empty()) {
    FErrorsFormat = FCroper.ErrorsFormat();
    FErrorsCrop = FCroper.ErrorsCrop();
    return false;
  }
  try {
    photo = FCroper.DstBitmap();
    RenderCut(photo, FCroper, FFinalEffects, true);
    photo.Resampler = ResamplerKind::Linear;
  } catch (const std::exception&) {
    // A photo with only part of its effects must not pass for the result:
    // the window shows the crop's error text instead.
    FErrorsCrop = CropErrorText();
    photo.Reset();
  }
  return !photo.Empty();
}

void TIdsnapProject::RenderCut(Bitmap32& photo, const TIdsnapCroper& croper, TIdsnapFinalEffects& finalEffects,
                               bool background) {
  FEffects.ApplyEffects(&photo, background);
  // Unscaling by the croper's scale and shifting by the document rectangle's corner gives the
  // marks in the cut's pixels, which the front-size band needs for the eye row.
  const float scale = float(croper.Scale());
  TCropInfo marks;
  UnscaleCropInfo(croper.CropInfo(), marks, scale, scale, float(-croper.DocRect().Left), float(-croper.DocRect().Top));
  finalEffects.ApplyEffects(&photo, marks);
}

Bitmap32* TIdsnapProject::FinalBitmap() { return Render(FFinalBitmap, true) ? &FFinalBitmap : nullptr; }

Bitmap32* TIdsnapProject::ElectronBitmap() { return Render(FElectronBitmap, false) ? &FElectronBitmap : nullptr; }

std::unique_ptr<Bitmap32> TIdsnapProject::GetBitmap(const TFormatInfo* FormatInfo) {
  if (!FormatInfo) return nullptr;
  auto result = std::make_unique<Bitmap32>();
  if (FSrcBitmap.Empty()) return result;
  TIdsnapCroper croper;
  croper.SetDPI(DPI());
  croper.SetDstFormat(FormatInfo);
  croper.AsignCropInfo(FCroper.CropInfo());
  TPoint offset;
  // A failed crop leaves result empty and it is returned as it is; only a null format gives null.
  if (croper.IdsnapCrop(FSrcBitmap, cmFull, nullptr, offset, 1.0f, 1.0f)) *result = croper.DstBitmap();
  if (result->Empty()) return result;
  TIdsnapFinalEffects finalEffects;
  finalEffects.SetDPI(DPI());
  finalEffects.SetDstFormat(FormatInfo);
  finalEffects.SetHighlightMode(hmNone);
  // The cached background layer fits only a cut of the same geometry.
  RenderCut(*result, croper, finalEffects, FFormat && SameFormatGeometry(*FFormat, *FormatInfo));
  result->Resampler = ResamplerKind::Draft;
  return result;
}

}  // namespace idsnap
