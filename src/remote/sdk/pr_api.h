// Our interface to the PR-SDK (newer PowerShot cameras): the handles,
// records, codes and callbacks the camera program uses. Results are
// uint32_t: 0 OK, else an error code of the PR-SDK error table.
#pragma once

#include <cstdint>

extern "C" {

using prResponse = uint32_t;
using prUInt32 = uint32_t;
using prUInt16 = uint16_t;
using prHandle = uint32_t;  // camera object handle, 0 is none
using prContext = uint32_t;

// One camera of the device list: its model name and what the SDK needs to
// make a camera object of it.
struct prDeviceInfoTable {
  char16_t DeviceInternalName[512];
  char16_t ModelName[32];
  prUInt16 Generation;
  prUInt32 Reserved1;
  prUInt32 ModelID;
  prUInt16 Reserved2;
  prUInt16 PortType;
  prUInt32 Reserved3;
};

struct prDeviceList {
  prUInt32 NumList;
  prDeviceInfoTable DeviceInfo[1];  // NumList entries
};

// An event of the camera as the SDK hands it to the event callback.
struct prSetEventCBType {
  prUInt32 InterruptDataLength;
  prUInt16 ContainerType;
  prUInt16 EventCode;
  prUInt32 TransactionID;
  prUInt32 Parameters[100];
};

using prSetEventCB = prResponse (*)(prHandle camera, prContext context, void* eventData);

using prObjectHandle = uint32_t;  // a picture the camera announced

// How far a transfer has come, handed to the data callback once per chunk;
// the last call carries a chunk of length 0.
struct prProgress {
  prUInt32 Message;
  prUInt32 Status;
  prUInt32 PercentComplete;
  prUInt32 Offset;
  prUInt32 Length;  // bytes at Data
  prUInt32 Reserved;
  prUInt32 ResLength;
  const uint8_t* Data;
};

using prGetFileDataCB = prResponse (*)(prHandle camera, prObjectHandle object, prContext context,
                                       const prProgress* progress);
// One live-view frame (a JPEG) of size bytes.
using prViewFinderCB = prResponse (*)(prHandle camera, prContext context, prUInt32 size, const void* data);

prResponse PR_StartSDK();
prResponse PR_FinishSDK();
prResponse PR_GetDeviceList(prUInt32* bufferSize, prDeviceList* list);
prResponse PR_CreateCameraObject(const prDeviceInfoTable* device, prHandle* camera);
prResponse PR_DestroyCameraObject(prHandle camera);
prResponse PR_ConnectCamera(prHandle camera);
prResponse PR_DisconnectCamera(prHandle camera);
prResponse PR_SetEventCallBack(prHandle camera, prContext context, prSetEventCB callback);
prResponse PR_ClearEventCallBack(prHandle camera);
// The camera's PTP DeviceInfo dataset.
prResponse PR_GetDeviceInfo(prHandle camera, prUInt32* bufferSize, void* buffer);
// The PTP DevicePropDesc dataset of a property.
prResponse PR_GetDevicePropDesc(prHandle camera, prUInt16 property, prUInt32* bufferSize, void* buffer);
prResponse PR_GetDevicePropValue(prHandle camera, prUInt16 property, prUInt32* bufferSize, void* buffer);
prResponse PR_SetDevicePropValue(prHandle camera, prUInt16 property, prUInt32 size, const void* buffer);
prResponse PR_InitiateReleaseControl(prHandle camera);
prResponse PR_TerminateReleaseControl(prHandle camera);
prResponse PR_RC_Release(prHandle camera);
// Sends the announced picture through callback in chunks of up to blockSize
// bytes, ending with a chunk of length 0.
prResponse PR_RC_GetReleasedData(prHandle camera, prObjectHandle object, prUInt16 eventCode, prUInt32 blockSize,
                                 prContext context, prGetFileDataCB callback);
prResponse PR_RC_GetNumAvailableShot(prHandle camera, prUInt32* count);
prResponse PR_RC_StartViewFinder(prHandle camera, prContext context, prViewFinderCB callback);
prResponse PR_RC_TermViewFinder(prHandle camera);
// 1 exposure, 2 focus, 4 white balance.
prResponse PR_RC_DoAeAfAwb(prHandle camera, prUInt32 resetFlag);
prResponse PR_RC_FocusLock(prHandle camera);
prResponse PR_RC_FocusUnlock(prHandle camera);

}  // extern "C"

// The facade keeps event records by their bytes.
static_assert(sizeof(prSetEventCBType) == 412);

namespace remote::pr {

constexpr prResponse kErrUnimplemented = 0x01;
constexpr prResponse kErrInternal = 0x02;
constexpr prResponse kErrInvalidParameter = 0x21;
constexpr prResponse kErrInvalidHandle = 0x22;
constexpr prResponse kErrInsufficientBuffer = 0x63;
constexpr prResponse kErrDeviceBusy = 0x2019;
constexpr prResponse kErrDevicePropNotSupported = 0x200A;

constexpr prUInt16 kEventShutdown = 0xD001;
constexpr prUInt16 kEventCaptureComplete = 0xC008;  // parameter 0: the object handle
constexpr prUInt16 kEventThumbnailReady = 0xC009;   // parameter 0: the object handle

}  // namespace remote::pr
