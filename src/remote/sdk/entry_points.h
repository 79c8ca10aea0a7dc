// The exported entry points of the three camera SDKs, in binding order. One
// list per SDK drives the loader's binding table and the simulated backends'
// exports, so the two cannot disagree. Names are plain C names (no
// decoration).
#pragma once

#include <iterator>

// This is an X-macro list: the caller passes a macro X and gets X(name) once per entry, in this
// order. The order is the binding order, so moving, adding or removing a line shifts every later
// CDEntry index and name, and the count in the static_assert below must change with it. A
// duplicated name would yield a duplicate enumerator and fail to compile. Some names, such as
// CDGetSDKVersion or CDLockUI, have no declaration in cd_api.h, because the list carries names
// only, not signatures.
#define REMOTE_CD_ENTRY_POINTS(X)       \
  X(CDStartSDK)                         \
  X(CDFinishSDK)                        \
  X(CDGetSDKVersion)                    \
  X(CDEnumDeviceReset)                  \
  X(CDEnumDeviceNext)                   \
  X(CDGetDeviceCount)                   \
  X(CDEnumDeviceRelease)                \
  X(CDOpenSource)                       \
  X(CDCloseSource)                      \
  X(CDRegisterEventCallbackFunction)    \
  X(CDUnregisterEventCallbackFunction)  \
  X(CDEnumDevicePropertyReset)          \
  X(CDEnumDevicePropertyNext)           \
  X(CDGetDevicePropertyCount)           \
  X(CDEnumDevicePropertyRelease)        \
  X(CDGetDevicePropertyData)            \
  X(CDSetDevicePropertyData)            \
  X(CDEnumSupportedImageSizeReset)      \
  X(CDEnumSupportedImageSizeNext)       \
  X(CDGetSupportedImageSizeCount)       \
  X(CDEnumSupportedImageSizeRelease)    \
  X(CDLockUI)                           \
  X(CDUnlockUI)                         \
  X(CDSetUILockTimeOutTime)             \
  X(CDFormat)                           \
  X(CDEnumVolumeReset)                  \
  X(CDEnumVolumeNext)                   \
  X(CDGetVolumeCount)                   \
  X(CDEnumVolumeRelease)                \
  X(CDGetVolumeName)                    \
  X(CDGetVolumeInfo)                    \
  X(CDEnumItemReset)                    \
  X(CDEnumItemNext)                     \
  X(CDGetItemCount)                     \
  X(CDEnumItemRelease)                  \
  X(CDEnumImageItemReset)               \
  X(CDEnumImageItemNext)                \
  X(CDGetImageItemCount)                \
  X(CDEnumImageItemRelease)             \
  X(CDGetItemInfo)                      \
  X(CDMakeImageItem)                    \
  X(CDFreeImageItem)                    \
  X(CDOpenImage)                        \
  X(CDCloseImage)                       \
  X(CDGetThumbnail)                     \
  X(CDGetPicture)                       \
  X(CDGetMovie)                         \
  X(CDGetSound)                         \
  X(CDEnumImageDataInItemReset)         \
  X(CDEnumImageDataInItemNext)          \
  X(CDGetImageDataInItemCount)          \
  X(CDEnumImageDataInItemRelease)       \
  X(CDGetImageDataInfo)                 \
  X(CDGetImageData)                     \
  X(CDAddPicture)                       \
  X(CDDeleteImage)                      \
  X(CDIsPrintMarked)                    \
  X(CDIsSlideMarked)                    \
  X(CDIsTransferMarked)                 \
  X(CDEnumBaseImageDataPropertyReset)   \
  X(CDEnumBaseImageDataPropertyNext)    \
  X(CDGetBaseImageDataPropertyCount)    \
  X(CDEnumBaseImageDataPropertyRelease) \
  X(CDGetBaseImageDataProperty)         \
  X(CDEnumImageItemPropertyReset)       \
  X(CDEnumImageItemPropertyNext)        \
  X(CDGetImageItemPropertyCount)        \
  X(CDEnumImageItemPropertyRelease)     \
  X(CDGetImageItemProperty)             \
  X(CDSetImageItemProperty)             \
  X(CDFlashImageItemProperty)           \
  X(CDGetThumbnailValidArea)            \
  X(CDEnterReleaseControl)              \
  X(CDExitReleaseControl)               \
  X(CDGetReleaseControlFaculty)         \
  X(CDSelectReleaseDataKind)            \
  X(CDRelease)                          \
  X(CDGetReleasedData)                  \
  X(CDStartViewfinder)                  \
  X(CDTermViewfinder)                   \
  X(CDSelectViewFinderCameraOutput)     \
  X(CDActViewfinderAutoFunctions)       \
  X(CDGetMaximumZoomPos)                \
  X(CDGetZoomPos)                       \
  X(CDGetDZoomMagnification)            \
  X(CDSetZoomPos)                       \
  X(CDAFLock)                           \
  X(CDSetImageFormatAttribute)          \
  X(CDGetImageFormatAttribute)          \
  X(CDEnumImageFormatAttributeReset)    \
  X(CDEnumImageFormatAttributeNext)     \
  X(CDEnumImageFormatAttributeRelease)  \
  X(CDGetImageFormatAttributeCount)     \
  X(CDSetDriveMode)                     \
  X(CDGetDriveMode)                     \
  X(CDEnumDriveModeReset)               \
  X(CDEnumDriveModeNext)                \
  X(CDEnumDriveModeRelease)             \
  X(CDGetDriveModeCount)                \
  X(CDSetShootingMode)                  \
  X(CDGetShootingMode)                  \
  X(CDEnumShootingModeReset)            \
  X(CDEnumShootingModeNext)             \
  X(CDEnumShootingModeRelease)          \
  X(CDGetShootingModeCount)             \
  X(CDSetAvValue)                       \
  X(CDGetAvValue)                       \
  X(CDSetTvValue)                       \
  X(CDGetTvValue)                       \
  X(CDEnumAvValueReset)                 \
  X(CDEnumAvValueNext)                  \
  X(CDEnumAvValueRelease)               \
  X(CDGetAvValueCount)                  \
  X(CDEnumTvValueReset)                 \
  X(CDEnumTvValueNext)                  \
  X(CDEnumTvValueRelease)               \
  X(CDGetTvValueCount)                  \
  X(CDSetExposureComp)                  \
  X(CDGetExposureComp)                  \
  X(CDEnumExposureCompReset)            \
  X(CDEnumExposureCompNext)             \
  X(CDEnumExposureCompRelease)          \
  X(CDGetExposureCompCount)             \
  X(CDSetWBSetting)                     \
  X(CDGetWBSetting)                     \
  X(CDEnumWBSettingReset)               \
  X(CDEnumWBSettingNext)                \
  X(CDEnumWBSettingRelease)             \
  X(CDGetWBSettingCount)                \
  X(CDSetAFDistanceSetting)             \
  X(CDGetAFDistanceSetting)             \
  X(CDEnumAFDistanceSettingReset)       \
  X(CDEnumAFDistanceSettingNext)        \
  X(CDEnumAFDistanceSettingRelease)     \
  X(CDGetAFDistanceSettingCount)        \
  X(CDSetFlashSetting)                  \
  X(CDGetFlashSetting)                  \
  X(CDEnumFlashSettingReset)            \
  X(CDEnumFlashSettingNext)             \
  X(CDEnumFlashSettingRelease)          \
  X(CDGetFlashSettingCount)             \
  X(CDGetNumAvailableShot)              \
  X(CDEnumRelCamSettingReset)           \
  X(CDEnumRelCamSettingNext)            \
  X(CDGetRelCamSettingCount)            \
  X(CDEnumRelCamSettingRelease)         \
  X(CDGetRelCamSettingData)             \
  X(CDSetRelCamSettingData)             \
  X(CDEnumRelCamSettingDataReset)       \
  X(CDEnumRelCamSettingDataNext)        \
  X(CDEnumRelCamSettingDataRelease)     \
  X(CDGetRelCamSettingDataCount)        \
  X(CDGetImagePropertyPart)

