/*
 * Holds the fixed marks of the three sample photos and turns a sample and a format into a preview
 * picture, or a markup into measures. PreviewSample picks a table entry and LoadPreviewSample
 * loads its file into a preview project, converting the marks to preview pixels.
 * RenderFormatPreview sets the format and highlight before loading, so the project's next render
 * uses both. MeasureLayout only formats values and compares them with the format's limits.
 */
#include "photo/format_preview.h"

#include <array>

#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "photo/idsnap_project.h"

namespace idsnap {

namespace {

// Both eyes share eyeY, which keeps the marks level and lets AngleEye be fixed at 0.
SamplePhoto Sample(int32_t number, int32_t leftX, int32_t rightX, int32_t eyeY, int32_t crown, int32_t chin,
                   int32_t centre) {
  SamplePhoto s;
  s.number = number;
  s.marks.LeftEye = {leftX, eyeY};
  s.marks.RightEye = {rightX, eyeY};
  s.marks.TopBorder = crown;
  s.marks.BottomBorder = chin;
  s.marks.CenterX = centre;
  s.marks.AngleEye = 0;
  return s;
}

const std::array<SamplePhoto, 3> kSamples = {
    Sample(1, 314, 387, 270, 131, 400, 350),
    Sample(2, 336, 415, 250, 105, 385, 375),
    Sample(3, 292, 373, 295, 142, 440, 334),
};

}  // namespace

// A search by number rather than indexing, so 0, 4 or a negative index falls back to the first
// entry.
const SamplePhoto& PreviewSample(int32_t index) {
  for (const SamplePhoto& s : kSamples)
    if (s.number == index) return s;
  return kSamples.front();
}

QString SampleFileName(int32_t number, SampleKind kind) {
  // The number is padded to three digits: sample 2 with Gray gives "Res/Samples/002_gray.jpg".
  return QStringLiteral("Res/Samples/%1%2")
      .arg(number, 3, 10, QLatin1Char('0'))
      .arg(kind == SampleKind::Gray ? QStringLiteral("_gray.jpg") : QStringLiteral(".jpg"));
}

bool LoadPreviewSample(TIdsnapProject& preview, const SamplePhoto& sample, SampleKind kind) {
  preview.SetSrcFile(Paths::ProgramDir() + SampleFileName(sample.number, kind));
  if (preview.SrcBitmap().Empty()) return false;
  // The marks are the sample's own pixels; the project keeps them in its
  // preview's, which the screen may have made smaller.
  TCropInfo marks;
  // PreviewScaleX is source width over preview width, so its inverse shrinks: a 1000-pixel sample
  // previewed at 500 has scale 2, and a left eye at x 314 lands at 157.
  ScaleCropInfo(sample.marks, marks, 1.0f / preview.PreviewScaleX(), 1.0f / preview.PreviewScaleY(), 0, 0);
  preview.SetPreviewCropInfo(marks);
  return true;
}

Bitmap32* RenderFormatPreview(TIdsnapProject& preview, const TFormatInfo& format, int32_t sampleIndex,
                              THighlightMode highlight) {
  preview.SetFormat(format);
  preview.FinalEffects().SetHighlightMode(highlight);
  if (!LoadPreviewSample(preview, PreviewSample(sampleIndex), SampleKind::Color)) return nullptr;
  return preview.FinalBitmap();
}

LayoutMeasures MeasureLayout(const TIdsnapInfo& info, const TFormatInfo& format) {
  LayoutMeasures m;
  m.faceArea = UnitValueToStr(unPercent, info.HeadAreaPercent);
  m.headSize = UnitValueToStr(format.Units, info.HeadSizeUnits) + QStringLiteral(" (") +
               UnitValueToStr(unPercent, info.HeadSizePercent) + QLatin1Char(')');
  m.eyeDistance = UnitValueToStr(format.Units, info.EyeDistance);
  // Only the face area is rounded before comparing; the eye distance is compared as it is.
  const int32_t face = Round(info.HeadAreaPercent);
  m.faceAreaOut = format.FaceSizeEnabled && (face < format.FaceSizeMin || face > format.FaceSizeMax);
  m.eyeDistanceOut = format.EyesDistanceEnabled &&
                     (info.EyeDistance < format.EyesDistanceMin || info.EyeDistance > format.EyesDistanceMax);
  return m;
}

}  // namespace idsnap
