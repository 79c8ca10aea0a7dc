// Our interface to the CD-SDK (older PowerShot cameras): the handles,
// records, codes and callbacks the camera program uses. Results are
// uint32_t: 0 OK, else an error code of the CD-SDK error table.
#pragma once

#include <cstdint>

extern "C" {

using cdError = uint32_t;
using cdUInt32 = uint32_t;

// cdOpaque is only declared, never defined, so a cdHandle is a pointer the program may store,
// compare and pass back but never dereference. Because cdHEnum and cdHSource are both aliases of
// this one type, the compiler does not stop an enumeration handle from being passed where a source
// handle is expected.
struct cdOpaque;
using cdHandle = cdOpaque*;
using cdHEnum = cdHandle;
using cdHSource = cdHandle;

struct cdVersionInfo {
  // 40 is the record's size in bytes. It has ten four-byte fields (Size, the two version numbers
  // and seven Reserved words), and 10 × 4 = 40, with no padding between them.
  cdUInt32 Size;  // 40
  cdUInt32 MajorVersion;
  cdUInt32 MinorVersion;
  cdUInt32 Reserved[7];
};

// One camera found by the device enumeration.
struct cdSourceInfo {
  // SurceType and rsrvd keep their spelling. With the three 64-byte text fields and PortType, the
  // record is 204 bytes: PortType sits at offset 136 and PortDescription at 140.
  cdUInt32 SurceType;
  cdUInt32 rsrvd;
  char NameSource[64];
  char NameInOS[64];
  cdUInt32 PortType;
  char PortDescription[64];
};

using cdEventCallbackFunction = cdUInt32 (*)(cdUInt32 eventId, const void* data, cdUInt32 dataSize, cdUInt32 context);
using cdReleaseEventCallbackFunction = cdUInt32 (*)(cdUInt32 eventId, const void* data, cdUInt32 dataSize,
                                                    cdUInt32 context);

// CDStartSDK reads the version record through a pointer to const. Its counterpart, CDFinishSDK,
// takes no arguments.
cdError CDStartSDK(const cdVersionInfo* version, cdUInt32 option);
cdError CDFinishSDK();
// Every enumeration family in this header has the same shape. A Reset call writes a new cdHEnum
// through its last parameter, Count and Next take that handle, and Release takes it back.
// CDEnumDeviceNext fills one cdSourceInfo per call.
cdError CDEnumDeviceReset(cdUInt32 kind, cdHEnum* hEnum);
cdError CDGetDeviceCount(cdHEnum hEnum, cdUInt32* count);
cdError CDEnumDeviceNext(cdHEnum hEnum, cdSourceInfo* info);
cdError CDEnumDeviceRelease(cdHEnum hEnum);
// CDOpenSource reads the cdSourceInfo that device enumeration filled and writes the cdHSource that
// the property, value, release and viewfinder calls below take. CDCloseSource hands that handle
// back.
cdError CDOpenSource(const cdSourceInfo* info, cdHSource* source);
cdError CDCloseSource(cdHSource source);
// The context is a cdUInt32, not a pointer, so on a 64-bit build only a value that fits in 32 bits
// reaches the callback. Registration writes a cdHandle, which CDUnregisterEventCallbackFunction
// later takes together with the same source.
cdError CDRegisterEventCallbackFunction(cdHSource source, cdEventCallbackFunction function, cdUInt32 context,
                                        cdHandle* handle);
cdError CDUnregisterEventCallbackFunction(cdHSource source, cdHandle handle);
cdError CDGetReleaseControlFaculty(cdHSource source, cdUInt32* faculty);

// A device property of the property enumeration.
struct cdDevicePropertyStruct {
  cdUInt32 DevPropID;
  cdUInt32 DataSize;
  cdUInt32 Access;
};

cdError CDEnumDevicePropertyReset(cdHSource source, cdUInt32 option, cdHEnum* hEnum);
cdError CDEnumDevicePropertyNext(cdHEnum hEnum, cdDevicePropertyStruct* property);
cdError CDGetDevicePropertyCount(cdHEnum hEnum, cdUInt32* count);
cdError CDEnumDevicePropertyRelease(cdHEnum hEnum);
// Both property-data calls take the size by pointer, even the setter, whose buffer is const.
// CDSetRelCamSettingData below takes its size by value, so the two families cannot share call code
// unchanged.
cdError CDGetDevicePropertyData(cdHSource source, cdUInt32 property, cdUInt32* size, void* buffer, cdUInt32 option);
cdError CDSetDevicePropertyData(cdHSource source, cdUInt32 property, cdUInt32* size, const void* buffer);

// Release-camera settings (metering, ISO, levels, photo effect, beep, colour temperature).
cdError CDGetRelCamSettingData(cdHSource source, cdUInt32 setting, cdUInt32* size, void* buffer);
cdError CDSetRelCamSettingData(cdHSource source, cdUInt32 setting, cdUInt32 size, const void* buffer);
cdError CDEnumRelCamSettingDataReset(cdHSource source, cdUInt32 setting, cdHEnum* hEnum);
cdError CDGetRelCamSettingDataCount(cdHEnum hEnum, cdUInt32* count);
// Unlike the value families, this Next writes into a caller buffer of a stated size rather than
// into one cdUInt32, so a release-camera setting value may take more than four bytes.
cdError CDEnumRelCamSettingDataNext(cdHEnum hEnum, cdUInt32 size, void* buffer);
cdError CDEnumRelCamSettingDataRelease(cdHEnum hEnum);

// Shooting values: one family of set, get and enumeration per parameter.
cdError CDSetShootingMode(cdHSource source, cdUInt32 value);
// Each shooting-value family offers the same six calls. Set takes one cdUInt32, Get and
// enumeration Next each write one, and Count writes how many values the enumeration holds. The
// simulated camera keeps each family's current value under its kValue identifier below.
cdError CDGetShootingMode(cdHSource source, cdUInt32* value);
cdError CDEnumShootingModeReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumShootingModeNext(cdHEnum hEnum, cdUInt32* value);
cdError CDEnumShootingModeRelease(cdHEnum hEnum);
cdError CDGetShootingModeCount(cdHEnum hEnum, cdUInt32* count);
cdError CDSetDriveMode(cdHSource source, cdUInt32 value);
cdError CDGetDriveMode(cdHSource source, cdUInt32* value);
cdError CDEnumDriveModeReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumDriveModeNext(cdHEnum hEnum, cdUInt32* value);
cdError CDEnumDriveModeRelease(cdHEnum hEnum);
cdError CDGetDriveModeCount(cdHEnum hEnum, cdUInt32* count);
cdError CDSetAvValue(cdHSource source, cdUInt32 value);
cdError CDGetAvValue(cdHSource source, cdUInt32* value);
cdError CDEnumAvValueReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumAvValueNext(cdHEnum hEnum, cdUInt32* value);
cdError CDEnumAvValueRelease(cdHEnum hEnum);
cdError CDGetAvValueCount(cdHEnum hEnum, cdUInt32* count);
cdError CDSetTvValue(cdHSource source, cdUInt32 value);
cdError CDGetTvValue(cdHSource source, cdUInt32* value);
cdError CDEnumTvValueReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumTvValueNext(cdHEnum hEnum, cdUInt32* value);
cdError CDEnumTvValueRelease(cdHEnum hEnum);
cdError CDGetTvValueCount(cdHEnum hEnum, cdUInt32* count);
// Exposure compensation travels as an unsigned cdUInt32, so a negative step can reach the SDK only
// as an unsigned code.
cdError CDSetExposureComp(cdHSource source, cdUInt32 value);
cdError CDGetExposureComp(cdHSource source, cdUInt32* value);
cdError CDEnumExposureCompReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumExposureCompNext(cdHEnum hEnum, cdUInt32* value);
cdError CDEnumExposureCompRelease(cdHEnum hEnum);
cdError CDGetExposureCompCount(cdHEnum hEnum, cdUInt32* count);
cdError CDSetWBSetting(cdHSource source, cdUInt32 value);
cdError CDGetWBSetting(cdHSource source, cdUInt32* value);
cdError CDEnumWBSettingReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumWBSettingNext(cdHEnum hEnum, cdUInt32* value);
cdError CDEnumWBSettingRelease(cdHEnum hEnum);
cdError CDGetWBSettingCount(cdHEnum hEnum, cdUInt32* count);
cdError CDSetAFDistanceSetting(cdHSource source, cdUInt32 value);
cdError CDGetAFDistanceSetting(cdHSource source, cdUInt32* value);
cdError CDEnumAFDistanceSettingReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumAFDistanceSettingNext(cdHEnum hEnum, cdUInt32* value);
cdError CDEnumAFDistanceSettingRelease(cdHEnum hEnum);
cdError CDGetAFDistanceSettingCount(cdHEnum hEnum, cdUInt32* count);
// Flash: mode and compensation together (255 leaves one as it is).
cdError CDSetFlashSetting(cdHSource source, cdUInt32 mode, cdUInt32 compensation);
cdError CDGetFlashSetting(cdHSource source, cdUInt32* mode, cdUInt32* compensation);
cdError CDEnumFlashSettingReset(cdHSource source, cdHEnum* hEnum);
// Flash enumeration's Next writes only a mode, while CDGetFlashSetting writes both the mode and
// the compensation.
cdError CDEnumFlashSettingNext(cdHEnum hEnum, cdUInt32* mode);
cdError CDEnumFlashSettingRelease(cdHEnum hEnum);
cdError CDGetFlashSettingCount(cdHEnum hEnum, cdUInt32* count);
// Image format: quality and size as a pair.
cdError CDSetImageFormatAttribute(cdHSource source, cdUInt32 quality, cdUInt32 size);
cdError CDGetImageFormatAttribute(cdHSource source, cdUInt32* quality, cdUInt32* size);
cdError CDEnumImageFormatAttributeReset(cdHSource source, cdHEnum* hEnum);
// Next writes quality and size as a pair. Under kValueImageFormatAttribute the simulated camera
// packs them as quality << 16 | size: quality 2 with size 1 becomes 0x20001, and a size above
// 0xFFFF would spill into the quality half.
cdError CDEnumImageFormatAttributeNext(cdHEnum hEnum, cdUInt32* quality, cdUInt32* size);
cdError CDEnumImageFormatAttributeRelease(cdHEnum hEnum);
cdError CDGetImageFormatAttributeCount(cdHEnum hEnum, cdUInt32* count);

// Release control, card volumes, pictures, viewfinder and zoom.
using cdHVolume = cdHandle;
using cdHItem = cdHandle;
using cdHImage = cdHandle;
using cdHImageData = cdHandle;

using cdProgressCallbackFunction = void (*)(cdUInt32 progress, cdUInt32 context);
using cdViewfinderCallbackFunction = void (*)(const void* buffer, cdUInt32 size, cdUInt32 context);

// Where the SDK writes data: a file named in ANSI text.
struct cdStgMedium {
  cdUInt32 Type;  // 1: file
  // FileName is a borrowed pointer. The record does not own the text, so the text has to outlive
  // the call the record is passed to.
  const char* FileName;
};

// What CDGetReleasedData delivered.
struct cdReleaseImageInfo {
  cdUInt32 SequenceID;
  cdUInt32 DataType;  // 1 thumbnail, 2 picture
  cdUInt32 Format;
  cdUInt32 DataSize;
  char FileName[256];
};

struct cdVolumeInfo {
  cdUInt32 Attribute;
  // Held in 32 bits, the kilobyte count tops out at 4,294,967,295 KB, just under 4 TiB.
  cdUInt32 TotalSpace;  // in kilobytes
  cdUInt32 FreeSpace;
  char Name[256];
};

struct cdItemInfo {
  cdUInt32 Type;
  cdUInt32 Size;
  char Name[256];
};

// Release events reach this callback along with the 32-bit context. See kReleaseEventReleaseStart
// and kReleaseEventReleaseComplete below.
cdError CDEnterReleaseControl(cdHSource source, cdReleaseEventCallbackFunction function, cdUInt32 context);
cdError CDExitReleaseControl(cdHSource source);
cdError CDSelectReleaseDataKind(cdHSource source, cdUInt32 kind);
cdError CDGetNumAvailableShot(cdHSource source, cdUInt32* count);
// numData receives a count of data items, the same kind of count release event 29 carries.
// CDGetReleasedData then fills a cdReleaseImageInfo and takes a cdStgMedium that names the file to
// write.
cdError CDRelease(cdHSource source, cdUInt32 synchronous, cdProgressCallbackFunction progress, cdUInt32 context,
                  cdUInt32 progressOption, cdUInt32* numData);
cdError CDGetReleasedData(cdHSource source, cdProgressCallbackFunction progress, cdUInt32 context,
                          cdUInt32 progressOption, cdReleaseImageInfo* info, cdStgMedium* medium);
cdError CDStartViewfinder(cdHSource source, cdUInt32 format, cdViewfinderCallbackFunction function, cdUInt32 context);
cdError CDTermViewfinder(cdHSource source);
cdError CDSelectViewFinderCameraOutput(cdHSource source, cdUInt32 output);
cdError CDActViewfinderAutoFunctions(cdHSource source, cdUInt32 functions);
cdError CDGetMaximumZoomPos(cdHSource source, cdUInt32* maximum, cdUInt32* maximumOptical);
cdError CDGetZoomPos(cdHSource source, cdUInt32* position);
cdError CDSetZoomPos(cdHSource source, cdUInt32 position);
cdError CDAFLock(cdHSource source, cdUInt32 lock);

cdError CDEnumVolumeReset(cdHSource source, cdHEnum* hEnum);
cdError CDEnumVolumeNext(cdHEnum hEnum, cdHVolume* volume);
cdError CDEnumVolumeRelease(cdHEnum hEnum);
cdError CDGetVolumeInfo(cdHVolume volume, cdVolumeInfo* info);
cdError CDFormat(cdHVolume volume);
// Card access runs through a chain of handles. CDEnumVolumeNext yields a cdHVolume, and image-item
// enumeration on a volume yields cdHItem. CDOpenImage turns an item into a cdHImage,
// CDGetThumbnail or CDGetPicture turns that into a cdHImageData, and CDGetImageData writes it to a
// cdStgMedium.
cdError CDEnumImageItemReset(cdHVolume volume, cdUInt32 depth, cdUInt32 option, cdHEnum* hEnum);
cdError CDGetImageItemCount(cdHEnum hEnum, cdUInt32* count);
cdError CDEnumImageItemNext(cdHEnum hEnum, cdHItem* item);
cdError CDEnumImageItemRelease(cdHEnum hEnum);
cdError CDGetItemInfo(cdHItem item, cdItemInfo* info);
cdError CDOpenImage(cdHItem item, cdHImage* image);
cdError CDCloseImage(cdHImage image);
cdError CDGetThumbnail(cdHImage image, cdHImageData* data);
cdError CDGetPicture(cdHImage image, cdHImageData* data);
cdError CDGetImageData(cdHImageData data, cdProgressCallbackFunction progress, cdUInt32 context,
                       cdUInt32 progressOption, cdStgMedium* medium);
// Deletion takes both the volume and the item, not an opened image.
cdError CDDeleteImage(cdHVolume volume, cdHItem item);

}  // extern "C"

