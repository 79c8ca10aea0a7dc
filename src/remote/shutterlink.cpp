#include "remote/shutterlink.h"

#include <QFileInfo>
#include <QtEndian>
#include <cstring>

#include "remote/cd_camera.h"
#include "remote/remote_params_file.h"
#include "remote/sdk/sdk_loader.h"

namespace remote {

namespace {

using namespace remote::eds;

// PowerShot (PR-SDK) records of a shot: its thumbnail, and its picture.
constexpr uint16_t kPRThumbnailRecord = 0xC009;
constexpr uint16_t kPRPictureRecord = 0xC008;

// The event code of a kept record.
uint16_t RecordCode(const QByteArray& record) {
  return qFromLittleEndian<uint16_t>(reinterpret_cast<const uchar*>(record.constData()) + 6);
}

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

// ---- CD-SDK driver ----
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
// ---- end CD-SDK driver ----
// ---------------------------------------------------------------------------
// The PR-SDK wrapper behind the driver interface (newer PowerShots, behind the
// legacy switch). Its callbacks reach the facade through the trampolines.

prResponse PREventTrampoline(prHandle, prContext context, void* record) {
  TShutterlink::PRCameraEventCallback(record, context);
  return 0;
}

prResponse PRViewfinderTrampoline(prHandle, prContext context, prUInt32 size, const void* data) {
  TShutterlink::PRViewfinderCallback(size, data, context);
  return 0;
}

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

// ---------------------------------------------------------------------------

// Process-wide state shared by every component.
struct Shared {
  std::mutex registryLock;  // InstanceList, and callbacks while they use an entry
  std::vector<TShutterlink*> instances;
  std::atomic<bool> sdksStarted{false};
  CameraConnectedType cameraConnected;
  int cdCameraCount = 0;
  // The CD driver's own index of each CD camera of the PowerShot list (the
  // PR-SDK takes over the cameras it also lists).
  std::vector<int> cdDriverIndex;
  std::mutex connectBusy;
  std::mutex destroyBusy;
};

Shared& S() {
  static Shared shared;
  return shared;
}

EventCallbackType Ev(EventSeverityType severity, EventEnumType event) { return {severity, event}; }

}  // namespace

// ---------------------------------------------------------------------------
// The queue.

void NotifyQueue::Open() { open_ = true; }

void NotifyQueue::Close() {
  std::lock_guard<std::mutex> lock(lock_);
  open_ = false;
  entries_.clear();
}

bool NotifyQueue::Push(NotifyEntry entry) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!open_) return false;
  entries_.push_back(std::move(entry));
  return true;
}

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

TShutterlink::TShutterlink(QObject* parent) : QObject(parent), mEOSDriver(std::make_unique<EosDriver>(mEDSDK)) {
  mWinVista = qgetenv("REMOTE_LEGACY_PR") != "1";
  TimerEOSViewfinder.setTimerType(Qt::PreciseTimer);  // frames pace the live view
  TimerEOSViewfinder.setInterval(mEOSViewfinderRefresh);
  connect(&TimerEOSViewfinder, &QTimer::timeout, this, &TShutterlink::TimerEOSViewfinderTimer);
  {
    std::lock_guard<std::mutex> lock(S().registryLock);
    mInstanceNumber = static_cast<uint32_t>(S().instances.size());
    S().instances.push_back(this);
  }
  mEDSDK.mInstanceNumber = mInstanceNumber;
  // Every wrapper's probe progress reaches the program the same way.
  const auto probeProgress = [this](int32_t percent) {
    QueuePercent(NotifyKind::RemoteProbeParam, OnRemoteProbeParamEvent, percent);
  };
  // PR-SDK: the wrapper, its probe progress and the facade's download.
  mPRSDKApi.mInstanceNumber = mInstanceNumber;
  mPRSDKApi.OnProbeProgress = probeProgress;
  mPRSDK = std::make_unique<PrDriver>(
      mPRSDKApi, [this](const QString& file, PictureTypeType type) { PRRemoteGetPicture(file, type); });
  mEDSDK.OnProbeProgress = probeProgress;
  InstallEdsEventHandlers({EDObjectEventCallback, EDPropertyEventCallback, EDStateEventCallback, EDProgressCallback});
  // ---- CD-SDK driver ----
  auto cd = std::make_unique<CdDriver>();
  cd->sdk().OnProbeProgress = probeProgress;
  mCDSDK = std::move(cd);
  // ---- end CD-SDK driver ----
}

TShutterlink::~TShutterlink() {
  std::lock_guard<std::mutex> busy(S().destroyBusy);
  mNotifyQueue->Close();
  std::lock_guard<std::mutex> lock(S().registryLock);
  S().instances[mInstanceNumber] = nullptr;
  bool anyLeft = false;
  for (TShutterlink* t : S().instances) anyLeft = anyLeft || t;
  if (!anyLeft) {
    S().instances.clear();
    ClearEDCameraList();
    CDCameraList().clear();  // CD-SDK driver
    ClearPRCameraList();
  }
}

