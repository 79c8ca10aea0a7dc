// The interface every camera driver serves, one driver per SDK; the facade
// routes each operation to the driver of the connected camera.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "remote/cam_defines.h"

namespace remote {

// What every camera driver serves; the EOS wrapper sits behind it, and the
// PowerShot drivers plug in here. EOS-only operations go to TEDSDK itself.
class CameraDriver {
 public:
  virtual ~CameraDriver() = default;
  virtual void InitCommunications() = 0;
  virtual void EnumerateCameras(QStringList& cameras) = 0;
  virtual void FinilizeCommunications() = 0;
  virtual ConnectInfoType Connect(int32_t cameraNumber, int32_t instanceNumber) = 0;
  virtual void Disconnect() = 0;
  virtual void ExtendShutdownTimer() = 0;
  virtual void SetTimeInCamera(const QDateTime& time) = 0;
  virtual void SetOwnerName(const QString& owner) = 0;
  virtual void FormatCameraCard() = 0;
  virtual bool RemoteSupported() = 0;
  virtual RemoteFuncType RemoteStart(ReleaseModeType mode, ReleaseDataKindType kind, bool probe,
                                     const QString& cacheDir, int32_t instanceNumber) = 0;
  virtual void RemoteEnd() = 0;
  virtual int32_t RemoteGetNumberOfAvailableShots() = 0;
  virtual void RemoteTakePicture(int32_t instanceNumber) = 0;
  virtual void RemoteGetPicture(const QString& fileName, PictureTypeType type, int32_t instanceNumber) = 0;
  // The camera's name of the last full picture downloaded; empty when the driver does not know it.
  virtual QString LastPictureItemName() = 0;
  virtual RemoteReleaseParametersType RemoteGetRemoteParams() = 0;
  virtual void RemoteSetRemoteParams(const RemoteReleaseParametersType& params) = 0;
  virtual RemoteZoomCapabilityType RemoteGetZoomPos() = 0;
  virtual void RemoteSetZoomPos(int32_t zoomPos) = 0;
  virtual void RemoteAFLock(bool lock) = 0;
  virtual void RemoteStartViewfinder(int32_t instanceNumber) = 0;
  virtual void RemoteStopViewfinder() = 0;
  virtual void RemoteSetViewfinderOutput(RemoteViewFinderOutputType output) = 0;
  virtual void RemoteActivateViewfinderAuto(bool eosLockAF) = 0;
  virtual ImageListType OpenCameraCollection(const QString& tempDir, bool thumbnails) = 0;
  virtual void CloseCameraCollection(ImageListType& list) = 0;
  virtual void GetPicture(int32_t nrInList, const QString& fileName, int32_t instanceNumber) = 0;
  virtual void DeletePicture(ImageListType& list, int32_t nrInList) = 0;
};

inline EventCallbackType Ev(EventSeverityType severity, EventEnumType event) { return {severity, event}; }

}  // namespace remote
