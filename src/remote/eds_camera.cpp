/*
 * Drives an EOS body through the Canon EDSDK: loading and starting the library, listing bodies in
 * a shared registry, opening a session with event handlers, reading and writing shooting settings
 * through the code tables, probing which settings a body accepts, downloading what the camera
 * announces, browsing the card, live view and RAW development. Call order matters:
 * InitCommunications and EnumerateCameras before Connect, RemoteStart before the stop-list
 * readers, OpenRAWObject before the RAW calls and CloseRAWObject after them. Announced downloads
 * wait in three first-in-first-out lists guarded by listsLock_; shots handed back unsaved wait in
 * heldEntries_ until their completion callback or Disconnect.
 */
#include "remote/eds_camera.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "foundation/whole_file.h"
#include "remote/camera_registry.h"
#include "remote/code_tables.h"
#include "remote/eds_ref.h"
#include "remote/held_shot.h"
#include "remote/remote_texts.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/sleeper.h"
#include "remote/supported_param_cache.h"

namespace remote {

namespace {

// Warnings from clean-ups on error paths, repeated or overly deep card folders, and thumbnails
// that could not be written go to this category.
Q_LOGGING_CATEGORY(lcEds, "idsnap.remote.eds")

using namespace remote::eds;

// A function-local static so the set exists on first use; Connect and the downloads read it at
// call time, so handlers installed later do not change a session already registered.
EdsEventHandlers& Handlers() {
  static EdsEventHandlers handlers;
  return handlers;
}

// Sets the flag at the enum's ordinal; an ordinal at or past N is ignored, so a table value beyond
// the array, such as 20 with N of 16, writes nothing.
template <typename E, size_t N>
void Mark(std::array<ByteBool, N>& flags, E value) {
  const auto i = static_cast<size_t>(value);
  if (i < N) flags[i] = 1;
}

// An all-zero array means nothing was marked, which callers turn into element 0 marked alone.
template <size_t N>
bool AnyMarked(const std::array<ByteBool, N>& flags) {
  for (ByteBool f : flags)
    if (f) return true;
  return false;
}

// A clean-up on the way out: runs, and when the first error already left,
// logs its own instead of replacing it.
void CleanUp(EdsError result, const char* name, bool unwinding) {
  // Outside unwinding the result goes through EDSDKCheck like any other step.
  if (!unwinding) {
    EDSDKCheck(result, QLatin1String(name));
  } else if (result != 0) {
    qCWarning(lcEds) << name << "failed while recovering:" << EDSDKErrorText(result);
  }
}

}  // namespace

// Replaces the whole set at once.
void InstallEdsEventHandlers(const EdsEventHandlers& handlers) { Handlers() = handlers; }

// The registry holds the bodies for every wrapper: EnumerateCameras fills it and Connect indexes
// it.
std::vector<EdsCameraRef>& EDCameraList() { return Registry().edCameras; }

void ClearEDCameraList() {
  // A reference outliving its SDK is only forgotten (EdsRef).
  for (EdsCameraRef camera : EDCameraList()) EdsRef(camera).Reset();
  EDCameraList().clear();
}

// A body keeps its owner as a plain byte string and stamps it into every
// picture; libgphoto2 hands it over byte for byte, as UTF-8, and the body's
// own menu writes printable ASCII only: anything else would reach the
// pictures changed.
QByteArray OwnerNameBytes(const QString& text, QString* refused) {
  // Owner names are accepted only when every character is printable ASCII.
  QByteArray bytes;
  refused->clear();
  // Iterating UCS-4 code points makes a character outside the basic plane one refused letter, not
  // two halves.
  for (char32_t c : text.toUcs4()) {
    if (c >= 0x20 && c <= 0x7E) {
      bytes.append(static_cast<char>(c));
    } else {
      const QString letter = QString::fromUcs4(&c, 1);
      // Each refused letter is listed once, in the order first met: "Zoë Zoë" refuses just "ë".
      if (!refused->contains(letter)) refused->append(letter);
    }
  }
  // Any refusal empties the bytes, so a partly filtered name can never be written; callers test
  // the refused text first.
  if (!refused->isEmpty()) bytes.clear();
  return bytes;
}

// The limit in bytes is filled into the shared text.
ECamException OwnerNameTooLong() { return ECamException(texts::OwnerNameTooLong.arg(kOwnerNameMaxBytes)); }

TEDSDK::TEDSDK() = default;

TEDSDK::~TEDSDK() {
  // References still waiting for a download go with the wrapper.
  if (sdk::IsLoaded(sdk::SdkKind::EDS)) {
    ReleaseDownloadLists();
    ReleaseHeldEntries();
  }
}

void TEDSDK::InitCommunications() {
  // Each entry point that may run first loads the library before any EDSDK call.
  LoadEDSDK();
  EDSDKCheck(REMOTE_EDS(EdsInitializeSDK)(), QStringLiteral("EdsInitializeSDK"));
}

void TEDSDK::EnumerateCameras(QStringList& CameraList) {
  LoadEDSDK();
  // Both lists are emptied together, so position i in CameraList always names body i of the
  // registry that Connect indexes.
  CameraList.clear();
  ClearEDCameraList();
  EdsRef list;
  EDSDKCheck(REMOTE_EDS(EdsGetCameraList)(list.put()), QStringLiteral("EdsGetCameraList"));
  EdsUInt32 count = 0;
  EDSDKCheck(REMOTE_EDS(EdsGetChildCount)(list.get(), &count), QStringLiteral("EdsGetChildCount"));
  for (EdsUInt32 i = 0; i < count; ++i) {
    EdsCameraRef camera = nullptr;
    EDSDKCheck(REMOTE_EDS(EdsGetChildAtIndex)(list.get(), static_cast<EdsInt32>(i), &camera),
               QStringLiteral("EdsGetChildAtIndex"));
    // Stored before its info is read: if that read throws, the reference still sits in the
    // registry and the next ClearEDCameraList releases it.
    EDCameraList().push_back(camera);
    EdsDeviceInfo info{};
    EDSDKCheck(REMOTE_EDS(EdsGetDeviceInfo)(camera, &info), QStringLiteral("EdsGetDeviceInfo"));
    CameraList.append(TextOf(info.szDeviceDescription, sizeof info.szDeviceDescription));
  }
  // The list is released with its result checked; the child references stay alive in the registry.
  EDSDKCheck(list.Release(), QStringLiteral("EdsRelease"));
}

// The callback slot and instance number are ignored: the installed handlers are registered
// instead.
ConnectInfoType TEDSDK::Connect(void* /*EventCallback*/, int32_t ConnectToCamera, int32_t /*InstanceNumber*/) {
  LoadEDSDK();
  if (ConnectToCamera < 0)
    throw ECamException(
        QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. Value must be "
                       "at least zero. Currently ConnectToCamera = %1")
            .arg(ConnectToCamera));
  const auto& cameras = EDCameraList();
  if (cameras.empty())
    throw ECamException(
        QStringLiteral("There seems to be no connected EOS cameras connected. Have you called the "
                       "EnumerateCameras function before calling Connect?"));
  if (static_cast<size_t>(ConnectToCamera) >= cameras.size())
    throw ECamException(QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. There are "
                                       "only %1 EOS cameras connected. Currently is parameter ConnectToCamera = %2")
                            .arg(cameras.size())
                            .arg(ConnectToCamera));
  // The model reads none until the session is open, so a connect that fails halfway never reports
  // an EOS body.
  mCameraInfo.CameraModel = CamModType::CamModNone;
  mCameraDevice = cameras[static_cast<size_t>(ConnectToCamera)];
  const EdsEventHandlers& h = Handlers();
  // The context is the address of this wrapper's own member, so the wrapper must stay in place and
  // alive while the session's handlers can fire.
  EDSDKCheck(REMOTE_EDS(EdsSetObjectEventHandler)(mCameraDevice, kObjectEventAll, h.object, &mInstanceNumber),
             QStringLiteral("EdsSetObjectEventHandler"));
  EDSDKCheck(REMOTE_EDS(EdsSetPropertyEventHandler)(mCameraDevice, kPropertyEventAll, h.property, &mInstanceNumber),
             QStringLiteral("EdsSetPropertyEventHandler"));
  EDSDKCheck(REMOTE_EDS(EdsSetCameraStateEventHandler)(mCameraDevice, kStateEventAll, h.state, &mInstanceNumber),
             QStringLiteral("EdsSetCameraStateEventHandler"));
  EDSDKCheck(REMOTE_EDS(EdsOpenSession)(mCameraDevice), QStringLiteral("EdsOpenSession"));
  mCameraInfo.CameraModel = CamModType::CamModEOS;
  EdsDeviceInfo info{};
  EDSDKCheck(REMOTE_EDS(EdsGetDeviceInfo)(mCameraDevice, &info), QStringLiteral("EdsGetDeviceInfo"));
  mCameraInfo.CameraModelName = TextOf(info.szDeviceDescription, sizeof info.szDeviceDescription);
  // Zeroed and bounded by its size, so TextOf stops inside the buffer even when the camera fills
  // it.
  char owner[256] = {};
  EDSDKCheck(REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropOwnerName, 0, sizeof owner, owner),
             QStringLiteral("EdsGetPropertyData, kEdsPropID_OwnerName"));
  mCameraInfo.OwnerName = TextOf(owner, sizeof owner);
  uint32_t battery = 0;
  EDSDKCheck(REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropBatteryLevel, 0, sizeof battery, &battery),
             QStringLiteral("EdsGetPropertyData, kEdsPropID_BatteryLevel"));
  using S = BatterySourceType;
  using T = BatteryStatusType;
  // Only the low byte decides: 0x150 gives 0x50, which is 80 and a normal lithium level; values
  // other than 0xFF, 9, 49 and 80 give unknown.
  switch (battery & 0xFF) {
    case 0xFF:
      mCameraInfo.Battery = {S::BatterySourceAC, T::BatteryStatusNormal};
      break;
    case 9:
      mCameraInfo.Battery = {S::BatterySourceLitium, T::BatteryStatusSafetyLow};
      break;
    case 49:
      mCameraInfo.Battery = {S::BatterySourceLitium, T::BatteryStatusWeak};
      break;
    case 80:
      mCameraInfo.Battery = {S::BatterySourceLitium, T::BatteryStatusNormal};
      break;
    default:
      mCameraInfo.Battery = {S::BatterySourceUnknown, T::BatteryStatusUnknown};
  }
  return mCameraInfo;
}