void TShutterlink::ResetForTests() {
  std::lock_guard<std::mutex> lock(S().registryLock);
  S().instances.clear();
  S().sdksStarted = false;
  S().cameraConnected = {};
  S().cdCameraCount = 0;
  S().cdDriverIndex.clear();
  ClearPRCameraList();
}

void TShutterlink::WithInstance(uint32_t index, const std::function<void(TShutterlink&)>& f) {
  std::lock_guard<std::mutex> lock(S().registryLock);
  if (index >= S().instances.size() || !S().instances[index]) return;
  f(*S().instances[index]);
}

void TShutterlink::Queue(NotifyEntry entry) { mNotifyQueue->Push(std::move(entry)); }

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
// Checks and dispatch.

void TShutterlink::Checks(std::initializer_list<Check> checks) const {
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
        if (mCameraInfo.CameraModel == CamModType::CamModPowerShot)
          throw ECamException(QStringLiteral("Not supported by PowerShot cameras"));
        break;
    }
}

CameraDriver* TShutterlink::Driver() const {
  switch (mCameraInfo.CameraModel) {
    case CamModType::CamModPowerShot:
      return mCameraNumber < S().cdCameraCount ? mCDSDK.get() : mPRSDK.get();
    case CamModType::CamModEOS:
      return mEOSDriver.get();
    case CamModType::CamModNone:
      break;
  }
  return nullptr;
}

// Real cameras come through the EOS entry points only: the PowerShot SDKs
// exist as simulated backends.
bool TShutterlink::UseCD() const { return mCDSDK && sdk::HasBackend(sdk::SdkKind::CD); }
bool TShutterlink::UsePR() const { return mPRSDK && !mWinVista && sdk::HasBackend(sdk::SdkKind::PR); }

void TShutterlink::StartTheSDKs() {
  if (S().sdksStarted) return;
  if (UseCD()) mCDSDK->InitCommunications();
  if (UsePR()) mPRSDK->InitCommunications();
  mEDSDK.InitCommunications();
  S().sdksStarted = true;
}

CameraConnectedType TShutterlink::OpenCameraEnumeration() {
  mNewViewfinderPic = false;
  StartTheSDKs();
  CameraConnectedType& cc = S().cameraConnected;
  cc.PowerShotCameras.clear();
  cc.EOSCameras.clear();
  if (UseCD()) mCDSDK->EnumerateCameras(cc.PowerShotCameras);
  S().cdCameraCount = static_cast<int>(cc.PowerShotCameras.size());
  S().cdDriverIndex.clear();
  for (int i = 0; i < S().cdCameraCount; ++i) S().cdDriverIndex.push_back(i);
  if (UsePR()) {
    // The PR cameras go after the CD cameras; a camera both list stays once, as a PR camera.
    mPRSDK->EnumerateCameras(cc.PowerShotCameras);
    S().cdDriverIndex = PRCameraList().OldCameras;
    S().cdCameraCount = static_cast<int>(S().cdDriverIndex.size());
  }
  mEDSDK.EnumerateCameras(cc.EOSCameras);
  if (!mNotifyTimer) {
    mNotifyTimer = std::make_unique<QTimer>(this);
    mNotifyTimer->setInterval(25);
    connect(mNotifyTimer.get(), &QTimer::timeout, this, &TShutterlink::ProcessNotifyQueue);
    mNotifyTimer->start();
    mNotifyQueue->Open();
  }
  return cc;
}

void TShutterlink::CloseCameraEnumeration() {
  if (S().sdksStarted) {
    S().cameraConnected = {};
    if (UseCD()) mCDSDK->FinilizeCommunications();
    if (UsePR()) mPRSDK->FinilizeCommunications();
    mEDSDK.FinilizeCommunications();
    S().sdksStarted = false;
  }
  if (mNotifyTimer) {
    mNotifyTimer.reset();
    mNotifyQueue->Close();
  }
}

ConnectInfoType TShutterlink::Connect(CamModType CameraType, int32_t CameraNumber) {
  // Connections are made one at a time, across components; nothing spins.
  std::lock_guard<std::mutex> busy(S().connectBusy);
  mCameraNumber = CameraNumber;
  if (mCameraInfo.CameraModel != CamModType::CamModNone)
    throw ECamException(QStringLiteral("Camera already connected."));
  if (CameraType == CamModType::CamModPowerShot) {
    if (CameraNumber < S().cdCameraCount) {
      // A negative number goes on as it is, for the driver's own message.
      const int32_t cdIndex = CameraNumber >= 0 ? S().cdDriverIndex[static_cast<size_t>(CameraNumber)] : CameraNumber;
      if (mCDSDK) mCameraInfo = mCDSDK->Connect(cdIndex, static_cast<int32_t>(mInstanceNumber));
    } else if (!mWinVista && mPRSDK) {
      mCameraInfo = mPRSDK->Connect(CameraNumber, static_cast<int32_t>(mInstanceNumber));
    }
  } else if (CameraType == CamModType::CamModEOS) {
    mCameraInfo = mEOSDriver->Connect(CameraNumber, static_cast<int32_t>(mInstanceNumber));
  }
  return mCameraInfo;
}

