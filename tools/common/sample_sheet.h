// The photo the sheet benchmarks and picture programs lay out: the astronaut
// with marks on her face, cut to a 35 × 45 mm format, and a print page host
// over it.
#pragma once

#include "photo/crop_info.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"
#include "print/actions_print.h"

namespace idsnap::sample {

// The project takes the sample photo at `dpi` and the format (named "35x45"
// when it has no name); false when the cut cannot be made.
inline bool CutSample(TIdsnapProject& project, TFormatInfo& format, int dpi) {
  project.SetEnableCalibration(false);
  project.SetSrcFile(QStringLiteral(IDSNAP_SAMPLE_CUT_PICTURE));
  project.SetDPI(dpi);  // after loading, as the template renderer's project has it
  if (format.Name.isEmpty()) format.Name = QStringLiteral("35x45");
  project.SetFormat(format);
  TCropInfo marks;
  marks.LeftEye = {200, 110};
  marks.RightEye = {260, 110};
  marks.TopBorder = 30;
  marks.BottomBorder = 200;
  marks.CenterX = 230;
  project.SetPreviewCropInfo(marks);
  return project.FinalBitmap() != nullptr;
}

// The print controller's view of the sample: its project and format, no
// catalogue, no paper list.
class SampleHost : public print::PrintPageHost {
 public:
  TIdsnapProject* Project() override { return &project; }
  const TFormatInfo* CurrentFormat() override { return &format; }
  const TFormatManager* Catalogue() override { return nullptr; }
  print::TPageManager* PaperFormats() override { return nullptr; }

  TIdsnapProject project;
  TFormatInfo format;
};

}  // namespace idsnap::sample