void TEDSDK::Disconnect() {
  // The lists hold this session's items: released while the session is
  // still open, and emptied, so the next session starts from its own shots.
  ReleaseDownloadLists();
  ReleaseHeldEntries();
  // The close result is not checked, so Disconnect finishes even when the body has gone away.
  REMOTE_EDS(EdsCloseSession)(mCameraDevice);
}

void TEDSDK::ReleaseDownloadLists() {
  std::vector<EdsRef> items;
  {
    std::lock_guard<std::mutex> lock(listsLock_);
    // Pictures, movies, then card pictures, each list left empty under the lock.
    for (auto* list : {&mPicList, &mMovieList, &mPicCFList}) {
      for (EdsRef& item : *list) items.push_back(std::move(item));
      list->clear();
    }
  }
  // Let go outside the lock, in the lists' order.
  for (EdsRef& item : items) item.Reset();
}

std::function<void()> TEDSDK::CompleteOnceSaved(EdsRef entry) {
  // Pre-incremented, so the first key is 1 and every held shot has its own key.
  const quint64 key = ++heldEntries_->next;
  heldEntries_->entries.emplace(key, std::move(entry));
  // A weak pointer, so a callback outliving the wrapper finds nothing and does nothing.
  return [held = std::weak_ptr<HeldEntries>(heldEntries_), key] {
    const std::shared_ptr<HeldEntries> entries = held.lock();
    if (!entries) return;
    const auto it = entries->entries.find(key);
    // A second call, or one after ReleaseHeldEntries, finds no key and returns: the camera is told
    // at most once.
    if (it == entries->entries.end()) return;
    EdsRef entry = std::move(it->second);
    entries->entries.erase(it);
    // With the library unloaded the entry is dropped without telling the camera.
    if (!sdk::IsLoaded(sdk::SdkKind::EDS)) return;
    // Marked as unwinding so the callback only logs a failure and never throws into the code that
    // saved the shot.
    CleanUp(REMOTE_EDS(EdsDownloadComplete)(entry.get()), "EdsDownloadComplete", true);
    entry.Reset();
  };
}

void TEDSDK::ReleaseHeldEntries() {
  // Not told done: the camera keeps what it still has of these shots.
  std::map<quint64, EdsRef> entries;
  // The map is emptied before any release, so callbacks handed out earlier find no key from here
  // on.
  entries.swap(heldEntries_->entries);
  for (auto& [key, entry] : entries) entry.Reset();
}

// The result is ignored; shutting down goes ahead either way.
void TEDSDK::FinilizeCommunications() { REMOTE_EDS(EdsTerminateSDK)(); }

void TEDSDK::ExtendShutdownTimer() {
  // Its result is checked, unlike the status commands sent elsewhere.
  EDSDKCheck(REMOTE_EDS(EdsSendCommand)(mCameraDevice, kCommandExtendShutDownTimer, 0),
             QStringLiteral("EdsSendCommand"));
}

void TEDSDK::SetOwnerName(const QString& NameOfOwner) {
  QString refused;
  const QByteArray ansi = OwnerNameBytes(NameOfOwner, &refused);
  // Letters are checked before length, so a name with both faults reports the letters.
  if (!refused.isEmpty()) throw ECamException(texts::OwnerNameLetters.arg(refused));
  if (ansi.size() > 254) throw OwnerNameTooLong();
  EdsDataType type = 0;
  EdsUInt32 size = 0;
  EDSDKCheck(REMOTE_EDS(EdsGetPropertySize)(mCameraDevice, kPropOwnerName, 0, &type, &size),
             QStringLiteral("EdsGetPropertySize"));
  // The property's type is checked before anything is written.
  if (type != kDataTypeString) throw ECamException(QStringLiteral("SetOwnerName : Owner name is of incorrect type"));
  if (ansi.size() > kOwnerNameMaxBytes) throw OwnerNameTooLong();
  // One byte more than the text, for the terminating NUL that constData provides: "Ann" is sent as
  // 4 bytes.
  EDSDKCheck(REMOTE_EDS(EdsSetPropertyData)(mCameraDevice, kPropOwnerName, 0, static_cast<EdsUInt32>(ansi.size() + 1),
                                            ansi.constData()),
             QStringLiteral("EdsSetPropertyData, kEdsPropID_OwnerName"));
}

void TEDSDK::SetTimeInCamera(const QDateTime& TimeToSet) {
  EdsDataType type = 0;
  EdsUInt32 size = 0;
  EDSDKCheck(REMOTE_EDS(EdsGetPropertySize)(mCameraDevice, kPropDateTime, 0, &type, &size),
             QStringLiteral("EdsGetPropertySize"));
  if (type != kDataTypeTime) throw ECamException(QStringLiteral("SetTimeInCamera : Date/Time is of incorrect type"));
  const QDate d = TimeToSet.date();
  const QTime t = TimeToSet.time();
  // Seven 32-bit fields, year, month, day, hour, minute, second and millisecond, 28 bytes in all.
  const uint32_t values[7] = {static_cast<uint32_t>(d.year()),   static_cast<uint32_t>(d.month()),
                              static_cast<uint32_t>(d.day()),    static_cast<uint32_t>(t.hour()),
                              static_cast<uint32_t>(t.minute()), static_cast<uint32_t>(t.second()),
                              static_cast<uint32_t>(t.msec())};
  EDSDKCheck(REMOTE_EDS(EdsSetPropertyData)(mCameraDevice, kPropDateTime, 0, sizeof values, values),
             QStringLiteral("EdsSetPropertyData, kEdsPropID_DateTime"));
}

QString TEDSDK::GetBodyID() {
  // Zeroed, so a shorter ID still ends in a NUL within the buffer.
  char text[2001] = {};
  EDSDKCheck(REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropBodyID, 0, sizeof text, text),
             QStringLiteral("EdsGetPropertyData, kEdsPropID_BodyIDEx"));
  return TextOf(text, sizeof text);
}

QString TEDSDK::GetFirmwareVersion() {
  EdsDataType type = 0;
  EdsUInt32 size = 0;
  EDSDKCheck(REMOTE_EDS(EdsGetPropertySize)(mCameraDevice, kPropFirmwareVersion, 0, &type, &size),
             QStringLiteral("EdsGetPropertySize"));
  if (type != kDataTypeString)
    throw ECamException(QStringLiteral("GetFirmwareVersion : Firmware version is of incorrect type"));
  char text[256] = {};
  EDSDKCheck(REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropFirmwareVersion, 0, sizeof text, text),
             QStringLiteral("EdsGetPropertyData, kEdsPropID_FirmwareVersion"));
  return TextOf(text, sizeof text);
}

void TEDSDK::FormatCameraCard() {
  EdsUInt32 count = 0;
  EDSDKCheck(REMOTE_EDS(EdsGetChildCount)(mCameraDevice, &count), QStringLiteral("EdsGetChildCount"));
  // A body without volumes is refused before anything is sent.
  if (count == 0) throw ECamException(QStringLiteral("FormatCameraCard : No volumes found"));
  EdsRef volume;
  // Only the first volume is formatted.
  EDSDKCheck(REMOTE_EDS(EdsGetChildAtIndex)(mCameraDevice, 0, volume.put()), QStringLiteral("EdsGetChildAtIndex"));
  EDSDKCheck(REMOTE_EDS(EdsFormatVolume)(volume.get()), QStringLiteral("EdsFormatVolume"));
  EDSDKCheck(volume.Release(), QStringLiteral("EdsRelease"));
}

// ---------------------------------------------------------------------------
// Shooting parameters.

bool TEDSDK::NewerCamera() {
  EdsDeviceInfo info{};
  EDSDKCheck(REMOTE_EDS(EdsGetDeviceInfo)(mCameraDevice, &info), QStringLiteral("EdsGetDeviceInfo"));
  return info.deviceSubType != 0;
}

// Returns the raw EDSDK error; callers choose whether a failure throws, is skipped, or counts as
// unsupported.
EdsError TEDSDK::Read32(EdsPropertyID id, uint32_t* value) {
  return REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, id, 0, sizeof *value, value);
}

EdsError TEDSDK::Write32(EdsPropertyID id, uint32_t value) {
  return REMOTE_EDS(EdsSetPropertyData)(mCameraDevice, id, 0, sizeof value, &value);
}

// A refused write is tried once more after 100 ms and the second answer is not checked, so one
// refused setting does not stop the ones written after it.
void TEDSDK::WriteTwice(EdsPropertyID id, const void* data, uint32_t size) {
  if (REMOTE_EDS(EdsSetPropertyData)(mCameraDevice, id, 0, size, data) == 0) return;
  CurrentSleeper().Sleep(100);
  REMOTE_EDS(EdsSetPropertyData)(mCameraDevice, id, 0, size, data);
}

void TEDSDK::WriteTwice32(EdsPropertyID id, int32_t value) { WriteTwice(id, &value, sizeof value); }

