/*
 * Maps each shooting parameter kind between three numberings: the record's enumeration ordinal (0
 * meaning not used), the list of ordinals a camera supports, and the item index of the window's
 * control. BuildParameterLists picks ordinals from the camera's support flags, FillParameterLists
 * turns them into item texts and enabled states, ShowRemoteParams selects the items of a record,
 * and ReadRemoteParams builds a record back from the view. The text tables are built once and
 * shared; each puts "-" at ordinal 0, which no list ever offers. RefusedParamNames and
 * LogRemoteParams report on records once the camera has answered.
 */
#include "remote/remote_params_model.h"

#include <algorithm>
#include <cstdlib>

#include "remote/remote_texts.h"

namespace remote {

namespace {

using Kind = RemoteParamKind;

// Indexed by the kind's ordinal through operator[], so entry k must be the field of the kind
// numbered k; a reordered entry would swap two parameters' lists.
constexpr std::array<std::vector<int> CameraRemoteParamType::*, kRemoteParamKinds> kListFields = {
    &CameraRemoteParamType::CompQuality,
    &CameraRemoteParamType::CompQualityPic2RAW,
    &CameraRemoteParamType::ImageSize,
    &CameraRemoteParamType::ImageSizePic2RAW,
    &CameraRemoteParamType::StrobeSetting,
    &CameraRemoteParamType::StrobeCompSetting,
    &CameraRemoteParamType::ImageMode,
    &CameraRemoteParamType::DriveMode,
    &CameraRemoteParamType::MLWeiMode,
    &CameraRemoteParamType::AFMode,
    &CameraRemoteParamType::AFDistance,
    &CameraRemoteParamType::AFFocusingPoint,
    &CameraRemoteParamType::AFAssistLight,
    &CameraRemoteParamType::WhiteBalanceSetting,
    &CameraRemoteParamType::Contrast,
    &CameraRemoteParamType::ColorGain,
    &CameraRemoteParamType::Sharpness,
    &CameraRemoteParamType::ColorSpace,
    &CameraRemoteParamType::ISO,
    &CameraRemoteParamType::ExposureComp,
    &CameraRemoteParamType::AV,
    &CameraRemoteParamType::TV,
    &CameraRemoteParamType::PhotoEffect,
    &CameraRemoteParamType::Beep,
};

// Item 0 is "-" so that the n-th text given becomes the text of ordinal n; e.g. WithDash({"On",
// "Off"}) gives ordinal 1 "On" and 2 "Off".
QStringList WithDash(std::initializer_list<const char*> texts) {
  QStringList list{QStringLiteral("-")};
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// "+5.00" … "+0.33", "0", "-0.33" … "-5.00": thirds truncated to two digits.
QStringList ExposureCompTexts() {
  QStringList list{QStringLiteral("-")};
  // 31 steps from +15 to -15 thirds follow the "-", so ordinal 1 is "+5.00", 16 is "0" and 31 is
  // "-5.00"; e.g. -2 thirds gives 2/3 = 0 and 2%3 = 2, so "-0.66".
  for (int thirds = 15; thirds >= -15; --thirds) {
    if (thirds == 0) {
      list << QStringLiteral("0");
      continue;
    }
    const int magnitude = std::abs(thirds);
    static const char* const kFractions[] = {"00", "33", "66"};
    list << QStringLiteral("%1%2.%3")
                .arg(thirds > 0 ? QLatin1Char('+') : QLatin1Char('-'))
                .arg(magnitude / 3)
                .arg(QLatin1String(kFractions[magnitude % 3]));
  }
  return list;
}

// "Bulb", whole seconds with a double quote and the tenths digit, then the
// fractions of a second.
QStringList ShutterSpeedTexts() {
  QStringList list{QStringLiteral("-"), QStringLiteral("Bulb")};
  static const int kTenths[] = {300, 250, 200, 150, 130, 100, 80, 60, 50, 40, 32, 25, 20, 16, 13, 10, 8, 6, 5, 4, 3};
  for (int tenths : kTenths) {
    // E.g. 300 tenths give 30", 13 give 1"3 and 3 give 0"3.
    QString text = QString::number(tenths / 10) + QLatin1Char('"');
    if (tenths % 10 != 0) text += QString::number(tenths % 10);
    list << text;
  }
  static const int kDenominators[] = {4,    5,    6,    8,    10,   13,   15,   20,   25,    30,    40,   50,   60,
                                      80,   100,  125,  160,  200,  250,  320,  400,  500,   640,   800,  1000, 1250,
                                      1600, 2000, 2500, 3200, 4000, 5000, 6400, 8000, 10000, 12800, 16000};
  // After "-" and "Bulb" come 21 durations and 37 fractions, so "Bulb" is ordinal 1, 30" is 2, 1/4
  // is 23 and 1/16000 is 59, the last ordinal.
  for (int d : kDenominators) list << QStringLiteral("1/") + QString::number(d);
  return list;
}

const std::array<QStringList, kRemoteParamKinds>& Tables() {
  // The lambda runs on the first call only and initializes the function-local static; later calls
  // return the same tables, so references handed out by RemoteParamTexts stay valid for the
  // program's life.
  static const std::array<QStringList, kRemoteParamKinds> tables = [] {
    std::array<QStringList, kRemoteParamKinds> t;
    // Writes a kind's slot by its ordinal; a kind never assigned here would keep an empty list,
    // and its LastOrdinal would be -1.
    auto at = [&t](Kind kind) -> QStringList& { return t[static_cast<int>(kind)]; };
    const QStringList quality = WithDash({"Economy", "Normal", "Fine", "Super Fine", "RAW"});
    const QStringList size = WithDash({"Large", "Medium", "Small", "Medium1", "Medium2", "Medium3"});
    const QStringList level = WithDash({"Low", "Default", "High"});
    const QStringList onOff = WithDash({"On", "Off"});
    // The shared lists are copied into each slot, so both quality kinds number their values the
    // same way; ordinal 5 is "RAW" in both.
    at(Kind::CompQuality) = quality;
    at(Kind::CompQualityPic2RAW) = quality;
    at(Kind::ImageSize) = size;
    at(Kind::ImageSizePic2RAW) = size;
    at(Kind::StrobeSetting) =
        WithDash({"Off", "Auto", "On", "auto+red eye", "auto+slow sync", "auto+red eye", "on+red eye"});
    at(Kind::StrobeCompSetting) = WithDash({"+2.00", "+1.66", "+1.33", "+1.00", "+0.66", "+0.33", "0", "-0.33", "-0.66",
                                            "-1.00", "-1.33", "-1.66", "-2.00"});
    at(Kind::ImageMode) = WithDash({"Auto",
                                    "Manual mode",
                                    "Far Scene",
                                    "Fast Shutter",
                                    "Slow Shutter",
                                    "Night Scene",
                                    "Gray Scene",
                                    "Sepia",
                                    "Portrait",
                                    "Sport",
                                    "Macro",
                                    "Black and White",
                                    "Pan Focus",
                                    "Vivid",
                                    "Neutral",
                                    "Program",
                                    "TV",
                                    "AV",
                                    "ADep",
                                    "MDep",
                                    "Bulb",
                                    "Manual2",
                                    "Flash Off",
                                    "Long Shutter",
                                    "Super Macro",
                                    "Foliage",
                                    "Indoor",
                                    "Fireworks",
                                    "Beach",
                                    "Underwater",
                                    "Snow",
                                    "Kids and pets",
                                    "Night snapshot",
                                    "Ditigal macro",
                                    "My colors",
                                    "Photo in movie",
                                    "Creative Auto",
                                    "Scene Intelligent Auto",
                                    "Night Portrait",
                                    "Backlit Scenes",
                                    "SCN",
                                    "Children",
                                    "Food",
                                    "Candlelight Portraits"});
    at(Kind::DriveMode) = WithDash({"Single frame", "Continous", "Video", "High speed continous", "Low speed continous",
                                    "10 sec self timer", "2 sec self timer"});
    at(Kind::MLWeiMode) =
        WithDash({"Center-weighted", "Spot", "Averaging", "Evaluative", "Partial", "Center-weighted averaging"});
    at(Kind::AFMode) = WithDash({"One-shot AF", "AI Servo AF", "AI Focus AF", "Manual focus"});
    at(Kind::AFDistance) =
        WithDash({"Manual", "Auto", "Unknown", "Zone Focus(Close up)", "Zone Focus(The shortest distance)",
                  "Zone Focus(Short distance)", "Zone Focus(Medium distance)", "Zone Focus(Far distance)", "Pan Focus",
                  "Super Macro", "Infinity", "Super Macro OCM"});
    at(Kind::AFFocusingPoint) =
        WithDash({"Center focus point, manual", "Center focus point, auto", "Multiple focus points, manual",
                  "Multiple focus points, auto", "Multiple focus points, right", "Multiple focus points, center",
                  "Multiple focus points, left"});
    at(Kind::AFAssistLight) = onOff;
    at(Kind::WhiteBalanceSetting) =
        WithDash({"Auto", "Daylight", "Cloudy", "Tungsten", "Fluorscent", "Flash", "Fluorescent light", "Custom",
                  "Custom1", "Custom2", "BW", "Shade", "Kelvin", "PCSet1", "PCSet2", "PCSet3"});
    at(Kind::Contrast) = level;
    at(Kind::ColorGain) = level;
    at(Kind::Sharpness) = level;
    at(Kind::ColorSpace) = WithDash({"sRGB", "AdobeRGB"});
    // "Auto" takes ordinal 1, so ISO 100 is ordinal 5.
    at(Kind::ISO) = WithDash({"Auto", "50",   "64",   "80",    "100",   "125",   "160",   "200",  "250",
                              "320",  "400",  "500",  "640",   "800",   "1000",  "1250",  "1600", "2000",
                              "2500", "3200", "6400", "12800", "25600", "51200", "102400"});
    at(Kind::ExposureComp) = ExposureCompTexts();
    // Ordinal 17 is f/6.3.
    at(Kind::AV) =
        WithDash({"1.0", "1.1", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "2.5", "2.8", "3.2", "3.5", "4.0", "4.5",
                  "5.0", "5.6", "6.3", "7.1", "8.0", "9.0", "10",  "11",  "13",  "14",  "16",  "18",  "20",  "22",
                  "25",  "29",  "32",  "36",  "40",  "45",  "51",  "57",  "64",  "72",  "81",  "91"});
    at(Kind::TV) = ShutterSpeedTexts();
    at(Kind::PhotoEffect) = WithDash({"Off", "Vivid", "Neutral", "Low Sharpening", "Sepia", "Black and White"});
    at(Kind::Beep) = onOff;
    return t;
  }();
  return tables;
}

// The last ordinal of the monochrome filter and tone lists.
constexpr int kMonochromeLast = 4;

// An ordinal outside the enumeration is "not used".
template <typename E>
E ToEnum(int ordinal) {
  // Both a negative ordinal and one at or beyond the count collapse to E{}, the value-initialized
  // enumerator with ordinal 0.
  return (ordinal < 0 || ordinal >= EnumCount<E>()) ? E{} : static_cast<E>(ordinal);
}

template <std::size_t N>
bool Flag(const std::array<ByteBool, N>& flags, int ordinal) {
  // The ordinal doubles as the index into the camera's flags; anything outside the array reads as
  // unsupported instead of indexing past it.
  return ordinal >= 0 && ordinal < int(flags.size()) && flags[ordinal] != 0;
}

int Selected(const ParamControlState& control, const CameraRemoteParamType& lists, Kind kind) {
  // An "Auto"-only control stands for no choice and yields 0 whatever its selection; otherwise the
  // selected item is mapped back to its ordinal, and no selection (-1) also yields 0 through
  // OrdinalOfItem.
  return control.autoOnly ? 0 : OrdinalOfItem(lists, kind, control.selected);
}

}  // namespace

std::vector<int>& CameraRemoteParamType::operator[](RemoteParamKind kind) {
  // Reaches the kind's vector through the pointer-to-member table, so per-kind loops can treat the
  // named fields as one indexed array.
  return this->*kListFields[static_cast<int>(kind)];
}

const std::vector<int>& CameraRemoteParamType::operator[](RemoteParamKind kind) const {
  return this->*kListFields[static_cast<int>(kind)];
}

// The "-" entry counts in the size, so the result is the highest real ordinal: the quality table's
// six texts give 5, "RAW".
int LastOrdinal(RemoteParamKind kind) { return int(RemoteParamTexts(kind).size()) - 1; }

const QStringList& RemoteParamTexts(RemoteParamKind kind) { return Tables()[static_cast<int>(kind)]; }

QString RemoteParamText(RemoteParamKind kind, int ordinal) {
  const QStringList& texts = RemoteParamTexts(kind);
  // An ordinal past the table, such as one outside the shown numbering, gives an empty text rather
  // than failing.
  return ordinal >= 0 && ordinal < texts.size() ? texts[ordinal] : QString();
}

bool RemoteParamSupported(const RemoteReleaseAvailParametersType& s, RemoteParamKind kind, int ordinal) {
  // Each case reads the support flags of the same kind; the final false covers a kind value
  // outside the enumeration.
  switch (kind) {
    case Kind::CompQuality:
      return Flag(s.CompQuality, ordinal);
    case Kind::CompQualityPic2RAW:
      return Flag(s.CompQualityPic2RAW, ordinal);
    case Kind::ImageSize:
      return Flag(s.ImageSize, ordinal);
    case Kind::ImageSizePic2RAW:
      return Flag(s.ImageSizePic2RAW, ordinal);
    case Kind::StrobeSetting:
      return Flag(s.StrobeSetting, ordinal);
    case Kind::StrobeCompSetting:
      return Flag(s.StrobeCompSetting, ordinal);
    case Kind::ImageMode:
      return Flag(s.ImageMode, ordinal);
    case Kind::DriveMode:
      return Flag(s.DriveMode, ordinal);
    case Kind::MLWeiMode:
      return Flag(s.MLWeiMode, ordinal);
    case Kind::AFMode:
      return Flag(s.AFMode, ordinal);
    case Kind::AFDistance:
      return Flag(s.AFDistance, ordinal);
    case Kind::AFFocusingPoint:
      return Flag(s.AFFocusingPoint, ordinal);
    case Kind::AFAssistLight:
      return Flag(s.AFAssistLight, ordinal);
    case Kind::WhiteBalanceSetting:
      return Flag(s.WhiteBalanceSetting, ordinal);
    case Kind::Contrast:
      return Flag(s.Contrast, ordinal);
    case Kind::ColorGain:
      return Flag(s.ColorGain, ordinal);
    case Kind::Sharpness:
      return Flag(s.Sharpness, ordinal);
    case Kind::ColorSpace:
      return Flag(s.ColorSpace, ordinal);
    case Kind::ISO:
      return Flag(s.ISO, ordinal);
    case Kind::ExposureComp:
      return Flag(s.ExposureCompensation, ordinal);
    case Kind::AV:
      return Flag(s.Av, ordinal);
    case Kind::TV:
      return Flag(s.Tv, ordinal);
    case Kind::PhotoEffect:
      return Flag(s.PhotoEffect, ordinal);
    case Kind::Beep:
      return Flag(s.Beep, ordinal);
  }
  return false;
}

int RecordOrdinal(const RemoteReleaseParametersType& p, RemoteParamKind kind) {
  // Gives the field's ordinal as stored in the record; a kind value outside the enumeration gives
  // 0, "not used".
  switch (kind) {
    case Kind::CompQuality:
      return Ord(p.CompQuality);
    case Kind::CompQualityPic2RAW:
      return Ord(p.CompQualityPic2RAW);
    case Kind::ImageSize:
      return Ord(p.ImageSize);
    case Kind::ImageSizePic2RAW:
      return Ord(p.ImageSizePic2RAW);
    case Kind::StrobeSetting:
      return Ord(p.StrobeSetting);
    case Kind::StrobeCompSetting:
      return Ord(p.StrobeCompSetting);
    case Kind::ImageMode:
      return Ord(p.ImageMode);
    case Kind::DriveMode:
      return Ord(p.DriveMode);
    case Kind::MLWeiMode:
      return Ord(p.MLWeiMode);
    case Kind::AFMode:
      return Ord(p.AFMode);
    case Kind::AFDistance:
      return Ord(p.AFDistance);
    case Kind::AFFocusingPoint:
      return Ord(p.AFFocusingPoint);
    case Kind::AFAssistLight:
      return Ord(p.AFAssistLight);
    case Kind::WhiteBalanceSetting:
      return Ord(p.WhiteBalanceSetting);
    case Kind::Contrast:
      return Ord(p.Contrast);
    case Kind::ColorGain:
      return Ord(p.ColorGain);
    case Kind::Sharpness:
      return Ord(p.Sharpness);
    case Kind::ColorSpace:
      return Ord(p.ColorSpace);
    case Kind::ISO:
      return Ord(p.ISO);
    case Kind::ExposureComp:
      return Ord(p.ExposureCompensation);
    case Kind::AV:
      return Ord(p.Av);
    case Kind::TV:
      return Ord(p.Tv);
    case Kind::PhotoEffect:
      return Ord(p.PhotoEffect);
    case Kind::Beep:
      return Ord(p.Beep);
  }
  return 0;
}

void SetRecordOrdinal(RemoteReleaseParametersType& p, RemoteParamKind kind, int o) {
  // Every store goes through ToEnum, so an ordinal the enumeration lacks is kept as 0, "not used",
  // never as an invalid enumerator.
  switch (kind) {
    case Kind::CompQuality:
      p.CompQuality = ToEnum<RemoteFormatQualityType>(o);
      break;
    case Kind::CompQualityPic2RAW:
      p.CompQualityPic2RAW = ToEnum<RemoteFormatQualityType>(o);
      break;
    case Kind::ImageSize:
      p.ImageSize = ToEnum<RemoteFormatSizeType>(o);
      break;
    case Kind::ImageSizePic2RAW:
      p.ImageSizePic2RAW = ToEnum<RemoteFormatSizeType>(o);
      break;
    case Kind::StrobeSetting:
      p.StrobeSetting = ToEnum<RemoteFormatFlashType>(o);
      break;
    case Kind::StrobeCompSetting:
      p.StrobeCompSetting = ToEnum<RemoteFormatFlashCompType>(o);
      break;
    case Kind::ImageMode:
      p.ImageMode = ToEnum<RemoteFormatShootingModeType>(o);
      break;
    case Kind::DriveMode:
      p.DriveMode = ToEnum<RemoteFormatDriveModeType>(o);
      break;
    case Kind::MLWeiMode:
      p.MLWeiMode = ToEnum<RemoteFormatMLWeiType>(o);
      break;
    case Kind::AFMode:
      p.AFMode = ToEnum<RemoteFormatAFModeType>(o);
      break;
    case Kind::AFDistance:
      p.AFDistance = ToEnum<RemoteFormatAFDistType>(o);
      break;
    case Kind::AFFocusingPoint:
      p.AFFocusingPoint = ToEnum<RemoteFormatAFFocusingPointType>(o);
      break;
    case Kind::AFAssistLight:
      p.AFAssistLight = ToEnum<RemoteFormatAFLightType>(o);
      break;
    case Kind::WhiteBalanceSetting:
      p.WhiteBalanceSetting = ToEnum<RemoteFormatWBType>(o);
      break;
    case Kind::Contrast:
      p.Contrast = ToEnum<RemoteFormatLevelType>(o);
      break;
    case Kind::ColorGain:
      p.ColorGain = ToEnum<RemoteFormatLevelType>(o);
      break;
    case Kind::Sharpness:
      p.Sharpness = ToEnum<RemoteFormatLevelType>(o);
      break;
    case Kind::ColorSpace:
      p.ColorSpace = ToEnum<RemoteFormatColorSpaceType>(o);
      break;
    case Kind::ISO:
      p.ISO = ToEnum<RemoteFormatISOType>(o);
      break;
    case Kind::ExposureComp:
      p.ExposureCompensation = ToEnum<RemoteFormatExposureCompType>(o);
      break;
    case Kind::AV:
      p.Av = ToEnum<RemoteFormatAVType>(o);
      break;
    case Kind::TV:
      p.Tv = ToEnum<RemoteFormatTVType>(o);
      break;
    case Kind::PhotoEffect:
      p.PhotoEffect = ToEnum<RemoteFormatPhotoEffectType>(o);
      break;
    case Kind::Beep:
      p.Beep = ToEnum<RemoteFormatBeepType>(o);
      break;
  }
}

CameraRemoteParamType BuildParameterLists(AvailRemoteCamerasType mode,
                                          const RemoteReleaseAvailParametersType& supported,
                                          const OwnValueTextsType& ownTexts) {
  CameraRemoteParamType lists;
  // Only a connected camera's own texts for aperture, shutter speed and exposure compensation are
  // kept; the other modes show table texts.
  if (mode == AvailRemoteCamerasType::ConnectedCameraParameters) lists.OwnTexts = ownTexts;
  for (int k = 0; k < kRemoteParamKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    std::vector<int>& list = lists[kind];
    // Ordinal 0 is never listed. With AllParameters every ordinal from 1 to LastOrdinal is
    // offered; otherwise only flagged ones, e.g. CompQuality flags set at 2 and 3 give the list
    // {2, 3}, shown as "Normal", "Fine".
    for (int ordinal = 1; ordinal <= LastOrdinal(kind); ++ordinal)
      if (mode == AvailRemoteCamerasType::AllParameters || RemoteParamSupported(supported, kind, ordinal))
        list.push_back(ordinal);
  }
  return lists;
}

QStringList ListTexts(const CameraRemoteParamType& lists, RemoteParamKind kind) {
  // Only these three kinds can carry the camera's own texts; every other kind has no map and
  // always uses the table.
  const std::map<int, QString>* own = kind == Kind::AV             ? &lists.OwnTexts.Av
                                      : kind == Kind::TV           ? &lists.OwnTexts.Tv
                                      : kind == Kind::ExposureComp ? &lists.OwnTexts.ExposureCompensation
                                                                   : nullptr;
  QStringList texts;
  for (int ordinal : lists[kind]) {
    // Without a map the iterator stays default-built and is never read, because named is false
    // before it would be dereferenced.
    const auto it = own ? own->find(ordinal) : std::map<int, QString>::const_iterator{};
    const bool named = own && it != own->end();
    // A camera text wins for its ordinal; ordinals the camera did not name fall back to the table,
    // so one list can mix both.
    texts << (named ? it->second : RemoteParamText(kind, ordinal));
  }
  return texts;
}

int ItemOfOrdinal(const CameraRemoteParamType& lists, RemoteParamKind kind, int ordinal) {
  const std::vector<int>& list = lists[kind];
  const auto it = std::find(list.begin(), list.end(), ordinal);
  // With the list {2, 3}, ordinal 3 gives item 1, while ordinal 0 or 5 gives -1.
  return it == list.end() ? -1 : int(it - list.begin());
}

int OrdinalOfItem(const CameraRemoteParamType& lists, RemoteParamKind kind, int item) {
  const std::vector<int>& list = lists[kind];
  // The inverse of ItemOfOrdinal: with the list {2, 3}, item 1 gives 3, and item -1 or 2 gives 0,
  // "not used".
  return item >= 0 && item < int(list.size()) ? list[item] : 0;
}

// These two use a check state instead of a selection; their ordinals are 1 On and 2 Off.
bool IsCheckBoxParam(RemoteParamKind kind) { return kind == Kind::AFAssistLight || kind == Kind::Beep; }

const std::array<RemoteParamKind, 10>& MainWindowParams() {
  // The ten kinds with a control on the main window; only these are turned into an "Auto"-only
  // control by UpdateSettings.
  static const std::array<RemoteParamKind, 10> kinds = {
      Kind::TV,        Kind::AV,        Kind::ISO,        Kind::AFMode,    Kind::WhiteBalanceSetting,
      Kind::MLWeiMode, Kind::DriveMode, Kind::ColorSpace, Kind::ImageSize, Kind::CompQuality};
  return kinds;
}

void FillParameterLists(RemoteParamsView& view, const CameraRemoteParamType& lists,
                        const RemoteReleaseAvailParametersType& supported, bool takePicEnabled) {
  for (int k = 0; k < kRemoteParamKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    ParamControlState& control = view[kind];
    // Resetting first drops items, selection and the autoOnly mark left from an earlier fill, so
    // Selected maps items again rather than returning 0.
    control = ParamControlState{};
    if (IsCheckBoxParam(kind)) {
      // A single choice is no choice.
      control.enabled = takePicEnabled && lists[kind].size() >= 2;
    } else {
      control.items = ListTexts(lists, kind);
      // Every control is disabled while pictures cannot be taken, whatever the camera supports.
      control.enabled = takePicEnabled && !control.items.isEmpty();
    }
  }
  // These two groups have one support flag each rather than per-ordinal flags.
  view.pictureStyleEnabled = takePicEnabled && supported.PictureStyle != 0;
  view.whiteBalanceShiftEnabled = takePicEnabled && supported.WhiteBalanceShift != 0;
  // Runs last, so the two RAW-pair controls follow the quality just filled.
  ComboBoxQualityChange(view, lists);
}

void ComboBoxQualityChange(RemoteParamsView& view, const CameraRemoteParamType& lists) {
  ParamControlState& size2 = view[Kind::ImageSizePic2RAW];
  ParamControlState& quality2 = view[Kind::CompQualityPic2RAW];
  // When either list is empty the pair stays as filled: disabled, with no items.
  if (size2.items.isEmpty() || quality2.items.isEmpty()) return;
  const bool raw = Selected(view[Kind::CompQuality], lists, Kind::CompQuality) ==
                   Ord(RemoteFormatQualityType::RemoteFormatQualityRAW);
  // Outside RAW both controls lose their selection as well as their enabled state, and
  // ReadRemoteParams then stores 0 for both because they are disabled.
  for (ParamControlState* control : {&size2, &quality2}) {
    control->enabled = raw;
    if (!raw) control->selected = -1;
  }
}

void ComboBoxWhiteBalanceChange(RemoteParamsView& view, const CameraRemoteParamType& lists) {
  // ReadRemoteParams reads the Kelvin edit under the same test, so the edit matters only while it
  // is enabled.
  view.whiteBalanceKelvinEnabled = Selected(view[Kind::WhiteBalanceSetting], lists, Kind::WhiteBalanceSetting) ==
                                   Ord(RemoteFormatWBType::RemoteFormatWBKelvin);
}

void UpdateSettings(RemoteParamsView& view) {
  for (Kind kind : MainWindowParams()) {
    ParamControlState& control = view[kind];
    // Enabled controls keep their real lists; a disabled main-window control becomes a single
    // selected "Auto" item whose autoOnly mark makes Selected return 0.
    if (control.enabled) continue;
    control.items = QStringList{texts::Auto};
    control.selected = 0;
    control.autoOnly = true;
  }
}

void ShowRemoteParams(RemoteParamsView& view, const CameraRemoteParamType& lists,
                      const RemoteReleaseParametersType& params) {
  for (int k = 0; k < kRemoteParamKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    if (IsCheckBoxParam(kind)) continue;
    ParamControlState& control = view[kind];
    // Auto-only controls skip the lookup; a record ordinal the list lacks also gives -1.
    control.selected = control.autoOnly ? -1 : ItemOfOrdinal(lists, kind, RecordOrdinal(params, kind));
  }
  // Checked only for On; Off and 0 ("not used") both leave the box unchecked.
  view[Kind::AFAssistLight].checked = params.AFAssistLight == RemoteFormatAFLightType::RemoteFormatAFLightOn;
  view[Kind::Beep].checked = params.Beep == RemoteFormatBeepType::RemoteFormatBeepOn;
  view.whiteBalanceKelvin = QString::number(params.WhiteBalanceKelvin);
  // With the shift off, the view keeps its previous amber-blue and green-magenta values.
  if (params.WhiteBalanceShift.WBShiftEnabled) {
    view.amberBlue = params.WhiteBalanceShift.AmberBlue;
    view.greenMagenta = params.WhiteBalanceShift.GreenMagenta;
  }
  const PictureStyleType& style = params.PictureStyle;
  if (style.PictureStyleEnabled) {
    const int number = Ord(style.PictureStyle);
    // A stored style number beyond its enumeration selects no style (-1).
    view.pictureStyle = number < EnumCount<PictureStyleNumberType>() ? number : -1;
    view.styleContrast = style.Contrast;
    view.styleSharpness = style.Sharpness;
    view.monochrome = false;
    if (style.SaturationUsed) view.styleSaturation = style.Saturation;
    if (style.ColorToneUsed) view.styleColorTone = style.ColorTone;
    // Stored bytes are not checked on reading: an unknown one shows nothing.
    auto item = [](int ordinal) { return ordinal <= kMonochromeLast ? ordinal : -1; };
    if (style.MonochromeFilterUsed) view.monochromeFilter = item(Ord(style.MonochromeFilter));
    if (style.MonochromeToneUsed) view.monochromeTone = item(Ord(style.MonochromeTone));
  }
  // Runs last, so disabled main-window controls end with "Auto" selected at item 0, replacing the
  // -1 set above for auto-only ones.
  UpdateSettings(view);
}

RemoteReleaseParametersType ReadRemoteParams(const RemoteParamsView& view, const CameraRemoteParamType& lists) {
  // Starts from a default record, so fields the view does not set keep their defaults, e.g.
  // WhiteBalanceKelvin unless Kelvin is selected.
  RemoteReleaseParametersType params;
  for (int k = 0; k < kRemoteParamKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    const ParamControlState& control = view[kind];
    int ordinal = 0;
    if (IsCheckBoxParam(kind)) {
      if (control.enabled) ordinal = control.checked ? 1 : 2;  // On, Off
    } else if (control.enabled) {
      // Disabled combos, Auto-only ones included, store 0; so does a disabled check box, whatever
      // its check state.
      ordinal = Selected(control, lists, kind);
    }
    SetRecordOrdinal(params, kind, ordinal);
  }
  if (Selected(view[Kind::WhiteBalanceSetting], lists, Kind::WhiteBalanceSetting) ==
      Ord(RemoteFormatWBType::RemoteFormatWBKelvin)) {
    // The edit takes digits only; an empty one reads as 0.
    bool ok = false;
    const int kelvin = view.whiteBalanceKelvin.trimmed().toInt(&ok);
    // E.g. " 5200 " gives 5200, while an empty or non-numeric text fails toInt and gives 0.
    params.WhiteBalanceKelvin = ok ? kelvin : 0;
  }
  // Values from the view are forced into the record's ranges before the narrow types are built: an
  // amber-blue of 12 becomes 9, a style sharpness of -1 becomes 0.
  auto clamp = [](int value, int low, int high) { return std::clamp(value, low, high); };
  params.WhiteBalanceShift.WBShiftEnabled = view.whiteBalanceShiftEnabled ? 1 : 0;
  params.WhiteBalanceShift.AmberBlue = IntN9_9Type(clamp(view.amberBlue, -9, 9));
  params.WhiteBalanceShift.GreenMagenta = IntN9_9Type(clamp(view.greenMagenta, -9, 9));
  PictureStyleType& style = params.PictureStyle;
  style.PictureStyleEnabled = view.pictureStyleEnabled ? 1 : 0;
  // No style (-1) is stored as 0.
  style.PictureStyle = ToEnum<PictureStyleNumberType>(std::max(view.pictureStyle, 0));
  style.Contrast = IntN4_4Type(clamp(view.styleContrast, -4, 4));
  style.Sharpness = Int0_7Type(clamp(view.styleSharpness, 0, 7));
  style.Saturation = IntN4_4Type(clamp(view.styleSaturation, -4, 4));
  style.ColorTone = IntN4_4Type(clamp(view.styleColorTone, -4, 4));
  // The monochrome state marks exactly one pair as used, either saturation with color tone or
  // filter with tone; the values of both pairs are still written.
  style.SaturationUsed = view.monochrome ? 0 : 1;
  style.ColorToneUsed = view.monochrome ? 0 : 1;
  style.MonochromeFilterUsed = view.monochrome ? 1 : 0;
  style.MonochromeToneUsed = view.monochrome ? 1 : 0;
  // A filter or tone of -1 (nothing shown) is stored as 0.
  style.MonochromeFilter = MonochromeFilterType(clamp(view.monochromeFilter, 0, kMonochromeLast));
  style.MonochromeTone = MonochromeToneType(clamp(view.monochromeTone, 0, kMonochromeLast));
  return params;
}

QStringList RefusedParamNames(const RemoteReleaseParametersType& lastRead, const RemoteReleaseParametersType& asked,
                              const RemoteReleaseParametersType& camera) {
  // The labels of the main window's lists and of the settings dialog.
  static const std::array<const char*, kRemoteParamKinds> names = {"Качество",
                                                                   "Quality pic 2 RAW",
                                                                   "Размер",
                                                                   "Size pic 2 RAW",
                                                                   "Flash",
                                                                   "Flash Compensation",
                                                                   "Image mode",
                                                                   "Режим съемки",
                                                                   "Режим замера",
                                                                   "Режим фокуса",
                                                                   "Range of search for AF",
                                                                   "AF Focusing Point",
                                                                   "AF assist lamp",
                                                                   "Баланс белого",
                                                                   "Contrast",
                                                                   "Color Gain",
                                                                   "Sharpness",
                                                                   "Цветовой профиль",
                                                                   "ISO",
                                                                   "Exposure Compensation",
                                                                   "Диафрагма",
                                                                   "Экспозиция",
                                                                   "Photo Effect",
                                                                   "Camera beep"};
  QStringList refused;
  // A kind counts as refused only when a value was asked (non-zero), it differs from the last
  // value read, and the camera reports a real value (non-zero) other than the one asked; e.g. ISO
  // asked 5, last read 4, camera 4 is refused, while camera 0 or asked 4 adds nothing.
  auto told = [&](int wanted, int before, int held, const char* name) {
    if (wanted != 0 && wanted != before && held != 0 && held != wanted) refused << QString::fromUtf8(name);
  };
  // names[k] is the label of the kind numbered k, so this table follows the same kind order as
  // kListFields.
  for (int k = 0; k < kRemoteParamKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    told(RecordOrdinal(asked, kind), RecordOrdinal(lastRead, kind), RecordOrdinal(camera, kind), names[k]);
  }
  // A camera may keep the temperature to its own step (100 K on EOS bodies).
  const int kelvin = asked.WhiteBalanceKelvin;
  // A temperature rounded down to a hundred counts as kept: asked 5250 with camera 5200 passes,
  // while camera 5000 with last read 4800 is listed.
  if (camera.WhiteBalanceKelvin != kelvin / 100 * 100)
    told(kelvin, lastRead.WhiteBalanceKelvin, camera.WhiteBalanceKelvin, "Цвет. температура");
  return refused;
}

QStringList LogRemoteParams(const RemoteReleaseParametersType& p) {
  const RemoteWhitebalanceShiftType& shift = p.WhiteBalanceShift;
  const PictureStyleType& style = p.PictureStyle;
  const std::pair<const char*, int> fields[] = {
      {"CompQuality", Ord(p.CompQuality)},
      {"CompQualityPic2RAW", Ord(p.CompQualityPic2RAW)},
      {"ImageSize", Ord(p.ImageSize)},
      {"ImageSizePic2RAW", Ord(p.ImageSizePic2RAW)},
      {"StrobeSetting", Ord(p.StrobeSetting)},
      {"StrobeCompSetting", Ord(p.StrobeCompSetting)},
      {"DriveMode", Ord(p.DriveMode)},
      {"ImageMode", Ord(p.ImageMode)},
      {"MLWeiMode", Ord(p.MLWeiMode)},
      {"AFMode", Ord(p.AFMode)},
      {"AFDistance", Ord(p.AFDistance)},
      {"AFFocusingPOint", Ord(p.AFFocusingPoint)},
      {"AFAssistLight", Ord(p.AFAssistLight)},
      {"WhiteBalanceSetting", Ord(p.WhiteBalanceSetting)},
      {"WhiteBalanceKelvin", p.WhiteBalanceKelvin},
      {"WBShiftEnabled", shift.WBShiftEnabled},
      {"WBShiftAmberBlue", shift.AmberBlue},
      {"WBShiftGreenMagenta", shift.GreenMagenta},
      {"PictureStyleEnabled", style.PictureStyleEnabled},
      {"Contrast", style.Contrast},
      {"Sharpness", style.Sharpness},
      {"Saturation", style.Saturation},
      {"SaturationUsed", style.SaturationUsed},
      {"ColorTone", style.ColorTone},
      {"ColorToneUsed", style.ColorToneUsed},
      {"MonochromeFilter", Ord(style.MonochromeFilter)},
      {"MonochromeFilterUsed", style.MonochromeFilterUsed},
      {"MonochromeTone", Ord(style.MonochromeTone)},
      {"MonochromeToneUsed", style.MonochromeToneUsed},
      {"PhotoEffect", Ord(p.PhotoEffect)},
      {"Contrast", Ord(p.Contrast)},
      {"ColorGain", Ord(p.ColorGain)},
      {"Sharpness", Ord(p.Sharpness)},
      {"ColorSpace", Ord(p.ColorSpace)},
      {"ISO", Ord(p.ISO)},
      {"Av", Ord(p.Av)},
      {"Tv", Ord(p.Tv)},
      {"ExposureCompensation", Ord(p.ExposureCompensation)},
      {"Beep", Ord(p.Beep)},
  };
  QStringList lines{QStringLiteral("Logs remote parameters")};
  for (const auto& [name, value] : fields)
    lines << QString::fromLatin1(name).leftJustified(21) + QStringLiteral("= ") + QString::number(value);
  return lines;
}

ZoomBarState ZoomBarFromCapability(const RemoteZoomCapabilityType& capability) {
  ZoomBarState bar;
  bar.maximum = capability.MaxOpticalZoomPos;
  bar.position = capability.CurrentZoomPos;
  // An integer tenth of the range: a maximum of 120 gives ticks every 12, and any maximum below 10
  // gives 0.
  bar.tickInterval = capability.MaxOpticalZoomPos / 10;
  bar.label = QString::number(capability.CurrentZoomPos);
  return bar;
}

}  // namespace remote
