#pragma once

#include "remote/cd_camera.h"
#include "remote/drivers/camera_driver.h"
#include "remote/shutterlink.h"

namespace remote {

// The older PowerShot wrapper behind the driver interface, handing the CD-SDK
// the facade's callbacks.
class CdDriver : public CameraDriver {
 public:
  TCDSDK& sdk() { return cd_; }
  void InitCommunications() override { cd_.InitCommunications(); }
  void EnumerateCameras(QStringList& cameras) override { cd_.EnumerateCameras(cameras); }
  void FinilizeCommunications() override { cd_.FinilizeCommunications(); }
  ConnectInfoType Connect(int32_t n, int32_t instance) override {
    return cd_.Connect(TShutterlink::CDCameraEventCallback, n, instance);
  }
  void Disconnect() override { cd_.Disconnect(); }
  void ExtendShutdownTimer() override { cd_.ExtendShutdownTimer(); }
  void SetTimeInCamera(const QDateTime& time) override { cd_.SetTimeInCamera(time); }
  void SetOwnerName(const QString& owner) override { cd_.SetOwnerName(owner); }
  void FormatCameraCard() override { cd_.FormatCameraCard(); }
  bool RemoteSupported() override { return cd_.RemoteSupported(); }
  RemoteFuncType RemoteStart(ReleaseModeType mode, ReleaseDataKindType kind, bool probe, const QString& cacheDir,
                             int32_t instance) override {
    return cd_.RemoteStart(mode, kind, probe, cacheDir, TShutterlink::ReleaseEventCallback, instance);
  }
  void RemoteEnd() override { cd_.RemoteEnd(); }
  int32_t RemoteGetNumberOfAvailableShots() override { return cd_.RemoteGetNumberOfAvailableShots(); }
  void RemoteTakePicture(int32_t instance) override {
    cd_.RemoteTakePicture(TShutterlink::RemoteTakePictureProgressCallback, instance);
  }
  void RemoteGetPicture(const QString& file, PictureTypeType, int32_t instance) override {
    cd_.RemoteGetPicture(file, TShutterlink::RemoteGetPictureProgressCallback, instance);
  }
  // The CD-SDK hands over the data without the camera's file name.
  QString LastPictureItemName() override { return QString(); }
  RemoteReleaseParametersType RemoteGetRemoteParams() override { return cd_.RemoteGetRemoteParams(); }
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& p) override { cd_.RemoteSetRemoteParams(p); }
  RemoteZoomCapabilityType RemoteGetZoomPos() override { return cd_.RemoteGetZoomPos(); }
  void RemoteSetZoomPos(int32_t pos) override { cd_.RemoteSetZoomPos(pos); }
  void RemoteAFLock(bool lock) override { cd_.RemoteAFLock(lock); }
  void RemoteStartViewfinder(int32_t instance) override {
    cd_.RemoteStartViewfinder(TShutterlink::CDViewfinderCallback, instance);
  }
  void RemoteStopViewfinder() override { cd_.RemoteStopViewfinder(); }
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType output) override { cd_.RemoteSetViewfinderOutput(output); }
  void RemoteActivateViewfinderAuto(bool) override { cd_.RemoteActivateViewfinderAuto(); }
  ImageListType OpenCameraCollection(const QString& dir, bool thumbnails) override {
    return cd_.OpenCameraCollection(dir, thumbnails);
  }
  void CloseCameraCollection(ImageListType& list) override { cd_.CloseCameraCollection(list); }
  void GetPicture(int32_t n, const QString& file, int32_t instance) override {
    cd_.GetPicture(n, file, TShutterlink::GetPictureProgressCallback, instance);
  }
  void DeletePicture(ImageListType& list, int32_t n) override { cd_.DeletePicture(list, n); }

 private:
  TCDSDK cd_;
};

}  // namespace remote
