// The version every backend answers the loader, as a Linux library has no
// version block.
#include <cstdint>
#include <cstring>

#ifndef REMOTE_BACKEND_VERSION
#error "each backend names its version"
#endif

extern "C" __attribute__((visibility("default"))) void SdkBackendVersion(uint16_t* version) {
  const uint16_t v[4] = {REMOTE_BACKEND_VERSION};
  if (version) std::memcpy(version, v, sizeof v);
}
