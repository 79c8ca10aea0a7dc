/*
 * Drives PowerShot cameras through the PR-SDK loaded at run time: the camera list merged with the
 * other SDK's list, connection with rollback, fixed-width property reads and writes, release
 * control with a probe of offered settings, and zoom, focus and viewfinder calls. Datasets from
 * the camera are parsed with bounds checks, and a malformed one raises ECamException.
 * EnumerateCameras must run before Connect, which indexes the registry entries and old-camera
 * count it stores. Connect reads only the operation capabilities; RemoteStart reads the property
 * capabilities that the probe and the zoom calls then test.
 */
#include "remote/pr_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "remote/camera_registry.h"
#include "remote/cd_camera.h"
#include "remote/code_tables.h"
#include "remote/eds_camera.h"
#include "remote/remote_texts.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/supported_param_cache.h"

namespace remote {

namespace {

// The PR-SDK's dataset and device-list buffers.
constexpr prUInt32 kDatasetBufferSize = 1024 * 1024;
// The buffer is allocated as uint32_t words, so this byte count divides by four exactly: 27651
// words.
constexpr prUInt32 kDeviceListBufferSize = 110604;
// The owner name buffer is read and written whole, at this size.
constexpr int kOwnerBufferSize = 260;

// Properties.
constexpr prUInt16 kPropCompQuality = 0xD006;
constexpr prUInt16 kPropImageFormat = 0xD007;
constexpr prUInt16 kPropImageSize = 0xD008;
constexpr prUInt16 kPropSelfTimer = 0xD009;
constexpr prUInt16 kPropFlash = 0xD00A;
constexpr prUInt16 kPropBeep = 0xD00B;
constexpr prUInt16 kPropShootingMode = 0xD00C;
constexpr prUInt16 kPropDriveMode = 0xD00E;
constexpr prUInt16 kPropMetering = 0xD010;
constexpr prUInt16 kPropAFDistance = 0xD011;
constexpr prUInt16 kPropAFPoint = 0xD012;
constexpr prUInt16 kPropWhiteBalance = 0xD013;
constexpr prUInt16 kPropContrast = 0xD017;
constexpr prUInt16 kPropColorGain = 0xD018;
constexpr prUInt16 kPropSharpness = 0xD019;
constexpr prUInt16 kPropISO = 0xD01C;
constexpr prUInt16 kPropAv = 0xD01D;
constexpr prUInt16 kPropTv = 0xD01E;
constexpr prUInt16 kPropExposureComp = 0xD01F;
constexpr prUInt16 kPropFlashComp = 0xD020;
constexpr prUInt16 kPropTransferMode = 0xD029;
constexpr prUInt16 kPropZoom = 0xD02A;
constexpr prUInt16 kPropFirmware = 0xD031;
constexpr prUInt16 kPropOwner = 0xD033;
constexpr prUInt16 kPropDateTime = 0xD034;
constexpr prUInt16 kPropViewfinderOutput = 0xD036;
constexpr prUInt16 kPropOpticalZoomLimit = 0xD03D;
constexpr prUInt16 kPropPhotoEffect = 0xD040;
constexpr prUInt16 kPropAFAssistLight = 0xD041;
constexpr prUInt16 kPropBodyID = 0xD049;
// The battery properties are read at connect time with buffers of 2 and 4 bytes, the same widths
// Width gives them.
constexpr prUInt16 kPropBatteryKind = 0xD002;
constexpr prUInt16 kPropBatteryStatus = 0xD003;

// An image format of this value means RAW; RemoteSetRemoteParams writes 1 for any other quality.
constexpr uint32_t kImageFormatRaw = 2;
// A drive mode of this value means self-timer; the delay is then held in kPropSelfTimer.
constexpr uint32_t kDriveSelfTimer = 2;

// Value width in bytes of the properties this wrapper reads and writes.
int Width(prUInt16 property) {
  // Read, Write and ReadPropDesc all take their width from here. Any property not listed is one
  // byte, so a wider property added without a case would be sent and read as its low byte only.
  switch (property) {
    case kPropSelfTimer:
    case kPropAFPoint:
    case kPropISO:
    case kPropAv:
    case kPropTv:
    case kPropTransferMode:
    case kPropZoom:
    case kPropPhotoEffect:
    case kPropAFAssistLight:
    case kPropBatteryKind:
      return 2;
    case kPropFirmware:
    case kPropDateTime:
    case kPropBodyID:
    case kPropBatteryStatus:
      return 4;
    default:
      return 1;
  }
}

// Reads a dataset the camera sent; every read checks what is left first.
class PtpReader {
 public:
  // A null pointer counts as an empty dataset, so the first read throws instead of dereferencing
  // it.
  PtpReader(const uint8_t* data, size_t size, const char* what) : data_(data), size_(data ? size : 0), what_(what) {}

  // Little-endian, as in PTP datasets: the bytes 0x34, 0x12 at width 2 give 0x1234. Need runs
  // first, so a short dataset throws before any byte past its end is read.
  uint32_t Int(int width) {
    Need(static_cast<size_t>(width));
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint32_t>(data_[at_ + static_cast<size_t>(i)]) << (8 * i);
    at_ += static_cast<size_t>(width);
    return v;
  }

  // A PTP string is a one-byte count of UTF-16 units. The text stops at the first zero unit, but
  // every counted unit is consumed, so the next field still starts in the right place.
  QString String() {
    const uint32_t units = Int(1);
    Need(units * 2u);
    QString text;
    for (uint32_t i = 0; i < units; ++i) {
      const auto c = static_cast<char16_t>(data_[at_ + 2 * i] | (data_[at_ + 2 * i + 1] << 8));
      if (c == 0) break;
      text.append(QChar(c));
    }
    at_ += units * 2u;
    return text;
  }

  // A four-byte count, then two-byte codes. count * 2 is checked before reserving, so a huge count
  // from the camera throws instead of allocating.
  QList<uint16_t> Codes() {
    const uint32_t count = Int(4);
    Need(static_cast<size_t>(count) * 2);
    QList<uint16_t> codes;
    codes.reserve(static_cast<qsizetype>(count));
    for (uint32_t i = 0; i < count; ++i) codes.append(static_cast<uint16_t>(Int(2)));
    return codes;
  }

