// Our interface to the EOS SDK: the handles, records, codes and callbacks the
// camera program uses, written from what the program needs. Results are
// uint32_t: 0 OK, else an error code of the EOS SDK error table.
#pragma once

#include <cstdint>

extern "C" {

using EdsError = uint32_t;
using EdsUInt32 = uint32_t;
using EdsInt32 = int32_t;
using EdsPropertyID = uint32_t;
using EdsDataType = uint32_t;
using EdsCameraCommand = uint32_t;
using EdsCameraStatusCommand = uint32_t;
using EdsPropertyEvent = uint32_t;
using EdsObjectEvent = uint32_t;
using EdsStateEvent = uint32_t;
using EdsUInt64 = uint64_t;
using EdsInt64 = int64_t;
using EdsBool = int32_t;

// Opaque references; only the SDK looks inside.
struct EdsOpaqueRef;
using EdsBaseRef = EdsOpaqueRef*;
using EdsCameraListRef = EdsBaseRef;
using EdsCameraRef = EdsBaseRef;
using EdsVolumeRef = EdsBaseRef;
using EdsDirectoryItemRef = EdsBaseRef;
using EdsStreamRef = EdsBaseRef;
using EdsImageRef = EdsBaseRef;
using EdsEvfImageRef = EdsBaseRef;

// Two 256-byte text fields and two 32-bit words make this record 520 bytes.
struct EdsDeviceInfo {
  char szPortName[256];
  char szDeviceDescription[256];
  EdsUInt32 deviceSubType;  // non-zero: a newer camera
  EdsUInt32 reserved;
};

// The values a property accepts.
struct EdsPropertyDesc {
  // propDesc has room for 128 values, so a numElements above 128 has no storage behind it. At four
  // bytes per slot, the whole record is 12 + 512 = 524 bytes.
  EdsInt32 form;
  EdsInt32 access;
  EdsInt32 numElements;
  EdsInt32 propDesc[128];
};

struct EdsCapacity {
  EdsInt32 numberOfFreeClusters;
  EdsInt32 bytesPerSector;
  EdsInt32 reset;
};

// A file or folder on the card, or a picture waiting in the camera's memory.
struct EdsDirectoryItemInfo {
  // size is 64-bit, the same width EdsDownload takes. Because it opens the record, its 8-byte
  // alignment on common ABIs pads the 284 bytes of fields to a sizeof of 288.
  EdsUInt64 size;
  EdsBool isFolder;
  EdsUInt32 groupID;
  EdsUInt32 option;
  char szFileName[256];
  EdsUInt32 format;
  EdsUInt32 dateTime;
};

struct EdsSaveImageSetting {
  EdsUInt32 JPEGQuality;
  // On a 64-bit build this pointer-sized field sits at offset 8, after 4 padding bytes. That makes
  // the record, which EdsSaveImage takes by value, 24 bytes.
  EdsStreamRef iccProfileStream;  // null: no profile
  EdsUInt32 reserved;
};

// Progress of a download; setting *cancel stops it.
using EdsProgressCallback = EdsError (*)(EdsUInt32 percent, void* context, EdsBool* cancel);

using EdsObjectEventHandler = EdsError (*)(EdsObjectEvent event, EdsBaseRef ref, void* context);
using EdsPropertyEventHandler = EdsError (*)(EdsPropertyEvent event, EdsPropertyID property, EdsUInt32 param,
                                             void* context);
using EdsStateEventHandler = EdsError (*)(EdsStateEvent event, EdsUInt32 eventData, void* context);
using EdsCameraAddedHandler = EdsError (*)(void* context);

// EdsInitializeSDK and EdsTerminateSDK form a pair, and neither takes arguments.
EdsError EdsInitializeSDK();
EdsError EdsTerminateSDK();
// EdsRetain and EdsRelease return an EdsUInt32 count rather than an EdsError, so a non-zero result
// from them is not a failure.
EdsUInt32 EdsRetain(EdsBaseRef ref);
EdsUInt32 EdsRelease(EdsBaseRef ref);
EdsError EdsGetChildCount(EdsBaseRef ref, EdsUInt32* count);
// The index is signed, while EdsGetChildCount writes an unsigned count. Valid indices run from 0
// to count − 1, so a count of 3 allows 0, 1 and 2.
EdsError EdsGetChildAtIndex(EdsBaseRef ref, EdsInt32 index, EdsBaseRef* child);
// A property is read in two steps. EdsGetPropertySize writes its data type and byte size, then
// EdsGetPropertyData reads that many bytes. A kDataTypeUInt32 value takes 4 bytes, and a
// kDataTypeInt32Array of 5 values takes 20.
EdsError EdsGetPropertySize(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsDataType* type, EdsUInt32* size);
EdsError EdsGetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsUInt32 size, void* data);
EdsError EdsSetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsUInt32 size, const void* data);
EdsError EdsGetPropertyDesc(EdsBaseRef ref, EdsPropertyID property, EdsPropertyDesc* desc);
EdsError EdsGetCameraList(EdsCameraListRef* list);
EdsError EdsGetDeviceInfo(EdsCameraRef camera, EdsDeviceInfo* info);
EdsError EdsOpenSession(EdsCameraRef camera);
EdsError EdsCloseSession(EdsCameraRef camera);
EdsError EdsSendCommand(EdsCameraRef camera, EdsCameraCommand command, EdsInt32 param);
EdsError EdsSendStatusCommand(EdsCameraRef camera, EdsCameraStatusCommand command, EdsInt32 param);
EdsError EdsSetCapacity(EdsCameraRef camera, EdsCapacity capacity);
// Unlike the CD-SDK callbacks, whose context is a 32-bit value, every EDS handler gets a void*
// context, so a pointer reaches the callback intact.
EdsError EdsSetCameraAddedHandler(EdsCameraAddedHandler handler, void* context);
// Handlers are set per camera and per event code. Passing a family's All code (kPropertyEventAll,
// kObjectEventAll or kStateEventAll) registers one handler for the whole family.
EdsError EdsSetPropertyEventHandler(EdsCameraRef camera, EdsPropertyEvent event, EdsPropertyEventHandler handler,
                                    void* context);
