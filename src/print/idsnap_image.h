// One copy of the document photo on a print sheet: the photo of a project,
// as the project's own document photo or cut to a format of its own, turned
// by quarter turns, with the cut marks the sheet's page settings ask for.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bitmap32.h"
#include "photo/types.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"

namespace idsnap {
class TIdsnapProject;
}

namespace idsnap::print {

// The cut marks' lengths on paper.
inline constexpr float kClassicMarkMm = 4;
inline constexpr float kCrossArmMm = 2;

class TIdsnapImage : public TPrintImage {
 public:
  static constexpr uint32_t kScreenMarkerColor = 0xFF7F7F7Fu;
  static constexpr uint32_t kPrintMarkerColor = 0xFF000000u;

  TIdsnapImage();
  ~TIdsnapImage() override;

  // The picture of its own, already turned; null when the picture shows the
  // project's document photo directly (no format of its own, not turned).
  const idsnap::Bitmap32* Bitmap32() const { return FBitmap.get(); }
  // Not owned.
  TIdsnapProject* Idsnap() const { return FIdsnap; }
  void SetIdsnap(TIdsnapProject* project) { FIdsnap = project; }
  // The format of its own; none while its Name is empty.
  const TFormatInfo& FormatInfo() const { return FFormatInfo; }
  // The photo cut to Value from the picture's own project and turned by the
  // angle; null, or a format whose photo cannot be made, leaves the picture
  // without a format of its own, turned by 0.
  void SetFormatInfo(const TFormatInfo* Value);
  // The same, cut from Project.
  void SetTemplateFormatInfo(const TFormatInfo* Value, TIdsnapProject* Project);

  // Turns the picture; the stored angle is Value reduced to 0 … 359.
  void SetAngle(int32_t Value) override;
  // The own bitmap's size when it exists, else the project's cut, else (0, 0).
  TPoint GetSize() const override;
  // Position, page, scales, project, own format (cut from that project),
  // angle and edges of another picture; nothing for null.
  void Assign(const TIdsnapImage* Image);

  // The photo stretched onto DstRect and its cut marks: grey on screen,
  // black on the rendered sheet.
  void OnPreviewPaint(QPainter& Buffer, const Rect& DstRect) override;
  void OnFinalPaint(QPainter& Bitmap, const Rect& DstRect) override;

 private:
  bool HasOwnFormat() const { return !FFormatInfo.Name.isEmpty(); }
  void CutFrom(const TFormatInfo* Value, TIdsnapProject* Project);
  void DropOwnFormat();
  void Paint(QPainter& painter, const Rect& dst);
  void PaintMarks(QPainter& painter, const Rect& dst, double k);

  std::unique_ptr<idsnap::Bitmap32> FBitmap;
  TIdsnapProject* FIdsnap = nullptr;
  TFormatInfo FFormatInfo;
  uint32_t FMarkerColor = kScreenMarkerColor;
  PaintCopy copy_;
};

}  // namespace idsnap::print
