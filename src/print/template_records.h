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

namespace idsnap {
class TElementDocXML;
class TProjectFile;
}  // namespace idsnap

namespace idsnap::print {

// One photo slot. The names run against their contents, and stored templates
// rely on it: ImageTop holds x and ImageLeft holds y, in sheet pixels at the
// template's DPI.
struct TTemplatePhotos {
  // "PhotoFormat" with its "Format" child under Element; errors are swallowed.
  void SeveFormat(TProjectFile& XML, TElementDocXML* Element) const;
  void LoadFormat(const TProjectFile& XML, const TElementDocXML* Element);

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

  // One template element (its children in stored order).
  void SaveToXML(TProjectFile& XML, TElementDocXML* Element) const;
  // The present values are the defaults; "DPI" missing or not above 0 reads
  // as kDefaultTemplateDPI.
  void LoadFormXML(const TProjectFile& XML, const TElementDocXML* Element);
  // The slots / the format summary become copies of From's; nothing for null.
  void CopyTP(const TTemplate* From);
  void CopyFI(const TTemplate* From);
  // The summary's texts: empty beyond the last line; line Num's name or
  // count; with Under, the number of lines after Num or the sum of their
  // counts (Num -1: the number of formats and the number of photos).
  QString GetFormatName(int Num, bool Under) const;
  QString GetFormatCount(int Num, bool Under) const;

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
