// Reading the face networks before OpenCV sees them: OpenCV's ONNX reader
// trusts its input (one changed byte can crash it), so a network reaches it
// only as a regular file (a FIFO or a device in its place is refused without
// blocking) of bounded size whose SHA-256 is the one the provenance file
// beside it records for its name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace idsnap::face {

// The provenance of the networks, copied beside them by the build.
inline constexpr char kProvenanceFileName[] = "face_model_PROVENANCE";

// SHA-256 of the bytes, as 64 lower-case hex digits.
std::string Sha256Hex(const void* data, size_t size);

// The SHA-256 a provenance text records for a file name, from its line
// "SHA-256 of <name>: <64 hex digits>"; empty when there is none.
std::string RecordedSha256(const std::string& provenance, const std::string& fileName);

// A whole regular file of at most maxBytes; nothing for anything else (a
// FIFO is opened without blocking and refused), a larger file or a failed
// read.
std::optional<std::vector<char>> ReadRegularFile(const std::string& path, size_t maxBytes);

// The network file's bytes when the provenance beside it records their
// SHA-256; empty otherwise.
std::vector<char> ReadCheckedNetwork(const std::string& path);

}  // namespace idsnap::face
