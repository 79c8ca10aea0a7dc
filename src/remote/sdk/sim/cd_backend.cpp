// The simulated CD-SDK: device enumeration, sources, the event callback and
// the release-control faculty.
#include <cstring>

#include "remote/sdk/cd_api.h"
#include "remote/sdk/sim/backend_common.h"

namespace remote::sim {

namespace {

enum Kind : int { kDeviceEnum = 1, kSource = 2, kCallbackRegistration = 3 };

using namespace remote::cd;

World& W() { return TheWorld(); }
uintptr_t H(const void* ref) { return reinterpret_cast<uintptr_t>(ref); }
cdHandle Ref(uintptr_t h) { return reinterpret_cast<cdHandle>(h); }

// Enumeration position per device-enumeration handle.
std::map<uintptr_t, int>& Positions() {
  static std::map<uintptr_t, int> positions;
  return positions;
}

cdError Usable(World::Call& call, cdHSource source, Camera** out, int* index) {
  int kind = 0, camera = -1;
  if (!W().HandleOf(H(source), &kind, &camera) || kind != kSource) return kErrInvalidHandle;
  call.SetCamera(camera);
  if (call.fault()) return call.fault();
  Camera* c = W().CameraAt(camera);
  if (!c->connected) return kErrCommDisconnected;
  *out = c;
  if (index) *index = camera;
  return 0;
}

void FireEvent(World& world, int camera, cdUInt32 eventId, cdUInt32 data) {
  FireHandler(world, camera, kFamilyEvent, [&](const Handler& h) {
    reinterpret_cast<cdEventCallbackFunction>(h.function)(eventId, &data, sizeof data, h.contextWord);
  });
}

}  // namespace

World& TheWorld() {
  static World world(Sdk::CD);
  return world;
}

void DeliverScriptEvent(World& world, int camera, const ScriptEvent& event) {
  if (event.kind == ScriptEventKind::Disconnect) {
    {
      std::lock_guard<std::mutex> lock(world.mutex());
      world.Disconnect(
          camera, [&world, camera] { FireEvent(world, camera, kSeverityClosing | kEventConnectionDisappeared, 0); });
    }
    world.DeliverPendingInline();
    return;
  }
  FireEvent(world, camera, event.code, event.param);
}

}  // namespace remote::sim

using namespace remote::sim;
using namespace remote::cd;

#define REMOTE_EXPORT extern "C" __attribute__((visibility("default")))

REMOTE_EXPORT cdError CDStartSDK(const cdVersionInfo* version, cdUInt32 option) {
  World::Call call(W(), "CDStartSDK", Ptr(version) + QStringLiteral(", %1").arg(option));
  if (call.fault()) return call.Result(call.fault());
  if (!version) return call.Result(kErrInvalidPointer);
  if (version->Size != sizeof(cdVersionInfo)) return call.Result(kErrInvalidLength);
  Positions().clear();
  return call.Result(W().Start());
}

REMOTE_EXPORT cdError CDFinishSDK() {
  World::Call call(W(), "CDFinishSDK", QString());
  return call.Result(call.fault());
}

REMOTE_EXPORT cdError CDEnumDeviceReset(cdUInt32 kind, cdHEnum* hEnum) {
  World::Call call(W(), "CDEnumDeviceReset", QString::number(kind));
  if (call.fault()) return call.Result(call.fault());
  if (!hEnum) return call.Result(kErrInvalidPointer);
  const uintptr_t h = W().NewHandle(kDeviceEnum, -1);
  Positions()[h] = 0;
  *hEnum = Ref(h);
  return call.Result(0);
}

static QList<int> Listed() {
  QList<int> listed;
  for (int i = 0; i < static_cast<int>(W().cameras().size()); ++i)
    if (W().cameras()[i].connected) listed.append(i);
  return listed;
}

