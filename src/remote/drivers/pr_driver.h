#pragma once

#include <QByteArray>
#include <QFile>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "remote/drivers/camera_driver.h"
#include "remote/drivers/driver_sink.h"
#include "remote/pr_camera.h"

namespace remote {

// The PR-SDK wrapper behind the driver interface (newer PowerShots, behind the
// legacy switch), with the PR-SDK's callbacks (their context is the facade's
// index), the event records that announce pictures, and their download.
class PrDriver : public CameraDriver {
 public:
  // The bytes kept of an event record that announced a picture.
  static constexpr int kPRTakenRecordSize = 412;

  explicit PrDriver(TPRSDK& pr) : pr_(pr) {}

  static void PRCameraEventCallback(const void* Record, uint32_t Context);
  static void PRViewfinderCallback(uint32_t Size, const void* Buffer, uint32_t Context);
  // A chunk of a picture download into the open picture file; the chunk of
  // length 0 ends it.
  static prResponse PRGetPictureDataCallback(prHandle Camera, prObjectHandle Object, prContext Context,
                                             const prProgress* Progress);

  int TakenPictureCount() const;
  // A new session's shots are not the last one's.
  void ForgetTakenPictures();

  void InitCommunications() override { pr_.InitCommunications(); }
  // Merges the PR cameras after the CD cameras already in the list.
  void EnumerateCameras(QStringList& cameras) override { pr_.EnumerateCameras(cameras); }
  void FinilizeCommunications() override { pr_.FinilizeCommunications(); }
  ConnectInfoType Connect(int32_t n, int32_t instance) override { return pr_.Connect(EventTrampoline, n, instance); }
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
  // The oldest announced record of the kind asked for.
  void RemoteGetPicture(const QString& file, PictureTypeType type, int32_t instance) override;
  // Nor does the PR-SDK's released data carry one.
  QString LastPictureItemName() override { return QString(); }
  RemoteReleaseParametersType RemoteGetRemoteParams() override { return pr_.RemoteGetRemoteParams(); }
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& p) override { pr_.RemoteSetRemoteParams(p); }
  RemoteZoomCapabilityType RemoteGetZoomPos() override { return pr_.RemoteGetZoomPos(); }
  void RemoteSetZoomPos(int32_t zoomPos) override { pr_.RemoteSetZoomPos(zoomPos); }
  void RemoteAFLock(bool lock) override { pr_.RemoteAFLock(lock); }
  void RemoteStartViewfinder(int32_t instance) override { pr_.RemoteStartViewfinder(ViewfinderTrampoline, instance); }
  void RemoteStopViewfinder() override { pr_.RemoteStopViewfinder(); }
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType output) override { pr_.RemoteSetViewfinderOutput(output); }
  void RemoteActivateViewfinderAuto(bool) override { pr_.RemoteActivateViewfinderAuto(); }
  ImageListType OpenCameraCollection(const QString&, bool) override { return pr_.OpenCameraCollection(); }
  void CloseCameraCollection(ImageListType&) override { pr_.CloseCameraCollection(); }
  void GetPicture(int32_t, const QString&, int32_t) override { pr_.GetPicture(); }
  void DeletePicture(ImageListType&, int32_t) override { pr_.DeletePicture(); }

 private:
  static prResponse EventTrampoline(prHandle, prContext context, void* record);
  static prResponse ViewfinderTrampoline(prHandle, prContext context, prUInt32 size, const void* data);
  void KeepTakenPicture(const void* record);

  TPRSDK& pr_;
  mutable std::mutex takenLock_;
  std::deque<QByteArray> mPRTakenPicList;  // oldest first
  // The file a download writes, and what went wrong with it.
  std::mutex fileLock_;
  std::unique_ptr<QFile> mPRRemotePictureFile;
  std::atomic<bool> mPRFileReceiving{false};
  bool chunkRejected_ = false;  // a chunk longer than the block asked for
  QString writeError_;          // why the picture file could not be written
};

}  // namespace remote
