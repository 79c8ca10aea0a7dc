// Every entry point of the backend's SDK that the backend does not serve
// answers "Unimplemented" (0x1). Weak, so the served ones replace them.
#include <cstdint>

#include "remote/sdk/entry_points.h"

#define REMOTE_BACKEND_STUB(name) \
  extern "C" __attribute__((weak, visibility("default"))) uint32_t name() { return 1; }
REMOTE_BACKEND_ENTRIES(REMOTE_BACKEND_STUB)
