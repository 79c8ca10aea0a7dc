// The vocabulary the camera kit's layers share: the SDK-neutral enumerations
// (ordinals are fixed: the wrappers, code tables, stored files and combo-box
// texts index by them), the records the wrappers return, their stored byte
// layouts, the exception and the SDK error texts.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "foundation/exception.h"

namespace remote {

// Camera family; CamModNone, ordinal 0, is the value ConnectInfoType::CameraModel starts with.
enum class CamModType : uint8_t { CamModNone, CamModPowerShot, CamModEOS };

// Power source of the camera; ordinal 0 is Unknown, which is what BatteryType starts with.
enum class BatterySourceType : uint8_t {
  BatterySourceUnknown,
  BatterySourceAC,
  BatterySourceLitium,
  BatterySourceNiMH,
  BatterySourceNiCD,
  BatterySourceAlMN
};

// Battery charge level; Unknown is ordinal 0 and the BatteryType default, so a record nobody
// filled reads as unknown rather than normal.
enum class BatteryStatusType : uint8_t {
  BatteryStatusUnknown,
  BatteryStatusNormal,
  BatteryStatusWeak,
  BatteryStatusSafetyLow
};

// Which form of a picture is meant: ordinal 0 the thumbnail, 1 the full picture.
enum class PictureTypeType : uint8_t { PictureTypeThumbnail, PictureTypeFull };

// Where a released picture goes: ordinal 0 only to the PC, 1 to both, 2 only to the camera.
enum class ReleaseModeType : uint8_t { ReleaseModeOnlyToPC, ReleaseModeBothPCAndCamera, ReleaseModeOnlyToCamera };

// What a release transfers: thumbnail only (0), picture only (1) or both (2).
enum class ReleaseDataKindType : uint8_t {
  ReleaseDataKindTakeOnlyThumbnail,
  ReleaseDataKindTakeOnlyPicture,
  ReleaseDataKingTakeBothThumbAndPic
};

// Where the remote viewfinder image is shown; unlike most enumerations here it has no NotUsed
// member, so ordinal 0 (LCD) is a real choice.
enum class RemoteViewFinderOutputType : uint8_t {
  RemoteViewFinderOutputLCD,
  RemoteViewFinderOutputVideo,
  RemoteViewFinderOutputOff
};

// Live-view focus-drive steps: ordinal 0 means no drive, 1–3 are the Near steps and 4–6 the Far
// steps, so EnumCount gives 7.
enum class RemoteViewFinderDriveLensType : uint8_t {
  RemoteViewFinderDriveLensNotUsed,
  RemoteViewFinderDriveLensNear1,
  RemoteViewFinderDriveLensNear2,
  RemoteViewFinderDriveLensNear3,
  RemoteViewFinderDriveLensFar1,
  RemoteViewFinderDriveLensFar2,
  RemoteViewFinderDriveLensFar3
};

// Live-view autofocus modes: ordinal 0 NotUsed and 1–4 the modes, five members in all.
enum class RemoteViewFinderAFModeType : uint8_t {
  RemoteViewFinderAFModeNotUsed,
  RemoteViewFinderAFModeQuick,
  RemoteViewFinderAFModeLive,
  RemoteViewFinderAFModeLiveFace,
  RemoteViewFinderAFModeLiveMulti
};

// Live-view magnification: fit (0), x5 (1), x10 (2); there is no NotUsed member, so a
// zero-initialised value means fit.
enum class RemoteViewFinderZoomType : uint8_t {
  RemoteViewFinderZoomFit,
  RemoteViewFinderZoomx5,
  RemoteViewFinderZoomx10
};

// Shutter-button states: off (0), half and full press with AF (1, 2), then the same two presses
// without AF (3, 4).
enum class RemoteShutterButtonType : uint8_t {
  RemoteShutterButtonOff,
  RemoteShutterButtonHalfPressed,
  RemoteShutterButtonCompletelyPressed,
  RemoteShutterButtonHalfPressedNonAF,
  RemoteShutterButtonCompletelyPressedNonAF
};

// Quality levels with RAW at the top ordinal 5, so EnumCount gives 6 and each AvailFlags array of
// it is 6 bytes; both release records use it twice (CompQuality and CompQualityPic2RAW).
enum class RemoteFormatQualityType : uint8_t {
  RemoteFormatQualityNotUsed,
  RemoteFormatQualityEconomy,
  RemoteFormatQualityNormal,
  RemoteFormatQualityFine,
  RemoteFormatQualitySuperfine,
  RemoteFormatQualityRAW
};

// Image sizes; Medium1–3 follow Small at ordinals 4–6, so sizes are not ordered by ordinal.
enum class RemoteFormatSizeType : uint8_t {
  RemoteFormatSizeNotUsed,
  RemoteFormatSizeLarge,
  RemoteFormatSizeMedium,
  RemoteFormatSizeSmall,
  RemoteFormatSizeMedium1,
  RemoteFormatSizeMedium2,
  RemoteFormatSizeMedium3
};

// Drive modes, ordinals 0–7, with the two self-timer settings as the last two ordinals.
enum class RemoteFormatDriveModeType : uint8_t {
  RemoteFormatDriveModeNotUsed,
  RemoteFormatDriveModeSingleFrame,
  RemoteFormatDriveModeContinous,
  RemoteFormatDriveModeVideo,
  RemoteFormatDriveModeHighSpeedContinous,
  RemoteFormatDriveModeLowSpeedContinous,
  RemoteFormatDriveMode10SecSelfTimer,
  RemoteFormatDriveMode2SecSelfTimer
};

// White-balance settings, 17 members from NotUsed at 0 to PCSet3 at 16; the release records and
// the RAW records all index flag arrays of this length by these ordinals.
enum class RemoteFormatWBType : uint8_t {
  RemoteFormatWBNotUsed,
  RemoteFormatWBAuto,
  RemoteFormatWBDaylight,
  RemoteFormatWBCloudy,
  RemoteFormatWBTungsten,
  RemoteFormatWBFluorscent,
  RemoteFormatWBFlash,
  RemoteFormatWBFluorescentLight,
  RemoteFormatWBCustom,
  RemoteFormatWBCustom1,
  RemoteFormatWBCustom2,
  RemoteFormatWBBW,
  RemoteFormatWBShade,
  RemoteFormatWBKelvin,
  RemoteFormatWBPCSet1,
  RemoteFormatWBPCSet2,
  RemoteFormatWBPCSet3
};

// AF modes, five members with NotUsed at 0.
enum class RemoteFormatAFModeType : uint8_t {
  RemoteFormatAFModeNotUsed,
  RemoteFormatAFModeOneShot,
  RemoteFormatAFModeAIServo,
  RemoteFormatAFModeAIFocus,
  RemoteFormatAFModeManual
};

// AF distance settings, 13 members ending with SuperMacroOCM at ordinal 12.
enum class RemoteFormatAFDistType : uint8_t {
  RemoteFormatAFDistNotUsed,
  RemoteFormatAFDistManual,
  RemoteFormatAFDistAuto,
  RemoteFormatAFDistUnknown,
  RemoteFormatAFDistZFCloseUp,
  RemoteFormatAFDistZFShortestDistance,
  RemoteFormatAFDistZFShortDistance,
  RemoteFormatAFDistZFMediumDistance,
  RemoteFormatAFDistZFFarDistance,
  RemoteFormatAFDistPanFocus,
  RemoteFormatAFDistSuperMacro,
  RemoteFormatAFDistInfinity,
  RemoteFormatAFDistSuperMacroOCM
};

// Focusing-point selections, eight members with NotUsed at 0.
enum class RemoteFormatAFFocusingPointType : uint8_t {
  RemoteFormatAFFocusingPointNotUsed,
  RemoteFormatAFFocusingPointOnCenterOnlyManual,
  RemoteFormatAFFocusingPointOnCenterOnlyAuto,
  RemoteFormatAFFocusingPointMultipleManual,
  RemoteFormatAFFocusingPointMultipleAuto,
  RemoteFormatAFFocusingPointMultipleRight,
  RemoteFormatAFFocusingPointMultipleCenter,
  RemoteFormatAFFocusingPointMultipleLeft
};

// AF assist light: 0 NotUsed, 1 on, 2 off; "on" has the lower ordinal, so it does not map onto a
// 0/1 flag.
enum class RemoteFormatAFLightType : uint8_t {
  RemoteFormatAFLightNotUsed,
  RemoteFormatAFLightOn,
  RemoteFormatAFLightOff
};

// Flash modes, eight members with NotUsed at 0.
enum class RemoteFormatFlashType : uint8_t {
  RemoteFormatFlashNotUsed,
  RemoteFormatFlashOff,
  RemoteFormatFlashAuto,
  RemoteFormatFlashOn,
  RemoteFormatFlashRedEye,
  RemoteFormatFlashSlowSync,
  RemoteFormatFlashAutoRedEye,
  RemoteFormatFlashOnRedEye
};

// By name, flash compensation runs from the largest plus value at ordinal 1 down through Comp0 at
// ordinal 7 to the largest minus value at 13; a higher ordinal means less flash, and ordinal 7 − k
// mirrors 7 + k.
enum class RemoteFormatFlashCompType : uint8_t {
  RemoteFormatFlashCompNotUsed,
  RemoteFormatFlashComp200Plus,
  RemoteFormatFlashComp166Plus,
  RemoteFormatFlashComp133Plus,
  RemoteFormatFlashComp100Plus,
  RemoteFormatFlashComp066Plus,
  RemoteFormatFlashComp033Plus,
  RemoteFormatFlashComp0,
  RemoteFormatFlashComp033Minus,
  RemoteFormatFlashComp066Minus,
  RemoteFormatFlashComp100Minus,
  RemoteFormatFlashComp133Minus,
  RemoteFormatFlashComp166Minus,
  RemoteFormatFlashComp200Minus
};

// Metering modes, seven members with NotUsed at 0.
enum class RemoteFormatMLWeiType : uint8_t {
  RemoteFormatMLWeiNotUsed,
  RemoteFormatMLWeiCenterWeighted,
  RemoteFormatMLWeiSpot,
  RemoteFormatMLWeiAveraging,
  RemoteFormatMLWeiEvaluative,
  RemoteFormatMLWeiPartial,
  RemoteFormatMLWeiCenterwWeightedAveraging
};

// Three levels after NotUsed; the release record uses this one enumeration for Contrast, ColorGain
// and Sharpness alike.
enum class RemoteFormatLevelType : uint8_t {
  RemoteFormatLevelNotUsed,
  RemoteFormatLevelLow,
  RemoteFormatLevelDefault,
  RemoteFormatLevelHigh
};

// Color spaces: NotUsed, sRGB, Adobe RGB.
enum class RemoteFormatColorSpaceType : uint8_t {
  RemoteFormatColorSpaceNotUsed,
  RemoteFormatColorSpaceSRGB,
  RemoteFormatColorSpaceAdobeRGB
};

// Photo effects, seven members; Off (1) is a real setting, distinct from NotUsed (0).
enum class RemoteFormatPhotoEffectType : uint8_t {
  RemoteFormatPhotoEffectNotUsed,
  RemoteFormatPhotoEffectOff,
  RemoteFormatPhotoEffectVivid,
  RemoteFormatPhotoEffectNeutral,
  RemoteFormatPhotoEffectLowSharpening,
  RemoteFormatPhotoEffectSepia,
  RemoteFormatPhotoEffectBW
};

// Beep: 0 NotUsed, 1 on, 2 off.
enum class RemoteFormatBeepType : uint8_t { RemoteFormatBeepNotUsed, RemoteFormatBeepOn, RemoteFormatBeepOff };

// Monochrome filters; None at ordinal 0 is a real choice rather than "unset", and whether the
// filter applies is carried by PictureStyleType::MonochromeFilterUsed.
enum class MonochromeFilterType : uint8_t {
  MonochromeFilterNone,
  MonochromeFilterYellow,
  MonochromeFilterOrange,
  MonochromeFilterRed,
  MonochromeFilterGreen
};

// Monochrome toning, paired with PictureStyleType::MonochromeToneUsed in the same way as the
// filter.
enum class MonochromeToneType : uint8_t {
  MonochromeToneNone,
  MonochromeToneSepia,
  MonochromeToneBlue,
  MonochromeToneViolet,
  MonochromeToneGreen
};

// Picture-style numbers, ordinals 0–12 with Auto last; Standard at 0 is what PictureStyleType
// starts with.
enum class PictureStyleNumberType : uint8_t {
  PictureStyleStandard,
  PictureStylePortrait,
  PictureStyleLandscape,
  PictureStyleNeutral,
  PictureStyleFaithful,
  PictureStyleMonochrome,
  PictureStyleUser1,
  PictureStyleUser2,
  PictureStyleUser3,
  PictureStylePC1,
  PictureStylePC2,
  PictureStylePC3,
  PictureStyleAuto
};

// Severity attached to an EventCallbackType; NotUsed at 0 is the record's default.
enum class EventSeverityType : uint8_t {
  EventSeverityNotUsed,
  EventSeverityInfo,
  EventSeverityWarning,
  EventSeverityClosing
};

// Camera events carried in EventCallbackType; 15 members, NotUsed at 0 as the default.
enum class EventEnumType : uint8_t {
  EventNotUsed,
  EventBatteryLevelNormal,
  EventBatteryLevelWeak,
  EventBatteryLevelSafetyLow,
  EventBatteryLevelLB,
  EventDialChanged,
  EventCFGateOpened,
  EventBatteryCoverOpened,
  EventConnectionDisappeared,
  EventUnrecoverableError,
  EventUnkonwnCommandReceived,
  EventRemoteParameterChanged,
  EventRemoteCaptureError,
  EventRemoteShutdownReasonNotKnown,
  EventRemoteNewSupportedParameters
};

// Release and viewfinder notifications, ten after NotUsed.
enum class RemoteEventCallbackType : uint8_t {
  RemoteEventCallbackNotUsed,
  RemoteEventCallbackReleaseStart,
  RemoteEventCallbackReleaseComplete,
  RemoteEventCallbackResetHWError,
  RemoteEventCallbackChangedByUI,
  RemoteEventCallbackCamReleaseOn,
  RemoteEventCallbackViewfinderOn,
  RemoteEventCallbackViewfinderOff,
  RemoteEventCallbackReleaseImageReady,
  RemoteEventCallbackReleaseMovieReady,
  RemoteEventCallbackReleaseImageFromCFCardReady
};

enum class NotifyRemoteEventValidType : uint8_t {
  NoNotifyRemoteEventValid,
  NotifyRemoteEventValid1,
  NotifyRemoteEventValid2
};

// Which picture a notification concerns; ordinal 0 is none, the default of
// AdditionNotifyRemoteEventType.
enum class TypeOfPictureType : uint8_t { TypeOfPictureNo, TypeOfPictureThumbnail, TypeOfPicturePicture };

// Pixel depth: 24 bits at ordinal 0, 48 bits at 1.
enum class BitsPerPixelType : uint8_t { BitsPerPixel24Bits, BitsPerPixel48Bits };

// Picture file formats; TIFF is ordinal 0.
enum class FileFormatType : uint8_t { FileFormatTIFF, FileFormatThumbnail, FileFormatJPEGInRaw, FileFormatJPEG };

// Shooting modes, 45 members (ordinals 0–44), the largest set here; its flag array takes 45 of the
// 340 stored availability bytes.
enum class RemoteFormatShootingModeType : uint8_t {
  RemoteFormatShootingModeNotUsed,
  RemoteFormatShootingModeAuto,
  RemoteFormatShootingModeManual,
  RemoteFormatShootingModeFarScene,
  RemoteFormatShootingModeFastShutter,
  RemoteFormatShootingModeSlowShutter,
  RemoteFormatShootingModeNightScene,
  RemoteFormatShootingModeGrayScene,
  RemoteFormatShootingModeSepia,
  RemoteFormatShootingModePortrait,
  RemoteFormatShootingModeSport,
  RemoteFormatShootingModeMacro,
  RemoteFormatShootingModeBW,
  RemoteFormatShootingModePanFocus,
  RemoteFormatShootingModeVivid,
  RemoteFormatShootingModeNeutral,
  RemoteFormatShootingModeProgram,
  RemoteFormatShootingModeTV,
  RemoteFormatShootingModeAV,
  RemoteFormatShootingModeADep,
  RemoteFormatShootingModeMDep,
  RemoteFormatShootingModeBulb,
  RemoteFormatShootingModeManual2,
  RemoteFormatShootingModeFlashOff,
  RemoteFormatShootingModeLongShutter,
  RemoteFormatShootingModeSuperMacro,
  RemoteFormatShootingModeFoliage,
  RemoteFormatShootingModeIndoor,
  RemoteFormatShootingModeFireworks,
  RemoteFormatShootingModeBeach,
  RemoteFormatShootingModeUnderwater,
  RemoteFormatShootingModeSnow,
  RemoteFormatShootingModeKidsAndPets,
  RemoteFormatShootingModeNightSnapshot,
  RemoteFormatShootingModeDigitalMacro,
  RemoteFormatShootingModeMyColors,
  RemoteFormatShootingModePhotoInMovie,
  RemoteFormatShootingModeCreativeAuto,
  RemoteFormatShootingModeSceneIntelligentAuto,
  RemoteFormatShootingModeNightPortrait,
  RemoteFormatShootingModeBacklitScenes,
  RemoteFormatShootingModeSCN,
  RemoteFormatShootingModeChildren,
  RemoteFormatShootingModeFood,
  RemoteFormatShootingModeCandlelightPortraits
};

// Comp0 sits at ordinal 16 with 15 plus values above it (1–15) and 15 minus values below (17–31);
// 16 − k and 16 + k are the same amount with opposite signs, e.g. 100Plus at 13 and 100Minus at
// 19.
enum class RemoteFormatExposureCompType : uint8_t {
  RemoteFormatExposureCompNotUsed,
  RemoteFormatExposureComp500Plus,
  RemoteFormatExposureComp466Plus,
  RemoteFormatExposureComp433Plus,
  RemoteFormatExposureComp400Plus,
  RemoteFormatExposureComp366Plus,
  RemoteFormatExposureComp333Plus,
  RemoteFormatExposureComp300Plus,
  RemoteFormatExposureComp266Plus,
  RemoteFormatExposureComp233Plus,
  RemoteFormatExposureComp200Plus,
  RemoteFormatExposureComp166Plus,
  RemoteFormatExposureComp133Plus,
  RemoteFormatExposureComp100Plus,
  RemoteFormatExposureComp066Plus,
  RemoteFormatExposureComp033Plus,
  RemoteFormatExposureComp0,
  RemoteFormatExposureComp033Minus,
  RemoteFormatExposureComp066Minus,
  RemoteFormatExposureComp100Minus,
  RemoteFormatExposureComp133Minus,
  RemoteFormatExposureComp166Minus,
  RemoteFormatExposureComp200Minus,
  RemoteFormatExposureComp233Minus,
  RemoteFormatExposureComp266Minus,
  RemoteFormatExposureComp300Minus,
  RemoteFormatExposureComp333Minus,
  RemoteFormatExposureComp366Minus,
  RemoteFormatExposureComp400Minus,
  RemoteFormatExposureComp433Minus,
  RemoteFormatExposureComp466Minus,
  RemoteFormatExposureComp500Minus
};

// ISO: 0 NotUsed, 1 Auto, then fixed speeds ascending from ISO50 at ordinal 2 to ISO102400 at 25,
// 26 members in all.
enum class RemoteFormatISOType : uint8_t {
  RemoteFormatISONotUsed,
  RemoteFormatISOAuto,
  RemoteFormatISO50,
  RemoteFormatISO64,
  RemoteFormatISO80,
  RemoteFormatISO100,
  RemoteFormatISO125,
  RemoteFormatISO160,
  RemoteFormatISO200,
  RemoteFormatISO250,
  RemoteFormatISO320,
  RemoteFormatISO400,
  RemoteFormatISO500,
  RemoteFormatISO640,
  RemoteFormatISO800,
  RemoteFormatISO1000,
  RemoteFormatISO1250,
  RemoteFormatISO1600,
  RemoteFormatISO2000,
  RemoteFormatISO2500,
  RemoteFormatISO3200,
  RemoteFormatISO6400,
  RemoteFormatISO12800,
  RemoteFormatISO25600,
  RemoteFormatISO51200,
  RemoteFormatISO102400
};

// Shutter speeds: 0 NotUsed, 1 Bulb, then from 30 seconds at ordinal 2 to 1/16000 at 59, getting
// shorter as the ordinal grows; 60 members.
enum class RemoteFormatTVType : uint8_t {
  RemoteFormatTVNotUsed,
  RemoteFormatTVBulb,
  RemoteFormatTV30sec,
  RemoteFormatTV25sec,
  RemoteFormatTV20sec,
  RemoteFormatTV15sec,
  RemoteFormatTV13sec,
  RemoteFormatTV10sec,
  RemoteFormatTV8sec,
  RemoteFormatTV6sec,
  RemoteFormatTV5sec,
  RemoteFormatTV4sec,
  RemoteFormatTV3sec2,
  RemoteFormatTV2sec5,
  RemoteFormatTV2sec,
  RemoteFormatTV1sec6,
  RemoteFormatTV1sec3,
  RemoteFormatTV1sec,
  RemoteFormatTV0sec8,
  RemoteFormatTV0sec6,
  RemoteFormatTV0sec5,
  RemoteFormatTV0sec4,
  RemoteFormatTV0sec3,
  RemoteFormatTV1_4,
  RemoteFormatTV1_5,
  RemoteFormatTV1_6,
  RemoteFormatTV1_8,
  RemoteFormatTV1_10,
  RemoteFormatTV1_13,
  RemoteFormatTV1_15,
  RemoteFormatTV1_20,
  RemoteFormatTV1_25,
  RemoteFormatTV1_30,
  RemoteFormatTV1_40,
  RemoteFormatTV1_50,
  RemoteFormatTV1_60,
  RemoteFormatTV1_80,
  RemoteFormatTV1_100,
  RemoteFormatTV1_125,
  RemoteFormatTV1_160,
  RemoteFormatTV1_200,
  RemoteFormatTV1_250,
  RemoteFormatTV1_320,
  RemoteFormatTV1_400,
  RemoteFormatTV1_500,
  RemoteFormatTV1_640,
  RemoteFormatTV1_800,
  RemoteFormatTV1_1000,
  RemoteFormatTV1_1250,
  RemoteFormatTV1_1600,
  RemoteFormatTV1_2000,
  RemoteFormatTV1_2500,
  RemoteFormatTV1_3200,
  RemoteFormatTV1_4000,
  RemoteFormatTV1_5000,
  RemoteFormatTV1_6400,
  RemoteFormatTV1_8000,
  RemoteFormatTV1_10000,
  RemoteFormatTV1_12800,
  RemoteFormatTV1_16000
};

// Apertures by name from 1.0 at ordinal 1 to 91 at ordinal 40, 41 members; a body's own in-between
// values get their texts through OwnValueTextsType.
enum class RemoteFormatAVType : uint8_t {
  RemoteFormatAVNotUsed,
  RemoteFormatAV1_0,
  RemoteFormatAV1_1,
  RemoteFormatAV1_2,
  RemoteFormatAV1_4,
  RemoteFormatAV1_6,
  RemoteFormatAV1_8,
  RemoteFormatAV2_0,
  RemoteFormatAV2_2,
  RemoteFormatAV2_5,
  RemoteFormatAV2_8,
  RemoteFormatAV3_2,
  RemoteFormatAV3_5,
  RemoteFormatAV4_0,
  RemoteFormatAV4_5,
  RemoteFormatAV5_0,
  RemoteFormatAV5_6,
  RemoteFormatAV6_3,
  RemoteFormatAV7_1,
  RemoteFormatAV8_0,
  RemoteFormatAV9_0,
  RemoteFormatAV10_0,
  RemoteFormatAV11_0,
  RemoteFormatAV13_0,
  RemoteFormatAV14_0,
  RemoteFormatAV16_0,
  RemoteFormatAV18_0,
  RemoteFormatAV20_0,
  RemoteFormatAV22_0,
  RemoteFormatAV25_0,
  RemoteFormatAV29_0,
  RemoteFormatAV32_0,
  RemoteFormatAV36_0,
  RemoteFormatAV40_0,
  RemoteFormatAV45_0,
  RemoteFormatAV51_0,
  RemoteFormatAV57_0,
  RemoteFormatAV64_0,
  RemoteFormatAV72_0,
  RemoteFormatAV81_0,
  RemoteFormatAV91_0
};

// Number of members of an enumeration (its highest ordinal + 1).
template <typename E>
constexpr int EnumCount();
// Each expansion derives the count from the enumeration's last member: RemoteFormatQualityRAW is
// ordinal 5, so EnumCount gives 6. A member added after LAST without changing its line here leaves
// the count, and every AvailFlags array sized by it, one short.
#define REMOTE_ENUM_COUNT(E, LAST)        \
  template <>                             \
  constexpr int EnumCount<E>() {          \
    return static_cast<int>(E::LAST) + 1; \
  }
// Only these enumerations get a count. EnumCount of any other is declared but never defined, so
// using it as an AvailFlags size fails to compile. The macro is undefined after the list so its
// name stays local.
REMOTE_ENUM_COUNT(RemoteFormatQualityType, RemoteFormatQualityRAW)
REMOTE_ENUM_COUNT(RemoteFormatSizeType, RemoteFormatSizeMedium3)
REMOTE_ENUM_COUNT(RemoteFormatDriveModeType, RemoteFormatDriveMode2SecSelfTimer)
REMOTE_ENUM_COUNT(RemoteFormatWBType, RemoteFormatWBPCSet3)
REMOTE_ENUM_COUNT(RemoteFormatAFModeType, RemoteFormatAFModeManual)
REMOTE_ENUM_COUNT(RemoteFormatAFDistType, RemoteFormatAFDistSuperMacroOCM)
REMOTE_ENUM_COUNT(RemoteFormatAFFocusingPointType, RemoteFormatAFFocusingPointMultipleLeft)
REMOTE_ENUM_COUNT(RemoteFormatAFLightType, RemoteFormatAFLightOff)
REMOTE_ENUM_COUNT(RemoteFormatFlashType, RemoteFormatFlashOnRedEye)
REMOTE_ENUM_COUNT(RemoteFormatFlashCompType, RemoteFormatFlashComp200Minus)
REMOTE_ENUM_COUNT(RemoteFormatMLWeiType, RemoteFormatMLWeiCenterwWeightedAveraging)
REMOTE_ENUM_COUNT(RemoteFormatLevelType, RemoteFormatLevelHigh)
REMOTE_ENUM_COUNT(RemoteFormatColorSpaceType, RemoteFormatColorSpaceAdobeRGB)
REMOTE_ENUM_COUNT(RemoteFormatPhotoEffectType, RemoteFormatPhotoEffectBW)
REMOTE_ENUM_COUNT(RemoteFormatBeepType, RemoteFormatBeepOff)
REMOTE_ENUM_COUNT(RemoteFormatShootingModeType, RemoteFormatShootingModeCandlelightPortraits)
REMOTE_ENUM_COUNT(RemoteFormatExposureCompType, RemoteFormatExposureComp500Minus)
REMOTE_ENUM_COUNT(RemoteFormatISOType, RemoteFormatISO102400)
REMOTE_ENUM_COUNT(RemoteFormatTVType, RemoteFormatTV1_16000)
REMOTE_ENUM_COUNT(RemoteFormatAVType, RemoteFormatAV91_0)
REMOTE_ENUM_COUNT(RemoteViewFinderDriveLensType, RemoteViewFinderDriveLensFar3)
REMOTE_ENUM_COUNT(RemoteViewFinderAFModeType, RemoteViewFinderAFModeLiveMulti)
REMOTE_ENUM_COUNT(RemoteViewFinderZoomType, RemoteViewFinderZoomx10)
REMOTE_ENUM_COUNT(RemoteShutterButtonType, RemoteShutterButtonCompletelyPressedNonAF)
REMOTE_ENUM_COUNT(PictureStyleNumberType, PictureStyleAuto)
#undef REMOTE_ENUM_COUNT

// Subranges, kept in their stored widths.
using Int0_7Type = uint8_t;
using IntN4_4Type = int8_t;
using IntN9_9Type = int8_t;

// Stored and SDK-facing flags are bytes (0 or 1): a C++ bool holding any
// other byte is undefined, and the bytes come from files and cameras.
using ByteBool = uint8_t;

// Source and status together, both Unknown by default.
struct BatteryType {
  BatterySourceType BatterySource = BatterySourceType::BatterySourceUnknown;
  BatteryStatusType BatteryStatus = BatteryStatusType::BatteryStatusUnknown;
};

// What a connection reports: family, model name, owner and battery; a default one has CamModNone
// and empty names.
struct ConnectInfoType {
  CamModType CameraModel = CamModType::CamModNone;
  QString CameraModelName;
  QString OwnerName;
  BatteryType Battery;
};

// Names of attached cameras, one list per family other than CamModNone.
struct CameraConnectedType {
  QStringList PowerShotCameras;
  QStringList EOSCameras;
};

// A size in pixels; zero by default.
struct TPicRect {
  int32_t Width = 0;
  int32_t Height = 0;
};

struct PicPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// A zoom area given as its origin point plus its size.
struct ZoomRectType {
  PicPoint Point;
  TPicRect Rect;
};

// Level-major: the count of channel c at level l is element l * 4 + c.
using HistogramType = std::array<uint32_t, 1024>;

// One live-view frame's geometry and histogram. Valid starts false, so a default record is marked
// invalid, and its zeroed histogram takes 4096 bytes (1024 × 4).
struct ViewfinderPositionType {
  bool Valid = false;
  PicPoint ZoomPosition;
  ZoomRectType ZoomRect;
  PicPoint ImagePosition;
  TPicRect CoordSystem;
  HistogramType Histogram{};
};

// One AF frame: three state flags plus its rectangle in picture coordinates.
struct AFFrameType {
  bool Present = false;
  bool Selected = false;
  bool JustFocus = false;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

// The array always has 128 slots, and nothing in the type ties NrOfFrames to that size, so a loop
// over Frames should stop at the smaller of NrOfFrames and 128.
struct AFFocusInfoType {
  TPicRect PictureSize;
  int32_t NrOfFrames = 0;
  std::array<AFFrameType, 128> Frames{};
};

// Each *Used byte says whether its neighbouring value applies. A default style is disabled
// Standard with every value zero and every Used byte 0.
struct PictureStyleType {
  ByteBool PictureStyleEnabled = 0;
  PictureStyleNumberType PictureStyle = PictureStyleNumberType::PictureStyleStandard;
  IntN4_4Type Contrast = 0;
  Int0_7Type Sharpness = 0;
  IntN4_4Type Saturation = 0;
  ByteBool SaturationUsed = 0;
  IntN4_4Type ColorTone = 0;
  ByteBool ColorToneUsed = 0;
  MonochromeFilterType MonochromeFilter = MonochromeFilterType::MonochromeFilterNone;
  ByteBool MonochromeFilterUsed = 0;
  MonochromeToneType MonochromeTone = MonochromeToneType::MonochromeToneNone;
  ByteBool MonochromeToneUsed = 0;
  // Defaulted equality compares every field, flags included, so two styles that differ only in a
  // value whose Used byte is 0 still compare unequal.
  bool operator==(const PictureStyleType&) const = default;
};

// Shift enable byte plus two signed shifts; the int8 aliases name a subrange but do not clamp, so
// range checks rest with whoever fills the record.
struct RemoteWhitebalanceShiftType {
  ByteBool WBShiftEnabled = 0;
  IntN9_9Type AmberBlue = 0;
  IntN9_9Type GreenMagenta = 0;
  bool operator==(const RemoteWhitebalanceShiftType&) const = default;
};

// The shooting parameters; stored as 48 bytes (WriteReleaseParameters).
struct RemoteReleaseParametersType {
  // Each enumeration field value-initialises to ordinal 0, which in every enumeration used here is
  // its NotUsed member, so a default record sets no parameter.
  RemoteFormatQualityType CompQuality{};
  RemoteFormatQualityType CompQualityPic2RAW{};
  RemoteFormatSizeType ImageSize{};
  RemoteFormatSizeType ImageSizePic2RAW{};
  RemoteFormatFlashType StrobeSetting{};
  RemoteFormatFlashCompType StrobeCompSetting{};
  RemoteFormatShootingModeType ImageMode{};
  RemoteFormatDriveModeType DriveMode{};
  RemoteFormatMLWeiType MLWeiMode{};
  RemoteFormatAFModeType AFMode{};
  RemoteFormatAFDistType AFDistance{};
  RemoteFormatAFFocusingPointType AFFocusingPoint{};
  RemoteFormatAFLightType AFAssistLight{};
  RemoteFormatWBType WhiteBalanceSetting{};
  int32_t WhiteBalanceKelvin = 0;
  RemoteWhitebalanceShiftType WhiteBalanceShift;
  PictureStyleType PictureStyle;
  RemoteFormatLevelType Contrast{};
  RemoteFormatLevelType ColorGain{};
  RemoteFormatLevelType Sharpness{};
  RemoteFormatColorSpaceType ColorSpace{};
  RemoteFormatISOType ISO{};
  RemoteFormatAVType Av{};
  RemoteFormatTVType Tv{};
  RemoteFormatExposureCompType ExposureCompensation{};
  RemoteFormatPhotoEffectType PhotoEffect{};
  RemoteFormatBeepType Beep{};

