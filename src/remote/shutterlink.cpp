/*
 * Implements the camera component: a mutex-guarded FIFO of notifications, and TShutterlink, which
 * owns a CD driver, a PR driver over its wrapper and an EOS driver, enters itself in a
 * process-wide registry, and forwards each public operation to the driver picked by the connected
 * camera's model and number. Driver callbacks arrive on SDK threads through the sink methods, and
 * these only append entries to the queue. A 25 ms timer, created by OpenCameraEnumeration, hands
 * one entry per tick to the matching handler on the GUI thread. Checks throw for the first unmet
 * condition, which forces an order: Connect before camera operations, RemoteStart before remote
 * ones, and RemoteStartViewfinder before viewfinder ones. A second timer pulls EOS live-view
 * frames, either continuously at the refresh interval or once per RemoteGetViewfinderImage.
 */
#include "remote/shutterlink.h"

#include "remote/camera_registry.h"
#include "remote/drivers/cd_driver.h"
#include "remote/drivers/eos_driver.h"
#include "remote/drivers/pr_driver.h"
#include "remote/remote_params_file.h"
#include "remote/sdk/sdk_loader.h"

namespace remote {

// ---------------------------------------------------------------------------
// The queue.

void NotifyQueue::Open() { open_ = true; }

// Clearing under the same lock as Push means that no entry pushed before the close survives it,
// and open_ = false makes every later Push fail.
void NotifyQueue::Close() {
  std::lock_guard<std::mutex> lock(lock_);
  open_ = false;
  entries_.clear();
}

// Returns false when the queue is closed; the entry is then destroyed, and callers that keep state
// about a pending entry must undo it (see QueueFrame).
bool NotifyQueue::Push(NotifyEntry entry) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!open_) return false;
  entries_.push_back(std::move(entry));
  return true;
}

// FIFO: the oldest entry is moved out and removed in one locked step, so two takers never get the
// same entry.
std::optional<NotifyEntry> NotifyQueue::Take() {
  std::lock_guard<std::mutex> lock(lock_);
  if (entries_.empty()) return std::nullopt;
  NotifyEntry e = std::move(entries_.front());
  entries_.pop_front();
  return e;
}

int NotifyQueue::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return static_cast<int>(entries_.size());
}

// ---------------------------------------------------------------------------
// Life.

TShutterlink::TShutterlink(QObject* parent) : QObject(parent) {
  // Any value other than exactly "1" leaves mWinVista true, which keeps UsePR false and makes
  // Connect and Disconnect skip the PR driver.
  mWinVista = qgetenv("REMOTE_LEGACY_PR") != "1";
  TimerEOSViewfinder.setTimerType(Qt::PreciseTimer);  // frames pace the live view
  TimerEOSViewfinder.setInterval(mEOSViewfinderRefresh);
  connect(&TimerEOSViewfinder, &QTimer::timeout, this, &TShutterlink::TimerEOSViewfinderTimer);
  // Every wrapper's probe progress reaches the program the same way.
  const auto probeProgress = [this](int32_t percent) {
    // The handler is read when progress is reported, not when the lambda is built, so a handler
    // assigned after construction still receives progress.
    QueuePercent(NotifyKind::RemoteProbeParam, OnRemoteProbeParamEvent, percent);
  };
  mCDSDK = std::make_unique<CdDriver>();
  mCDSDK->sdk().onProbeProgress_ = probeProgress;
  prWrapper_.onProbeProgress_ = probeProgress;
  mPRSDK = std::make_unique<PrDriver>(prWrapper_);
  mEDSDK.onProbeProgress_ = probeProgress;
  eosDriver_ = std::make_unique<EosDriver>(mEDSDK);
  {
    // The registry is shared by every instance and read by SDK threads, so the slot index and the
    // push must happen under one lock; otherwise two constructors could take the same number.
    std::lock_guard<std::mutex> lock(Registry().registryLock);
    // The instance number is this object's index in Registry().instances; the destructor empties
    // that slot rather than erasing it, so the other instances' numbers stay valid.
    mInstanceNumber = static_cast<uint32_t>(Registry().instances.size());
    Registry().instances.push_back({this, mPRSDK.get(), eosDriver_.get()});
  }
  mEDSDK.mInstanceNumber = mInstanceNumber;
  prWrapper_.mInstanceNumber = mInstanceNumber;
}

