/*
 * Adapts a TEDSDK wrapper to the CameraDriver and ExtendedControls interfaces by forwarding each
 * call to the referenced wrapper and dropping any argument the wrapper does not take. Connect and
 * RemoteStart pass nullptr for the wrapper's callback slot, which TEDSDK ignores; camera events
 * reach the static handlers instead, registered by TEDSDK::Connect with the wrapper's
 * instance-number address as context. Extended() returns this same object, so the EOS-only
 * controls act on the connection this driver forwards to.
 */
#pragma once

#include "remote/drivers/camera_driver.h"
#include "remote/drivers/driver_sink.h"
#include "remote/eds_camera.h"

namespace remote {

// The EOS wrapper behind the driver interface, with the EOS SDK's handlers
// (their context points at the wrapper's copy of the facade's index); an EOS
// body has the extended controls.
class EosDriver : public CameraDriver, public ExtendedControls {
 public:
  // Installs the handlers for every camera the wrapper connects.
  explicit EosDriver(TEDSDK& eds);

  // Static, because the SDK calls plain functions: TEDSDK::Connect registers the object, property
  // and state handlers from the installed set for the connected body, and each gets back the
  // pointer registered with it.
  static EdsError EDPropertyEventCallback(EdsPropertyEvent event, EdsPropertyID property, EdsUInt32 param,
                                          void* context);
  static EdsError EDStateEventCallback(EdsStateEvent event, EdsUInt32 data, void* context);
  static EdsError EDObjectEventCallback(EdsObjectEvent event, EdsBaseRef item, void* context);
  // Registered per download stream by TEDSDK's Transfer and GetPicture, with periodic reports; the
  // cancel flag belongs to the SDK's transfer in progress.
  static EdsError EDProgressCallback(EdsUInt32 percent, void* context, EdsBool* cancel);

