// What every simulated backend shares: the test control exports and the delivery of a camera-side event to a registered
// handler.
#pragma once

#include <QString>
#include <functional>

#include "remote/sdk/sim/sim_world.h"

namespace remote::sim {

// Handler families of a camera.
enum Family : int { kFamilyState = 0, kFamilyProperty = 1, kFamilyObject = 2, kFamilyEvent = 3 };

// Calls the handler of (camera, family), if any, without the world held.
void FireHandler(World& world, int camera, int family, const std::function<void(const Handler&)>& call);

// "0x1234"
QString Hex(uint64_t value);
QString Ptr(const void* p);

}  // namespace remote::sim

// The test control every backend exports (C names, resolved by tests only).
extern "C" {
void SdkBackendVersion(uint16_t* version);
uint32_t SimControlReset(const char* scenario);
uint32_t SimControlSetProperty(uint32_t camera, uint32_t property, const void* data, uint32_t size);
uint32_t SimControlGetProperty(uint32_t camera, uint32_t property, void* data, uint32_t* size);
uint32_t SimControlFireEvent(uint32_t camera, uint32_t family, uint32_t code, uint32_t param);
uint32_t SimControlFailCall(const char* function, int32_t nth, uint32_t code);
uint32_t SimControlDisconnect(uint32_t camera);
void SimControlSetThreadedCallbacks(int32_t threaded);
uint32_t SimControlCallLog(char* buffer, uint32_t* size);
}
