// The camera program's supported-values cache file.
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "remote/supported_param_cache.h"

namespace idsnap::fuzz {

int FuzzSupportedParamCache(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString path = in.Write(QStringLiteral("Tetherio/Canon EOS 5D Mode16"), data, size);
  const auto record = remote::ReadSupportedParamCache(path);
  if (!record) return 0;
  // A record taken holds flags of 0 or 1 only, and writes back as it was read.
  const QByteArray bytes = remote::WriteReleaseAvailParameters(*record);
  for (char flag : bytes)
    if (flag != 0 && flag != 1) Violated("a supported-values flag other than 0 or 1");
  if (bytes != QByteArray(reinterpret_cast<const char*>(data) + 4, remote::kReleaseAvailParametersSize))
    Violated("the record does not write back as it was read");
  return 0;
}

}  // namespace idsnap::fuzz
