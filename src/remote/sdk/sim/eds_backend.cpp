// The simulated EOS SDK: camera list, sessions, device information,
// properties with their value lists, trial writes and readbacks, handlers.
#include <cstring>

#include "remote/sdk/eds_api.h"
#include "remote/sdk/sim/backend_common.h"

namespace remote::sim {

namespace {

enum Kind : int { kCameraList = 1, kCamera = 2, kItem = 3 };

using namespace remote::eds;

World& W() { return TheWorld(); }

uintptr_t H(EdsBaseRef ref) { return reinterpret_cast<uintptr_t>(ref); }
EdsBaseRef Ref(uintptr_t h) { return reinterpret_cast<EdsBaseRef>(h); }

// The camera of a camera reference, or -1.
int CameraOf(EdsBaseRef ref) {
  int kind = 0, camera = -1;
  if (!W().HandleOf(H(ref), &kind, &camera) || kind != kCamera) return -1;
  return camera;
}

// Checks the reference and the camera's link; 0 and the camera when usable.
EdsError Usable(World::Call& call, EdsBaseRef ref, bool needSession, Camera** out, int* index = nullptr) {
  const int camera = CameraOf(ref);
  if (camera < 0) return kErrInvalidHandle;
  call.SetCamera(camera);
  if (call.fault()) return call.fault();
  Camera* c = W().CameraAt(camera);
  if (!c->connected) return kErrCommDisconnected;
  if (needSession && !c->sessionOpen) return kErrSessionNotOpen;
  *out = c;
  if (index) *index = camera;
  return 0;
}

EdsDataType DataType(const Property& p) {
  switch (p.type) {
    case ValueType::String:
      return kDataTypeString;
    case ValueType::Int32:
      return kDataTypeInt32;
    case ValueType::UInt32:
      return kDataTypeUInt32;
    case ValueType::Int32Array:
      return kDataTypeInt32Array;
    case ValueType::Time:
      return kDataTypeTime;
    case ValueType::Bytes:
      return 1;
  }
  return 0;
}

uint32_t Size(const Property& p) {
  if (p.type == ValueType::String) return static_cast<uint32_t>(p.value.size() + 1);
  if (p.type == ValueType::Bytes && p.fixedSize) return p.fixedSize;
  return static_cast<uint32_t>(p.value.size());
}

void RaisePropertyChanged(int camera, EdsPropertyID id) {
  World& w = W();
  w.Raise(camera, [&w, camera, id] {
    FireHandler(w, camera, kFamilyProperty, [&](const Handler& h) {
      reinterpret_cast<EdsPropertyEventHandler>(h.function)(kPropertyEventPropertyChanged, id, 0, h.context);
    });
  });
}

}  // namespace

World& TheWorld() {
  static World world(Sdk::EDS);
  return world;
}

void DeliverScriptEvent(World& world, int camera, const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEventKind::State:
      FireHandler(world, camera, kFamilyState, [&](const Handler& h) {
        reinterpret_cast<EdsStateEventHandler>(h.function)(event.code, event.param, h.context);
      });
      break;
    case ScriptEventKind::Property:
      FireHandler(world, camera, kFamilyProperty, [&](const Handler& h) {
        reinterpret_cast<EdsPropertyEventHandler>(h.function)(event.code, event.param, 0, h.context);
      });
      break;
    case ScriptEventKind::Object:
    case ScriptEventKind::Shutter: {
      // A picture shot at the body: a directory item the handler owns.
      uintptr_t item = 0;
      {
        std::lock_guard<std::mutex> lock(world.mutex());
        item = world.NewHandle(kItem, camera);
      }
      const EdsObjectEvent code =
          event.kind == ScriptEventKind::Shutter ? kObjectEventDirItemRequestTransfer : event.code;
      FireHandler(world, camera, kFamilyObject, [&](const Handler& h) {
        reinterpret_cast<EdsObjectEventHandler>(h.function)(code, Ref(item), h.context);
      });
      break;
    }
    case ScriptEventKind::Disconnect: {
      {
        std::lock_guard<std::mutex> lock(world.mutex());
        world.Disconnect(camera, [&world, camera] {
          FireHandler(world, camera, kFamilyState, [&](const Handler& h) {
            reinterpret_cast<EdsStateEventHandler>(h.function)(kStateEventShutdown, 0, h.context);
          });
        });
      }
      world.DeliverPendingInline();
      break;
    }
  }
}

}  // namespace remote::sim