// destroyBusy is held for the whole teardown, and registryLock is taken after it, so any code that
// takes both must take them in this order.
TShutterlink::~TShutterlink() {
  std::lock_guard<std::mutex> busy(Registry().destroyBusy);
  // Closing first drops pending entries and makes later SDK-thread pushes fail, so no entry
  // outlives its handlers.
  notifyQueue_->Close();
  std::lock_guard<std::mutex> lock(Registry().registryLock);
  // A slot whose sink is empty marks a destroyed instance; once no slot has a sink, the vector and
  // the shared camera lists are reset, so the next instance gets number 0.
  Registry().instances[mInstanceNumber] = {};
  bool anyLeft = false;
  for (const RegisteredFacade& f : Registry().instances) anyLeft = anyLeft || f.sink;
  if (!anyLeft) {
    Registry().instances.clear();
    Registry().ClearCameraLists();
  }
}

void TShutterlink::ResetForTests() { Registry().Reset(); }

// The result of Push is ignored: while the queue is closed, an entry is simply dropped.
void TShutterlink::Queue(NotifyEntry entry) { notifyQueue_->Push(std::move(entry)); }

// Queues with no handler check of its own; CameraEvent checks OnEvent before calling it.
void TShutterlink::QueueEvent(EventCallbackType event) {
  NotifyEntry e;
  e.kind = NotifyKind::Event;
  e.event = event;
  Queue(std::move(e));
}

// An empty handler means nobody listens, so the entry is not queued; ProcessNotifyQueue still
// checks again, because the handler may be cleared before the tick.
void TShutterlink::QueuePercent(NotifyKind kind, const std::function<void(int32_t)>& handler, int32_t percent) {
  if (!handler) return;
  NotifyEntry e;
  e.kind = kind;
  e.percent = percent;
  Queue(std::move(e));
}

void TShutterlink::QueueRemote(RemoteEventCallbackType event, AdditionNotifyRemoteEventType data) {
  if (!OnRemoteEvent) return;
  NotifyEntry e;
  e.kind = NotifyKind::Remote;
  e.remote = event;
  e.remoteData = data;
  Queue(std::move(e));
}

// ---------------------------------------------------------------------------
// The sink of the drivers' callbacks (SDK threads, under the registry lock).

bool TShutterlink::Listens(NotifyKind kind) const {
  switch (kind) {
    case NotifyKind::Event:
      return bool(OnEvent);
    case NotifyKind::Viewfinder:
      return bool(OnViewfinderEvent);
    case NotifyKind::Remote:
      return bool(OnRemoteEvent);
    case NotifyKind::RemoteTakePicture:
      return bool(OnRemoteTakePictureEvent);
    case NotifyKind::RemoteGetPicture:
      return bool(OnRemoteGetPictureEvent);
    case NotifyKind::RemoteGetMovie:
      return bool(OnRemoteGetMovieEvent);
    case NotifyKind::GetPicture:
      return bool(OnGetPictureEvent);
    case NotifyKind::RemoteProbeParam:
      return bool(OnRemoteProbeParamEvent);
    case NotifyKind::RawDevelop:
      return bool(OnRawDevelopEvent);
  }
  // Reached only for a value outside the enumerators, which then counts as not listened to.
  return false;
}

void TShutterlink::CameraEvent(const EventCallbackType& event) {
  if (OnEvent) QueueEvent(event);
}

void TShutterlink::RemoteEvent(RemoteEventCallbackType event, const AdditionNotifyRemoteEventType& data) {
  QueueRemote(event, data);
}

void TShutterlink::Progress(NotifyKind kind, int32_t percent) {
  // The switch in Listens covers every kind that Progress can be asked to queue, so a kind without
  // a handler never takes a queue slot.
  if (!Listens(kind)) return;
  NotifyEntry e;
  e.kind = kind;
  e.percent = percent;
  Queue(std::move(e));
}