namespace remote::cd {

// 0x01 is the value every weak entry point in backend_stubs.cpp returns, so an entry a backend
// does not serve answers kErrUnimplemented.
constexpr cdError kErrUnimplemented = 0x01;
constexpr cdError kErrInternal = 0x02;
constexpr cdError kErrInvalidHandle = 0x61;
constexpr cdError kErrInvalidPointer = 0x62;
constexpr cdError kErrInvalidLength = 0x64;
// These six codes share their values with the codes of the same names in eds_api.h.
constexpr cdError kErrCommDisconnected = 0xC1;

// Device events of the event callback: the severity bits (mask 0xF0000)
// and the event in the low 16 bits.
constexpr cdUInt32 kSeverityClosing = 0x40000;
// For example, eventId 0x4000D gives 0x4000D & 0xF0000 = 0x40000, which is kSeverityClosing, and
// 0x4000D & 0xFFFF = 0x0D, which is kEventConnectionDisappeared.
constexpr cdUInt32 kEventConnectionDisappeared = 0x0D;

// Release events of the release-control callback; 29 carries the number of
// data items the shot produced.
constexpr cdUInt32 kReleaseEventReleaseStart = 28;
constexpr cdUInt32 kReleaseEventReleaseComplete = 29;
// kMediumFile is the cdStgMedium::Type value for a file. The two data types below match
// cdReleaseImageInfo::DataType.
constexpr cdUInt32 kMediumFile = 1;
constexpr cdUInt32 kDataTypeThumbnail = 1;
constexpr cdUInt32 kDataTypePicture = 2;

// The simulated camera keeps the value families among its properties, under
// these identifiers (a scenario names them by the family's name).
constexpr cdUInt32 kValueShootingMode = 0xCD000001;
// The identifiers form one block from 0xCD000001 to 0xCD00000A. Flash compensation, 0xCD000009, is
// kept apart from the flash mode, 0xCD000008, matching the two values CDSetFlashSetting takes.
constexpr cdUInt32 kValueDriveMode = 0xCD000002;
constexpr cdUInt32 kValueAvValue = 0xCD000003;
constexpr cdUInt32 kValueTvValue = 0xCD000004;
constexpr cdUInt32 kValueExposureComp = 0xCD000005;
constexpr cdUInt32 kValueWBSetting = 0xCD000006;
constexpr cdUInt32 kValueAFDistanceSetting = 0xCD000007;
constexpr cdUInt32 kValueFlashSetting = 0xCD000008;
constexpr cdUInt32 kValueFlashComp = 0xCD000009;
// quality << 16 | size
constexpr cdUInt32 kValueImageFormatAttribute = 0xCD00000A;

}  // namespace remote::cd
