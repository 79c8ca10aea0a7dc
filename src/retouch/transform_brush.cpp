/*
 * Copies the source picture row by row into a private buffer at StartPaint, resets the remap field
 * to the source's size and rebuilds the brush map. Each setter stores its value and rebuilds the
 * map, so the map follows the current weights, procedure and parameter. Paint places that map into
 * the field at the dab and renders Dest from the buffer copied at StartPaint.
 */
#include "retouch/transform_brush.h"

namespace idsnap::retouch {

void TTransformBrush::StartPaint() {
  const PictureSource& src = Source();
  // Reset first, so an empty source leaves an empty buffer rather than the previous stroke's
  // picture.
  FSourceBuffer = Bitmap32();
  if (!src.Empty()) {
    FSourceBuffer.SetSize(src.Width(), src.Height());
    for (int y = 0; y < src.Height(); ++y) src.ReadRow(0, y, src.Width(), FSourceBuffer.ScanLine(y));
  }
  FRemapper = TRemapTransformation(src.Width(), src.Height());
  RebuildBrushMap();
}

void TTransformBrush::SetPressure(float v) {
  weights_.SetPressure(v);
  RebuildBrushMap();
}
void TTransformBrush::SetPinch(float v) {
  weights_.SetPinch(v);
  RebuildBrushMap();
}
void TTransformBrush::SetFeather(float v) {
  weights_.SetFeather(v);
  RebuildBrushMap();
}
void TTransformBrush::SetParam(float v) {
  FParam = v;
  RebuildBrushMap();
}
void TTransformBrush::SetTransformProc(TTransformProc proc) {
  FProc = proc;
  RebuildBrushMap();
}

void TTransformBrush::RebuildBrushMap() {
  // Without a procedure the map is never placed: keep it empty.
  if (!FProc || FMask.Empty()) {
    FBrush = {};
    return;
  }
  FBrush = BuildBrushMap(
      FMask.Width(), FMask.Height(), [this](float x, float y) { return weights_.Weight(x, y); }, FProc, FParam);
}

void TTransformBrush::Paint(Bitmap32& Dest, int, int, int DstX, int DstY) {
  // An empty map means no procedure or no tip, so a dab does nothing.
  if (!FProc || FBrush.Empty()) return;
  // The scale is kFixedOne on both axes. FTempMap is handed over on each dab.
  PlaceBrushMap(FRemapper, FBrush, QPoint(DstX, DstY), {kFixedOne, kFixedOne}, FSourceBuffer, Dest, FTempMap);
}

}  // namespace idsnap::retouch