void TShutterlink::Disconnect() {
  {
    // Announcements of this session would be fetched as the next one's pictures.
    std::lock_guard<std::mutex> lock(prTakenLock_);
    mPRTakenPicList.clear();
  }
  if (CameraDriver* d = Driver()) {
    const bool pr = d == mPRSDK.get();
    if (!pr || !mWinVista) d->Disconnect();
  }
  mCameraInfo.CameraModel = CamModType::CamModNone;
}

void TShutterlink::StartFrameTimer(int intervalMs) {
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
  return IsEos() ? mEDSDK.GetBodyID() : QString();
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
  mReleaseMode = ReleaseMode;
  mReleaseDataKind = ReleaseDataKind;
  const RemoteFuncType result = Driver()->RemoteStart(ReleaseMode, ReleaseDataKind, ProbeRemoteParameters,
                                                      CacheRemoteParamDir, static_cast<int32_t>(mInstanceNumber));
  mRemoteModeEnabled = true;
  if (IsEos()) mRemoteMovieRecordingEnabled = false;
  return result;
}

void TShutterlink::RemoteEnd() {
  CameraDriver* d = Driver();
  if (!d) return;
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
  Checks({C, P});
  mEDSDK.RemotePressShutter(ShutterButton);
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
  Checks({R, C, P});
  mEDSDK.RemoteGetMovie(FileName, DeleteFromCameraAfterTransfer, static_cast<int32_t>(mInstanceNumber));
}

void TShutterlink::RemoteGetCFPicture(const QString& FileName, bool DeleteFromCameraAfterTransfer) {
  Checks({R, C, P});
  mEDSDK.RemoteGetCFPicture(FileName, DeleteFromCameraAfterTransfer, static_cast<int32_t>(mInstanceNumber));
}

RemoteReleaseParametersType TShutterlink::RemoteGetRemoteParams() {
  Checks({R, C});
  return Driver()->RemoteGetRemoteParams();
}

void TShutterlink::RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam) {
  Checks({R, C});
  Driver()->RemoteSetRemoteParams(RemoteParam);
}

void TShutterlink::RemoteLoadCameraRemoteParams(const QString& FileName) {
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
  return IsEos() ? RemoteZoomCapabilityType{} : Driver()->RemoteGetZoomPos();
}

void TShutterlink::RemoteSetZoomPos(int32_t ZoomPos) {
  Checks({R, C});
  if (!IsEos()) Driver()->RemoteSetZoomPos(ZoomPos);
}

void TShutterlink::RemoteAFLock(bool AFLock) {
  Checks({R, C});
  Driver()->RemoteAFLock(AFLock);
}

void TShutterlink::RemoteBULBMode(bool ActivateBULB) {
  Checks({C, P});
  mEDSDK.RemoteBULBMode(ActivateBULB);
}

void TShutterlink::RemoteStartViewfinder(bool ViewfinderUseCanonThread) {
  Checks({R, C});
  mViewfinderUseCanonThread = ViewfinderUseCanonThread;
  if (IsEos()) {
    mEDSDK.RemoteStartViewfinder();
    mEOSViewfinderAction = false;
    if (mEOSViewfinderRefresh > 0) {
      TimerEOSViewfinder.setTimerType(Qt::PreciseTimer);  // frames pace the live view
      StartFrameTimer(mEOSViewfinderRefresh);
    }
  } else {
    Driver()->RemoteStartViewfinder(static_cast<int32_t>(mInstanceNumber));
  }
  mRemoteViewfinderEnabled = true;
}

void TShutterlink::RemoteStopViewfinder() {
  if (!mRemoteViewfinderEnabled) return;
  mRemoteViewfinderEnabled = false;
  if (IsEos()) {
    StopFrameTimer();
    mEDSDK.RemoteStopViewfinder();
  } else if (CameraDriver* d = Driver()) {
    d->RemoteStopViewfinder();
  }
}

void TShutterlink::RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput) {
  Checks({V, C});
  Driver()->RemoteSetViewfinderOutput(ViewfinderOutput);
}

void TShutterlink::RemoteSetViewfinderDriveLens(RemoteViewFinderDriveLensType DriveLens) {
  Checks({V, C, P});
  mEDSDK.RemoteSetViewfinderDriveLens(DriveLens);
}

void TShutterlink::RemoteSetViewfinderWhitebalance(int32_t XCoord, int32_t YCoord) {
  Checks({V, C, P});
  mEDSDK.RemoteSetViewfinderWhitebalance(XCoord, YCoord);
}

