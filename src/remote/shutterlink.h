// The one object through which the camera program reaches a camera: starts
// the SDKs, enumerates cameras, routes every operation to the driver of the
// connected camera and turns what the drivers' SDK callbacks report (from
// SDK threads, through its sink side) into events on the GUI thread: a
// report only appends an entry to this component's queue, and a 25 ms timer
// raises one entry per tick. EOS live-view frames
// are pulled by a second timer.
#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "remote/cam_defines.h"
#include "remote/drivers/camera_driver.h"
#include "remote/drivers/driver_sink.h"
#include "remote/eds_camera.h"
#include "remote/pr_camera.h"

namespace remote {

struct NotifyEntry {
  NotifyKind kind = NotifyKind::Event;
  EventCallbackType event;
  QByteArray frame;
  // The frame's own metadata: it travels with the frame, never through a
  // field another thread writes.
  ViewfinderPositionType metadata;
  RemoteEventCallbackType remote = RemoteEventCallbackType::RemoteEventCallbackNotUsed;
  AdditionNotifyRemoteEventType remoteData;
  int32_t percent = 0;
};

// The notification queue: lives as long as its component, open between
// OpenCameraEnumeration and CloseCameraEnumeration; entries offered while
// closed are dropped.
class NotifyQueue {
 public:
  void Open();
  void Close();  // drops what is queued
  bool Push(NotifyEntry entry);
  std::optional<NotifyEntry> Take();
  int Count() const;
  bool IsOpen() const { return open_; }

 private:
  mutable std::mutex lock_;
  std::deque<NotifyEntry> entries_;
  std::atomic<bool> open_{false};
};

class CdDriver;
class PrDriver;
class EosDriver;

// The drivers' SDK callbacks report through the sink side.
class TShutterlink : public QObject, public DriverSink {
  Q_OBJECT
 public:
  explicit TShutterlink(QObject* parent = nullptr);
  ~TShutterlink() override;

  // Published properties.
  float Version() const { return mShutterlinkVersion; }
  void SetVersion(float version) { mShutterlinkVersion = version; }
  int32_t EOSViewfinderRefreshInterval() const { return mEOSViewfinderRefresh; }
  void SetEOSViewfinderRefreshInterval(int32_t ms) { mEOSViewfinderRefresh = ms; }

  // Events; an entry is queued only while its event has a handler.
  std::function<void(const EventCallbackType&)> OnEvent;
  std::function<void(int32_t)> OnGetPictureEvent;
  std::function<void(RemoteEventCallbackType, const AdditionNotifyRemoteEventType&)> OnRemoteEvent;
  std::function<void(int32_t)> OnRemoteTakePictureEvent;
  std::function<void(int32_t)> OnRemoteGetPictureEvent;
  std::function<void(int32_t)> OnRemoteGetMovieEvent;
  std::function<void(int32_t)> OnRemoteProbeParamEvent;
  std::function<void(int32_t)> OnRawDevelopEvent;
  // The frame's bytes belong to the component for the call only.
  std::function<void(const QByteArray& jpeg, const ViewfinderPositionType& metadata)> OnViewfinderEvent;

  ReleaseDataKindType ReleaseDataKind() const override { return mReleaseDataKind; }
  ReleaseModeType ReleaseMode() const override { return mReleaseMode; }
  TEDSDK& EDSDK() { return mEDSDK; }
  TPRSDK& PRSDK() { return prWrapper_; }
  int NotifyQueueCount() const { return notifyQueue_->Count(); }

