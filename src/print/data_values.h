// Reading the print files' values on the data-file container's
// value-or-default readers, with the checks the sheet needs on top.
#pragma once

#include <QStringView>
#include <cmath>
#include <cstdint>

#include "foundation/project_file.h"

namespace idsnap::print {

// A Single stored widened to double: a value that is no finite Single (NaN,
// infinity, beyond the float range) reads as the default.
inline float ReadSingle(const TProjectFile& file, const TElementDocXML* element, QStringView key, float def) {
  const double v = file.ReadDouble(element, key, def);
  const float f = float(v);
  return std::isfinite(f) ? f : def;
}

// An enumeration's ordinal: one outside lo … hi reads as the default.
template <typename E>
E ReadEnum(const TProjectFile& file, const TElementDocXML* element, QStringView key, E def, E lo, E hi) {
  const int64_t v = file.ReadInteger(element, key, int64_t(def));
  return v < int64_t(lo) || v > int64_t(hi) ? def : E(v);
}

// A 32-bit Integer; a number beyond the range reads as the default.
inline int32_t ReadInt32(const TProjectFile& file, const TElementDocXML* element, QStringView key, int32_t def) {
  const int64_t v = file.ReadInteger(element, key, def);
  return v < INT32_MIN || v > INT32_MAX ? def : int32_t(v);
}

}  // namespace idsnap::print