// The PR list is expanded the same way into PREntry and kPREntryNames. It must hold 25 names, from
// PR_StartSDK at index 0 to PR_RC_GetChangedReleaseParamesList at index 24.
#define REMOTE_PR_ENTRY_POINTS(X) \
  X(PR_StartSDK)                  \
  X(PR_FinishSDK)                 \
  X(PR_GetDllsVersion)            \
  X(PR_GetDeviceList)             \
  X(PR_CreateCameraObject)        \
  X(PR_DestroyCameraObject)       \
  X(PR_ConnectCamera)             \
  X(PR_DisconnectCamera)          \
  X(PR_SetEventCallBack)          \
  X(PR_ClearEventCallBack)        \
  X(PR_GetDeviceInfo)             \
  X(PR_InitiateReleaseControl)    \
  X(PR_TerminateReleaseControl)   \
  X(PR_RC_Release)                \
  X(PR_RC_GetReleasedData)        \
  X(PR_RC_GetNumAvailableShot)    \
  X(PR_RC_StartViewFinder)        \
  X(PR_RC_TermViewFinder)         \
  X(PR_RC_DoAeAfAwb)              \
  X(PR_RC_FocusLock)              \
  X(PR_RC_FocusUnlock)            \
  X(PR_GetDevicePropDesc)         \
  X(PR_GetDevicePropValue)        \
  X(PR_SetDevicePropValue)        \
  X(PR_RC_GetChangedReleaseParamesList)