void TShutterlink::RemoteSetViewfinderAutofocusMode(RemoteViewFinderAFModeType AFMode) {
  Checks({V, C, P});
  mEDSDK.RemoteSetViewfinderAutofocusMode(AFMode);
}

RemoteViewFinderAFModeType TShutterlink::RemoteGetViewfinderAutofocusMode() {
  Checks({V, C, P});
  return mEDSDK.RemoteGetViewfinderAutofocusMode();
}

AFFocusInfoType TShutterlink::RemoteGetViewfinderAutofocusInfo() {
  Checks({V, C, P});
  return mEDSDK.RemoteGetViewfinderAutofocusInfo();
}

void TShutterlink::RemoteSetViewfinderZoom(RemoteViewFinderZoomType Zoom) {
  Checks({V, C, P});
  mEDSDK.RemoteSetViewfinderZoom(Zoom);
}

void TShutterlink::RemoteSetViewfinderZoomPosition(int32_t X, int32_t Y) {
  Checks({V, C, P});
  mEDSDK.RemoteSetViewfinderZoomPosition(X, Y);
}

void TShutterlink::RemoteSetViewfinderDepthOfFieldPreview(bool Activate) {
  Checks({V, C, P});
  mEDSDK.RemoteSetViewfinderDepthOfFieldPreview(Activate);
}

bool TShutterlink::RemoteGetViewfinderDepthOfFieldPreview() {
  Checks({V, C, P});
  return mEDSDK.RemoteGetViewfinderDepthOfFieldPreview();
}

void TShutterlink::RemoteActivateViewfinderAuto(bool EOSLockAF) {
  Checks({V, C});
  Driver()->RemoteActivateViewfinderAuto(EOSLockAF);
}

bool TShutterlink::RemoteGetViewfinderImage() {
  if (!IsEos()) return true;
  if (mEOSViewfinderAction) return false;
  mEOSViewfinderAction = true;
  StartFrameTimer(50);
  return false;
}

void TShutterlink::RemoteStartMovieRecording() {
  Checks({R});
  if (mRemoteMovieRecordingEnabled) throw ECamException(QStringLiteral("Camera already in recording mode"));
  Checks({C});
  if (!IsEos()) return;
  mEDSDK.RemoteStartMovieRecording();
  mRemoteMovieRecordingEnabled = true;
}

void TShutterlink::RemoteEndMovieRecording() {
  if (!mRemoteMovieRecordingEnabled) throw ECamException(QStringLiteral("Camera not in movie recording mode"));
  Checks({C});
  if (!IsEos()) return;
  mEDSDK.RemoteEndMovieRecording();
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
  if (mCameraInfo.CameraModel == CamModType::CamModNone) CloseCameraEnumeration();
}

// ---------------------------------------------------------------------------
// The two timers.

void TShutterlink::ProcessNotifyQueue() {
  // The entry leaves the queue before its handler runs: a handler that
  // raises loses only its own entry, and the exception goes on to the
  // application.
  std::optional<NotifyEntry> taken = mNotifyQueue->Take();
  if (!taken) return;
  const NotifyEntry& e = *taken;
  switch (e.kind) {
    case NotifyKind::Event:
      if (OnEvent) OnEvent(e.event);
      break;
    case NotifyKind::Viewfinder:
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
  if (mEOSViewfinderRefresh == 0) StopFrameTimer();  // one frame per request
  if (!OnViewfinderEvent || mCameraInfo.CameraModel == CamModType::CamModNone) return;
  EdsStreamRef stream = nullptr;
  EdsEvfImageRef evf = nullptr;
  struct Finally {
    TShutterlink* self;
    EdsStreamRef& stream;
    EdsEvfImageRef& evf;
    ~Finally() noexcept(false) {
      self->mEOSViewfinderAction = false;
      const EdsError e1 = evf ? REMOTE_EDS(EdsRelease)(evf) : 0;
      const EdsError e2 = stream ? REMOTE_EDS(EdsRelease)(stream) : 0;
      if (std::uncaught_exceptions() == 0) {
        EDSDKCheck(e1, QStringLiteral("EdsRelease(evfImage)"));
        EDSDKCheck(e2, QStringLiteral("EdsRelease(stream)"));
      }
    }
  } finally{this, stream, evf};
  EDSDKCheck(REMOTE_EDS(EdsCreateMemoryStream)(0, &stream), QStringLiteral("EdsCreateMemoryStream"));
  EDSDKCheck(REMOTE_EDS(EdsCreateEvfImageRef)(stream, &evf), QStringLiteral("EdsCreateEvfImageRef"));
  const EdsError result = REMOTE_EDS(EdsDownloadEvfImage)(mEDSDK.mCameraDevice, evf);
  switch (result) {
    case 0: {
      ViewfinderPositionType& m = mViewfinderMetadata;
      m.Valid = true;
      auto read = [&](EdsPropertyID id, int32_t* words, int count) {
        std::fill(words, words + count, 0);
        int32_t buffer[4] = {};
        if (REMOTE_EDS(EdsGetPropertyData)(evf, id, 0, static_cast<EdsUInt32>(count * 4), buffer) == 0)
          std::copy(buffer, buffer + count, words);
      };
      int32_t w[4];
      read(kPropEvfZoomPosition, w, 2);
      m.ZoomPosition = {w[0], w[1]};
      read(kPropEvfZoomRect, w, 4);
      m.ZoomRect = {{w[0], w[1]}, {w[2], w[3]}};
      read(kPropEvfImagePosition, w, 2);
      m.ImagePosition = {w[0], w[1]};
      read(kPropEvfCoordinateSystem, w, 2);
      m.CoordSystem = {w[0], w[1]};
      HistogramType histogram{};
      if (REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfHistogram, 0, sizeof histogram, histogram.data()) == 0)
        m.Histogram = histogram;
      void* data = nullptr;
      EdsUInt64 length = 0;
      EDSDKCheck(REMOTE_EDS(EdsGetPointer)(stream, &data), QStringLiteral("EdsGetPointer"));
      EDSDKCheck(REMOTE_EDS(EdsGetLength)(stream, &length), QStringLiteral("EdsGetLength"));
      if (OnViewfinderEvent && data)
        OnViewfinderEvent(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length)), m);
      break;
    }
    case kErrInvalidHandle:
    case kErrDeviceBusy:
    case kErrObjectNotReady:
      break;  // no frame this tick
    case kErrCommDisconnected:
      StopFrameTimer();
      break;
    default:
      throw ECamException(
          QStringLiteral("EdsDownloadEvfImage errorcode 0x%1, %2")
              .arg(QString::number(result, 16).toUpper().rightJustified(8, QLatin1Char('0')), EDSDKErrorText(result)));
  }
}

