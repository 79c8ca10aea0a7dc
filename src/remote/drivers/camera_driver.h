// The interface every camera driver serves, one driver per SDK; the facade
// routes each operation to the driver of the connected camera.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "remote/cam_defines.h"

namespace remote {

// The controls only some camera bodies offer beyond the common set: the
// shutter button, bulb, movies, card downloads, the live-view lens, focus and
// zoom, and live-view frames that the facade pulls on its own timer.
class ExtendedControls {
 public:
  // How a frame pull ended when it raised nothing.
  enum class Pull : uint8_t { Done, CameraGone };

  virtual ~ExtendedControls() = default;
  virtual QString GetBodyID() = 0;
  virtual void RemotePressShutter(RemoteShutterButtonType button) = 0;
  virtual void RemoteBULBMode(bool activate) = 0;
  virtual void RemoteGetMovie(const QString& fileName, bool deleteAfter, int32_t instanceNumber) = 0;
  virtual void RemoteGetCFPicture(const QString& fileName, bool deleteAfter, int32_t instanceNumber) = 0;
  virtual void RemoteStartMovieRecording() = 0;
  virtual void RemoteEndMovieRecording() = 0;
  virtual void RemoteSetViewfinderDriveLens(RemoteViewFinderDriveLensType driveLens) = 0;
  virtual void RemoteSetViewfinderWhitebalance(int32_t x, int32_t y) = 0;
  virtual void RemoteSetViewfinderAutofocusMode(RemoteViewFinderAFModeType mode) = 0;
  virtual RemoteViewFinderAFModeType RemoteGetViewfinderAutofocusMode() = 0;
  virtual AFFocusInfoType RemoteGetViewfinderAutofocusInfo() = 0;
  virtual void RemoteSetViewfinderZoom(RemoteViewFinderZoomType zoom) = 0;
  virtual void RemoteSetViewfinderZoomPosition(int32_t x, int32_t y) = 0;
  virtual void RemoteSetViewfinderDepthOfFieldPreview(bool activate) = 0;
  virtual bool RemoteGetViewfinderDepthOfFieldPreview() = 0;
  virtual ViewfinderControlsType RemoteGetViewfinderControls() = 0;
  // The body's aperture, shutter and compensation lists read again into
  // `capability` (a lens changed).
  virtual void RemoteReadStopLists(RemoteFuncType& capability) = 0;
  // Fetches one live-view frame: fills `metadata` and hands the JPEG bytes to
  // `show` while they are the camera's; a frame not ready yet shows nothing.
  virtual Pull PullFrame(ViewfinderPositionType& metadata, const std::function<void(const QByteArray&)>& show) = 0;
};

// What every camera driver serves; the facade routes each operation to the
// driver of the connected camera.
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
  // The extended controls when the body has them; nullptr otherwise, and the
  // facade refuses those operations.
  virtual ExtendedControls* Extended() { return nullptr; }
};

inline EventCallbackType Ev(EventSeverityType severity, EventEnumType event) { return {severity, event}; }

}  // namespace remote