  // Equality is memberwise and reaches into WhiteBalanceShift and PictureStyle through their own
  // defaulted operators.
  bool operator==(const RemoteReleaseParametersType&) const = default;
};

// Per parameter one flag byte per ordinal of its enumeration; element 0 set:
// the camera offers no choice. Stored as 340 bytes (WriteReleaseAvailParameters).
template <typename E>
using AvailFlags = std::array<ByteBool, EnumCount<E>()>;

// Field order differs from RemoteReleaseParametersType (DriveMode comes before ImageMode here), so
// the two records must not be matched up by position. The sizes add up to the stored 340:
// 6+6+7+7+8+14+8+45+7+5+13+8+3+17, then 1+1, then 4+4+4+3+26+41+60+32+7+3.
struct RemoteReleaseAvailParametersType {
  AvailFlags<RemoteFormatQualityType> CompQuality{};
  AvailFlags<RemoteFormatQualityType> CompQualityPic2RAW{};
  AvailFlags<RemoteFormatSizeType> ImageSize{};
  AvailFlags<RemoteFormatSizeType> ImageSizePic2RAW{};
  AvailFlags<RemoteFormatFlashType> StrobeSetting{};
  AvailFlags<RemoteFormatFlashCompType> StrobeCompSetting{};
  AvailFlags<RemoteFormatDriveModeType> DriveMode{};
  AvailFlags<RemoteFormatShootingModeType> ImageMode{};
  AvailFlags<RemoteFormatMLWeiType> MLWeiMode{};
  AvailFlags<RemoteFormatAFModeType> AFMode{};
  AvailFlags<RemoteFormatAFDistType> AFDistance{};
  AvailFlags<RemoteFormatAFFocusingPointType> AFFocusingPoint{};
  AvailFlags<RemoteFormatAFLightType> AFAssistLight{};
  AvailFlags<RemoteFormatWBType> WhiteBalanceSetting{};
  // Shift and picture style are offered or not as a whole, so each is one flag rather than an
  // array.
  ByteBool WhiteBalanceShift = 0;
  ByteBool PictureStyle = 0;
  AvailFlags<RemoteFormatLevelType> Contrast{};
  AvailFlags<RemoteFormatLevelType> ColorGain{};
  AvailFlags<RemoteFormatLevelType> Sharpness{};
  AvailFlags<RemoteFormatColorSpaceType> ColorSpace{};
  AvailFlags<RemoteFormatISOType> ISO{};
  AvailFlags<RemoteFormatAVType> Av{};
  AvailFlags<RemoteFormatTVType> Tv{};
  AvailFlags<RemoteFormatExposureCompType> ExposureCompensation{};
  AvailFlags<RemoteFormatPhotoEffectType> PhotoEffect{};
  AvailFlags<RemoteFormatBeepType> Beep{};