RemoteReleaseParametersType TEDSDK::RemoteGetRemoteParams() {
  // Each property is read on its own: a failed read leaves that field at its default, and the rest
  // are still read.
  RemoteReleaseParametersType p;
  const bool newer = NewerCamera();
  uint32_t v = 0;
  if (Read32(kPropImageQuality, &v) == 0) {
    const EdsImageQualityFields q = EdsImageQualityToRemoteFormat(v, newer);
    p.CompQuality = q.CompQuality;
    p.CompQualityPic2RAW = q.CompQualityPic2RAW;
    p.ImageSize = q.ImageSize;
    p.ImageSizePic2RAW = q.ImageSizePic2RAW;
  }
  // Wraps a read as an optional code; every call reuses the same v.
  auto code = [&](EdsPropertyID id) { return Read32(id, &v) == 0 ? std::optional<int32_t>(int32_t(v)) : std::nullopt; };
  if (auto c = code(kPropAEMode)) p.ImageMode = EdsAEModeToRemoteFormat(*c);
  // A half-stop body's value reads as the third stop the body's list gives it.
  if (auto c = code(kPropAv)) p.Av = CanonAvToRemoteFormat(ThirdStopIn(StopScale::Aperture, *c, mAvCodes));
  if (auto c = code(kPropTv)) p.Tv = EdsTvToRemoteFormat(ThirdStopIn(StopScale::ShutterSpeed, *c, mTvCodes));
  if (auto c = code(kPropExposureCompensation))
    p.ExposureCompensation =
        EdsExposureCompToRemoteFormat(ThirdStopIn(StopScale::ExposureCompensation, *c, mExpCompCodes));
  if (auto c = code(kPropWhiteBalance)) p.WhiteBalanceSetting = EdsWhiteBalanceToRemoteFormat(*c);
  // Stays 0 unless the setting is Kelvin and the temperature reads.
  p.WhiteBalanceKelvin = 0;
  if (p.WhiteBalanceSetting == RemoteFormatWBType::RemoteFormatWBKelvin)
    if (auto c = code(kPropColorTemperature)) p.WhiteBalanceKelvin = *c;
  int32_t shift[2] = {};
  // 0x7FFFFFFF in either component marks the shift as absent; only two real components enable it.
  if (REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropWhiteBalanceShift, 0, sizeof shift, shift) == 0 &&
      shift[0] != 0x7FFFFFFF && shift[1] != 0x7FFFFFFF) {
    p.WhiteBalanceShift.WBShiftEnabled = 1;
    p.WhiteBalanceShift.AmberBlue = static_cast<IntN9_9Type>(shift[0]);
    p.WhiteBalanceShift.GreenMagenta = static_cast<IntN9_9Type>(shift[1]);
  }
  if (auto c = code(kPropAFMode)) p.AFMode = EdsAFModeToRemoteFormat(*c);
  p.AFDistance = RemoteFormatAFDistType::RemoteFormatAFDistNotUsed;
  p.StrobeSetting = RemoteFormatFlashType::RemoteFormatFlashNotUsed;
  p.StrobeCompSetting = RemoteFormatFlashCompType::RemoteFormatFlashCompNotUsed;
  if (auto c = code(kPropDriveMode)) p.DriveMode = EdsDriveModeToRemoteFormat(*c);
  if (auto c = code(kPropMeteringMode)) p.MLWeiMode = EdsMeteringToRemoteFormat(*c);
  if (auto c = code(kPropColorSpace)) p.ColorSpace = EdsColorSpaceToRemoteFormat(*c);
  if (auto c = code(kPropISO)) p.ISO = EdsISOToRemoteFormat(*c);
  if (auto c = code(kPropPictureStyle)) {
    p.PictureStyle.PictureStyleEnabled = 1;
    p.PictureStyle.PictureStyle = EdsPictureStyleToRemoteFormat(*c);
  }
  // Six words: contrast, sharpness, saturation, colour tone, monochrome filter, monochrome tone.
  int32_t style[6] = {};
  if (REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropPictureStyleDesc, 0, sizeof style, style) == 0) {
    PictureStyleType& s = p.PictureStyle;
    // The style counts as enabled from its description alone, even when the style code did not
    // read.
    s.PictureStyleEnabled = 1;
    s.Contrast = static_cast<IntN4_4Type>(style[0]);
    s.Sharpness = static_cast<Int0_7Type>(style[1]);
    // 0x7FFFFFFF marks saturation and colour tone unused; -1 marks the monochrome pair unused.
    s.SaturationUsed = style[2] != 0x7FFFFFFF;
    if (s.SaturationUsed) s.Saturation = static_cast<IntN4_4Type>(style[2]);
    s.ColorToneUsed = style[3] != 0x7FFFFFFF;
    if (s.ColorToneUsed) s.ColorTone = static_cast<IntN4_4Type>(style[3]);
    s.MonochromeFilterUsed = style[4] != -1;
    if (s.MonochromeFilterUsed) s.MonochromeFilter = static_cast<MonochromeFilterType>(style[4]);
    s.MonochromeToneUsed = style[5] != -1;
    if (s.MonochromeToneUsed) s.MonochromeTone = static_cast<MonochromeToneType>(style[5]);
  }
  // These settings, with AF distance, flash and beep, have no EOS property and always read as not
  // used.
  p.Contrast = p.ColorGain = p.Sharpness = RemoteFormatLevelType::RemoteFormatLevelNotUsed;
  if (auto c = code(kPropPhotoEffect)) p.PhotoEffect = EdsPhotoEffectToRemoteFormat(*c);
  p.Beep = RemoteFormatBeepType::RemoteFormatBeepNotUsed;
  return p;
}

void TEDSDK::RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam) {
  const RemoteReleaseParametersType& p = RemoteParam;
  using Q = RemoteFormatQualityType;
  // Quality is written only with both compression and size set, or for RAW alone, which needs no
  // size: Fine with size 0 is skipped.
  if ((Ord(p.CompQuality) != 0 && Ord(p.ImageSize) != 0) || p.CompQuality == Q::RemoteFormatQualityRAW) {
    const uint32_t word = RemoteFormatToEdsImageQuality(p.CompQuality, p.CompQualityPic2RAW, p.ImageSize,
                                                        p.ImageSizePic2RAW, NewerCamera());
    WriteTwice32(kPropImageQuality, static_cast<int32_t>(word));
  }
  // Each field is written only when Mapped yields a code for it; unwritten fields keep the
  // camera's value.
  if (auto c = Mapped(p.ImageMode, RemoteFormatToEdsAEMode)) WriteTwice32(kPropAEMode, *c);
  if (auto c = Mapped(p.Av, RemoteFormatToCanonAv)) WriteTwice32(kPropAv, *c);
  if (auto c = Mapped(p.Tv, RemoteFormatToEdsTv)) WriteTwice32(kPropTv, *c);
  if (auto c = Mapped(p.ExposureCompensation, RemoteFormatToEdsExposureComp))
    WriteTwice32(kPropExposureCompensation, *c);
  // The preset is also written to live view when RemoteStart found a viewfinder. The temperature
  // after it is rounded down to hundreds, 5650 becoming 5600, and anything under 100 rounds to 0
  // and is skipped.
  if (auto c = Mapped(p.WhiteBalanceSetting, RemoteFormatToEdsWhiteBalance)) {
    WriteTwice32(kPropWhiteBalance, *c);
    if (mSupportViewfinder) WriteTwice32(kPropEvfWhiteBalance, *c);
  }
  // An emptied temperature field reads as 0, which no camera takes.
  if (p.WhiteBalanceSetting == RemoteFormatWBType::RemoteFormatWBKelvin && p.WhiteBalanceKelvin / 100 * 100 > 0)
    WriteTwice32(kPropColorTemperature, p.WhiteBalanceKelvin / 100 * 100);
  if (p.WhiteBalanceShift.WBShiftEnabled) {
    const int32_t shift[2] = {p.WhiteBalanceShift.AmberBlue, p.WhiteBalanceShift.GreenMagenta};
    // Both components go as one two-word property.
    WriteTwice(kPropWhiteBalanceShift, shift, sizeof shift);
  }
  // AF and drive mode are written for any nonzero ordinal, without an optional-code check.
  if (Ord(p.AFMode) != 0) WriteTwice32(kPropAFMode, RemoteFormatToEdsAFMode(p.AFMode));
  if (Ord(p.DriveMode) != 0) WriteTwice32(kPropDriveMode, RemoteFormatToEdsDriveMode(p.DriveMode));
  if (auto c = Mapped(p.MLWeiMode, RemoteFormatToEdsMetering)) WriteTwice32(kPropMeteringMode, *c);
  if (auto c = Mapped(p.ColorSpace, RemoteFormatToEdsColorSpace)) WriteTwice32(kPropColorSpace, *c);
  if (auto c = Mapped(p.ISO, RemoteFormatToEdsISO)) WriteTwice32(kPropISO, *c);
  if (p.PictureStyle.PictureStyleEnabled) {
    const PictureStyleType& s = p.PictureStyle;
    const int32_t style = RemoteFormatToEdsPictureStyle(s.PictureStyle);
    // A style without an EOS code is not written, yet its description below still is.
    if (style != kMarkerMinus1) WriteTwice32(kPropPictureStyle, style);
    // The same layout and markers that RemoteGetRemoteParams reads back.
    const int32_t desc[6] = {s.Contrast,
                             s.Sharpness,
                             s.SaturationUsed ? s.Saturation : 0x7FFFFFFF,
                             s.ColorToneUsed ? s.ColorTone : 0x7FFFFFFF,
                             s.MonochromeFilterUsed ? Ord(s.MonochromeFilter) : -1,
                             s.MonochromeToneUsed ? Ord(s.MonochromeTone) : -1};
    WriteTwice(kPropPictureStyleDesc, desc, sizeof desc);
  }
  if (auto c = Mapped(p.PhotoEffect, RemoteFormatToEdsPhotoEffect)) WriteTwice32(kPropPhotoEffect, *c);
}

// ---------------------------------------------------------------------------
// Remote start and probing.

OwnValueTextsType TEDSDK::ReadStopLists() {
  // Unlike the probe's reader, a failed description here gives an empty list instead of an error.
  auto list = [&](EdsPropertyID id) {
    EdsPropertyDesc d{};
    std::vector<int32_t> codes;
    if (REMOTE_EDS(EdsGetPropertyDesc)(mCameraDevice, id, &d) == 0)
      for (int i = 0; i < std::clamp(d.numElements, 0, 128); ++i) codes.push_back(d.propDesc[i]);
    return codes;
  };
  // Kept in the members for RemoteGetRemoteParams, MarkStopLists and RemoteReadStopLists.
  mAvCodes = list(kPropAv);
  mTvCodes = list(kPropTv);
  mExpCompCodes = list(kPropExposureCompensation);
  OwnValueTextsType texts;
  // A code gets a text only when EdsHalfStopText names it and its third-stop equivalent maps to a
  // nonzero ordinal, which keys the entry.
  auto name = [](StopScale scale, const std::vector<int32_t>& codes, auto ordinalOf, std::map<int, QString>& out) {
    const std::vector<int32_t> thirds = ThirdStopsOf(scale, codes);
    for (size_t i = 0; i < codes.size(); ++i)
      if (const QString text = EdsHalfStopText(scale, codes[i]); !text.isEmpty())
        if (const int ordinal = Ord(ordinalOf(thirds[i])); ordinal != 0) out[ordinal] = text;
  };
  name(StopScale::Aperture, mAvCodes, CanonAvToRemoteFormat, texts.Av);
  name(StopScale::ShutterSpeed, mTvCodes, EdsTvToRemoteFormat, texts.Tv);
  name(StopScale::ExposureCompensation, mExpCompCodes, EdsExposureCompToRemoteFormat, texts.ExposureCompensation);
  return texts;
}