void TShutterlink::QueueFrame(const void* buffer, uint32_t size) {
  // At most one frame waits; later ones are dropped until it is shown.
  if (!OnViewfinderEvent || !buffer || mNewViewfinderPic.exchange(true)) return;
  NotifyEntry e;
  e.kind = NotifyKind::Viewfinder;
  // QByteArray copies the SDK's buffer, so the SDK may reuse it as soon as this call returns.
  e.frame = QByteArray(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
  // A PowerShot frame has no position metadata: its own stays invalid.
  if (!notifyQueue_->Push(std::move(e))) mNewViewfinderPic = false;
}

DriverSink::FrameHandler TShutterlink::FrameHandlerOnSdkThread() const {
  // Only when live view is on, a handler exists and the caller asked for the SDK's thread does the
  // driver get the handler to call directly; otherwise it gets an empty function.
  if (!mRemoteViewfinderEnabled || !OnViewfinderEvent || !mViewfinderUseCanonThread) return {};
  return OnViewfinderEvent;
}

void TShutterlink::KeepCameraAwake() { ExtendShutdownTimer(); }

int TShutterlink::PRTakenPictureCount() const { return mPRSDK->TakenPictureCount(); }

// ---------------------------------------------------------------------------
// Checks and dispatch.

ExtendedControls* TShutterlink::Extended() const {
  CameraDriver* d = Driver();
  return d ? d->Extended() : nullptr;
}

// Every caller passes C, so a driver exists when P runs, and P then throws for a driver without
// extended controls; this is why Extended() can be dereferenced here.
ExtendedControls& TShutterlink::ExtendedAfter(std::initializer_list<Check> checks) const {
  Checks(checks);
  // P runs last, so a missing camera or mode is reported before "Not supported".
  Checks({P});
  return *Extended();
}

void TShutterlink::Checks(std::initializer_list<Check> checks) const {
  // Checks run in the order given, and the first failure throws; with {R, C}, "not in remote mode"
  // wins over "no camera".
  for (Check c : checks) switch (c) {
      case R:
        if (!mRemoteModeEnabled) throw ECamException(QStringLiteral("Camera not in remote mode"));
        break;
      case C:
        if (mCameraInfo.CameraModel == CamModType::CamModNone)
          throw ECamException(QStringLiteral("No camera is connected"));
        break;
      case V:
        if (!mRemoteViewfinderEnabled) throw ECamException(QStringLiteral("Camera not in viewfinder mode"));
        break;
      case P:
        // Without a driver, P passes; the "no camera" case is left to C.
        if (!Extended() && Driver()) throw ECamException(QStringLiteral("Not supported by PowerShot cameras"));
        break;
    }
}

CameraDriver* TShutterlink::Driver() const {
  switch (mCameraInfo.CameraModel) {
    case CamModType::CamModPowerShot:
      // Numbers below cdCameraCount go to the CD driver. For example, with two CD cameras, numbers
      // 0 and 1 use CD and number 2 uses PR.
      if (mCameraNumber < Registry().cdCameraCount) return mCDSDK.get();
      return mPRSDK.get();
    case CamModType::CamModEOS:
      return eosDriver_.get();
    case CamModType::CamModNone:
      break;
  }
  return nullptr;
}

// Real cameras come through the EOS entry points only: the PowerShot SDKs
// exist as simulated backends.
bool TShutterlink::UseCD() const { return mCDSDK && sdk::HasBackend(sdk::SdkKind::CD); }
// PR is used only when the legacy switch is on, the driver exists and a PR backend is present.
bool TShutterlink::UsePR() const { return mPRSDK && !mWinVista && sdk::HasBackend(sdk::SdkKind::PR); }

void TShutterlink::StartTheSDKs() {
  // The flag lives in the shared registry, so the SDKs start once for all instances, and the EDSDK
  // always starts.
  if (Registry().sdksStarted) return;
  if (UseCD()) mCDSDK->InitCommunications();
  if (UsePR()) mPRSDK->InitCommunications();
  mEDSDK.InitCommunications();
  Registry().sdksStarted = true;
}

CameraConnectedType TShutterlink::OpenCameraEnumeration() {
  mNewViewfinderPic = false;
  StartTheSDKs();
  CameraConnectedType& cc = Registry().cameraConnected;
  cc.PowerShotCameras.clear();
  cc.EOSCameras.clear();
  if (UseCD()) mCDSDK->EnumerateCameras(cc.PowerShotCameras);
  Registry().cdCameraCount = static_cast<int>(cc.PowerShotCameras.size());
  Registry().cdDriverIndex.clear();
  // Without PR, the mapping is the identity: camera number i opens CD index i.
  for (int i = 0; i < Registry().cdCameraCount; ++i) Registry().cdDriverIndex.push_back(i);
  if (UsePR()) {
    // The PR cameras go after the CD cameras; a camera both list stays once, as a PR camera.
    mPRSDK->EnumerateCameras(cc.PowerShotCameras);
    // With PR, the CD count becomes the size of OldCameras, and Connect maps each number below it
    // through this list.
    Registry().cdDriverIndex = PRCameraList().OldCameras;
    Registry().cdCameraCount = static_cast<int>(Registry().cdDriverIndex.size());
  }
  mEDSDK.EnumerateCameras(cc.EOSCameras);
  // The notify timer and the queue's opening are tied together: a second enumeration neither
  // creates another timer nor reopens the queue.
  if (!mNotifyTimer) {
    mNotifyTimer = std::make_unique<QTimer>(this);
    mNotifyTimer->setInterval(25);
    connect(mNotifyTimer.get(), &QTimer::timeout, this, &TShutterlink::ProcessNotifyQueue);
    mNotifyTimer->start();
    notifyQueue_->Open();
  }
  return cc;
}

void TShutterlink::CloseCameraEnumeration() {
  // Finalizing is guarded by the shared flag, so it runs once even when several instances close,
  // and it empties the shared camera lists for all of them.
  if (Registry().sdksStarted) {
    Registry().cameraConnected = {};
    if (UseCD()) mCDSDK->FinilizeCommunications();
    if (UsePR()) mPRSDK->FinilizeCommunications();
    mEDSDK.FinilizeCommunications();
    Registry().sdksStarted = false;
  }
  // Destroying the timer stops delivery, and closing the queue drops what was pending, so no stale
  // event reaches the next enumeration.
  if (mNotifyTimer) {
    mNotifyTimer.reset();
    notifyQueue_->Close();
  }
}

ConnectInfoType TShutterlink::Connect(CamModType CameraType, int32_t CameraNumber) {
  // Connections are made one at a time, across components; nothing spins.
  std::lock_guard<std::mutex> busy(Registry().connectBusy);
  mCameraNumber = CameraNumber;
  // Reconnecting without Disconnect throws, which leaves the connected camera's info intact.
  if (mCameraInfo.CameraModel != CamModType::CamModNone)
    throw ECamException(QStringLiteral("Camera already connected."));
  if (CameraType == CamModType::CamModPowerShot) {
    if (CameraNumber < Registry().cdCameraCount) {
      // A negative number goes on as it is, for the driver's own message.
      const int32_t cdIndex =
          CameraNumber >= 0 ? Registry().cdDriverIndex[static_cast<size_t>(CameraNumber)] : CameraNumber;
      // If no driver matches (for example, a PR number with the legacy SDK off), mCameraInfo stays
      // CamModNone and is returned as is.
      if (mCDSDK) mCameraInfo = mCDSDK->Connect(cdIndex, static_cast<int32_t>(mInstanceNumber));
    } else if (!mWinVista && mPRSDK) {
      mCameraInfo = mPRSDK->Connect(CameraNumber, static_cast<int32_t>(mInstanceNumber));
    }
  } else if (CameraType == CamModType::CamModEOS) {
    mCameraInfo = eosDriver_->Connect(CameraNumber, static_cast<int32_t>(mInstanceNumber));
  }
  return mCameraInfo;
}

void TShutterlink::Disconnect() {
  // Announcements of this session would be fetched as the next one's pictures.
  mPRSDK->ForgetTakenPictures();
  if (CameraDriver* d = Driver()) {
    const bool pr = d == mPRSDK.get();
    // With the legacy SDK off, the PR driver was never connected, so it is not asked to
    // disconnect.
    if (!pr || !mWinVista) d->Disconnect();
  }
  mCameraInfo.CameraModel = CamModType::CamModNone;
}

void TShutterlink::StartFrameTimer(int intervalMs) {
  // The atomic mirror exists because PullingFrames is asked from SDK threads, where the QTimer may
  // not be queried.
  TimerEOSViewfinder.setInterval(intervalMs);
  TimerEOSViewfinder.start();
  frameTimerOn_ = true;
}

void TShutterlink::StopFrameTimer() {
  TimerEOSViewfinder.stop();
  frameTimerOn_ = false;
}

void TShutterlink::ExtendShutdownTimer() {
  // Called from SDK callbacks, which never raise into their SDK.
  try {
    // Only idsnap::Exception is caught; anything else still propagates.
    if (CameraDriver* d = Driver()) d->ExtendShutdownTimer();
  } catch (const idsnap::Exception& e) {
    qWarning("Extending the camera's shutdown timer failed: %s", qPrintable(e.Message()));
  }
}

// ---------------------------------------------------------------------------
// Operations.

void TShutterlink::SetTimeInCamera(const QDateTime& TimeToSet) {
  Checks({C});
  Driver()->SetTimeInCamera(TimeToSet);
}

void TShutterlink::SetOwnerName(const QString& OwnerName) {
  Checks({C});
  Driver()->SetOwnerName(OwnerName);
}

QString TShutterlink::GetBodyID() {
  Checks({C});
  // A camera without extended controls gives an empty ID instead of throwing.
  ExtendedControls* controls = Extended();
  return controls ? controls->GetBodyID() : QString();
}

void TShutterlink::FormatCameraCard() {
  Checks({C});
  Driver()->FormatCameraCard();
}

bool TShutterlink::RemoteSupported() {
  Checks({C});
  return Driver()->RemoteSupported();
}

RemoteFuncType TShutterlink::RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType ReleaseDataKind,
                                         bool ProbeRemoteParameters, const QString& CacheRemoteParamDir) {
  Checks({C});
  // Stored before the driver call, so ReleaseMode() and ReleaseDataKind() already answer with the
  // new values to callbacks made during RemoteStart.
  mReleaseMode = ReleaseMode;
  mReleaseDataKind = ReleaseDataKind;
  const RemoteFuncType result = Driver()->RemoteStart(ReleaseMode, ReleaseDataKind, ProbeRemoteParameters,
                                                      CacheRemoteParamDir, static_cast<int32_t>(mInstanceNumber));
  // Set only after the driver returns, so a RemoteStart that throws leaves remote mode off.
  mRemoteModeEnabled = true;
  // A new remote session on an extended body starts out not recording.
  if (Extended()) mRemoteMovieRecordingEnabled = false;
  return result;
}

