/*
 * Puts a TCDSDK, held by value, behind the CameraDriver interface: each override forwards to the
 * same-named method of cd_, and the operations the SDK reports on asynchronously hand it one of
 * the class's static callbacks. Those callbacks are static so the SDK can take them as plain
 * function pointers, and they reach the facade only through the context value WithFacade looks up,
 * never through this object. No Extended override is given, so the base answers nullptr and the
 * facade refuses the extended controls for these cameras.
 */
#pragma once

#include "remote/cd_camera.h"
#include "remote/drivers/camera_driver.h"
#include "remote/drivers/driver_sink.h"

namespace remote {

// The older PowerShot wrapper behind the driver interface, with the CD-SDK's
// callbacks; their context is the facade's index.
class CdDriver : public CameraDriver {
 public:
  static uint32_t CDCameraEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context);
  static uint32_t ReleaseEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context);
  static void CDViewfinderCallback(const void* Buffer, uint32_t Size, uint32_t Context);
  static void RemoteGetPictureProgressCallback(uint32_t Progress, uint32_t Context);
  static void RemoteTakePictureProgressCallback(uint32_t Progress, uint32_t Context);
  static void GetPictureProgressCallback(uint32_t Progress, uint32_t Context);

  // Exposes the wrapped SDK object itself, by reference, so a caller can reach it past the
  // interface.
  TCDSDK& sdk() { return cd_; }
  void InitCommunications() override { cd_.InitCommunications(); }
  void EnumerateCameras(QStringList& cameras) override { cd_.EnumerateCameras(cameras); }
  void FinilizeCommunications() override { cd_.FinilizeCommunications(); }
  ConnectInfoType Connect(int32_t n, int32_t instance) override {
    // Camera events of this connection arrive through CDCameraEventCallback.
    return cd_.Connect(CDCameraEventCallback, n, instance);
  }
  void Disconnect() override { cd_.Disconnect(); }
  void ExtendShutdownTimer() override { cd_.ExtendShutdownTimer(); }
  void SetTimeInCamera(const QDateTime& time) override { cd_.SetTimeInCamera(time); }
  void SetOwnerName(const QString& owner) override { cd_.SetOwnerName(owner); }
  void FormatCameraCard() override { cd_.FormatCameraCard(); }
  bool RemoteSupported() override { return cd_.RemoteSupported(); }
  RemoteFuncType RemoteStart(ReleaseModeType mode, ReleaseDataKindType kind, bool probe, const QString& cacheDir,
                             int32_t instance) override {
    // Release events of the started mode arrive through ReleaseEventCallback, which reads
    // ReleaseMode and ReleaseDataKind back from the sink.
    return cd_.RemoteStart(mode, kind, probe, cacheDir, ReleaseEventCallback, instance);
  }
  void RemoteEnd() override { cd_.RemoteEnd(); }
  int32_t RemoteGetNumberOfAvailableShots() override { return cd_.RemoteGetNumberOfAvailableShots(); }
  void RemoteTakePicture(int32_t instance) override {
    cd_.RemoteTakePicture(RemoteTakePictureProgressCallback, instance);
  }
  // The picture type is ignored; the CD-SDK call takes only the file name, the progress callback
  // and the instance.
  void RemoteGetPicture(const QString& file, PictureTypeType, int32_t instance) override {
    cd_.RemoteGetPicture(file, RemoteGetPictureProgressCallback, instance);
  }
  // The CD-SDK hands over the data without the camera's file name.
  QString LastPictureItemName() override { return QString(); }
  RemoteReleaseParametersType RemoteGetRemoteParams() override { return cd_.RemoteGetRemoteParams(); }
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& p) override { cd_.RemoteSetRemoteParams(p); }
  RemoteZoomCapabilityType RemoteGetZoomPos() override { return cd_.RemoteGetZoomPos(); }
  void RemoteSetZoomPos(int32_t pos) override { cd_.RemoteSetZoomPos(pos); }
  void RemoteAFLock(bool lock) override { cd_.RemoteAFLock(lock); }
  // Frames arrive through CDViewfinderCallback and are queued by the sink rather than pulled on a
  // timer.
  void RemoteStartViewfinder(int32_t instance) override { cd_.RemoteStartViewfinder(CDViewfinderCallback, instance); }
  void RemoteStopViewfinder() override { cd_.RemoteStopViewfinder(); }
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType output) override { cd_.RemoteSetViewfinderOutput(output); }
  // The EOS-only AF-lock flag has no meaning here and is dropped.
  void RemoteActivateViewfinderAuto(bool) override { cd_.RemoteActivateViewfinderAuto(); }
  ImageListType OpenCameraCollection(const QString& dir, bool thumbnails) override {
    return cd_.OpenCameraCollection(dir, thumbnails);
  }
  void CloseCameraCollection(ImageListType& list) override { cd_.CloseCameraCollection(list); }
  void GetPicture(int32_t n, const QString& file, int32_t instance) override {
    cd_.GetPicture(n, file, GetPictureProgressCallback, instance);
  }
  void DeletePicture(ImageListType& list, int32_t n) override { cd_.DeletePicture(list, n); }

 private:
  // Held by value, so the SDK object lives and dies with the driver.
  TCDSDK cd_;
};

}  // namespace remote
