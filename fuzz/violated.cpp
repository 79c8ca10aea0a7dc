/*
 * Reports a broken fuzz invariant on stderr, then aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

namespace idsnap::fuzz {

void Violated(const char* what) {
  std::fprintf(stderr, "idsnap fuzz: %s\n", what);
  std::abort();
}

}  // namespace idsnap::fuzz
