// One document photo being made: the source as loaded, a screen-sized
// preview, the marks, the format, the adjustments and the final effects, and
// the document photo they produce. The croper's output is the cache of the
// costly cut: it stays until marks, format or source change, so re-reading
// the document photo after a change of adjustments only re-applies them.
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/bitmap32.h"
#include "foundation/geometry.h"
#include "foundation/photo_params.h"
#include "imaging/picture_files.h"
#include "photo/adjustment_params.h"
#include "photo/crop_core.h"
#include "photo/types.h"

namespace idsnap {

// Document photos are made at this resolution unless told otherwise.
inline constexpr int32_t kDefaultProjectDPI = 600;
// The preview stays within the screen less these margins.
inline constexpr int kPreviewMarginWidth = 360;
inline constexpr int kPreviewMarginHeight = 40;

// The corner mask pictures, below the program folder.
inline const QString kCornerMaskStraight = QStringLiteral("Data/Masks/Corner1.png");
inline const QString kCornerMaskRound = QStringLiteral("Data/Masks/Corner2.png");

// The four adjustments in their fixed order of application.
class TIdsnapEffects {
 public:
  TIdsnapEffects() : BackgroundParams(true) {}

  // Levels, brightness-contrast-colour, shadows and lights, and the
  // background unless told otherwise. A failure throws.
  void ApplyEffects(Bitmap32* bitmap, bool background = true);
  // All four neutral.
  void Clear();

  TPhotoParams PhotoParams;
  TPhotoLightParams PhotoLightParams;
  TGimpLevels PhotoLevels;
  TBackgroundParams BackgroundParams;
};

// Corner or oval mask, grayscale and the highlight band of one size field.
class TIdsnapFinalEffects {
 public:
  // Nothing without a format. scaleInfo: the marks in the photo's pixels.
  void ApplyEffects(Bitmap32* bitmap, const TCropInfo& scaleInfo);

  int32_t DPI() const { return FDPI; }
  void SetDPI(int32_t dpi) { FDPI = dpi; }
  const TFormatInfo* DstFormat() const { return FDstFormat; }
  void SetDstFormat(const TFormatInfo* format) { FDstFormat = format; }
  THighlightMode HighlightMode() const { return FHighlightMode; }
  void SetHighlightMode(THighlightMode mode) { FHighlightMode = mode; }

 private:
  int32_t FDPI = kDefaultProjectDPI;
  const TFormatInfo* FDstFormat = nullptr;
  THighlightMode FHighlightMode = hmNone;
};

// The oval mask profile: 362 × 362, white in the middle, black at the rim.
Bitmap32 OvalMaskProfile();
// The mask of a corner type for a photo of the given size; w, h: the
// corner's size (types 2 to 5) or the oval's half-axes (type 1 and unknown
// types) in pixels. A corner picture that cannot be loaded leaves the mask
// white: the photo keeps its corner.
Bitmap32 BuildCornerMask(int32_t cornerType, int width, int height, int w, int h);

// Whether two formats cut the same photo: equal width, height, layout and
// top margin, and the face part (layout of `next` GOST) or bottom margin.
bool SameFormatGeometry(const TFormatInfo& previous, const TFormatInfo& next);

class TIdsnapProject {
 public:
  TIdsnapProject();
  TIdsnapProject(const TIdsnapProject&) = delete;
  TIdsnapProject& operator=(const TIdsnapProject&) = delete;

  bool EnableCalibration() const { return FEnableCalibration; }
  void SetEnableCalibration(bool on) { FEnableCalibration = on; }
  // The program's monitor calibration and AutoRotatePhoto setting, given by
  // the editor; they count from the next SetSrcFile.
  const TPhotoParams& CalibrationParams() const { return calibrationParams_; }
  void SetCalibrationParams(const TPhotoParams& params) { calibrationParams_ = params; }
  bool AutoRotatePhoto() const { return autoRotatePhoto_; }
  void SetAutoRotatePhoto(bool on) { autoRotatePhoto_ = on; }
  bool UseImageProfile() const { return useImageProfile_; }
  void SetUseImageProfile(bool on) { useImageProfile_ = on; }
  // The screen the preview is made for; empty (the default) asks ScreenInfo
  // each time. A project loaded on a worker thread is given it beforehand.
  void SetPreviewScreen(QSize screen) { previewScreen_ = screen; }

  const QString& SrcFile() const { return FSrcFile; }
  // Loads a new source (with the monitor calibration when enabled); clears
  // the adjustments and the cache. A failure leaves the source empty and
  // the loader's text in ErrorsLoad.
  void SetSrcFile(const QString& fileName);
  // Takes the source another project loaded (file, picture, preview and
  // loader text), as a successful SetSrcFile would: the adjustments and the
  // cut go, the marks stay and belong to the new picture. `loaded` is left
  // without a source.
  void TakeSource(TIdsnapProject& loaded);

