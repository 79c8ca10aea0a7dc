// Run-time binding of the three camera SDKs. Each backend is a shared library
// in the camera program's folder, loaded by absolute path (never from the
// search path): the real-camera backend (EOS entry points over libgphoto2)
// beside the program, or, when REMOTE_SIM_SCENARIO is set, the simulated
// backends of its "sim/" sub-folder. Each is checked for its version and bound entry by entry, once per
// process. Failures raise idsnap::Exception: "EInOutError" for a missing,
// wrong-version or unloadable library, "EAssertionFailed" for a missing
// entry point; the SDK then stays unloaded, so no unbound entry is ever
// called and the next call tries again.
#pragma once

#include <QString>

#include "remote/sdk/entry_points.h"

namespace remote {

void LoadCDSDK();
void LoadPRSDK();
void LoadEDSDK();

namespace sdk {

enum class SdkKind { CD, PR, EDS };

// The backend's file name ("libEDSDK.so"), the folder and the full path the loader uses.
QString BackendFileName(SdkKind kind);
QString BackendDir();
QString BackendPath(SdkKind kind);

// True when REMOTE_SIM_SCENARIO is set (even empty): the simulated cameras.
bool SimulatedCameras();

// Whether the kind has a backend at all: real cameras come only through the
// EOS entry points.
bool HasBackend(SdkKind kind);

bool IsLoaded(SdkKind kind);

// The bound address of an entry point; only valid after its loader succeeded.
void* BoundEntry(CDEntry entry);
void* BoundEntry(PREntry entry);
void* BoundEntry(EdsEntry entry);

// What the real-camera backend tells the user about the failure an error
// text reports ("… errorcode 0x000000C1, …"): what happened and what to do,
// in Russian; empty when it has nothing to add.
QString BackendAdviceFor(const QString& errorText);
// The same for an SDK error code.
QString BackendAdvice(uint32_t error);

// Tests only: unloads every SDK and clears the flags.
void ResetLoadersForTests();

}  // namespace sdk
}  // namespace remote

// Calls a bound entry point with the type its prototype declares, e.g.
// REMOTE_EDS(EdsOpenSession)(camera).
#define REMOTE_EDS(name) (reinterpret_cast<decltype(&::name)>(::remote::sdk::BoundEntry(::remote::sdk::EdsEntry::name)))
#define REMOTE_CD(name) (reinterpret_cast<decltype(&::name)>(::remote::sdk::BoundEntry(::remote::sdk::CDEntry::name)))
#define REMOTE_PR(name) (reinterpret_cast<decltype(&::name)>(::remote::sdk::BoundEntry(::remote::sdk::PREntry::name)))