void TShutterlink::RemoteEnd() {
  CameraDriver* d = Driver();
  if (!d) return;
  // No check: ending with no camera is a no-op, and the flag is cleared before the driver call, so
  // a failing RemoteEnd still leaves remote mode off.
  mRemoteModeEnabled = false;
  d->RemoteEnd();
}

int32_t TShutterlink::RemoteGetNumberOfAvailableShots() {
  Checks({R, C});
  return Driver()->RemoteGetNumberOfAvailableShots();
}

void TShutterlink::RemoteTakePicture() {
  Checks({R, C});
  Driver()->RemoteTakePicture(static_cast<int32_t>(mInstanceNumber));
}

void TShutterlink::RemotePressShutter(RemoteShutterButtonType ShutterButton) {
  // Only C is checked, so the shutter can be pressed outside remote mode.
  ExtendedAfter({C}).RemotePressShutter(ShutterButton);
}

void TShutterlink::RemoteGetPicture(const QString& FileName, PictureTypeType PictureType) {
  Checks({R, C});
  Driver()->RemoteGetPicture(FileName, PictureType, static_cast<int32_t>(mInstanceNumber));
}

QString TShutterlink::LastPictureItemName() const {
  CameraDriver* driver = Driver();
  return driver ? driver->LastPictureItemName() : QString();
}

