// The real-camera backend's own logic: the mapping table between the EOS
// codes and libgphoto2's texts (both vocabularies, both ways), the parsing
// of the texts, the error mapping and the backend thread.
#include <gphoto2/gphoto2-port-result.h>
#include <gphoto2/gphoto2-result.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "remote/code_tables.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/gphoto2/backend_thread.h"
#include "remote/sdk/gphoto2/gphoto_errors.h"
#include "remote/sdk/gphoto2/gphoto_vocabulary.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/sdk/third_stops.h"
#include "sim_fixture.h"

namespace remote::gphoto {
namespace {

using namespace remote::eds;

const SettingRow& Row(uint32_t property) {
  const SettingRow* row = RowOf(property);
  EXPECT_NE(row, nullptr) << property;
  return *row;
}

TEST(GphotoVocabulary, TextsOfBothVocabulariesGiveTheSdkCodes) {
  const struct {
    uint32_t property;
    const char* text;
    int32_t code;
  } cases[] = {
      // aperture: an EOS camera's "5.6", a generic camera's "f/5.6", a Russian locale's "f/5,6"
      {kPropAv, "5.6", 0x30},
      {kPropAv, "f/5.6", 0x30},
      {kPropAv, "f/5,6", 0x30},
      {kPropAv, "f/4.5", 0x2B},
      {kPropAv, "f/6.3", 0x33},
      {kPropAv, "1.4", 0x10},
      {kPropAv, "f/22", 0x50},
      // shutter speed: "1/125" and the generic "0.0080s"
      {kPropTv, "1/125", 0x70},
      {kPropTv, "0.0080s", 0x70},
      {kPropTv, "30", 0x10},
      {kPropTv, "0.3", 0x45},
      {kPropTv, "1/60", 0x68},
      {kPropTv, "1/8000", 0xA0},
      {kPropTv, "bulb", 0x0C},
      // ISO
      {kPropISO, "100", 0x48},
      {kPropISO, "ISO 100", 0x48},
      {kPropISO, "125", 0x4B},
      {kPropISO, "6400", 0x78},
      {kPropISO, "Auto", 0},
      {kPropISO, "65535", 0},  // a generic camera's automatic exposure index
      // exposure compensation: thirds as fractions and as decimals, signed byte
      {kPropExposureCompensation, "+1/3", 0x03},
      {kPropExposureCompensation, "0.333", 0x03},
      {kPropExposureCompensation, "1.3", 0x0B},
      {kPropExposureCompensation, "+1 1/3", 0x0B},
      {kPropExposureCompensation, "-0.7", 0xFB},
      {kPropExposureCompensation, "-2", 0xF0},
      {kPropExposureCompensation, "0", 0x00},
      // named values of both vocabularies
      {kPropAEMode, "Manual", 3},
      {kPropAEMode, "M", 3},
      {kPropAEMode, "AV", 2},
      {kPropAEMode, "A", 2},
      {kPropWhiteBalance, "Daylight", 1},
      {kPropWhiteBalance, "Automatic", 0},
      {kPropWhiteBalance, "Shadow", 8},
      {kPropWhiteBalance, "Shade", 8},
      {kPropImageQuality, "Large Fine JPEG", 0x0013FF0F},
      {kPropImageQuality, "JPEG Fine", 0x0013FF0F},
      {kPropImageQuality, "RAW + Large Fine JPEG", 0x00640013},
      {kPropDriveMode, "Single", 0},
      {kPropDriveMode, "Timer 2 sec", 17},
      {kPropDriveMode, "Burst", 1},
      {kPropAFMode, "One Shot", 0},
      {kPropAFMode, "AI Servo", 1},
      {kPropAFMode, "AF-C", 1},
      {kPropAFMode, "Manual", 3},
  };
  for (const auto& c : cases) {
    const SettingRow& row = Row(c.property);
    EXPECT_EQ(CodeOfText(row, QString::fromUtf8(c.text)), c.code) << c.text;
    // And back: among the camera's choices the code finds this text.
    const QStringList choices{QStringLiteral("Unknown 7"), QString::fromUtf8(c.text)};
    EXPECT_EQ(ChoiceForCode(row, c.code, choices), QString::fromUtf8(c.text)) << c.text;
  }
}

// A camera's whole list lands on the wrapper's own codes, in order, each a
// code its table knows exactly (no value off Canon's grid).
TEST(GphotoVocabulary, WholeListsLandOnTheWrappersCodes) {
  auto check = [](uint32_t property, const QStringList& texts, auto roundTrip) {
    const SettingRow& row = Row(property);
    const QList<int32_t> codes = CodesOfChoices(row, texts);
    ASSERT_EQ(codes.size(), texts.size()) << property;
    for (int i = 0; i < codes.size(); ++i) {
      EXPECT_EQ(roundTrip(codes[i]), codes[i]) << texts[i].toStdString();
      if (i > 0) {
        EXPECT_NE(codes[i], codes[i - 1]) << texts[i].toStdString();
      }
    }
  };
  check(kPropTv,
        QString("30 25 20 15 13 10 8 6 5 4 3.2 2.5 2 1.6 1.3 1 0.8 0.6 0.5 0.4 0.3 1/4 1/5 1/6 1/8 1/10 1/13 1/15 "
                "1/20 1/25 1/30 1/40 1/50 1/60 1/80 1/100 1/125 1/160 1/200 1/250 1/320 1/400 1/500 1/640 1/800 "
                "1/1000 1/1250 1/1600 1/2000 1/2500 1/3200 1/4000 1/5000 1/6400 1/8000")
            .split(' '),
        [](int32_t c) { return RemoteFormatToEdsTv(EdsTvToRemoteFormat(c)); });
  check(kPropAv,
        QString("f/1 f/1.1 f/1.2 f/1.4 f/1.6 f/1.8 f/2 f/2.2 f/2.5 f/2.8 f/3.2 f/3.5 f/4 f/4.5 f/5 f/5.6 f/6.3 "
                "f/7.1 f/8 f/9 f/10 f/11 f/13 f/14 f/16 f/18 f/20 f/22 f/25 f/29 f/32")
            .split(' '),
        [](int32_t c) { return RemoteFormatToCanonAv(CanonAvToRemoteFormat(c)); });
  check(kPropISO,
        QString("Auto 50 64 80 100 125 160 200 250 320 400 500 640 800 1000 1250 1600 2000 2500 3200 6400 12800 "
                "25600 51200 102400")
            .split(' '),
        [](int32_t c) { return RemoteFormatToEdsISO(EdsISOToRemoteFormat(c)); });
  check(kPropExposureCompensation,
        QString("-3 -2.7 -2.3 -2 -1.7 -1.3 -1 -0.7 -0.3 0 0.3 0.7 1 1.3 1.7 2 2.3 2.7 3").split(' '),
        [](int32_t c) { return RemoteFormatToEdsExposureComp(EdsExposureCompToRemoteFormat(c)); });
  // Named values: every code of the table is one the wrapper reads.
  for (const SettingRow& row : SettingTable())
    for (const NamedValue& v : row.values) {
      bool known = false;
      switch (row.property) {
        case kPropAEMode:
          known = Ord(EdsAEModeToRemoteFormat(v.code)) != 0;
          break;
        case kPropWhiteBalance:
          known = Ord(EdsWhiteBalanceToRemoteFormat(v.code)) != 0;
          break;
        case kPropDriveMode:
          known = Ord(EdsDriveModeToRemoteFormat(v.code)) != 0 || v.code >= 0x13;  // silent modes: camera-only
          break;
        case kPropAFMode:
          known = Ord(EdsAFModeToRemoteFormat(v.code)) != 0;
          break;
        case kPropImageQuality:
          known = EdsImageQualityToRemoteFormat(static_cast<uint32_t>(v.code), true).CompQuality !=
                  RemoteFormatQualityType::RemoteFormatQualityNotUsed;
          break;
      }
      EXPECT_TRUE(known) << v.text;
    }
}

// libgphoto2 2.5.30's own EOS texts, entry by entry, land on the codes the
// wrapper reads and writes.
TEST(GphotoVocabulary, LibgphotosEosTextsGiveTheWrappersCodes) {
  const struct {
    uint32_t property;
    const char* text;
    int32_t code;
  } cases[] = {
      {kPropAEMode, "P", 0},
      {kPropAEMode, "TV", 1},
      {kPropAEMode, "AV", 2},
      {kPropAEMode, "Manual", 3},
      {kPropAEMode, "Bulb", 4},
      {kPropAEMode, "A_DEP", 5},
      {kPropAEMode, "DEP", 6},
      {kPropAEMode, "Green", 9},
      {kPropAEMode, "Night Portrait", 10},
      {kPropAEMode, "Sports", 11},
      {kPropAEMode, "Portrait", 12},
      {kPropAEMode, "Landscape", 13},
      {kPropAEMode, "Closeup", 14},
      {kPropAEMode, "Flash Off", 15},
      {kPropAEMode, "Creative Auto", 0x13},
      {kPropAEMode, "Auto", 0x16},
      {kPropAEMode, "Handheld Night Scene", 0x17},
      {kPropAEMode, "HDR Backlight Control", 0x18},
      {kPropAEMode, "SCN", 0x19},
      {kPropAEMode, "Food", 0x1B},
      {kPropWhiteBalance, "Auto", 0},
      {kPropWhiteBalance, "Daylight", 1},
      {kPropWhiteBalance, "Cloudy", 2},
      {kPropWhiteBalance, "Tungsten", 3},
      {kPropWhiteBalance, "Fluorescent", 4},
      {kPropWhiteBalance, "Flash", 5},
      {kPropWhiteBalance, "Manual", 6},
      {kPropWhiteBalance, "Shadow", 8},
      {kPropWhiteBalance, "Color Temperature", 9},
      {kPropWhiteBalance, "Custom Whitebalance: PC-1", 10},
      {kPropWhiteBalance, "Custom Whitebalance: PC-2", 11},
      {kPropWhiteBalance, "Custom Whitebalance: PC-3", 12},
      {kPropDriveMode, "Single", 0},
      {kPropDriveMode, "Continuous", 1},
      {kPropDriveMode, "Video", 2},
      {kPropDriveMode, "Continuous high speed", 4},
      {kPropDriveMode, "Continuous low speed", 5},
      {kPropDriveMode, "Timer 10 sec", 16},
      {kPropDriveMode, "Timer 2 sec", 17},
      {kPropAFMode, "One Shot", 0},
      {kPropAFMode, "AI Servo", 1},
      {kPropAFMode, "AI Focus", 2},
      {kPropAFMode, "Manual", 3},
      {kPropImageQuality, "Large Fine JPEG", 0x0013FF0F},
      {kPropImageQuality, "Large Normal JPEG", 0x0012FF0F},
      {kPropImageQuality, "Medium Fine JPEG", 0x0113FF0F},
      {kPropImageQuality, "Medium Normal JPEG", 0x0112FF0F},
      {kPropImageQuality, "Small Fine JPEG", 0x0213FF0F},
      {kPropImageQuality, "Small Normal JPEG", 0x0212FF0F},
      {kPropImageQuality, "RAW", 0x00640F0F},
      {kPropImageQuality, "RAW + Large Fine JPEG", 0x00640013},
      {kPropImageQuality, "RAW + Medium Normal JPEG", 0x00640112},
      {kPropImageQuality, "RAW + Small Fine JPEG", 0x00640213},
  };
  for (const auto& c : cases) {
    const SettingRow& row = Row(c.property);
    EXPECT_EQ(CodeOfText(row, QString::fromUtf8(c.text)), c.code) << c.text;
    switch (c.property) {
      case kPropAEMode:
        EXPECT_EQ(RemoteFormatToEdsAEMode(EdsAEModeToRemoteFormat(c.code)), c.code) << c.text;
        break;
      case kPropWhiteBalance:
        EXPECT_EQ(RemoteFormatToEdsWhiteBalance(EdsWhiteBalanceToRemoteFormat(c.code)), c.code) << c.text;
        break;
      case kPropDriveMode:
        // Single has no code of its own out of the wrapper: it writes 0.
        EXPECT_EQ(RemoteFormatToEdsDriveMode(EdsDriveModeToRemoteFormat(c.code)), c.code) << c.text;
        break;
      case kPropAFMode:
        EXPECT_EQ(RemoteFormatToEdsAFMode(EdsAFModeToRemoteFormat(c.code)), c.code) << c.text;
        break;
      case kPropImageQuality: {
        // What the wrapper writes for a newer camera is the text's code.
        const EdsImageQualityFields f = EdsImageQualityToRemoteFormat(static_cast<uint32_t>(c.code), true);
        EXPECT_EQ(
            RemoteFormatToEdsImageQuality(f.CompQuality, f.CompQualityPic2RAW, f.ImageSize, f.ImageSizePic2RAW, true),
            static_cast<uint32_t>(c.code))
            << c.text;
        break;
      }
    }
  }
}

// An EOS body's image formats in libgphoto2's older naming (2.5.30) and in
// the newer one (2.5.32 on: each picture's short name, "c" for the normal
// compression, joined by " + ") are the same codes, written back as the
// camera's own text; formats the wrapper has no field for are none.
TEST(GphotoVocabulary, ImageFormatsAreReadByMeaningInEitherNaming) {
  const SettingRow& row = Row(kPropImageQuality);
  const struct {
    const char* older;
    const char* newer;
    int32_t code;
  } cases[] = {
      {"Large Fine JPEG", "L", 0x0013FF0F},
      {"Large Normal JPEG", "cL", 0x0012FF0F},
      {"Medium Fine JPEG", "M", 0x0113FF0F},
      {"Medium Normal JPEG", "cM", 0x0112FF0F},
      {"Small Fine JPEG", "S", 0x0213FF0F},
      {"Small Normal JPEG", "cS", 0x0212FF0F},
      {"RAW", "RAW", 0x00640F0F},
      {"RAW + Large Fine JPEG", "RAW + L", 0x00640013},
      {"RAW + Large Normal JPEG", "RAW + cL", 0x00640012},
      {"RAW + Medium Fine JPEG", "RAW + M", 0x00640113},
      {"RAW + Medium Normal JPEG", "RAW + cM", 0x00640112},
      {"RAW + Small Fine JPEG", "RAW + S", 0x00640213},
      {"RAW + Small Normal JPEG", "RAW + cS", 0x00640212},
      {nullptr, "M1", 0x0513FF0F},
      {nullptr, "cM2", 0x0612FF0F},
      {nullptr, "RAW + cM1", 0x00640512},
  };
  QStringList older, newer;
  QList<int32_t> codes;
  for (const auto& c : cases) {
    for (const char* text : {c.older, c.newer}) {
      if (!text) continue;
      EXPECT_EQ(CodeOfText(row, QString::fromUtf8(text)), c.code) << text;
      // What the wrapper writes for it is that code.
      const EdsImageQualityFields f = EdsImageQualityToRemoteFormat(static_cast<uint32_t>(c.code), true);
      EXPECT_EQ(
          RemoteFormatToEdsImageQuality(f.CompQuality, f.CompQualityPic2RAW, f.ImageSize, f.ImageSizePic2RAW, true),
          static_cast<uint32_t>(c.code))
          << text;
    }
    if (c.older) older << QString::fromUtf8(c.older);
    newer << QString::fromUtf8(c.newer);
    codes << c.code;
  }
  // Whole lists: the same codes from either naming, and each written back as
  // the camera's own text.
  EXPECT_EQ(CodesOfChoices(row, newer), codes);
  for (const auto& c : cases) {
    EXPECT_EQ(ChoiceForCode(row, c.code, newer), QString::fromUtf8(c.newer)) << c.newer;
    if (c.older) EXPECT_EQ(ChoiceForCode(row, c.code, older), QString::fromUtf8(c.older)) << c.older;
  }
  for (const char* text : {"mRAW", "sRAW + L", "cRAW + cS", "RAW + RAW", "L + M", "S2", "cS3", "CL", "l", "0x5c",
                           "RAW + L + M", "RAW +", "Large", "Medium 1 + RAW", "Large Fine"})
    EXPECT_EQ(CodeOfText(row, QString::fromUtf8(text)), std::nullopt) << text;
  // S1 is what the older naming calls "Small Fine JPEG"; a generic camera's
  // names stay.
  EXPECT_EQ(CodeOfText(row, u"S1"), 0x0213FF0F);
  EXPECT_EQ(CodeOfText(row, u"NEF+JPEG Fine"), 0x00640013);
}

// A half-stop camera's lists land on the half-stop codes; the same texts on a
// third-stop camera keep the thirds.
TEST(GphotoVocabulary, HalfStopListsLandOnHalfStopCodes) {
  auto codes = [](uint32_t property, const char* texts) {
    const QStringList list = QString::fromUtf8(texts).split(u' ');
    EXPECT_EQ(GridOf(Row(property), list), Grid::Halves) << texts;
    return CodesOfChoices(Row(property), list);
  };
  EXPECT_EQ(codes(kPropAv, "1.4 1.8 2 2.5 2.8 3.5 4 4.5 5.6 6.7 8 9.5 11 13 16"),
            (QList<int32_t>{0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C, 0x40, 0x44, 0x48}));
  EXPECT_EQ(codes(kPropTv,
                  "1 0.7 0.5 0.3 1/4 1/6 1/8 1/10 1/15 1/20 1/30 1/45 1/60 1/90 1/125 1/180 1/250 1/350 1/500 "
                  "1/750 1/1000 1/1500 1/2000 1/3000 1/4000 1/6000 1/8000"),
            (QList<int32_t>{0x38, 0x3C, 0x40, 0x44, 0x48, 0x4C, 0x50, 0x54, 0x58, 0x5C, 0x60, 0x64, 0x68, 0x6C,
                            0x70, 0x74, 0x78, 0x7C, 0x80, 0x84, 0x88, 0x8C, 0x90, 0x94, 0x98, 0x9C, 0xA0}));
  EXPECT_EQ(codes(kPropExposureCompensation, "-2 -1.5 -1 -0.5 0 0.5 1 1.5 2"),
            (QList<int32_t>{0xF0, 0xF4, 0xF8, 0xFC, 0x00, 0x04, 0x08, 0x0C, 0x10}));
  // Writing a half-stop code finds the camera's own text.
  const QStringList halves = QString("1.2 1.4 1.8 2 2.5 2.8").split(u' ');
  EXPECT_EQ(ChoiceForCode(Row(kPropAv), 0x0C, halves), QStringLiteral("1.2"));
  const QStringList thirds = QString("1 1.1 1.2 1.4 1.6 1.8 2").split(u' ');
  EXPECT_EQ(GridOf(Row(kPropAv), thirds), Grid::Thirds);
  EXPECT_EQ(ChoiceForCode(Row(kPropAv), 0x0D, thirds), QStringLiteral("1.2"));
  // A list too short to tell keeps the thirds.
  EXPECT_EQ(GridOf(Row(kPropAv), {QStringLiteral("4"), QStringLiteral("4.5")}), Grid::Thirds);
}

// What the wrapper writes for a half-stop body's values (the third stops
// whose ranges hold them) finds the camera's own text; a half-stop exposure
// compensation reads as a third stop the wrapper's table knows; lists too
// short to count tell by a value only a half stop has.
TEST(GphotoVocabulary, HalfStopBodiesTakeWhatTheWrapperWrites) {
  auto list = [](const char* texts) { return QString::fromUtf8(texts).split(u' '); };
  const struct {
    uint32_t property;
    const char* choices;
    int32_t written;
    const char* chosen;
  } writes[] = {
      {kPropAv, "4 4.5 5.6 6.7 8 9.5 11", 0x33, "6.7"},  // f/6.3 in the wrapper's list
      {kPropAv, "4 4.5 5.6 6.7 8 9.5 11", 0x2B, "4.5"},
      {kPropAv, "4 4.5 5.6 6.7 8 9.5 11", 0x3B, "9.5"},
      {kPropAv, "4 4.5 5.6 6.7 8 9.5 11", 0x38, "8"},
      {kPropAv, "1.2 1.4 1.8 2 2.5 2.8", 0x0B, "1.2"},  // 0x0C reads as f/1.1
      {kPropAv, "4 4.5 5.6 6.7 8 9.5 11", 0x35, ""},    // f/7.1: no value of the camera reads so
      // A lens opening at f/6.3: its f/6.7 reads as the free third stop above, f/7.1.
      {kPropAv, "6.3 6.7 8 9.5 11 13 16 19 22", 0x33, "6.3"},
      {kPropAv, "6.3 6.7 8 9.5 11 13 16 19 22", 0x35, "6.7"},
      {kPropAv, "5 5.6 6.7 8 9.5 11", 0x2D, "5"},
      {kPropAv, "5 5.6 6.7 8 9.5 11", 0x2B, ""},
      {kPropTv, "1/30 1/45 1/60 1/90 1/125 1/180 1/250", 0x6B, "1/90"},
      {kPropTv, "1/30 1/45 1/60 1/90 1/125 1/180 1/250", 0x68, "1/60"},
      {kPropExposureCompensation, "-1.5 -1 -0.5 0 0.5 1 1.5", 0x03, "0.5"},
      {kPropExposureCompensation, "-1.5 -1 -0.5 0 0.5 1 1.5", 0xFD, "-0.5"},
      {kPropExposureCompensation, "-1.5 -1 -0.5 0 0.5 1 1.5", 0x0B, "1.5"},
      {kPropExposureCompensation, "-1.5 -1 -0.5 0 0.5 1 1.5", 0xF5, "-1.5"},
      {kPropExposureCompensation, "-1.5 -1 -0.5 0 0.5 1 1.5", 0x05, ""},
  };
  for (const auto& w : writes)
    EXPECT_EQ(ChoiceForCode(Row(w.property), w.written, list(w.choices)), QString::fromUtf8(w.chosen))
        << w.choices << " " << w.written;

  // Every half-stop compensation reads as a value of the wrapper's table.
  const SettingRow& ev = Row(kPropExposureCompensation);
  const QList<int32_t> own = CodesOfChoices(ev, list("-1.5 -1 -0.5 0 0.5 1 1.5"));
  EXPECT_EQ(own, (QList<int32_t>{0xF4, 0xF8, 0xFC, 0x00, 0x04, 0x08, 0x0C}));
  const std::vector<int32_t> read = ThirdStopsOf(StopScale::ExposureCompensation, {own.begin(), own.end()});
  EXPECT_EQ(read, (std::vector<int32_t>{0xF5, 0xF8, 0xFD, 0x00, 0x03, 0x08, 0x0B}));
  for (int32_t code : read) EXPECT_NE(EdsExposureCompToRemoteFormat(code), RemoteFormatExposureCompType{}) << code;
  // A lens's own third stops on a half-stop body keep their codes, and every
  // value reads as a third stop of its own.
  const QList<int32_t> lens = CodesOfChoices(Row(kPropAv), list("6.3 6.7 8 9.5 11 13 16 19 22"));
  EXPECT_EQ(lens, (QList<int32_t>{0x33, 0x34, 0x38, 0x3C, 0x40, 0x44, 0x48, 0x4C, 0x50}));
  EXPECT_EQ(ThirdStopsOf(StopScale::Aperture, {lens.begin(), lens.end()}),
            (std::vector<int32_t>{0x33, 0x35, 0x38, 0x3B, 0x40, 0x43, 0x48, 0x4B, 0x50}));
  EXPECT_EQ(CodesOfChoices(Row(kPropAv), list("5 5.6 6.7 8 9.5 11")),
            (QList<int32_t>{0x2D, 0x30, 0x34, 0x38, 0x3C, 0x40}));

  const struct {
    uint32_t property;
    const char* choices;
    Grid grid;
  } shortLists[] = {
      {kPropAv, "8 9.5", Grid::Halves},
      {kPropAv, "5.6 6.7", Grid::Halves},
      {kPropAv, "5.6 6.3", Grid::Thirds},
      {kPropAv, "4 4.5", Grid::Thirds},  // 4.5 is printed on both
      {kPropAv, "1.2 1.4", Grid::Thirds},
      {kPropTv, "1/60 1/90", Grid::Halves},
      {kPropExposureCompensation, "0 0.5", Grid::Halves},
      {kPropExposureCompensation, "0 0.3", Grid::Thirds},
  };
  for (const auto& l : shortLists) EXPECT_EQ(GridOf(Row(l.property), list(l.choices)), l.grid) << l.choices;
  EXPECT_EQ(CodesOfChoices(Row(kPropAv), list("5.6 6.7")), (QList<int32_t>{0x30, 0x34}));
}

// The presses of the remote release by meaning, in libgphoto2's older
// naming (2.5.30) and its newer one (2.5.34), where "Release Full" lets go
// of the full press alone.
TEST(GphotoVocabulary, RemoteReleasePressesAreFoundInEitherNaming) {
  const QStringList older = QString(
                                "None|Press Half|Press Full|Release Half|Release Full|Immediate|Press 1|Press 2|"
                                "Press 3|Release 1|Release 2|Release 3")
                                .split(u'|');
  const QStringList newer =
      QString("None|Press Half AF|Press Full AF|Press Half MF|Press Full MF|Release Half|Release Full|Release")
          .split(u'|');
  const QStringList neither = QString("None|Half|Full|Off").split(u'|');
  const struct {
    Press press;
    const char* inOlder;
    const char* inNewer;
  } cases[] = {
      {Press::HalfAF, "Press 1", "Press Half AF"},        {Press::HalfMF, "Press Half", "Press Half MF"},
      {Press::FullAF, "Press 3", "Press Full AF"},        {Press::FullMF, "Press Full", "Press Full MF"},
      {Press::LetGoHalf, "Release Half", "Release Half"}, {Press::LetGoAll, "Release Full", "Release"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PressChoice(older, c.press), QLatin1String(c.inOlder)) << c.inOlder;
    EXPECT_EQ(PressChoice(newer, c.press), QLatin1String(c.inNewer)) << c.inNewer;
    EXPECT_EQ(PressChoice(neither, c.press), QString()) << c.inOlder;
    EXPECT_EQ(PressChoice({}, c.press), QString()) << c.inOlder;
  }
  // Refusals say what happened and what to do, in Russian.
  for (int r : {GP_ERROR_NOT_SUPPORTED, GP_ERROR, GP_ERROR_CAMERA_BUSY})
    EXPECT_TRUE(PressRefusedMessage(r).startsWith(QStringLiteral("Камера не приняла нажатие кнопки спуска"))) << r;
  EXPECT_NE(PressRefusedMessage(GP_ERROR), PressRefusedMessage(GP_ERROR_NOT_SUPPORTED));
}

TEST(GphotoVocabulary, TextsThatStateNoValueAreRefused) {
  for (const char* text : {"", " ", "f/", "1/0", "abc", "Unknown 7", "1e309", "--1", "1/125/2", "nan", "inf", "1 1",
                           "0x10", "99999999999999999999999999", "+"})
    EXPECT_EQ(ParseSettingNumber(QString::fromUtf8(text)), std::nullopt) << text;
  // Numbers out of a property's range are none of its codes.
  EXPECT_EQ(CodeOfText(Row(kPropAv), u"f/0.5"), std::nullopt);
  EXPECT_EQ(CodeOfText(Row(kPropTv), u"60"), std::nullopt);
  EXPECT_EQ(CodeOfText(Row(kPropExposureCompensation), u"+9"), std::nullopt);
  EXPECT_EQ(CodeOfText(Row(kPropWhiteBalance), u"Daylight 2"), std::nullopt);
  // A code the camera offers no choice for finds none.
  EXPECT_EQ(ChoiceForCode(Row(kPropAv), 0x30, {QStringLiteral("f/4"), QStringLiteral("f/8")}), QString());
  EXPECT_EQ(RowOf(kPropOwnerName), nullptr);
}

TEST(GphotoVocabulary, BatteryTextsGiveTheLevelsTheWrapperReads) {
  const struct {
    const char* text;
    uint32_t code;
  } cases[] = {{"100%", 80}, {"50%", 80},  {"49%", 49}, {"20 %", 49}, {"5%", 9}, {"Full", 80},
               {"Low", 9},   {"AC", 0xFF}, {"", 0},     {"150%", 0},  {"n/a", 0}};
  for (const auto& c : cases) EXPECT_EQ(BatteryCodeOfText(QString::fromUtf8(c.text)), c.code) << c.text;
}

// libgphoto2 tells a property a body changed as a text: the stepped ones
// by an EOS body's or a generic camera's code, in four hex digits (2.5.30,
// 2.5.31) or eight (2.5.32 on), with or without the values.
TEST(GphotoVocabulary, PropertyEventsNameTheSteppedProperties) {
  const struct {
    const char* text;
    std::optional<uint32_t> property;
  } rows[] = {
      {"PTP Property d101 changed", kPropAv},
      {"PTP Property D102 changed, \"Shutter Speed\" to \"1/125\"", kPropTv},
      {"PTP Property d104 changed", kPropExposureCompensation},
      {"PTP Property 5007 changed", kPropAv},
      {"PTP Property 5010 changed", kPropExposureCompensation},
      {"PTP Property 00005007 changed", kPropAv},
      {"PTP Property 0000500d changed, \"Exposure Time\" to \"0.0080s\"", kPropTv},
      {"PTP Property 00005010 changed", kPropExposureCompensation},
      {"PTP Property 0000D101 changed", kPropAv},
      {"PTP Property 00015007 changed", std::nullopt},   // another code
      {"PTP Property 005007 changed", std::nullopt},     // six digits
      {"PTP Property 000005007 changed", std::nullopt},  // nine
      {"PTP Property 00005007", std::nullopt},
      {"PTP Property 0x5007 changed", std::nullopt},
      {"PTP Property  5007 changed", std::nullopt},
      {"PTP Property d103 changed", std::nullopt},  // ISO: no list of stops
      {"PTP Property d101", std::nullopt},
      {"PTP Property xd10 changed", std::nullopt},
      {"PTP Event c18a, Param1 0000d101", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(SteppedPropertyOfEvent(QString::fromLatin1(row.text)), row.property) << row.text;
}

TEST(GphotoErrors, EveryResultHasTheSdkCodeAndAMessageSayingWhatToDo) {
  const struct {
    int gp;
    uint32_t eds;
    bool lost;
    const char* says;
  } cases[] = {
      {GP_ERROR_IO_USB_FIND, 0xC1, true, "кабель"},
      {GP_ERROR_IO, 0xC1, true, "кабель"},
      {GP_ERROR_IO_READ, 0xC1, true, "подключите"},
      {GP_ERROR_IO_USB_CLAIM, 0xC0, false, "gvfs"},
      {GP_ERROR_IO_LOCK, 0xC0, false, "другой программой"},
      {GP_ERROR_MODEL_NOT_FOUND, 0x80, false, "PTP"},
      {GP_ERROR_IO_INIT, 0x80, false, "plugdev"},
      {GP_ERROR_TIMEOUT, 0xF4, false, "вовремя"},
      {GP_ERROR_CAMERA_BUSY, 0x81, false, "повторите"},
      {GP_ERROR_NOT_SUPPORTED, 0x07, false, "не поддерживает"},
      {GP_ERROR_NO_SPACE, 0x84, false, "места"},
      {GP_ERROR_CORRUPTED_DATA, 0x2D, false, "libgphoto2"},
      {GP_ERROR, 0x02, false, "подключите"},
      {-12345, 0x02, false, "-12345"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EdsErrorOf(c.gp), c.eds) << c.gp;
    EXPECT_EQ(MeansConnectionLost(c.gp), c.lost) << c.gp;
    EXPECT_TRUE(UserMessageOf(c.gp).contains(QString::fromUtf8(c.says))) << c.gp;
  }
  EXPECT_EQ(EdsErrorOf(GP_OK), 0u);
  // Nobody answering at the open is a camera not found, not a link lost.
  EXPECT_EQ(EdsErrorOf(AsOpenFailure(GP_ERROR_IO)), 0x80u);
  EXPECT_EQ(AsOpenFailure(GP_ERROR_CAMERA_BUSY), GP_ERROR_CAMERA_BUSY);
  EXPECT_TRUE(UserMessageOf(GP_OK).isEmpty());
}

TEST(GphotoBackendThread, CallsFromManyThreadsRunOneAtATimeOnTheBackendThreadOnly) {
  std::atomic<int> inside{0}, overlaps{0}, idles{0};
  std::mutex idsLock;
  std::set<std::thread::id> ids;
  BackendThread thread([&] {
    ++idles;
    return std::chrono::milliseconds(20);
  });
  const auto caller = std::this_thread::get_id();
  std::vector<std::thread> callers;
  int done = 0;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        thread.Run([&] {
          if (inside++ != 0) ++overlaps;
          {
            std::lock_guard<std::mutex> lock(idsLock);
            ids.insert(std::this_thread::get_id());
          }
          std::this_thread::yield();
          ++done;
          --inside;
        });
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(done, 200);
  EXPECT_EQ(overlaps.load(), 0);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_NE(*ids.begin(), caller);

  // A task calling back (an event handler) runs at once instead of waiting for itself.
  bool nested = false;
  thread.Run([&] { thread.Run([&] { nested = thread.OnThread(); }); });
  EXPECT_TRUE(nested);
  EXPECT_FALSE(thread.OnThread());
  // Between tasks the idle step runs (events, live-view frames).
  const int before = idles.load();
  for (int i = 0; i < 12000 && idles.load() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(idles.load(), before);
}

TEST(GphotoBackendThread, TheIdleStepWaitsAsAskedAndAWakeOrATaskEndsTheWait) {
  std::atomic<int> idles{0};
  BackendThread thread([&] {
    ++idles;
    return std::chrono::milliseconds(60000);
  });
  auto waitForIdles = [&](int count) {
    for (int i = 0; i < 60000 && idles.load() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return idles.load();
  };
  EXPECT_EQ(waitForIdles(1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(idles.load(), 1) << "the step asked for a minute";
  thread.Wake();
  EXPECT_EQ(waitForIdles(2), 2);
  // A task is taken at once, not when the minute is over.
  const auto asked = std::chrono::steady_clock::now();
  bool ran = false;
  thread.Run([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
  EXPECT_EQ(waitForIdles(3), 3);
}

// A loopback port nobody listens on.
uint16_t ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The built backend itself, over the real libgphoto2: loaded when no
// scenario is set, it lists the PTP/IP camera it is given, and a camera that
// does not answer fails to open with an error, the SDK still usable.
class GphotoBackendLoadTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    qunsetenv("REMOTE_SIM_SCENARIO");
    saved_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(TempPath(QStringLiteral("home"))));  // libgphoto2 keeps its settings there
    paths_ =
        std::make_unique<idsnap::PathsOverride>(test::BuiltProgramDir(), TempPath(QStringLiteral("appdata")),
                                                TempPath(QStringLiteral("config")), TempPath(QStringLiteral("tmp")));
  }
  void TearDown() override {
    sdk::ResetLoadersForTests();
    paths_.reset();
    qunsetenv("IDSNAP_GPHOTO_PTPIP");
    qputenv("HOME", saved_);
    test::UseSimulatedBackends();
    TempDirTest::TearDown();
  }
  QByteArray saved_;
  std::unique_ptr<idsnap::PathsOverride> paths_;
};

TEST_F(GphotoBackendLoadTest, ListsThePtpIpCameraAndAnUnansweredOpenFailsCleanly) {
  const QByteArray address =
      "ptpip:127.0.0.1:" + QByteArray::number(ClosedPort()) + ":" + QByteArray::number(ClosedPort());
  qputenv("IDSNAP_GPHOTO_PTPIP", address);
  ASSERT_EQ(sdk::BackendPath(sdk::SdkKind::EDS), test::BuiltProgramDir() + QStringLiteral("/libEDSDK.so"));
  LoadEDSDK();
  ASSERT_EQ(REMOTE_EDS(EdsInitializeSDK)(), 0u);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EdsCameraListRef list = nullptr;
    ASSERT_EQ(REMOTE_EDS(EdsGetCameraList)(&list), 0u);
    EdsUInt32 count = 0;
    ASSERT_EQ(REMOTE_EDS(EdsGetChildCount)(list, &count), 0u);
    ASSERT_GE(count, 1u);
    EdsCameraRef camera = nullptr;
    ASSERT_EQ(REMOTE_EDS(EdsGetChildAtIndex)(list, static_cast<EdsInt32>(count - 1), &camera), 0u);
    EdsDeviceInfo info{};
    ASSERT_EQ(REMOTE_EDS(EdsGetDeviceInfo)(camera, &info), 0u);
    EXPECT_STREQ(info.szDeviceDescription, "PTP/IP Camera");
    EXPECT_EQ(QByteArray(info.szPortName), address);
    // Nobody answers: the open fails as a camera not found, and the camera can be tried again.
    EXPECT_EQ(REMOTE_EDS(EdsOpenSession)(camera), 0x80u) << attempt;
    // The error box says what to check, for this failure only and once.
    EXPECT_EQ(sdk::BackendAdviceFor(QStringLiteral("EdsOpenSession errorcode 0x000000C1, Communication disconnected")),
              QString());
    const QString advice =
        sdk::BackendAdviceFor(QStringLiteral("EdsOpenSession errorcode 0x00000080, Device not found"));
    EXPECT_TRUE(advice.contains(QStringLiteral("PTP")) && advice.contains(QStringLiteral("plugdev")))
        << advice.toStdString();
    EXPECT_EQ(sdk::BackendAdviceFor(QStringLiteral("EdsOpenSession errorcode 0x00000080, Device not found")),
              QString());
    EXPECT_EQ(REMOTE_EDS(EdsCloseSession)(camera), kErrSessionNotOpen);
    EdsUInt32 shots = 0;
    EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, kPropAvailableShots, 0, sizeof shots, &shots), kErrSessionNotOpen);
    EXPECT_EQ(REMOTE_EDS(EdsRelease)(camera), 0u);
    EXPECT_EQ(REMOTE_EDS(EdsRelease)(list), 0u);
  }
  EXPECT_EQ(REMOTE_EDS(EdsTerminateSDK)(), 0u);
}

}  // namespace
}  // namespace remote::gphoto