// ---------------------------------------------------------------------------
// Callbacks.

uint32_t TShutterlink::CDCameraEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    if (!t.OnEvent) return;
    using Sev = EventSeverityType;
    using E = EventEnumType;
    Sev severity;
    switch (EventID & 0xF0000) {
      case 0x20000:
        severity = Sev::EventSeverityWarning;
        break;
      case 0x40000:
        severity = Sev::EventSeverityClosing;
        break;
      case 0:
        severity = Sev::EventSeverityInfo;
        break;
      default:
        severity = Sev::EventSeverityNotUsed;
    }
    E event = E::EventNotUsed;
    switch (EventID & 0xFFFF) {
      case 1: {
        int32_t level = 0;
        if (Data && DataSize >= 4) std::memcpy(&level, Data, 4);
        switch (level & 0xF) {
          case 6:
            event = E::EventBatteryLevelNormal;
            break;
          case 4:
            event = E::EventBatteryLevelWeak;
            break;
          case 3:
            event = E::EventBatteryLevelSafetyLow;
            break;
          case 2:
            event = E::EventBatteryLevelLB;
            break;
        }
        break;
      }
      case 2:
        event = E::EventDialChanged;
        break;
      case 3:
        event = E::EventCFGateOpened;
        break;
      case 4:
        event = E::EventBatteryCoverOpened;
        break;
      case 5:
        t.ExtendShutdownTimer();
        return;
      case 6:
        event = E::EventUnrecoverableError;
        break;
      case 7:
        event = E::EventUnkonwnCommandReceived;
        break;
      case 11:
        event = E::EventRemoteParameterChanged;
        break;
      case 13:
        event = E::EventConnectionDisappeared;
        break;
    }
    NotifyEntry e;
    e.kind = NotifyKind::Event;
    e.event = Ev(severity, event);
    t.Queue(std::move(e));
  });
  return 0;
}

uint32_t TShutterlink::ReleaseEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    using RE = RemoteEventCallbackType;
    AdditionNotifyRemoteEventType data;
    RE event = RE::RemoteEventCallbackNotUsed;
    switch (EventID) {
      case 10:
        event = RE::RemoteEventCallbackResetHWError;
        break;
      case 27:
        event = RE::RemoteEventCallbackChangedByUI;
        break;
      case 28:
        event = RE::RemoteEventCallbackReleaseStart;
        break;
      case 29:
        event = RE::RemoteEventCallbackReleaseComplete;
        data.EventValid = NotifyRemoteEventValidType::NotifyRemoteEventValid1;
        if (t.mReleaseMode != ReleaseModeType::ReleaseModeOnlyToCamera) {
          int32_t n = 0;
          if (Data && DataSize >= 4) std::memcpy(&n, Data, 4);
          if (t.mReleaseDataKind == ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic) n /= 2;
          data.NumOfEvents = n;
        }
        break;
      case 30:
        event = RE::RemoteEventCallbackCamReleaseOn;
        break;
      case 32:
        event = RE::RemoteEventCallbackViewfinderOff;
        break;
      case 33:
        event = RE::RemoteEventCallbackViewfinderOn;
        break;
    }
    t.QueueRemote(event, data);
  });
  return 0;
}

