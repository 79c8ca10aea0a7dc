/*
 * Checks the tables that turn the remote format's enumerations into camera codes for the Canon,
 * EOS SDK (the Eds functions), CD and PR kinds, and turn those codes back. Shutter speed and
 * aperture read a whole range of codes as one ordinal but write one exact code, so each written
 * code has to read back as the ordinal it came from. Each writer has its own marker for an ordinal
 * without a code, and the table-driven test uses that marker to tell mapped ordinals from unmapped
 * ones while it checks every pair. The image quality word packs two pictures into one 32-bit
 * value, with a layout that depends on the newer flag. The third-stop helpers are run at the very
 * top of the int32 range.
 */
#include "remote/code_tables.h"

#include <gtest/gtest.h>

#include <functional>

namespace remote {
namespace {

using Q = RemoteFormatQualityType;
using S = RemoteFormatSizeType;
using TV = RemoteFormatTVType;

// Reading takes each code to the ordinal whose range holds it. For example, 0x04 and 0x0F both
// read as ordinal 1, and 0x15 through 0x17 read as 4. A code below the table (0x03) reads as 0,
// and one above it (0xFF) reads as the last ordinal, 59. Writing gives the first code of the
// range, so 20 seconds writes 0x15, which reads back as 20 seconds.
TEST(CodeTablesTest, ShutterSpeedMapsRangesOnTheWayInAndExactCodesOut) {
  const struct {
    int32_t code;
    int ordinal;
  } in[] = {{0x03, 0}, {0x04, 1}, {0x0F, 1},  {0x10, 2},  {0x14, 3}, {0x15, 4},
            {0x16, 4}, {0x17, 4}, {0xA7, 58}, {0xA8, 59}, {0xFF, 59}};
  // The loop does not show which row failed, so the code is streamed in hex into the failure
  // message to name it.
  for (const auto& c : in) EXPECT_EQ(Ord(CanonTvToRemoteFormat(c.code)), c.ordinal) << std::hex << c.code;
  EXPECT_EQ(RemoteFormatToCanonTv(TV::RemoteFormatTV20sec), 0x15);
  EXPECT_EQ(CanonTvToRemoteFormat(RemoteFormatToCanonTv(TV::RemoteFormatTV20sec)), TV::RemoteFormatTV20sec);
  // NotUsed writes the marker 0xFFFF, and so does 60, the ordinal just past the last one that has
  // a code.
  EXPECT_EQ(RemoteFormatToCanonTv(TV::RemoteFormatTVNotUsed), 0xFFFF);
  EXPECT_EQ(RemoteFormatToCanonTv(static_cast<TV>(60)), 0xFFFF);

  // Bulb: the EOS SDK has codes 0x0C..0x0F of its own, the shared pair the range start.
  EXPECT_EQ(EdsTvToRemoteFormat(0x0C), TV::RemoteFormatTVBulb);
  // The Canon table writes Bulb as 0x04, the start of its range, yet still reads 0x0C as Bulb
  // because 0x0C lies inside that range.
  EXPECT_EQ(CanonTvToRemoteFormat(0x0C), TV::RemoteFormatTVBulb);
  EXPECT_EQ(EdsTvToRemoteFormat(0x0F), TV::RemoteFormatTVBulb);
  // The Eds reader gives 0x03 to NotUsed, whereas the Canon reader gives 0x03 ordinal 0.
  EXPECT_EQ(EdsTvToRemoteFormat(0x03), TV::RemoteFormatTVNotUsed);
  EXPECT_EQ(EdsTvToRemoteFormat(0x98), TV::RemoteFormatTV1_4000);
  EXPECT_EQ(RemoteFormatToEdsTv(TV::RemoteFormatTVBulb), 0x0C);
  EXPECT_EQ(RemoteFormatToCanonTv(TV::RemoteFormatTVBulb), 0x04);
  // The Eds and Canon tables need not share codes for the same ordinal, as Bulb's 0x0C against
  // 0x04 shows.
  EXPECT_EQ(RemoteFormatToEdsTv(TV::RemoteFormatTV1_125), 0x70);
}

// Aperture reads ranges the same way. 0x07, below the table, reads as ordinal 0 and 0x0A as 1.
// 0x0B already starts ordinal 2, so ordinal 1's range ends at 0x0A. 0x71 reads as the last
// ordinal, 40. AV8_0 writes 0x38, and NotUsed writes the marker 0xFFFF.
TEST(CodeTablesTest, ApertureMapsRanges) {
  EXPECT_EQ(Ord(CanonAvToRemoteFormat(0x07)), 0);
  EXPECT_EQ(Ord(CanonAvToRemoteFormat(0x0A)), 1);
  EXPECT_EQ(Ord(CanonAvToRemoteFormat(0x0B)), 2);
  EXPECT_EQ(Ord(CanonAvToRemoteFormat(0x71)), 40);
  EXPECT_EQ(RemoteFormatToCanonAv(RemoteFormatAVType::RemoteFormatAV8_0), 0x38);
  EXPECT_EQ(RemoteFormatToCanonAv(RemoteFormatAVType::RemoteFormatAVNotUsed), 0xFFFF);
}

// Each row packs the first picture into the high 16 bits and the second picture into the low 16.
// With newer set and no second picture, the low half is 0xFF0F for Fine Large and 0x0F0F for RAW.
// Older cameras leave the low half at 0x0000 and use a different high half for RAW (0x0024 against
// 0x0064). A second picture of Fine Large writes 0x0013, the same half that Fine Large writes as
// the first picture.
TEST(CodeTablesTest, QualityWordPacksTheExamples) {
  const struct {
    Q quality, pic2Quality;
    S size, pic2Size;
    bool newer;
    uint32_t word;
  } cases[] = {
      {Q::RemoteFormatQualityFine, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeLarge, S::RemoteFormatSizeNotUsed,
       true, 0x0013FF0F},
      {Q::RemoteFormatQualityFine, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeLarge, S::RemoteFormatSizeNotUsed,
       false, 0x00130000},
      {Q::RemoteFormatQualityRAW, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeNotUsed, S::RemoteFormatSizeNotUsed,
       true, 0x00640F0F},
      {Q::RemoteFormatQualityRAW, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeNotUsed, S::RemoteFormatSizeNotUsed,
       false, 0x00240000},
      {Q::RemoteFormatQualityRAW, Q::RemoteFormatQualityFine, S::RemoteFormatSizeNotUsed, S::RemoteFormatSizeLarge,
       true, 0x00640013},
      // A second size without a second quality still writes a second picture.
      {Q::RemoteFormatQualityRAW, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeNotUsed, S::RemoteFormatSizeLarge,
       true, 0x0064001F},
      // Economy and Medium3 have no nibble: the marker's low bits are packed.
      {Q::RemoteFormatQualityEconomy, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeMedium3,
       S::RemoteFormatSizeNotUsed, false, 0x0F1F0000},
  };
  // The expected word is printed in hex to name the failing row.
  for (const auto& c : cases)
    EXPECT_EQ(RemoteFormatToEdsImageQuality(c.quality, c.pic2Quality, c.size, c.pic2Size, c.newer), c.word)
        << std::hex << c.word;
}

// Unpacking needs the same newer flag that packing used. 0x0010FF0F reads as Superfine Large when
// newer is set; with newer cleared its quality reads as NotUsed, though its size still reads as
// Large. A low half of 0xFF0F reads as no second picture, so the second size stays
// default-constructed.
TEST(CodeTablesTest, QualityWordUnpacks) {
  using F = EdsImageQualityFields;
  EXPECT_EQ(EdsImageQualityToRemoteFormat(0x0010FF0F, true),
            (F{Q::RemoteFormatQualitySuperfine, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeLarge, {}}));
  EXPECT_EQ(EdsImageQualityToRemoteFormat(0x0010FF0F, false),
            (F{Q::RemoteFormatQualityNotUsed, Q::RemoteFormatQualityNotUsed, S::RemoteFormatSizeLarge, {}}));
  EXPECT_EQ(EdsImageQualityToRemoteFormat(0x00640013, true), (F{Q::RemoteFormatQualityRAW, Q::RemoteFormatQualityFine,
                                                                S::RemoteFormatSizeLarge, S::RemoteFormatSizeLarge}));
  EXPECT_EQ(EdsImageQualityToRemoteFormat(0x02150210, true),
            (F{Q::RemoteFormatQualitySuperfine, Q::RemoteFormatQualitySuperfine, S::RemoteFormatSizeSmall,
               S::RemoteFormatSizeSmall}));
  // This is the counterpart of the older RAW packing row: 0x00240000 read with newer cleared gives
  // RAW.
  EXPECT_EQ(EdsImageQualityToRemoteFormat(0x00240000, false).CompQuality, Q::RemoteFormatQualityRAW);
}

// Each writer has its own value for an ordinal without a code, and some of these values are also
// real codes. EOS drive mode writes SingleFrame as 0, which is also its marker. EOS white balance
// writes Custom as -10, Vivid writes the EOS photo-effect marker 99, and SCN writes the CD
// shooting-mode marker 0x0FFF. The round-trip test below therefore counts all four of these as
// unmapped.
TEST(CodeTablesTest, MarkersDifferPerFunction) {
  EXPECT_EQ(RemoteFormatToCDImageSize(S::RemoteFormatSizeNotUsed), 0x0FFF);
  EXPECT_EQ(RemoteFormatToCDWhiteBalance(RemoteFormatWBType::RemoteFormatWBNotUsed), 0x7FFF);
  EXPECT_EQ(RemoteFormatToEdsWhiteBalance(RemoteFormatWBType::RemoteFormatWBCustom), -10);
  EXPECT_EQ(RemoteFormatToEdsPhotoEffect(RemoteFormatPhotoEffectType::RemoteFormatPhotoEffectVivid), 99);
  EXPECT_EQ(RemoteFormatToCDQuality(Q::RemoteFormatQualityNotUsed), -1);
  EXPECT_EQ(RemoteFormatToPRQuality(Q::RemoteFormatQualityNotUsed), 255);
  EXPECT_EQ(RemoteFormatToCDLevel(RemoteFormatLevelType::RemoteFormatLevelNotUsed), 127);
  EXPECT_EQ(RemoteFormatToCDShootingMode(RemoteFormatShootingModeType::RemoteFormatShootingModeSCN), 0x0FFF);
  EXPECT_EQ(RemoteFormatToPRImageSize(S::RemoteFormatSizeMedium), 255);  // no PR code
  EXPECT_EQ(RemoteFormatToCDPhotoEffect(RemoteFormatPhotoEffectType::RemoteFormatPhotoEffectVivid), -1);
  EXPECT_EQ(RemoteFormatToEdsDriveMode(RemoteFormatDriveModeType::RemoteFormatDriveModeSingleFrame), 0);
  EXPECT_EQ(RemoteFormatToPRSelfTimer(RemoteFormatDriveModeType::RemoteFormatDriveModeContinous), -1);
  // NotUsed writes 0, which is the PR AF point table's marker, so that pair skips it.
  EXPECT_EQ(RemoteFormatToPRAFPoint(RemoteFormatAFFocusingPointType::RemoteFormatAFFocusingPointNotUsed), 0);
}

// Several readers map more than one code to the same ordinal. The round trip therefore holds only
// from ordinal to code and back to ordinal: 14 reads as Fluorescent Light, but Fluorescent Light
// writes 7.
TEST(CodeTablesTest, NonBijectivePairsAsWritten) {
  // PR white balance: two codes read as Fluorescent Light, one is written.
  EXPECT_EQ(PRWhiteBalanceToRemoteFormat(14), RemoteFormatWBType::RemoteFormatWBFluorescentLight);
  EXPECT_EQ(PRWhiteBalanceToRemoteFormat(7), RemoteFormatWBType::RemoteFormatWBFluorescentLight);
  EXPECT_EQ(RemoteFormatToPRWhiteBalance(RemoteFormatWBType::RemoteFormatWBFluorescentLight), 7);
  EXPECT_EQ(RemoteFormatToPRWhiteBalance(RemoteFormatWBType::RemoteFormatWBCustom), 10);
  // AF light, beep: Off is 0 on the camera.
  EXPECT_EQ(PRAFLightToRemoteFormat(0), RemoteFormatAFLightType::RemoteFormatAFLightOff);
  EXPECT_EQ(RemoteFormatToPRAFLight(RemoteFormatAFLightType::RemoteFormatAFLightOff), 0);
  // AF light NotUsed writes 0, the same as Off. CD beep NotUsed instead writes -1, its marker,
  // which keeps it apart from Off.
  EXPECT_EQ(RemoteFormatToPRAFLight(RemoteFormatAFLightType::RemoteFormatAFLightNotUsed), 0);
  EXPECT_EQ(RemoteFormatToCDBeep(RemoteFormatBeepType::RemoteFormatBeepOff), 0);
  EXPECT_EQ(RemoteFormatToCDBeep(RemoteFormatBeepType::RemoteFormatBeepNotUsed), -1);
  // CD sharpness runs opposite to contrast.
  EXPECT_EQ(CDSharpnessToRemoteFormat(-1), RemoteFormatLevelType::RemoteFormatLevelHigh);
  EXPECT_EQ(CDLevelToRemoteFormat(-1), RemoteFormatLevelType::RemoteFormatLevelLow);
  // EOS live view and picture style.
  EXPECT_EQ(RemoteFormatToEdsDriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensNear1), 1);
  // NotUsed writes 1, the same code as Near1, while Far3 writes 0x8003.
  EXPECT_EQ(RemoteFormatToEdsDriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensNotUsed), 1);
  EXPECT_EQ(RemoteFormatToEdsDriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensFar3), 0x8003);
  EXPECT_EQ(EdsEvfAFModeToRemoteFormat(0), RemoteViewFinderAFModeType::RemoteViewFinderAFModeQuick);
  EXPECT_EQ(EdsEvfAFModeToRemoteFormat(3), RemoteViewFinderAFModeType::RemoteViewFinderAFModeLiveMulti);
  EXPECT_EQ(RemoteFormatToEdsEvfZoom(RemoteViewFinderZoomType::RemoteViewFinderZoomFit), 1);
  EXPECT_EQ(RemoteFormatToEdsEvfZoom(RemoteViewFinderZoomType::RemoteViewFinderZoomx10), 10);
  EXPECT_EQ(RemoteFormatToEdsShutterButton(RemoteShutterButtonType::RemoteShutterButtonCompletelyPressed), 3);
  // A half press without AF writes 0x10001, unlike the full press, which writes 3.
  EXPECT_EQ(RemoteFormatToEdsShutterButton(RemoteShutterButtonType::RemoteShutterButtonHalfPressedNonAF), 0x10001);
  EXPECT_EQ(EdsPictureStyleToRemoteFormat(0x81), PictureStyleNumberType::PictureStyleStandard);
  // Two different picture-style codes, 0x81 and 0x99, both read as Standard.
  EXPECT_EQ(EdsPictureStyleToRemoteFormat(0x99), PictureStyleNumberType::PictureStyleStandard);
  EXPECT_EQ(PRSelfTimerToRemoteFormat(20), RemoteFormatDriveModeType::RemoteFormatDriveMode2SecSelfTimer);
  // 0xD8 reads as 500Minus and 0x28 as 500Plus.
  EXPECT_EQ(EdsExposureCompToRemoteFormat(0xD8), RemoteFormatExposureCompType::RemoteFormatExposureComp500Minus);
  EXPECT_EQ(EdsExposureCompToRemoteFormat(0x28), RemoteFormatExposureCompType::RemoteFormatExposureComp500Plus);
  // EOS photo effect 3 has no ordinal, so it reads as NotUsed.
  EXPECT_EQ(EdsPhotoEffectToRemoteFormat(3), RemoteFormatPhotoEffectType::RemoteFormatPhotoEffectNotUsed);
}