  CameraConnectedType OpenCameraEnumeration();
  ConnectInfoType Connect(CamModType CameraType, int32_t CameraNumber);
  void Disconnect();
  void CloseCameraEnumeration();
  void SetTimeInCamera(const QDateTime& TimeToSet);
  void SetOwnerName(const QString& OwnerName);
  QString GetBodyID();
  void FormatCameraCard();
  bool RemoteSupported();
  RemoteFuncType RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType ReleaseDataKind,
                             bool ProbeRemoteParameters, const QString& CacheRemoteParamDir);
  void RemoteEnd();
  int32_t RemoteGetNumberOfAvailableShots();
  void RemoteTakePicture();
  void RemotePressShutter(RemoteShutterButtonType ShutterButton);
  void RemoteGetPicture(const QString& FileName, PictureTypeType PictureType);
  QString LastPictureItemName() const;
  void RemoteGetMovie(const QString& FileName, bool DeleteFromCameraAfterTransfer);
  void RemoteGetCFPicture(const QString& FileName, bool DeleteFromCameraAfterTransfer);
  RemoteReleaseParametersType RemoteGetRemoteParams();
  void RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam);
  // A body with lists of its own (EOS) reads its aperture, shutter and
  // compensation lists again into `capability`; false for a camera without.
  bool RemoteReadStopLists(RemoteFuncType& capability);
  void RemoteLoadCameraRemoteParams(const QString& FileName);
  void RemoteSaveCameraRemoteParams(const QString& FileName);
  RemoteZoomCapabilityType RemoteGetZoomPos();
  void RemoteSetZoomPos(int32_t ZoomPos);
  void RemoteAFLock(bool AFLock);
  void RemoteBULBMode(bool ActivateBULB);
  void RemoteStartViewfinder(bool ViewfinderUseCanonThread);
  void RemoteStopViewfinder();
  void RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput);
  void RemoteSetViewfinderDriveLens(RemoteViewFinderDriveLensType DriveLens);
  void RemoteSetViewfinderWhitebalance(int32_t XCoord, int32_t YCoord);
  void RemoteSetViewfinderAutofocusMode(RemoteViewFinderAFModeType AFMode);
  RemoteViewFinderAFModeType RemoteGetViewfinderAutofocusMode();
  AFFocusInfoType RemoteGetViewfinderAutofocusInfo();
  void RemoteSetViewfinderZoom(RemoteViewFinderZoomType Zoom);
  void RemoteSetViewfinderZoomPosition(int32_t X, int32_t Y);
  void RemoteSetViewfinderDepthOfFieldPreview(bool Activate);
  bool RemoteGetViewfinderDepthOfFieldPreview();
  void RemoteActivateViewfinderAuto(bool EOSLockAF);
  // The live-view controls the connected body offers; none without live view.
  ViewfinderControlsType RemoteGetViewfinderControls();
  bool RemoteGetViewfinderImage();
  void RemoteStartMovieRecording();
  void RemoteEndMovieRecording();
  ImageListType OpenCameraCollection(const QString& TempDir, bool GetThumbnails);
  void CloseCameraCollection(ImageListType& ImageListToClear);
  void GetPicture(int32_t NrInList, bool GetJPEGInRaw, const QString& FileName);
  void DeletePicture(ImageListType& ImageList, int32_t NrInList);
  RAWObjectDevAvailType OpenRAWObject(const QString& FileName);
  void SetRAWDevelopmentParameters(const RAWObjectDevType& RAWDevPara);
  RAWObjectDevType GetRAWDevelopmentParameters();
  void DevelopRAWPicture(const QString& OutFileName, FileFormatType FileFormat, BitsPerPixelType BitsPerPixel,
                         const QString& ICCProfileFileName, int32_t JPEGQuality);
  void CloseRAWObject();

  // The two timers' handlers (tests call them directly).
  void ProcessNotifyQueue();
  void TimerEOSViewfinderTimer();
  bool EOSViewfinderTimerActive() const { return TimerEOSViewfinder.isActive(); }
  bool NotifyTimerActive() const { return mNotifyTimer && mNotifyTimer->isActive(); }

  // Event records that announced a PowerShot picture and wait for its download.
  int PRTakenPictureCount() const;

  // The sink of the drivers' callbacks.
  bool Listens(NotifyKind kind) const override;
  void CameraEvent(const EventCallbackType& event) override;
  void RemoteEvent(RemoteEventCallbackType event, const AdditionNotifyRemoteEventType& data = {}) override;
  void Progress(NotifyKind kind, int32_t percent) override;
  void QueueFrame(const void* buffer, uint32_t size) override;
  FrameHandler FrameHandlerOnSdkThread() const override;
  void KeepCameraAwake() override;
  bool PullingFrames() const override { return frameTimerOn_; }

  // Tests only: SDKs not started, no instance registered, no camera listed.
  static void ResetForTests();

 private:
  enum Check { R, C, V, P };
  void Checks(std::initializer_list<Check> checks) const;
  CameraDriver* Driver() const;
  // The connected body's extended controls; nullptr without a camera or without them.
  ExtendedControls* Extended() const;
  // The same after `checks` (which include C) and the refusal of a body without them.
  ExtendedControls& ExtendedAfter(std::initializer_list<Check> checks) const;
  void StartTheSDKs();
  bool UseCD() const;
  bool UsePR() const;
  void ExtendShutdownTimer();
  // The frame timer, mirrored in an atomic flag for the SDK threads.
  void StartFrameTimer(int intervalMs);
  void StopFrameTimer();
  void Queue(NotifyEntry entry);
  void QueueEvent(EventCallbackType event);
  void QueuePercent(NotifyKind kind, const std::function<void(int32_t)>& handler, int32_t percent);
  void QueueRemote(RemoteEventCallbackType event, AdditionNotifyRemoteEventType data = {});

  QTimer TimerEOSViewfinder;
  ConnectInfoType mCameraInfo;
  bool mRemoteModeEnabled = false;
  std::atomic<bool> mRemoteViewfinderEnabled{false};
  std::shared_ptr<NotifyQueue> notifyQueue_ = std::make_shared<NotifyQueue>();
  std::unique_ptr<QTimer> mNotifyTimer;
  ReleaseDataKindType mReleaseDataKind{};
  ReleaseModeType mReleaseMode{};
  uint32_t mInstanceNumber = 0;
  int32_t mCameraNumber = 0;
  bool mWinVista = true;  // the legacy PowerShot SDK is off unless REMOTE_LEGACY_PR is "1"
  float mShutterlinkVersion = 7.6f;
  std::atomic<bool> mNewViewfinderPic{false};
  std::atomic<bool> mViewfinderUseCanonThread{false};
  std::atomic<bool> frameTimerOn_{false};
  // The last EOS frame's metadata; the GUI thread's own.
  ViewfinderPositionType mViewfinderMetadata;
  int32_t mEOSViewfinderRefresh = 50;
  bool mEOSViewfinderAction = false;
  bool mRemoteMovieRecordingEnabled = false;
  // The drivers; the PR-SDK wrapper behind mPRSDK.
  std::unique_ptr<CdDriver> mCDSDK;
  TPRSDK prWrapper_;
  std::unique_ptr<PrDriver> mPRSDK;
  TEDSDK mEDSDK;
  std::unique_ptr<EosDriver> eosDriver_;
};

}  // namespace remote