void TShutterlink::CDViewfinderCallback(const void* Buffer, uint32_t Size, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    // At most one frame waits; later ones are dropped until it is shown.
    if (!t.OnViewfinderEvent || !Buffer || t.mNewViewfinderPic.exchange(true)) return;
    NotifyEntry e;
    e.kind = NotifyKind::Viewfinder;
    e.frame = QByteArray(static_cast<const char*>(Buffer), static_cast<qsizetype>(Size));
    // A PowerShot frame has no position metadata: its own stays invalid.
    if (!t.mNotifyQueue->Push(std::move(e))) t.mNewViewfinderPic = false;
  });
}

void TShutterlink::RemoteGetPictureProgressCallback(uint32_t Progress, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    t.QueuePercent(NotifyKind::RemoteGetPicture, t.OnRemoteGetPictureEvent, static_cast<int32_t>(Progress));
  });
}

void TShutterlink::RemoteTakePictureProgressCallback(uint32_t Progress, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    t.QueuePercent(NotifyKind::RemoteTakePicture, t.OnRemoteTakePictureEvent, static_cast<int32_t>(Progress));
  });
}

void TShutterlink::GetPictureProgressCallback(uint32_t Progress, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    t.QueuePercent(NotifyKind::GetPicture, t.OnGetPictureEvent, static_cast<int32_t>(Progress));
  });
}

void TShutterlink::PRCameraEventCallback(const void* Record, uint32_t Context) {
  if (!Record) return;
  // The event code and the second parameter, read from the record's bytes.
  const auto* bytes = static_cast<const uchar*>(Record);
  const uint16_t code = qFromLittleEndian<uint16_t>(bytes + 6);
  const uint32_t parameter1 = qFromLittleEndian<uint32_t>(bytes + 12 + 4);
  WithInstance(Context, [&](TShutterlink& t) {
    using Sev = EventSeverityType;
    using E = EventEnumType;
    if (t.OnEvent) {
      std::optional<EventCallbackType> event;
      if (code == 0xC001) {
        event = Ev(Sev::EventSeverityClosing, E::EventCFGateOpened);
      } else if (code == 0xC00A) {
        switch (parameter1) {
          case 1:
            event = Ev(Sev::EventSeverityInfo, E::EventBatteryLevelNormal);
            break;
          case 2:
            event = Ev(Sev::EventSeverityWarning, E::EventBatteryLevelWeak);
            break;
          case 3:
            event = Ev(Sev::EventSeverityWarning, E::EventBatteryLevelSafetyLow);
            break;
          case 4:
            event = Ev(Sev::EventSeverityClosing, E::EventBatteryLevelLB);
            break;
          default:
            event = Ev(Sev::EventSeverityNotUsed, E::EventNotUsed);
        }
      } else if (code == 0xD001) {
        event = Ev(Sev::EventSeverityClosing, E::EventConnectionDisappeared);
      }
      if (event) {
        NotifyEntry e;
        e.kind = NotifyKind::Event;
        e.event = *event;
        t.Queue(std::move(e));
      }
    }
    if (!t.OnRemoteEvent) return;
    using RE = RemoteEventCallbackType;
    switch (code) {
      case 0x4006:
      case 0xC00C:
      case 0xC00E:
        t.QueueRemote(RE::RemoteEventCallbackChangedByUI);
        break;
      case 0xC005:
        t.QueueRemote(RE::RemoteEventCallbackResetHWError);
        break;
      case 0xC006:
        t.QueueRemote(RE::RemoteEventCallbackViewfinderOff);
        break;
      case 0xC007:
        t.QueueRemote(RE::RemoteEventCallbackViewfinderOn);
        break;
      case 0xC00B:
        t.QueueRemote(RE::RemoteEventCallbackCamReleaseOn);
        break;
      case kPRPictureRecord: {
        // The announced picture's record waits for the PowerShot download.
        t.KeepPRTakenPicture(Record);
        AdditionNotifyRemoteEventType data;
        data.EventValid = NotifyRemoteEventValidType::NotifyRemoteEventValid1;
        data.NumOfEvents = 1;
        t.QueueRemote(RE::RemoteEventCallbackReleaseComplete, data);
        break;
      }
      case kPRThumbnailRecord:
        t.KeepPRTakenPicture(Record);
        break;
      default:
        break;
    }
  });
}

void TShutterlink::KeepPRTakenPicture(const void* record) {
  std::lock_guard<std::mutex> lock(prTakenLock_);
  mPRTakenPicList.emplace_back(static_cast<const char*>(record), static_cast<qsizetype>(kPRTakenRecordSize));
}

int TShutterlink::PRTakenPictureCount() const {
  std::lock_guard<std::mutex> lock(prTakenLock_);
  return static_cast<int>(mPRTakenPicList.size());
}