EdsError EdsSetObjectEventHandler(EdsCameraRef camera, EdsObjectEvent event, EdsObjectEventHandler handler,
                                  void* context);
EdsError EdsSetCameraStateEventHandler(EdsCameraRef camera, EdsStateEvent event, EdsStateEventHandler handler,
                                       void* context);
EdsError EdsFormatVolume(EdsVolumeRef volume);
EdsError EdsGetDirectoryItemInfo(EdsDirectoryItemRef item, EdsDirectoryItemInfo* info);
EdsError EdsDeleteDirectoryItem(EdsDirectoryItemRef item);
// size is an EdsUInt64, so files above 4 GB fit. EdsDownloadComplete takes the same item.
EdsError EdsDownload(EdsDirectoryItemRef item, EdsUInt64 size, EdsStreamRef stream);
EdsError EdsDownloadComplete(EdsDirectoryItemRef item);
EdsError EdsDownloadThumbnail(EdsDirectoryItemRef item, EdsStreamRef stream);
// disposition takes kFileCreateAlways or kFileOpenExisting, and access takes kAccessRead or
// kAccessWrite, both from the constants below.
EdsError EdsCreateFileStream(const char* fileName, EdsUInt32 disposition, EdsUInt32 access, EdsStreamRef* stream);
EdsError EdsCreateMemoryStream(EdsUInt64 size, EdsStreamRef* stream);
EdsError EdsGetPointer(EdsStreamRef stream, void** pointer);
EdsError EdsRead(EdsStreamRef stream, EdsUInt64 size, void* buffer, EdsUInt64* readSize);
EdsError EdsWrite(EdsStreamRef stream, EdsUInt64 size, const void* buffer, EdsUInt64* writtenSize);
// origin takes kSeekCur (0), kSeekBegin (1) or kSeekEnd (2), which differ from the C library's
// SEEK_SET (0) and SEEK_CUR (1), so stdio constants must not be passed. The offset is signed, so
// −4 with kSeekEnd lands four bytes before the end.
EdsError EdsSeek(EdsStreamRef stream, EdsInt64 offset, EdsUInt32 origin);
EdsError EdsGetPosition(EdsStreamRef stream, EdsUInt64* position);
EdsError EdsGetLength(EdsStreamRef stream, EdsUInt64* length);
EdsError EdsSetProgressCallback(EdsBaseRef ref, EdsProgressCallback callback, EdsUInt32 option, void* context);
// Live view wraps a stream with EdsCreateEvfImageRef, and EdsDownloadEvfImage then fills that
// image ref from the camera.
EdsError EdsCreateEvfImageRef(EdsStreamRef stream, EdsEvfImageRef* image);
EdsError EdsDownloadEvfImage(EdsCameraRef camera, EdsEvfImageRef image);
EdsError EdsCreateImageRef(EdsStreamRef stream, EdsImageRef* image);
// targetType takes one of the kTargetImage values, and the setting record is passed by value.
EdsError EdsSaveImage(EdsImageRef image, EdsUInt32 targetType, EdsSaveImageSetting setting, EdsStreamRef stream);
EdsError EdsGetEvent();

}  // extern "C"