void TEDSDK::MarkStopLists(RemoteReleaseAvailParametersType& a) const {
  // Every listed code marks the flag of its third-stop equivalent.
  for (int32_t third : ThirdStopsOf(StopScale::Aperture, mAvCodes)) Mark(a.Av, CanonAvToRemoteFormat(third));
  for (int32_t third : ThirdStopsOf(StopScale::ShutterSpeed, mTvCodes)) Mark(a.Tv, EdsTvToRemoteFormat(third));
  for (int32_t third : ThirdStopsOf(StopScale::ExposureCompensation, mExpCompCodes))
    Mark(a.ExposureCompensation, EdsExposureCompToRemoteFormat(third));
}

void TEDSDK::RemoteReadStopLists(RemoteFuncType& capability) {
  // Re-reads the body's lists, so texts and flags follow its current mode.
  capability.OwnValueTexts = ReadStopLists();
  RemoteReleaseAvailParametersType& a = capability.RemoteParamSupported;
  RemoteReleaseAvailParametersType read;
  MarkStopLists(read);
  // Flags nothing probed stay empty (every value offered); probed ones
  // follow the lists, element 0 when a list is empty, as the probe leaves it.
  auto follow = [](auto& flags, auto listed) {
    // Example: Av flags all zero stay all zero; Av flags with marks but a fresh list that marks
    // nothing end with element 0 alone.
    if (!AnyMarked(flags)) return;
    if (!AnyMarked(listed)) listed[0] = 1;
    flags = listed;
  };
  follow(a.Av, read.Av);
  follow(a.Tv, read.Tv);
  follow(a.ExposureCompensation, read.ExposureCompensation);
}

void TEDSDK::ReportProbeProgress(int32_t Percent) {
  // Without a progress callback set, probing reports nothing.
  if (onProbeProgress_) onProbeProgress_(Percent);
}

RemoteFuncType TEDSDK::RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType, bool ProbeRemoteParameters,
                                   const QString& CacheRemoteParamDir, void*, int32_t) {
  RemoteFuncType result;
  // Any mode other than the two named saves to the camera.
  const uint32_t saveTo = ReleaseMode == ReleaseModeType::ReleaseModeOnlyToPC          ? kSaveToHost
                          : ReleaseMode == ReleaseModeType::ReleaseModeBothPCAndCamera ? kSaveToBoth
                                                                                       : kSaveToCamera;
  // Checked: a body refusing the save target fails the start before anything else is set.
  EDSDKCheck(Write32(kPropSaveTo, saveTo), QStringLiteral("EdsSetPropertyData, kEdsPropID_SaveTo"));
  result.DoSupportShootingPara = true;
  const bool newer = NewerCamera();
  if (newer) {
    uint32_t output = 0;
    // Live view counts as supported only on a newer body whose output device reads.
    if (Read32(kPropEvfOutputDevice, &output) == 0) result.DoSupportViewfinder = true;
    EdsCapacity capacity{0x7FFFFFFF, 4096, 1};
    EDSDKCheck(REMOTE_EDS(EdsSetCapacity)(mCameraDevice, capacity), QStringLiteral("EdsSetCapacity"));
  }
  // Remembered for RemoteSetRemoteParams, which mirrors white balance to live view.
  mSupportViewfinder = result.DoSupportViewfinder;
  // The UI unlock result is not checked.
  REMOTE_EDS(EdsSendStatusCommand)(mCameraDevice, kStatusUIUnLock, 0);
  result.OwnValueTexts = ReadStopLists();
  // Without probing, only the texts and the shooting-parameter flag come back.
  if (!ProbeRemoteParameters) return result;

  uint32_t aeMode = 0;
  // The mode's ordinal picks the cache file; a failed read uses 0.
  const int mode = Read32(kPropAEMode, &aeMode) == 0 ? Ord(EdsAEModeToRemoteFormat(static_cast<int32_t>(aeMode))) : 0;
  QString cacheName;
  if (!CacheRemoteParamDir.isEmpty()) {
    cacheName = SupportedParamCacheFileName(CacheRemoteParamDir, mCameraInfo.CameraModelName, mode);
    if (auto cached = ReadSupportedParamCache(cacheName)) {
      result.RemoteParamSupported = *cached;
      // A cached result still takes its stop flags from the lists just read, since those follow
      // the body's mode.
      MarkStopLists(result.RemoteParamSupported);
      return result;
    }
  }

  RemoteReleaseAvailParametersType& a = result.RemoteParamSupported;
  // Probing writes trial values; this snapshot is written back at the end, with any field that
  // found nothing cleared first.
  RemoteReleaseParametersType current = RemoteGetRemoteParams();
  int step = 1;
  // Progress is step out of 17, rounded: step 1 gives 6%, and the steps reach 17 and 100% after
  // the photo effects, on either quality path.
  auto report = [&] { ReportProbeProgress(static_cast<int32_t>(std::nearbyint(step / 17.0 * 100.0))); };
  // A failed description here throws and ends the probe.
  auto desc = [&](EdsPropertyID id) {
    EdsPropertyDesc d{};
    EDSDKCheck(REMOTE_EDS(EdsGetPropertyDesc)(mCameraDevice, id, &d), QStringLiteral("EdsGetPropertyDesc"));
    std::vector<int32_t> list;
    for (int i = 0; i < std::clamp(d.numElements, 0, 128); ++i) list.push_back(d.propDesc[i]);
    return list;
  };
  report();

  using Q = RemoteFormatQualityType;
  using Z = RemoteFormatSizeType;
  if (newer) {
    // Newer bodies list their quality words; each one decoded marks its four fields.
    for (int32_t word : desc(kPropImageQuality)) {
      const EdsImageQualityFields f = EdsImageQualityToRemoteFormat(static_cast<uint32_t>(word), true);
      Mark(a.CompQuality, f.CompQuality);
      Mark(a.ImageSize, f.ImageSize);
      Mark(a.CompQualityPic2RAW, f.CompQualityPic2RAW);
      Mark(a.ImageSizePic2RAW, f.ImageSizePic2RAW);
    }
    step += 3;
  } else {
    // A word counts only when the write succeeds and, 50 ms later, the same word reads back.
    auto trial = [&](uint32_t word) {
      if (Write32(kPropImageQuality, word) != 0) return false;
      CurrentSleeper().Sleep(50);
      uint32_t back = 0;
      return Read32(kPropImageQuality, &back) == 0 && back == word;
    };
    // Thirty compression and size pairs; RAW marks its compression but no size.
    for (int q = 1; q <= 5; ++q)
      for (int z = 1; z <= 6; ++z) {
        const auto quality = static_cast<Q>(q);
        if (trial(RemoteFormatToEdsImageQuality(quality, Q{}, static_cast<Z>(z), Z{}, false))) {
          Mark(a.CompQuality, quality);
          if (quality != Q::RemoteFormatQualityRAW) Mark(a.ImageSize, static_cast<Z>(z));
        }
      }
    step += 2;
    report();
    // Twenty-four RAW+JPEG pairs, the RAW side fixed at large size.
    for (int q = 1; q <= 4; ++q)
      for (int z = 1; z <= 6; ++z)
        if (trial(RemoteFormatToEdsImageQuality(Q::RemoteFormatQualityRAW, static_cast<Q>(q), Z::RemoteFormatSizeLarge,
                                                static_cast<Z>(z), false))) {
          Mark(a.CompQualityPic2RAW, static_cast<Q>(q));
          Mark(a.ImageSizePic2RAW, static_cast<Z>(z));
        }
    // No second-image pair found: element 0, and the snapshot's second-image fields are cleared,
    // so they are not written back.
    if (!AnyMarked(a.CompQualityPic2RAW)) {
      a.CompQualityPic2RAW[0] = a.ImageSizePic2RAW[0] = 1;
      current.CompQualityPic2RAW = Q{};
      current.ImageSizePic2RAW = Z{};
    }
    step += 1;
  }
  // The same for the main quality, on either path.
  if (!AnyMarked(a.CompQuality)) {
    a.CompQuality[0] = a.ImageSize[0] = 1;
    current.CompQuality = Q{};
    current.ImageSize = Z{};
  }
  report();

  // A list or trial that marked nothing: element 0, and the current value is
  // not written back.
  auto settle = [](auto& flags, auto& value) {
    if (!AnyMarked(flags)) {
      flags[0] = 1;
      value = {};
    }
  };
  // Marks each listed code, settles the flags and advances one step.
  auto listed = [&](EdsPropertyID id, auto& flags, auto& value, auto fromCode) {
    for (int32_t code : desc(id)) Mark(flags, fromCode(code));
    settle(flags, value);
    step += 1;
  };
  listed(kPropAEMode, a.ImageMode, current.ImageMode, EdsAEModeToRemoteFormat);
  report();
  // The stepped lists as the body's own lists read them.
  MarkStopLists(a);
  // An empty Av list leaves element 0 marked and the snapshot's Av cleared.
  settle(a.Av, current.Av);
  step += 1;
  report();
  settle(a.Tv, current.Tv);
  step += 1;
  report();
  settle(a.ExposureCompensation, current.ExposureCompensation);
  step += 1;
  report();

  // A preset counts when its write is accepted, with no read-back; kMarkerMinus10 marks one with
  // no EOS code. The body keeps the last accepted preset until the snapshot goes back.
  for (int o = 1; o <= 16; ++o) {
    const auto wb = static_cast<RemoteFormatWBType>(o);
    const int32_t code = RemoteFormatToEdsWhiteBalance(wb);
    if (code != kMarkerMinus10 && Write32(kPropWhiteBalance, static_cast<uint32_t>(code)) == 0)
      Mark(a.WhiteBalanceSetting, wb);
  }
  settle(a.WhiteBalanceSetting, current.WhiteBalanceSetting);
  step += 1;
  report();

  int32_t shift[2] = {};
  // Supported when the two components read and neither carries the absent marker.
  if (REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropWhiteBalanceShift, 0, sizeof shift, shift) == 0 &&
      shift[0] != 0x7FFFFFFF && shift[1] != 0x7FFFFFFF)
    a.WhiteBalanceShift = 1;
  step += 1;
  report();

  for (int o = 1; o <= 3; ++o) {
    const auto af = static_cast<RemoteFormatAFModeType>(o);
    if (Write32(kPropAFMode, static_cast<uint32_t>(RemoteFormatToEdsAFMode(af))) == 0) Mark(a.AFMode, af);
  }
  // Manual focus is marked whatever the trials answered.
  Mark(a.AFMode, RemoteFormatAFModeType::RemoteFormatAFModeManual);
  step += 1;
  report();

  const int32_t singleFrame = RemoteFormatToEdsDriveMode(RemoteFormatDriveModeType::RemoteFormatDriveModeSingleFrame);
  for (int o = 1; o <= 7; ++o) {
    const auto drive = static_cast<RemoteFormatDriveModeType>(o);
    if (Write32(kPropDriveMode, static_cast<uint32_t>(RemoteFormatToEdsDriveMode(drive))) == 0)
      Mark(a.DriveMode, drive);
    // Single frame after every trial, its result unchecked, so no trial leaves the body in another
    // drive mode.
    Write32(kPropDriveMode, static_cast<uint32_t>(singleFrame));
  }
  settle(a.DriveMode, current.DriveMode);
  step += 1;
  report();

  listed(kPropMeteringMode, a.MLWeiMode, current.MLWeiMode, EdsMeteringToRemoteFormat);
  report();

  for (int o = 1; o <= 2; ++o) {
    const auto space = static_cast<RemoteFormatColorSpaceType>(o);
    if (Write32(kPropColorSpace, static_cast<uint32_t>(RemoteFormatToEdsColorSpace(space))) == 0)
      Mark(a.ColorSpace, space);
  }
  settle(a.ColorSpace, current.ColorSpace);
  step += 1;
  report();

  listed(kPropISO, a.ISO, current.ISO, EdsISOToRemoteFormat);

  report();
  int32_t style[6] = {};
  // Picture styles count as supported when their description reads.
  if (REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropPictureStyleDesc, 0, sizeof style, style) == 0)
    a.PictureStyle = 1;
  step += 1;

  // No EOS property: element 0, and the snapshot's values marked not used.
  a.Contrast[0] = a.ColorGain[0] = a.Sharpness[0] = 1;
  current.Contrast = current.ColorGain = current.Sharpness = RemoteFormatLevelType::RemoteFormatLevelNotUsed;
  report();

  for (int o = 1; o <= 6; ++o) {
    const auto effect = static_cast<RemoteFormatPhotoEffectType>(o);
    const int32_t code = RemoteFormatToEdsPhotoEffect(effect);
    // kMarker99 marks an effect with no EOS code.
    if (code != kMarker99 && Write32(kPropPhotoEffect, static_cast<uint32_t>(code)) == 0) Mark(a.PhotoEffect, effect);
  }
  settle(a.PhotoEffect, current.PhotoEffect);
  step += 1;
  report();

  // Settings this body has no control for: element 0 only, and nothing to write back.
  a.AFDistance[0] = a.AFFocusingPoint[0] = a.AFAssistLight[0] = a.StrobeSetting[0] = a.StrobeCompSetting[0] =
      a.Beep[0] = 1;
  current.AFDistance = {};
  current.AFFocusingPoint = {};
  current.AFAssistLight = {};
  current.StrobeSetting = {};
  current.StrobeCompSetting = {};
  current.Beep = {};
  settle(a.AFMode, current.AFMode);

  // Restores what the trials changed, before the cache is written.
  RemoteSetRemoteParams(current);
  // The cache is written only after a full probe; a cache hit returned earlier.
  if (!cacheName.isEmpty()) WriteSupportedParamCache(cacheName, a);
  return result;
}

