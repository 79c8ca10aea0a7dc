// The brush engine of the retouch editors: one dab at a time into a 32-bit
// picture, the effect pixels of the square under the brush blended into it in
// proportion to a grey tip (blue byte 0: full effect, 255: none). Also the
// radial weight of the plastic editor and the brush tip the windows draw.
#pragma once

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/bitmap32.h"
#include "retouch/picture_source.h"

namespace idsnap::retouch {

using TColor32 = uint32_t;

// How an effect colour F goes over B with weight M (low byte). A plain
// function pointer: it runs per pixel.
using TPixelCombineEvent = void (*)(TColor32 F, TColor32& B, TColor32 M);

// The default brush blend: B unchanged when F equals it or when
// a = (M × alpha(F)) shr 8 is 0; otherwise each colour channel becomes
// (F × a + B × (256 − a)) shr 8 and B keeps its alpha.
void DefaultBrushBlend(TColor32 F, TColor32& B, TColor32 M);

// A stored colour $00BBGGRR (red in the low byte) and the opaque picture
// colour it stands for, both ways.
inline constexpr TColor32 Color32FromTColor(uint32_t color) {
  return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
inline constexpr uint32_t TColorFromColor32(TColor32 color) {
  return ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
}

// The buffer keeps its size, is cleared to transparent black and gets the
// source pixels at (X0 + j, Y0 + i) that lie inside the source; outside,
// Mirrored reflects once (−c, 2n − c − 1) and Wrapped wraps once (± n).
void CopyAreaClipped(const PictureSource& Src, int X0, int Y0, Bitmap32& Buffer);
void CopyAreaMirrored(const PictureSource& Src, int X0, int Y0, Bitmap32& Buffer);
void CopyAreaWrapped(const PictureSource& Src, int X0, int Y0, Bitmap32& Buffer);
void CopyAreaClipped(const Bitmap32& Src, int X0, int Y0, Bitmap32& Buffer);
void CopyAreaMirrored(const Bitmap32& Src, int X0, int Y0, Bitmap32& Buffer);
void CopyAreaWrapped(const Bitmap32& Src, int X0, int Y0, Bitmap32& Buffer);

enum TDodgeBurnMode { dbmHighlights, dbmMidtones, dbmShadows };

using TDodgeBurnLUT = std::array<uint8_t, 256>;
// Burn True darkens, False lightens; Exposure 0..100.
void BuildDodgeBurnLUT(int Exposure, TDodgeBurnLUT& LUT, bool Burn, TDodgeBurnMode Mode);

// Base of every brush. A host sets Opacity, Mask, Source and BlendFunc, then
// calls Paint(Dest, X, Y, X, Y) per dab.
class TGTBrush {
 public:
  TGTBrush();
  virtual ~TGTBrush() = default;
  TGTBrush(const TGTBrush&) = delete;
  TGTBrush& operator=(const TGTBrush&) = delete;

  // A copy of the picture to sample.
  void SetSource(const Bitmap32& source);
  // Samples `source` in place (not owned): the stroke-start snapshot.
  void SetSourceView(const PictureSource* source);
  const PictureSource& Source() const { return *source_; }

  const Bitmap32& Mask() const { return FMask; }
  void SetMask(const Bitmap32& mask);
  uint8_t Opacity() const { return FOpacity; }
  void SetOpacity(uint8_t opacity) { FOpacity = opacity; }
  TPixelCombineEvent BlendFunc() const { return FBlendFunc; }
  void SetBlendFunc(TPixelCombineEvent blend) { FBlendFunc = blend; }
  const Bitmap32& Buffer() const { return FBuffer; }

  // The destination square a dab at (X, Y) may write.
  int HalfWidth() const { return FHalfWidth; }
  int HalfHeight() const { return FHalfHeight; }

  virtual void Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY);

 protected:
  virtual void MaskChanged();
  virtual void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY);
  // The inherited dab: buffer blended over the source by Opacity, then over
  // the destination by the tip.
  void PaintBuffered(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY);

  Bitmap32 FSource;
  BitmapSource ownSource_{&FSource};
  const PictureSource* source_ = &ownSource_;
  Bitmap32 FMask;
  Bitmap32 FBuffer;
  TPixelCombineEvent FBlendFunc = &DefaultBrushBlend;
  int32_t FHalfWidth = 0;
  int32_t FHalfHeight = 0;
  uint8_t FOpacity = 255;
};

class TPaintBrush : public TGTBrush {
 public:
  TColor32 Color() const { return FColor; }
  void SetColor(TColor32 color);

 protected:
  void MaskChanged() override;
  void PrepareBuffer(Bitmap32&, int, int, int, int) override {}

  TColor32 FColor = 0xFF000000u;
};

// Paints on a layer with transparency: a colour of alpha 0 erases alpha.
class TPaintLayerBrush : public TPaintBrush {
 public:
  void Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;
};

class TBlurBrush : public TGTBrush {
 public:
  uint8_t Strength() const { return FStrength; }
  void SetStrength(int strength) { FStrength = uint8_t(std::min(strength, 100)); }