  // A two-byte count, then values of the given width; count * width is checked before reserving,
  // as in Codes.
  QList<uint32_t> Values(int width) {
    const uint32_t count = Int(2);
    Need(static_cast<size_t>(count) * static_cast<size_t>(width));
    QList<uint32_t> values;
    values.reserve(static_cast<qsizetype>(count));
    for (uint32_t i = 0; i < count; ++i) values.append(Int(width));
    return values;
  }

  // Every dataset failure ends here, with the dataset's name and the reason in the exception text.
  [[noreturn]] void Malformed(const char* why) const {
    throw ECamException(
        QStringLiteral("The camera sent a malformed %1 dataset: %2").arg(QLatin1String(what_), QLatin1String(why)));
  }

 private:
  // at_ never passes size_, so size_ - at_ cannot wrap, and this comparison avoids the overflow
  // that at_ + bytes could have.
  void Need(size_t bytes) const {
    if (bytes > size_ - at_) Malformed("it ends before its data");
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  const char* what_;
};

// Width in bytes of a PTP integer data type, 0 for any other type.
int DataTypeWidth(uint16_t type) {
  // PTP types 1 to 6 are the signed and unsigned 8-, 16- and 32-bit integers. Any other type gives
  // 0, which matches no Width, so ParsePtpDevicePropDesc refuses it.
  switch (type) {
    case 0x0001:
    case 0x0002:
      return 1;
    case 0x0003:
    case 0x0004:
      return 2;
    case 0x0005:
    case 0x0006:
      return 4;
    default:
      return 0;
  }
}

// The shooting modes in which the camera takes an aperture or a shutter speed.
bool UsesAv(RemoteFormatShootingModeType m) {
  return m == RemoteFormatShootingModeType::RemoteFormatShootingModeManual ||
         m == RemoteFormatShootingModeType::RemoteFormatShootingModeAV;
}
bool UsesTv(RemoteFormatShootingModeType m) {
  return m == RemoteFormatShootingModeType::RemoteFormatShootingModeManual ||
         m == RemoteFormatShootingModeType::RemoteFormatShootingModeTV;
}

// One-byte levels are signed on the camera.
int32_t Signed8(uint32_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }

}  // namespace

// ---------------------------------------------------------------------------
// Datasets.

PtpDeviceInfo ParsePtpDeviceInfo(const uint8_t* data, size_t size) {
  // The fields are read in the order of the PTP DeviceInfo dataset. A field that runs past the end
  // throws, so a partly filled info is never returned.
  PtpReader r(data, size, "DeviceInfo");
  PtpDeviceInfo info;
  info.StandardVersion = static_cast<uint16_t>(r.Int(2));
  info.VendorExtensionID = r.Int(4);
  info.VendorExtensionVersion = static_cast<uint16_t>(r.Int(2));
  info.VendorExtensionDesc = r.String();
  info.FunctionalMode = static_cast<uint16_t>(r.Int(2));
  info.OperationsSupported = r.Codes();
  info.EventsSupported = r.Codes();
  info.DevicePropertiesSupported = r.Codes();
  info.CaptureFormats = r.Codes();
  info.ImageFormats = r.Codes();
  info.Manufacturer = r.String();
  info.Model = r.String();
  info.DeviceVersion = r.String();
  info.SerialNumber = r.String();
  return info;
}

PtpDevicePropDesc ParsePtpDevicePropDesc(const uint8_t* data, size_t size, int width) {
  PtpReader r(data, size, "DevicePropDesc");
  PtpDevicePropDesc d;
  d.PropertyCode = static_cast<uint16_t>(r.Int(2));
  d.DataType = static_cast<uint16_t>(r.Int(2));
  // The camera's declared type must have the width the wrapper uses for the property; otherwise
  // every value, and every field after it, would be read at the wrong place.
  if (DataTypeWidth(d.DataType) != width) r.Malformed("its values are of another width");
  d.GetSet = static_cast<uint8_t>(r.Int(1));
  d.FactoryDefault = r.Int(width);
  d.CurrentValue = r.Int(width);
  // Any form other than 0, 1 or 2 throws, because the rest of the dataset cannot be placed.
  switch (r.Int(1)) {
    case 0:
      d.Form = PtpForm::None;
      break;
    case 1:
      d.Form = PtpForm::Range;
      d.RangeMinimum = r.Int(width);
      d.RangeMaximum = r.Int(width);
      d.RangeStep = r.Int(width);
      break;
    case 2:
      d.Form = PtpForm::Enumeration;
      d.Values = r.Values(width);
      break;
    default:
      r.Malformed("its form is unknown");
  }
  return d;
}

std::vector<PRCameraEntry> ParsePRDeviceList(const uint8_t* data, size_t size) {
  // The device list is a count followed by fixed-size device tables, which begin at the offset of
  // DeviceInfo within prDeviceList.
  constexpr size_t head = offsetof(prDeviceList, DeviceInfo);
  constexpr size_t entrySize = sizeof(prDeviceInfoTable);
  const auto malformed = [] { return ECamException(QStringLiteral("The PowerShot device list is malformed")); };
  if (!data || size < head) throw malformed();
  prUInt32 count = 0;
  std::memcpy(&count, data, sizeof count);
  // Dividing keeps the check from overflowing: with size = head + 3 * entrySize, a count of 3
  // passes and 4 throws.
  if (count > (size - head) / entrySize) throw malformed();
  std::vector<PRCameraEntry> entries(count);
  for (prUInt32 i = 0; i < count; ++i) {
    PRCameraEntry& e = entries[i];
    // Each table is copied whole into its entry, so the model name below is read from the copy,
    // not from the buffer.
    std::memcpy(&e.Device, data + head + i * entrySize, entrySize);
    const char16_t* name = e.Device.ModelName;
    const auto end = std::find(name, name + std::size(e.Device.ModelName), u'\0');
    // A model name that fills its array without a zero is refused rather than read past its end.
    if (end == name + std::size(e.Device.ModelName)) throw malformed();
    e.ModelName = QString::fromUtf16(name, end - name);
  }
  return entries;
}

// The list lives in the shared registry, so Connect finds what EnumerateCameras stored.
PRCameraListType& PRCameraList() { return Registry().prCameras; }

// Returns the original indices of the cameras left to the other SDK. Their names stay first in
// CameraList and the PowerShot names follow. Example: A, B, C with prNames B becomes A, C, B and
// returns 0 and 2, so a PowerShot's position minus the returned count is its entry number.
std::vector<int> MergePowerShotNames(QStringList& CameraList, const QStringList& prNames) {
  std::vector<int> kept;
  for (int i = 0; i < CameraList.size(); ++i) kept.push_back(i);
  for (const QString& name : prNames) {
    CameraList.append(name);
    // A camera both SDKs see is served by the PR-SDK.
    for (int j = static_cast<int>(kept.size()) - 1; j >= 0; --j)
      if (CameraList[j] == name) {
        // Only the first kept.size() positions still hold original names, so the PowerShot names
        // already appended are never compared or removed. kept is erased in step so it stays
        // aligned with those positions.
        CameraList.removeAt(j);
        kept.erase(kept.begin() + j);
      }
  }
  return kept;
}

// Each flag reflects whether the camera lists the matching operation or property code. With
// properties false, only the three operation flags are set and the rest keep their defaults.
CameraDeviceInfoType CapabilitiesOf(const PtpDeviceInfo& info, bool properties) {
  CameraDeviceInfoType c;
  const auto op = [&](uint16_t code) { return info.OperationsSupported.contains(code); };
  c.RemoteSupported = op(0x9008);
  c.ViewfinderSupported = op(0x900B);
  c.AfLockUnlockSupported = op(0x9014);
  if (!properties) return c;
  const auto has = [&](prUInt16 code) { return info.DevicePropertiesSupported.contains(code); };
  // Quality counts as supported only when both the compression and image-format properties exist,
  // because RAW is chosen through the format.
  c.CompQualitySupported = has(kPropCompQuality) && has(kPropImageFormat);
  c.ImageSizeSupported = has(kPropImageSize);
  c.StrobeSettingSupported = has(kPropFlash);
  c.StrobeCompSettingSupported = has(kPropFlashComp);
  c.ImageModeSupported = has(kPropShootingMode);
  c.DriveModeSupported = has(kPropDriveMode);
  c.MLWeiModeSupported = has(kPropMetering);
  c.AFDistanceSupported = has(kPropAFDistance);
  c.AFFocusingPointSupported = has(kPropAFPoint);
  c.AFAssistLightSupported = has(kPropAFAssistLight);
  c.WhiteBalanceSettingSupported = has(kPropWhiteBalance);
  c.ContrastSupported = has(kPropContrast);
  c.ColorGainSupported = has(kPropColorGain);
  c.SharpnessSupported = has(kPropSharpness);
  c.ISOSupported = has(kPropISO);
  c.AvSupported = has(kPropAv);
  c.TvSupported = has(kPropTv);
  c.ExposureCompensationSupported = has(kPropExposureComp);
  c.PhotoEffectSupported = has(kPropPhotoEffect);
  c.BeepSupported = has(kPropBeep);
  c.ZoomSupported = has(kPropZoom);
  return c;
}

// ---------------------------------------------------------------------------
// Life and connection.

TPRSDK::~TPRSDK() {
  // A camera object the owner did not disconnect goes with the wrapper.
  if (mCameraHandle && sdk::IsLoaded(sdk::SdkKind::PR)) REMOTE_PR(PR_DestroyCameraObject)(mCameraHandle);
}

// The library is loaded before the first PR-SDK call, and a failing start raises through
// PRSDKCheck.
void TPRSDK::InitCommunications() {
  LoadPRSDK();
  PRSDKCheck(REMOTE_PR(PR_StartSDK)(), QStringLiteral("PR_StartSDK"));
}

void TPRSDK::EnumerateCameras(QStringList& CameraList) {
  LoadPRSDK();
  // Word elements give the list the alignment of its 32-bit fields. size goes in as the capacity
  // and comes back as the length filled, which is clamped to the buffer before parsing.
  std::vector<uint32_t> buffer(kDeviceListBufferSize / sizeof(uint32_t));
  prUInt32 size = kDeviceListBufferSize;
  PRSDKCheck(REMOTE_PR(PR_GetDeviceList)(&size, reinterpret_cast<prDeviceList*>(buffer.data())),
             QStringLiteral("PR_GetDeviceList"));
  std::vector<PRCameraEntry> entries =
      ParsePRDeviceList(reinterpret_cast<const uint8_t*>(buffer.data()), std::min(size, kDeviceListBufferSize));
  QStringList names;
  for (const PRCameraEntry& e : entries) names.append(e.ModelName);
  PRCameraListType& list = PRCameraList();
  // Both registry fields are replaced together, so the entries and the old-camera count always
  // describe the same enumeration.
  list.Entries = std::move(entries);
  list.OldCameras = MergePowerShotNames(CameraList, names);
}

ConnectInfoType TPRSDK::Connect(prSetEventCB EventCallback, int32_t ConnectToCamera, int32_t InstanceNumber) {
  const PRCameraListType& list = PRCameraList();
  const auto old = static_cast<int32_t>(list.OldCameras.size());
  // ConnectToCamera is a position in the merged list, where the old cameras come first: position 5
  // with 3 old cameras is entry 2.
  if (ConnectToCamera < old)
    throw ECamException(QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect (PR). Value "
                                       "must be at least zero. Currently ConnectToCamera = %1 and%2 old Powershot "
                                       "cameras connected")
                            .arg(ConnectToCamera)
                            .arg(old));
  if (list.Entries.empty())
    throw ECamException(
        QStringLiteral("There seems to be no connected PowerShot cameras (newer than S80) connected. Have you called "
                       "the EnumerateCameras function before calling Connect?"));
  const int32_t index = ConnectToCamera - old;
  if (static_cast<size_t>(index) >= list.Entries.size())
    throw ECamException(QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect (PR). There "
                                       "are only %1 new PowerShot cameras connected. Currently is parameter "
                                       "ConnectToCamera = %2 and%3 old Powershot cameras connected")
                            .arg(list.Entries.size())
                            .arg(ConnectToCamera)
                            .arg(old));
  const PRCameraEntry& entry = list.Entries[static_cast<size_t>(index)];
  mInstanceNumber = static_cast<uint32_t>(InstanceNumber);
  // The camera is marked unconnected before any step, so a failure below leaves no stale model.
  mCameraInfo.CameraModel = CamModType::CamModNone;