// ---------------------------------------------------------------------------
// The PowerShot (PR-SDK) picture download.

void TShutterlink::PRRemoteGetPicture(const QString& FileName, PictureTypeType PictureType) {
  // A thumbnail request takes the oldest thumbnail record and is skipped when
  // none waits; a picture request takes the oldest picture record, so a
  // thumbnail never stands in for the photo.
  const bool thumbnail = PictureType == PictureTypeType::PictureTypeThumbnail;
  const uint16_t wanted = thumbnail ? kPRThumbnailRecord : kPRPictureRecord;
  prSetEventCBType record{};
  size_t index = 0;
  {
    std::lock_guard<std::mutex> lock(prTakenLock_);
    while (index < mPRTakenPicList.size() && RecordCode(mPRTakenPicList[index]) != wanted) ++index;
    if (index == mPRTakenPicList.size()) {
      if (thumbnail) return;
      throw ECamException(QStringLiteral("There are no pictures to download"));
    }
    std::memcpy(&record, mPRTakenPicList[index].constData(), sizeof record);
  }
  {
    // Truncated: an older, longer file leaves no tail behind the picture.
    auto file = std::make_unique<QFile>(FileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw idsnap::Exception(QStringLiteral("EFCreateError"),
                              QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file->errorString()));
    std::lock_guard<std::mutex> lock(prFileLock_);
    mPRRemotePictureFile = std::move(file);
    mPRFileReceiving = false;
    prChunkRejected_ = false;
    prWriteError_.clear();
  }
  // The transfer is over when the call returns: the file is closed either
  // way, and removed unless the whole picture is in it.
  struct CloseFile {
    TShutterlink* self;
    const QString& name;
    bool whole = false;
    ~CloseFile() {
      std::lock_guard<std::mutex> lock(self->prFileLock_);
      self->mPRRemotePictureFile.reset();
      self->mPRFileReceiving = false;
      if (!whole && QFileInfo(name).isFile()) QFile::remove(name);
    }
  } closeFile{this, FileName};
  mPRSDKApi.RemoteGetPicture(record, PRGetPictureDataCallback, static_cast<int32_t>(mInstanceNumber));
  {
    std::lock_guard<std::mutex> lock(prFileLock_);
    if (mPRRemotePictureFile && !mPRRemotePictureFile->flush() && prWriteError_.isEmpty())
      prWriteError_ = mPRRemotePictureFile->errorString();
    if (prChunkRejected_) throw ECamException(QStringLiteral("The camera sent a picture chunk longer than asked for"));
    if (!prWriteError_.isEmpty())
      throw idsnap::Exception(QStringLiteral("EWriteError"),
                              QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, prWriteError_));
  }
  closeFile.whole = true;
  // Callbacks only append, so the record is still at its place.
  std::lock_guard<std::mutex> lock(prTakenLock_);
  if (index < mPRTakenPicList.size())
    mPRTakenPicList.erase(mPRTakenPicList.begin() + static_cast<std::ptrdiff_t>(index));
}

prResponse TShutterlink::PRGetPictureDataCallback(prHandle, prObjectHandle, prContext Context,
                                                  const prProgress* Progress) {
  if (!Progress) return 0;
  WithInstance(Context, [&](TShutterlink& t) {
    t.QueuePercent(NotifyKind::RemoteTakePicture, t.OnRemoteTakePictureEvent,
                   static_cast<int32_t>(Progress->PercentComplete));
    std::lock_guard<std::mutex> lock(t.prFileLock_);
    if (Progress->Length > 0) {
      if (!Progress->Data || Progress->Length > TPRSDK::kTransferBlockSize) {
        t.prChunkRejected_ = true;
        return;
      }
      if (t.mPRRemotePictureFile && !t.prChunkRejected_ && t.prWriteError_.isEmpty()) {
        const auto length = static_cast<qint64>(Progress->Length);
        if (t.mPRRemotePictureFile->write(reinterpret_cast<const char*>(Progress->Data), length) != length)
          t.prWriteError_ = t.mPRRemotePictureFile->errorString();
        t.mPRFileReceiving = true;
      }
    } else if (t.mPRFileReceiving) {
      t.mPRFileReceiving = false;
      // The last bytes reach the disk here: a full disk shows now.
      if (t.mPRRemotePictureFile && !t.mPRRemotePictureFile->flush() && t.prWriteError_.isEmpty())
        t.prWriteError_ = t.mPRRemotePictureFile->errorString();
      if (t.prWriteError_.isEmpty()) t.mPRRemotePictureFile.reset();
    }
  });
  return 0;
}

