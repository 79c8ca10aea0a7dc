// The picture layer of the clothes replacement: a costume with its own
// source picture, crop, tone curve and optional mask, patterned frame,
// outline and shadow, rebuilt from the source on every repaint.
#pragma once

#include <QString>
#include <cstdint>

#include "foundation/bitmap32.h"
#include "foundation/geometry.h"
#include "retouch/bitmap_layers.h"

namespace idsnap::retouch {

class TImageLayer : public TVnBitmapLayer {
 public:
  TImageLayer();

  // A new file name re-derives the crop.
  bool CalcCrop() const { return FCalcCrop; }
  void SetCalcCrop(bool on) { FCalcCrop = on; }
  // Crop the source to the location's aspect ratio.
  bool AutoCrop() const { return FAutoCrop; }
  void SetAutoCrop(bool on) { FAutoCrop = on; }
  // Decoration: never cropped automatically.
  bool IsClipart() const { return FIsClipart; }
  void SetIsClipart(bool on) { FIsClipart = on; }

  Bitmap32& SourceBitmap() { return FSourceBitmap; }
  const Bitmap32& SourceBitmap() const { return FSourceBitmap; }
  // The bitmap becomes the source as it is, without a copy.
  void SetSourceBitmapEconomMemory(Bitmap32 bitmap);

  // The source's picture file, read on every rebuild when it exists. A new
  // name resets the crop to the whole picture.
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& fileName);
  bool MaskEnabled() const { return FMaskEnabled; }
  void SetMaskEnabled(bool on) { FMaskEnabled = on; }
  // A new name loads MaskBitmap (empty when the file cannot be read).
  const QString& MaskFileName() const { return FMaskFileName; }
  void SetMaskFileName(const QString& fileName);
  bool ShadowEnabled() const { return FShadowEnabled; }
  void SetShadowEnabled(bool on) { FShadowEnabled = on; }
  bool BorderEnabled() const { return FBorderEnabled; }
  void SetBorderEnabled(bool on) { FBorderEnabled = on; }
  int32_t BorderSize() const { return FBorderSize; }  // percent
  void SetBorderSize(int32_t percent) { FBorderSize = percent; }
  // A new name loads BorderBitmap (empty when the file cannot be read).
  const QString& BorderFileName() const { return FBorderFileName; }
  void SetBorderFileName(const QString& fileName);
  bool ContureEnabled() const { return FContureEnabled; }
  void SetContureEnabled(bool on) { FContureEnabled = on; }
  uint32_t ContureColor() const { return FContureColor; }
  void SetContureColor(uint32_t argb) { FContureColor = argb; }
  int32_t ContureSize() const { return FContureSize; }  // percent
  void SetContureSize(int32_t percent) { FContureSize = percent; }
  int32_t Brightness() const { return FBrightness; }
  void SetBrightness(int32_t value) { FBrightness = value; }
  int32_t Contrast() const { return FContrast; }
  void SetContrast(int32_t value) { FContrast = value; }
  int32_t Saturation() const { return FSaturation; }
  void SetSaturation(int32_t value) { FSaturation = value; }
  // The part of the source kept, in fractions of its width and height; held
  // as 32-bit floats.
  const FloatRect& CropLocation() const { return FCropLocation; }
  void SetCropLocation(const FloatRect& crop);

  // The crop becomes the location's aspect ratio fitted into the source,
  // centred on the current crop's centre.
  void CalcAutoCrop();

  // Rebuilds the picture from the source: crop, tone curve, mask, outline,
  // frame, shadow, then the turn and placement of the base layer. False, with
  // everything as it was, when a bitmap cannot be made (above the bitmap cap).
  bool RepaintBitmap() override;
  // Takes the settings (not the source picture) of another costume layer;
  // rebuilds unless noRepaint.
  void CopyFrom(const Layer* layer, bool noRepaint) override;

  bool ChangeFileName = false;  // the file name changed since the last rebuild
  Bitmap32 MaskBitmap;
  Bitmap32 BorderBitmap;
  bool ChangeCrop = false;  // the crop changed since the last rebuild

 private:
  void Rebuild();

  bool FIsClipart = false;
  bool FCalcCrop = true;
  bool FAutoCrop = true;
  QString FFileName;
  Bitmap32 FSourceBitmap;
  bool FMaskEnabled = false;
  QString FMaskFileName;
  bool FShadowEnabled = false;
  bool FBorderEnabled = false;
  int32_t FBorderSize = 5;
  QString FBorderFileName;
  bool FContureEnabled = false;
  uint32_t FContureColor = kOpaqueWhite;
  int32_t FContureSize = 2;
  int32_t FBrightness = 0;
  int32_t FContrast = 0;
  int32_t FSaturation = 0;
  FloatRect FCropLocation{0, 0, 1, 1};
};

}  // namespace idsnap::retouch
