// The simulated PR-SDK: the device list, camera objects, connection, the
// event callback, device property values and their PTP datasets (also broken
// ones, on the scenario's word), release control with shots announced by
// event 0xC009 (the thumbnail, when the transfer mode asks for one) and 0xC008
// (the picture) and fetched in chunks, and live-view frames from its thread.
#include <cstring>

#include "remote/sdk/pr_api.h"
#include "remote/sdk/sim/backend_common.h"
#include "remote/sdk/sim/ptp_writer.h"
#include "remote/sdk/sim/sim_picture.h"

namespace remote::sim {

namespace {

enum Kind : int { kCameraObject = 1 };

using namespace remote::pr;

// Every entry point reaches the single shared simulated world through this accessor, so all
// cameras, handles and handlers live in one object.
World& W() { return TheWorld(); }

// Camera objects are plain numbers in this SDK.
prResponse Usable(World::Call& call, prHandle camera, bool needConnection, Camera** out, int* index) {
  // The checks run in a fixed order: handle kind, then the scenario's injected fault for that
  // camera, then the physical connection, then the session. The first failure decides the result,
  // and *out and *index are written only when every check passes.
  int kind = 0, cameraIndex = -1;
  if (!W().HandleOf(camera, &kind, &cameraIndex) || kind != kCameraObject) return kErrInvalidHandle;
  call.SetCamera(cameraIndex);
  if (call.fault()) return call.fault();
  Camera* c = W().CameraAt(cameraIndex);
  // A camera that has been unplugged in the scenario answers busy, even if a session was left open
  // on it.
  if (!c->connected) return kErrDeviceBusy;
  if (needConnection && !c->sessionOpen) return 0x2003;  // session not open
  *out = c;
  if (index) *index = cameraIndex;
  return 0;
}

// Builds a PTP event record and passes it to the camera's registered event handler. The camera
// object handle is looked up under the world mutex, and the handle stays 0 if no camera object
// currently exists for that camera.
void FireRecord(World& world, int camera, prUInt16 code, prUInt32 param0, prUInt32 param1) {
  prHandle handle = 0;
  {
    std::lock_guard<std::mutex> lock(world.mutex());
    auto it = world.cameraHandles().find(camera);
    if (it != world.cameraHandles().end()) handle = static_cast<prHandle>(it->second);
  }
  prSetEventCBType record{};
  // 12 + 2 * 4 gives an interrupt length of 20 bytes.
  record.InterruptDataLength = 12 + 2 * 4;  // header and two parameters
  record.ContainerType = 4;                 // an event container
  record.EventCode = code;
  record.Parameters[0] = param0;
  record.Parameters[1] = param1;
  FireHandler(world, camera, kFamilyEvent,
              [&](const Handler& h) { reinterpret_cast<prSetEventCB>(h.function)(handle, h.contextWord, &record); });
}

// Plain events carry their parameter in the second slot, with the first set to 0. FireRecord lets
// the release announcements put the object handle in the first slot instead.
void FireEvent(World& world, int camera, prUInt16 code, prUInt32 param) { FireRecord(world, camera, code, 0, param); }

// Value widths of the PTP properties the program uses; others are 32-bit.
int Width(prUInt16 property) {
  // Any property not listed here falls through to the 4-byte default. The result sets both the
  // dataset's declared data type and the width of each value written in it.
  switch (property) {
    case 0xD009:
    case 0xD012:
    case 0xD01C:
    case 0xD01D:
    case 0xD01E:
    case 0xD029:
    case 0xD02A:
    case 0xD040:
    case 0xD041:
    case 0xD002:
      return 2;
    case 0xD006:
    case 0xD007:
    case 0xD008:
    case 0xD00A:
    case 0xD00B:
    case 0xD00C:
    case 0xD00E:
    case 0xD010:
    case 0xD011:
    case 0xD013:
    case 0xD017:
    case 0xD018:
    case 0xD019:
    case 0xD01F:
    case 0xD020:
    case 0xD036:
    case 0xD03D:
      return 1;
    default:
      return 4;
  }
}

// Copies a dataset to the caller's buffer, or asks for room.
prResponse Hand(const QByteArray& bytes, prUInt32* bufferSize, void* buffer) {
  // The usual two-call protocol applies: a short buffer gets back the needed size and
  // kErrInsufficientBuffer, and the caller retries. For example, a 30-byte dataset and a 16-byte
  // buffer set *bufferSize to 30 and copy nothing.
  if (*bufferSize < static_cast<prUInt32>(bytes.size())) {
    *bufferSize = static_cast<prUInt32>(bytes.size());
    return kErrInsufficientBuffer;
  }
  std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
  *bufferSize = static_cast<prUInt32>(bytes.size());
  return 0;
}

// Capacity must be at least 1. For example, a 40-character name with capacity 32 copies 31 units
// and writes the terminator at index 31, so the result is always terminated.
void CopyName(char16_t* to, size_t capacity, const QString& name) {
  const qsizetype n = std::min<qsizetype>(name.size(), static_cast<qsizetype>(capacity) - 1);
  for (qsizetype i = 0; i < n; ++i) to[i] = name[i].unicode();
  to[n] = 0;
}

}  // namespace

// As a function-local static, the world is built on first use, and its initialisation is
// thread-safe under C++11 rules.
World& TheWorld() {
  static World world(Sdk::PR);
  return world;
}

// A scripted disconnect updates the world under its mutex and hands over the shutdown event as
// deferred work. That work is delivered inline only after the lock has been released.
void DeliverScriptEvent(World& world, int camera, const ScriptEvent& event) {
  if (event.kind == ScriptEventKind::Disconnect) {
    {
      std::lock_guard<std::mutex> lock(world.mutex());
      world.Disconnect(camera, [&world, camera] { FireEvent(world, camera, kEventShutdown, 0); });
    }
    world.DeliverPendingInline();
    return;
  }
  // Every other script event is fired as-is, with its parameter in the record's second slot.
  FireEvent(world, camera, static_cast<prUInt16>(event.code), event.param);
}

}  // namespace remote::sim