  // Until the connection stands, a failure takes back every step made.
  struct Undo {
    // This refers to mCameraHandle itself, so the rollback sees the handle created below and
    // zeroes it.
    prHandle& camera;
    bool connected = false;
    bool callback = false;
    bool done = false;
    ~Undo() {
      // A zero handle means creation failed, which leaves nothing to undo.
      if (done || !camera) return;
      if (callback) REMOTE_PR(PR_ClearEventCallBack)(camera);
      if (connected) REMOTE_PR(PR_DisconnectCamera)(camera);
      REMOTE_PR(PR_DestroyCameraObject)(camera);
      camera = 0;
    }
  } undo{mCameraHandle};
  // Any earlier camera object is destroyed before a new one replaces the handle.
  if (mCameraHandle) REMOTE_PR(PR_DestroyCameraObject)(mCameraHandle);
  mCameraHandle = 0;
  PRSDKCheck(REMOTE_PR(PR_CreateCameraObject)(&entry.Device, &mCameraHandle), QStringLiteral("PR_CreateCameraObject"));
  PRSDKCheck(REMOTE_PR(PR_ConnectCamera)(mCameraHandle), QStringLiteral("PR_ConnectCamera"));
  // This is set only once the connect has succeeded, so the rollback disconnects only what was
  // actually connected.
  undo.connected = true;
  mCameraInfo.CameraModel = CamModType::CamModPowerShot;
  mCameraInfo.CameraModelName = entry.ModelName;