void TShutterlink::PRViewfinderCallback(uint32_t Size, const void* Buffer, uint32_t Context) {
  bool direct = false;
  std::function<void(const QByteArray&, const ViewfinderPositionType&)> handler;
  WithInstance(Context, [&](TShutterlink& t) {
    if (!t.mRemoteViewfinderEnabled || !t.OnViewfinderEvent) return;
    if (t.mViewfinderUseCanonThread) {
      direct = true;
      handler = t.OnViewfinderEvent;
    }
  });
  if (!direct) {
    CDViewfinderCallback(Buffer, Size, Context);
    return;
  }
  // The Canon thread model: the handler runs here, on the SDK's thread. A
  // PowerShot frame has no position metadata: it goes invalid.
  const ViewfinderPositionType metadata;
  if (handler && Buffer) handler(QByteArray(static_cast<const char*>(Buffer), static_cast<qsizetype>(Size)), metadata);
}

EdsError TShutterlink::EDPropertyEventCallback(EdsPropertyEvent event, EdsPropertyID, EdsUInt32, void* context) {
  if (!context) return 0;
  WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
    // Property changes matter only while live view runs.
    if (!t.OnEvent || !t.frameTimerOn_) return;
    EventEnumType e;
    if (event == kPropertyEventPropertyChanged)
      e = EventEnumType::EventRemoteParameterChanged;
    else if (event == kPropertyEventPropertyDescChanged)
      e = EventEnumType::EventRemoteNewSupportedParameters;
    else
      return;
    NotifyEntry entry;
    entry.kind = NotifyKind::Event;
    entry.event = Ev(EventSeverityType::EventSeverityInfo, e);
    t.Queue(std::move(entry));
  });
  return 0;
}

EdsError TShutterlink::EDStateEventCallback(EdsStateEvent event, EdsUInt32, void* context) {
  if (!context) return 0;
  WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
    if (!t.OnEvent) return;
    using E = EventEnumType;
    E e;
    switch (event) {
      case kStateEventShutdown:
        e = E::EventRemoteShutdownReasonNotKnown;
        break;
      case kStateEventWillSoonShutDown:
        t.ExtendShutdownTimer();
        return;
      case kStateEventCaptureError:
        e = E::EventRemoteCaptureError;
        break;
      case kStateEventInternalError:
        e = E::EventUnrecoverableError;
        break;
      default:
        return;
    }
    NotifyEntry entry;
    entry.kind = NotifyKind::Event;
    entry.event = Ev(EventSeverityType::EventSeverityClosing, e);
    t.Queue(std::move(entry));
  });
  return 0;
}

EdsError TShutterlink::EDObjectEventCallback(EdsObjectEvent event, EdsBaseRef item, void* context) {
  bool handled = false;
  if (context) {
    WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
      if (!t.OnRemoteEvent) return;
      handled = true;
      using RE = RemoteEventCallbackType;
      if (event == kObjectEventDirItemRequestTransfer) {
        t.mEDSDK.AddPictureToDownload(item);
        AdditionNotifyRemoteEventType data;
        data.EventValid = NotifyRemoteEventValidType::NotifyRemoteEventValid2;
        data.TypeOfPicture = TypeOfPictureType::TypeOfPicturePicture;
        t.QueueRemote(RE::RemoteEventCallbackReleaseImageReady, data);
      } else if (event == kObjectEventDirItemCreated) {
        EdsDirectoryItemInfo info{};
        REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info);
        const QByteArray name(info.szFileName,
                              static_cast<qsizetype>(strnlen(info.szFileName, sizeof info.szFileName)));
        const qsizetype dot = name.lastIndexOf('.');
        if (dot >= 0 && dot + 1 < name.size() && name[dot + 1] == 'M') {
          t.mEDSDK.AddMovieToDownload(item);
          t.QueueRemote(RE::RemoteEventCallbackReleaseMovieReady);
        } else {
          t.mEDSDK.AddCFPictureToDownload(item);
          t.QueueRemote(RE::RemoteEventCallbackReleaseImageFromCFCardReady);
        }
      }
    });
  }
  // With nobody to hand it to, the item is let go at once.
  if (!handled && item) REMOTE_EDS(EdsRelease)(item);
  return 0;
}

EdsError TShutterlink::EDProgressCallback(EdsUInt32 percent, void* context, EdsBool*) {
  if (!context) return 0;
  WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
    switch (t.mEDSDK.mTypeOfFileTransfer.load()) {
      case FileTransferType::FileTransferFromCameraCard:
        t.QueuePercent(NotifyKind::GetPicture, t.OnGetPictureEvent, static_cast<int32_t>(percent));
        t.QueuePercent(NotifyKind::RemoteGetMovie, t.OnRemoteGetMovieEvent, static_cast<int32_t>(percent));
        break;
      case FileTransferType::FileTransferFromCameraMemory:
        t.QueuePercent(NotifyKind::RemoteTakePicture, t.OnRemoteTakePictureEvent, static_cast<int32_t>(percent));
        break;
      case FileTransferType::FileTransferNotUsed:
        break;
    }
  });
  return 0;
}

}  // namespace remote