using namespace remote::sim;
using namespace remote::eds;

#define REMOTE_EXPORT extern "C" __attribute__((visibility("default")))

REMOTE_EXPORT EdsError EdsInitializeSDK() {
  World::Call call(W(), "EdsInitializeSDK", QString());
  if (call.fault()) return call.Result(call.fault());
  return call.Result(W().Start());
}

REMOTE_EXPORT EdsError EdsTerminateSDK() {
  World::Call call(W(), "EdsTerminateSDK", QString());
  if (call.fault()) return call.Result(call.fault());
  for (Camera& c : W().cameras()) c.sessionOpen = false;
  return call.Result(0);
}

REMOTE_EXPORT EdsUInt32 EdsRetain(EdsBaseRef ref) {
  World::Call call(W(), "EdsRetain", Ptr(ref));
  if (!W().HandleOf(H(ref), nullptr, nullptr)) return call.Result(0xFFFFFFFF);
  W().RetainHandle(H(ref));
  return call.Result(1);
}

REMOTE_EXPORT EdsUInt32 EdsRelease(EdsBaseRef ref) {
  World::Call call(W(), "EdsRelease", Ptr(ref));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0, camera = -1;
  if (!W().HandleOf(H(ref), &kind, &camera)) return call.Result(kErrInvalidHandle);
  const int left = W().ReleaseHandle(H(ref));
  if (kind == kCamera && left <= 0) W().cameraHandles().erase(camera);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetCameraList(EdsCameraListRef* list) {
  World::Call call(W(), "EdsGetCameraList", Ptr(list));
  if (call.fault()) return call.Result(call.fault());
  if (!list) return call.Result(kErrInvalidPointer);
  *list = Ref(W().NewHandle(kCameraList, -1));
  return call.Result(0);
}

// The connected cameras, in scenario order: a pulled cable drops a camera.
static QList<int> Listed() {
  QList<int> listed;
  for (int i = 0; i < static_cast<int>(W().cameras().size()); ++i)
    if (W().cameras()[i].connected) listed.append(i);
  return listed;
}

REMOTE_EXPORT EdsError EdsGetChildCount(EdsBaseRef ref, EdsUInt32* count) {
  World::Call call(W(), "EdsGetChildCount", Ptr(ref));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(ref), &kind, nullptr)) return call.Result(kErrInvalidHandle);
  if (!count) return call.Result(kErrInvalidPointer);
  *count = kind == kCameraList ? static_cast<EdsUInt32>(Listed().size()) : 0;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetChildAtIndex(EdsBaseRef ref, EdsInt32 index, EdsBaseRef* child) {
  World::Call call(W(), "EdsGetChildAtIndex", Ptr(ref) + QStringLiteral(", %1").arg(index));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(ref), &kind, nullptr)) return call.Result(kErrInvalidHandle);
  if (!child) return call.Result(kErrInvalidPointer);
  const QList<int> listed = Listed();
  if (kind != kCameraList || index < 0 || index >= listed.size()) return call.Result(kErrInvalidIndex);
  const int camera = listed[index];
  auto& handles = W().cameraHandles();
  auto it = handles.find(camera);
  if (it == handles.end()) {
    it = handles.emplace(camera, W().NewHandle(kCamera, camera)).first;
  } else {
    W().RetainHandle(it->second);
  }
  *child = Ref(it->second);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetDeviceInfo(EdsCameraRef camera, EdsDeviceInfo* info) {
  World::Call call(W(), "EdsGetDeviceInfo", Ptr(camera));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, false, &c)) return call.Result(e);
  if (!info) return call.Result(kErrInvalidPointer);
  std::memset(info, 0, sizeof *info);
  std::strncpy(info->szPortName, c->port.toLatin1().constData(), sizeof info->szPortName - 1);
  std::strncpy(info->szDeviceDescription, c->name.toLatin1().constData(), sizeof info->szDeviceDescription - 1);
  info->deviceSubType = c->subtype;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsOpenSession(EdsCameraRef camera) {
  World::Call call(W(), "EdsOpenSession", Ptr(camera));
  Camera* c = nullptr;
  int index = -1;
  if (const EdsError e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  if (c->sessionOpen) return call.Result(0x201E);  // session already open
  c->sessionOpen = true;
  W().StartScript(index);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsCloseSession(EdsCameraRef camera) {
  World::Call call(W(), "EdsCloseSession", Ptr(camera));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  c->sessionOpen = false;
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetPropertySize(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsDataType* type,
                                          EdsUInt32* size) {
  World::Call call(W(), "EdsGetPropertySize", Ptr(ref) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, ref, true, &c)) return call.Result(e);
  if (!type || !size) return call.Result(kErrInvalidPointer);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  *type = DataType(it->second);
  *size = Size(it->second);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsUInt32 size,
                                          void* data) {
  World::Call call(W(), "EdsGetPropertyData",
                   Ptr(ref) + QStringLiteral(", ") + Hex(property) + QStringLiteral(", %1").arg(size));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, ref, true, &c)) return call.Result(e);
  if (!data) return call.Result(kErrInvalidPointer);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  const Property& p = it->second;
  if (p.type == ValueType::String) {
    if (size == 0) return call.Result(kErrInvalidLength);
    const auto n = std::min<qsizetype>(p.value.size(), static_cast<qsizetype>(size) - 1);
    std::memset(data, 0, size);
    std::memcpy(data, p.value.constData(), static_cast<size_t>(n));
    return call.Result(0);
  }
  if (size < Size(p)) return call.Result(kErrInvalidLength);
  std::memset(data, 0, Size(p));
  std::memcpy(data, p.value.constData(), std::min<size_t>(Size(p), static_cast<size_t>(p.value.size())));
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsSetPropertyData(EdsBaseRef ref, EdsPropertyID property, EdsInt32 param, EdsUInt32 size,
                                          const void* data) {
  World::Call call(
      W(), "EdsSetPropertyData",
      Ptr(ref) + QStringLiteral(", ") + Hex(property) + QStringLiteral(", %1").arg(size) +
          (data && size == 4 ? QStringLiteral(", ") + Hex(*static_cast<const uint32_t*>(data)) : QString()));
  Camera* c = nullptr;
  int index = -1;
  if (const EdsError e = Usable(call, ref, true, &c, &index)) return call.Result(e);
  if (!data) return call.Result(kErrInvalidPointer);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  Property& p = it->second;
  const QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  switch (p.type) {
    case ValueType::String: {
      if (size == 0) return call.Result(kErrInvalidLength);
      const qsizetype end = bytes.indexOf('\0');
      p.value = end < 0 ? bytes : bytes.left(end);
      break;
    }
    case ValueType::UInt32:
    case ValueType::Int32: {
      if (size != 4) return call.Result(kErrInvalidLength);
      const auto value = static_cast<int32_t>(WordAt(bytes));
      if (!World::Accepts(p, value)) return call.Result(0x86);  // device invalid parameter
      p.value = Word(static_cast<uint32_t>(p.readback.value(value, value)));
      break;
    }
    case ValueType::Int32Array:
    case ValueType::Time:
    case ValueType::Bytes:
      if (size != Size(p)) return call.Result(kErrInvalidLength);
      p.value = bytes;
      break;
  }
  RaisePropertyChanged(index, property);
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsGetPropertyDesc(EdsBaseRef ref, EdsPropertyID property, EdsPropertyDesc* desc) {
  World::Call call(W(), "EdsGetPropertyDesc", Ptr(ref) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, ref, true, &c)) return call.Result(e);
  if (!desc) return call.Result(kErrInvalidPointer);
  std::memset(desc, 0, sizeof *desc);
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return call.Result(kErrPropertyUnavailable);
  const QList<int32_t>& list = it->second.desc;
  desc->numElements = static_cast<EdsInt32>(std::min<qsizetype>(list.size(), 128));
  for (int i = 0; i < desc->numElements; ++i) desc->propDesc[i] = list[i];
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsSendCommand(EdsCameraRef camera, EdsCameraCommand command, EdsInt32 param) {
  World::Call call(W(), "EdsSendCommand", Ptr(camera) + QStringLiteral(", %1, %2").arg(command).arg(param));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  return call.Result(command == kCommandExtendShutDownTimer ? 0 : kErrNotSupported);
}

REMOTE_EXPORT EdsError EdsSendStatusCommand(EdsCameraRef camera, EdsCameraStatusCommand command, EdsInt32 param) {
  World::Call call(W(), "EdsSendStatusCommand", Ptr(camera) + QStringLiteral(", %1, %2").arg(command).arg(param));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  return call.Result(command <= kStatusUIUnLock ? 0 : kErrInvalidParameter);
}

REMOTE_EXPORT EdsError EdsSetCapacity(EdsCameraRef camera, EdsCapacity capacity) {
  World::Call call(W(), "EdsSetCapacity",
                   Ptr(camera) + QStringLiteral(", %1, %2, %3")
                                     .arg(capacity.numberOfFreeClusters)
                                     .arg(capacity.bytesPerSector)
                                     .arg(capacity.reset));
  Camera* c = nullptr;
  if (const EdsError e = Usable(call, camera, true, &c)) return call.Result(e);
  return call.Result(capacity.bytesPerSector > 0 ? 0 : kErrInvalidParameter);
}

static EdsError SetHandler(const char* name, EdsCameraRef camera, uint32_t event, uint32_t all, int family,
                           void* function, void* context) {
  World::Call call(W(), name, Ptr(camera) + QStringLiteral(", ") + Hex(event));
  Camera* c = nullptr;
  int index = -1;
  if (const EdsError e = Usable(call, camera, false, &c, &index)) return call.Result(e);
  if (event != all) return call.Result(kErrInvalidParameter);
  W().handlers()[{index, family}] = Handler{function, context, 0};
  return call.Result(0);
}

REMOTE_EXPORT EdsError EdsSetPropertyEventHandler(EdsCameraRef camera, EdsPropertyEvent event,
                                                  EdsPropertyEventHandler handler, void* context) {
  return SetHandler("EdsSetPropertyEventHandler", camera, event, kPropertyEventAll, kFamilyProperty,
                    reinterpret_cast<void*>(handler), context);
}

REMOTE_EXPORT EdsError EdsSetObjectEventHandler(EdsCameraRef camera, EdsObjectEvent event,
                                                EdsObjectEventHandler handler, void* context) {
  return SetHandler("EdsSetObjectEventHandler", camera, event, kObjectEventAll, kFamilyObject,
                    reinterpret_cast<void*>(handler), context);
}

REMOTE_EXPORT EdsError EdsSetCameraStateEventHandler(EdsCameraRef camera, EdsStateEvent event,
                                                     EdsStateEventHandler handler, void* context) {
  return SetHandler("EdsSetCameraStateEventHandler", camera, event, kStateEventAll, kFamilyState,
                    reinterpret_cast<void*>(handler), context);
}

REMOTE_EXPORT EdsError EdsGetEvent() {
  World::Call call(W(), "EdsGetEvent", QString());
  return call.Result(call.fault());
}