// Every pair of functions: each ordinal written comes back as itself, and
// the number of ordinals with a code is the table's size.
struct PairCase {
  // The writer's name, used in failure messages.
  const char* name;
  // The number of enumerators, taken from EnumCount; the test tries ordinals 0 through count-1.
  int count;
  // The writer's value for an ordinal that has no code; ordinals that produce it are skipped
  // instead of round-tripped.
  int32_t marker;
  // How many ordinals must write a code other than the marker.
  int mapped;
  // The writer and reader wrapped to take and return plain ints, so pairs over different
  // enumerations fit in one array.
  std::function<int32_t(int)> to;
  std::function<int(int32_t)> from;
};

// The macro stringizes the writer's name and casts between the int ordinal and the enumeration E
// on both sides, which is why From's result goes through static_cast<int>.
#define PAIR(From, To, E, marker, mapped)                                                                \
  PairCase {                                                                                             \
#To, EnumCount < E>(), marker, mapped,                                                               \
        [](int o) { return To(static_cast<E>(o)); }, [](int32_t c) { return static_cast<int>(From(c)); } \
  }

TEST(CodeTablesTest, EveryPairRoundTripsTheOrdinalsItWrites) {
  const PairCase cases[] = {
      PAIR(CDQualityToRemoteFormat, RemoteFormatToCDQuality, Q, -1, 5),
      PAIR(PRQualityToRemoteFormat, RemoteFormatToPRQuality, Q, 255, 5),
      PAIR(EdsQualityToRemoteFormat, RemoteFormatToEdsQuality, Q, 255, 4),
      PAIR(EdsImageSizeToRemoteFormat, RemoteFormatToEdsImageSize, S, 255, 5),
      PAIR(CDImageSizeToRemoteFormat, RemoteFormatToCDImageSize, S, 0x0FFF, 6),
      PAIR(PRImageSizeToRemoteFormat, RemoteFormatToPRImageSize, S, 255, 5),
      PAIR(CDShootingModeToRemoteFormat, RemoteFormatToCDShootingMode, RemoteFormatShootingModeType, 0x0FFF, 36),
      PAIR(PRShootingModeToRemoteFormat, RemoteFormatToPRShootingMode, RemoteFormatShootingModeType, 255, 34),
      PAIR(EdsAEModeToRemoteFormat, RemoteFormatToEdsAEMode, RemoteFormatShootingModeType, 255, 23),
      PAIR(PRDriveModeToRemoteFormat, RemoteFormatToPRDriveMode, RemoteFormatDriveModeType, 255, 4),
      PAIR(PRSelfTimerToRemoteFormat, RemoteFormatToPRSelfTimer, RemoteFormatDriveModeType, -1, 2),
      PAIR(EdsDriveModeToRemoteFormat, RemoteFormatToEdsDriveMode, RemoteFormatDriveModeType, 0, 6),
      PAIR(CanonAvToRemoteFormat, RemoteFormatToCanonAv, RemoteFormatAVType, 0xFFFF, 40),
      PAIR(CanonTvToRemoteFormat, RemoteFormatToCanonTv, TV, 0xFFFF, 59),
      PAIR(EdsTvToRemoteFormat, RemoteFormatToEdsTv, TV, 0xFFFF, 59),
      PAIR(CDExposureCompToRemoteFormat, RemoteFormatToCDExposureComp, RemoteFormatExposureCompType, 255, 13),
      PAIR(PRExposureCompToRemoteFormat, RemoteFormatToPRExposureComp, RemoteFormatExposureCompType, 255, 13),
      PAIR(EdsExposureCompToRemoteFormat, RemoteFormatToEdsExposureComp, RemoteFormatExposureCompType, 255, 31),
      PAIR(CDWhiteBalanceToRemoteFormat, RemoteFormatToCDWhiteBalance, RemoteFormatWBType, 0x7FFF, 16),
      PAIR(PRWhiteBalanceToRemoteFormat, RemoteFormatToPRWhiteBalance, RemoteFormatWBType, 255, 9),
      PAIR(EdsWhiteBalanceToRemoteFormat, RemoteFormatToEdsWhiteBalance, RemoteFormatWBType, -10, 12),
      PAIR(EdsAFModeToRemoteFormat, RemoteFormatToEdsAFMode, RemoteFormatAFModeType, -1, 4),
      PAIR(CDAFDistanceToRemoteFormat, RemoteFormatToCDAFDistance, RemoteFormatAFDistType, 255, 12),
      PAIR(PRAFDistanceToRemoteFormat, RemoteFormatToPRAFDistance, RemoteFormatAFDistType, 255, 8),
      PAIR(PRAFPointToRemoteFormat, RemoteFormatToPRAFPoint, RemoteFormatAFFocusingPointType, 0, 7),
      PAIR(CDFlashToRemoteFormat, RemoteFormatToCDFlash, RemoteFormatFlashType, 255, 7),
      PAIR(PRFlashToRemoteFormat, RemoteFormatToPRFlash, RemoteFormatFlashType, 255, 7),
      PAIR(CDFlashCompToRemoteFormat, RemoteFormatToCDFlashComp, RemoteFormatFlashCompType, 255, 13),
      PAIR(PRFlashCompToRemoteFormat, RemoteFormatToPRFlashComp, RemoteFormatFlashCompType, 255, 13),
      PAIR(EdsColorSpaceToRemoteFormat, RemoteFormatToEdsColorSpace, RemoteFormatColorSpaceType, -1, 2),
      PAIR(CDMeteringToRemoteFormat, RemoteFormatToCDMetering, RemoteFormatMLWeiType, 255, 6),
      PAIR(PRMeteringToRemoteFormat, RemoteFormatToPRMetering, RemoteFormatMLWeiType, 255, 6),
      PAIR(EdsMeteringToRemoteFormat, RemoteFormatToEdsMetering, RemoteFormatMLWeiType, -1, 4),
      PAIR(CDISOToRemoteFormat, RemoteFormatToCDISO, RemoteFormatISOType, 255, 20),
      PAIR(PRISOToRemoteFormat, RemoteFormatToPRISO, RemoteFormatISOType, 255, 20),
      PAIR(EdsISOToRemoteFormat, RemoteFormatToEdsISO, RemoteFormatISOType, 255, 25),
      PAIR(CDLevelToRemoteFormat, RemoteFormatToCDLevel, RemoteFormatLevelType, 127, 3),
      PAIR(CDSharpnessToRemoteFormat, RemoteFormatToCDSharpness, RemoteFormatLevelType, 127, 3),
      PAIR(PRLevelToRemoteFormat, RemoteFormatToPRLevel, RemoteFormatLevelType, 127, 3),
      PAIR(CDPhotoEffectToRemoteFormat, RemoteFormatToCDPhotoEffect, RemoteFormatPhotoEffectType, -1, 5),
      PAIR(PRPhotoEffectToRemoteFormat, RemoteFormatToPRPhotoEffect, RemoteFormatPhotoEffectType, 255, 6),
      PAIR(EdsPhotoEffectToRemoteFormat, RemoteFormatToEdsPhotoEffect, RemoteFormatPhotoEffectType, 99, 2),
      PAIR(CDBeepToRemoteFormat, RemoteFormatToCDBeep, RemoteFormatBeepType, -1, 2),
      PAIR(PRBeepToRemoteFormat, RemoteFormatToPRBeep, RemoteFormatBeepType, -1, 2),
      PAIR(EdsEvfAFModeToRemoteFormat, RemoteFormatToEdsEvfAFMode, RemoteViewFinderAFModeType, 0, 3),
      PAIR(EdsPictureStyleToRemoteFormat, RemoteFormatToEdsPictureStyle, PictureStyleNumberType, -1, 13),
  };
  for (const PairCase& c : cases) {
    int mapped = 0;
    // Each ordinal below the count is written. For the Tv pairs, NotUsed writes 0xFFFF and is
    // skipped, which leaves 59 mapped.
    for (int o = 0; o < c.count; ++o) {
      const int32_t code = c.to(o);
      // A real code that equals the marker is skipped too, as happens with EOS drive SingleFrame,
      // which writes 0.
      if (code == c.marker) continue;
      ++mapped;
      // The reader must return exactly the ordinal that was written, so if two ordinals wrote the
      // same code, at least one of them fails here.
      EXPECT_EQ(c.from(code), o) << c.name << " ordinal " << o;
    }
    EXPECT_EQ(mapped, c.mapped) << c.name;
    // One past the enumeration must give the marker, just as Tv's ordinal 60 does in the first
    // test.
    EXPECT_EQ(c.to(c.count), c.marker) << c.name << ": an ordinal past the enumeration";
  }
}