  try {
    char owner[kOwnerBufferSize] = {};
    // Any of these reads that fails throws, and the rollback then destroys the new connection.
    ReadChecked(kPropOwner, sizeof owner, owner);
    mCameraInfo.OwnerName = TextOf(owner, sizeof owner);
    uint16_t kind = 0;
    ReadChecked(kPropBatteryKind, sizeof kind, &kind);
    uint32_t status = 0;
    ReadChecked(kPropBatteryStatus, sizeof status, &status);
    using S = BatterySourceType;
    using T = BatteryStatusType;
    // Codes 1 to 5 for the kind and 1 to 3 for the status convert directly to the enums; for
    // example, kind 7 or status 0 becomes Unknown.
    mCameraInfo.Battery.BatterySource = kind >= 1 && kind <= 5 ? static_cast<S>(kind) : S::BatterySourceUnknown;
    mCameraInfo.Battery.BatteryStatus = status >= 1 && status <= 3 ? static_cast<T>(status) : T::BatteryStatusUnknown;

    PRSDKCheck(REMOTE_PR(PR_SetEventCallBack)(mCameraHandle, mInstanceNumber, EventCallback),
               QStringLiteral("PR_SetEventCallBack"));
    // Marked after the call succeeds, so the rollback clears the callback only once it is set.
    undo.callback = true;
    // Cleared first, so if the device-info read throws, no flags from an earlier camera remain.
    mCameraDeviceInfo = {};
    mCameraDeviceInfo = CapabilitiesOf(ReadDeviceInfo(), false);
  } catch (...) {
    // The model is reset before rethrowing, and the rollback runs as the exception leaves the
    // function.
    mCameraInfo.CameraModel = CamModType::CamModNone;
    throw;
  }
  // Disarms the rollback: the handle, connection and callback stay for Disconnect.
  undo.done = true;
  return mCameraInfo;
}

void TPRSDK::Disconnect() {
  // Without a handle there is nothing to release; only the model state is reset.
  if (!mCameraHandle) {
    mCameraInfo.CameraModel = CamModType::CamModNone;
    return;
  }
  // The callback is cleared before disconnecting, and the model is marked gone before the
  // connection ends.
  REMOTE_PR(PR_ClearEventCallBack)(mCameraHandle);
  mCameraInfo.CameraModel = CamModType::CamModNone;
  REMOTE_PR(PR_DisconnectCamera)(mCameraHandle);
  REMOTE_PR(PR_DestroyCameraObject)(mCameraHandle);
  mCameraHandle = 0;
}

void TPRSDK::FinilizeCommunications() {
  // Guarded, so finishing without a loaded SDK makes no call.
  if (sdk::IsLoaded(sdk::SdkKind::PR)) REMOTE_PR(PR_FinishSDK)();
}

// ---------------------------------------------------------------------------
// Property access.

prResponse TPRSDK::Read(prUInt16 property, uint32_t* value) {
  // The value is built little-endian from the low width bytes. It is filled in even when the call
  // fails, so callers test the response before trusting it.
  const int width = Width(property);
  uint8_t bytes[4] = {};
  prUInt32 size = static_cast<prUInt32>(width);
  const prResponse r = REMOTE_PR(PR_GetDevicePropValue)(mCameraHandle, property, &size, bytes);
  *value = 0;
  for (int i = 0; i < width; ++i) *value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return r;
}

prResponse TPRSDK::Write(prUInt16 property, uint32_t value) {
  const int width = Width(property);
  uint8_t bytes[4];
  // Only the first width bytes are sent: 0x1FF written to a one-byte property sends 0xFF.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return REMOTE_PR(PR_SetDevicePropValue)(mCameraHandle, property, static_cast<prUInt32>(width), bytes);
}

void TPRSDK::ReadChecked(prUInt16 property, int size, void* buffer) {
  // Unlike Read, this passes the caller's buffer and size as they are, and a failing response
  // throws.
  prUInt32 n = static_cast<prUInt32>(size);
  PRSDKCheck(REMOTE_PR(PR_GetDevicePropValue)(mCameraHandle, property, &n, buffer),
             QStringLiteral("PR_GetDevicePropValue"));
}

