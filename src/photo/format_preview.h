// The format shown on a sample photo, and the measures of a finished markup
// against the format's limits.
//
// The sample photos of the program folder's "Res/Samples/" carry fixed
// marks, one table for every user of them: the format page's preview, the
// catalogue editor's preview and the print templates' renderer. Each
// sample's eyes lie on one row, so its marks are level: the angle is 0.
#pragma once

#include <QString>
#include <cstdint>

#include "photo/crop_core.h"
#include "photo/crop_info.h"
#include "photo/types.h"

namespace idsnap {

class Bitmap32;
class TIdsnapProject;

struct SamplePhoto {
  int32_t number = 1;  // the file's number, 1 to 3
  TCropInfo marks;     // in the sample's own pixels
};

// The sample chosen by IndexPreviewPhoto; a number outside 1 … 3 gives
// sample 1.
const SamplePhoto& PreviewSample(int32_t index);

enum class SampleKind { Color, Gray };
// "Res/Samples/001.jpg" or "Res/Samples/001_gray.jpg", below the program folder.
QString SampleFileName(int32_t number, SampleKind kind);

// Loads the sample into the preview project (its source from the program
// folder) and gives it the sample's marks in the preview's pixels. False
// when the sample cannot be read: the project then has no source.
bool LoadPreviewSample(TIdsnapProject& preview, const SamplePhoto& sample, SampleKind kind);

// The format page's picture: the preview project takes a copy of the
// format, the highlight band and the colour sample, and renders. Null when
// the sample is missing or damaged or the format cannot be cut.
Bitmap32* RenderFormatPreview(TIdsnapProject& preview, const TFormatInfo& format, int32_t sampleIndex,
                              THighlightMode highlight);

// The three measures of a finished markup as the correction page shows
// them, and which of them lie outside the format's limits. The face area
// is out when checked by the format and its percentage, rounded to an
// integer (halves to even), lies outside FaceSizeMin … FaceSizeMax; the eye
// distance when checked and outside EyesDistanceMin … EyesDistanceMax
// (bounds included, no rounding).
struct LayoutMeasures {
  QString faceArea;     // "50%"
  QString headSize;     // "32мм (71%)"
  QString eyeDistance;  // "12мм"
  bool faceAreaOut = false;
  bool eyeDistanceOut = false;
};
LayoutMeasures MeasureLayout(const TIdsnapInfo& info, const TFormatInfo& format);

}  // namespace idsnap