namespace remote::eds {

// Data types of EdsGetPropertySize.
constexpr EdsDataType kDataTypeString = 2;
constexpr EdsDataType kDataTypeInt32 = 8;
constexpr EdsDataType kDataTypeUInt32 = 9;
constexpr EdsDataType kDataTypeInt32Array = 34;  // several 32-bit values
// These data-type values are codes, not a continuous range, so nothing may be inferred from their
// order.
constexpr EdsDataType kDataTypeTime = 23;

// Properties.
constexpr EdsPropertyID kPropOwnerName = 0x04;
constexpr EdsPropertyID kPropDateTime = 0x06;
constexpr EdsPropertyID kPropFirmwareVersion = 0x07;
constexpr EdsPropertyID kPropBatteryLevel = 0x08;
constexpr EdsPropertyID kPropSaveTo = 0x0B;
constexpr EdsPropertyID kPropBodyID = 0x15;
constexpr EdsPropertyID kPropImageQuality = 0x100;
constexpr EdsPropertyID kPropWhiteBalance = 0x106;
constexpr EdsPropertyID kPropColorTemperature = 0x107;
constexpr EdsPropertyID kPropWhiteBalanceShift = 0x108;
constexpr EdsPropertyID kPropColorSpace = 0x10D;
constexpr EdsPropertyID kPropPhotoEffect = 0x10F;
constexpr EdsPropertyID kPropPictureStyle = 0x114;
constexpr EdsPropertyID kPropPictureStyleDesc = 0x115;
constexpr EdsPropertyID kPropAEMode = 0x400;
constexpr EdsPropertyID kPropDriveMode = 0x401;
constexpr EdsPropertyID kPropISO = 0x402;
constexpr EdsPropertyID kPropMeteringMode = 0x403;
constexpr EdsPropertyID kPropAFMode = 0x404;
constexpr EdsPropertyID kPropAv = 0x405;
constexpr EdsPropertyID kPropTv = 0x406;
constexpr EdsPropertyID kPropExposureCompensation = 0x407;
constexpr EdsPropertyID kPropAvailableShots = 0x40A;
constexpr EdsPropertyID kPropEvfOutputDevice = 0x500;

constexpr EdsPropertyID kPropEvfMode = 0x501;
constexpr EdsPropertyID kPropEvfWhiteBalance = 0x502;
constexpr EdsPropertyID kPropEvfDepthOfFieldPreview = 0x504;
constexpr EdsPropertyID kPropEvfZoom = 0x507;
constexpr EdsPropertyID kPropEvfZoomPosition = 0x508;
constexpr EdsPropertyID kPropEvfAFMode = 0x50E;
constexpr EdsPropertyID kPropRecord = 0x510;
// Properties of a live-view frame.
constexpr EdsPropertyID kPropEvfHistogram = 0x50A;
constexpr EdsPropertyID kPropEvfImagePosition = 0x50B;
constexpr EdsPropertyID kPropEvfCoordinateSystem = 0x540;
constexpr EdsPropertyID kPropEvfZoomRect = 0x541;

// Target types of EdsSaveImage.
constexpr EdsUInt32 kTargetImageJpeg = 1;
constexpr EdsUInt32 kTargetImageTiff = 7;
constexpr EdsUInt32 kTargetImageTiff16 = 8;
constexpr EdsPropertyID kPropFocusInfo = 0x104;

// Save-to targets of kPropSaveTo.
constexpr EdsUInt32 kSaveToCamera = 1;
constexpr EdsUInt32 kSaveToHost = 2;
// kSaveToBoth is kSaveToCamera | kSaveToHost, that is 1 | 2 = 3.
constexpr EdsUInt32 kSaveToBoth = 3;

// Streams.
constexpr EdsUInt32 kFileCreateAlways = 1;
constexpr EdsUInt32 kFileOpenExisting = 3;
constexpr EdsUInt32 kAccessRead = 0;
constexpr EdsUInt32 kAccessWrite = 1;
constexpr EdsUInt32 kSeekCur = 0;
constexpr EdsUInt32 kSeekBegin = 1;
constexpr EdsUInt32 kSeekEnd = 2;
// kProgressPeriodically is an option value for EdsSetProgressCallback.
constexpr EdsUInt32 kProgressPeriodically = 2;

// Commands.
constexpr EdsCameraCommand kCommandTakePicture = 0;
constexpr EdsCameraCommand kCommandExtendShutDownTimer = 1;
constexpr EdsCameraCommand kCommandBulbStart = 2;
constexpr EdsCameraCommand kCommandBulbEnd = 3;
constexpr EdsCameraCommand kCommandPressShutterButton = 4;
constexpr EdsCameraCommand kCommandDoEvfAf = 0x102;
constexpr EdsCameraCommand kCommandDriveLensEvf = 0x103;
constexpr EdsCameraStatusCommand kStatusUILock = 0;
// These are EdsCameraStatusCommand values for EdsSendStatusCommand, while the kCommand values
// above go to EdsSendCommand.
constexpr EdsCameraStatusCommand kStatusUIUnLock = 1;

// Events: the "all" codes register for every event of a family.
constexpr EdsPropertyEvent kPropertyEventAll = 0x100;
// The hex hundreds digit names the family: 0x1xx is property, 0x2xx object and 0x3xx state. Each
// family's All code is its base, so 0x204 & 0xF00 = 0x200, which is kObjectEventAll.
constexpr EdsPropertyEvent kPropertyEventPropertyChanged = 0x101;
constexpr EdsPropertyEvent kPropertyEventPropertyDescChanged = 0x102;
constexpr EdsObjectEvent kObjectEventAll = 0x200;
constexpr EdsObjectEvent kObjectEventDirItemCreated = 0x204;
constexpr EdsObjectEvent kObjectEventDirItemRequestTransfer = 0x208;
constexpr EdsStateEvent kStateEventAll = 0x300;
constexpr EdsStateEvent kStateEventShutdown = 0x301;
constexpr EdsStateEvent kStateEventWillSoonShutDown = 0x303;
constexpr EdsStateEvent kStateEventCaptureError = 0x305;
constexpr EdsStateEvent kStateEventInternalError = 0x306;

// Error codes the simulated camera answers.
constexpr EdsError kErrUnimplemented = 0x01;
constexpr EdsError kErrInternal = 0x02;
constexpr EdsError kErrNotSupported = 0x07;
constexpr EdsError kErrInvalidParameter = 0x60;
constexpr EdsError kErrInvalidHandle = 0x61;
constexpr EdsError kErrInvalidPointer = 0x62;
constexpr EdsError kErrInvalidIndex = 0x63;
constexpr EdsError kErrInvalidLength = 0x64;
constexpr EdsError kErrDeviceBusy = 0x81;
constexpr EdsError kErrPropertyUnavailable = 0x50;
constexpr EdsError kErrCommDisconnected = 0xC1;
// 0x2003 and 0xA102 need more than one byte, so EdsError values are not limited to 0–255.
constexpr EdsError kErrSessionNotOpen = 0x2003;
constexpr EdsError kErrObjectNotReady = 0xA102;

}  // namespace remote::eds