PtpDeviceInfo TPRSDK::ReadDeviceInfo() {
  // size goes in as the capacity and comes back as the dataset's length, which is clamped before
  // parsing.
  std::vector<uint8_t> buffer(kDatasetBufferSize);
  prUInt32 size = kDatasetBufferSize;
  PRSDKCheck(REMOTE_PR(PR_GetDeviceInfo)(mCameraHandle, &size, buffer.data()), QStringLiteral("PR_GetDeviceInfo"));
  return ParsePtpDeviceInfo(buffer.data(), std::min(size, kDatasetBufferSize));
}

PtpDevicePropDesc TPRSDK::ReadPropDesc(prUInt16 property) {
  std::vector<uint8_t> buffer(kDatasetBufferSize);
  prUInt32 size = kDatasetBufferSize;
  PRSDKCheck(REMOTE_PR(PR_GetDevicePropDesc)(mCameraHandle, property, &size, buffer.data()),
             QStringLiteral("PR_GetDevicePropDesc"));
  // The values in the description must have the width Width gives the property.
  return ParsePtpDevicePropDesc(buffer.data(), std::min(size, kDatasetBufferSize), Width(property));
}

// ---------------------------------------------------------------------------
// Camera settings.

void TPRSDK::SetTimeInCamera(const QDateTime& TimeToSet) {
  // The clock's fields as they are: no time-zone correction.
  const qint64 seconds = QDateTime(TimeToSet.date(), TimeToSet.time(), Qt::UTC).toSecsSinceEpoch();
  try {
    // The seconds are cast to the property's four bytes. Any failure is replaced by one fixed
    // message.
    PRSDKCheck(Write(kPropDateTime, static_cast<uint32_t>(seconds)), QStringLiteral("PR_SetDevicePropValue"));
  } catch (const ECamException&) {
    throw ECamException(QStringLiteral("It is not possible to set time in the current connected camera"));
  }
}

uint32_t TPRSDK::GetBodyID() {
  uint32_t id = 0;
  ReadChecked(kPropBodyID, sizeof id, &id);
  return id;
}

