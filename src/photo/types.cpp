#include "photo/types.h"

#include <QLocale>
#include <algorithm>
#include <array>

#include "foundation/numerics.h"
#include "foundation/project_file.h"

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

namespace {

// A stored count beyond this is damage, not a price list: it is cut here so a
// bad file cannot claim gigabytes.
constexpr int64_t kMaxStoredPrices = 9999;

QString PriceKey(int index) {
  static const std::array<QString, kFormatPriceCount> keys = [] {
    std::array<QString, kFormatPriceCount> k;
    for (int i = 0; i < kFormatPriceCount; ++i) k[size_t(i)] = QStringLiteral("Pr") + QString::number(i);
    return k;
  }();
  if (index < kFormatPriceCount) return keys[size_t(index)];
  return QStringLiteral("Pr") + QString::number(index);
}

}  // namespace

TElementDocXML* TFormatInfo::SaveToXML(TProjectFile& file, TElementDocXML* parent) const {
  TElementDocXML* e = file.AddElementXML(QStringLiteral("Format"), parent);
  file.WriteInteger(e, QStringLiteral("Id"), Id);
  file.WriteString(e, QStringLiteral("Name"), Name);
  file.WriteString(e, QStringLiteral("Category"), Category);
  file.WriteString(e, QStringLiteral("Info1"), Info1);
  file.WriteString(e, QStringLiteral("Info2"), Info2);
  file.WriteInteger(e, QStringLiteral("Units"), Units);
  file.WriteBoolean(e, QStringLiteral("Grayscale"), Grayscale);
  file.WriteDouble(e, QStringLiteral("W"), W);
  file.WriteDouble(e, QStringLiteral("H"), H);
  file.WriteInteger(e, QStringLiteral("Layout"), LayoutType);
  file.WriteDouble(e, QStringLiteral("BorderTop"), BorderTop);
  file.WriteDouble(e, QStringLiteral("BorderBottom"), BorderBottom);
  file.WriteDouble(e, QStringLiteral("FrontSize"), FrontSize);
  file.WriteInteger(e, QStringLiteral("CornerType"), CornerType);
  file.WriteDouble(e, QStringLiteral("CornerW"), CornerW);
  file.WriteDouble(e, QStringLiteral("CornerH"), CornerH);
  file.WriteInteger(e, QStringLiteral("PaperType"), PaperType);
  file.WriteInteger(e, QStringLiteral("PhotoCount"), PhotoCount);
  file.WriteBoolean(e, QStringLiteral("WhiteBorder"), WhiteBorder);
  file.WriteBoolean(e, QStringLiteral("FaceEnab"), FaceSizeEnabled);
  file.WriteDouble(e, QStringLiteral("FaceMin"), FaceSizeMin);
  file.WriteDouble(e, QStringLiteral("FaceMax"), FaceSizeMax);
  file.WriteBoolean(e, QStringLiteral("EyesEnab"), EyesDistanceEnabled);
  file.WriteDouble(e, QStringLiteral("EyesMin"), EyesDistanceMin);
  file.WriteDouble(e, QStringLiteral("EyesMax"), EyesDistanceMax);
  file.WriteInteger(e, QStringLiteral("IconIndex"), IconIndex);
  file.WriteInteger(e, QStringLiteral("Price"), int64_t(PriceArray.size()));
  for (size_t i = 0; i < PriceArray.size(); ++i) file.WriteDouble(e, PriceKey(int(i)), PriceArray[i]);
  return e;
}

void TFormatInfo::LoadFromXML(const TProjectFile& file, const TElementDocXML* element, bool presentAsDefaults) {
  if (!presentAsDefaults) {
    Clear();
    PriceArray.clear();  // an element without prices has none
  }
  // Singles are stored widened to double.
  auto single = [&](QStringView key, float def) { return float(file.ReadDouble(element, key, def)); };
  auto integer = [&](QStringView key, int32_t def) { return int32_t(file.ReadInteger(element, key, def)); };
  Id = integer(u"Id", -1);
  Name = file.ReadString(element, u"Name", Name);
  Category = file.ReadString(element, u"Category", Category);
  Info1 = file.ReadString(element, u"Info1", Info1);
  Info2 = file.ReadString(element, u"Info2", Info2);
  Units = TUnits(integer(u"Units", Units));
  Grayscale = file.ReadBoolean(element, u"Grayscale", Grayscale);
  W = single(u"W", W);
  H = single(u"H", H);
  LayoutType = TLayoutType(integer(u"Layout", LayoutType));
  BorderTop = single(u"BorderTop", BorderTop);
  BorderBottom = single(u"BorderBottom", BorderBottom);
  FrontSize = single(u"FrontSize", FrontSize);
  CornerType = integer(u"CornerType", CornerType);
  CornerW = single(u"CornerW", CornerW);
  CornerH = single(u"CornerH", CornerH);
  PaperType = TPaperType(integer(u"PaperType", PaperType));
  PhotoCount = integer(u"PhotoCount", PhotoCount);
  WhiteBorder = file.ReadBoolean(element, u"WhiteBorder", WhiteBorder);
  FaceSizeEnabled = file.ReadBoolean(element, u"FaceEnab", FaceSizeEnabled);
  FaceSizeMin = single(u"FaceMin", FaceSizeMin);
  FaceSizeMax = single(u"FaceMax", FaceSizeMax);
  EyesDistanceEnabled = file.ReadBoolean(element, u"EyesEnab", EyesDistanceEnabled);
  EyesDistanceMin = single(u"EyesMin", EyesDistanceMin);
  EyesDistanceMax = single(u"EyesMax", EyesDistanceMax);
  IconIndex = integer(u"IconIndex", IconIndex);
  // The count is a 32-bit Integer in the record.
  const int64_t count = std::clamp<int64_t>(int32_t(file.ReadInteger(element, u"Price", int64_t(PriceArray.size()))), 0,
                                            kMaxStoredPrices);
  std::vector<float> prices(size_t(count), 0.0f);
  for (int i = 0; i < int(count); ++i) {
    const float def = size_t(i) < PriceArray.size() ? PriceArray[size_t(i)] : 0.0f;
    prices[size_t(i)] = single(PriceKey(i), def);
  }
  PriceArray = std::move(prices);
}

long double ConvertUnits(TUnits srcUnits, TUnits dstUnits, long double value, long double srcDPI, long double dstDPI) {
  if (srcDPI == dstDPI && srcUnits == dstUnits) return value;
  long double inches = value;
  switch (srcUnits) {
    case unMm:
      inches = value * 0.0393700787L;
      break;
    case unPixels:
      inches = value / srcDPI;
      break;
    default:
      break;
  }
  switch (dstUnits) {
    case unMm:
      return inches * 25.4L;
    case unPixels:
      return inches * dstDPI;
    default:
      return inches;
  }
}

QString UnitValueToStr(TUnits units, long double value) {
  switch (units) {
    case unMm:
      return QString::number(Round(value)) + QStringLiteral("мм");
    case unInch:
      return QLocale().toString(double(value), 'f', 2) + QStringLiteral("дюйм");
    case unPixels:
      return QString::number(Round(value)) + QStringLiteral("пикс");
    case unPercent:
      return QString::number(Round(value)) + QStringLiteral("%");
  }
  return QString::number(Round(value));
}

}  // namespace idsnap