  // The source changes only through SetSrcFile, TakeSource and
  // ReplaceSrcBitmap, so that the preview and the cut always follow it.
  const Bitmap32& SrcBitmap() const { return FSrcBitmap; }
  const Bitmap32& PreviewSrcBitmap() const { return FPreviewSrcBitmap; }
  // Counts the changes of the source. An editor notes it with the copy it
  // works on, and its result is refused once the source changed since.
  uint64_t SrcVersion() const { return srcVersion_; }
  // Puts `picture` in place of the source (draft resampler), rebuilds the
  // preview and drops the cut; marks made on a source or preview of another
  // size follow them to their new size. An empty picture empties both.
  void ReplaceSrcBitmap(Bitmap32 picture);
  // The same for a result made on the source of version `basedOn`: false,
  // and nothing changes, when the source changed since.
  bool ReplaceSrcBitmap(Bitmap32 picture, uint64_t basedOn);
  // Source width ÷ preview width (height ÷ height); 1 without a preview.
  float PreviewScaleX() const;
  float PreviewScaleY() const;

  int32_t DPI() const { return FCroper.DPI(); }
  void SetDPI(int32_t dpi);

  const TCropInfo& PreviewCropInfo() const { return FCropInfo; }
  // Marks in preview coordinates; the croper takes them in the source's.
  // Both belong to the source as it is now. New marks switch background
  // replacement off.
  void SetPreviewCropInfo(const TCropInfo& cropInfo);
  // Turns the marks without invalidating anything.
  void SetNewAngleEye(double NewAngle);

  // The project's own copy of the format; null until one is set.
  const TFormatInfo* Format() const { return FFormat ? &*FFormat : nullptr; }
  // Copies the format; one of another geometry switches background
  // replacement off.
  void SetFormat(const TFormatInfo& format);

  TIdsnapEffects& Effects() { return FEffects; }
  TIdsnapFinalEffects& FinalEffects() { return FFinalEffects; }
  TIdsnapCroper& Croper() { return FCroper; }

  // The crop rectangle in preview coordinates; (0, 0, 0, 0) for no source.
  Rect FinalRect();
  // The document photo, or null with the error texts set. Recomputed on
  // every read from the cached cut.
  Bitmap32* FinalBitmap();
  Bitmap32* FinalBitmapLink() { return &FFinalBitmap; }
  // The same photo for electronic copies, always cut anew.
  Bitmap32* ElectronBitmap();
  Bitmap32* ElectronBitmapLink() { return &FElectronBitmap; }
  // The photo cut to another format with the same adjustments; null for a
  // null format, an empty bitmap when the cut fails. An effect that fails
  // throws: a photo with part of its effects must not pass for the result.
  std::unique_ptr<Bitmap32> GetBitmap(const TFormatInfo* FormatInfo);

  const QString& ErrorsLoad() const { return FErrorsLoad; }
  // Why the last load failed, for the user's message (None after success).
  LoadFailure LoadFailureKind() const { return loadFailure_; }
  const QString& ErrorsFormat() const { return FErrorsFormat; }
  const QString& ErrorsCrop() const { return FErrorsCrop; }

 private:
  // Rebuilds the preview from the source and drops the cut.
  void UpdatePreviewBitmap();
  // Drops the cached cut. Everything the cut depends on (format, marks,
  // resolution, source) changes through a path that calls this.
  void InvalidateCut();
  // Carries marks made on a source or preview of another size to the
  // current sizes; marks bound to no source yet are taken as made on this one.
  void FitMarksToSource();
  void SwitchBackgroundOff();
  // Cuts (unless the cache holds a cut and `cached`) and renders into photo.
  // An effect that fails leaves photo empty and the crop's error text set.
  bool Render(Bitmap32& photo, bool cached);
  // The one order of the effects on a cut made by `croper`: the adjustments,
  // the background layer when it fits this cut, the format's final effects.
  void RenderCut(Bitmap32& photo, const TIdsnapCroper& croper, TIdsnapFinalEffects& finalEffects, bool background);

  bool FEnableCalibration = true;
  TPhotoParams calibrationParams_;
  bool autoRotatePhoto_ = true;
  bool useImageProfile_ = false;
  QString FSrcFile;
  Bitmap32 FSrcBitmap;
  uint64_t srcVersion_ = 0;
  Bitmap32 FPreviewSrcBitmap;
  TPoint FSrcOriginalSize;
  TCropInfo FCropInfo;
  TIdsnapCroper FCroper;
  TIdsnapEffects FEffects;
  TIdsnapFinalEffects FFinalEffects;
  QString FErrorsLoad;
  LoadFailure loadFailure_ = LoadFailure::None;
  QSize previewScreen_;
  QString FErrorsFormat;
  QString FErrorsCrop;
  // The format as last set; it also tells the next format whether the
  // geometry changed.
  std::optional<TFormatInfo> FFormat;
  // The croper and the final effects work with this clamped copy.
  TFormatInfo workFormat_;
  Bitmap32 FFinalBitmap;
  Bitmap32 FElectronBitmap;

  // The marks as last set and the sizes they were made on. Marks follow a
  // resized source from here, so repeated resizes never add up rounding.
  struct MarksOrigin {
    TCropInfo preview_;
    TPoint previewSize_;
    TCropInfo source_;
    TPoint sourceSize_;  // (0, 0): bound to no source yet
  };
  MarksOrigin marksOrigin_;
};

}  // namespace idsnap