using namespace remote::sim;
using namespace remote::pr;

// C linkage and default visibility let these functions be found by their unmangled names.
#define REMOTE_EXPORT extern "C" __attribute__((visibility("default")))

REMOTE_EXPORT prResponse PR_StartSDK() {
  World::Call call(W(), "PR_StartSDK", QString());
  if (call.fault()) return call.Result(call.fault());
  return call.Result(W().Start());
}

REMOTE_EXPORT prResponse PR_FinishSDK() {
  World::Call call(W(), "PR_FinishSDK", QString());
  // Finishing does no teardown and returns only a fault the scenario injects.
  return call.Result(call.fault());
}

static QList<int> Listed() {
  // Only connected cameras are listed, and their positions in the world's camera list become
  // ModelID - 1.
  QList<int> listed;
  for (int i = 0; i < static_cast<int>(W().cameras().size()); ++i)
    if (W().cameras()[i].connected) listed.append(i);
  return listed;
}

REMOTE_EXPORT prResponse PR_GetDeviceList(prUInt32* bufferSize, prDeviceList* list) {
  World::Call call(W(), "PR_GetDeviceList", bufferSize ? QString::number(*bufferSize) : QStringLiteral("null"));
  if (call.fault()) return call.Result(call.fault());
  if (!bufferSize || !list) return call.Result(kErrInvalidParameter);
  const QList<int> listed = Listed();
  // Room for at least one entry is always required, even when no camera is listed. With three
  // cameras it is the header up to DeviceInfo plus three table entries.
  const size_t needed =
      offsetof(prDeviceList, DeviceInfo) + std::max<size_t>(1, listed.size()) * sizeof(prDeviceInfoTable);
  if (*bufferSize < needed) {
    *bufferSize = static_cast<prUInt32>(needed);
    return call.Result(kErrInsufficientBuffer);
  }
  // The whole needed area is zeroed, so unused name units act as terminators.
  std::memset(list, 0, needed);
  list->NumList = static_cast<prUInt32>(listed.size());
  for (int i = 0; i < listed.size(); ++i) {
    prDeviceInfoTable& entry = list->DeviceInfo[i];
    const Camera& c = W().cameras()[listed[i]];
    CopyName(entry.DeviceInternalName, std::size(entry.DeviceInternalName), c.port);
    CopyName(entry.ModelName, std::size(entry.ModelName), c.name);
    // ModelID is the camera's index plus one, and PR_CreateCameraObject maps it back the same way.
    entry.ModelID = static_cast<prUInt32>(listed[i] + 1);
    // Both list faults are applied inside the per-entry loop, so they take effect only when at
    // least one camera is listed.
    if (c.prDatasetFault == QLatin1String("listHugeCount")) list->NumList = 0x7FFFFFFF;
    // This fills every unit of ModelName with 'X', leaving the name without a terminator.
    if (c.prDatasetFault == QLatin1String("listUnterminatedName"))
      std::fill(std::begin(entry.ModelName), std::end(entry.ModelName), u'X');
  }
  *bufferSize = static_cast<prUInt32>(needed);
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_CreateCameraObject(const prDeviceInfoTable* device, prHandle* camera) {
  World::Call call(W(), "PR_CreateCameraObject", Ptr(device));
  if (call.fault()) return call.Result(call.fault());
  if (!device || !camera) return call.Result(kErrInvalidParameter);
  // A ModelID of 0 gives index -1. Such an index, like any stale one, must be turned away by the
  // null or unconnected check below.
  const int index = static_cast<int>(device->ModelID) - 1;
  Camera* c = W().CameraAt(index);
  if (!c || !c->connected) return call.Result(kErrInvalidParameter);
  call.SetCamera(index);
  if (call.fault()) return call.Result(call.fault());
  const uintptr_t h = W().NewHandle(kCameraObject, index);
  // Only the newest camera object per camera is remembered here. Creating a second one replaces
  // the entry, so events and frames carry the newer handle.
  W().cameraHandles()[index] = h;
  *camera = static_cast<prHandle>(h);
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_DestroyCameraObject(prHandle camera) {
  World::Call call(W(), "PR_DestroyCameraObject", Hex(camera));
  int kind = 0, index = -1;
  if (!W().HandleOf(camera, &kind, &index) || kind != kCameraObject) return call.Result(kErrInvalidHandle);
  // The handle is released and the mapping removed before any injected fault is returned, so a
  // faulted destroy still frees the object.
  W().ReleaseHandle(camera);
  W().cameraHandles().erase(index);
  return call.Result(call.fault());
}

REMOTE_EXPORT prResponse PR_ConnectCamera(prHandle camera) {
  World::Call call(W(), "PR_ConnectCamera", Hex(camera));
  Camera* c = nullptr;
  int index = -1;
  if (const prResponse e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  // A second connect on an open session is refused with 0x201E and does not restart the script.
  if (c->sessionOpen) return call.Result(0x201E);
  c->sessionOpen = true;
  // The camera's scripted events begin only once a session is open.
  W().StartScript(index);
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_DisconnectCamera(prHandle camera) {
  World::Call call(W(), "PR_DisconnectCamera", Hex(camera));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  c->sessionOpen = false;
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_SetEventCallBack(prHandle camera, prContext context, prSetEventCB callback) {
  World::Call call(W(), "PR_SetEventCallBack", Hex(camera) + QStringLiteral(", %1").arg(context));
  Camera* c = nullptr;
  int index = -1;
  if (const prResponse e = Usable(call, camera, true, &c, &index)) return call.Result(e);
  if (!callback) return call.Result(kErrInvalidParameter);
  // Only one event callback is allowed per camera. A second registration fails with 0x64 until
  // PR_ClearEventCallBack removes the first.
  if (W().handlers().count({index, kFamilyEvent})) return call.Result(0x64);  // event callback exists
  W().handlers()[{index, kFamilyEvent}] = Handler{reinterpret_cast<void*>(callback), nullptr, context};
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_ClearEventCallBack(prHandle camera) {
  World::Call call(W(), "PR_ClearEventCallBack", Hex(camera));
  Camera* c = nullptr;
  int index = -1;
  // Clearing needs no open session, and erasing an absent handler does nothing, so clearing twice
  // succeeds.
  if (const prResponse e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  W().handlers().erase({index, kFamilyEvent});
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_GetDeviceInfo(prHandle camera, prUInt32* bufferSize, void* buffer) {
  World::Call call(W(), "PR_GetDeviceInfo", Hex(camera));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  if (!bufferSize || !buffer) return call.Result(kErrInvalidParameter);
  QList<uint16_t> properties;
  // Only keys in the 16-bit range 0x5000–0xFFFF are advertised as device properties.
  for (const auto& [id, p] : c->properties)
    if (id >= 0x5000 && id <= 0xFFFF) properties.append(static_cast<uint16_t>(id));
  QByteArray bytes = PtpDeviceInfoBytes(c->prOperations, properties, c->name, c->port);
  if (c->prDatasetFault == QLatin1String("infoTruncated")) {
    // infoTruncated keeps only the first half of the dataset, rounded down.
    bytes.truncate(bytes.size() / 2);
  } else if (c->prDatasetFault == QLatin1String("infoStringPastEnd")) {
    // The last string (the serial number) claims 200 units and ends the dataset.
    bytes = PtpDeviceInfoBytes(c->prOperations, properties, c->name, QString());
    bytes[bytes.size() - 1] = static_cast<char>(200);
  } else if (c->prDatasetFault == QLatin1String("infoHugeCount")) {
    // The offset works out as 2+4+2+1+2*6+2 = 23, and bytes 23–26 are overwritten with 0xFF.
    const int at = 2 + 4 + 2 + 1 + 2 * 6 + 2;  // the operations' count, after "Canon"
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(0xFF);
  }
  return call.Result(Hand(bytes, bufferSize, buffer));
}

REMOTE_EXPORT prResponse PR_GetDevicePropDesc(prHandle camera, prUInt16 property, prUInt32* bufferSize, void* buffer) {
  World::Call call(W(), "PR_GetDevicePropDesc", Hex(camera) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  if (!bufferSize || !buffer) return call.Result(kErrInvalidParameter);
  auto it = c->properties.find(property);
  // String, byte-array and time properties have no descriptor here, even though
  // PR_GetDevicePropValue can read them.
  if (it == c->properties.end() || it->second.type == ValueType::String || it->second.type == ValueType::Bytes ||
      it->second.type == ValueType::Time)
    return call.Result(kErrDevicePropNotSupported);
  const Property& p = it->second;
  const int width = Width(property);
  const uint32_t current = WordAt(p.value);
  QByteArray bytes;
  if (c->prDatasetFault == QLatin1String("descHugeCount")) {
    // This dataset declares a form byte of 2 and a count of 0xFFFF, but only one value follows.
    bytes = PtpWriter()
                .U16(property)
                .U16(PtpDataType(width))
                .U8(1)
                .Value(width, current)
                .Value(width, current)
                .U8(2)
                .U16(0xFFFF)
                .Value(width, current)
                .bytes();
  } else if (c->prDatasetFault == QLatin1String("descWrongWidth")) {
    // The declared width is swapped: 4-byte properties are described as 2-byte ones, and every
    // other width as 4 bytes.
    bytes = PtpDevicePropDescBytes(property, width == 4 ? 2 : 4, current, p.desc, p.range);
  } else {
    bytes = PtpDevicePropDescBytes(property, width, current, p.desc, p.range);
    // descTruncated drops the final byte of an otherwise well-formed descriptor.
    if (c->prDatasetFault == QLatin1String("descTruncated")) bytes.chop(1);
  }
  return call.Result(Hand(bytes, bufferSize, buffer));
}

REMOTE_EXPORT prResponse PR_GetDevicePropValue(prHandle camera, prUInt16 property, prUInt32* bufferSize, void* buffer) {
  World::Call call(W(), "PR_GetDevicePropValue", Hex(camera) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  if (!bufferSize || !buffer) return call.Result(kErrInvalidParameter);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrDevicePropNotSupported);
  const Property& p = it->second;
  // String values are returned with a terminating NUL appended.
  const QByteArray value = p.type == ValueType::String ? p.value + '\0' : p.value;
  if (p.type == ValueType::String) {
    if (*bufferSize == 0) return call.Result(kErrInsufficientBuffer);
    const auto n = std::min<qsizetype>(value.size(), *bufferSize);
    std::memset(buffer, 0, *bufferSize);
    std::memcpy(buffer, value.constData(), static_cast<size_t>(n));
    // The last copied byte is forced to NUL, so a short buffer still gets a terminated string. For
    // example, "ABC" with a 3-byte buffer yields "AB".
    static_cast<char*>(buffer)[n - 1] = '\0';
    return call.Result(0);
  }
  // Integers are read at the width the caller asks, from the low bytes.
  if (*bufferSize == 0 || (*bufferSize > 4 && *bufferSize < static_cast<prUInt32>(value.size())))
    return call.Result(kErrInsufficientBuffer);
  // The buffer is zeroed first, so a wider buffer gets a zero-filled high part: a 2-byte value
  // read into 4 bytes fills the upper two with zeros. A buffer of 1 to 4 bytes takes however many
  // low bytes fit, while a larger buffer must hold the whole stored value.
  std::memset(buffer, 0, *bufferSize);
  std::memcpy(buffer, value.constData(), std::min<size_t>(*bufferSize, static_cast<size_t>(value.size())));
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_SetDevicePropValue(prHandle camera, prUInt16 property, prUInt32 size, const void* buffer) {
  World::Call call(W(), "PR_SetDevicePropValue",
                   Hex(camera) + QStringLiteral(", ") + Hex(property) + QStringLiteral(", %1").arg(size));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  if (!buffer || size == 0) return call.Result(kErrInvalidParameter);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrDevicePropNotSupported);
  Property& p = it->second;
  const QByteArray bytes(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
  if (p.type == ValueType::String) {
    // Bytes after the first NUL are dropped, and input with no NUL is stored whole.
    const qsizetype end = bytes.indexOf('\0');
    p.value = end < 0 ? bytes : bytes.left(end);
    return call.Result(0);
  }
  // These types are stored exactly as given, with no size or value check.
  if (p.type == ValueType::Bytes || p.type == ValueType::Int32Array || p.type == ValueType::Time) {
    p.value = bytes;
    return call.Result(0);
  }
  // Integer writes of 1 to 4 bytes are padded with zeros to a word. For example, the single byte
  // 0x05 becomes 5 before World::Accepts checks it.
  if (size > 4) return call.Result(kErrInvalidParameter);
  QByteArray word = bytes;
  word.resize(4, '\0');
  const auto value = static_cast<int32_t>(WordAt(word));
  if (!World::Accepts(p, value)) return call.Result(0x201C);  // invalid device property value
  // The readback table may store a different value from the one written. A value with no entry is
  // stored as written.
  p.value = Word(static_cast<uint32_t>(p.readback.value(value, value)));
  return call.Result(0);
}

// ---------------------------------------------------------------------------
// Release control, shots, transfers and live view.

namespace remote::sim {
namespace {

// Release-control calls need an open session and release control started.
prResponse InRelease(World::Call& call, prHandle camera, Camera** out, int* index) {
  // The session and connection checks from Usable run first, so their errors take precedence over
  // 0x2019.
  if (const prResponse e = Usable(call, camera, true, out, index)) return e;
  if (!(*out)->prReleaseControl) return 0x2019;  // device busy: not in release control
  return 0;
}

// One frame to the live-view callback, then the next after the frame interval.
void ViewfinderTick(World& world, int camera) {
  prViewFinderCB callback = nullptr;
  prContext context = 0;
  prHandle handle = 0;
  int width = 0, height = 0;
  uint32_t n = 0;
  {
    // Camera state is read, and the next tick is scheduled, while holding the world mutex.
    // Rendering the frame and calling back happen after the lock is released.
    std::lock_guard<std::mutex> lock(world.mutex());
    Camera* c = world.CameraAt(camera);
    // The frame chain ends as soon as the camera disconnects or its viewfinder callback is
    // cleared. Because the next tick is already scheduled before each callback runs, a stop made
    // during a callback takes effect at the following tick.
    if (!c || !c->connected || !c->prViewfinderCallback) return;
    callback = reinterpret_cast<prViewFinderCB>(c->prViewfinderCallback);
    context = c->prViewfinderContext;
    // A camera with no frame size set gets 320×240 frames.
    width = c->frameWidth > 0 ? c->frameWidth : 320;
    height = c->frameHeight > 0 ? c->frameHeight : 240;
    // The per-camera frame counter rises by one per delivered frame and is passed to the frame
    // generator.
    n = c->evfFrame++;
    auto it = world.cameraHandles().find(camera);
    if (it != world.cameraHandles().end()) handle = static_cast<prHandle>(it->second);
    world.Raise(
        camera, [&world, camera] { ViewfinderTick(world, camera); }, std::max(1, c->frameIntervalMs));
  }
  const QByteArray frame = LiveViewFrameJpeg(width, height, static_cast<int>(n));
  callback(handle, context, static_cast<prUInt32>(frame.size()), frame.constData());
}

}  // namespace
}  // namespace remote::sim

// Starting release control only needs an open session. It sets the flag that InRelease checks.
REMOTE_EXPORT prResponse PR_InitiateReleaseControl(prHandle camera) {
  World::Call call(W(), "PR_InitiateReleaseControl", Hex(camera));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  c->prReleaseControl = true;
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_TerminateReleaseControl(prHandle camera) {
  World::Call call(W(), "PR_TerminateReleaseControl", Hex(camera));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  c->prReleaseControl = false;
  // Leaving release control also clears the viewfinder callback, which stops any running frame
  // chain at its next tick.
  c->prViewfinderCallback = nullptr;
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_RC_Release(prHandle camera) {
  World::Call call(W(), "PR_RC_Release", Hex(camera));
  Camera* c = nullptr;
  int index = -1;
  if (const prResponse e = InRelease(call, camera, &c, &index)) return call.Result(e);
  // Object handles come from a per-camera counter that only increases, so each shot gets a new
  // one.
  const uint32_t object = c->prNextObject++;
  c->shots += 1;
  c->prPictures[object] =
      ShotPicture(c->pictureBytes, c->pictureWidth, c->pictureHeight, c->shots, QStringLiteral("PR"));
  // The capture transfer mode 0xD029: bit 0 (computer) or 2 (card) asks for a thumbnail.
  const auto mode = c->properties.find(0xD029);
  // The 0x5 mask tests bits 0 and 2. For example, mode 4 gives 4 & 5 = 4, so a thumbnail is made,
  // while mode 2 gives 0, so none is made.
  const bool thumbnail = mode != c->properties.end() && (WordAt(mode->second.value) & 0x5) != 0;
  if (thumbnail) c->prThumbnails[object] = TestCardJpeg(160, 120, QStringLiteral("#%1 THUMB").arg(c->shots));
  // The camera announces the thumbnail, then the picture, from its own thread.
  World& world = W();
  // The object and thumbnail flag are captured by value, so the announcements use this shot's
  // values even if another release happens first.
  world.Raise(index, [&world, index, object, thumbnail] {
    if (thumbnail) FireRecord(world, index, kEventThumbnailReady, object, 0);
    FireRecord(world, index, kEventCaptureComplete, object, 0);
  });
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_RC_GetReleasedData(prHandle camera, prObjectHandle object, prUInt16 eventCode,
                                               prUInt32 blockSize, prContext context, prGetFileDataCB callback) {
  // The data are copied out under the call and then sent after the call's scope ends.
  QByteArray picture;
  bool tooLong = false;
  {
    World::Call call(W(), "PR_RC_GetReleasedData",
                     Hex(camera) + QStringLiteral(", ") + Hex(object) + QStringLiteral(", ") + Hex(eventCode) +
                         QStringLiteral(", %1").arg(blockSize));
    Camera* c = nullptr;
    if (const prResponse e = InRelease(call, camera, &c, nullptr)) return call.Result(e);
    if (!callback || blockSize == 0) return call.Result(kErrInvalidParameter);
    // The data kind is the announcing event's code.
    std::map<uint32_t, QByteArray>& kept = eventCode == kEventThumbnailReady ? c->prThumbnails : c->prPictures;
    auto it = kept.find(object);
    if (it == kept.end()) return call.Result(kErrInvalidParameter);
    picture = it->second;
    // Each object can be fetched only once, and a second request for it fails with
    // kErrInvalidParameter.
    kept.erase(it);
    tooLong = c->prDatasetFault == QLatin1String("chunkTooLong");
    // Success is recorded here, because the value returned at the end does not go through the
    // call.
    call.Result(0);
  }
  // The data come in-line, after the call let go of the world, chunk by chunk.
  prProgress progress{};
  const auto total = static_cast<prUInt32>(picture.size());
  // Zero padding of blockSize + 1 bytes keeps every over-long chunk's data inside the buffer.
  if (tooLong) picture.append(QByteArray(static_cast<qsizetype>(blockSize) + 1, '\0'));
  // An empty picture skips the loop entirely, so the percentage division by total never runs with
  // zero. For example, 10000 bytes in blocks of 4096 give chunks at offsets 0, 4096 and 8192 with
  // lengths 4096, 4096 and 1808, reporting 40%, 81% and 100%.
  for (prUInt32 offset = 0; offset < total;) {
    const prUInt32 length = tooLong ? blockSize + 1 : std::min(blockSize, total - offset);
    progress.Offset = offset;
    progress.Length = length;
    progress.Data = reinterpret_cast<const uint8_t*>(picture.constData()) + offset;
    progress.PercentComplete =
        static_cast<prUInt32>(std::min<uint64_t>(100, (uint64_t{offset} + length) * 100 / total));
    callback(camera, object, context, &progress);
    offset += std::min(length, total - offset);
  }
  // A final record with a null data pointer, zero length, offset equal to the total and 100% marks
  // the end of the transfer.
  progress = {};
  progress.Offset = total;
  progress.PercentComplete = 100;
  callback(camera, object, context, &progress);
  return 0;
}

REMOTE_EXPORT prResponse PR_RC_GetNumAvailableShot(prHandle camera, prUInt32* count) {
  World::Call call(W(), "PR_RC_GetNumAvailableShot", Hex(camera));
  Camera* c = nullptr;
  if (const prResponse e = InRelease(call, camera, &c, nullptr)) return call.Result(e);
  if (!count) return call.Result(kErrInvalidParameter);
  *count = static_cast<prUInt32>(std::max(0, 999 - c->shots));
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_RC_StartViewFinder(prHandle camera, prContext context, prViewFinderCB callback) {
  World::Call call(W(), "PR_RC_StartViewFinder", Hex(camera) + QStringLiteral(", %1").arg(context));
  Camera* c = nullptr;
  int index = -1;
  if (const prResponse e = InRelease(call, camera, &c, &index)) return call.Result(e);
  if (!callback) return call.Result(kErrInvalidParameter);
  // A second start only replaces the callback and context. It does not schedule a second tick
  // chain, because only the first start raises a tick.
  const bool running = c->prViewfinderCallback != nullptr;
  c->prViewfinderCallback = reinterpret_cast<void*>(callback);
  c->prViewfinderContext = context;
  World& world = W();
  if (!running)
    world.Raise(
        index, [&world, index] { ViewfinderTick(world, index); }, std::max(1, c->frameIntervalMs));
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_RC_TermViewFinder(prHandle camera) {
  World::Call call(W(), "PR_RC_TermViewFinder", Hex(camera));
  Camera* c = nullptr;
  // Stopping the viewfinder needs only a session, not release control.
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  c->prViewfinderCallback = nullptr;
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_RC_DoAeAfAwb(prHandle camera, prUInt32 resetFlag) {
  World::Call call(W(), "PR_RC_DoAeAfAwb", Hex(camera) + QStringLiteral(", %1").arg(resetFlag));
  Camera* c = nullptr;
  if (const prResponse e = InRelease(call, camera, &c, nullptr)) return call.Result(e);
  // Only the single flags 1, 2 and 4 are accepted. A combination such as 3 is rejected.
  return call.Result(resetFlag == 1 || resetFlag == 2 || resetFlag == 4 ? 0 : kErrInvalidParameter);
}

REMOTE_EXPORT prResponse PR_RC_FocusLock(prHandle camera) {
  World::Call call(W(), "PR_RC_FocusLock", Hex(camera));
  Camera* c = nullptr;
  // Focus lock and unlock change no state and only report whether release control is active.
  return call.Result(InRelease(call, camera, &c, nullptr));
}

REMOTE_EXPORT prResponse PR_RC_FocusUnlock(prHandle camera) {
  World::Call call(W(), "PR_RC_FocusUnlock", Hex(camera));
  Camera* c = nullptr;
  return call.Result(InRelease(call, camera, &c, nullptr));
}

// Test control of this backend only: camera objects made and not yet destroyed.
REMOTE_EXPORT uint32_t SimControlPRCameraObjects() {
  // The count comes from the world's handle table under its mutex, so it covers every camera
  // object that has not been destroyed.
  std::lock_guard<std::mutex> lock(W().mutex());
  return static_cast<uint32_t>(W().LiveHandles(kCameraObject));
}