// A body's code is four bytes of the camera's: one at the top of the range
// reads as a third stop within the range, never wrapped to a negative one.
TEST(ThirdStopsTest, CodesAtTheTopOfTheRangeReadAsStopsWithinIt) {
  using eds::StopScale;
  // Each code is at most three below INT32_MAX, so code - 8 stays positive, and any third that
  // wrapped round to a negative value fails the EXPECT_GT below.
  for (const int32_t code : {INT32_MAX, INT32_MAX - 1, INT32_MAX - 2, INT32_MAX - 3}) {
    for (const StopScale scale : {StopScale::Aperture, StopScale::ShutterSpeed}) {
      int32_t lower = 0, upper = 0;
      // The helper fills lower and upper through the pointers, and upper has to come out as a real
      // third stop of the scale.
      eds::ThirdStopsAround(scale, code, &lower, &upper);
      EXPECT_GE(upper, lower) << std::hex << code;
      EXPECT_TRUE(eds::IsThirdStop(scale, upper)) << std::hex << code;
      // With the stop below taken, the code still reads as one within the range.
      for (const int32_t third : eds::ThirdStopsOf(scale, {lower, code})) {
        EXPECT_GT(third, code - 8) << std::hex << code;
        EXPECT_TRUE(eds::IsThirdStop(scale, third)) << std::hex << code;
      }
    }
  }
}

}  // namespace
}  // namespace remote
