// The records of a print template: a saved arrangement of a print sheet
// (paper and orientation, each photo's place, format and turn, whether the
// photos are turned, where the advertising block lies). Plain values here;
// the template list, its file and its windows build on them.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/geometry.h"
#include "photo/types.h"
#include "print/page_formats.h"
#include "print/print_sheet.h"

namespace idsnap::print {

// One photo slot. The names run against their contents, and stored templates
// rely on it: ImageTop holds x and ImageLeft holds y, in sheet pixels at the
// template's DPI.
struct TTemplatePhotos {
  TFormatInfo PhotoFormat;  // a copy of the slot's document format
  int32_t ImageTop = 0;
  int32_t ImageLeft = 0;
  int32_t Angle = 0;  // degrees
};

// One line of a template's format summary.
struct TTemplateFormatInfos {
  int32_t FormatID = 0;
  QString FormatName;
  int32_t FormatCount = 0;  // slots with that format
};

struct TTemplate {
  int PhotoCount() const { return int(TemplatePhotos.size()); }

  QString TemplateName;
  QString Preview;  // stem of the two preview files
  bool UseADS = false;
  FloatRect AdsRect;                                    // the advertising block in sheet pixels
  TPageFormat PageFormat;                               // IsLandscape: the orientation chosen
  bool PageRotate = false;                              // the photos were turned
  int32_t DPI = 0;                                      // output resolution when saved; 0 reads as kDefaultTemplateDPI
  std::vector<TTemplateFormatInfos> FormatInformation;  // computed, not stored
  std::vector<TTemplatePhotos> TemplatePhotos;          // in the order of the sheet's pictures
};

}  // namespace idsnap::print