void TShutterlink::RemoteGetMovie(const QString& FileName, bool DeleteFromCameraAfterTransfer) {
  ExtendedAfter({R, C}).RemoteGetMovie(FileName, DeleteFromCameraAfterTransfer, static_cast<int32_t>(mInstanceNumber));
}

void TShutterlink::RemoteGetCFPicture(const QString& FileName, bool DeleteFromCameraAfterTransfer) {
  ExtendedAfter({R, C}).RemoteGetCFPicture(FileName, DeleteFromCameraAfterTransfer,
                                           static_cast<int32_t>(mInstanceNumber));
}

RemoteReleaseParametersType TShutterlink::RemoteGetRemoteParams() {
  Checks({R, C});
  return Driver()->RemoteGetRemoteParams();
}

void TShutterlink::RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam) {
  Checks({R, C});
  Driver()->RemoteSetRemoteParams(RemoteParam);
}

bool TShutterlink::RemoteReadStopLists(RemoteFuncType& capability) {
  Checks({R, C});
  ExtendedControls* controls = Extended();
  if (!controls) return false;
  controls->RemoteReadStopLists(capability);
  return true;
}

void TShutterlink::RemoteLoadCameraRemoteParams(const QString& FileName) {
  // Checks R before reading the file; RemoteSetRemoteParams then checks R and C again before
  // writing to the camera.
  Checks({R});
  RemoteSetRemoteParams(ReadRemoteParamsFile(FileName));
}

