// A write past the process's file-size limit (a shell's "ulimit -f", a
// service's LimitFSIZE) must fail as a full disk's write does: with EFBIG,
// so the whole-file writer keeps the old file and the caller holds what the
// disk did not take. By default the kernel's SIGXFSZ ends the process
// instead, with the data it was writing. Each main calls this right by its
// application object; header-only, as numeric_locale.h.
#pragma once

#include <csignal>

namespace idsnap {

inline void FailWritesPastTheFileSizeLimit() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace idsnap
