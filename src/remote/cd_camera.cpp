/*
 * Drives PowerShot cameras through the CD SDK for the TCDSDK wrapper. EnumerateCameras fills the
 * registry's shared device list, Connect opens one entry of it by index, and the remaining methods
 * act on that opened source. RemoteStart enters release control before the shooting, zoom and
 * viewfinder calls, and can probe which settings the camera accepts, either from the SDK's
 * enumerations or by trial writes, before writing the earlier settings back. OpenCameraCollection
 * keeps the card's item handles in the same order as the image list it returns, so GetPicture and
 * DeletePicture can index both. Scope guards release SDK handles and undo a half-done connection
 * or collection when an error leaves a call.
 */
#include "remote/cd_camera.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/temp_manager.h"
#include "remote/camera_registry.h"
#include "remote/code_tables.h"
#include "remote/eds_camera.h"
#include "remote/remote_texts.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/supported_param_cache.h"

namespace remote {

namespace {

using namespace remote::cd;

// Marks the first entry when none is set, so a probed array never comes back all false; e.g.
// {0,0,0} becomes {1,0,0}, while {0,1,0} stays as it is.
template <size_t N>
void Settle(std::array<ByteBool, N>& flags) {
  for (ByteBool f : flags)
    if (f) return;
  flags[0] = 1;
}

// Runs an SDK call that writes `fileName` itself. When it fails no part of
// the file stays behind; a file that was there before is not its to remove.
template <typename Write>
cdError WholeOrNoFile(const QString& fileName, Write write) {
  // Existence is taken before the call, because afterwards a file left by the failed write could
  // not be told from one that was already there.
  const bool existed = QFileInfo::exists(fileName);
  const cdError result = write();
  if (result != 0 && !existed) QFile::remove(fileName);
  return result;
}

// Owns an SDK handle until the scope ends: on the way out by an error it is
// released with its result ignored; Release() lets it go on the normal path,
// tested when the guard has a name.
class HandleGuard {
 public:
  using ReleaseFn = cdError (*)(cdHandle);
  // With an empty name, Release() drops the SDK result just as the error path does.
  HandleGuard(cdHandle handle, ReleaseFn release, QString name = QString())
      : handle_(handle), release_(release), name_(std::move(name)) {}
  ~HandleGuard() {
    if (handle_) release_(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  void Release() {
    // Clearing the member first keeps the destructor from releasing the handle a second time, and
    // makes a repeated Release() do nothing.
    const cdHandle h = std::exchange(handle_, nullptr);
    if (!h) return;
    const cdError e = release_(h);
    if (!name_.isEmpty()) CDSDKCheck(e, name_);
  }

 private:
  cdHandle handle_;
  ReleaseFn release_;
  QString name_;
};

// Runs a roll-back unless dismissed (the operation succeeded).
class OnFailure {
 public:
  explicit OnFailure(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~OnFailure() {
    if (undo_) undo_();
  }
  // After Dismiss the destructor finds an empty function and runs nothing.
  void Dismiss() { undo_ = nullptr; }

 private:
  std::function<void()> undo_;
};

// One value family of the SDK: its enumeration and its setter.
struct Family {
  QString name;  // "AvValue": the functions are CDEnum<name>Reset, CDGet<name>Count, ...
  std::function<cdError(cdHSource, cdHEnum*)> reset;
  std::function<cdError(cdHEnum, cdUInt32*)> count;
  std::function<cdError(cdHEnum, uint32_t*)> next;
  cdError (*release)(cdHandle);
  std::function<cdError(cdHSource, uint32_t)> set;
};

// Pastes F into the SDK function names; e.g. AvValue yields CDEnumAvValueReset, CDGetAvValueCount,
// CDEnumAvValueNext, CDEnumAvValueRelease and CDSetAvValue.
#define REMOTE_CD_FAMILY(F)                                                                                     \
  Family {                                                                                                      \
    QStringLiteral(#F), REMOTE_CD(CDEnum##F##Reset), REMOTE_CD(CDGet##F##Count),                                \
        [](cdHEnum e, uint32_t* v) { return REMOTE_CD(CDEnum##F##Next)(e, v); }, REMOTE_CD(CDEnum##F##Release), \
        [](cdHSource s, uint32_t v) { return REMOTE_CD(CDSet##F)(s, v); }                                       \
  }

// All four bytes are written and only the lowest `width` kept; e.g. 0x0102 with width 2 gives the
// bytes 02 01. A width above 4 still yields four bytes.
QByteArray LittleEndian(uint32_t value, int width) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  bytes.truncate(width);
  return bytes;
}

// A release-camera setting's value: one-byte settings are signed (sharpness
// -1), two-byte ones are not.
int32_t RelValue(uint32_t word, int width) {
  // Bits above the width are dropped first; e.g. 0x1FF with width 1 gives -1, and 0xFFFF with
  // width 2 gives 65535.
  return width == 1 ? static_cast<int8_t>(word & 0xFF) : static_cast<int32_t>(word & 0xFFFF);
}

uint32_t FromLittleEndian(const QByteArray& bytes) {
  // At most the first four bytes are used, and shorter input is padded with zeros, so an empty
  // array reads as 0 and the single byte 06 reads as 6.
  QByteArray word = bytes.left(4);
  word.resize(4, '\0');
  return qFromLittleEndian<uint32_t>(word.constData());
}

// The release-camera settings with their widths.
constexpr cdUInt32 kRelMetering = 0x08000004, kRelISO = 0x0800000C, kRelContrast = 0x08000008,
                   kRelColorGain = 0x08000009, kRelSharpness = 0x0800000A, kRelPhotoEffect = 0x08000B00,
                   kRelBeep = 0x08000002, kRelColorTemperature = 0x1100;

// ISO, photo effect and colour temperature travel as two bytes; every other id here travels as
// one.
int RelWidth(cdUInt32 id) { return id == kRelISO || id == kRelPhotoEffect || id == kRelColorTemperature ? 2 : 1; }

}  // namespace

// The list lives in the process-wide registry, so every TCDSDK instance sees the same enumeration,
// and the index given to Connect refers to it.
std::vector<cdSourceInfo>& CDCameraList() { return Registry().cdCameras; }

BatteryType CDBatteryFromWord(uint32_t word) {
  using S = BatterySourceType;
  using T = BatteryStatusType;
  BatteryType b;
  // The top four bits choose the source and the low four bits the status; e.g. 0x20000006 gives
  // BatterySourceLitium with BatteryStatusNormal, and 0x00000004 gives an unknown source with
  // BatteryStatusWeak.
  switch (word >> 28) {
    case 1:
      b.BatterySource = S::BatterySourceAC;
      break;
    case 2:
      b.BatterySource = S::BatterySourceLitium;
      break;
    case 3:
      b.BatterySource = S::BatterySourceNiMH;
      break;
    case 4:
      b.BatterySource = S::BatterySourceNiCD;
      break;
    case 5:
      b.BatterySource = S::BatterySourceAlMN;
      break;
    default:
      b.BatterySource = S::BatterySourceUnknown;
  }
  switch (word & 0xF) {
    case 6:
      b.BatteryStatus = T::BatteryStatusNormal;
      break;
    case 4:
      b.BatteryStatus = T::BatteryStatusWeak;
      break;
    case 3:
      b.BatteryStatus = T::BatteryStatusSafetyLow;
      break;
    default:
      b.BatteryStatus = T::BatteryStatusUnknown;
  }
  return b;
}

uint32_t CDReleaseDataKind(ReleaseModeType mode, ReleaseDataKindType kind) {
  uint32_t bits = 0;
  // The kind gives two bits (thumbnail 1, picture 2, both 3). The mode puts them in the low pair
  // for the PC, in the pair above for the camera, or in both; e.g. both kinds to PC and camera
  // give 3 | 12 = 15.
  switch (kind) {
    case ReleaseDataKindType::ReleaseDataKindTakeOnlyThumbnail:
      bits = 1;
      break;
    case ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture:
      bits = 2;
      break;
    case ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic:
      bits = 3;
      break;
  }
  switch (mode) {
    case ReleaseModeType::ReleaseModeOnlyToPC:
      return bits;
    case ReleaseModeType::ReleaseModeBothPCAndCamera:
      return bits | bits << 2;
    case ReleaseModeType::ReleaseModeOnlyToCamera:
      return bits << 2;
  }
  // Reached only for a mode outside the cases, which is then treated as PC only.
  return bits;
}

uint32_t CDCameraSeconds(const QDateTime& local, const QTimeZone& zone) {
  // The wall-clock time is read as if it were UTC and the zone's standard offset is then
  // subtracted; e.g. 12:00 local with a +3600 s offset gives the seconds of 11:00 UTC. The
  // standard offset leaves daylight saving out, and an invalid zone subtracts nothing.
  const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
  const int bias = zone.isValid() ? zone.standardTimeOffset(local) : 0;
  return static_cast<uint32_t>(asUtc.toSecsSinceEpoch() - bias);
}

TCDSDK::TCDSDK() = default;

TCDSDK::~TCDSDK() {
  // The collection is released only while the CD library is loaded, because the release call goes
  // through it.
  if (sdk::IsLoaded(sdk::SdkKind::CD)) ReleaseCollection();
}

void TCDSDK::InitCommunications() {
  LoadCDSDK();
  // The structure's own size comes first; the other fields are passed as written here.
  const cdVersionInfo version{sizeof(cdVersionInfo), 7, 3, {}};
  CDSDKCheck(REMOTE_CD(CDStartSDK)(&version, 0), QStringLiteral("CDStartSDK"));
}

void TCDSDK::EnumerateCameras(QStringList& CameraList) {
  CameraList.clear();
  LoadCDSDK();
  cdHEnum devices = nullptr;
  // The guard holds the enumeration, so an error inside the loop still releases it; on the normal
  // path the release result is checked.
  CDSDKCheck(REMOTE_CD(CDEnumDeviceReset)(1, &devices), QStringLiteral("CDEnumDeviceReset"));
  HandleGuard guard(devices, REMOTE_CD(CDEnumDeviceRelease), QStringLiteral("CDEnumDeviceRelease"));
  cdUInt32 count = 0;
  CDSDKCheck(REMOTE_CD(CDGetDeviceCount)(devices, &count), QStringLiteral("CDGetDeviceCount"));
  // Both lists are rebuilt in the same order, so entry i of CameraList names the device that
  // Connect opens for index i.
  CDCameraList().clear();
  for (cdUInt32 i = 0; i < count; ++i) {
    // Zeroed before each Next, so fields the SDK leaves unwritten do not carry over from the
    // previous device.
    mCameraDevice = {};
    CDSDKCheck(REMOTE_CD(CDEnumDeviceNext)(devices, &mCameraDevice), QStringLiteral("CDEnumDeviceNext"));
    CameraList.append(TextOf(mCameraDevice.NameInOS, sizeof mCameraDevice.NameInOS));
    CDCameraList().push_back(mCameraDevice);
  }
  guard.Release();
}

ConnectInfoType TCDSDK::Connect(cdEventCallbackFunction EventCallback, int32_t ConnectToCamera,
                                int32_t InstanceNumber) {
  LoadCDSDK();
  // Precondition: EnumerateCameras has filled the registry list, and the index lies inside it.
  if (ConnectToCamera < 0)
    throw ECamException(
        QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. Value must be "
                       "at least zero. Currently ConnectToCamera = %1")
            .arg(ConnectToCamera));
  const auto& cameras = CDCameraList();
  if (cameras.empty())
    throw ECamException(
        QStringLiteral("There seems to be no connected PowerShot cameras connected. Have you called the "
                       "EnumerateCameras function before calling Connect?"));
  if (static_cast<size_t>(ConnectToCamera) >= cameras.size())
    throw ECamException(
        QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. There are "
                       "only %1 PowerShot cameras connected. Currently is parameter ConnectToCamera = %2")
            .arg(cameras.size())
            .arg(ConnectToCamera));
  mInstanceNumber = InstanceNumber;
  mCameraInfo = {};
  mCameraDevice = cameras[static_cast<size_t>(ConnectToCamera)];
  CDSDKCheck(REMOTE_CD(CDOpenSource)(&mCameraDevice, &mCameraSource), QStringLiteral("CDOpenSource"));
  // A connection that fails half-way closes the source again.
  OnFailure close([this] {
    REMOTE_CD(CDCloseSource)(mCameraSource);
    mCameraSource = nullptr;
    mCameraInfo.CameraModel = CamModType::CamModNone;
  });
  // The model fields are filled only after the source opened; if a later step fails, the roll-back
  // sets the model back to CamModNone.
  mCameraInfo.CameraModel = CamModType::CamModPowerShot;
  mCameraInfo.CameraModelName = TextOf(mCameraDevice.NameSource, sizeof mCameraDevice.NameSource);
  const QByteArray owner = ReadDeviceProperty(kCDPropOwnerName);
  // The owner name is cut at 32 bytes whatever size the property reports.
  mCameraInfo.OwnerName = TextOf(owner.constData(), static_cast<size_t>(std::min<qsizetype>(owner.size(), 32)));
  // The battery property is read as a little-endian word and split by CDBatteryFromWord.
  mCameraInfo.Battery = CDBatteryFromWord(FromLittleEndian(ReadDeviceProperty(kCDPropBattery)));
  // InstanceNumber goes to the SDK as the callback's context value.
  CDSDKCheck(REMOTE_CD(CDRegisterEventCallbackFunction)(mCameraSource, EventCallback,
                                                        static_cast<cdUInt32>(InstanceNumber), &mEventCallbackHandle),
             QStringLiteral("CDRegisterEventCallbackFunction"));
  // The source is kept only once the callback is registered; any earlier error closes it through
  // the roll-back.
  close.Dismiss();
  return mCameraInfo;
}

void TCDSDK::Disconnect() {
  // The collection is released and the callback unregistered before the source they depend on is
  // closed. None of these results is checked, so Disconnect always runs to its end.
  ReleaseCollection();
  REMOTE_CD(CDUnregisterEventCallbackFunction)(mCameraSource, mEventCallbackHandle);
  mEventCallbackHandle = nullptr;
  mCameraInfo.CameraModel = CamModType::CamModNone;
  REMOTE_CD(CDCloseSource)(mCameraSource);
  mCameraSource = nullptr;
  // The volume handle is only forgotten here; OpenVolume fetches a new one.
  mVolume = nullptr;
}

void TCDSDK::FinilizeCommunications() {
  // Once the shared list is cleared, a later Connect needs a new EnumerateCameras.
  CDCameraList().clear();
  REMOTE_CD(CDFinishSDK)();
}

// ---------------------------------------------------------------------------
// Device properties: owner name, time, battery.

cdDevicePropertyStruct TCDSDK::FindDeviceProperty(cdUInt32 id) {
  // Walks the device properties until the one with the requested id comes up, and returns its
  // descriptor. The guard has no name, so its release result is ignored.
  cdHEnum properties = nullptr;
  CDSDKCheck(REMOTE_CD(CDEnumDevicePropertyReset)(mCameraSource, 0, &properties),
             QStringLiteral("CDEnumDevicePropertyReset"));
  HandleGuard guard(properties, REMOTE_CD(CDEnumDevicePropertyRelease));
  cdDevicePropertyStruct property{};
  do {
    CDSDKCheck(REMOTE_CD(CDEnumDevicePropertyNext)(properties, &property), QStringLiteral("CDEnumDevicePropertyNext"));
  } while (property.DevPropID != id);
  return property;
}

QByteArray TCDSDK::ReadDeviceProperty(cdUInt32 id) {
  // The camera's size, within reason; numbers read as at least one word.
  cdUInt32 size = std::clamp<cdUInt32>(FindDeviceProperty(id).DataSize, 1, 1 << 16);
  QByteArray buffer(static_cast<qsizetype>(std::max<cdUInt32>(size, 4)), '\0');
  CDSDKCheck(REMOTE_CD(CDGetDevicePropertyData)(mCameraSource, id, &size, buffer.data(), 0),
             QStringLiteral("CDGetDevicePropertyData"));
  // The SDK lowers `size` to what it wrote. The buffer is cut to that size but never below four
  // bytes; e.g. a 100-byte buffer with 20 bytes written becomes 20 bytes, while one with 2 written
  // stays 4.
  if (size < static_cast<cdUInt32>(buffer.size())) buffer.truncate(static_cast<qsizetype>(std::max<cdUInt32>(size, 4)));
  return buffer;
}

void TCDSDK::WriteDeviceProperty(cdUInt32 id, const QByteArray& bytes) {
  // Looked up first, so an id the camera does not list fails before anything is written; the
  // descriptor itself is not used.
  FindDeviceProperty(id);
  cdUInt32 size = static_cast<cdUInt32>(bytes.size());
  CDSDKCheck(REMOTE_CD(CDSetDevicePropertyData)(mCameraSource, id, &size, bytes.constData()),
             QStringLiteral("CDSetDevicePropertyData"));
}

void TCDSDK::SetOwnerName(const QString& OwnerName) {
  QString refused;
  // OwnerNameBytes reports in `refused` the characters it could not encode, and any one of them
  // refuses the whole name.
  QByteArray bytes = OwnerNameBytes(OwnerName, &refused);
  if (!refused.isEmpty()) throw ECamException(texts::OwnerNameLetters.arg(refused));
  if (bytes.size() > kOwnerNameMaxBytes) throw OwnerNameTooLong();
  // The length limit is checked before the terminating zero is added, so the written buffer can be
  // one byte longer than kOwnerNameMaxBytes.
  bytes.append('\0');
  // A failed write, of whatever kind, reaches the caller as this single message.
  try {
    WriteDeviceProperty(kCDPropOwnerName, bytes);
  } catch (...) {
    throw ECamException(QStringLiteral("It is not possible to set owner name in the current connected camera"));
  }
}

void TCDSDK::SetTimeInCamera(const QDateTime& TimeToSet) {
  try {
    // The camera takes the time as four little-endian bytes of CDCameraSeconds, computed for the
    // system zone.
    WriteDeviceProperty(kCDPropDateTime, LittleEndian(CDCameraSeconds(TimeToSet, QTimeZone::systemTimeZone()), 4));
  } catch (...) {
    throw ECamException(QStringLiteral("It is not possible to set time in the current connected camera"));
  }
}

// Only the exchange with the camera matters here; the owner name that is read is discarded.
void TCDSDK::ExtendShutdownTimer() { ReadDeviceProperty(kCDPropOwnerName); }

// ---------------------------------------------------------------------------
// Remote control.

bool TCDSDK::RemoteSupported() {
  cdUInt32 faculty = 0;
  // A failing faculty query counts as supported; otherwise a single bit of the faculty word
  // decides.
  if (REMOTE_CD(CDGetReleaseControlFaculty)(mCameraSource, &faculty) != 0) return true;
  return (faculty & 0x40000000) != 0;
}

void TCDSDK::ReportProbeProgress(int32_t Percent) {
  // Without a handler the progress goes nowhere.
  if (onProbeProgress_) onProbeProgress_(Percent);
}

RemoteFuncType TCDSDK::RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType ReleaseDataKind,
                                   bool ProbeRemoteParameters, const QString& CacheRemoteParamDir,
                                   cdReleaseEventCallbackFunction RemoteEventCallback, int32_t InstanceNumber) {
  RemoteFuncType result;
  // Release control is entered before the data kind is chosen and before the faculty word is read.
  CDSDKCheck(
      REMOTE_CD(CDEnterReleaseControl)(mCameraSource, RemoteEventCallback, static_cast<cdUInt32>(InstanceNumber)),
      QStringLiteral("CDEnterReleaseControl"));
  CDSDKCheck(REMOTE_CD(CDSelectReleaseDataKind)(mCameraSource, CDReleaseDataKind(ReleaseMode, ReleaseDataKind)),
             QStringLiteral("CDSelectReleaseDataKind"));
  cdUInt32 faculty = 0;
  CDSDKCheck(REMOTE_CD(CDGetReleaseControlFaculty)(mCameraSource, &faculty),
             QStringLiteral("CDGetReleaseControlFaculty"));
  // Each of the low five faculty bits sets one capability flag; e.g. a faculty of 0x05 gives zoom
  // and viewfinder support only.
  result.DoSupportZoom = faculty & 0x01;
  result.DoSupportShootingPara = faculty & 0x02;
  result.DoSupportViewfinder = faculty & 0x04;
  result.ReqViewfinderOffWhenShooting = faculty & 0x08;
  result.DoSupportAfLockUnlock = faculty & 0x10;
  // Without shooting-parameter support, or when no probe is asked for, the parameter flags stay as
  // RemoteFuncType starts them.
  if (!result.DoSupportShootingPara || !ProbeRemoteParameters) return result;

  REMOTE_CD(CDSetShootingMode)(mCameraSource, 1);
  QString cacheName;
  if (!CacheRemoteParamDir.isEmpty()) {
    cdUInt32 mode = 0;
    REMOTE_CD(CDGetShootingMode)(mCameraSource, &mode);
    // The cache name joins the folder, the model name and the ordinal of the current shooting
    // mode, so each model and mode gets its own entry.
    cacheName = SupportedParamCacheFileName(CacheRemoteParamDir, mCameraInfo.CameraModelName,
                                            Ord(CDShootingModeToRemoteFormat(static_cast<int32_t>(mode))));
    // A cached result skips the probe, which would otherwise write trial values into the camera.
    if (auto cached = ReadSupportedParamCache(cacheName)) {
      result.RemoteParamSupported = *cached;
      REMOTE_CD(CDSetShootingMode)(mCameraSource, 1);
      return result;
    }
  }
  // The current settings are saved because the probe overwrites them with trial values. They are
  // written back straight after the probe, and only then is the result cached.
  RemoteReleaseParametersType current = RemoteGetRemoteParams();
  ProbeParameters(result.RemoteParamSupported);
  RemoteSetRemoteParams(current);
  if (!cacheName.isEmpty()) WriteSupportedParamCache(cacheName, result.RemoteParamSupported);
  REMOTE_CD(CDSetShootingMode)(mCameraSource, 1);
  return result;
}

void TCDSDK::ProbeParameters(RemoteReleaseAvailParametersType& a) {
  int step = 1;
  // Progress is step out of 17, rounded to a percentage: step 1 gives 6 and step 3 gives 18. The
  // steps below reach 17 before the last setting is probed, and 100 is sent after it.
  auto report = [&] { ReportProbeProgress(static_cast<int32_t>(std::nearbyint(step / 17.0 * 100.0))); };
  // The listed codes when the SDK has an enumeration; false when its reset fails.
  auto enumerate = [&](const QString& name, const std::function<cdError(cdHEnum*)>& reset,
                       const std::function<cdError(cdHEnum, cdUInt32*)>& count,
                       const std::function<cdError(cdHEnum, uint32_t*)>& next, HandleGuard::ReleaseFn release,
                       const std::function<void(uint32_t)>& mark) {
    cdHEnum values = nullptr;
    // A failing reset leaves the flags untouched and returns false, so the caller falls back to
    // trial. After a good reset the named guard checks the release on the normal path.
    if (reset(&values) != 0) return false;
    HandleGuard guard(values, release, QStringLiteral("CDEnum%1Release").arg(name));
    cdUInt32 n = 0;
    CDSDKCheck(count(values, &n), QStringLiteral("CDGet%1Count").arg(name));
    for (cdUInt32 i = 0; i < n; ++i) {
      uint32_t code = 0;
      CDSDKCheck(next(values, &code), QStringLiteral("CDEnum%1Next").arg(name));
      mark(code);
    }
    guard.Release();
    return true;
  };
  // Binds the camera source into the family's reset, so a Family fits enumerate.
  auto family = [&](const Family& f, const std::function<void(uint32_t)>& mark) {
    return enumerate(
        f.name, [&](cdHEnum* e) { return f.reset(mCameraSource, e); }, f.count, f.next, f.release, mark);
  };

  const cdHSource source = mCameraSource;
  using Q = RemoteFormatQualityType;
  using Z = RemoteFormatSizeType;
  report();

  // Image format: quality and size together.
  {
    // Quality and size are marked separately, so a quality and a size offered only in different
    // pairs both count as offered.
    auto mark = [&](uint32_t q, uint32_t z) {
      const int quality = Ord(CDQualityToRemoteFormat(static_cast<int32_t>(q)));
      const int size = Ord(CDImageSizeToRemoteFormat(static_cast<int32_t>(z)));
      MarkOffered(a.CompQuality, quality);
      MarkOffered(a.ImageSize, size);
    };
    const bool listed = enumerate(
        QStringLiteral("ImageFormatAttribute"),
        [&](cdHEnum* e) { return REMOTE_CD(CDEnumImageFormatAttributeReset)(source, e); },
        REMOTE_CD(CDGetImageFormatAttributeCount),
        [](cdHEnum e, uint32_t* v) {
          cdUInt32 q = 0, z = 0;
          const cdError r = REMOTE_CD(CDEnumImageFormatAttributeNext)(e, &q, &z);
          *v = q << 16 | (z & 0xFFFF);
          return r;
        },
        REMOTE_CD(CDEnumImageFormatAttributeRelease), [&](uint32_t v) { mark(v >> 16, v & 0xFFFF); });
    // Without a list, every quality 1..5 is tried with every size 1..6 by writing the pair,
    // skipping pairs where either side has no CD code. These writes change the camera's format,
    // which RemoteStart puts back afterwards.
    if (!listed)
      for (int q = 1; q <= 5; ++q)
        for (int z = 1; z <= 6; ++z) {
          const int32_t qc = RemoteFormatToCDQuality(static_cast<Q>(q));
          const int32_t zc = RemoteFormatToCDImageSize(static_cast<Z>(z));
          if (qc == kMarkerMinus1 || zc == kMarker0FFF) continue;
          if (REMOTE_CD(CDSetImageFormatAttribute)(source, static_cast<cdUInt32>(qc), static_cast<cdUInt32>(zc)) == 0) {
            MarkOffered(a.CompQuality, q);
            MarkOffered(a.ImageSize, z);
          }
        }
    Settle(a.CompQuality);
    Settle(a.ImageSize);
    step += 2;
    report();
  }

  // A family by its enumeration, or by trial of ordinals 1..last.
  auto probe = [&](const Family& f, auto& flags, int last, auto fromCode, auto toCode, int32_t marker,
                   bool trialAllowed = true) {
    // Listed codes are turned into ordinals of the remote enum. Without a list, ordinals 1..last
    // are written one by one, and those the SDK accepts are marked.
    const bool listed =
        family(f, [&](uint32_t code) { MarkOffered(flags, Ord(fromCode(static_cast<int32_t>(code)))); });
    if (!listed && trialAllowed)
      for (int o = 1; o <= last; ++o) {
        using E = decltype(fromCode(0));
        // E is the remote enum type that fromCode returns, so the ordinal can go back through
        // toCode.
        const int32_t code = toCode(static_cast<E>(o));
        // An ordinal whose code equals the marker has no CD code and is not tried.
        if (code == marker) continue;
        if (f.set(source, static_cast<uint32_t>(code)) == 0) MarkOffered(flags, o);
      }
    Settle(flags);
  };

  probe(REMOTE_CD_FAMILY(ShootingMode), a.ImageMode, 44, CDShootingModeToRemoteFormat, RemoteFormatToCDShootingMode,
        kMarker0FFF);
  // Av and Tv are tried by writing only if the camera accepted shooting mode 4; the mode goes back
  // to 1 after Tv.
  const bool manual = REMOTE_CD(CDSetShootingMode)(source, 4) == 0;
  step += 1;
  report();
  probe(REMOTE_CD_FAMILY(AvValue), a.Av, 40, CanonAvToRemoteFormat, RemoteFormatToCanonAv, kMarkerFFFF, manual);
  step += 1;
  report();
  probe(REMOTE_CD_FAMILY(TvValue), a.Tv, 59, CanonTvToRemoteFormat, RemoteFormatToCanonTv, kMarkerFFFF, manual);
  REMOTE_CD(CDSetShootingMode)(source, 1);
  step += 1;
  report();
  // For these families the marker is the code of the enum's zero value, so ordinals that map to
  // that same code are skipped.
  probe(REMOTE_CD_FAMILY(ExposureComp), a.ExposureCompensation, 31, CDExposureCompToRemoteFormat,
        RemoteFormatToCDExposureComp, RemoteFormatToCDExposureComp({}));
  step += 1;
  report();
  probe(REMOTE_CD_FAMILY(WBSetting), a.WhiteBalanceSetting, 16, CDWhiteBalanceToRemoteFormat,
        RemoteFormatToCDWhiteBalance, RemoteFormatToCDWhiteBalance({}));
  step += 1;
  report();
  probe(REMOTE_CD_FAMILY(AFDistanceSetting), a.AFDistance, 12, CDAFDistanceToRemoteFormat, RemoteFormatToCDAFDistance,
        RemoteFormatToCDAFDistance({}));
  step += 1;
  report();

  // Flash mode by its family (the compensation half left as it is), then the
  // compensation always by trial.
  const Family flash{QStringLiteral("FlashSetting"),
                     REMOTE_CD(CDEnumFlashSettingReset),
                     REMOTE_CD(CDGetFlashSettingCount),
                     [](cdHEnum e, uint32_t* v) { return REMOTE_CD(CDEnumFlashSettingNext)(e, v); },
                     REMOTE_CD(CDEnumFlashSettingRelease),
                     [](cdHSource s, uint32_t mode) { return REMOTE_CD(CDSetFlashSetting)(s, mode, 255); }};
  // The trial writes of this family put 255 in the compensation slot.
  probe(flash, a.StrobeSetting, 7, CDFlashToRemoteFormat, RemoteFormatToCDFlash, RemoteFormatToCDFlash({}));
  const int32_t noComp = RemoteFormatToCDFlashComp({});
  // Flash compensation has no enumeration here. Ordinals 1..13 are written with 255 in the mode
  // slot, skipping those whose code equals the zero value's code.
  for (int o = 1; o <= 13; ++o) {
    const int32_t code = RemoteFormatToCDFlashComp(static_cast<RemoteFormatFlashCompType>(o));
    if (code != noComp && REMOTE_CD(CDSetFlashSetting)(source, 255, static_cast<cdUInt32>(code)) == 0)
      MarkOffered(a.StrobeCompSetting, o);
  }
  Settle(a.StrobeCompSetting);
  step += 2;
  report();

  // The release-camera settings.
  auto relCam = [&](cdUInt32 id, auto& flags, int last, auto fromCode, auto toCode) {
    // The width decides both how listed values are read and how trial values are written.
    const int width = RelWidth(id);
    const QString name = QStringLiteral("RelCamSettingData");
    const bool listed = enumerate(
        name, [&](cdHEnum* e) { return REMOTE_CD(CDEnumRelCamSettingDataReset)(source, id, e); },
        REMOTE_CD(CDGetRelCamSettingDataCount),
        [width](cdHEnum e, uint32_t* v) {
          uint32_t word = 0;
          const cdError r = REMOTE_CD(CDEnumRelCamSettingDataNext)(e, static_cast<cdUInt32>(width), &word);
          *v = static_cast<uint32_t>(RelValue(qFromLittleEndian(word), width));
          return r;
        },
        REMOTE_CD(CDEnumRelCamSettingDataRelease),
        [&](uint32_t code) { MarkOffered(flags, Ord(fromCode(static_cast<int32_t>(code)))); });
    if (!listed) {
      using E = decltype(fromCode(0));
      // The zero value's code serves as the marker for ordinals that have no CD code.
      const int32_t marker = toCode(E{});
      for (int o = 1; o <= last; ++o) {
        const int32_t code = toCode(static_cast<E>(o));
        if (code == marker) continue;
        // Trial values go out as `width` little-endian bytes; e.g. code 0x0102 at width 2 goes out
        // as 02 01.
        const QByteArray value = LittleEndian(static_cast<uint32_t>(code), width);
        if (REMOTE_CD(CDSetRelCamSettingData)(source, id, static_cast<cdUInt32>(width), value.constData()) == 0)
          MarkOffered(flags, o);
      }
    }
    Settle(flags);
  };
  relCam(kRelMetering, a.MLWeiMode, 6, CDMeteringToRemoteFormat, RemoteFormatToCDMetering);
  step += 1;
  report();
  relCam(kRelISO, a.ISO, 25, CDISOToRemoteFormat, RemoteFormatToCDISO);
  step += 1;
  report();
  relCam(kRelContrast, a.Contrast, 3, CDLevelToRemoteFormat, RemoteFormatToCDLevel);
  step += 1;
  report();
  relCam(kRelColorGain, a.ColorGain, 3, CDLevelToRemoteFormat, RemoteFormatToCDLevel);
  step += 1;
  report();
  relCam(kRelSharpness, a.Sharpness, 3, CDSharpnessToRemoteFormat, RemoteFormatToCDSharpness);
  step += 1;
  report();
  relCam(kRelPhotoEffect, a.PhotoEffect, 6, CDPhotoEffectToRemoteFormat, RemoteFormatToCDPhotoEffect);
  step += 1;
  report();
  relCam(kRelBeep, a.Beep, 2, CDBeepToRemoteFormat, RemoteFormatToCDBeep);

  // What these cameras never offer.
  a.CompQualityPic2RAW[0] = 1;
  a.ImageSizePic2RAW[0] = 1;
  a.AFMode[0] = 1;
  a.DriveMode[0] = 1;
  a.ColorSpace[0] = 1;
  a.AFFocusingPoint[0] = 1;
  a.AFAssistLight[0] = 1;
  // These two are set to zero rather than having an entry marked.
  a.WhiteBalanceShift = 0;
  a.PictureStyle = 0;
  // The closing 100 follows the beep setting, whose own step is never reported.
  ReportProbeProgress(100);
}

RemoteReleaseParametersType TCDSDK::RemoteGetRemoteParams() {
  // Any field whose getter fails keeps the value RemoteReleaseParametersType starts with; a and b
  // are reused by every getter.
  RemoteReleaseParametersType p;
  const cdHSource s = mCameraSource;
  cdUInt32 a = 0, b = 0;
  auto code = [](cdUInt32 v) { return static_cast<int32_t>(v); };
  if (REMOTE_CD(CDGetImageFormatAttribute)(s, &a, &b) == 0) {
    p.CompQuality = CDQualityToRemoteFormat(code(a));
    p.ImageSize = CDImageSizeToRemoteFormat(code(b));
  }
  if (REMOTE_CD(CDGetShootingMode)(s, &a) == 0) p.ImageMode = CDShootingModeToRemoteFormat(code(a));
  if (REMOTE_CD(CDGetAvValue)(s, &a) == 0) p.Av = CanonAvToRemoteFormat(code(a));
  if (REMOTE_CD(CDGetTvValue)(s, &a) == 0) p.Tv = CanonTvToRemoteFormat(code(a));
  if (REMOTE_CD(CDGetExposureComp)(s, &a) == 0) p.ExposureCompensation = CDExposureCompToRemoteFormat(code(a));
  if (REMOTE_CD(CDGetWBSetting)(s, &a) == 0) p.WhiteBalanceSetting = CDWhiteBalanceToRemoteFormat(code(a));
  // Reads a release-camera setting at its width and converts it the same way the probe does; a
  // failed read gives no value.
  auto relCam = [&](cdUInt32 id) -> std::optional<int32_t> {
    uint32_t word = 0;
    cdUInt32 size = static_cast<cdUInt32>(RelWidth(id));
    if (REMOTE_CD(CDGetRelCamSettingData)(s, id, &size, &word) != 0) return std::nullopt;
    return RelValue(qFromLittleEndian(word), RelWidth(id));
  };
  // Kelvin stays 0 unless white balance is Kelvin and the temperature can be read.
  p.WhiteBalanceKelvin = 0;
  if (p.WhiteBalanceSetting == RemoteFormatWBType::RemoteFormatWBKelvin)
    if (auto k = relCam(kRelColorTemperature)) p.WhiteBalanceKelvin = *k;
  if (REMOTE_CD(CDGetAFDistanceSetting)(s, &a) == 0) p.AFDistance = CDAFDistanceToRemoteFormat(code(a));
  // A single call yields both the flash mode and its compensation.
  if (REMOTE_CD(CDGetFlashSetting)(s, &a, &b) == 0) {
    p.StrobeSetting = CDFlashToRemoteFormat(code(a));
    p.StrobeCompSetting = CDFlashCompToRemoteFormat(code(b));
  }
  if (auto c = relCam(kRelMetering)) p.MLWeiMode = CDMeteringToRemoteFormat(*c);
  if (auto c = relCam(kRelISO)) p.ISO = CDISOToRemoteFormat(*c);
  if (auto c = relCam(kRelContrast)) p.Contrast = CDLevelToRemoteFormat(*c);
  if (auto c = relCam(kRelColorGain)) p.ColorGain = CDLevelToRemoteFormat(*c);
  if (auto c = relCam(kRelSharpness)) p.Sharpness = CDSharpnessToRemoteFormat(*c);
  if (auto c = relCam(kRelPhotoEffect)) p.PhotoEffect = CDPhotoEffectToRemoteFormat(*c);
  if (auto c = relCam(kRelBeep)) p.Beep = CDBeepToRemoteFormat(*c);
  return p;
}

void TCDSDK::RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam) {
  const RemoteReleaseParametersType& p = RemoteParam;
  const cdHSource s = mCameraSource;
  auto u = [](int32_t code) { return static_cast<cdUInt32>(code); };
  // No SDK result is checked in this method, so a setting the camera refuses does not stop the
  // ones after it.
  auto relCam = [&](cdUInt32 id, uint32_t value) {
    const QByteArray bytes = LittleEndian(value, RelWidth(id));
    REMOTE_CD(CDSetRelCamSettingData)(s, id, static_cast<cdUInt32>(bytes.size()), bytes.constData());
  };
  const auto quality = Mapped(p.CompQuality, RemoteFormatToCDQuality);
  const auto size = Mapped(p.ImageSize, RemoteFormatToCDImageSize);
  // Quality and size are written in one call, so both must map to CD codes.
  if (quality && size) REMOTE_CD(CDSetImageFormatAttribute)(s, u(*quality), u(*size));
  // The shooting mode is written before Av and Tv.
  if (auto c = Mapped(p.ImageMode, RemoteFormatToCDShootingMode)) REMOTE_CD(CDSetShootingMode)(s, u(*c));
  if (auto c = Mapped(p.Av, RemoteFormatToCanonAv)) REMOTE_CD(CDSetAvValue)(s, u(*c));
  if (auto c = Mapped(p.Tv, RemoteFormatToCanonTv)) REMOTE_CD(CDSetTvValue)(s, u(*c));
  if (auto c = Mapped(p.ExposureCompensation, RemoteFormatToCDExposureComp)) REMOTE_CD(CDSetExposureComp)(s, u(*c));
  if (auto c = Mapped(p.WhiteBalanceSetting, RemoteFormatToCDWhiteBalance)) REMOTE_CD(CDSetWBSetting)(s, u(*c));
  // An emptied temperature field reads as 0, which no camera takes.
  if (p.WhiteBalanceSetting == RemoteFormatWBType::RemoteFormatWBKelvin && p.WhiteBalanceKelvin > 0)
    relCam(kRelColorTemperature, static_cast<uint32_t>(p.WhiteBalanceKelvin));
  if (auto c = Mapped(p.AFDistance, RemoteFormatToCDAFDistance)) REMOTE_CD(CDSetAFDistanceSetting)(s, u(*c));
  // Mode and compensation go in separate calls, each with 255 in the other slot.
  if (auto c = Mapped(p.StrobeSetting, RemoteFormatToCDFlash)) REMOTE_CD(CDSetFlashSetting)(s, u(*c), 255);
  if (auto c = Mapped(p.StrobeCompSetting, RemoteFormatToCDFlashComp)) REMOTE_CD(CDSetFlashSetting)(s, 255, u(*c));
  if (auto c = Mapped(p.MLWeiMode, RemoteFormatToCDMetering)) relCam(kRelMetering, u(*c));
  // ISO keeps only its low byte but is still written as two bytes; e.g. code 0x0123 is written as
  // 23 00.
  if (auto c = Mapped(p.ISO, RemoteFormatToCDISO)) relCam(kRelISO, u(*c) & 0xFF);
  if (auto c = Mapped(p.Contrast, RemoteFormatToCDLevel)) relCam(kRelContrast, u(*c));
  if (auto c = Mapped(p.ColorGain, RemoteFormatToCDLevel)) relCam(kRelColorGain, u(*c));
  if (auto c = Mapped(p.Sharpness, RemoteFormatToCDSharpness)) relCam(kRelSharpness, u(*c));
  if (auto c = Mapped(p.PhotoEffect, RemoteFormatToCDPhotoEffect)) relCam(kRelPhotoEffect, u(*c));
  if (auto c = Mapped(p.Beep, RemoteFormatToCDBeep)) relCam(kRelBeep, u(*c));
}

void TCDSDK::RemoteEnd() { REMOTE_CD(CDExitReleaseControl)(mCameraSource); }

int32_t TCDSDK::RemoteGetNumberOfAvailableShots() {
  cdUInt32 shots = 0;
  CDSDKCheck(REMOTE_CD(CDGetNumAvailableShot)(mCameraSource, &shots), QStringLiteral("CDGetNumAvailableShot"));
  return static_cast<int32_t>(shots);
}

void TCDSDK::RemoteTakePicture(cdProgressCallbackFunction ProgressCallback, int32_t InstanceNumber) {
  cdUInt32 count = 0;
  // The count the SDK hands back is not used.
  CDSDKCheck(REMOTE_CD(CDRelease)(mCameraSource, 0, ProgressCallback, static_cast<cdUInt32>(InstanceNumber), 3, &count),
             QStringLiteral("CDRelease"));
}

void TCDSDK::RemoteGetPicture(const QString& FileName, cdProgressCallbackFunction ProgressCallback,
                              int32_t InstanceNumber) {
  // The converted name has to outlive the SDK call, because the medium points into it.
  const QByteArray name = SdkFileName(FileName);
  cdStgMedium medium{kMediumFile, name.constData()};
  cdReleaseImageInfo info{};
  CDSDKCheck(WholeOrNoFile(FileName,
                           [&] {
                             return REMOTE_CD(CDGetReleasedData)(mCameraSource, ProgressCallback,
                                                                 static_cast<cdUInt32>(InstanceNumber), 3, &info,
                                                                 &medium);
                           }),
             QStringLiteral("CDGetReleasedData"));
}

RemoteZoomCapabilityType TCDSDK::RemoteGetZoomPos() {
  cdUInt32 maximum = 0, optical = 0, current = 0;
  CDSDKCheck(REMOTE_CD(CDGetMaximumZoomPos)(mCameraSource, &maximum, &optical), QStringLiteral("CDGetMaximumZoomPos"));
  CDSDKCheck(REMOTE_CD(CDGetZoomPos)(mCameraSource, &current), QStringLiteral("CDGetZoomPos"));
  // The result holds current, optical and maximum, in that order.
  return {static_cast<int32_t>(current), static_cast<int32_t>(optical), static_cast<int32_t>(maximum)};
}

void TCDSDK::RemoteSetZoomPos(int32_t ZoomPos) {
  CDSDKCheck(REMOTE_CD(CDSetZoomPos)(mCameraSource, static_cast<cdUInt32>(ZoomPos)), QStringLiteral("CDSetZoomPos"));
}

void TCDSDK::RemoteAFLock(bool AFLock) {
  CDSDKCheck(REMOTE_CD(CDAFLock)(mCameraSource, AFLock ? 1 : 0), QStringLiteral("CDAFLock"));
}

void TCDSDK::RemoteStartViewfinder(cdViewfinderCallbackFunction Viewfindercallback, int32_t InstanceNumber) {
  CDSDKCheck(REMOTE_CD(CDStartViewfinder)(mCameraSource, 0, Viewfindercallback, static_cast<cdUInt32>(InstanceNumber)),
             QStringLiteral("CDStartViewfinder"));
}

void TCDSDK::RemoteStopViewfinder() { REMOTE_CD(CDTermViewfinder)(mCameraSource); }

void TCDSDK::RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput) {
  // LCD gives 1, video gives 2, and any other value gives 3.
  cdUInt32 output = 3;
  switch (ViewfinderOutput) {
    case RemoteViewFinderOutputType::RemoteViewFinderOutputLCD:
      output = 1;
      break;
    case RemoteViewFinderOutputType::RemoteViewFinderOutputVideo:
      output = 2;
      break;
    default:
      output = 3;
  }
  CDSDKCheck(REMOTE_CD(CDSelectViewFinderCameraOutput)(mCameraSource, output),
             QStringLiteral("CDSelectViewFinderCameraOutput"));
}

void TCDSDK::RemoteActivateViewfinderAuto() {
  CDSDKCheck(REMOTE_CD(CDActViewfinderAutoFunctions)(mCameraSource, 7), QStringLiteral("CDActViewfinderAutoFunctions"));
}

// ---------------------------------------------------------------------------
// The card.

void TCDSDK::OpenVolume() {
  cdHEnum volumes = nullptr;
  CDSDKCheck(REMOTE_CD(CDEnumVolumeReset)(mCameraSource, &volumes), QStringLiteral("CDEnumVolumeReset"));
  HandleGuard guard(volumes, REMOTE_CD(CDEnumVolumeRelease));
  // Only the first volume is used. mVolume stays set after the enumeration is released, and
  // formatting, listing and deleting rely on it.
  CDSDKCheck(REMOTE_CD(CDEnumVolumeNext)(volumes, &mVolume), QStringLiteral("CDEnumVolumeNext"));
  cdVolumeInfo info{};
  CDSDKCheck(REMOTE_CD(CDGetVolumeInfo)(mVolume, &info), QStringLiteral("CDGetVolumeInfo"));
  // A volume that reports neither total nor free space is refused.
  if (info.TotalSpace == 0 && info.FreeSpace == 0)
    throw ECamException(QStringLiteral("OpenCameraCollection volume error"));
}

void TCDSDK::FormatCameraCard() {
  // Opens the volume itself, so only a connected source is needed.
  OpenVolume();
  CDSDKCheck(REMOTE_CD(CDFormat)(mVolume), QStringLiteral("CDFormat"));
}

void TCDSDK::ReleaseCollection() {
  // The member is exchanged first, so a repeated call finds nothing to release. The release result
  // is not checked, which lets the destructor and Disconnect use this method.
  const cdHEnum items = std::exchange(mPicCollectionEnum, nullptr);
  mImageItemsArray.clear();
  if (items) REMOTE_CD(CDEnumImageItemRelease)(items);
}

ImageListType TCDSDK::OpenCameraCollection(const QString&, bool GetThumbnails) {
  ReleaseCollection();  // a collection still open goes first
  OpenVolume();
  ImageListType images;
  CDSDKCheck(REMOTE_CD(CDEnumImageItemReset)(mVolume, 3, 1, &mPicCollectionEnum),
             QStringLiteral("CDEnumImageItemReset"));
  // If any later step fails, the roll-back drops the enumeration and the item handles gathered so
  // far.
  OnFailure rollback([this] { ReleaseCollection(); });
  cdUInt32 count = 0;
  CDSDKCheck(REMOTE_CD(CDGetImageItemCount)(mPicCollectionEnum, &count), QStringLiteral("CDGetImageItemCount"));
  // The thumbnail passes through a file of this process's own temporary folder.
  const QString thumbFile = idsnap::TempManager().TempPath() + QStringLiteral("Thumb.jpg");
  // One file serves every item: the thumbnail is loaded into memory and the file removed before
  // the next item.
  const QByteArray thumbName = SdkFileName(thumbFile);
  for (cdUInt32 i = 0; i < count; ++i) {
    cdHItem item = nullptr;
    CDSDKCheck(REMOTE_CD(CDEnumImageItemNext)(mPicCollectionEnum, &item), QStringLiteral("CDEnumImageItemNext"));
    // Handles are stored in list order, so image i of the result matches mImageItemsArray[i] for
    // GetPicture and DeletePicture.
    mImageItemsArray.push_back(item);
    ImageDataType image;
    cdItemInfo info{};
    // The info result is not checked; info starts zeroed.
    REMOTE_CD(CDGetItemInfo)(item, &info);
    image.NameOfImage = TextOf(info.Name, sizeof info.Name);
    if (GetThumbnails) {
      cdHImage opened = nullptr;
      CDSDKCheck(REMOTE_CD(CDOpenImage)(item, &opened), QStringLiteral("CDOpenImage"));
      // The guard closes the opened image at the end of each pass, also when a thumbnail call
      // fails.
      HandleGuard close(opened, REMOTE_CD(CDCloseImage));
      cdHImageData data = nullptr;
      CDSDKCheck(REMOTE_CD(CDGetThumbnail)(opened, &data), QStringLiteral("CDGetThumbnail"));
      cdStgMedium medium{kMediumFile, thumbName.constData()};
      CDSDKCheck(REMOTE_CD(CDGetImageData)(data, nullptr, 0, 0, &medium), QStringLiteral("CDGetImageData"));
      image.Thumbnail = QImage(thumbFile, "JPG");
      QFile::remove(thumbFile);
    }
    images.push_back(std::move(image));
  }
  rollback.Dismiss();
  return images;
}

void TCDSDK::CloseCameraCollection(ImageListType& ImageListToClear) {
  const cdHEnum items = std::exchange(mPicCollectionEnum, nullptr);
  mImageItemsArray.clear();
  ImageListToClear.clear();
  // The member and both lists are cleared before the release is checked, so a failing release
  // still leaves the collection closed.
  if (items) CDSDKCheck(REMOTE_CD(CDEnumImageItemRelease)(items), QStringLiteral("CDEnumImageItemRelease"));
}

void TCDSDK::GetPicture(int32_t NrInList, const QString& FileName, cdProgressCallbackFunction ProgressCallback,
                        int32_t InstanceNumber) {
  // The index is checked against the item handles of the last OpenCameraCollection.
  if (NrInList < 0 || static_cast<size_t>(NrInList) >= mImageItemsArray.size())
    throw ECamException(QStringLiteral("Not valid number of picture to download"));
  const QByteArray name = SdkFileName(FileName);
  cdHImage opened = nullptr;
  CDSDKCheck(REMOTE_CD(CDOpenImage)(mImageItemsArray[static_cast<size_t>(NrInList)], &opened),
             QStringLiteral("CDOpenImage"));
  HandleGuard close(opened, REMOTE_CD(CDCloseImage));
  cdHImageData data = nullptr;
  CDSDKCheck(REMOTE_CD(CDGetPicture)(opened, &data), QStringLiteral("CDGetPicture"));
  cdStgMedium medium{kMediumFile, name.constData()};
  CDSDKCheck(WholeOrNoFile(FileName,
                           [&] {
                             return REMOTE_CD(CDGetImageData)(data, ProgressCallback,
                                                              static_cast<cdUInt32>(InstanceNumber), 3, &medium);
                           }),
             QStringLiteral("CDGetImageData"));
}

void TCDSDK::DeletePicture(ImageListType& ImageList, int32_t NrInList) {
  // The index must fit both the caller's list and the item handles.
  if (NrInList < 0 || static_cast<size_t>(NrInList) >= ImageList.size() ||
      static_cast<size_t>(NrInList) >= mImageItemsArray.size())
    throw ECamException(QStringLiteral("Not valid number of picture to delete"));
  CDSDKCheck(REMOTE_CD(CDDeleteImage)(mVolume, mImageItemsArray[static_cast<size_t>(NrInList)]),
             QStringLiteral("CDDeleteImage"));
  // Both lists lose the same position and so stay aligned; every later index shifts down by one.
  ImageList.erase(ImageList.begin() + NrInList);
  mImageItemsArray.erase(mImageItemsArray.begin() + NrInList);
}

}  // namespace remote