int32_t TEDSDK::RemoteGetNumberOfAvailableShots() {
  uint32_t shots = 0;
  // Checked: a failed read throws instead of reporting zero shots.
  EDSDKCheck(Read32(kPropAvailableShots, &shots), QStringLiteral("EdsGetPropertyData, kEdsPropID_AvailableShots"));
  return static_cast<int32_t>(shots);
}

int32_t TEDSDK::RemoteGetZoomPos() {
  // EOS bodies have no zoom or AF lock here: these three always throw.
  throw ECamException(QStringLiteral("RemoteGetZoomPos is not supported for your EOS camera."));
}

void TEDSDK::RemoteSetZoomPos(int32_t) {
  throw ECamException(QStringLiteral("RemoteSetZoomPos is not supported for your EOS camera."));
}

void TEDSDK::RemoteAFLock(bool) {
  throw ECamException(QStringLiteral("RemoteAFLock is not supported for your EOS camera."));
}

// ---------------------------------------------------------------------------
// Shutter, bulb and movie.

void TEDSDK::Retry(const std::function<EdsError()>& send, int retries, int waitMs, const QString& name) {
  // Up to retries + 2 sends: the first, then one after each wait, then a last one whose error is
  // checked. With 5 retries and 1000 ms that is 7 sends and 5 s of waiting.
  if (send() == 0) return;
  for (int i = 0; i < retries; ++i) {
    CurrentSleeper().Sleep(waitMs);
    if (send() == 0) return;
  }
  EDSDKCheck(send(), name);
}

void TEDSDK::RemoteTakePicture(int32_t) {
  EDSDKCheck(REMOTE_EDS(EdsSendCommand)(mCameraDevice, kCommandTakePicture, 0), QStringLiteral("EdsSendCommand"));
}

void TEDSDK::RemotePressShutter(RemoteShutterButtonType ShutterButton) {
  const int32_t button = RemoteFormatToEdsShutterButton(ShutterButton);
  auto press = [&] { return REMOTE_EDS(EdsSendCommand)(mCameraDevice, kCommandPressShutterButton, button); };
  // A busy camera refused the press and is asked again for a while; any
  // other failure only twice more, so one click never becomes a burst.
  EdsError e = press();
  // Busy answers are retried up to 25 times, 200 ms apart, about 5 s; other errors count toward a
  // limit of three answers, so the first press plus two retries. Busy answers do not count toward
  // it.
  for (int i = 0, others = 0; i < 25 && e != 0 && (e == kErrDeviceBusy || ++others < 3); ++i) {
    CurrentSleeper().Sleep(200);
    e = press();
  }
  EDSDKCheck(e, QStringLiteral("EdsSendCommand"));
}

void TEDSDK::RemoteBULBMode(bool ActivateBULB) {
  // The UI locks before the exposure starts and unlocks only after it ends.
  if (ActivateBULB) {
    EDSDKCheck(REMOTE_EDS(EdsSendStatusCommand)(mCameraDevice, kStatusUILock, 0),
               QStringLiteral("EdsSendStatusCommand"));
    EDSDKCheck(REMOTE_EDS(EdsSendCommand)(mCameraDevice, kCommandBulbStart, 0), QStringLiteral("EdsSendCommand"));
  } else {
    EDSDKCheck(REMOTE_EDS(EdsSendCommand)(mCameraDevice, kCommandBulbEnd, 0), QStringLiteral("EdsSendCommand"));
    EDSDKCheck(REMOTE_EDS(EdsSendStatusCommand)(mCameraDevice, kStatusUIUnLock, 0),
               QStringLiteral("EdsSendStatusCommand"));
  }
}

void TEDSDK::RemoteStartMovieRecording() {
  // 4 starts and 0 ends recording, through the same 5 retries a second apart.
  Retry([&] { return Write32(kPropRecord, 4); }, 5, 1000,
        QStringLiteral("EdsSetPropertyData, kEdsPropID_Record - start"));
}

void TEDSDK::RemoteEndMovieRecording() {
  Retry([&] { return Write32(kPropRecord, 0); }, 5, 1000,
        QStringLiteral("EdsSetPropertyData, kEdsPropID_Record - end"));
}

// ---------------------------------------------------------------------------
// Downloads announced by the camera.

void TEDSDK::AddPictureToDownload(EdsDirectoryItemRef Picture) {
  // The same lock guards every read and change of the three lists.
  std::lock_guard<std::mutex> lock(listsLock_);
  mPicList.emplace_back(Picture);
}

void TEDSDK::AddMovieToDownload(EdsDirectoryItemRef Movie) {
  std::lock_guard<std::mutex> lock(listsLock_);
  mMovieList.emplace_back(Movie);
}

void TEDSDK::AddCFPictureToDownload(EdsDirectoryItemRef Picture) {
  std::lock_guard<std::mutex> lock(listsLock_);
  mPicCFList.emplace_back(Picture);
}

int TEDSDK::PendingDownloads(int list) const {
  std::lock_guard<std::mutex> lock(listsLock_);
  // Anything other than pictures or movies reads the card-picture list.
  const auto& l = list == kPictures ? mPicList : list == kMovies ? mMovieList : mPicCFList;
  return static_cast<int>(l.size());
}

EdsDirectoryItemRef TEDSDK::FirstOf(List list, const char* emptyMessage) {
  std::lock_guard<std::mutex> lock(listsLock_);
  auto& l = list == kPictures ? mPicList : list == kMovies ? mMovieList : mPicCFList;
  if (l.empty()) throw ECamException(QLatin1String(emptyMessage));
  // The entry stays first in its list while it downloads; TakeFirst removes it afterwards.
  return l.front().get();
}

EdsRef TEDSDK::TakeFirst(List list) {
  std::lock_guard<std::mutex> lock(listsLock_);
  auto& l = list == kPictures ? mPicList : list == kMovies ? mMovieList : mPicCFList;
  // An empty list gives a null reference, so a clean-up after Disconnect emptied the lists does
  // nothing.
  if (l.empty()) return EdsRef();
  EdsRef first = std::move(l.front());
  l.erase(l.begin());
  return first;
}