void TShutterlink::RemoteSaveCameraRemoteParams(const QString& FileName) {
  Checks({R});
  // The camera is read first, so a failure leaves the old file as it was.
  WriteRemoteParamsFile(FileName, RemoteGetRemoteParams());
}

RemoteZoomCapabilityType TShutterlink::RemoteGetZoomPos() {
  Checks({R, C});
  return Driver()->RemoteGetZoomPos();
}

void TShutterlink::RemoteSetZoomPos(int32_t ZoomPos) {
  Checks({R, C});
  Driver()->RemoteSetZoomPos(ZoomPos);
}

void TShutterlink::RemoteAFLock(bool AFLock) {
  Checks({R, C});
  Driver()->RemoteAFLock(AFLock);
}

void TShutterlink::RemoteBULBMode(bool ActivateBULB) { ExtendedAfter({C}).RemoteBULBMode(ActivateBULB); }

void TShutterlink::RemoteStartViewfinder(bool ViewfinderUseCanonThread) {
  Checks({R, C});
  // Stored before the driver starts, because FrameHandlerOnSdkThread reads it from SDK threads as
  // soon as frames arrive.
  mViewfinderUseCanonThread = ViewfinderUseCanonThread;
  Driver()->RemoteStartViewfinder(static_cast<int32_t>(mInstanceNumber));
  // A body with the extended controls has its frames pulled by the frame timer.
  if (Extended()) {
    mEOSViewfinderAction = false;
    // With a refresh of 0, no continuous timer runs: frames come only through
    // RemoteGetViewfinderImage, one per request.
    if (mEOSViewfinderRefresh > 0) {
      TimerEOSViewfinder.setTimerType(Qt::PreciseTimer);  // frames pace the live view
      StartFrameTimer(mEOSViewfinderRefresh);
    }
  }
  // Set last, so a driver failure leaves viewfinder mode off, and FrameHandlerOnSdkThread gives no
  // handler during the start.
  mRemoteViewfinderEnabled = true;
}

void TShutterlink::RemoteStopViewfinder() {
  // Repeated calls are no-ops. Clearing the flag first stops SDK threads from getting the handler
  // while the driver stops.
  if (!mRemoteViewfinderEnabled) return;
  mRemoteViewfinderEnabled = false;
  if (Extended()) StopFrameTimer();
  if (CameraDriver* d = Driver()) d->RemoteStopViewfinder();
}

void TShutterlink::RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput) {
  Checks({V, C});
  Driver()->RemoteSetViewfinderOutput(ViewfinderOutput);
}

void TShutterlink::RemoteSetViewfinderDriveLens(RemoteViewFinderDriveLensType DriveLens) {
  ExtendedAfter({V, C}).RemoteSetViewfinderDriveLens(DriveLens);
}

void TShutterlink::RemoteSetViewfinderWhitebalance(int32_t XCoord, int32_t YCoord) {
  ExtendedAfter({V, C}).RemoteSetViewfinderWhitebalance(XCoord, YCoord);
}

void TShutterlink::RemoteSetViewfinderAutofocusMode(RemoteViewFinderAFModeType AFMode) {
  ExtendedAfter({V, C}).RemoteSetViewfinderAutofocusMode(AFMode);
}

