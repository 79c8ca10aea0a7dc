// The older PowerShot wrapper (CD-SDK): enumeration and connection, remote
// start with the probing of the values the camera accepts (by the SDK's
// enumerations, or by trial when it has none; kept in the supported-values
// cache), the shooting parameters and release-camera settings, zoom, AF
// lock, viewfinder, owner name, time and the card collection. Every SDK call
// goes through the bound entry points; tested results raise ECamException
// through CDSDKCheck. The CD-SDK calls its driver's callbacks itself, so the
// wrapper passes them on with the facade's instance number as context.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <vector>

#include "remote/cam_defines.h"
#include "remote/sdk/cd_api.h"

namespace remote {

// The source descriptions of the last enumeration, in the order of its names
// (the facade's registry holds it).
std::vector<cdSourceInfo>& CDCameraList();

// Device properties.
constexpr cdUInt32 kCDPropOwnerName = 0x0800000C;
constexpr cdUInt32 kCDPropDateTime = 0x0800000D;
constexpr cdUInt32 kCDPropBattery = 0x0F;

// The battery word: bits 28-31 the source, bits 0-3 the status.
BatteryType CDBatteryFromWord(uint32_t word);

// The release data kind bits (1 thumbnail and 2 picture to the computer,
// 4 thumbnail and 8 picture to the camera).
uint32_t CDReleaseDataKind(ReleaseModeType mode, ReleaseDataKindType kind);

// The camera's clock value: seconds since 1970 of `local` taken back to UTC
// with the zone's standard offset only (the camera knows no daylight saving).
// An invalid zone means no correction.
uint32_t CDCameraSeconds(const QDateTime& local, const QTimeZone& zone);

class TCDSDK {
 public:
  TCDSDK();
  ~TCDSDK();
  TCDSDK(const TCDSDK&) = delete;
  TCDSDK& operator=(const TCDSDK&) = delete;

  // Probe progress in percent (the facade queues it for its handler).
  std::function<void(int32_t)> onProbeProgress_;

  void InitCommunications();
  void EnumerateCameras(QStringList& CameraList);
  ConnectInfoType Connect(cdEventCallbackFunction EventCallback, int32_t ConnectToCamera, int32_t InstanceNumber);
  void Disconnect();
  void FinilizeCommunications();
  void SetTimeInCamera(const QDateTime& TimeToSet);
  void FormatCameraCard();
  bool RemoteSupported();
  RemoteFuncType RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType ReleaseDataKind,
                             bool ProbeRemoteParameters, const QString& CacheRemoteParamDir,
                             cdReleaseEventCallbackFunction RemoteEventCallback, int32_t InstanceNumber);
  void RemoteEnd();
  int32_t RemoteGetNumberOfAvailableShots();
  void RemoteTakePicture(cdProgressCallbackFunction ProgressCallback, int32_t InstanceNumber);
  void RemoteGetPicture(const QString& FileName, cdProgressCallbackFunction ProgressCallback, int32_t InstanceNumber);
  RemoteReleaseParametersType RemoteGetRemoteParams();
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam);
  RemoteZoomCapabilityType RemoteGetZoomPos();
  void RemoteSetZoomPos(int32_t ZoomPos);
  void RemoteAFLock(bool AFLock);
  void RemoteStartViewfinder(cdViewfinderCallbackFunction Viewfindercallback, int32_t InstanceNumber);
  void RemoteStopViewfinder();
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput);
  void RemoteActivateViewfinderAuto();
  void SetOwnerName(const QString& OwnerName);
  void ExtendShutdownTimer();
  ImageListType OpenCameraCollection(const QString& TempDir, bool GetThumbnails);
  void CloseCameraCollection(ImageListType& ImageListToClear);
  void GetPicture(int32_t NrInList, const QString& FileName, cdProgressCallbackFunction ProgressCallback,
                  int32_t InstanceNumber);
  void DeletePicture(ImageListType& ImageList, int32_t NrInList);

  const ConnectInfoType& CameraInfo() const { return mCameraInfo; }

 private:
  void ReportProbeProgress(int32_t Percent);
  // Enumerates the device properties to `id` (the enumeration released on
  // every path); the last enumeration error when the camera has none.
  cdDevicePropertyStruct FindDeviceProperty(cdUInt32 id);
  // FindDeviceProperty, then its data (at most 64 KiB).
  QByteArray ReadDeviceProperty(cdUInt32 id);
  // Enumerates the device properties to `id` and writes `bytes`.
  void WriteDeviceProperty(cdUInt32 id, const QByteArray& bytes);
  // The first card volume into mVolume; raises the volume error for a card
  // without capacity.
  void OpenVolume();
  void ReleaseCollection();
  // Marks what the camera accepts, reporting progress in seventeen steps.
  void ProbeParameters(RemoteReleaseAvailParametersType& a);

  cdSourceInfo mCameraDevice{};
  cdHSource mCameraSource = nullptr;
  ConnectInfoType mCameraInfo;
  cdHandle mEventCallbackHandle = nullptr;
  cdHVolume mVolume = nullptr;
  cdHEnum mPicCollectionEnum = nullptr;
  std::vector<cdHItem> mImageItemsArray;
  int32_t mInstanceNumber = 0;
};

}  // namespace remote