void TEDSDK::Transfer(List list, EdsDirectoryItemRef item, EdsStreamRef stream, bool full) {
  if (!full) {
    EDSDKCheck(REMOTE_EDS(EdsDownloadThumbnail)(item, stream), QStringLiteral("EdsDownloadThumbnail"));
  } else {
    EdsDirectoryItemInfo info{};
    EDSDKCheck(REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info), QStringLiteral("EdsGetDirectoryItemInfo"));
    // A full transfer records the item's file name before downloading.
    lastItemName_ = TextOf(info.szFileName, sizeof info.szFileName);
    EDSDKCheck(REMOTE_EDS(EdsSetProgressCallback)(stream, Handlers().progress, kProgressPeriodically, &mInstanceNumber),
               QStringLiteral("EdsSetProgressCallback"));
    // The own-picture list counts as camera memory; movies and card pictures count as the card.
    mTypeOfFileTransfer = list == kPictures ? FileTransferType::FileTransferFromCameraMemory
                                            : FileTransferType::FileTransferFromCameraCard;
    EDSDKCheck(REMOTE_EDS(EdsDownload)(item, info.size, stream), QStringLiteral("EdsDownload"));
  }
  // Reached only on success; the callers' catch blocks reset the transfer type on failure.
  mTypeOfFileTransfer = FileTransferType::FileTransferNotUsed;
}

void TEDSDK::DownloadFromList(List list, const QString& FileName, bool full, bool deleteAfter,
                              const char* emptyMessage) {
  // The name is converted before anything is created, so a refused name leaves no file.
  const QByteArray name = SdkFileName(FileName);
  EdsDirectoryItemRef item = FirstOf(list, emptyMessage);
  lastItemName_.clear();
  EdsRef stream;
  bool created = false;  // the file exists (emptied) from here on
  try {
    EDSDKCheck(REMOTE_EDS(EdsCreateFileStream)(name.constData(), kFileCreateAlways, kAccessWrite, stream.put()),
               QStringLiteral("EdsCreateFileStream"));
    created = true;
    Transfer(list, item, stream.get(), full);
    // The file is whole only once its stream is closed.
    EDSDKCheck(stream.Release(), QStringLiteral("EdsRelease"));
  } catch (...) {
    // A failed step ends this picture's road, a thumbnail's too: its entry
    // leaves the list, or the next shot would save this picture, and no
    // partial file stays behind. The camera keeps its copy: it is the only
    // one left.
    mTypeOfFileTransfer = FileTransferType::FileTransferNotUsed;
    lastItemName_.clear();
    stream.Reset();
    // Only a file this call created is removed; when the stream could not be created, an existing
    // file stays untouched.
    if (created) QFile::remove(FileName);
    // The camera is told the download is over even on failure; its answer is only logged.
    CleanUp(REMOTE_EDS(EdsDownloadComplete)(item), "EdsDownloadComplete", true);
    TakeFirst(list).Reset();
    throw;
  }
  // A thumbnail leaves the entry in the list for the full download.
  if (!full) return;
  // The entry leaves the list whatever the clean-ups answer.
  EdsRef entry = TakeFirst(list);
  EDSDKCheck(REMOTE_EDS(EdsDownloadComplete)(item), QStringLiteral("EdsDownloadComplete"));
  // Deleted from the card only after the completed download, and only when asked.
  if (deleteAfter) EDSDKCheck(REMOTE_EDS(EdsDeleteDirectoryItem)(item), QStringLiteral("EdsDeleteDirectoryItem"));
  // The entry's release is checked, after it left the list.
  EDSDKCheck(entry.Release(), QStringLiteral("EdsRelease"));
}

void TEDSDK::DownloadShot(const QString& FileName, bool full) {
  EdsDirectoryItemRef item = FirstOf(kPictures, "There are no pictures to download");
  lastItemName_.clear();
  QByteArray bytes;
  EdsRef stream;
  try {
    // In memory first, so the shot's bytes can be checked before any file is written.
    EDSDKCheck(REMOTE_EDS(EdsCreateMemoryStream)(0, stream.put()), QStringLiteral("EdsCreateMemoryStream"));
    Transfer(kPictures, item, stream.get(), full);
    EdsUInt64 length = 0;
    void* data = nullptr;
    EDSDKCheck(REMOTE_EDS(EdsGetLength)(stream.get(), &length), QStringLiteral("EdsGetLength"));
    EDSDKCheck(REMOTE_EDS(EdsGetPointer)(stream.get(), &data), QStringLiteral("EdsGetPointer"));
    // More than 1 GiB (1 << 30 bytes), or a null pointer for a non-empty stream, fails as an
    // invalid length.
    if (length > (1u << 30) || (length > 0 && !data)) EDSDKCheck(kErrInvalidLength, QStringLiteral("EdsGetLength"));
    // Copied out before the stream, which owns the data, is released.
    bytes = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length));
    EDSDKCheck(stream.Release(), QStringLiteral("EdsRelease"));
  } catch (...) {
    // A failed transfer ends this picture's road, a thumbnail's too: its
    // entry leaves the list, or the next shot would save this picture. The
    // camera keeps its copy: it is the only one left.
    mTypeOfFileTransfer = FileTransferType::FileTransferNotUsed;
    lastItemName_.clear();
    stream.Reset();
    CleanUp(REMOTE_EDS(EdsDownloadComplete)(item), "EdsDownloadComplete", true);
    TakeFirst(kPictures).Reset();
    throw;
  }
  if (!full) {
    // A thumbnail is a nicety: a disk that refuses it costs the preview only.
    idsnap::SaveFailure failure;
    if (!idsnap::WriteWholeFile(FileName, bytes, &failure)) {
      // A partial thumbnail file is removed and only a warning remains; the entry stays for the
      // full picture.
      QFile::remove(FileName);
      qCWarning(lcEds) << "The thumbnail was not written:" << failure.detail;
    }
    return;
  }
  // The entry leaves the list whatever the clean-ups answer.
  EdsRef entry = TakeFirst(kPictures);
  // Bytes cut short are no shot: the camera is not told the download is
  // done, so a copy on its card stays.
  if (!ShotLooksWhole(bytes)) {
    // Released without telling the camera the download is done.
    entry.Reset();
    throw EShotNotSaved(bytes, lastItemName_, true, {});
  }
  idsnap::SaveFailure failure;
  // An empty file name counts as not saved, so the bytes travel in the exception.
  const bool saved = !FileName.isEmpty() && idsnap::WriteWholeFile(FileName, bytes, &failure);
  if (!saved) {
    // The shot lives in memory alone: the camera hears its download is done
    // only once the shot is saved, so a copy on its card stays until then.
    EShotNotSaved notSaved(bytes, lastItemName_, false, failure);
    // The camera is told done only when the caller runs this callback after saving the shot
    // itself.
    notSaved.shot.letCameraCopyGo = CompleteOnceSaved(std::move(entry));
    throw notSaved;
  }
  // Told done only once the file is written.
  EDSDKCheck(REMOTE_EDS(EdsDownloadComplete)(item), QStringLiteral("EdsDownloadComplete"));
  EDSDKCheck(entry.Release(), QStringLiteral("EdsRelease"));
}

void TEDSDK::RemoteGetPicture(const QString& FileName, PictureTypeType PictureType, int32_t) {
  // Only PictureTypeFull downloads the picture; every other type takes its thumbnail.
  DownloadShot(FileName, PictureType == PictureTypeType::PictureTypeFull);
}

void TEDSDK::RemoteGetMovie(const QString& FileName, bool DeleteFromCameraAfterTransfer, int32_t) {
  DownloadFromList(kMovies, FileName, true, DeleteFromCameraAfterTransfer, "There are no movies to download");
}

void TEDSDK::RemoteGetCFPicture(const QString& FileName, bool DeleteFromCameraAfterTransfer, int32_t) {
  DownloadFromList(kCardPictures, FileName, true, DeleteFromCameraAfterTransfer,
                   "There are no pictures on CF card to download");
}

// ---------------------------------------------------------------------------
// The picture collection on the card.

ImageListType TEDSDK::OpenCameraCollection(const QString&, bool GetThumbnails) {
  ImageListType images;
  EdsUInt32 count = 0;
  EDSDKCheck(REMOTE_EDS(EdsGetChildCount)(mCameraDevice, &count), QStringLiteral("EdsGetChildCount"));
  // A body without volumes is refused; only the first volume is walked.
  if (count == 0) throw ECamException(QStringLiteral("OpenCameraCollection : No volumes found"));
  EDSDKCheck(REMOTE_EDS(EdsGetChildAtIndex)(mCameraDevice, 0, mVolumeRef.put()), QStringLiteral("EdsGetChildAtIndex"));
  // A camera may list a folder that is the folder itself (one named "/") or
  // one of its parents: each folder is walked once, by its path, and no
  // deeper than a card's folders ever go.
  constexpr int kMaxFolderDepth = 16;
  // Starting with "/" marks the root as walked, so a folder named "/" cleans to "/" and is
  // skipped.
  QSet<QString> walked{QStringLiteral("/")};
  std::function<void(EdsBaseRef, const QString&, int)> visit = [&](EdsBaseRef parent, const QString& path, int depth) {
    EdsUInt32 children = 0;
    EDSDKCheck(REMOTE_EDS(EdsGetChildCount)(parent, &children), QStringLiteral("EdsGetChildCount"));
    for (EdsUInt32 i = 0; i < children; ++i) {
      EdsRef child;
      EDSDKCheck(REMOTE_EDS(EdsGetChildAtIndex)(parent, static_cast<EdsInt32>(i), child.put()),
                 QStringLiteral("EdsGetChildAtIndex"));
      EdsDirectoryItemInfo info{};
      EDSDKCheck(REMOTE_EDS(EdsGetDirectoryItemInfo)(child.get(), &info), QStringLiteral("EdsGetDirectoryItemInfo"));
      if (info.isFolder) {
        // Cleaned, so the root's "DCIM" becomes "/DCIM" and repeated or relative names meet as one
        // path.
        const QString folder =
            QDir::cleanPath(path + QLatin1Char('/') + TextOf(info.szFileName, sizeof info.szFileName));
        if (walked.contains(folder)) {
          qCWarning(lcEds) << "The camera lists" << folder << "again: walked once";
        } else if (depth >= kMaxFolderDepth) {
          qCWarning(lcEds) << "The camera's folder" << folder << "lies deeper than" << kMaxFolderDepth
                           << "levels: not walked";
        } else {
          walked.insert(folder);
          visit(child.get(), folder, depth + 1);
        }
        // Folder references are released after their walk; only pictures are kept.
        EDSDKCheck(child.Release(), QStringLiteral("EdsRelease"));
        continue;
      }
      // The collection keeps the picture's reference until it closes.
      const EdsDirectoryItemRef picture = child.get();
      // The image list and this list grow together, so one index names the same picture in
      // GetPicture and DeletePicture.
      mPicOnCamList.push_back(std::move(child));
      ImageDataType image;
      image.NameOfImage = TextOf(info.szFileName, sizeof info.szFileName);
      if (GetThumbnails) {
        EdsRef stream;
        EDSDKCheck(REMOTE_EDS(EdsCreateMemoryStream)(0, stream.put()), QStringLiteral("EdsCreateMemoryStream"));
        try {
          // Only names ending in ".JPG", upper case exactly, get a thumbnail.
          if (image.NameOfImage.endsWith(QLatin1String(".JPG"))) {
            EDSDKCheck(REMOTE_EDS(EdsDownloadThumbnail)(picture, stream.get()), QStringLiteral("EdsDownloadThumbnail"));
            EDSDKCheck(REMOTE_EDS(EdsSeek)(stream.get(), 0, kSeekBegin), QStringLiteral("EdsSeek"));
            EdsUInt64 length = 0;
            EDSDKCheck(REMOTE_EDS(EdsGetLength)(stream.get(), &length), QStringLiteral("EdsGetLength"));
            // The whole stream in one read: the same bytes as one per call.
            QByteArray bytes(static_cast<qsizetype>(std::min<EdsUInt64>(length, 64u << 20)), '\0');
            EdsUInt64 read = 0;
            EDSDKCheck(REMOTE_EDS(EdsRead)(stream.get(), static_cast<EdsUInt64>(bytes.size()), bytes.data(), &read),
                       QStringLiteral("EdsRead"));
            // Cut to the bytes actually read, never longer than the buffer.
            bytes.truncate(static_cast<qsizetype>(std::min<EdsUInt64>(read, static_cast<EdsUInt64>(bytes.size()))));
            // A thumbnail that does not decode leaves a null image.
            image.Thumbnail = QImage::fromData(bytes, "JPG");
          }
        } catch (...) {
          images.push_back(image);
          throw;
        }
        // A thumbnail is a nicety: its stream's answer decides nothing.
        stream.Reset();
      }
      images.push_back(image);
    }
  };
  visit(mVolumeRef.get(), QStringLiteral("/"), 0);
  return images;
}

