// The document-photo cut: from the marks of a photo and a document format,
// the rectangle of the source that becomes the document photo, and the cut
// itself (extended, rotated and scaled to the format's pixel size).
#pragma once

#include <QString>

#include "foundation/bitmap32.h"
#include "foundation/geometry.h"
#include "photo/crop_info.h"
#include "photo/types.h"

namespace idsnap {

struct TIdsnapInfo {
  float EyeDistance = 0;      // format units
  float HeadSizeUnits = 0;    // format units
  float HeadSizePercent = 0;  // of the format height
  float HeadAreaUnits = 0;    // square format units
  float HeadAreaPercent = 0;  // of the format area, at most 100
};

// The crop rectangle's corners on the unrotated bitmap.
struct TRotateRect {
  TPoint LeftTop;
  TPoint RightTop;
  TPoint RightBottom;
  TPoint LeftBottom;
};
using PRotateRect = TRotateRect*;

enum TCropMode { cmFull, cmOnlyBuildSrc };
enum TCropStep { csDoBegin, csEyeLeft, csEyeRight, csBottomBorder, csTopBorder, csFinish };
enum THighlightMode { hmNone, hmTopBorder, hmBottomBorder, hmHeadSize, hmFrontSize };

inline const QString kErrFormatTooLarge = QStringLiteral("Указанные в формате размеры слишком велики.");
inline const QString kErrCropPrefix = QStringLiteral("Невозможно откадрировать:");

class TIdsnapCroper {
 public:
  TIdsnapCroper() = default;

  void AsignCropInfo(const TCropInfo& cropInf) { FCropInfo = cropInf; }
  void SetCropAngle(double newAngle) { FCropInfo.AngleEye = newAngle; }

  // The crop rectangle for the current marks, format and DPI; also stored
  // with its scale. With rotateRect, its corners on the unrotated bitmap.
  Rect GetIdsnapRect(PRotateRect rotateRect = nullptr);
  TIdsnapInfo GetIdsnapInfo();

  // Cuts bitmap into DstBitmap (cmFull) or only builds the extended and
  // rotated source into newSrcBitmap (cmOnlyBuildSrc). scaleX, scaleY carry
  // the marks into the bitmap's pixels. False on failure, with the texts set.
  bool IdsnapCrop(const Bitmap32& bitmap, TCropMode mode, Bitmap32* newSrcBitmap, TPoint& offset, float scaleX = 1.0f,
                  float scaleY = 1.0f);

  const TCropInfo& CropInfo() const { return FCropInfo; }
  void SetCropInfo(const TCropInfo& info) { FCropInfo = info; }
  int32_t DPI() const { return FDPI; }
  void SetDPI(int32_t dpi) { FDPI = dpi; }
  const TFormatInfo* DstFormat() const { return FDstFormat; }
  void SetDstFormat(const TFormatInfo* format) { FDstFormat = format; }
  const Bitmap32& DstBitmap() const { return FDstBitmap; }
  Bitmap32& DstBitmap() { return FDstBitmap; }
  const QString& ErrorsFormat() const { return FErrorsFormat; }
  const QString& ErrorsCrop() const { return FErrorsCrop; }
  const Rect& DocRect() const { return FDocRect; }
  long double Scale() const { return FScale; }

 private:
  struct Sizes {
    int32_t wpx_ = 0, hpx_ = 0, btpx_ = 0, bbpx_ = 0;  // the format's width, height and margins in pixels
  };
  Sizes ComputeSizes() const;
  // The rectangle by the layout rule for the given marks; sets FDocRect, FScale.
  Rect ComputeRect(const TCropInfo& marks, const Sizes& sizes);
  long double Px(long double value) const;
  void Cut(const Bitmap32& bitmap, TCropMode mode, Bitmap32* newSrcBitmap, TPoint& offset, const TCropInfo& marks,
           const Sizes& sizes, const Rect& rect);

  Rect FDocRect;
  long double FScale = 1.0L;
  Bitmap32 FDstBitmap;
  const TFormatInfo* FDstFormat = nullptr;
  TCropInfo FCropInfo;
  int32_t FDPI = 600;
  QString FErrorsFormat;
  QString FErrorsCrop;
};

// x = Round(x · scaleX + offsetX) for the eyes' X and CenterX, y likewise for
// the eyes' Y and the border lines; a scale of exactly 0 counts as 1.
void ScaleCropInfo(const TCropInfo& src, TCropInfo& dst, float scaleX, float scaleY, float offsetX, float offsetY);
// The inverse: x = Round((x + offsetX) / scaleX).
void UnscaleCropInfo(const TCropInfo& src, TCropInfo& dst, float scaleX, float scaleY, float offsetX, float offsetY);

// Clamps a format's numbers into sane ranges in place; nothing for nullptr.
void CheckFormatLimits(TFormatInfo* format);

}  // namespace idsnap
