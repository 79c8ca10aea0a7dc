#pragma once

#include "remote/drivers/camera_driver.h"
#include "remote/eds_camera.h"

namespace remote {

// The EOS wrapper behind the driver interface.
class EosDriver : public CameraDriver {
 public:
  explicit EosDriver(TEDSDK& eds) : eds_(eds) {}
  void InitCommunications() override { eds_.InitCommunications(); }
  void EnumerateCameras(QStringList& cameras) override { eds_.EnumerateCameras(cameras); }
  void FinilizeCommunications() override { eds_.FinilizeCommunications(); }
  ConnectInfoType Connect(int32_t n, int32_t instance) override { return eds_.Connect(nullptr, n, instance); }
  void Disconnect() override { eds_.Disconnect(); }
  void ExtendShutdownTimer() override { eds_.ExtendShutdownTimer(); }
  void SetTimeInCamera(const QDateTime& time) override { eds_.SetTimeInCamera(time); }
  void SetOwnerName(const QString& owner) override { eds_.SetOwnerName(owner); }
  void FormatCameraCard() override { eds_.FormatCameraCard(); }
  bool RemoteSupported() override { return eds_.RemoteSupported(); }
  RemoteFuncType RemoteStart(ReleaseModeType mode, ReleaseDataKindType kind, bool probe, const QString& cacheDir,
                             int32_t instance) override {
    return eds_.RemoteStart(mode, kind, probe, cacheDir, nullptr, instance);
  }
  void RemoteEnd() override { eds_.RemoteEnd(); }
  int32_t RemoteGetNumberOfAvailableShots() override { return eds_.RemoteGetNumberOfAvailableShots(); }
  void RemoteTakePicture(int32_t instance) override { eds_.RemoteTakePicture(instance); }
  void RemoteGetPicture(const QString& file, PictureTypeType type, int32_t instance) override {
    eds_.RemoteGetPicture(file, type, instance);
  }
  QString LastPictureItemName() override { return eds_.LastItemName(); }
  RemoteReleaseParametersType RemoteGetRemoteParams() override { return eds_.RemoteGetRemoteParams(); }
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& p) override { eds_.RemoteSetRemoteParams(p); }
  RemoteZoomCapabilityType RemoteGetZoomPos() override { return {}; }
  void RemoteSetZoomPos(int32_t) override {}
  void RemoteAFLock(bool lock) override { eds_.RemoteAFLock(lock); }
  void RemoteStartViewfinder(int32_t) override { eds_.RemoteStartViewfinder(); }
  void RemoteStopViewfinder() override { eds_.RemoteStopViewfinder(); }
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType output) override { eds_.RemoteSetViewfinderOutput(output); }
  void RemoteActivateViewfinderAuto(bool lock) override { eds_.RemoteActivateViewfinderAuto(lock); }
  ImageListType OpenCameraCollection(const QString& dir, bool thumbnails) override {
    return eds_.OpenCameraCollection(dir, thumbnails);
  }
  void CloseCameraCollection(ImageListType& list) override { eds_.CloseCameraCollection(list); }
  void GetPicture(int32_t n, const QString& file, int32_t instance) override { eds_.GetPicture(n, file, instance); }
  void DeletePicture(ImageListType& list, int32_t n) override { eds_.DeletePicture(list, n); }

 private:
  TEDSDK& eds_;
};

}  // namespace remote
