// The warp brush: the brush map of a transform procedure added into a
// deformation field at each dab, and the dab's square re-rendered from the
// picture as it was at StartPaint. No tool of the retouch window selects it.
#pragma once

#include "retouch/brush_engine.h"
#include "retouch/vector_map.h"

namespace idsnap::retouch {

class TTransformBrush : public TGTBrush {
 public:
  // Sizes the brush map to the tip, the field to the source (fresh, zero),
  // keeps a copy of the source to render from and rebuilds the brush map.
  void StartPaint();

  float Pressure() const { return weights_.Pressure(); }
  void SetPressure(float v);
  float Pinch() const { return weights_.Pinch(); }
  void SetPinch(float v);
  float Feather() const { return weights_.Feather(); }
  void SetFeather(float v);
  float Param() const { return FParam; }
  void SetParam(float v);
  TTransformProc TransformProc() const { return FProc; }
  void SetTransformProc(TTransformProc proc);

  const TBrushMap& BrushMap() const { return FBrush; }
  const TRemapTransformation& Remapper() const { return FRemapper; }

  // The map placed with its top-left corner at (DstX, DstY); nothing
  // without a transform procedure.
  void Paint(Bitmap32& Dest, int SrcX, int SrcY, int DstX, int DstY) override;

 protected:
  void MaskChanged() override {}
  void PrepareBuffer(Bitmap32&, int, int, int, int) override {}

 private:
  void RebuildBrushMap();

  Bitmap32 FSourceBuffer;
  TRemapTransformation FRemapper;
  TBrushMap FBrush;
  std::vector<TFixedPoint> FTempMap;
  TTransformProc FProc = nullptr;
  TGenericBrush weights_ = [] {
    TGenericBrush g;
    g.SetPressure(0.5f);
    return g;
  }();
  float FParam = 0.5f;
};

}  // namespace idsnap::retouch
