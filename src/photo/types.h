// Units of length and the document format record: one kind of document photo
// (size, where the head lies, corner mark, paper, set size, prices, limits).
#pragma once

#include <QString>
#include <vector>

namespace idsnap {

class TElementDocXML;
class TProjectFile;

// Ordinals are stored in files.
enum TUnits : int32_t { unMm = 0, unInch = 1, unPixels = 2, unPercent = 3 };
// ltTwoPoints: crown and chin marks, top and bottom margin.
// ltGOST: eyes, crown and chin marks, top margin and face part.
enum TLayoutType : int32_t { ltTwoPoints = 0, ltGOST = 1 };
enum TPaperType : int32_t { ptGlaynez = 0, psMatt = 1 };

inline constexpr int kFormatPriceCount = 29;

class TFormatInfo {
 public:
  TFormatInfo() { Clear(); }

  void Clear();
  // Copies every field; nullptr clears.
  void Assing(const TFormatInfo* format);

  // Appends a "Format" element under parent with every key in stored order
  // and returns it.
  TElementDocXML* SaveToXML(TProjectFile& file, TElementDocXML* parent) const;
  // Reads a format element (whatever its name). Missing keys keep the cleared
  // defaults, except "Id" (-1: the database gives a new identity) and "Price"
  // (0: no prices); enumerations are taken as stored. With presentAsDefaults
  // the record's present values are the defaults instead (the client base),
  // "Id" still defaulting to -1.
  void LoadFromXML(const TProjectFile& file, const TElementDocXML* element, bool presentAsDefaults = false);

  int32_t Id;
  QString Name;
  QString Category;
  QString Info1;
  QString Info2;
  TUnits Units;
  bool Grayscale;
  float W;
  float H;
  TLayoutType LayoutType;
  float BorderTop;
  float BorderBottom;
  float FrontSize;
  int32_t CornerType;
  float CornerW;
  float CornerH;
  TPaperType PaperType;
  int32_t PhotoCount;
  bool WhiteBorder;
  bool FaceSizeEnabled;
  float FaceSizeMin;
  float FaceSizeMax;
  bool EyesDistanceEnabled;
  float EyesDistanceMin;
  float EyesDistanceMax;
  // Entry n−1: price of an order of n photos.
  std::vector<float> PriceArray;
  int32_t IconIndex;

  friend bool operator==(const TFormatInfo&, const TFormatInfo&) = default;
};

// Percent passes through as if it were inches; callers convert percentages.
long double ConvertUnits(TUnits srcUnits, TUnits dstUnits, long double value, long double srcDPI, long double dstDPI);
// "35мм", "1,50дюйм", "413пикс", "50%": the number and the suffix without a blank.
QString UnitValueToStr(TUnits units, long double value);

}  // namespace idsnap
