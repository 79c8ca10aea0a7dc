// A libFuzzer target: IDSNAP_FUZZ_ENTRY names the entry it runs.
#include "fuzz_support.h"
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  idsnap::fuzz::InitEnvironment(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return idsnap::fuzz::IDSNAP_FUZZ_ENTRY(data, size);
}
