// The simulated CD-SDK: device enumeration, sources, the event callback and
// the release-control faculty.
#include <QFile>
#include <cstring>

#include "remote/sdk/cd_api.h"
#include "remote/sdk/sim/backend_common.h"
#include "remote/sdk/sim/sim_picture.h"

namespace remote::sim {

namespace {

// Kinds of handle the world hands out. Each export checks the kind of the handle it receives and
// answers kErrInvalidHandle for a released handle or one of another kind.
enum Kind : int {
  kDeviceEnum = 1,
  kSource = 2,
  kCallbackRegistration = 3,
  kValueEnum = 4,
  kVolume = 5,
  kVolumeEnum = 6,
  kItemEnum = 7,
  kItem = 8,
  kImage = 9,
  kImageData = 10
};

// The card volume of each camera with an open source.
std::map<int, uintptr_t>& VolumeHandles() {
  // A camera's one volume handle is shared by all its open sources: CDOpenSource retains it, and
  // CDCloseSource releases it and erases the entry once the count reaches zero.
  static std::map<int, uintptr_t> volumes;
  return volumes;
}

using namespace remote::cd;

// Shorthands: the world, and conversions between SDK handles and the world's integer handle keys.
World& W() { return TheWorld(); }
uintptr_t H(const void* ref) { return reinterpret_cast<uintptr_t>(ref); }
cdHandle Ref(uintptr_t h) { return reinterpret_cast<cdHandle>(h); }

// Enumeration position per device-enumeration handle.
std::map<uintptr_t, int>& Positions() {
  // Keyed by enumeration handle; CDStartSDK clears it and CDEnumDeviceRelease erases an entry.
  static std::map<uintptr_t, int> positions;
  return positions;
}

// A value enumeration: its snapshot and position.
struct ValueEnum {
  // A copy of the allowed values taken at reset, so a later change to the property does not alter
  // an enumeration already open.
  QList<int32_t> values;
  int position = 0;
  // width is read only by CDEnumRelCamSettingDataNext; id records which property the values belong
  // to.
  int width = 4;  // bytes of each value (release-camera settings)
  uint32_t id = 0;
};

std::map<uintptr_t, ValueEnum>& ValueEnums() {
  static std::map<uintptr_t, ValueEnum> enums;
  return enums;
}

// Byte widths of the release-camera settings; others are 32-bit.
int RelCamWidth(cdUInt32 setting) {
  // Sizes reads and sets the exact byte count writes must use. For example, 0x08000004 takes 1
  // byte, 0x0800000C takes 2, and an unlisted setting takes 4.
  switch (setting) {
    case 0x08000004:
    case 0x08000008:
    case 0x08000009:
    case 0x0800000A:
    case 0x08000002:
      return 1;
    case 0x0800000C:
    case 0x08000B00:
    case 0x1100:
      return 2;
    default:
      return 4;
  }
}

// The value of a narrow field, sign-extended for signed properties.
int32_t Widen(const Property& p, const QByteArray& bytes) {
  // Pads up to the first four bytes to a full word. An Int32 property whose last given byte has
  // its top bit set is padded with 0xFF; anything else is padded with zeros. Example: the single
  // byte 0xFE becomes FE FF FF FF for an Int32 property and FE 00 00 00 otherwise. No bytes at all
  // become four zeros.
  QByteArray word = bytes.left(4);
  const bool negative = p.type == ValueType::Int32 && !word.isEmpty() && (word.back() & 0x80);
  word.resize(4, negative ? '\xFF' : '\0');
  return static_cast<int32_t>(WordAt(word));
}

cdError Usable(World::Call& call, cdHSource source, Camera** out, int* index) {
  // Checks run in order: the handle must be a live source; the call is then tied to its camera so
  // faults aimed at that camera fire; then the fault itself; then the connection, which gives
  // kErrCommDisconnected after an unplug. out and index are written only when every check passes.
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
  // data is a local copy passed by address with its size of 4, together with the handler's context
  // word.
  FireHandler(world, camera, kFamilyEvent, [&](const Handler& h) {
    reinterpret_cast<cdEventCallbackFunction>(h.function)(eventId, &data, sizeof data, h.contextWord);
  });
}

}  // namespace

World& TheWorld() {
  // The single CD-flavoured world, made on first use; the shared SimControl exports reach it
  // through this function.
  static World world(Sdk::CD);
  return world;
}

void DeliverScriptEvent(World& world, int camera, const ScriptEvent& event) {
  // An unplug changes the world under its lock and queues a connection-disappeared event with
  // closing severity. The queue is delivered after the lock is released, so the callback runs
  // unlocked. Every other script event, whatever its family, goes to the camera's event callback
  // with its code and parameter unchanged.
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

// Besides fault injection, the version record must be present and state this cdVersionInfo's size,
// otherwise kErrInvalidPointer or kErrInvalidLength. Open device enumerations lose their
// positions.
REMOTE_EXPORT cdError CDStartSDK(const cdVersionInfo* version, cdUInt32 option) {
  World::Call call(W(), "CDStartSDK", Ptr(version) + QStringLiteral(", %1").arg(option));
  if (call.fault()) return call.Result(call.fault());
  if (!version) return call.Result(kErrInvalidPointer);
  if (version->Size != sizeof(cdVersionInfo)) return call.Result(kErrInvalidLength);
  Positions().clear();
  return call.Result(W().Start());
}

REMOTE_EXPORT cdError CDFinishSDK() {
  // Fails only on an injected fault, and changes nothing in the world.
  World::Call call(W(), "CDFinishSDK", QString());
  return call.Result(call.fault());
}

REMOTE_EXPORT cdError CDEnumDeviceReset(cdUInt32 kind, cdHEnum* hEnum) {
  World::Call call(W(), "CDEnumDeviceReset", QString::number(kind));
  if (call.fault()) return call.Result(call.fault());
  if (!hEnum) return call.Result(kErrInvalidPointer);
  // Not bound to a camera (-1); the kind argument only goes to the log.
  const uintptr_t h = W().NewHandle(kDeviceEnum, -1);
  Positions()[h] = 0;
  *hEnum = Ref(h);
  return call.Result(0);
}

static QList<int> Listed() {
  // Indices of the cameras currently plugged in, in world order. The list is rebuilt on each call,
  // so count and next see plugs and unplugs made between calls.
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
  // The position indexes the list as it stands now; past its end the answer is 0xF0.
  int& position = Positions()[H(hEnum)];
  if (position >= listed.size()) return call.Result(0xF0);  // enum not applicable: past the end
  const Camera& c = W().cameras()[listed[position++]];
  // The record is zeroed first and each copy leaves the last byte alone, so every text ends in a
  // zero. NameSource and NameInOS both hold the camera's name in Latin-1.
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
  // At most 64 characters of NameInOS are compared, and only against plugged-in cameras. The first
  // camera with that name wins; no match gives 0x80.
  const QString name = QString::fromLatin1(info->NameInOS, static_cast<qsizetype>(strnlen(info->NameInOS, 64)));
  for (int i : Listed()) {
    if (W().cameras()[i].name != name) continue;
    // The fault check runs again once the camera is known, so a fault aimed at this camera fails
    // the open before any handle is made.
    call.SetCamera(i);
    if (call.fault()) return call.Result(call.fault());
    *source = Ref(W().NewHandle(kSource, i));
    // The card, for as long as a source of the camera is open.
    if (auto v = VolumeHandles().find(i); v != VolumeHandles().end() && W().HandleOf(v->second, nullptr, nullptr))
      W().RetainHandle(v->second);
    else
      VolumeHandles()[i] = W().NewHandle(kVolume, i);
    // The session counts as open, and the camera's scenario script starts.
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
  // Resetting the viewfinder run makes frames already scheduled stop at DeliverFrame's run check.
  c->sessionOpen = false;
  c->cdViewfinderRun = 0;
  c->cdReleaseControl = false;
  int camera = -1;
  W().HandleOf(H(source), nullptr, &camera);
  // The volume lives on while another source of the camera still holds it.
  if (auto it = VolumeHandles().find(camera); it != VolumeHandles().end() && W().ReleaseHandle(it->second) <= 0)
    VolumeHandles().erase(it);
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
  // One event handler per camera: registering again replaces the function and context, though each
  // call hands out a new registration handle.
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
  // Any live registration handle is accepted, and the camera's event handler is removed whichever
  // one is given.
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

// The value families: set, get and an enumeration of the listed values.
static cdError FamilyCall(World::Call& call, cdHSource source, cdUInt32 id, Property** out, Camera** camera = nullptr) {
  // Shared by the set, get and enumerate exports of the value families; a property the camera
  // lacks gives 0x07 (not supported).
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return e;
  auto it = c->properties.find(id);
  if (it == c->properties.end()) return 0x07;  // not supported
  *out = &it->second;
  if (camera) *camera = c;
  return 0;
}

static cdError SetValue(const char* name, cdHSource source, cdUInt32 id, cdUInt32 value) {
  World::Call call(W(), name, Ptr(source) + QStringLiteral(", ") + Hex(value));
  Property* p = nullptr;
  if (const cdError e = FamilyCall(call, source, id, &p)) return call.Result(e);
  // World::Accepts decides whether a value is allowed; a refused value gives 0x86 and keeps the
  // old one.
  if (!World::Accepts(*p, static_cast<int32_t>(value))) return call.Result(0x86);  // device invalid parameter
  p->value = Word(value);
  return call.Result(0);
}

static cdError GetValue(const char* name, cdHSource source, cdUInt32 id, cdUInt32* value) {
  World::Call call(W(), name, Ptr(source));
  Property* p = nullptr;
  if (const cdError e = FamilyCall(call, source, id, &p)) return call.Result(e);
  // The pointer is checked only after the source and the property, so a bad source is reported
  // first.
  if (!value) return call.Result(kErrInvalidPointer);
  *value = WordAt(p->value);
  return call.Result(0);
}

static cdError EnumReset(const char* name, cdHSource source, cdUInt32 id, cdHEnum* hEnum,
                         std::map<uint32_t, Property> Camera::*table = &Camera::properties, int width = 4) {
  World::Call call(W(), name, Ptr(source) + QStringLiteral(", ") + Hex(id));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  if (!hEnum) return call.Result(kErrInvalidPointer);
  auto it = (c->*table).find(id);
  // Gives 0x07 when the camera has enumerations switched off, lacks the property, or has no list
  // of allowed values for it.
  if (c->cdEnumerationsOff || it == (c->*table).end() || it->second.desc.isEmpty()) return call.Result(0x07);
  int kind = 0, camera = -1;
  W().HandleOf(reinterpret_cast<uintptr_t>(source), &kind, &camera);
  // The enumeration handle belongs to the source's camera.
  const uintptr_t h = W().NewHandle(kValueEnum, camera);
  ValueEnums()[h] = ValueEnum{it->second.desc, 0, width, id};
  *hEnum = Ref(h);
  return call.Result(0);
}

static ValueEnum* EnumOf(cdHEnum hEnum) {
  int kind = 0;
  // The handle must be live, of the value-enumeration kind, and present in the table.
  if (!W().HandleOf(H(hEnum), &kind, nullptr) || kind != kValueEnum) return nullptr;
  auto it = ValueEnums().find(H(hEnum));
  return it == ValueEnums().end() ? nullptr : &it->second;
}

// The count is the size of the snapshot, not the number of values left.
static cdError EnumCount(const char* name, cdHEnum hEnum, cdUInt32* count) {
  World::Call call(W(), name, Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  ValueEnum* e = EnumOf(hEnum);
  if (!e) return call.Result(kErrInvalidHandle);
  if (!count) return call.Result(kErrInvalidPointer);
  *count = static_cast<cdUInt32>(e->values.size());
  return call.Result(0);
}

static cdError EnumNext(const char* name, cdHEnum hEnum, int32_t* value) {
  World::Call call(W(), name, Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  ValueEnum* e = EnumOf(hEnum);
  if (!e) return call.Result(kErrInvalidHandle);
  if (!value) return call.Result(kErrInvalidPointer);
  // Past the end the answer is 0xF0 and the position stays where it is.
  if (e->position >= e->values.size()) return call.Result(0xF0);  // enum not applicable: past the end
  *value = e->values[e->position++];
  return call.Result(0);
}

static cdError EnumRelease(const char* name, cdHEnum hEnum) {
  World::Call call(W(), name, Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  if (!EnumOf(hEnum)) return call.Result(kErrInvalidHandle);
  W().ReleaseHandle(H(hEnum));
  ValueEnums().erase(H(hEnum));
  return call.Result(0);
}

// Generates the six exports of one value family: set, get, and the reset, next, release and count
// of its enumeration. Each is named after F and works on the property kValue##F.
#define REMOTE_CD_FAMILY(F)                                                                                     \
  REMOTE_EXPORT cdError CDSet##F(cdHSource source, cdUInt32 value) {                                            \
    return SetValue("CDSet" #F, source, kValue##F, value);                                                      \
  }                                                                                                             \
  REMOTE_EXPORT cdError CDGet##F(cdHSource source, cdUInt32* value) {                                           \
    return GetValue("CDGet" #F, source, kValue##F, value);                                                      \
  }                                                                                                             \
  REMOTE_EXPORT cdError CDEnum##F##Reset(cdHSource source, cdHEnum* hEnum) {                                    \
    return EnumReset("CDEnum" #F "Reset", source, kValue##F, hEnum);                                            \
  }                                                                                                             \
  REMOTE_EXPORT cdError CDEnum##F##Next(cdHEnum hEnum, cdUInt32* value) {                                       \
    return EnumNext("CDEnum" #F "Next", hEnum, reinterpret_cast<int32_t*>(value));                              \
  }                                                                                                             \
  REMOTE_EXPORT cdError CDEnum##F##Release(cdHEnum hEnum) { return EnumRelease("CDEnum" #F "Release", hEnum); } \
  REMOTE_EXPORT cdError CDGet##F##Count(cdHEnum hEnum, cdUInt32* count) {                                       \
    return EnumCount("CDGet" #F "Count", hEnum, count);                                                         \
  }

// The families covered by the generic macro; flash and image format have their own exports below.
REMOTE_CD_FAMILY(ShootingMode)
REMOTE_CD_FAMILY(DriveMode)
REMOTE_CD_FAMILY(AvValue)
REMOTE_CD_FAMILY(TvValue)
REMOTE_CD_FAMILY(ExposureComp)
REMOTE_CD_FAMILY(WBSetting)
REMOTE_CD_FAMILY(AFDistanceSetting)

REMOTE_EXPORT cdError CDSetFlashSetting(cdHSource source, cdUInt32 mode, cdUInt32 compensation) {
  // Mode and compensation are two separate properties; a value of 255 leaves that half unchanged.
  World::Call call(W(), "CDSetFlashSetting",
                   Ptr(source) + QStringLiteral(", ") + Hex(mode) + QStringLiteral(", ") + Hex(compensation));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  // 255 leaves that half as it is.
  const std::pair<cdUInt32, cdUInt32> halves[] = {{kValueFlashSetting, mode}, {kValueFlashComp, compensation}};
  // Both halves are checked before either is written, so a refusal leaves both unchanged. Example:
  // mode 255 with compensation 3 skips the mode and writes only the compensation, provided it is
  // listed and accepted.
  for (const auto& [id, value] : halves) {
    if (value == 255) continue;
    auto it = c->properties.find(id);
    if (it == c->properties.end()) return call.Result(0x07);
    if (!World::Accepts(it->second, static_cast<int32_t>(value))) return call.Result(0x86);
  }
  for (const auto& [id, value] : halves)
    if (value != 255) c->properties[id].value = Word(value);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetFlashSetting(cdHSource source, cdUInt32* mode, cdUInt32* compensation) {
  World::Call call(W(), "CDGetFlashSetting", Ptr(source));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  if (!mode || !compensation) return call.Result(kErrInvalidPointer);
  auto m = c->properties.find(kValueFlashSetting);
  auto k = c->properties.find(kValueFlashComp);
  // Both halves must exist; otherwise the answer is 0x07 and the outputs are untouched.
  if (m == c->properties.end() || k == c->properties.end()) return call.Result(0x07);
  *mode = WordAt(m->second.value);
  *compensation = WordAt(k->second.value);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumFlashSettingReset(cdHSource source, cdHEnum* hEnum) {
  // Enumerates only the flash mode; the compensation has no enumeration.
  return EnumReset("CDEnumFlashSettingReset", source, kValueFlashSetting, hEnum);
}
REMOTE_EXPORT cdError CDEnumFlashSettingNext(cdHEnum hEnum, cdUInt32* mode) {
  return EnumNext("CDEnumFlashSettingNext", hEnum, reinterpret_cast<int32_t*>(mode));
}
REMOTE_EXPORT cdError CDEnumFlashSettingRelease(cdHEnum hEnum) {
  return EnumRelease("CDEnumFlashSettingRelease", hEnum);
}
REMOTE_EXPORT cdError CDGetFlashSettingCount(cdHEnum hEnum, cdUInt32* count) {
  return EnumCount("CDGetFlashSettingCount", hEnum, count);
}

// Image format values are quality << 16 | size.
REMOTE_EXPORT cdError CDSetImageFormatAttribute(cdHSource source, cdUInt32 quality, cdUInt32 size) {
  // Quality goes in the high half and size in the low: quality 2 with size 1 stores 0x00020001.
  // Bits of quality above the 16th are lost.
  return SetValue("CDSetImageFormatAttribute", source, kValueImageFormatAttribute, quality << 16 | (size & 0xFFFF));
}
REMOTE_EXPORT cdError CDGetImageFormatAttribute(cdHSource source, cdUInt32* quality, cdUInt32* size) {
  // A null output still goes through GetValue, so the source and fault checks run and are logged
  // before kErrInvalidPointer.
  if (!quality || !size) return GetValue("CDGetImageFormatAttribute", source, kValueImageFormatAttribute, nullptr);
  cdUInt32 value = 0;
  // On an error value stays 0, so both outputs are written as 0 before the error is returned.
  const cdError e = GetValue("CDGetImageFormatAttribute", source, kValueImageFormatAttribute, &value);
  *quality = value >> 16;
  *size = value & 0xFFFF;
  return e;
}
REMOTE_EXPORT cdError CDEnumImageFormatAttributeReset(cdHSource source, cdHEnum* hEnum) {
  return EnumReset("CDEnumImageFormatAttributeReset", source, kValueImageFormatAttribute, hEnum);
}
REMOTE_EXPORT cdError CDEnumImageFormatAttributeNext(cdHEnum hEnum, cdUInt32* quality, cdUInt32* size) {
  int32_t value = 0;
  // With a null output EnumNext receives a null pointer and answers kErrInvalidPointer, so the
  // outputs are written only on success.
  const cdError e = EnumNext("CDEnumImageFormatAttributeNext", hEnum, quality && size ? &value : nullptr);
  if (e == 0) {
    *quality = static_cast<cdUInt32>(value) >> 16;
    *size = static_cast<cdUInt32>(value) & 0xFFFF;
  }
  return e;
}
REMOTE_EXPORT cdError CDEnumImageFormatAttributeRelease(cdHEnum hEnum) {
  return EnumRelease("CDEnumImageFormatAttributeRelease", hEnum);
}
REMOTE_EXPORT cdError CDGetImageFormatAttributeCount(cdHEnum hEnum, cdUInt32* count) {
  return EnumCount("CDGetImageFormatAttributeCount", hEnum, count);
}

// Device properties: owner name, date and time, battery, and the like.
REMOTE_EXPORT cdError CDEnumDevicePropertyReset(cdHSource source, cdUInt32 option, cdHEnum* hEnum) {
  // Lists property ids, not values: those below kValueShootingMode, in the map's ascending order.
  // option only goes to the log.
  World::Call call(W(), "CDEnumDevicePropertyReset", Ptr(source) + QStringLiteral(", %1").arg(option));
  Camera* c = nullptr;
  int camera = -1;
  if (const cdError e = Usable(call, source, &c, &camera)) return call.Result(e);
  if (!hEnum) return call.Result(kErrInvalidPointer);
  ValueEnum e;
  for (const auto& [id, p] : c->properties)
    if (id < kValueShootingMode) e.values.append(static_cast<int32_t>(id));
  const uintptr_t h = W().NewHandle(kValueEnum, camera);
  ValueEnums()[h] = e;
  *hEnum = Ref(h);
  return call.Result(0);
}

// Texts count their terminating zero, so "Owner" is 6 bytes. Other types use fixedSize when it is
// set, else the stored byte count.
static uint32_t DeviceDataSize(const Property& p) {
  if (p.type == ValueType::String) return static_cast<uint32_t>(p.value.size() + 1);
  return p.fixedSize ? p.fixedSize : static_cast<uint32_t>(p.value.size());
}

REMOTE_EXPORT cdError CDEnumDevicePropertyNext(cdHEnum hEnum, cdDevicePropertyStruct* property) {
  World::Call call(W(), "CDEnumDevicePropertyNext", Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  ValueEnum* e = EnumOf(hEnum);
  if (!e) return call.Result(kErrInvalidHandle);
  if (!property) return call.Result(kErrInvalidPointer);
  if (e->position >= e->values.size()) return call.Result(0xF0);
  int camera = -1;
  W().HandleOf(H(hEnum), nullptr, &camera);
  // The id comes from the snapshot, which then advances. DataSize is measured on the camera's
  // current property, and every property reports Access 1.
  const auto id = static_cast<uint32_t>(e->values[e->position++]);
  property->DevPropID = id;
  property->DataSize = DeviceDataSize(W().CameraAt(camera)->properties[id]);
  property->Access = 1;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetDevicePropertyCount(cdHEnum hEnum, cdUInt32* count) {
  return EnumCount("CDGetDevicePropertyCount", hEnum, count);
}
REMOTE_EXPORT cdError CDEnumDevicePropertyRelease(cdHEnum hEnum) {
  return EnumRelease("CDEnumDevicePropertyRelease", hEnum);
}

// Reads a property into the caller's buffer of *size bytes; texts are cut to fit.
static cdError ReadInto(const Property& p, cdUInt32* size, void* buffer, int width) {
  // A text fills the whole buffer with zeros and copies as much as fits before the last byte:
  // "ABCDEFG" into 4 bytes gives "ABC" and *size 4. Other types need width bytes, or the
  // property's data size when width is 0. The stored bytes are zero-padded or cut to that length,
  // and a smaller *size gives kErrInvalidLength without reporting the size needed.
  if (!size || !buffer) return kErrInvalidPointer;
  if (p.type == ValueType::String) {
    if (*size == 0) return kErrInvalidLength;
    const auto n = std::min<qsizetype>(p.value.size(), static_cast<qsizetype>(*size) - 1);
    std::memset(buffer, 0, *size);
    std::memcpy(buffer, p.value.constData(), static_cast<size_t>(n));
    *size = static_cast<cdUInt32>(n + 1);
    return 0;
  }
  const auto needed = static_cast<cdUInt32>(width > 0 ? width : DeviceDataSize(p));
  if (*size < needed) return kErrInvalidLength;
  QByteArray bytes = p.value;
  bytes.resize(needed, '\0');
  std::memcpy(buffer, bytes.constData(), needed);
  *size = needed;
  return 0;
}

// Writes size bytes into a property; numbers must come at their width.
static cdError WriteFrom(Property& p, cdUInt32 size, const void* buffer, int width) {
  // A text keeps the bytes up to its first zero. Byte, array and time types must come at exactly
  // their data size. Numbers must be width bytes; they are widened to a word, checked by
  // World::Accepts (0x86 if refused), and stored as four bytes.
  if (!buffer) return kErrInvalidPointer;
  const QByteArray bytes(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
  if (p.type == ValueType::String) {
    if (size == 0) return kErrInvalidLength;
    const qsizetype end = bytes.indexOf('\0');
    p.value = end < 0 ? bytes : bytes.left(end);
    return 0;
  }
  if (p.type == ValueType::Bytes || p.type == ValueType::Int32Array || p.type == ValueType::Time) {
    if (size != DeviceDataSize(p)) return kErrInvalidLength;
    p.value = bytes;
    return 0;
  }
  if (static_cast<int>(size) != width) return kErrInvalidLength;
  const int32_t value = Widen(p, bytes);
  if (!World::Accepts(p, value)) return 0x86;
  p.value = Word(static_cast<uint32_t>(value));
  return 0;
}

REMOTE_EXPORT cdError CDGetDevicePropertyData(cdHSource source, cdUInt32 property, cdUInt32* size, void* buffer,
                                              cdUInt32 option) {
  World::Call call(W(), "CDGetDevicePropertyData", Ptr(source) + QStringLiteral(", ") + Hex(property));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  auto it = c->properties.find(property);
  // Only device properties (ids below kValueShootingMode) are served here; value families and
  // unknown ids give 0x50. A width of 0 sizes the read by the property's own data size; option
  // only goes to the log.
  if (it == c->properties.end() || property >= kValueShootingMode) return call.Result(0x50);
  return call.Result(ReadInto(it->second, size, buffer, 0));
}

REMOTE_EXPORT cdError CDSetDevicePropertyData(cdHSource source, cdUInt32 property, cdUInt32* size, const void* buffer) {
  World::Call call(W(), "CDSetDevicePropertyData",
                   Ptr(source) + QStringLiteral(", ") + Hex(property) + QStringLiteral(", %1").arg(size ? *size : 0));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  if (!size) return call.Result(kErrInvalidPointer);
  auto it = c->properties.find(property);
  if (it == c->properties.end() || property >= kValueShootingMode) return call.Result(0x50);
  // The width passed is the caller's own *size, so for numbers the width check passes and Widen
  // reads at most the first four bytes; *size is left unchanged.
  return call.Result(WriteFrom(it->second, *size, buffer, static_cast<int>(*size)));
}

REMOTE_EXPORT cdError CDGetRelCamSettingData(cdHSource source, cdUInt32 setting, cdUInt32* size, void* buffer) {
  World::Call call(W(), "CDGetRelCamSettingData", Ptr(source) + QStringLiteral(", ") + Hex(setting));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  // Release-camera settings live in their own table, separate from the properties.
  auto it = c->cdRelCamSettings.find(setting);
  if (it == c->cdRelCamSettings.end()) return call.Result(0x07);
  return call.Result(ReadInto(it->second, size, buffer, RelCamWidth(setting)));
}

REMOTE_EXPORT cdError CDSetRelCamSettingData(cdHSource source, cdUInt32 setting, cdUInt32 size, const void* buffer) {
  World::Call call(W(), "CDSetRelCamSettingData",
                   Ptr(source) + QStringLiteral(", ") + Hex(setting) + QStringLiteral(", %1").arg(size));
  Camera* c = nullptr;
  if (const cdError e = Usable(call, source, &c, nullptr)) return call.Result(e);
  auto it = c->cdRelCamSettings.find(setting);
  if (it == c->cdRelCamSettings.end()) return call.Result(0x07);
  // Numbers must come at the setting's width: for 0x08000004, 1 byte is accepted and 4 bytes give
  // kErrInvalidLength.
  return call.Result(WriteFrom(it->second, size, buffer, RelCamWidth(setting)));
}

REMOTE_EXPORT cdError CDEnumRelCamSettingDataReset(cdHSource source, cdUInt32 setting, cdHEnum* hEnum) {
  return EnumReset("CDEnumRelCamSettingDataReset", source, setting, hEnum, &Camera::cdRelCamSettings,
                   RelCamWidth(setting));
}

REMOTE_EXPORT cdError CDGetRelCamSettingDataCount(cdHEnum hEnum, cdUInt32* count) {
  return EnumCount("CDGetRelCamSettingDataCount", hEnum, count);
}

REMOTE_EXPORT cdError CDEnumRelCamSettingDataNext(cdHEnum hEnum, cdUInt32 size, void* buffer) {
  World::Call call(W(), "CDEnumRelCamSettingDataNext", Ptr(hEnum) + QStringLiteral(", %1").arg(size));
  if (call.fault()) return call.Result(call.fault());
  ValueEnum* e = EnumOf(hEnum);
  if (!e) return call.Result(kErrInvalidHandle);
  if (!buffer) return call.Result(kErrInvalidPointer);
  // The buffer must hold at least the setting's width; that many bytes from the start of the
  // value's 4-byte word are copied.
  if (static_cast<int>(size) < e->width) return call.Result(kErrInvalidLength);
  if (e->position >= e->values.size()) return call.Result(0xF0);
  const QByteArray word = Word(static_cast<uint32_t>(e->values[e->position++]));
  std::memcpy(buffer, word.constData(), static_cast<size_t>(e->width));
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumRelCamSettingDataRelease(cdHEnum hEnum) {
  return EnumRelease("CDEnumRelCamSettingDataRelease", hEnum);
}

// ---------------------------------------------------------------------------
// Release control, viewfinder, zoom and the card.

namespace remote::sim {
namespace {

// Handler families of their own, distinct from the shared 0..3, so release and viewfinder
// callbacks get separate slots in the same handler table.
constexpr int kFamilyRelease = 10, kFamilyViewfinder = 11;
constexpr cdError kErrNotReleaseControl = 0x8B, kErrNoData = 0x8C, kErrInvalidParameter = 0x86, kErrFileOpen = 0x23,
                  kErrFileWrite = 0x28, kErrEnumEnd = 0xF0, kErrNotFound = 0x80;

// A volume, item or image handle's camera, usable and of the wanted kind.
cdError UsableOf(World::Call& call, cdHandle handle, int wanted, Camera** out, int* index = nullptr) {
  // Like Usable, but for a handle of the wanted kind (volume, enumeration, item, image or image
  // data), and it also refuses a camera the world no longer has.
  int kind = 0, camera = -1;
  if (!W().HandleOf(H(handle), &kind, &camera) || kind != wanted) return kErrInvalidHandle;
  call.SetCamera(camera);
  if (call.fault()) return call.fault();
  Camera* c = W().CameraAt(camera);
  if (!c || !c->connected) return kErrCommDisconnected;
  *out = c;
  if (index) *index = camera;
  return 0;
}

struct ItemEnum {
  // The card's names as they were at reset, the position, and every item handle handed out, which
  // CDEnumImageItemRelease takes back.
  QStringList names;
  int position = 0;
  std::vector<uintptr_t> items;
};
std::map<uintptr_t, ItemEnum>& ItemEnums() {
  static std::map<uintptr_t, ItemEnum> enums;
  return enums;
}
std::map<uintptr_t, int>& VolumeEnumPositions() {
  // Each volume enumeration yields the camera's volume at most once.
  static std::map<uintptr_t, int> positions;
  return positions;
}
// Item, image and image-data handles name a card file.
std::map<uintptr_t, QString>& ItemNames() {
  // Item handles map to their card file's name; image and image-data handles keep the name in
  // their own tables.
  static std::map<uintptr_t, QString> names;
  return names;
}
struct OpenedImage {
  // The image-data handles made from this image, released when it is closed.
  QString name;
  std::vector<uintptr_t> data;
};
std::map<uintptr_t, OpenedImage>& Images() {
  static std::map<uintptr_t, OpenedImage> images;
  return images;
}
std::map<uintptr_t, std::pair<QString, bool>>& ImageData() {  // name, thumbnail
  // The name, and whether the thumbnail (true) or the full picture is wanted.
  static std::map<uintptr_t, std::pair<QString, bool>> data;
  return data;
}

QByteArray CardBytes(const Camera& c, const QString& name) {
  // A stored card file is returned as is; otherwise a picture is generated, numbered by the four
  // characters after the prefix ("IMG_0012.JPG" gives 12).
  if (auto it = c.cardFiles.find(name); it != c.cardFiles.end()) return *it;
  return ShotPicture(c.pictureBytes, c.pictureWidth, c.pictureHeight, name.mid(4, 4).toInt(), QStringLiteral("CARD"));
}

// A generated 160 × 120 JPEG drawn from the name, not from the stored picture.
QByteArray Thumbnail(const QString& name) { return TestCardJpeg(160, 120, name); }

cdError WriteMedium(const cdStgMedium* medium, const QByteArray& bytes) {
  // Only a file medium with a name is accepted; an existing file is truncated.
  if (!medium || !medium->FileName) return kErrInvalidPointer;
  if (medium->Type != kMediumFile) return kErrInvalidParameter;
  QFile file(QFile::decodeName(medium->FileName));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return kErrFileOpen;
  // Flushed, so a full disk answers here rather than vanishing at close.
  if (file.write(bytes) != bytes.size() || !file.flush()) return kErrFileWrite;
  return 0;
}

// Progress 50 and 100 after the call.
void RaiseProgress(int camera, cdProgressCallbackFunction progress, cdUInt32 context) {
  // Queued through Raise, so progress reaches the caller after the export returns; a null callback
  // gets nothing.
  if (!progress) return;
  W().Raise(camera, [progress, context] {
    progress(50, context);
    progress(100, context);
  });
}

void FireRelease(World& world, int camera, cdUInt32 eventId, cdUInt32 data) {
  FireHandler(world, camera, kFamilyRelease, [&](const Handler& h) {
    reinterpret_cast<cdReleaseEventCallbackFunction>(h.function)(eventId, &data, sizeof data, h.contextWord);
  });
}

// Declared ahead, since ScheduleFrame and DeliverFrame call each other to keep frames coming.
void DeliverFrame(World& world, int camera, uint64_t run, uint32_t n);

// Called with the world held: the next frame after the camera's interval,
// from the backend's thread.
void ScheduleFrame(World& world, int camera, uint64_t run, uint32_t n) {
  const Camera* c = world.CameraAt(camera);
  // Uses the camera's interval, or 33 ms when the camera is gone, and at least 1 ms, so an
  // interval of 0 or less still spaces frames 1 ms apart.
  const int interval = std::max(c ? c->frameIntervalMs : 33, 1);
  world.Raise(
      camera, [&world, camera, run, n] { DeliverFrame(world, camera, run, n); }, interval);
}

void DeliverFrame(World& world, int camera, uint64_t run, uint32_t n) {
  // Each frame checks again, under the lock, that the camera is plugged in, that the viewfinder
  // run is still the one that scheduled it, and that a viewfinder handler exists; otherwise the
  // chain of frames ends here. The next frame is queued before the lock is released, and the JPEG
  // is built and handed over without the lock.
  Handler handler;
  int width = 320, height = 240;
  {
    std::lock_guard<std::mutex> lock(world.mutex());
    const Camera* c = world.CameraAt(camera);
    if (!c || !c->connected || c->cdViewfinderRun != run) return;
    auto it = world.handlers().find({camera, kFamilyViewfinder});
    if (it == world.handlers().end()) return;
    handler = it->second;
    // A frame width of 0 keeps the default 320 × 240.
    if (c->frameWidth > 0) {
      width = c->frameWidth;
      height = c->frameHeight;
    }
    ScheduleFrame(world, camera, run, n + 1);
  }
  const QByteArray jpeg = LiveViewFrameJpeg(width, height, static_cast<int>(n));
  reinterpret_cast<cdViewfinderCallbackFunction>(handler.function)(jpeg.constData(), static_cast<cdUInt32>(jpeg.size()),
                                                                   handler.contextWord);
}

uint64_t NextViewfinderRun() {
  // Counts from 1, so a run of 0 means the viewfinder is off, and each restart gets a new run that
  // ends the earlier chain.
  static uint64_t run = 0;
  return ++run;
}

// The next picture number: after the highest on the card.
int NextNumber(const Camera& c) {
  // One past both the highest number on the card and the shot counter: a card holding IMG_0005 and
  // IMG_0009 with 7 shots gives 10. After a format, the counter keeps numbers from starting over.
  int highest = 0;
  for (const QString& name : c.card) highest = std::max(highest, name.mid(4, 4).toInt());
  return std::max(highest, c.shots) + 1;
}

}  // namespace
}  // namespace remote::sim

REMOTE_EXPORT cdError CDEnterReleaseControl(cdHSource source, cdReleaseEventCallbackFunction function,
                                            cdUInt32 context) {
  World::Call call(W(), "CDEnterReleaseControl", Ptr(source) + QStringLiteral(", %1").arg(context));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Usable(call, source, &c, &index)) return call.Result(e);
  if (!function) return call.Result(kErrInvalidPointer);
  // Entering again is allowed, and the new release callback replaces any earlier one.
  c->cdReleaseControl = true;
  W().handlers()[{index, kFamilyRelease}] = Handler{reinterpret_cast<void*>(function), nullptr, context};
  return call.Result(0);
}

REMOTE_EXPORT cdError CDExitReleaseControl(cdHSource source) {
  World::Call call(W(), "CDExitReleaseControl", Ptr(source));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Usable(call, source, &c, &index)) return call.Result(e);
  // Leaving stops the viewfinder, drops released data not yet fetched, and removes the release and
  // viewfinder callbacks.
  c->cdReleaseControl = false;
  c->cdViewfinderRun = 0;
  c->cdReleased.clear();
  W().handlers().erase({index, kFamilyRelease});
  W().handlers().erase({index, kFamilyViewfinder});
  return call.Result(0);
}

// A source in release control.
static cdError Releasing(World::Call& call, cdHSource source, Camera** c, int* index = nullptr) {
  // Requires a usable source that is also in release control; otherwise 0x8B.
  if (const cdError e = Usable(call, source, c, index)) return e;
  return (*c)->cdReleaseControl ? 0 : kErrNotReleaseControl;
}

REMOTE_EXPORT cdError CDSelectReleaseDataKind(cdHSource source, cdUInt32 kind) {
  World::Call call(W(), "CDSelectReleaseDataKind", Ptr(source) + QStringLiteral(", %1").arg(kind));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  // Kind bits as CDRelease reads them: 1 thumbnail, 2 picture, 4 or 8 the card. 0 and values above
  // 15 give kErrInvalidParameter.
  if (kind == 0 || kind > 15) return call.Result(kErrInvalidParameter);
  c->cdReleaseKind = kind;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetNumAvailableShot(cdHSource source, cdUInt32* count) {
  World::Call call(W(), "CDGetNumAvailableShot", Ptr(source));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  if (!count) return call.Result(kErrInvalidPointer);
  *count = static_cast<cdUInt32>(std::max<qsizetype>(0, 999 - c->card.size()));
  return call.Result(0);
}

REMOTE_EXPORT cdError CDRelease(cdHSource source, cdUInt32 synchronous, cdProgressCallbackFunction progress,
                                cdUInt32 context, cdUInt32 progressOption, cdUInt32* numData) {
  World::Call call(W(), "CDRelease",
                   Ptr(source) + QStringLiteral(", %1, %2, %3").arg(synchronous).arg(context).arg(progressOption));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Releasing(call, source, &c, &index)) return call.Result(e);
  if (!numData) return call.Result(kErrInvalidPointer);
  // The shot number becomes the shot counter and names the file (10 gives "IMG_0010.JPG").
  // synchronous and progressOption only go to the log.
  const int number = NextNumber(*c);
  c->shots = number;
  const QString name = QStringLiteral("IMG_%1.JPG").arg(number, 4, 10, QLatin1Char('0'));
  const QByteArray picture =
      ShotPicture(c->pictureBytes, c->pictureWidth, c->pictureHeight, number, QStringLiteral("CD"));
  cdUInt32 count = 0;
  // Each selected part is queued for CDGetReleasedData and counted. With kind 3 the thumbnail
  // comes first, then the picture, and nothing goes on the card.
  if (c->cdReleaseKind & 1) {
    c->cdReleased.append({kDataTypeThumbnail, Thumbnail(name)});
    ++count;
  }
  if (c->cdReleaseKind & 2) {
    c->cdReleased.append({kDataTypePicture, picture});
    ++count;
  }
  // Kind bit 4 or 8 also stores the picture on the card under its name.
  if (c->cdReleaseKind & 12) {
    c->card.append(name);
    c->cardFiles.insert(name, picture);
  }
  *numData = count;
  // After the progress, the release-start event is queued, then release-complete carrying the
  // number of parts queued.
  RaiseProgress(index, progress, context);
  World& world = W();
  W().Raise(index, [&world, index, count] {
    FireRelease(world, index, kReleaseEventReleaseStart, 0);
    FireRelease(world, index, kReleaseEventReleaseComplete, count);
  });
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetReleasedData(cdHSource source, cdProgressCallbackFunction progress, cdUInt32 context,
                                        cdUInt32 progressOption, cdReleaseImageInfo* info, cdStgMedium* medium) {
  World::Call call(
      W(), "CDGetReleasedData",
      Ptr(source) + QStringLiteral(", %1, %2, ").arg(context).arg(progressOption) +
          (medium && medium->FileName ? QString::fromLocal8Bit(medium->FileName) : QStringLiteral("null")));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Releasing(call, source, &c, &index)) return call.Result(e);
  if (!info || !medium) return call.Result(kErrInvalidPointer);
  // Parts come out in the order CDRelease queued them; with none left the answer is kErrNoData.
  if (c->cdReleased.isEmpty()) return call.Result(kErrNoData);
  const auto [type, bytes] = c->cdReleased.takeFirst();
  if (const cdError e = WriteMedium(medium, bytes)) return call.Result(e);
  std::memset(info, 0, sizeof *info);
  // SequenceID is the camera's current shot counter; FileName is the medium's name, cut to fit.
  info->SequenceID = static_cast<cdUInt32>(c->shots);
  info->DataType = type;
  info->DataSize = static_cast<cdUInt32>(bytes.size());
  std::strncpy(info->FileName, medium->FileName, sizeof info->FileName - 1);
  RaiseProgress(index, progress, context);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDStartViewfinder(cdHSource source, cdUInt32 format, cdViewfinderCallbackFunction function,
                                        cdUInt32 context) {
  World::Call call(W(), "CDStartViewfinder", Ptr(source) + QStringLiteral(", %1, %2").arg(format).arg(context));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Releasing(call, source, &c, &index)) return call.Result(e);
  // A new run outdates the frames of any earlier start, and the first frame comes after one
  // interval; format only goes to the log.
  if (!function) return call.Result(kErrInvalidPointer);
  W().handlers()[{index, kFamilyViewfinder}] = Handler{reinterpret_cast<void*>(function), nullptr, context};
  c->cdViewfinderRun = NextViewfinderRun();
  ScheduleFrame(W(), index, c->cdViewfinderRun, 0);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDTermViewfinder(cdHSource source) {
  World::Call call(W(), "CDTermViewfinder", Ptr(source));
  Camera* c = nullptr;
  int index = -1;
  // Needs only a usable source, not release control.
  if (const cdError e = Usable(call, source, &c, &index)) return call.Result(e);
  c->cdViewfinderRun = 0;
  W().handlers().erase({index, kFamilyViewfinder});
  return call.Result(0);
}

REMOTE_EXPORT cdError CDSelectViewFinderCameraOutput(cdHSource source, cdUInt32 output) {
  World::Call call(W(), "CDSelectViewFinderCameraOutput", Ptr(source) + QStringLiteral(", %1").arg(output));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  if (output < 1 || output > 3) return call.Result(kErrInvalidParameter);
  c->cdViewfinderOutput = output;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDActViewfinderAutoFunctions(cdHSource source, cdUInt32 functions) {
  World::Call call(W(), "CDActViewfinderAutoFunctions", Ptr(source) + QStringLiteral(", %1").arg(functions));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  return call.Result(c->cdViewfinderRun ? 0 : kErrInvalidParameter);
}

REMOTE_EXPORT cdError CDGetMaximumZoomPos(cdHSource source, cdUInt32* maximum, cdUInt32* maximumOptical) {
  World::Call call(W(), "CDGetMaximumZoomPos", Ptr(source));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  if (!maximum || !maximumOptical) return call.Result(kErrInvalidPointer);
  *maximum = c->cdZoomMax;
  *maximumOptical = c->cdZoomMaxOptical;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetZoomPos(cdHSource source, cdUInt32* position) {
  World::Call call(W(), "CDGetZoomPos", Ptr(source));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  if (!position) return call.Result(kErrInvalidPointer);
  *position = c->cdZoom;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDSetZoomPos(cdHSource source, cdUInt32 position) {
  World::Call call(W(), "CDSetZoomPos", Ptr(source) + QStringLiteral(", %1").arg(position));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  // Positions up to cdZoomMax are accepted.
  if (position > c->cdZoomMax) return call.Result(kErrInvalidParameter);
  c->cdZoom = position;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDAFLock(cdHSource source, cdUInt32 lock) {
  World::Call call(W(), "CDAFLock", Ptr(source) + QStringLiteral(", %1").arg(lock));
  Camera* c = nullptr;
  if (const cdError e = Releasing(call, source, &c)) return call.Result(e);
  c->cdAFLocked = lock != 0;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumVolumeReset(cdHSource source, cdHEnum* hEnum) {
  World::Call call(W(), "CDEnumVolumeReset", Ptr(source));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = Usable(call, source, &c, &index)) return call.Result(e);
  if (!hEnum) return call.Result(kErrInvalidPointer);
  // Starts at position 0; CDEnumVolumeNext yields the volume on the first call only.
  const uintptr_t h = W().NewHandle(kVolumeEnum, index);
  VolumeEnumPositions()[h] = 0;
  *hEnum = Ref(h);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumVolumeNext(cdHEnum hEnum, cdHVolume* volume) {
  World::Call call(W(), "CDEnumVolumeNext", Ptr(hEnum));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = UsableOf(call, hEnum, kVolumeEnum, &c, &index)) return call.Result(e);
  if (!volume) return call.Result(kErrInvalidPointer);
  auto it = VolumeHandles().find(index);
  // The volume comes only on the first call, and only while an open source of the camera holds
  // one; the post-increment makes every later call give 0xF0.
  if (it == VolumeHandles().end() || VolumeEnumPositions()[H(hEnum)]++ > 0) return call.Result(kErrEnumEnd);
  *volume = Ref(it->second);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumVolumeRelease(cdHEnum hEnum) {
  World::Call call(W(), "CDEnumVolumeRelease", Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(hEnum), &kind, nullptr) || kind != kVolumeEnum) return call.Result(kErrInvalidHandle);
  W().ReleaseHandle(H(hEnum));
  VolumeEnumPositions().erase(H(hEnum));
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetVolumeInfo(cdHVolume volume, cdVolumeInfo* info) {
  World::Call call(W(), "CDGetVolumeInfo", Ptr(volume));
  Camera* c = nullptr;
  if (const cdError e = UsableOf(call, volume, kVolume, &c)) return call.Result(e);
  if (!info) return call.Result(kErrInvalidPointer);
  std::memset(info, 0, sizeof *info);
  info->TotalSpace = c->cdVolumeTotal;
  info->FreeSpace = c->cdVolumeFree;
  // The single volume is named "A:" and reports the camera's total and free space.
  std::strncpy(info->Name, "A:", sizeof info->Name - 1);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDFormat(cdHVolume volume) {
  World::Call call(W(), "CDFormat", Ptr(volume));
  Camera* c = nullptr;
  if (const cdError e = UsableOf(call, volume, kVolume, &c)) return call.Result(e);
  // Clears the card's names and stored files; the shot counter stays, so numbering continues.
  c->card.clear();
  c->cardFiles.clear();
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumImageItemReset(cdHVolume volume, cdUInt32 depth, cdUInt32 option, cdHEnum* hEnum) {
  World::Call call(W(), "CDEnumImageItemReset", Ptr(volume) + QStringLiteral(", %1, %2").arg(depth).arg(option));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = UsableOf(call, volume, kVolume, &c, &index)) return call.Result(e);
  if (!hEnum) return call.Result(kErrInvalidPointer);
  const uintptr_t h = W().NewHandle(kItemEnum, index);
  // The enumeration keeps a copy of the card's names, so shots or deletions after the reset do not
  // show in it; depth and option only go to the log.
  ItemEnums()[h] = ItemEnum{c->card, 0, {}};
  *hEnum = Ref(h);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetImageItemCount(cdHEnum hEnum, cdUInt32* count) {
  World::Call call(W(), "CDGetImageItemCount", Ptr(hEnum));
  Camera* c = nullptr;
  if (const cdError e = UsableOf(call, hEnum, kItemEnum, &c)) return call.Result(e);
  if (!count) return call.Result(kErrInvalidPointer);
  *count = static_cast<cdUInt32>(ItemEnums()[H(hEnum)].names.size());
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumImageItemNext(cdHEnum hEnum, cdHItem* item) {
  World::Call call(W(), "CDEnumImageItemNext", Ptr(hEnum));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = UsableOf(call, hEnum, kItemEnum, &c, &index)) return call.Result(e);
  if (!item) return call.Result(kErrInvalidPointer);
  ItemEnum& e = ItemEnums()[H(hEnum)];
  if (e.position >= e.names.size()) return call.Result(kErrEnumEnd);
  // Each call makes a new item handle bound to the next name.
  const uintptr_t h = W().NewHandle(kItem, index);
  ItemNames()[h] = e.names[e.position++];
  e.items.push_back(h);
  *item = Ref(h);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDEnumImageItemRelease(cdHEnum hEnum) {
  World::Call call(W(), "CDEnumImageItemRelease", Ptr(hEnum));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(hEnum), &kind, nullptr) || kind != kItemEnum) return call.Result(kErrInvalidHandle);
  // The items go with their enumeration.
  for (uintptr_t item : ItemEnums()[H(hEnum)].items) {
    W().ReleaseHandle(item);
    ItemNames().erase(item);
  }
  ItemEnums().erase(H(hEnum));
  W().ReleaseHandle(H(hEnum));
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetItemInfo(cdHItem item, cdItemInfo* info) {
  World::Call call(W(), "CDGetItemInfo", Ptr(item));
  Camera* c = nullptr;
  if (const cdError e = UsableOf(call, item, kItem, &c)) return call.Result(e);
  if (!info) return call.Result(kErrInvalidPointer);
  std::memset(info, 0, sizeof *info);
  const QByteArray name = ItemNames()[H(item)].toLatin1();
  std::strncpy(info->Name, name.constData(), sizeof info->Name - 1);
  // Every item reports Type 1.
  info->Type = 1;
  return call.Result(0);
}

REMOTE_EXPORT cdError CDOpenImage(cdHItem item, cdHImage* image) {
  World::Call call(W(), "CDOpenImage", Ptr(item));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = UsableOf(call, item, kItem, &c, &index)) return call.Result(e);
  if (!image) return call.Result(kErrInvalidPointer);
  const QString name = ItemNames()[H(item)];
  // The name must still be on the card, so an item deleted since its enumeration gives 0x80.
  if (!c->card.contains(name)) return call.Result(kErrNotFound);
  const uintptr_t h = W().NewHandle(kImage, index);
  Images()[h] = OpenedImage{name, {}};
  *image = Ref(h);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDCloseImage(cdHImage image) {
  World::Call call(W(), "CDCloseImage", Ptr(image));
  if (call.fault()) return call.Result(call.fault());
  int kind = 0;
  if (!W().HandleOf(H(image), &kind, nullptr) || kind != kImage) return call.Result(kErrInvalidHandle);
  // Image-data handles are released together with their image.
  for (uintptr_t data : Images()[H(image)].data) {
    W().ReleaseHandle(data);
    ImageData().erase(data);
  }
  Images().erase(H(image));
  W().ReleaseHandle(H(image));
  return call.Result(0);
}

// Does not check the card; that waits for CDGetImageData. The handle records the image's name and
// whether the thumbnail is wanted.
static cdError ImagePart(const char* name, cdHImage image, cdHImageData* data, bool thumbnail) {
  World::Call call(W(), name, Ptr(image));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = UsableOf(call, image, kImage, &c, &index)) return call.Result(e);
  if (!data) return call.Result(kErrInvalidPointer);
  const uintptr_t h = W().NewHandle(kImageData, index);
  OpenedImage& opened = Images()[H(image)];
  opened.data.push_back(h);
  ImageData()[h] = {opened.name, thumbnail};
  *data = Ref(h);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDGetThumbnail(cdHImage image, cdHImageData* data) {
  return ImagePart("CDGetThumbnail", image, data, true);
}

REMOTE_EXPORT cdError CDGetPicture(cdHImage image, cdHImageData* data) {
  return ImagePart("CDGetPicture", image, data, false);
}

REMOTE_EXPORT cdError CDGetImageData(cdHImageData data, cdProgressCallbackFunction progress, cdUInt32 context,
                                     cdUInt32 progressOption, cdStgMedium* medium) {
  World::Call call(W(), "CDGetImageData", Ptr(data) + QStringLiteral(", %1, %2").arg(context).arg(progressOption));
  Camera* c = nullptr;
  int index = -1;
  if (const cdError e = UsableOf(call, data, kImageData, &c, &index)) return call.Result(e);
  // The card is checked again, so data of a file deleted after the open gives 0x80; a null medium
  // gives kErrInvalidPointer from WriteMedium.
  const auto [name, thumbnail] = ImageData()[H(data)];
  if (!c->card.contains(name)) return call.Result(kErrNotFound);
  if (const cdError e = WriteMedium(medium, thumbnail ? Thumbnail(name) : CardBytes(*c, name))) return call.Result(e);
  RaiseProgress(index, progress, context);
  return call.Result(0);
}

REMOTE_EXPORT cdError CDDeleteImage(cdHVolume volume, cdHItem item) {
  World::Call call(W(), "CDDeleteImage", Ptr(volume) + QStringLiteral(", ") + Ptr(item));
  Camera* c = nullptr;
  if (const cdError e = UsableOf(call, volume, kVolume, &c)) return call.Result(e);
  int kind = 0;
  // The volume only identifies the camera. The item must be a live item handle, and the first card
  // entry with its name is removed along with its stored bytes.
  if (!W().HandleOf(H(item), &kind, nullptr) || kind != kItem) return call.Result(kErrInvalidHandle);
  const QString name = ItemNames()[H(item)];
  if (!c->card.removeOne(name)) return call.Result(kErrNotFound);
  c->cardFiles.remove(name);
  return call.Result(0);
}

// Test control of this backend: the handles it has handed out and not yet
// taken back.
REMOTE_EXPORT uint32_t SimControlHandleCount() {
  std::lock_guard<std::mutex> lock(W().mutex());
  return static_cast<uint32_t>(W().HandleCount());
}
