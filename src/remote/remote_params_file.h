// The shooting-parameter file: the 32-bit length 48, then the 48-byte
// shooting parameters, little-endian. The main window names it.
#pragma once

#include <QString>

#include "remote/cam_defines.h"

namespace remote {

constexpr int kRemoteParamsFileSize = 4 + kReleaseParametersSize;

// Raises the platform's file error for a file that cannot be opened, and
// ECamException "Camera remote parameters file <name> is of invalid data
// format. Please create a new file." for any other length word or a short
// file. An ordinal beyond its enumeration is read as its NotUsed member.
RemoteReleaseParametersType ReadRemoteParamsFile(const QString& fileName);
RemoteReleaseParametersType RemoteParamsFromBytes(const QByteArray& bytes, const QString& fileName);

// Replaces the file whole (never a half-written one).
void WriteRemoteParamsFile(const QString& fileName, const RemoteReleaseParametersType& params);

}  // namespace remote