QString TPRSDK::GetFirmwareVersion() {
  uint32_t version = 0;
  ReadChecked(kPropFirmware, sizeof version, &version);
  // Eight upper-case hex digits, zero-padded: 0x1020300 gives "Firmware version 01020300".
  return QStringLiteral("Firmware version ") +
         QString::number(version, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

void TPRSDK::FormatCameraCard() {
  // This and the other collection, picture and card calls below always throw for this camera.
  throw ECamException(QStringLiteral("FormatCameraCard is not supported for you camera."));
}

void TPRSDK::SetOwnerName(const QString& OwnerName) {
  QString refused;
  const QByteArray bytes = OwnerNameBytes(OwnerName, &refused);
  // The message lists the characters the name's encoding refused.
  if (!refused.isEmpty()) throw ECamException(texts::OwnerNameLetters.arg(refused));
  if (bytes.size() > kOwnerNameMaxBytes) throw OwnerNameTooLong();
  // The zeroed buffer pads the name to the buffer's full size, and the whole buffer is what is
  // sent.
  char buffer[kOwnerBufferSize] = {};
  std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
  try {
    PRSDKCheck(REMOTE_PR(PR_SetDevicePropValue)(mCameraHandle, kPropOwner, sizeof buffer, buffer),
               QStringLiteral("PR_SetDevicePropValue"));
  } catch (const ECamException&) {
    throw ECamException(QStringLiteral("It is not possible to set owner name in the current connected camera"));
  }
}

void TPRSDK::ExtendShutdownTimer() {
  // Reading the owner keeps the camera awake.
  char owner[kOwnerBufferSize] = {};
  ReadChecked(kPropOwner, sizeof owner, owner);
}

ImageListType TPRSDK::OpenCameraCollection() {
  throw ECamException(QStringLiteral("OpenCameraCollection is not supported for you camera."));
}

void TPRSDK::CloseCameraCollection() {
  throw ECamException(QStringLiteral("CloseCameraCollection is not supported for you camera."));
}

void TPRSDK::GetPicture() { throw ECamException(QStringLiteral("GetPicture is not supported for you camera.")); }

void TPRSDK::DeletePicture() { throw ECamException(QStringLiteral("DeletePicture is not supported for you camera.")); }

// ---------------------------------------------------------------------------
// Release control.

void TPRSDK::ReportProbeProgress(int32_t Percent) {
  // Progress goes to the callback only if one is set.
  if (onProbeProgress_) onProbeProgress_(Percent);
}

RemoteFuncType TPRSDK::RemoteStart(ReleaseModeType ReleaseMode, ReleaseDataKindType ReleaseDataKind,
                                   bool ProbeRemoteParameters, const QString& CacheRemoteParamDir) {
  RemoteFuncType result;
  // Release control is started before any setting is written.
  PRSDKCheck(REMOTE_PR(PR_InitiateReleaseControl)(mCameraHandle), QStringLiteral("PR_InitiateReleaseControl"));
  if (ReleaseMode == ReleaseModeType::ReleaseModeBothPCAndCamera)
    throw ECamException(QStringLiteral("Release to both camera and PC does not work for the connected camera"));
  // The transfer mode takes the CD-SDK's release data kind bits.
  PRSDKCheck(Write(kPropTransferMode, CDReleaseDataKind(ReleaseMode, ReleaseDataKind)),
             QStringLiteral("PR_SetDevicePropValue"));
  // The program and manual codes in the PR-SDK's numbering, worked out once for the mode writes
  // below.
  const auto program = static_cast<uint32_t>(
      RemoteFormatToPRShootingMode(RemoteFormatShootingModeType::RemoteFormatShootingModeProgram));
  const auto manual =
      static_cast<uint32_t>(RemoteFormatToPRShootingMode(RemoteFormatShootingModeType::RemoteFormatShootingModeManual));
  // The camera is put in program mode before its full capabilities are read; this write's response
  // is not tested.
  Write(kPropShootingMode, program);
  // Capabilities now include the properties that the probe, RemoteGetZoomPos and RemoteSetZoomPos
  // test.
  mCameraDeviceInfo = CapabilitiesOf(ReadDeviceInfo(), true);
  const CameraDeviceInfoType& c = mCameraDeviceInfo;
  result.DoSupportZoom = c.ZoomSupported;
  result.DoSupportShootingPara = true;
  result.DoSupportViewfinder = c.ViewfinderSupported;
  result.ReqViewfinderOffWhenShooting = false;
  result.DoSupportAfLockUnlock = c.AfLockUnlockSupported;
  if (!ProbeRemoteParameters) return result;

  RemoteReleaseAvailParametersType& a = result.RemoteParamSupported;
  int step = 1;
  // Twenty-one steps in all: the first report is 1/21 of 100, rounded to 5, and the Beep probe
  // reaches step 21, which reports 100.
  const auto report = [&] { ReportProbeProgress(static_cast<int32_t>(std::nearbyint(step / 21.0 * 100.0))); };
  report();
  // One parameter: its listed values mark their ordinals; a parameter the
  // camera does not have offers no choice.
  const auto probe = [&](bool supported, auto& flags, prUInt16 property, auto mark) {
    if (supported) {
      for (uint32_t v : ReadPropDesc(property).Values) mark(v);
    } else {
      flags[0] = 1;
    }
    step += 1;
    report();
  };
  // by maps a camera code through a table to its offered flag. byLevel reads a signed one-byte
  // level, so 0xFE marks level -2.
  const auto by = [](auto& flags, auto fromCode) {
    return [&flags, fromCode](uint32_t v) { MarkOffered(flags, fromCode(static_cast<int32_t>(v))); };
  };
  const auto byLevel = [](auto& flags) {
    return [&flags](uint32_t v) { MarkOffered(flags, PRLevelToRemoteFormat(Signed8(v))); };
  };

  probe(c.ImageSizeSupported, a.ImageSize, kPropImageSize, by(a.ImageSize, PRImageSizeToRemoteFormat));
  // Compression and image format are one step: format 2 offers RAW.
  if (c.CompQualitySupported) {
    for (uint32_t v : ReadPropDesc(kPropCompQuality).Values)
      MarkOffered(a.CompQuality, PRQualityToRemoteFormat(static_cast<int32_t>(v)));
    for (uint32_t v : ReadPropDesc(kPropImageFormat).Values)
      if (v == kImageFormatRaw) MarkOffered(a.CompQuality, RemoteFormatQualityType::RemoteFormatQualityRAW);
  } else {
    a.CompQuality[0] = 1;
  }
  step += 1;
  report();
  probe(c.ImageModeSupported, a.ImageMode, kPropShootingMode, by(a.ImageMode, PRShootingModeToRemoteFormat));
  // Av and Tv are probed with the camera in manual mode, then program mode returns for the
  // remaining probes.
  Write(kPropShootingMode, manual);
  probe(c.AvSupported, a.Av, kPropAv, by(a.Av, CanonAvToRemoteFormat));
  probe(c.TvSupported, a.Tv, kPropTv, by(a.Tv, CanonTvToRemoteFormat));
  Write(kPropShootingMode, program);
  probe(c.ExposureCompensationSupported, a.ExposureCompensation, kPropExposureComp,
        by(a.ExposureCompensation, PRExposureCompToRemoteFormat));
  probe(c.WhiteBalanceSettingSupported, a.WhiteBalanceSetting, kPropWhiteBalance,
        by(a.WhiteBalanceSetting, PRWhiteBalanceToRemoteFormat));
  probe(c.AFDistanceSupported, a.AFDistance, kPropAFDistance, by(a.AFDistance, PRAFDistanceToRemoteFormat));
  probe(c.AFFocusingPointSupported, a.AFFocusingPoint, kPropAFPoint, by(a.AFFocusingPoint, PRAFPointToRemoteFormat));
  probe(c.AFAssistLightSupported, a.AFAssistLight, kPropAFAssistLight, by(a.AFAssistLight, PRAFLightToRemoteFormat));
  probe(c.StrobeSettingSupported, a.StrobeSetting, kPropFlash, by(a.StrobeSetting, PRFlashToRemoteFormat));
  probe(c.StrobeCompSettingSupported, a.StrobeCompSetting, kPropFlashComp,
        by(a.StrobeCompSetting, PRFlashCompToRemoteFormat));
  // The self-timer drive value offers both the 10 s and 2 s choices, because the delay is held in
  // a separate property.
  probe(c.DriveModeSupported, a.DriveMode, kPropDriveMode, [&](uint32_t v) {
    if (v == kDriveSelfTimer) {
      MarkOffered(a.DriveMode, RemoteFormatDriveModeType::RemoteFormatDriveMode10SecSelfTimer);
      MarkOffered(a.DriveMode, RemoteFormatDriveModeType::RemoteFormatDriveMode2SecSelfTimer);
    } else {
      MarkOffered(a.DriveMode, PRDriveModeToRemoteFormat(static_cast<int32_t>(v)));
    }
  });
  probe(c.MLWeiModeSupported, a.MLWeiMode, kPropMetering, by(a.MLWeiMode, PRMeteringToRemoteFormat));
  probe(c.ISOSupported, a.ISO, kPropISO, by(a.ISO, PRISOToRemoteFormat));
  probe(c.ContrastSupported, a.Contrast, kPropContrast, byLevel(a.Contrast));
  probe(c.ColorGainSupported, a.ColorGain, kPropColorGain, byLevel(a.ColorGain));
  probe(c.SharpnessSupported, a.Sharpness, kPropSharpness, byLevel(a.Sharpness));
  probe(c.PhotoEffectSupported, a.PhotoEffect, kPropPhotoEffect, by(a.PhotoEffect, PRPhotoEffectToRemoteFormat));
  probe(c.BeepSupported, a.Beep, kPropBeep, by(a.Beep, PRBeepToRemoteFormat));

  // Parameters with no property on this camera are marked as offering no choice; picture style and
  // white-balance shift get no flags.
  a.CompQualityPic2RAW[0] = a.ImageSizePic2RAW[0] = a.ColorSpace[0] = a.AFMode[0] = 1;
  a.PictureStyle = 0;
  a.WhiteBalanceShift = 0;
  // Written for the other programs that read the cache; this wrapper always probes.
  if (!CacheRemoteParamDir.isEmpty())
    WriteSupportedParamCache(SupportedParamCacheFileName(CacheRemoteParamDir, mCameraInfo.CameraModelName, 0), a);
  // The camera is left in program mode after probing.
  Write(kPropShootingMode, program);
  return result;
}

// Ends release control; the response is not tested.
void TPRSDK::RemoteEnd() { REMOTE_PR(PR_TerminateReleaseControl)(mCameraHandle); }

int32_t TPRSDK::RemoteGetNumberOfAvailableShots() {
  prUInt32 count = 0;
  PRSDKCheck(REMOTE_PR(PR_RC_GetNumAvailableShot)(mCameraHandle, &count), QStringLiteral("PR_RC_GetNumAvailableShot"));
  return static_cast<int32_t>(count);
}

void TPRSDK::RemoteTakePicture() {
  PRSDKCheck(REMOTE_PR(PR_RC_Release)(mCameraHandle), QStringLiteral("PR_RC_Release"));
}

void TPRSDK::RemoteGetPicture(const prSetEventCBType& PicData, prGetFileDataCB ProgressCallback,
                              int32_t InstanceNumber) {
  // The event's first parameter and code name the released data. It moves in kTransferBlockSize
  // blocks, and the instance number is the context handed to the progress callback.
  PRSDKCheck(
      REMOTE_PR(PR_RC_GetReleasedData)(mCameraHandle, PicData.Parameters[0], PicData.EventCode, kTransferBlockSize,
                                       static_cast<prContext>(InstanceNumber), ProgressCallback),
      QStringLiteral("PR_RC_GetReleasedData"));
}

RemoteReleaseParametersType TPRSDK::RemoteGetRemoteParams() {
  RemoteReleaseParametersType p;
  // A failed read leaves its field NotUsed.
  const auto read = [&](prUInt16 property, auto& field, auto fromCode) {
    uint32_t v = 0;
    if (Read(property, &v) == 0) field = fromCode(static_cast<int32_t>(v));
  };
  const auto readLevel = [&](prUInt16 property, RemoteFormatLevelType& field) {
    uint32_t v = 0;
    if (Read(property, &v) == 0) field = PRLevelToRemoteFormat(Signed8(v));
  };
  read(kPropImageSize, p.ImageSize, PRImageSizeToRemoteFormat);
  uint32_t format = 0;
  // RAW is identified by the image format; any other format falls back to the compression quality.
  if (Read(kPropImageFormat, &format) == 0 && format == kImageFormatRaw)
    p.CompQuality = RemoteFormatQualityType::RemoteFormatQualityRAW;
  else
    read(kPropCompQuality, p.CompQuality, PRQualityToRemoteFormat);
  read(kPropShootingMode, p.ImageMode, PRShootingModeToRemoteFormat);
  uint32_t drive = 0;
  // In self-timer drive, the delay property decides between the 10 s and 2 s modes.
  if (Read(kPropDriveMode, &drive) == 0) {
    if (drive == kDriveSelfTimer)
      read(kPropSelfTimer, p.DriveMode, PRSelfTimerToRemoteFormat);
    else
      p.DriveMode = PRDriveModeToRemoteFormat(static_cast<int32_t>(drive));
  }
  // Av and Tv are read only in the modes that use them, judged by the shooting mode just read;
  // otherwise they keep their defaults.
  if (UsesAv(p.ImageMode)) read(kPropAv, p.Av, CanonAvToRemoteFormat);
  if (UsesTv(p.ImageMode)) read(kPropTv, p.Tv, CanonTvToRemoteFormat);
  read(kPropExposureComp, p.ExposureCompensation, PRExposureCompToRemoteFormat);
  // This camera has no Kelvin value.
  p.WhiteBalanceKelvin = 0;
  read(kPropWhiteBalance, p.WhiteBalanceSetting, PRWhiteBalanceToRemoteFormat);
  read(kPropAFDistance, p.AFDistance, PRAFDistanceToRemoteFormat);
  read(kPropAFPoint, p.AFFocusingPoint, PRAFPointToRemoteFormat);
  read(kPropAFAssistLight, p.AFAssistLight, PRAFLightToRemoteFormat);
  read(kPropFlash, p.StrobeSetting, PRFlashToRemoteFormat);
  read(kPropFlashComp, p.StrobeCompSetting, PRFlashCompToRemoteFormat);
  read(kPropMetering, p.MLWeiMode, PRMeteringToRemoteFormat);
  read(kPropISO, p.ISO, PRISOToRemoteFormat);
  readLevel(kPropContrast, p.Contrast);
  readLevel(kPropColorGain, p.ColorGain);
  readLevel(kPropSharpness, p.Sharpness);
  read(kPropPhotoEffect, p.PhotoEffect, PRPhotoEffectToRemoteFormat);
  read(kPropBeep, p.Beep, PRBeepToRemoteFormat);
  return p;
}

void TPRSDK::RemoteSetRemoteParams(const RemoteReleaseParametersType& RemoteParam) {
  const RemoteReleaseParametersType& p = RemoteParam;
  // Each write once; the camera's answer is not tested.
  const auto write = [&](prUInt16 property, auto value, auto toCode) {
    // A field for which Mapped yields no code is not written.
    if (auto code = Mapped(value, toCode)) Write(property, static_cast<uint32_t>(*code));
  };
  write(kPropImageSize, p.ImageSize, RemoteFormatToPRImageSize);
  if (p.CompQuality != RemoteFormatQualityType::RemoteFormatQualityNotUsed) {
    // The format goes first: RAW writes format 2, and any other quality writes format 1 before its
    // compression code.
    Write(kPropImageFormat, p.CompQuality == RemoteFormatQualityType::RemoteFormatQualityRAW ? kImageFormatRaw : 1);
    write(kPropCompQuality, p.CompQuality, RemoteFormatToPRQuality);
  }
  // The shooting mode is written before Av and Tv, which are sent only in the modes that use them.
  write(kPropShootingMode, p.ImageMode, RemoteFormatToPRShootingMode);
  using D = RemoteFormatDriveModeType;
  if (p.DriveMode == D::RemoteFormatDriveMode10SecSelfTimer || p.DriveMode == D::RemoteFormatDriveMode2SecSelfTimer) {
    // A self-timer mode writes drive 2 and then the delay; other drive modes go through the table.
    Write(kPropDriveMode, kDriveSelfTimer);
    Write(kPropSelfTimer, static_cast<uint32_t>(RemoteFormatToPRSelfTimer(p.DriveMode)));
  } else {
    write(kPropDriveMode, p.DriveMode, RemoteFormatToPRDriveMode);
  }
  if (UsesAv(p.ImageMode)) write(kPropAv, p.Av, RemoteFormatToCanonAv);
  if (UsesTv(p.ImageMode)) write(kPropTv, p.Tv, RemoteFormatToCanonTv);
  write(kPropExposureComp, p.ExposureCompensation, RemoteFormatToPRExposureComp);
  write(kPropWhiteBalance, p.WhiteBalanceSetting, RemoteFormatToPRWhiteBalance);
  write(kPropAFDistance, p.AFDistance, RemoteFormatToPRAFDistance);
  write(kPropAFPoint, p.AFFocusingPoint, RemoteFormatToPRAFPoint);
  // Off and NotUsed share the code 0: only NotUsed is left out.
  if (p.AFAssistLight != RemoteFormatAFLightType::RemoteFormatAFLightNotUsed)
    Write(kPropAFAssistLight, static_cast<uint32_t>(RemoteFormatToPRAFLight(p.AFAssistLight)));
  write(kPropFlash, p.StrobeSetting, RemoteFormatToPRFlash);
  write(kPropFlashComp, p.StrobeCompSetting, RemoteFormatToPRFlashComp);
  write(kPropMetering, p.MLWeiMode, RemoteFormatToPRMetering);
  write(kPropISO, p.ISO, RemoteFormatToPRISO);
  write(kPropContrast, p.Contrast, RemoteFormatToPRLevel);
  write(kPropColorGain, p.ColorGain, RemoteFormatToPRLevel);
  write(kPropSharpness, p.Sharpness, RemoteFormatToPRLevel);
  write(kPropPhotoEffect, p.PhotoEffect, RemoteFormatToPRPhotoEffect);
  write(kPropBeep, p.Beep, RemoteFormatToPRBeep);
}

// ---------------------------------------------------------------------------
// Zoom, focus and live view.

RemoteZoomCapabilityType TPRSDK::RemoteGetZoomPos() {
  RemoteZoomCapabilityType zoom;
  if (!mCameraDeviceInfo.ZoomSupported) return zoom;
  const PtpDevicePropDesc d = ReadPropDesc(kPropZoom);
  zoom.CurrentZoomPos = static_cast<int32_t>(d.CurrentValue);
  uint32_t maximum = d.RangeMaximum;
  if (d.Form == PtpForm::Enumeration && !d.Values.isEmpty())
    maximum = *std::max_element(d.Values.begin(), d.Values.end());
  // The optical maximum starts at the full range and is lowered by the limit below.
  zoom.MaxZoomPos = zoom.MaxOpticalZoomPos = static_cast<int32_t>(maximum);
  uint8_t limit = 0;
  // The limit is a single byte; a limit of 5 gives an optical maximum of 4.
  ReadChecked(kPropOpticalZoomLimit, sizeof limit, &limit);
  // 255: no limit below the range.
  if (limit != 255) zoom.MaxOpticalZoomPos = limit - 1;
  return zoom;
}

void TPRSDK::RemoteSetZoomPos(int32_t ZoomPos) {
  // Without zoom support the call does nothing, as RemoteGetZoomPos returns defaults.
  if (!mCameraDeviceInfo.ZoomSupported) return;
  PRSDKCheck(Write(kPropZoom, static_cast<uint32_t>(ZoomPos)), QStringLiteral("PR_SetDevicePropValue"));
}

void TPRSDK::RemoteAFLock(bool AFLock) {
  if (AFLock)
    PRSDKCheck(REMOTE_PR(PR_RC_FocusLock)(mCameraHandle), QStringLiteral("PR_RC_FocusLock"));
  else
    PRSDKCheck(REMOTE_PR(PR_RC_FocusUnlock)(mCameraHandle), QStringLiteral("PR_RC_FocusUnlock"));
}

void TPRSDK::RemoteStartViewfinder(prViewFinderCB Viewfindercallback, int32_t InstanceNumber) {
  // The instance number is the context passed back to the viewfinder callback.
  PRSDKCheck(
      REMOTE_PR(PR_RC_StartViewFinder)(mCameraHandle, static_cast<prContext>(InstanceNumber), Viewfindercallback),
      QStringLiteral("PR_RC_StartViewFinder"));
}

// The response is not tested.
void TPRSDK::RemoteStopViewfinder() { REMOTE_PR(PR_RC_TermViewFinder)(mCameraHandle); }

void TPRSDK::RemoteSetViewfinderOutput(RemoteViewFinderOutputType ViewfinderOutput) {
  // 1 LCD, 2 video, 3 off.
  Write(kPropViewfinderOutput, static_cast<uint32_t>(ViewfinderOutput) + 1);
}

void TPRSDK::RemoteActivateViewfinderAuto() {
  // Three calls, one per flag, in order; if one throws, the later flags are not sent.
  for (prUInt32 flag : {1u, 2u, 4u})
    PRSDKCheck(REMOTE_PR(PR_RC_DoAeAfAwb)(mCameraHandle, flag), QStringLiteral("PR_RC_DoAeAfAwb"));
}

}  // namespace remote