RemoteViewFinderAFModeType TShutterlink::RemoteGetViewfinderAutofocusMode() {
  return ExtendedAfter({V, C}).RemoteGetViewfinderAutofocusMode();
}

AFFocusInfoType TShutterlink::RemoteGetViewfinderAutofocusInfo() {
  return ExtendedAfter({V, C}).RemoteGetViewfinderAutofocusInfo();
}

void TShutterlink::RemoteSetViewfinderZoom(RemoteViewFinderZoomType Zoom) {
  ExtendedAfter({V, C}).RemoteSetViewfinderZoom(Zoom);
}

void TShutterlink::RemoteSetViewfinderZoomPosition(int32_t X, int32_t Y) {
  ExtendedAfter({V, C}).RemoteSetViewfinderZoomPosition(X, Y);
}

void TShutterlink::RemoteSetViewfinderDepthOfFieldPreview(bool Activate) {
  ExtendedAfter({V, C}).RemoteSetViewfinderDepthOfFieldPreview(Activate);
}

bool TShutterlink::RemoteGetViewfinderDepthOfFieldPreview() {
  return ExtendedAfter({V, C}).RemoteGetViewfinderDepthOfFieldPreview();
}

ViewfinderControlsType TShutterlink::RemoteGetViewfinderControls() {
  ExtendedControls* controls = Extended();
  // Returns empty controls instead of throwing when there is no camera, no live view or no
  // extended controls.
  if (!controls || !mRemoteViewfinderEnabled || mCameraInfo.CameraModel == CamModType::CamModNone) return {};
  return controls->RemoteGetViewfinderControls();
}

void TShutterlink::RemoteActivateViewfinderAuto(bool EOSLockAF) {
  Checks({V, C});
  Driver()->RemoteActivateViewfinderAuto(EOSLockAF);
}

bool TShutterlink::RemoteGetViewfinderImage() {
  // Bodies without extended controls are reported as done at once, true, and nothing is pulled.
  if (!Extended()) return true;
  if (mEOSViewfinderAction) return false;
  mEOSViewfinderAction = true;
  // One pull per request: a second call while mEOSViewfinderAction is set returns false without
  // restarting. This sets the timer's interval to 50 ms even if a refresh timer was running.
  StartFrameTimer(50);
  return false;
}

void TShutterlink::RemoteStartMovieRecording() {
  Checks({R});
  // R is checked before the recording flag, and C after it, so the messages appear in that order.
  if (mRemoteMovieRecordingEnabled) throw ECamException(QStringLiteral("Camera already in recording mode"));
  Checks({C});
  ExtendedControls* controls = Extended();
  // Without extended controls, nothing happens and the recording flag stays false.
  if (!controls) return;
  controls->RemoteStartMovieRecording();
  mRemoteMovieRecordingEnabled = true;
}

void TShutterlink::RemoteEndMovieRecording() {
  if (!mRemoteMovieRecordingEnabled) throw ECamException(QStringLiteral("Camera not in movie recording mode"));
  Checks({C});
  ExtendedControls* controls = Extended();
  if (!controls) return;
  controls->RemoteEndMovieRecording();
  mRemoteMovieRecordingEnabled = false;
}

ImageListType TShutterlink::OpenCameraCollection(const QString& TempDir, bool GetThumbnails) {
  Checks({C});
  return Driver()->OpenCameraCollection(TempDir, GetThumbnails);
}

void TShutterlink::CloseCameraCollection(ImageListType& ImageListToClear) {
  Checks({C});
  Driver()->CloseCameraCollection(ImageListToClear);
}

void TShutterlink::GetPicture(int32_t NrInList, bool, const QString& FileName) {
  Checks({C});
  Driver()->GetPicture(NrInList, FileName, static_cast<int32_t>(mInstanceNumber));
}

void TShutterlink::DeletePicture(ImageListType& ImageList, int32_t NrInList) {
  Checks({C});
  Driver()->DeletePicture(ImageList, NrInList);
}

RAWObjectDevAvailType TShutterlink::OpenRAWObject(const QString& FileName) {
  // RAW development needs only the SDKs, not an enumeration or a camera; the shared flag keeps
  // them from starting twice.
  StartTheSDKs();
  return mEDSDK.OpenRAWObject(FileName);
}

