// Shooting parameters between the codes of the three camera SDKs and the
// ordinals of the shared enumerations. From-camera functions return the
// NotUsed member (or the stated one) for an unlisted code; to-camera functions
// return a marker for an unlisted ordinal, distinct per function, which the
// wrappers read as "nothing to write".
#pragma once

#include <cstdint>
#include <optional>

#include "remote/cam_defines.h"
#include "remote/sdk/third_stops.h"

namespace remote {

// Markers of the to-camera functions.
constexpr int32_t kMarkerMinus1 = -1;
constexpr int32_t kMarker255 = 255;
constexpr int32_t kMarker127 = 127;
constexpr int32_t kMarker99 = 99;
constexpr int32_t kMarkerMinus10 = -10;
constexpr int32_t kMarker0FFF = 0x0FFF;
constexpr int32_t kMarker7FFF = 0x7FFF;
constexpr int32_t kMarkerFFFF = 0xFFFF;

// Quality
RemoteFormatQualityType CDQualityToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDQuality(RemoteFormatQualityType value);
RemoteFormatQualityType PRQualityToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRQuality(RemoteFormatQualityType value);

// EOS image-quality word: nibble helpers, packer and unpacker.
RemoteFormatQualityType EdsQualityToRemoteFormat(int32_t nibble);
int32_t RemoteFormatToEdsQuality(RemoteFormatQualityType value);
RemoteFormatSizeType EdsImageSizeToRemoteFormat(int32_t nibble);
int32_t RemoteFormatToEdsImageSize(RemoteFormatSizeType value);

struct EdsImageQualityFields {
  RemoteFormatQualityType CompQuality{};
  RemoteFormatQualityType CompQualityPic2RAW{};
  RemoteFormatSizeType ImageSize{};
  RemoteFormatSizeType ImageSizePic2RAW{};
  bool operator==(const EdsImageQualityFields&) const = default;
};
// newerCamera: the device information reports a non-zero subtype.
uint32_t RemoteFormatToEdsImageQuality(RemoteFormatQualityType quality, RemoteFormatQualityType pic2Quality,
                                       RemoteFormatSizeType size, RemoteFormatSizeType pic2Size, bool newerCamera);
EdsImageQualityFields EdsImageQualityToRemoteFormat(uint32_t word, bool newerCamera);

// Image size
RemoteFormatSizeType CDImageSizeToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDImageSize(RemoteFormatSizeType value);
RemoteFormatSizeType PRImageSizeToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRImageSize(RemoteFormatSizeType value);

// Shooting mode
RemoteFormatShootingModeType CDShootingModeToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDShootingMode(RemoteFormatShootingModeType value);
RemoteFormatShootingModeType PRShootingModeToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRShootingMode(RemoteFormatShootingModeType value);
RemoteFormatShootingModeType EdsAEModeToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsAEMode(RemoteFormatShootingModeType value);

// Drive mode and self-timer
RemoteFormatDriveModeType PRDriveModeToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRDriveMode(RemoteFormatDriveModeType value);
RemoteFormatDriveModeType PRSelfTimerToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRSelfTimer(RemoteFormatDriveModeType value);
RemoteFormatDriveModeType EdsDriveModeToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsDriveMode(RemoteFormatDriveModeType value);

// Aperture and shutter speed: ranges on Canon's eight-steps-per-stop scale.
RemoteFormatAVType CanonAvToRemoteFormat(int32_t code);
int32_t RemoteFormatToCanonAv(RemoteFormatAVType value);
RemoteFormatTVType CanonTvToRemoteFormat(int32_t code);
int32_t RemoteFormatToCanonTv(RemoteFormatTVType value);
RemoteFormatTVType EdsTvToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsTv(RemoteFormatTVType value);

// Exposure compensation
RemoteFormatExposureCompType CDExposureCompToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDExposureComp(RemoteFormatExposureCompType value);
RemoteFormatExposureCompType PRExposureCompToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRExposureComp(RemoteFormatExposureCompType value);
RemoteFormatExposureCompType EdsExposureCompToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsExposureComp(RemoteFormatExposureCompType value);

// The text an EOS body shows for a half stop of its own, in the style of the
// program's lists ("6.7", "0\"7", "1/90", "+0.50"); empty for a third stop
// or any other code.
QString EdsHalfStopText(eds::StopScale scale, int32_t code);

// White balance
RemoteFormatWBType CDWhiteBalanceToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDWhiteBalance(RemoteFormatWBType value);
RemoteFormatWBType PRWhiteBalanceToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRWhiteBalance(RemoteFormatWBType value);
RemoteFormatWBType EdsWhiteBalanceToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsWhiteBalance(RemoteFormatWBType value);

// AF
RemoteFormatAFModeType EdsAFModeToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsAFMode(RemoteFormatAFModeType value);
RemoteFormatAFDistType CDAFDistanceToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDAFDistance(RemoteFormatAFDistType value);
RemoteFormatAFDistType PRAFDistanceToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRAFDistance(RemoteFormatAFDistType value);
RemoteFormatAFFocusingPointType PRAFPointToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRAFPoint(RemoteFormatAFFocusingPointType value);
RemoteFormatAFLightType PRAFLightToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRAFLight(RemoteFormatAFLightType value);

// Flash
RemoteFormatFlashType CDFlashToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDFlash(RemoteFormatFlashType value);
RemoteFormatFlashType PRFlashToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRFlash(RemoteFormatFlashType value);
RemoteFormatFlashCompType CDFlashCompToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDFlashComp(RemoteFormatFlashCompType value);
RemoteFormatFlashCompType PRFlashCompToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRFlashComp(RemoteFormatFlashCompType value);

// Colour space
RemoteFormatColorSpaceType EdsColorSpaceToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsColorSpace(RemoteFormatColorSpaceType value);

// Metering
RemoteFormatMLWeiType CDMeteringToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDMetering(RemoteFormatMLWeiType value);
RemoteFormatMLWeiType PRMeteringToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRMetering(RemoteFormatMLWeiType value);
RemoteFormatMLWeiType EdsMeteringToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsMetering(RemoteFormatMLWeiType value);

// ISO
RemoteFormatISOType CDISOToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDISO(RemoteFormatISOType value);
RemoteFormatISOType PRISOToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRISO(RemoteFormatISOType value);
RemoteFormatISOType EdsISOToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsISO(RemoteFormatISOType value);

// Contrast, colour gain, sharpness (CD sharpness runs the opposite way)
RemoteFormatLevelType CDLevelToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDLevel(RemoteFormatLevelType value);
RemoteFormatLevelType CDSharpnessToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDSharpness(RemoteFormatLevelType value);
RemoteFormatLevelType PRLevelToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRLevel(RemoteFormatLevelType value);

// Photo effect
RemoteFormatPhotoEffectType CDPhotoEffectToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDPhotoEffect(RemoteFormatPhotoEffectType value);
RemoteFormatPhotoEffectType PRPhotoEffectToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRPhotoEffect(RemoteFormatPhotoEffectType value);
RemoteFormatPhotoEffectType EdsPhotoEffectToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsPhotoEffect(RemoteFormatPhotoEffectType value);

// Beep
RemoteFormatBeepType CDBeepToRemoteFormat(int32_t code);
int32_t RemoteFormatToCDBeep(RemoteFormatBeepType value);
RemoteFormatBeepType PRBeepToRemoteFormat(int32_t code);
int32_t RemoteFormatToPRBeep(RemoteFormatBeepType value);

// Live view and shutter button (EOS)
int32_t RemoteFormatToEdsDriveLens(RemoteViewFinderDriveLensType value);
RemoteViewFinderAFModeType EdsEvfAFModeToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsEvfAFMode(RemoteViewFinderAFModeType value);
int32_t RemoteFormatToEdsEvfZoom(RemoteViewFinderZoomType value);
int32_t RemoteFormatToEdsShutterButton(RemoteShutterButtonType value);

// Picture style (EOS)
PictureStyleNumberType EdsPictureStyleToRemoteFormat(int32_t code);
int32_t RemoteFormatToEdsPictureStyle(PictureStyleNumberType value);

// The code a camera takes for `value`, or none for NotUsed and for the
// ordinals `toCode` has no code for (it answers them with NotUsed's code).
template <typename E, typename F>
std::optional<int32_t> Mapped(E value, F toCode) {
  if (Ord(value) == 0) return std::nullopt;
  const int32_t code = toCode(value);
  if (code == toCode(E{})) return std::nullopt;
  return code;
}

}  // namespace remote