  // The forwarders below add no checks of their own: every error, state rule and exception comes
  // from the TEDSDK call they reach.
  void InitCommunications() override { eds_.InitCommunications(); }
  void EnumerateCameras(QStringList& cameras) override { eds_.EnumerateCameras(cameras); }
  void FinilizeCommunications() override { eds_.FinilizeCommunications(); }
  // The wrapper's callback slot gets nullptr; TEDSDK::Connect ignores it and the instance number,
  // and registers the installed handlers instead. Call EnumerateCameras first, since the index
  // picks from the list it fills.
  ConnectInfoType Connect(int32_t n, int32_t instance) override { return eds_.Connect(nullptr, n, instance); }
  void Disconnect() override { eds_.Disconnect(); }
  void ExtendShutdownTimer() override { eds_.ExtendShutdownTimer(); }
  void SetTimeInCamera(const QDateTime& time) override { eds_.SetTimeInCamera(time); }
  void SetOwnerName(const QString& owner) override { eds_.SetOwnerName(owner); }
  void FormatCameraCard() override { eds_.FormatCameraCard(); }
  bool RemoteSupported() override { return eds_.RemoteSupported(); }
  // The data kind and instance are accepted for the interface; TEDSDK::RemoteStart ignores the
  // data kind, the null pointer slot and the instance.
  RemoteFuncType RemoteStart(ReleaseModeType mode, ReleaseDataKindType kind, bool probe, const QString& cacheDir,
                             int32_t instance) override {
    return eds_.RemoteStart(mode, kind, probe, cacheDir, nullptr, instance);
  }
  void RemoteEnd() override { eds_.RemoteEnd(); }
  int32_t RemoteGetNumberOfAvailableShots() override { return eds_.RemoteGetNumberOfAvailableShots(); }
  // TEDSDK::RemoteTakePicture ignores the instance; the shot arrives later through the object
  // handler.
  void RemoteTakePicture(int32_t instance) override { eds_.RemoteTakePicture(instance); }
  // TEDSDK downloads the full picture only for PictureTypeFull; any other type saves the thumbnail
  // and leaves the picture waiting.
  void RemoteGetPicture(const QString& file, PictureTypeType type, int32_t instance) override {
    eds_.RemoteGetPicture(file, type, instance);
  }
  QString LastPictureItemName() override { return eds_.LastItemName(); }
  RemoteReleaseParametersType RemoteGetRemoteParams() override { return eds_.RemoteGetRemoteParams(); }
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& p) override { eds_.RemoteSetRemoteParams(p); }
  // EOS zoom is not offered here: a default capability comes back and a set does nothing, whereas
  // TEDSDK's own zoom calls throw.
  RemoteZoomCapabilityType RemoteGetZoomPos() override { return {}; }
  void RemoteSetZoomPos(int32_t) override {}
  // TEDSDK::RemoteAFLock throws unconditionally, so this call always ends in its ECamException.
  void RemoteAFLock(bool lock) override { eds_.RemoteAFLock(lock); }
  // The instance is dropped: TEDSDK starts live view on the connected body only.
  void RemoteStartViewfinder(int32_t) override { eds_.RemoteStartViewfinder(); }
  void RemoteStopViewfinder() override { eds_.RemoteStopViewfinder(); }
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType output) override { eds_.RemoteSetViewfinderOutput(output); }
  void RemoteActivateViewfinderAuto(bool lock) override { eds_.RemoteActivateViewfinderAuto(lock); }
  // TEDSDK ignores the directory and walks the first volume only; thumbnails are read for .JPG
  // names.
  ImageListType OpenCameraCollection(const QString& dir, bool thumbnails) override {
    return eds_.OpenCameraCollection(dir, thumbnails);
  }
  void CloseCameraCollection(ImageListType& list) override { eds_.CloseCameraCollection(list); }
  // The index counts into the list the last OpenCameraCollection built.
  void GetPicture(int32_t n, const QString& file, int32_t instance) override { eds_.GetPicture(n, file, instance); }
  void DeletePicture(ImageListType& list, int32_t n) override { eds_.DeletePicture(list, n); }
  // The driver is its own extended-controls object, so it lives exactly as long as the driver
  // does.
  ExtendedControls* Extended() override { return this; }

  QString GetBodyID() override { return eds_.GetBodyID(); }
  void RemotePressShutter(RemoteShutterButtonType button) override { eds_.RemotePressShutter(button); }
  void RemoteBULBMode(bool activate) override { eds_.RemoteBULBMode(activate); }
  // With deleteAfter the movie is removed from the card only after its download completed.
  void RemoteGetMovie(const QString& file, bool deleteAfter, int32_t instance) override {
    eds_.RemoteGetMovie(file, deleteAfter, instance);
  }
  void RemoteGetCFPicture(const QString& file, bool deleteAfter, int32_t instance) override {
    eds_.RemoteGetCFPicture(file, deleteAfter, instance);
  }
  void RemoteStartMovieRecording() override { eds_.RemoteStartMovieRecording(); }
  void RemoteEndMovieRecording() override { eds_.RemoteEndMovieRecording(); }
  void RemoteSetViewfinderDriveLens(RemoteViewFinderDriveLensType lens) override {
    eds_.RemoteSetViewfinderDriveLens(lens);
  }
  void RemoteSetViewfinderWhitebalance(int32_t x, int32_t y) override { eds_.RemoteSetViewfinderWhitebalance(x, y); }
  void RemoteSetViewfinderAutofocusMode(RemoteViewFinderAFModeType mode) override {
    eds_.RemoteSetViewfinderAutofocusMode(mode);
  }
  RemoteViewFinderAFModeType RemoteGetViewfinderAutofocusMode() override {
    return eds_.RemoteGetViewfinderAutofocusMode();
  }
  // A failed read gives a default info record rather than an exception.
  AFFocusInfoType RemoteGetViewfinderAutofocusInfo() override { return eds_.RemoteGetViewfinderAutofocusInfo(); }
  void RemoteSetViewfinderZoom(RemoteViewFinderZoomType zoom) override { eds_.RemoteSetViewfinderZoom(zoom); }
  void RemoteSetViewfinderZoomPosition(int32_t x, int32_t y) override { eds_.RemoteSetViewfinderZoomPosition(x, y); }
  void RemoteSetViewfinderDepthOfFieldPreview(bool activate) override {
    eds_.RemoteSetViewfinderDepthOfFieldPreview(activate);
  }
  bool RemoteGetViewfinderDepthOfFieldPreview() override { return eds_.RemoteGetViewfinderDepthOfFieldPreview(); }
  ViewfinderControlsType RemoteGetViewfinderControls() override { return eds_.RemoteGetViewfinderControls(); }
  // Refreshes the stop texts and narrows the probed Av, Tv and compensation flags to the body's
  // current lists.
  void RemoteReadStopLists(RemoteFuncType& capability) override { eds_.RemoteReadStopLists(capability); }
  Pull PullFrame(ViewfinderPositionType& metadata, const std::function<void(const QByteArray&)>& show) override;

 private:
  // Not owned: the referenced TEDSDK must outlive this driver, and other holders of it share its
  // session state.
  TEDSDK& eds_;
};

}  // namespace remote
