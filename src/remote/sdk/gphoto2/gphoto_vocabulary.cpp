#include "remote/sdk/gphoto2/gphoto_vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "remote/sdk/eds_api.h"
#include "remote/sdk/third_stops.h"

namespace remote::gphoto {

namespace {

using namespace remote::eds;

constexpr const char* kAENames[] = {"autoexposuremode", "expprogram"};
constexpr NamedValue kAEValues[] = {
    // EOS
    {0, "P"},
    {1, "TV"},
    {2, "AV"},
    {3, "Manual"},
    {4, "Bulb"},
    {5, "A_DEP"},
    {6, "DEP"},
    {9, "Green"},
    {10, "Night Portrait"},
    {11, "Sports"},
    {12, "Portrait"},
    {13, "Landscape"},
    {14, "Closeup"},
    {15, "Flash Off"},
    {0x13, "Creative Auto"},
    {0x16, "Auto"},
    {0x17, "Handheld Night Scene"},
    {0x18, "HDR Backlight Control"},
    {0x19, "SCN"},
    {0x1B, "Food"},
    // generic PTP
    {3, "M"},
    {2, "A"},
    {1, "S"},
    {12, "Portrait"},
    {11, "Action"}};

constexpr const char* kDriveNames[] = {"drivemode", "capturemode", "stillcapturemode"};
constexpr NamedValue kDriveValues[] = {
    // EOS
    {0, "Single"},
    {1, "Continuous"},
    {2, "Video"},
    {4, "Continuous high speed"},
    {5, "Continuous low speed"},
    {16, "Timer 10 sec"},
    {17, "Timer 2 sec"},
    {0x13, "Single silent"},
    {0x14, "Continuous silent"},
    // generic PTP
    {0, "Single Shot"},
    {1, "Burst"},
    {0, "Single Frame"}};

constexpr const char* kWBNames[] = {"whitebalance"};
constexpr NamedValue kWBValues[] = {
    // EOS
    {0, "Auto"},
    {1, "Daylight"},
    {2, "Cloudy"},
    {3, "Tungsten"},
    {4, "Fluorescent"},
    {5, "Flash"},
    {6, "Manual"},
    {8, "Shadow"},
    {9, "Color Temperature"},
    {10, "Custom Whitebalance: PC-1"},
    {11, "Custom Whitebalance: PC-2"},
    {12, "Custom Whitebalance: PC-3"},
    {10, "Custom Whitebalance PC-1"},  // as older libgphoto2 spelled them
    {11, "Custom Whitebalance PC-2"},
    {12, "Custom Whitebalance PC-3"},
    // generic PTP
    {0, "Automatic"},
    {1, "Direct Sunlight"},
    {3, "Incadescent"},
    {3, "Incandescent"},
    {8, "Shade"}};

constexpr const char* kAFNames[] = {"focusmode"};
constexpr NamedValue kAFValues[] = {
    // EOS
    {0, "One Shot"},
    {1, "AI Servo"},
    {2, "AI Focus"},
    {3, "Manual"},
    // generic PTP
    {0, "Automatic"},
    {0, "AF-S"},
    {1, "AF-C"},
    {2, "AF-A"},
    {3, "MF"}};

// EOS image-quality words as the wrapper writes them for a newer camera: size
// nibble 24, format 20, quality 16; the second picture's in the low half
// (0xFF0F: none; RAW alone has no size: 0x0F0F). Only what the wrapper's
// quality and size fields say: no mRAW, sRAW or cRAW. An EOS camera's texts
// are read by their parts (QualityOfParts); the table holds a generic
// camera's.
constexpr const char* kQualityNames[] = {"imageformat", "imagequality"};
constexpr NamedValue kQualityValues[] = {{0x0013FF0F, "JPEG Fine"},         {0x0012FF0F, "JPEG Normal"},
                                         {0x00640F0F, "NEF RAW"},           {0x00640013, "RAW + JPEG Fine"},
                                         {0x00640012, "RAW + JPEG Normal"}, {0x00640013, "NEF+JPEG Fine"},
                                         {0x00640012, "NEF+JPEG Normal"}};

constexpr const char* kAvNames[] = {"aperture", "f-number"};
constexpr const char* kTvNames[] = {"shutterspeed", "exposuretime"};
constexpr const char* kIsoNames[] = {"iso", "exposureindex"};
constexpr const char* kExpCompNames[] = {"exposurecompensation"};

const SettingRow kTable[] = {
    {kPropAEMode, ValueKind::Named, kAENames, kAEValues},
    {kPropAv, ValueKind::Aperture, kAvNames, {}},
    {kPropTv, ValueKind::ShutterSpeed, kTvNames, {}},
    {kPropISO, ValueKind::Iso, kIsoNames, {}},
    {kPropWhiteBalance, ValueKind::Named, kWBNames, kWBValues},
    {kPropImageQuality, ValueKind::ImageQuality, kQualityNames, kQualityValues},
    {kPropExposureCompensation, ValueKind::ExposureCompensation, kExpCompNames, {}},
    {kPropDriveMode, ValueKind::Named, kDriveNames, kDriveValues},
    {kPropAFMode, ValueKind::Named, kAFNames, kAFValues},
};

// A value in stops on Canon's scale: eight steps a stop, thirds at 3 and 5,
// the half at 4.
int32_t ThirdsCode(double stops, int32_t base) {
  const auto thirds = static_cast<int64_t>(std::llround(stops * 3.0));
  const int64_t whole = thirds >= 0 ? thirds / 3 : -((-thirds + 2) / 3);
  static constexpr int32_t kStep[] = {0, 3, 5};
  return static_cast<int32_t>(base + 8 * whole + kStep[thirds - 3 * whole]);
}
int32_t HalvesCode(double stops, int32_t base) {
  const auto halves = static_cast<int64_t>(std::llround(stops * 2.0));
  const int64_t whole = halves >= 0 ? halves / 2 : -((-halves + 1) / 2);
  return static_cast<int32_t>(base + 8 * whole + 4 * (halves - 2 * whole));
}
int32_t StepCode(double stops, int32_t base, Grid grid) {
  return grid == Grid::Halves ? HalvesCode(stops, base) : ThirdsCode(stops, base);
}

bool Same(QStringView a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A plain decimal: digits, at most one point or comma (libgphoto2 formats
// with the C library, so a Russian locale writes "5,6").
std::optional<double> Decimal(QStringView text) {
  if (text.isEmpty() || text.size() > 24) return std::nullopt;
  int points = 0, digits = 0;
  QString plain;
  for (QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) {
      ++digits;
      plain += c;
    } else if (c == u'.' || c == u',') {
      if (++points > 1) return std::nullopt;
      plain += u'.';
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  bool ok = false;
  const double v = plain.toDouble(&ok);
  return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// "b/c" with a non-zero denominator.
std::optional<double> Fraction(QStringView text) {
  const qsizetype slash = text.indexOf(u'/');
  if (slash < 0) return Decimal(text);
  const auto top = Decimal(text.left(slash));
  const auto bottom = Decimal(text.mid(slash + 1));
  if (!top || !bottom || *bottom == 0.0) return std::nullopt;
  return *top / *bottom;
}

// One picture of an EOS image format: RAW, or a JPEG's size and compression
// nibbles as the wrapper's word holds them.
struct Picture {
  bool raw = false;
  uint32_t size = 0;
  uint32_t quality = 0;
};

// A picture named in libgphoto2's older words ("RAW", "Large Fine JPEG") or
// its newer ones ("RAW", "L" fine, "cL" normal, "M1", "cS"). S1 is the
// older naming's "Small" too; sizes and RAW kinds the wrapper has no field
// for are none.
std::optional<Picture> PictureOf(QStringView part) {
  if (part == u"RAW") return Picture{true};
  static constexpr struct {
    const char* older;
    const char* newer;
    uint32_t size;
  } kSizes[] = {{"Large", "L", 0},  {"Medium", "M", 1}, {"Small", "S", 2},
                {nullptr, "M1", 5}, {nullptr, "M2", 6}, {nullptr, "S1", 2}};
  for (const auto& s : kSizes) {
    if (s.older) {
      const QString size = QLatin1String(s.older);
      if (part.compare(size + QLatin1String(" Fine JPEG"), Qt::CaseInsensitive) == 0) return Picture{false, s.size, 3};
      if (part.compare(size + QLatin1String(" Normal JPEG"), Qt::CaseInsensitive) == 0)
        return Picture{false, s.size, 2};
    }
    // The newer words are told apart by their case: "cL" is not "CL".
    if (part == QLatin1String(s.newer)) return Picture{false, s.size, 3};
    if (part.startsWith(u'c') && part.mid(1) == QLatin1String(s.newer)) return Picture{false, s.size, 2};
  }
  return std::nullopt;
}

// An EOS image format by its parts: one picture, or RAW and a JPEG joined by
// " + " in either order.
std::optional<int32_t> QualityOfParts(QStringView text) {
  const QList<QStringView> parts = text.split(u" + ");
  if (parts.size() > 2) return std::nullopt;
  std::optional<Picture> raw, jpeg;
  for (QStringView part : parts) {
    const auto picture = PictureOf(part.trimmed());
    if (!picture) return std::nullopt;
    auto& slot = picture->raw ? raw : jpeg;
    if (slot) return std::nullopt;
    slot = picture;
  }
  if (raw && jpeg) return static_cast<int32_t>(0x00640000u | jpeg->size << 8 | 0x10u | jpeg->quality);
  if (raw) return 0x00640F0F;
  return static_cast<int32_t>(jpeg->size << 24 | 1u << 20 | jpeg->quality << 16 | 0xFF0Fu);
}

}  // namespace

std::span<const SettingRow> SettingTable() { return kTable; }

const SettingRow* RowOf(uint32_t property) {
  for (const SettingRow& row : kTable)
    if (row.property == property) return &row;
  return nullptr;
}

std::optional<double> ParseSettingNumber(QStringView text) {
  QStringView t = text.trimmed();
  for (const char* prefix : {"f/", "ISO"})
    if (t.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) t = t.mid(qsizetype(std::strlen(prefix))).trimmed();
  if (t.endsWith(u's') || t.endsWith(u'S')) t.chop(1);
  t = t.trimmed();
  double sign = 1.0;
  if (t.startsWith(u'+') || t.startsWith(u'-')) {
    sign = t.startsWith(u'-') ? -1.0 : 1.0;
    t = t.mid(1).trimmed();
  }
  // "1 1/3": a whole part and a fraction.
  const qsizetype space = t.indexOf(u' ');
  if (space >= 0) {
    const auto whole = Decimal(t.left(space));
    const QStringView rest = t.mid(space + 1).trimmed();
    if (!whole || rest.indexOf(u'/') < 0) return std::nullopt;
    const auto part = Fraction(rest);
    if (!part) return std::nullopt;
    return sign * (*whole + *part);
  }
  const auto v = Fraction(t);
  if (!v) return std::nullopt;
  return sign * *v;
}

namespace {

// The stops a text of a stepped property states on its own scale, or none.
std::optional<double> StopsOf(const SettingRow& row, QStringView t) {
  switch (row.kind) {
    case ValueKind::Aperture: {
      const auto n = ParseSettingNumber(t);
      if (!n || *n < 0.95 || *n > 91.0) return std::nullopt;  // f/1 to f/91
      return 2.0 * std::log2(*n);
    }
    case ValueKind::ShutterSpeed: {
      const auto s = ParseSettingNumber(t);
      if (!s || *s <= 0.0 || *s > 31.0 || *s < 1.0 / 8500.0) return std::nullopt;  // 30" to 1/8000
      return -std::log2(*s);
    }
    case ValueKind::ExposureCompensation: {
      const auto ev = ParseSettingNumber(t);
      if (!ev || std::fabs(*ev) > 5.01) return std::nullopt;
      return *ev;
    }
    default:
      return std::nullopt;
  }
}

// The scale of a stepped property, on which the wrapper reads a body's
// values as third stops.
std::optional<StopScale> ScaleOf(const SettingRow& row) {
  switch (row.kind) {
    case ValueKind::Aperture:
      return StopScale::Aperture;
    case ValueKind::ShutterSpeed:
      return StopScale::ShutterSpeed;
    case ValueKind::ExposureCompensation:
      return StopScale::ExposureCompensation;
    default:
      return std::nullopt;
  }
}

}  // namespace

Grid GridOf(const SettingRow& row, const QStringList& choices) {
  // Third stops put three values in a stop, half stops two; the printed
  // values themselves are too rounded to tell ("1.2" is either).
  double low = 1e9, high = -1e9;
  int count = 0;
  for (const QString& choice : choices)
    if (const auto stops = StopsOf(row, QStringView(choice).trimmed())) {
      low = std::min(low, *stops);
      high = std::max(high, *stops);
      ++count;
    }
  if (count < 3 || high - low < 1.0) {
    // Too few to count: a value only a half stop has ("9.5", "6.7") tells;
    // one printed alike on both grids ("1.2", "4.5") does not.
    for (const QString& choice : choices)
      if (const auto stops = StopsOf(row, QStringView(choice).trimmed()))
        if (std::fabs(*stops - std::floor(*stops) - 0.5) < 0.02) return Grid::Halves;
    return Grid::Thirds;
  }
  const double perStop = (count - 1) / (high - low);
  return perStop >= 1.5 && perStop < 2.5 ? Grid::Halves : Grid::Thirds;
}

std::optional<int32_t> CodeOfText(const SettingRow& row, QStringView text, Grid grid) {
  const QStringView t = text.trimmed();
  switch (row.kind) {
    case ValueKind::Named:
      for (const NamedValue& v : row.values)
        if (Same(t, v.text)) return v.code;
      return std::nullopt;
    case ValueKind::ImageQuality:
      for (const NamedValue& v : row.values)
        if (Same(t, v.text)) return v.code;
      return QualityOfParts(t);
    case ValueKind::Aperture: {
      const auto stops = StopsOf(row, t);
      if (!stops) return std::nullopt;
      if (grid == Grid::Halves) {
        // A half-stop body lists a lens's own third stops too (one opening
        // at f/6.3 or f/5): a value printed otherwise than the half stop
        // beside it ("6.7", "4.5") is that third stop.
        const int32_t half = HalvesCode(*stops, 0x08);
        const double printed = HalfStopFNumber(half);
        if (printed > 0 && std::fabs(*ParseSettingNumber(t) / printed - 1.0) > 0.02) return ThirdsCode(*stops, 0x08);
        return half;
      }
      return StepCode(*stops, 0x08, grid);
    }
    case ValueKind::ShutterSpeed: {
      if (Same(t, "bulb")) return 0x0C;
      const auto stops = StopsOf(row, t);
      if (!stops) return std::nullopt;
      return StepCode(*stops, 0x38, grid);
    }
    case ValueKind::Iso: {
      if (Same(t, "Auto") || Same(t, "Auto ISO")) return 0;
      const auto iso = ParseSettingNumber(t);
      // A generic camera's automatic exposure index, as libgphoto2 prints it.
      if (iso == 65535.0) return 0;
      if (!iso || *iso < 6.0 || *iso > 820000.0) return std::nullopt;
      return ThirdsCode(std::log2(*iso / 100.0), 0x48);
    }
    case ValueKind::ExposureCompensation: {
      const auto stops = StopsOf(row, t);
      if (!stops) return std::nullopt;
      return StepCode(*stops, 0, grid) & 0xFF;  // a signed byte
    }
  }
  return std::nullopt;
}

QString ChoiceForCode(const SettingRow& row, int32_t code, const QStringList& choices) {
  const Grid grid = GridOf(row, choices);
  for (const QString& choice : choices)
    if (CodeOfText(row, choice, grid) == code) return choice;
  // The wrapper writes third stops: on a half-stop body, the camera's value
  // that reads as that third stop, by the rule the wrapper reads them with.
  const auto scale = ScaleOf(row);
  if (!scale) return QString();
  QStringList own;
  std::vector<int32_t> codes;
  for (const QString& choice : choices)
    if (const auto c = CodeOfText(row, choice, grid); c && std::find(codes.begin(), codes.end(), *c) == codes.end()) {
      own.append(choice);
      codes.push_back(*c);
    }
  const std::vector<int32_t> thirds = ThirdStopsOf(*scale, codes);
  for (size_t i = 0; i < thirds.size(); ++i)
    if (thirds[i] == code) return own[qsizetype(i)];
  return QString();
}

QList<int32_t> CodesOfChoices(const SettingRow& row, const QStringList& choices) {
  const Grid grid = GridOf(row, choices);
  QList<int32_t> codes;
  for (const QString& choice : choices)
    if (const auto code = CodeOfText(row, choice, grid); code && !codes.contains(*code)) codes.append(*code);
  return codes;
}

std::optional<uint32_t> SteppedPropertyOfEvent(QStringView text) {
  static constexpr QLatin1StringView kBefore("PTP Property "), kAfter(" changed");
  if (!text.startsWith(kBefore)) return std::nullopt;
  // libgphoto2 writes the code in four hex digits up to 2.5.31, in eight
  // from 2.5.32 on.
  uint32_t code = 0;
  qsizetype digits = 0;
  for (const QChar c : text.mid(kBefore.size())) {
    const char16_t u = c.unicode();
    const int value = u >= u'0' && u <= u'9'   ? u - u'0'
                      : u >= u'a' && u <= u'f' ? u - u'a' + 10
                      : u >= u'A' && u <= u'F' ? u - u'A' + 10
                                               : -1;
    if (value < 0 || digits == 8) break;
    code = code << 4 | uint32_t(value);
    ++digits;
  }
  if ((digits != 4 && digits != 8) || text.mid(kBefore.size() + digits, kAfter.size()) != kAfter) return std::nullopt;
  // An EOS body's codes, then a generic PTP camera's.
  static constexpr struct {
    uint32_t ptp, property;
  } kStepped[] = {{0xD101, kPropAv}, {0xD102, kPropTv}, {0xD104, kPropExposureCompensation},
                  {0x5007, kPropAv}, {0x500D, kPropTv}, {0x5010, kPropExposureCompensation}};
  for (const auto& s : kStepped)
    if (s.ptp == code) return s.property;
  return std::nullopt;
}

QString PressChoice(const QStringList& choices, Press press) {
  // By meaning: half or full, with AF or without, let go of the half press
  // or of everything. "Release Full" lets go of everything in the older
  // naming and of the full press alone in the newer one.
  static constexpr const char* kOlder[] = {"Press 1",    "Press Half",   "Press 3",
                                           "Press Full", "Release Half", "Release Full"};
  static constexpr const char* kNewer[] = {"Press Half AF", "Press Half MF", "Press Full AF",
                                           "Press Full MF", "Release Half",  "Release"};
  auto offered = [&](const char* text) { return choices.contains(QLatin1String(text)); };
  const bool newer = offered(kNewer[0]) || offered(kNewer[1]) || offered(kNewer[2]) || offered(kNewer[3]);
  const char* text = (newer ? kNewer : kOlder)[static_cast<int>(press)];
  return offered(text) ? QString::fromLatin1(text) : QString();
}

uint32_t BatteryCodeOfText(QStringView text) {
  const QStringView t = text.trimmed();
  if (Same(t, "AC") || Same(t, "AC adapter") || Same(t, "External power")) return 0xFF;
  if (Same(t, "Full")) return 80;
  if (Same(t, "Low")) return 9;
  if (Same(t, "Half")) return 49;
  QStringView number = t;
  if (number.endsWith(u'%')) number.chop(1);
  const auto percent = Decimal(number.trimmed());
  if (!percent || *percent > 100.0) return 0;
  return *percent >= 50.0 ? 80 : *percent >= 20.0 ? 49 : 9;
}

}  // namespace remote::gphoto
