#pragma once

#include <functional>

#include "remote/drivers/camera_driver.h"
#include "remote/pr_camera.h"

namespace remote {

// The PR-SDK wrapper behind the driver interface (newer PowerShots, behind the
// legacy switch). Its callbacks reach the facade through the trampolines.

prResponse PREventTrampoline(prHandle, prContext context, void* record);
prResponse PRViewfinderTrampoline(prHandle, prContext context, prUInt32 size, const void* data);

class PrDriver : public CameraDriver {
 public:
  // getPicture: the facade's own download of an announced picture.
  PrDriver(TPRSDK& pr, std::function<void(const QString&, PictureTypeType)> getPicture)
      : pr_(pr), getPicture_(std::move(getPicture)) {}
  void InitCommunications() override { pr_.InitCommunications(); }
  // Merges the PR cameras after the CD cameras already in the list.
  void EnumerateCameras(QStringList& cameras) override { pr_.EnumerateCameras(cameras); }
  void FinilizeCommunications() override { pr_.FinilizeCommunications(); }
  ConnectInfoType Connect(int32_t n, int32_t instance) override { return pr_.Connect(PREventTrampoline, n, instance); }
  void Disconnect() override { pr_.Disconnect(); }
  void ExtendShutdownTimer() override { pr_.ExtendShutdownTimer(); }
  void SetTimeInCamera(const QDateTime& time) override { pr_.SetTimeInCamera(time); }
  void SetOwnerName(const QString& owner) override { pr_.SetOwnerName(owner); }
  void FormatCameraCard() override { pr_.FormatCameraCard(); }
  bool RemoteSupported() override { return pr_.RemoteSupported(); }
  RemoteFuncType RemoteStart(ReleaseModeType mode, ReleaseDataKindType kind, bool probe, const QString& cacheDir,
                             int32_t) override {
    return pr_.RemoteStart(mode, kind, probe, cacheDir);
  }
  void RemoteEnd() override { pr_.RemoteEnd(); }
  int32_t RemoteGetNumberOfAvailableShots() override { return pr_.RemoteGetNumberOfAvailableShots(); }
  void RemoteTakePicture(int32_t) override { pr_.RemoteTakePicture(); }
  void RemoteGetPicture(const QString& file, PictureTypeType type, int32_t) override { getPicture_(file, type); }
  // Nor does the PR-SDK's released data carry one.
  QString LastPictureItemName() override { return QString(); }
  RemoteReleaseParametersType RemoteGetRemoteParams() override { return pr_.RemoteGetRemoteParams(); }
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& p) override { pr_.RemoteSetRemoteParams(p); }
  RemoteZoomCapabilityType RemoteGetZoomPos() override { return pr_.RemoteGetZoomPos(); }
  void RemoteSetZoomPos(int32_t zoomPos) override { pr_.RemoteSetZoomPos(zoomPos); }
  void RemoteAFLock(bool lock) override { pr_.RemoteAFLock(lock); }
  void RemoteStartViewfinder(int32_t instance) override { pr_.RemoteStartViewfinder(PRViewfinderTrampoline, instance); }
  void RemoteStopViewfinder() override { pr_.RemoteStopViewfinder(); }
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType output) override { pr_.RemoteSetViewfinderOutput(output); }
  void RemoteActivateViewfinderAuto(bool) override { pr_.RemoteActivateViewfinderAuto(); }
  ImageListType OpenCameraCollection(const QString&, bool) override { return pr_.OpenCameraCollection(); }
  void CloseCameraCollection(ImageListType&) override { pr_.CloseCameraCollection(); }
  void GetPicture(int32_t, const QString&, int32_t) override { pr_.GetPicture(); }
  void DeletePicture(ImageListType&, int32_t) override { pr_.DeletePicture(); }

 private:
  TPRSDK& pr_;
  std::function<void(const QString&, PictureTypeType)> getPicture_;
};

}  // namespace remote