 protected:
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;
  uint8_t FStrength = 100;
};

class TSharpenBrush : public TGTBrush {
 public:
  uint8_t Strength() const { return FStrength; }
  void SetStrength(int strength) { FStrength = uint8_t(std::min(strength, 100)); }

 protected:
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;
  uint8_t FStrength = 100;
};

// The 3 × 3 sharpening of the sharpen brush, in place; outer rows and
// columns kept.
void SharpenBuffer(Bitmap32& buffer, double weight);

class TBurnBrush : public TGTBrush {
 public:
  TBurnBrush();
  uint8_t Exposure() const { return FExposure; }
  void SetExposure(int exposure);
  TDodgeBurnMode Mode() const { return FDodgeBurnMode; }
  void SetMode(TDodgeBurnMode mode);
  bool Burn() const { return FBurn; }
  void SetBurn(bool burn);
  const TDodgeBurnLUT& LUT() const { return FBurnLUT; }

 protected:
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

  TDodgeBurnLUT FBurnLUT{};
  uint8_t FExposure = 100;
  TDodgeBurnMode FDodgeBurnMode = dbmMidtones;
  bool FBurn = true;
};

class TContrastBrush : public TGTBrush {
 public:
  int32_t Strength() const { return FStrength; }
  void SetStrength(int32_t strength) { FStrength = std::clamp(strength, -100, 100); }

 protected:
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;
  int32_t FStrength = 100;
};

// Contrast stretch of one channel value.
int ContrastChannel(int v, int32_t strength);

class TPatternBrush : public TGTBrush {
 public:
  // A copy of the pattern.
  void SetPattern(const Bitmap32& pattern);
  // Samples `pattern` in place (not owned); null empties it.
  void SetPatternView(const PictureSource* pattern);
  const PictureSource& Pattern() const { return *pattern_; }
  bool IsTexture() const { return FIsTexture; }
  void SetIsTexture(bool on) { FIsTexture = on; }

 protected:
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

  Bitmap32 FPattern;
  BitmapSource ownPattern_{&FPattern};
  const PictureSource* pattern_ = &ownPattern_;
  bool FIsTexture = true;
};

class TCloneStampBrush : public TPatternBrush {
 public:
  void SetAltPoint(int X, int Y);
  bool IsReady() const { return FAltPoint.x != -1 && FAltPoint.y != -1; }
  int Dx() const { return FDx; }
  int Dy() const { return FDy; }
  // No dab before a source point: the buffer would be stale.
  void Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

 protected:
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

  int32_t FDx = 0, FDy = 0;
  bool FAltChange = false;
  struct {
    int x = -1, y = -1;
  } FAltPoint;
};

class TGradientBrush : public TPatternBrush {
 public:
  void Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

 protected:
  void MaskChanged() override {}
  void PrepareBuffer(Bitmap32&, int, int, int, int) override {}
};

class TSaturationBrush : public TGTBrush {
 public:
  int32_t Saturation() const { return FSaturation; }
  void SetSaturation(int32_t saturation) { FSaturation = std::clamp(saturation, -255, 255); }

 protected:
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;
  int32_t FSaturation = 0;
};

// The colour with its saturation scaled by 1 + saturation / 255, alpha 255.
TColor32 ScaleSaturation(TColor32 color, int32_t saturation);

// Returns False to stop the work.
using TOnRetouchCalcEvent = std::function<bool()>;

// Fills the area under the brush from its surroundings (exemplar-based
// inpainting with 9 × 9 patches).
class TRetouchingBrush : public TGTBrush {
 public:
  TOnRetouchCalcEvent OnCalc;
  static constexpr int kPatchRadius = 4;
  static constexpr int kMaxRounds = 300;

 protected:
  void MaskChanged() override;
  void PrepareBuffer(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

  Bitmap32 FTempMask;
  uint8_t FBorderX = 0, FBorderY = 0;
};

// The radial weight of the plastic editor's brush.
class TGenericBrush {
 public:
  float Pressure() const { return FPressure; }
  void SetPressure(float v) { FPressure = std::clamp(v, 0.0f, 1.0f); }
  float Pinch() const { return FPinch; }
  void SetPinch(float v) { FPinch = std::clamp(v, -1.0f, 1.0f); }
  float Feather() const { return FFeather; }
  void SetFeather(float v) { FFeather = std::clamp(v, 0.0f, 1.0f); }
  float Weight(float X, float Y) const;

 private:
  float FPressure = 1.0f;
  float FPinch = 0;
  float FFeather = 0;
};

// The brush tip of size s (pixels) and softness h (0..20): "Res/Brush/<h>.png"
// of the program folder stretched to s × s when it loads, else a black
// anti-aliased disc on white, softened by a Gaussian of radius 5h × s / 270.
// Empty for a size below 1.
Bitmap32 BuildBrushTip(int size, int softness, const QString& programFolder);

}  // namespace idsnap::retouch