REMOTE_EXPORT cdError CDGetDeviceCount(cdHEnum hEnum, cdUInt32* count) {
  World::Call call(W(), "CDGetDeviceCount", Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(hEnum), &kind, nullptr) || kind != kDeviceEnum) return call.Result(kErrInvalidHandle);
  if (!count) return call.Result(kErrInvalidPointer);
  *count = static_cast<cdUInt32>(Listed().size());
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumDeviceNext(cdHEnum hEnum, cdSourceInfo* info) {
  World::Call call(W(), "CDEnumDeviceNext", Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(hEnum), &kind, nullptr) || kind != kDeviceEnum) return call.Result(kErrInvalidHandle);
  if (!info) return call.Result(kErrInvalidPointer);
  const QList<int> listed = Listed();
  int& position = Positions()[H(hEnum)];
  if (position >= listed.size()) return call.Result(0xF0);  // enum not applicable: past the end
  const Camera& c = W().cameras()[listed[position++]];
  std::memset(info, 0, sizeof *info);
  std::strncpy(info->NameSource, c.name.toLatin1().constData(), sizeof info->NameSource - 1);
  std::strncpy(info->NameInOS, c.name.toLatin1().constData(), sizeof info->NameInOS - 1);
  std::strncpy(info->PortDescription, c.port.toLatin1().constData(), sizeof info->PortDescription - 1);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumDeviceRelease(cdHEnum hEnum) {
  World::Call call(W(), "CDEnumDeviceRelease", Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(hEnum), &kind, nullptr) || kind != kDeviceEnum) return call.Result(kErrInvalidHandle);
  W().ReleaseHandle(H(hEnum));
  Positions().erase(H(hEnum));
  return call.Result(0);
}

REMOTE_EXPORT cdError CDOpenSource(const cdSourceInfo* info, cdHSource* source) {
  World::Call call(W(), "CDOpenSource", Ptr(info));
  if (call.fault()) return call.Result(call.fault());
  if (!info || !source) return call.Result(kErrInvalidPointer);
  const QString name = QString::fromLatin1(info->NameInOS, static_cast<qsizetype>(strnlen(info->NameInOS, 64)));
  for (int i : Listed()) {
    if (W().cameras()[i].name != name) continue;
    call.SetCamera(i);
    if (call.fault()) return call.Result(call.fault());
    *source = Ref(W().NewHandle(kSource, i));
    W().cameras()[i].sessionOpen = true;
    W().StartScript(i);
    return call.Result(0);
  }
  return call.Result(0x80);  // device not found
}

REMOTE_EXPORT cdError CDCloseSource(cdHSource source) {
  World::Call call(W(), "CDCloseSource", Ptr(source));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  c->sessionOpen = false;
  W().ReleaseHandle(H(source));
  return call.Result(0);
}

REMOTE_EXPORT cdError CDRegisterEventCallbackFunction(cdHSource source, cdEventCallbackFunction function,
                                                      cdUInt32 context, cdHandle* handle) {
  World::Call call(W(), "CDRegisterEventCallbackFunction", Ptr(source) + QStringLiteral(", %1").arg(context));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Usable(call, source, &c, &index)) return call.Result(e);
  if (!function || !handle) return call.Result(kErrInvalidPointer);
  W().handlers()[{index, kFamilyEvent}] = Handler{reinterpret_cast<void*>(function), nullptr, context};
  *handle = Ref(W().NewHandle(kCallbackRegistration, index));
  return call.Result(0);
}

REMOTE_EXPORT cdError CDUnregisterEventCallbackFunction(cdHSource source, cdHandle handle) {
  World::Call call(W(), "CDUnregisterEventCallbackFunction", Ptr(source) + QStringLiteral(", ") + Ptr(handle));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Usable(call, source, &c, &index)) return call.Result(e);
  int kind = 0;
  if (!W().HandleOf(H(handle), &kind, nullptr) || kind != kCallbackRegistration) return call.Result(kErrInvalidHandle);
  W().ReleaseHandle(H(handle));
  W().handlers().erase({index, kFamilyEvent});
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetReleaseControlFaculty(cdHSource source, cdUInt32* faculty) {
  World::Call call(W(), "CDGetReleaseControlFaculty", Ptr(source));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  if (!faculty) return call.Result(kErrInvalidPointer);
  *faculty = c->cdFaculty;
  return call.Result(0);
}
