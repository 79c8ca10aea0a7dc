// The values a camera accepts, kept per camera model and shooting mode so the
// slow probe that changes the camera's settings runs once. The file: magic
// 317 (signed 32-bit, little-endian) and the 340-byte record.
#pragma once

#include <QString>
#include <optional>

#include "remote/cam_defines.h"

namespace remote {

// A format tag, not a length.
int32_t SupportedParamCacheMagic();

// "<folder>/<model> Mode<ordinal>". The model name is kept, except that "/"
// and NUL become "_", so no name writes outside the folder.
QString SupportedParamCacheFileName(const QString& folder, const QString& cameraModelName, int shootingModeOrdinal);

// The record, or none for a missing, short or wrong-magic file or one whose
// flags are not all 0 or 1 (the cache is disposable: the caller probes
// again). Raises Exception("EFOpenError") when the file exists but cannot
// be read.
std::optional<RemoteReleaseAvailParametersType> ReadSupportedParamCache(const QString& fileName);

// Makes the folder chain and writes the file whole. Raises
// Exception("EFCreateError") when that fails.
void WriteSupportedParamCache(const QString& fileName, const RemoteReleaseAvailParametersType& record);

}  // namespace remote
