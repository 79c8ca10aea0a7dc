// Our interface to the CD-SDK (older PowerShot cameras): the handles,
// records, codes and callbacks the camera program uses. Results are
// uint32_t: 0 OK, else an error code of the CD-SDK error table.
#pragma once

#include <cstdint>

extern "C" {

using cdError = uint32_t;
using cdUInt32 = uint32_t;

struct cdOpaque;
using cdHandle = cdOpaque*;
using cdHEnum = cdHandle;
using cdHSource = cdHandle;

struct cdVersionInfo {
  cdUInt32 Size;  // 40
  cdUInt32 MajorVersion;
  cdUInt32 MinorVersion;
  cdUInt32 Reserved[7];
};

// One camera found by the device enumeration.
struct cdSourceInfo {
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

cdError CDStartSDK(const cdVersionInfo* version, cdUInt32 option);
cdError CDFinishSDK();
cdError CDEnumDeviceReset(cdUInt32 kind, cdHEnum* hEnum);
cdError CDGetDeviceCount(cdHEnum hEnum, cdUInt32* count);
cdError CDEnumDeviceNext(cdHEnum hEnum, cdSourceInfo* info);
cdError CDEnumDeviceRelease(cdHEnum hEnum);
cdError CDOpenSource(const cdSourceInfo* info, cdHSource* source);
cdError CDCloseSource(cdHSource source);
cdError CDRegisterEventCallbackFunction(cdHSource source, cdEventCallbackFunction function, cdUInt32 context,
                                        cdHandle* handle);
cdError CDUnregisterEventCallbackFunction(cdHSource source, cdHandle handle);
cdError CDGetReleaseControlFaculty(cdHSource source, cdUInt32* faculty);

}  // extern "C"

namespace remote::cd {

constexpr cdError kErrUnimplemented = 0x01;
constexpr cdError kErrInternal = 0x02;
constexpr cdError kErrInvalidHandle = 0x61;
constexpr cdError kErrInvalidPointer = 0x62;
constexpr cdError kErrInvalidLength = 0x64;
constexpr cdError kErrCommDisconnected = 0xC1;

// Device events of the event callback: the severity bits (mask 0xF0000)
// and the event in the low 16 bits.
constexpr cdUInt32 kSeverityClosing = 0x40000;
constexpr cdUInt32 kEventConnectionDisappeared = 0x0D;

}  // namespace remote::cd