  bool operator==(const RemoteReleaseAvailParametersType&) const = default;
};

// The texts a body shows for values its lists hold between the tables' third
// stops (a half-stop body's "6.7"), by the ordinal each value reads as; the
// lists show them in place of the tables' texts. Never stored.
struct OwnValueTextsType {
  // Keys are ordinals of RemoteFormatAVType, RemoteFormatTVType and RemoteFormatExposureCompType
  // respectively; an ordered map, so iterating yields ascending ordinals, and an ordinal with no
  // entry has no text of its own.
  std::map<int, QString> Av, Tv, ExposureCompensation;
  bool operator==(const OwnValueTextsType&) const = default;
};

// What a connected body supports: feature flags, the parameter choices it offers, and its own
// value texts.
struct RemoteFuncType {
  bool DoSupportZoom = false;
  bool DoSupportShootingPara = false;
  bool DoSupportViewfinder = false;
  bool ReqViewfinderOffWhenShooting = false;
  bool DoSupportAfLockUnlock = false;
  RemoteReleaseAvailParametersType RemoteParamSupported;
  OwnValueTextsType OwnValueTexts;
};

// Current, largest optical and largest overall zoom positions, all zero by default.
struct RemoteZoomCapabilityType {
  int32_t CurrentZoomPos = 0;
  int32_t MaxOpticalZoomPos = 0;
  int32_t MaxZoomPos = 0;
};

// The live-view controls a camera body offers; what it lacks is greyed out.
struct ViewfinderControlsType {
  bool DriveLens = false;      // the focus buttons
  bool AutofocusMode = false;  // the focus modes
  bool Autofocus = false;      // "Фокус": the body focuses when asked
  bool Zoom = false;
  bool DepthOfFieldPreview = false;
};

// One camera event with its severity; both default to NotUsed.
struct EventCallbackType {
  EventSeverityType Severity = EventSeverityType::EventSeverityNotUsed;
  EventEnumType Event = EventEnumType::EventNotUsed;
};

// Notification details: which variant is valid, which picture it concerns and how many events it
// reports.
struct AdditionNotifyRemoteEventType {
  NotifyRemoteEventValidType EventValid = NotifyRemoteEventValidType::NoNotifyRemoteEventValid;
  TypeOfPictureType TypeOfPicture = TypeOfPictureType::TypeOfPictureNo;
  int32_t NumOfEvents = 0;
};

// One picture on the camera card; a null thumbnail is "none".
struct ImageDataType {
  // Name on the card and whether a RAW+JPEG pair exists for it.
  QString NameOfImage;
  bool RAWJpegExists = false;
  QImage Thumbnail;
};

using ImageListType = std::vector<ImageDataType>;

// White-balance choices for RAW development, 17 flag bytes indexed by ordinal like the release
// flags.
struct RAWObjectDevAvailType {
  AvailFlags<RemoteFormatWBType> WhiteBalance{};
};

// Chosen RAW white balance with its Kelvin value; NotUsed and 0 by default.
struct RAWObjectDevType {
  RemoteFormatWBType WhiteBalance = RemoteFormatWBType::RemoteFormatWBNotUsed;
  int32_t WhiteBalanceKelvin = 0;
};

// Stored sizes of the two records.
constexpr int kReleaseParametersSize = 48;
// Equals the sum of all AvailFlags lengths in RemoteReleaseAvailParametersType plus its two single
// flags.
constexpr int kReleaseAvailParametersSize = 340;

// Explicit little-endian layouts, field by field.
QByteArray WriteReleaseParameters(const RemoteReleaseParametersType& params);
// Exactly 48 bytes, taken as they are (ordinals are the caller's to check);
// anything else is no record.
std::optional<RemoteReleaseParametersType> ReadReleaseParameters(const QByteArray& bytes);

// Pairs with ReadReleaseAvailParameters below; both must keep the same field order for a stored
// record to read back into the same fields.
QByteArray WriteReleaseAvailParameters(const RemoteReleaseAvailParametersType& avail);
// Exactly 340 bytes whose flags are all 0 or 1; anything else is no record.
std::optional<RemoteReleaseAvailParametersType> ReadReleaseAvailParameters(const QByteArray& bytes);

// The camera kit's exception: a message only.
class ECamException : public idsnap::Exception {
 public:
  // The base receives the fixed class name "ECamException" along with the message.
  explicit ECamException(const QString& message) : idsnap::Exception(QStringLiteral("ECamException"), message) {}
};

// SDK result code to English text; only the low 16 bits are looked up.
QString CDErrorText(uint32_t code);
// Same lookup as CDErrorText; e.g. code 0x12345678 is looked up as 0x5678.
QString PRErrorText(uint32_t code);
QString EDSDKErrorText(uint32_t code);

// 0 returns; else ECamException "<Funcname> errorcode 0x<8 hex digits>, <text>".
void CDSDKCheck(uint32_t value, const QString& funcname);
// Same contract as CDSDKCheck; e.g. value 7 with "Foo" throws "Foo errorcode 0x00000007, "
// followed by the looked-up text.
void PRSDKCheck(uint32_t value, const QString& funcname);
void EDSDKCheck(uint32_t value, const QString& funcname);

// The ordinal of a value of one of these enumerations.
template <typename E>
constexpr int Ord(E value) {
  // All the enumerations here are uint8_t-based, so results lie in 0–255; e.g.
  // Ord(RemoteFormatISOType::RemoteFormatISO100) is 5.
  return static_cast<int>(value);
}

// Marks a value the camera offers; NotUsed (ordinal 0, an unknown code)
// marks nothing.
template <typename E, size_t N>
void MarkOffered(std::array<ByteBool, N>& flags, E value) {
  // Converting to size_t first lets any code be tested against N: with a 6-byte quality array,
  // ordinal 5 sets flags[5], while 6 or above is ignored.
  const auto i = static_cast<size_t>(value);
  // Ordinal 0 is skipped because element 0 set means the camera offers no choice; a NotUsed value
  // must not be able to switch that meaning on.
  if (i > 0 && i < N) flags[i] = 1;
}

// The zero-terminated text of a camera buffer, never read past its end.
QString TextOf(const char* buffer, size_t size);

// A file name for an SDK: the local file-system bytes; more than 254 bytes
// is refused before any call.
QByteArray SdkFileName(const QString& name, const QString& what = QStringLiteral("Filename "));

}  // namespace remote