void TEDSDK::ReleaseCollection() {
  // Newest first, as they were taken.
  while (!mPicOnCamList.empty()) mPicOnCamList.pop_back();
}

void TEDSDK::CloseCameraCollection(ImageListType& ImageListToClear) {
  // Moved out first, so the member is empty even if the release throws.
  EdsRef volume = std::move(mVolumeRef);
  ImageListToClear.clear();
  ReleaseCollection();
  if (volume) EDSDKCheck(volume.Release(), QStringLiteral("EdsRelease"));
}

void TEDSDK::GetPicture(int32_t NrInList, const QString& FileName, int32_t) {
  const QByteArray name = SdkFileName(FileName);
  // The message's maximum is size - 1: three pictures give "max is only 2", none gives -1.
  if (NrInList < 0 || static_cast<size_t>(NrInList) >= mPicOnCamList.size())
    throw ECamException(QStringLiteral("Requested download of picture %1 but max is only %2")
                            .arg(NrInList)
                            .arg(static_cast<qsizetype>(mPicOnCamList.size()) - 1));
  EdsDirectoryItemRef item = mPicOnCamList[static_cast<size_t>(NrInList)].get();
  EdsRef stream;
  // Created before the try, so a failed creation leaves no file to remove.
  EDSDKCheck(REMOTE_EDS(EdsCreateFileStream)(name.constData(), kFileCreateAlways, kAccessWrite, stream.put()),
             QStringLiteral("EdsCreateFileStream"));
  try {
    EdsDirectoryItemInfo info{};
    EDSDKCheck(REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info), QStringLiteral("EdsGetDirectoryItemInfo"));
    EDSDKCheck(
        REMOTE_EDS(EdsSetProgressCallback)(stream.get(), Handlers().progress, kProgressPeriodically, &mInstanceNumber),
        QStringLiteral("EdsSetProgressCallback"));
    mTypeOfFileTransfer = FileTransferType::FileTransferFromCameraCard;
    EDSDKCheck(REMOTE_EDS(EdsDownload)(item, info.size, stream.get()), QStringLiteral("EdsDownload"));
    mTypeOfFileTransfer = FileTransferType::FileTransferNotUsed;
    EDSDKCheck(stream.Release(), QStringLiteral("EdsRelease"));
  } catch (...) {
    // No partial file stays behind.
    mTypeOfFileTransfer = FileTransferType::FileTransferNotUsed;
    stream.Reset();
    QFile::remove(FileName);
    // The camera is told the download is over even on failure; its answer is only logged.
    CleanUp(REMOTE_EDS(EdsDownloadComplete)(item), "EdsDownloadComplete", true);
    throw;
  }
  // The picture stays in the collection, so it can be downloaded again.
  EDSDKCheck(REMOTE_EDS(EdsDownloadComplete)(item), QStringLiteral("EdsDownloadComplete"));
}

void TEDSDK::DeletePicture(ImageListType& ImageList, int32_t NrInList) {
  if (NrInList < 0 || static_cast<size_t>(NrInList) >= mPicOnCamList.size())
    throw ECamException(QStringLiteral("Requested delete of picture %1 but max is only %2")
                            .arg(NrInList)
                            .arg(static_cast<qsizetype>(mPicOnCamList.size()) - 1));
  const auto at = static_cast<size_t>(NrInList);
  // Deleted on the camera first; only on success do both lists lose the entry, keeping their
  // indexes aligned.
  EDSDKCheck(REMOTE_EDS(EdsDeleteDirectoryItem)(mPicOnCamList[at].get()), QStringLiteral("EdsDeleteDirectoryItem"));
  mPicOnCamList.erase(mPicOnCamList.begin() + NrInList);
  // The caller's list is shortened only when it is long enough.
  if (at < ImageList.size()) ImageList.erase(ImageList.begin() + NrInList);
}

// ---------------------------------------------------------------------------
// Live view.