// The EDS list holds 54 names, including some eds_api.h does not declare, such as EdsGetParent and
// EdsCreateStream. Its last name, EdsGetEvent, gets index 53.
#define REMOTE_EDS_ENTRY_POINTS(X)    \
  X(EdsInitializeSDK)                 \
  X(EdsTerminateSDK)                  \
  X(EdsRetain)                        \
  X(EdsRelease)                       \
  X(EdsGetChildCount)                 \
  X(EdsGetChildAtIndex)               \
  X(EdsGetParent)                     \
  X(EdsGetPropertySize)               \
  X(EdsGetPropertyData)               \
  X(EdsSetPropertyData)               \
  X(EdsGetPropertyDesc)               \
  X(EdsGetCameraList)                 \
  X(EdsGetDeviceInfo)                 \
  X(EdsOpenSession)                   \
  X(EdsCloseSession)                  \
  X(EdsSendCommand)                   \
  X(EdsSendStatusCommand)             \
  X(EdsSetCapacity)                   \
  X(EdsGetVolumeInfo)                 \
  X(EdsFormatVolume)                  \
  X(EdsGetDirectoryItemInfo)          \
  X(EdsDeleteDirectoryItem)           \
  X(EdsDownload)                      \
  X(EdsDownloadCancel)                \
  X(EdsDownloadComplete)              \
  X(EdsDownloadThumbnail)             \
  X(EdsGetAttribute)                  \
  X(EdsSetAttribute)                  \
  X(EdsCreateFileStream)              \
  X(EdsCreateMemoryStream)            \
  X(EdsCreateFileStreamEx)            \
  X(EdsCreateMemoryStreamFromPointer) \
  X(EdsGetPointer)                    \
  X(EdsRead)                          \
  X(EdsWrite)                         \
  X(EdsSeek)                          \
  X(EdsGetPosition)                   \
  X(EdsGetLength)                     \
  X(EdsCopyData)                      \
  X(EdsSetProgressCallback)           \
  X(EdsCreateImageRef)                \
  X(EdsGetImageInfo)                  \
  X(EdsGetImage)                      \
  X(EdsSaveImage)                     \
  X(EdsCacheImage)                    \
  X(EdsReflectImageProperty)          \
  X(EdsCreateEvfImageRef)             \
  X(EdsDownloadEvfImage)              \
  X(EdsSetCameraAddedHandler)         \
  X(EdsSetPropertyEventHandler)       \
  X(EdsSetObjectEventHandler)         \
  X(EdsSetCameraStateEventHandler)    \
  X(EdsCreateStream)                  \
  X(EdsGetEvent)

namespace remote::sdk {

// Expanded with this macro, each name becomes an enumerator followed by a comma. Enumerators
// therefore count up from 0 in list order, and the trailing Count equals the number of entries:
// CDStartSDK = 0, CDFinishSDK = 1, CDGetSDKVersion = 2, and CDEntry::Count = 153.
#define REMOTE_ENTRY_ENUM(name) name,
// The # operator turns each name into a string literal that spells the C symbol exactly. Because
// both macros expand the same list in the same order, kCDEntryNames[2] is "CDGetSDKVersion", the
// name of CDEntry value 2.
#define REMOTE_ENTRY_TEXT(name) #name,

// Index of each entry point in its SDK's binding table.
enum class CDEntry : int { REMOTE_CD_ENTRY_POINTS(REMOTE_ENTRY_ENUM) Count };
// The enums are scoped, so enumerators such as CDStartSDK do not clash with the extern "C"
// functions of the same name. Indexing a name table therefore needs a cast, as in
// static_cast<int>(CDEntry::CDStartSDK). PREntry::Count is 25 and EdsEntry::Count is 54.
enum class PREntry : int { REMOTE_PR_ENTRY_POINTS(REMOTE_ENTRY_ENUM) Count };
enum class EdsEntry : int { REMOTE_EDS_ENTRY_POINTS(REMOTE_ENTRY_ENUM) Count };

// inline constexpr gives each table one definition shared by every translation unit that includes
// this header. Each element points to a string literal, and each table's length comes from the
// same list as its enum, so it always equals that enum's Count.
inline constexpr const char* kCDEntryNames[] = {REMOTE_CD_ENTRY_POINTS(REMOTE_ENTRY_TEXT)};
inline constexpr const char* kPREntryNames[] = {REMOTE_PR_ENTRY_POINTS(REMOTE_ENTRY_TEXT)};
inline constexpr const char* kEdsEntryNames[] = {REMOTE_EDS_ENTRY_POINTS(REMOTE_ENTRY_TEXT)};

#undef REMOTE_ENTRY_ENUM
#undef REMOTE_ENTRY_TEXT

// These asserts pin the three list lengths, 153 + 25 + 54 = 232 names in all. A change to any
// list's length stops the build until the matching number here is updated.
static_assert(std::size(kCDEntryNames) == 153);
static_assert(std::size(kPREntryNames) == 25);
static_assert(std::size(kEdsEntryNames) == 54);

}  // namespace remote::sdk