void TShutterlink::SetRAWDevelopmentParameters(const RAWObjectDevType& RAWDevPara) {
  mEDSDK.SetRAWDevelopmentParameters(RAWDevPara);
}

RAWObjectDevType TShutterlink::GetRAWDevelopmentParameters() { return mEDSDK.GetRAWDevelopmentParameters(); }

void TShutterlink::DevelopRAWPicture(const QString& OutFileName, FileFormatType FileFormat,
                                     BitsPerPixelType BitsPerPixel, const QString& ICCProfileFileName,
                                     int32_t JPEGQuality) {
  mEDSDK.DevelopRAWPicture(OutFileName, FileFormat, BitsPerPixel, ICCProfileFileName, JPEGQuality);
}

void TShutterlink::CloseRAWObject() {
  mEDSDK.CloseRAWObject();
  // With no camera connected, closing the RAW object also finalizes the shared SDKs, stops the
  // notify timer and drops pending notifications.
  if (mCameraInfo.CameraModel == CamModType::CamModNone) CloseCameraEnumeration();
}

// ---------------------------------------------------------------------------
// The two timers.

void TShutterlink::ProcessNotifyQueue() {
  // The entry leaves the queue before its handler runs: a handler that
  // raises loses only its own entry, and the exception goes on to the
  // application.
  std::optional<NotifyEntry> taken = notifyQueue_->Take();
  if (!taken) return;
  const NotifyEntry& e = *taken;
  // Each handler is checked again, because it may have been cleared after the entry was queued.
  // With 25 ms ticks, at most 40 entries are delivered per second.
  switch (e.kind) {
    case NotifyKind::Event:
      if (OnEvent) OnEvent(e.event);
      break;
    case NotifyKind::Viewfinder:
      // Cleared before the handler runs, so the SDK can queue the next frame even if the handler
      // throws.
      mNewViewfinderPic = false;
      if (OnViewfinderEvent) OnViewfinderEvent(e.frame, e.metadata);
      break;
    case NotifyKind::Remote:
      if (OnRemoteEvent) OnRemoteEvent(e.remote, e.remoteData);
      break;
    case NotifyKind::RemoteTakePicture:
      if (OnRemoteTakePictureEvent) OnRemoteTakePictureEvent(e.percent);
      break;
    case NotifyKind::RemoteGetPicture:
      if (OnRemoteGetPictureEvent) OnRemoteGetPictureEvent(e.percent);
      break;
    case NotifyKind::RemoteGetMovie:
      if (OnRemoteGetMovieEvent) OnRemoteGetMovieEvent(e.percent);
      break;
    case NotifyKind::GetPicture:
      if (OnGetPictureEvent) OnGetPictureEvent(e.percent);
      break;
    case NotifyKind::RemoteProbeParam:
      if (OnRemoteProbeParamEvent) OnRemoteProbeParamEvent(e.percent);
      break;
    case NotifyKind::RawDevelop:
      if (OnRawDevelopEvent) OnRawDevelopEvent(e.percent);
      break;
  }
}

void TShutterlink::TimerEOSViewfinderTimer() {
  // With refresh 0, this tick was started by RemoteGetViewfinderImage, so the timer stops after a
  // single pull.
  if (mEOSViewfinderRefresh == 0) StopFrameTimer();  // one frame per request
  ExtendedControls* controls = Extended();
  if (!OnViewfinderEvent || !controls) return;
  // The next request may come however this pull ends.
  struct ActionOver {
    bool& action;
    // Runs at scope exit, even when PullFrame or the handler throws, so a failed pull never blocks
    // later requests.
    ~ActionOver() { action = false; }
  } over{mEOSViewfinderAction};
  // Checks the handler again at call time; the metadata passed is the one PullFrame has just
  // filled for this frame.
  const auto show = [this](const QByteArray& jpeg) {
    if (OnViewfinderEvent) OnViewfinderEvent(jpeg, mViewfinderMetadata);
  };
  // A body that is gone stops the frame timer; any other result keeps the timer as it was.
  if (controls->PullFrame(mViewfinderMetadata, show) == ExtendedControls::Pull::CameraGone) StopFrameTimer();
}

}  // namespace remote
