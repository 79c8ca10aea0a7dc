// The simulated PR-SDK: the device list, camera objects, connection, the
// event callback and device property values.
#include <cstring>

#include "remote/sdk/pr_api.h"
#include "remote/sdk/sim/backend_common.h"

namespace remote::sim {

namespace {

enum Kind : int { kCameraObject = 1 };

using namespace remote::pr;

World& W() { return TheWorld(); }

// Camera objects are plain numbers in this SDK.
prResponse Usable(World::Call& call, prHandle camera, bool needConnection, Camera** out, int* index) {
  int kind = 0, cameraIndex = -1;
  if (!W().HandleOf(camera, &kind, &cameraIndex) || kind != kCameraObject) return kErrInvalidHandle;
  call.SetCamera(cameraIndex);
  if (call.fault()) return call.fault();
  Camera* c = W().CameraAt(cameraIndex);
  if (!c->connected) return kErrDeviceBusy;
  if (needConnection && !c->sessionOpen) return 0x2003;  // session not open
  *out = c;
  if (index) *index = cameraIndex;
  return 0;
}

void FireEvent(World& world, int camera, prUInt16 code, prUInt32 param) {
  prHandle handle = 0;
  {
    std::lock_guard<std::mutex> lock(world.mutex());
    auto it = world.cameraHandles().find(camera);
    if (it != world.cameraHandles().end()) handle = static_cast<prHandle>(it->second);
  }
  prSetEventCBType record{};
  record.InterruptDataLength = 12 + 2 * 4;  // header and two parameters
  record.ContainerType = 4;                 // an event container
  record.EventCode = code;
  record.Parameters[1] = param;
  FireHandler(world, camera, kFamilyEvent,
              [&](const Handler& h) { reinterpret_cast<prSetEventCB>(h.function)(handle, h.contextWord, &record); });
}

// Value widths of the PTP properties the program uses; others are 32-bit.
int Width(prUInt16 property) {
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

// PTP datasets: little-endian integers, strings as a length byte and UTF-16.
class Dataset {
 public:
  void U8(uint32_t v) { bytes_.append(static_cast<char>(v & 0xFF)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Value(int width, uint32_t v) {
    for (int i = 0; i < width; ++i) U8(v >> (8 * i));
  }
  void String(const QString& text) {
    if (text.isEmpty()) {
      U8(0);
      return;
    }
    U8(static_cast<uint32_t>(text.size() + 1));
    for (QChar c : text) U16(c.unicode());
    U16(0);
  }
  void Codes(const QList<uint16_t>& codes) {
    U32(static_cast<uint32_t>(codes.size()));
    for (uint16_t c : codes) U16(c);
  }
  const QByteArray& bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
};

// Copies a dataset to the caller's buffer, or asks for room.
prResponse Hand(const QByteArray& bytes, prUInt32* bufferSize, void* buffer) {
  if (*bufferSize < static_cast<prUInt32>(bytes.size())) {
    *bufferSize = static_cast<prUInt32>(bytes.size());
    return kErrInsufficientBuffer;
  }
  std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
  *bufferSize = static_cast<prUInt32>(bytes.size());
  return 0;
}

void CopyName(char16_t* to, size_t capacity, const QString& name) {
  const qsizetype n = std::min<qsizetype>(name.size(), static_cast<qsizetype>(capacity) - 1);
  for (qsizetype i = 0; i < n; ++i) to[i] = name[i].unicode();
  to[n] = 0;
}

}  // namespace

World& TheWorld() {
  static World world(Sdk::PR);
  return world;
}

void DeliverScriptEvent(World& world, int camera, const ScriptEvent& event) {
  if (event.kind == ScriptEventKind::Disconnect) {
    {
      std::lock_guard<std::mutex> lock(world.mutex());
      world.Disconnect(camera, [&world, camera] { FireEvent(world, camera, kEventShutdown, 0); });
    }
    world.DeliverPendingInline();
    return;
  }
  FireEvent(world, camera, static_cast<prUInt16>(event.code), event.param);
}

}  // namespace remote::sim

using namespace remote::sim;
using namespace remote::pr;

#define REMOTE_EXPORT extern "C" __attribute__((visibility("default")))

REMOTE_EXPORT prResponse PR_StartSDK() {
  World::Call call(W(), "PR_StartSDK", QString());
  if (call.fault()) return call.Result(call.fault());
  return call.Result(W().Start());
}

REMOTE_EXPORT prResponse PR_FinishSDK() {
  World::Call call(W(), "PR_FinishSDK", QString());
  return call.Result(call.fault());
}

static QList<int> Listed() {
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
  const size_t needed =
      offsetof(prDeviceList, DeviceInfo) + std::max<size_t>(1, listed.size()) * sizeof(prDeviceInfoTable);
  if (*bufferSize < needed) {
    *bufferSize = static_cast<prUInt32>(needed);
    return call.Result(kErrInsufficientBuffer);
  }
  std::memset(list, 0, needed);
  list->NumList = static_cast<prUInt32>(listed.size());
  for (int i = 0; i < listed.size(); ++i) {
    prDeviceInfoTable& entry = list->DeviceInfo[i];
    const Camera& c = W().cameras()[listed[i]];
    CopyName(entry.DeviceInternalName, std::size(entry.DeviceInternalName), c.port);
    CopyName(entry.ModelName, std::size(entry.ModelName), c.name);
    entry.ModelID = static_cast<prUInt32>(listed[i] + 1);
  }
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_CreateCameraObject(const prDeviceInfoTable* device, prHandle* camera) {
  World::Call call(W(), "PR_CreateCameraObject", Ptr(device));
  if (call.fault()) return call.Result(call.fault());
  if (!device || !camera) return call.Result(kErrInvalidParameter);
  const int index = static_cast<int>(device->ModelID) - 1;
  Camera* c = W().CameraAt(index);
  if (!c || !c->connected) return call.Result(kErrInvalidParameter);
  call.SetCamera(index);
  if (call.fault()) return call.Result(call.fault());
  const uintptr_t h = W().NewHandle(kCameraObject, index);
  W().cameraHandles()[index] = h;
  *camera = static_cast<prHandle>(h);
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_DestroyCameraObject(prHandle camera) {
  World::Call call(W(), "PR_DestroyCameraObject", Hex(camera));
  int kind = 0, index = -1;
  if (!W().HandleOf(camera, &kind, &index) || kind != kCameraObject) return call.Result(kErrInvalidHandle);
  W().ReleaseHandle(camera);
  W().cameraHandles().erase(index);
  return call.Result(call.fault());
}

REMOTE_EXPORT prResponse PR_ConnectCamera(prHandle camera) {
  World::Call call(W(), "PR_ConnectCamera", Hex(camera));
  Camera* c = nullptr;
  int index = -1;
  if (const prResponse e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  if (c->sessionOpen) return call.Result(0x201E);
  c->sessionOpen = true;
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
  if (W().handlers().count({index, kFamilyEvent})) return call.Result(0x64);  // event callback exists
  W().handlers()[{index, kFamilyEvent}] = Handler{reinterpret_cast<void*>(callback), nullptr, context};
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_ClearEventCallBack(prHandle camera) {
  World::Call call(W(), "PR_ClearEventCallBack", Hex(camera));
  Camera* c = nullptr;
  int index = -1;
  if (const prResponse e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  W().handlers().erase({index, kFamilyEvent});
  return call.Result(0);
}

REMOTE_EXPORT prResponse PR_GetDeviceInfo(prHandle camera, prUInt32* bufferSize, void* buffer) {
  World::Call call(W(), "PR_GetDeviceInfo", Hex(camera));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  if (!bufferSize || !buffer) return call.Result(kErrInvalidParameter);
  Dataset d;
  d.U16(100);         // standard version
  d.U32(0x0000000B);  // vendor extension
  d.U16(100);
  d.String(QStringLiteral("Canon"));
  d.U16(0);  // functional mode
  d.Codes(c->prOperations);
  d.Codes({0x4006, 0xC001, 0xC00A, 0xD001});
  QList<uint16_t> properties;
  for (const auto& [id, p] : c->properties)
    if (id >= 0x5000 && id <= 0xFFFF) properties.append(static_cast<uint16_t>(id));
  d.Codes(properties);
  d.Codes({0x3801});  // capture formats: JPEG
  d.Codes({0x3801});
  d.String(QStringLiteral("Canon Inc."));
  d.String(c->name);
  d.String(QStringLiteral("1-0.0.0"));
  d.String(c->port);
  return call.Result(Hand(d.bytes(), bufferSize, buffer));
}

REMOTE_EXPORT prResponse PR_GetDevicePropDesc(prHandle camera, prUInt16 property, prUInt32* bufferSize, void* buffer) {
  World::Call call(W(), "PR_GetDevicePropDesc", Hex(camera) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  if (!bufferSize || !buffer) return call.Result(kErrInvalidParameter);
  auto it = c->properties.find(property);
  if (it == c->properties.end() || it->second.type == ValueType::String || it->second.type == ValueType::Bytes ||
      it->second.type == ValueType::Time)
    return call.Result(kErrDevicePropNotSupported);
  const Property& p = it->second;
  const int width = Width(property);
  Dataset d;
  d.U16(property);
  d.U16(width == 1 ? 0x0002 : width == 2 ? 0x0004 : 0x0006);  // unsigned 8, 16 or 32 bits
  d.U8(1);                                                    // get and set
  d.Value(width, WordAt(p.value));                            // factory default
  d.Value(width, WordAt(p.value));                            // current
  if (!p.range.isEmpty()) {
    d.U8(1);
    for (int32_t v : p.range) d.Value(width, static_cast<uint32_t>(v));
  } else if (!p.desc.isEmpty()) {
    d.U8(2);
    d.U16(static_cast<uint32_t>(p.desc.size()));
    for (int32_t v : p.desc) d.Value(width, static_cast<uint32_t>(v));
  } else {
    d.U8(0);
  }
  return call.Result(Hand(d.bytes(), bufferSize, buffer));
}

REMOTE_EXPORT prResponse PR_GetDevicePropValue(prHandle camera, prUInt16 property, prUInt32* bufferSize, void* buffer) {
  World::Call call(W(), "PR_GetDevicePropValue", Hex(camera) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const prResponse e = Usable(call, camera, true, &c, nullptr)) return call.Result(e);
  if (!bufferSize || !buffer) return call.Result(kErrInvalidParameter);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrDevicePropNotSupported);
  const Property& p = it->second;
  const QByteArray value = p.type == ValueType::String ? p.value + '\0' : p.value;
  if (p.type == ValueType::String) {
    if (*bufferSize == 0) return call.Result(kErrInsufficientBuffer);
    const auto n = std::min<qsizetype>(value.size(), *bufferSize);
    std::memset(buffer, 0, *bufferSize);
    std::memcpy(buffer, value.constData(), static_cast<size_t>(n));
    static_cast<char*>(buffer)[n - 1] = '\0';
    return call.Result(0);
  }
  // Integers are read at the width the caller asks, from the low bytes.
  if (*bufferSize == 0 || (*bufferSize > 4 && *bufferSize < static_cast<prUInt32>(value.size())))
    return call.Result(kErrInsufficientBuffer);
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
    const qsizetype end = bytes.indexOf('\0');
    p.value = end < 0 ? bytes : bytes.left(end);
    return call.Result(0);
  }
  if (p.type == ValueType::Bytes || p.type == ValueType::Int32Array || p.type == ValueType::Time) {
    p.value = bytes;
    return call.Result(0);
  }
  if (size > 4) return call.Result(kErrInvalidParameter);
  QByteArray word = bytes;
  word.resize(4, '\0');
  const auto value = static_cast<int32_t>(WordAt(word));
  if (!World::Accepts(p, value)) return call.Result(0x201C);  // invalid device property value
  p.value = Word(static_cast<uint32_t>(p.readback.value(value, value)));
  return call.Result(0);
}