void TEDSDK::RemoteStartViewfinder() {
  EDSDKCheck(Write32(kPropEvfMode, 1), QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_Mode"));
  // The output device is retried 5 times, a second apart, after the mode write.
  Retry([&] { return Write32(kPropEvfOutputDevice, 2); }, 5, 1000,
        QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_OutputDevice"));
  // The UI unlock result is not checked.
  REMOTE_EDS(EdsSendStatusCommand)(mCameraDevice, kStatusUIUnLock, 0);
}

void TEDSDK::RemoteStopViewfinder() {
  // Output device off before mode off, the reverse of the start; neither result is checked.
  Write32(kPropEvfOutputDevice, 0);
  Write32(kPropEvfMode, 0);
}

void TEDSDK::RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput) {
  if (ViewfinderOutput == RemoteViewFinderOutputType::RemoteViewFinderOutputLCD) {
    uint32_t output = 0;
    EDSDKCheck(Read32(kPropEvfOutputDevice, &output),
               QStringLiteral("EdsGetPropertyData, kEdsPropID_Evf_OutputDevice"));
    // Bit 0 clear is set by adding 1, keeping the other bits: 2 becomes 3, and an odd value is
    // left alone. Other outputs than the two named change nothing.
    if ((output & 1) == 0)
      EDSDKCheck(Write32(kPropEvfOutputDevice, output + 1),
                 QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_OutputDevice"));
  } else if (ViewfinderOutput == RemoteViewFinderOutputType::RemoteViewFinderOutputOff) {
    EDSDKCheck(Write32(kPropEvfOutputDevice, 2), QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_OutputDevice"));
  }
}

void TEDSDK::RemoteSetViewfinderDriveLens(RemoteViewFinderDriveLensType DriveLens) {
  // The same command that RemoteGetViewfinderControls sends with 0 steps.
  EDSDKCheck(REMOTE_EDS(EdsSendCommand)(mCameraDevice, 0x103, RemoteFormatToEdsDriveLens(DriveLens)),
             QStringLiteral("EdsSendCommand"));
}

void TEDSDK::RemoteSetViewfinderWhitebalance(int32_t XCoord, int32_t YCoord) {
  // X goes in the upper 16 bits and Y in the lower: (3, 5) sends 196613.
  EDSDKCheck(REMOTE_EDS(EdsSendCommand)(mCameraDevice, 0x104, XCoord * 65536 + YCoord),
             QStringLiteral("EdsSendCommand"));
}

void TEDSDK::RemoteSetViewfinderAutofocusMode(RemoteViewFinderAFModeType AFMode) {
  EDSDKCheck(Write32(kPropEvfAFMode, static_cast<uint32_t>(RemoteFormatToEdsEvfAFMode(AFMode))),
             QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_AFMode"));
}

RemoteViewFinderAFModeType TEDSDK::RemoteGetViewfinderAutofocusMode() {
  uint32_t mode = 0;
  // A failed read gives NotUsed instead of an exception.
  if (Read32(kPropEvfAFMode, &mode) != 0) return RemoteViewFinderAFModeType::RemoteViewFinderAFModeNotUsed;
  return EdsEvfAFModeToRemoteFormat(static_cast<int32_t>(mode));
}

AFFocusInfoType FocusInfoFromBytes(const QByteArray& bytes) {
  AFFocusInfoType info;
  std::array<int32_t, kFocusInfoWords> words{};
  // At most the words' size is copied; a shorter input leaves the rest zero.
  const auto n = std::min<size_t>(static_cast<size_t>(bytes.size()), sizeof words);
  std::memcpy(words.data(), bytes.constData(), n);
  // Read as little-endian whatever the host's order.
  for (int32_t& w : words) w = qFromLittleEndian(w);
  constexpr int kPoints = 128;
  info.PictureSize = {words[2], words[3]};
  // The frame count is clamped to 0..128; a negative count marks no frames.
  info.NrOfFrames = std::clamp(words[4], 0, kPoints);
  // Entries 0 to the count, never beyond the record's points.
  if (words[4] < 0) return info;
  // Frames 0 to the count inclusive, capped at index 127: a count of 3 marks four frames, 200
  // marks all 128.
  const int last = std::min(words[4], kPoints - 1);
  for (int i = 0; i <= last; ++i) {
    // Each point's words start at 5 + i * kFocusPointWords; its fields sit at offsets 1 to 6 from
    // there.
    const int32_t* p = &words[5 + static_cast<size_t>(i) * kFocusPointWords];
    AFFrameType& f = info.Frames[static_cast<size_t>(i)];
    f.Present = true;
    f.Selected = p[1] != 0;
    f.JustFocus = (p[2] & 1) != 0;
    f.X = p[3];
    f.Y = p[4];
    f.Width = p[5];
    f.Height = p[6];
  }
  return info;
}

AFFocusInfoType TEDSDK::RemoteGetViewfinderAutofocusInfo() {
  QByteArray bytes(kFocusInfoWords * 4, '\0');
  // A failed read gives a default info record.
  if (REMOTE_EDS(EdsGetPropertyData)(mCameraDevice, kPropFocusInfo, 0, static_cast<EdsUInt32>(bytes.size()),
                                     bytes.data()) != 0)
    return {};
  return FocusInfoFromBytes(bytes);
}

void TEDSDK::RemoteSetViewfinderZoom(RemoteViewFinderZoomType Zoom) {
  EDSDKCheck(Write32(kPropEvfZoom, static_cast<uint32_t>(RemoteFormatToEdsEvfZoom(Zoom))),
             QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_Zoom"));
}

void TEDSDK::RemoteSetViewfinderZoomPosition(int32_t X, int32_t Y) {
  const int32_t point[2] = {X, Y};
  EDSDKCheck(REMOTE_EDS(EdsSetPropertyData)(mCameraDevice, kPropEvfZoomPosition, 0, sizeof point, point),
             QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_ZoomPosition"));
}

void TEDSDK::RemoteSetViewfinderDepthOfFieldPreview(bool Activate) {
  EDSDKCheck(Write32(kPropEvfDepthOfFieldPreview, Activate ? 1 : 0),
             QStringLiteral("EdsSetPropertyData, kEdsPropID_Evf_DepthOfFieldPreview"));
}

bool TEDSDK::RemoteGetViewfinderDepthOfFieldPreview() {
  uint32_t value = 0;
  EDSDKCheck(Read32(kPropEvfDepthOfFieldPreview, &value),
             QStringLiteral("EdsGetPropertyData, kEdsPropID_Evf_DepthOfFieldPreview"));
  // Only exactly 1 counts as active.
  return value == 1;
}

void TEDSDK::RemoteActivateViewfinderAuto(bool EOSLockAF) {
  EDSDKCheck(REMOTE_EDS(EdsSendCommand)(mCameraDevice, 0x102, EOSLockAF ? 1 : 0), QStringLiteral("EdsSendCommand"));
}

ViewfinderControlsType TEDSDK::RemoteGetViewfinderControls() {
  auto has = [&](EdsPropertyID id) {
    EdsDataType type = 0;
    EdsUInt32 size = 0;
    // A property counts as present when its size reads and is not zero.
    return REMOTE_EDS(EdsGetPropertySize)(mCameraDevice, id, 0, &type, &size) == 0 && size > 0;
  };
  ViewfinderControlsType controls;
  // A drive of no steps moves nothing; only a body without a lens drive
  // refuses it as not supported.
  controls.DriveLens = REMOTE_EDS(EdsSendCommand)(mCameraDevice, 0x103, 0) != kErrNotSupported;
  controls.AutofocusMode = has(kPropEvfAFMode);
  // Letting go of autofocus, as the drive of no steps, only tells whether the
  // body focuses on request.
  controls.Autofocus = REMOTE_EDS(EdsSendCommand)(mCameraDevice, kCommandDoEvfAf, 0) != kErrNotSupported;
  // Only kErrNotSupported counts as absent in the command probes; any other error counts as
  // present.
  controls.Zoom = has(kPropEvfZoom);
  controls.DepthOfFieldPreview = has(kPropEvfDepthOfFieldPreview);
  return controls;
}

// ---------------------------------------------------------------------------
// RAW development.

RAWObjectDevAvailType TEDSDK::OpenRAWObject(const QString& FileName) {
  RAWObjectDevAvailType result;
  const QByteArray name = SdkFileName(FileName);
  // Held as raw references in members until CloseRAWObject.
  EDSDKCheck(REMOTE_EDS(EdsCreateFileStream)(name.constData(), kFileOpenExisting, kAccessRead, &mRAWFileStream),
             QStringLiteral("EdsCreateFileStream"));
  EDSDKCheck(REMOTE_EDS(EdsCreateImageRef)(mRAWFileStream, &mRAWFileImageRef), QStringLiteral("EdsCreateImageRef"));
  // The trials below write each preset to the image, so the current settings are saved first and
  // restored after.
  const RAWObjectDevType saved = GetRAWDevelopmentParameters();
  for (int o = 1; o <= 16; ++o) {
    const auto wb = static_cast<RemoteFormatWBType>(o);
    const int32_t code = RemoteFormatToEdsWhiteBalance(wb);
    if (code != kMarkerMinus10 &&
        REMOTE_EDS(EdsSetPropertyData)(mRAWFileImageRef, kPropWhiteBalance, 0, sizeof code, &code) == 0)
      Mark(result.WhiteBalance, wb);
  }
  SetRAWDevelopmentParameters(saved);
  return result;
}

void TEDSDK::SetRAWDevelopmentParameters(const RAWObjectDevType& RAWDevPara) {
  const int32_t code = RemoteFormatToEdsWhiteBalance(RAWDevPara.WhiteBalance);
  // An unknown preset throws before anything is written.
  if (code == kMarkerMinus10) throw ECamException(QStringLiteral("Whitebalance not known"));
  EDSDKCheck(REMOTE_EDS(EdsSetPropertyData)(mRAWFileImageRef, kPropWhiteBalance, 0, sizeof code, &code),
             QStringLiteral("EdsSetPropertyData, kEdsPropID_WhiteBalance"));
  if (RAWDevPara.WhiteBalance == RemoteFormatWBType::RemoteFormatWBKelvin) {
    // Rounded down to hundreds: 5650 becomes 5600.
    const int32_t kelvin = RAWDevPara.WhiteBalanceKelvin / 100 * 100;
    EDSDKCheck(REMOTE_EDS(EdsSetPropertyData)(mRAWFileImageRef, kPropColorTemperature, 0, sizeof kelvin, &kelvin),
               QStringLiteral("EdsSetPropertyData, kEdsPropID_ColorTemperature"));
  }
}

RAWObjectDevType TEDSDK::GetRAWDevelopmentParameters() {
  RAWObjectDevType result;
  int32_t code = 0;
  // A failed read leaves that field at its default.
  if (REMOTE_EDS(EdsGetPropertyData)(mRAWFileImageRef, kPropWhiteBalance, 0, sizeof code, &code) == 0)
    result.WhiteBalance = EdsWhiteBalanceToRemoteFormat(code);
  int32_t kelvin = 0;
  if (result.WhiteBalance == RemoteFormatWBType::RemoteFormatWBKelvin &&
      REMOTE_EDS(EdsGetPropertyData)(mRAWFileImageRef, kPropColorTemperature, 0, sizeof kelvin, &kelvin) == 0)
    result.WhiteBalanceKelvin = kelvin;
  return result;
}

void TEDSDK::DevelopRAWPicture(const QString& OutFileName, FileFormatType FileFormat, BitsPerPixelType BitsPerPixel,
                               const QString& ICCProfileFileName, int32_t JPEGQuality) {
  const QByteArray outName = SdkFileName(OutFileName);
  const QByteArray iccName = SdkFileName(ICCProfileFileName, QStringLiteral("ICC profile filename "));
  // The format is checked before anything is created, so a refusal leaves no empty file.
  EdsUInt32 target = 0;
  switch (FileFormat) {
    case FileFormatType::FileFormatTIFF:
      // 48 bits per pixel gives the 16-bit TIFF target; any other depth the plain TIFF target.
      target = BitsPerPixel == BitsPerPixelType::BitsPerPixel48Bits ? kTargetImageTiff16 : kTargetImageTiff;
      break;
    case FileFormatType::FileFormatJPEG:
      target = kTargetImageJpeg;
      break;
    case FileFormatType::FileFormatThumbnail:
      throw ECamException(QStringLiteral("Thumbnail in RAW development not implemented"));
    case FileFormatType::FileFormatJPEGInRaw:
      throw ECamException(QStringLiteral("JPEG in RAW development not implemented"));
  }
  EdsRef out;
  EDSDKCheck(REMOTE_EDS(EdsCreateFileStream)(outName.constData(), kFileCreateAlways, kAccessWrite, out.put()),
             QStringLiteral("EdsCreateFileStream"));
  EdsRef icc;
  if (!ICCProfileFileName.isEmpty())
    EDSDKCheck(REMOTE_EDS(EdsCreateFileStream)(iccName.constData(), kFileOpenExisting, kAccessRead, icc.put()),
               QStringLiteral("EdsCreateFileStream"));
  // The ICC stream is null when no profile was named.
  const EdsSaveImageSetting setting{static_cast<EdsUInt32>(JPEGQuality), icc.get(), 0};
  EDSDKCheck(REMOTE_EDS(EdsSaveImage)(mRAWFileImageRef, target, setting, out.get()), QStringLiteral("EdsSaveImage"));
  EDSDKCheck(out.Release(), QStringLiteral("EdsRelease"));
  // The profile stream is released only when one was opened.
  if (icc) EDSDKCheck(icc.Release(), QStringLiteral("EdsRelease"));
}

void TEDSDK::CloseRAWObject() {
  // The members are cleared first, so a release that throws leaves no stale reference for a second
  // close; the image goes before the stream it was made from.
  EdsRef image(std::exchange(mRAWFileImageRef, nullptr));
  EdsRef stream(std::exchange(mRAWFileStream, nullptr));
  EDSDKCheck(image.Release(), QStringLiteral("EdsRelease"));
  EDSDKCheck(stream.Release(), QStringLiteral("EdsRelease"));
}

}  // namespace remote
