/*
 * Holds what every simulated backend shares. FireHandler delivers a camera event to the handler
 * registered for a (camera, family) pair. The extern "C" SimControl exports let tests drive the
 * simulated world: reset it to a scenario, write and read properties, fire events, inject call
 * faults, unplug and replug a camera, switch callback threading, and read the call log. Each
 * export works on TheWorld(), which each backend defines, and takes the world's mutex around the
 * state it touches. Results are 0 or SDK-style codes: 0x2 for an unknown camera or bad argument,
 * 0x64 for a buffer that is too small.
 */
#include "remote/sdk/sim/backend_common.h"

#include <cstring>

namespace remote::sim {

void FireHandler(World& world, int camera, int family, const std::function<void(const Handler&)>& call) {
  // The handler is copied under the mutex and called after the lock is released, so a handler that
  // calls back into an export taking the same mutex does not block on itself. A missing or empty
  // handler is skipped.
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(world.mutex());
    auto it = world.handlers().find({camera, family});
    if (it == world.handlers().end() || !it->second.function) return;
    handler = it->second;
  }
  call(handler);
}

// Uppercase digits after a lowercase prefix: 255 gives "0xFF". Ptr prints a null pointer as
// "null".
QString Hex(uint64_t value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper(); }
QString Ptr(const void* p) { return p ? Hex(reinterpret_cast<uintptr_t>(p)) : QStringLiteral("null"); }

}  // namespace remote::sim

using namespace remote::sim;

extern "C" {

__attribute__((visibility("default"))) uint32_t SimControlReset(const char* scenario) {
  return TheWorld().ControlReset(scenario);
}

__attribute__((visibility("default"))) uint32_t SimControlSetProperty(uint32_t camera, uint32_t property,
                                                                      const void* data, uint32_t size) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.mutex());
  Camera* c = w.CameraAt(static_cast<int>(camera));
  // Null data is allowed only with size 0, which stores an empty value.
  if (!c || (!data && size)) return 0x2;
  Property& p = c->properties[property];
  // A property with neither value nor desc, such as one just created by operator[], becomes a
  // bytes property unless it is written as a 4-byte word.
  if (p.value.isEmpty() && p.desc.isEmpty() && size != 4) p.type = ValueType::Bytes;
  p.value = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
  return 0;
}

__attribute__((visibility("default"))) uint32_t SimControlGetProperty(uint32_t camera, uint32_t property, void* data,
                                                                      uint32_t* size) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.mutex());
  Camera* c = w.CameraAt(static_cast<int>(camera));
  if (!c || !size) return 0x2;
  auto it = c->properties.find(property);
  if (it == c->properties.end()) return 0x2;
  const QByteArray& v = it->second.value;
  // Null data asks for the size and answers 0; a buffer that is too small gets the needed size and
  // 0x64.
  if (!data || *size < static_cast<uint32_t>(v.size())) {
    *size = static_cast<uint32_t>(v.size());
    return data ? 0x64 : 0;
  }
  std::memcpy(data, v.constData(), static_cast<size_t>(v.size()));
  *size = static_cast<uint32_t>(v.size());
  return 0;
}

__attribute__((visibility("default"))) uint32_t SimControlFireEvent(uint32_t camera, uint32_t family, uint32_t code,
                                                                    uint32_t param) {
  World& w = TheWorld();
  ScriptEvent e;
  e.code = code;
  e.param = param;
  // Only the state, property and object families can be fired; the event family (3) and any other
  // value give 0x2.
  switch (family) {
    case kFamilyState:
      e.kind = ScriptEventKind::State;
      break;
    case kFamilyProperty:
      e.kind = ScriptEventKind::Property;
      break;
    case kFamilyObject:
      e.kind = ScriptEventKind::Object;
      break;
    default:
      return 0x2;
  }
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    if (!w.CameraAt(static_cast<int>(camera))) return 0x2;
    const int index = static_cast<int>(camera);
    // The delivery is queued with delay 0 while the world is locked, and delivered by
    // DeliverPendingInline once the lock is released, because delivery takes the mutex again.
    w.Raise(
        index, [&w, index, e] { DeliverScriptEvent(w, index, e); }, 0);
  }
  w.DeliverPendingInline();
  return 0;
}

__attribute__((visibility("default"))) uint32_t SimControlFailCall(const char* function, int32_t nth, uint32_t code) {
  if (!function) return 0x2;
  return TheWorld().AddFault(QString::fromLatin1(function), nth, code);
}

__attribute__((visibility("default"))) uint32_t SimControlDisconnect(uint32_t camera) {
  World& w = TheWorld();
  {
    std::lock_guard<std::mutex> lock(w.mutex());
    if (!w.CameraAt(static_cast<int>(camera))) return 0x2;
  }
  // Runs outside the lock, because DeliverScriptEvent locks the world itself for a disconnect.
  ScriptEvent e;
  e.kind = ScriptEventKind::Disconnect;
  DeliverScriptEvent(w, static_cast<int>(camera), e);
  return 0;
}

// The cable plugged back in: the next enumeration lists the camera again,
// its session closed.
__attribute__((visibility("default"))) uint32_t SimControlReconnect(uint32_t camera) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.mutex());
  Camera* c = w.CameraAt(static_cast<int>(camera));
  if (!c) return 0x2;
  c->connected = true;
  c->sessionOpen = false;
  return 0;
}

__attribute__((visibility("default"))) void SimControlSetThreadedCallbacks(int32_t threaded) {
  TheWorld().SetThreaded(threaded != 0);
}

__attribute__((visibility("default"))) uint32_t SimControlCallLog(char* buffer, uint32_t* size) {
  if (!size) return 0x2;
  const QByteArray log = TheWorld().CallLog();
  // One byte more than the log, for the zero QByteArray keeps after its data, which is copied too.
  const auto needed = static_cast<uint32_t>(log.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    return buffer ? 0x64 : 0;
  }
  std::memcpy(buffer, log.constData(), needed);
  *size = needed;
  return 0;
}

}  // extern "C"
