#include "photo/types.h"

#include <QLocale>

#include "foundation/numerics.h"

namespace idsnap {

void TFormatInfo::Clear() {
  Id = 0;
  Name.clear();
  Category.clear();
  Info1.clear();
  Info2.clear();
  Units = unMm;
  Grayscale = false;
  W = 35;
  H = 45;
  LayoutType = ltTwoPoints;
  BorderTop = 4;
  BorderBottom = 7;
  FrontSize = 16;
  CornerType = 0;
  CornerW = 13;
  CornerH = 13;
  PaperType = ptGlaynez;
  PhotoCount = 4;
  WhiteBorder = true;
  FaceSizeEnabled = false;
  FaceSizeMin = 70;
  FaceSizeMax = 80;
  EyesDistanceEnabled = false;
  EyesDistanceMin = 3;
  EyesDistanceMax = 8;
  PriceArray.assign(kFormatPriceCount, 0.0f);
  IconIndex = 0;
}

void TFormatInfo::Assing(const TFormatInfo* format) {
  if (format == nullptr) {
    Clear();
    return;
  }
  if (format != this) *this = *format;
}

long double ConvertUnits(TUnits srcUnits, TUnits dstUnits, long double value, long double srcDPI,
                         long double dstDPI) {
  if (srcDPI == dstDPI && srcUnits == dstUnits) return value;
  long double inches = value;
  switch (srcUnits) {
    case unMm: inches = value * 0.0393700787L; break;
    case unPixels: inches = value / srcDPI; break;
    default: break;
  }
  switch (dstUnits) {
    case unMm: return inches * 25.4L;
    case unPixels: return inches * dstDPI;
    default: return inches;
  }
}

QString UnitValueToStr(TUnits units, long double value) {
  switch (units) {
    case unMm: return QString::number(Round(value)) + QStringLiteral("мм");
    case unInch: return QLocale().toString(double(value), 'f', 2) + QStringLiteral("дюйм");
    case unPixels: return QString::number(Round(value)) + QStringLiteral("пикс");
    case unPercent: return QString::number(Round(value)) + QStringLiteral("%");
  }
  return QString::number(Round(value));
}

}  // namespace idsnap
