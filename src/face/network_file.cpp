/*
 * Hands over a network file's bytes only when they match the hash that the provenance file in the
 * same folder records for that file's name. ReadCheckedNetwork splits the path into folder and
 * name and reads the provenance text with ReadRegularFile. It then takes the recorded digest with
 * RecordedSha256, reads the network itself and compares its Sha256Hex against that digest. A
 * failure at any step gives an empty vector.
 */
#include "face/network_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <cerrno>
#include <cstdint>

namespace idsnap::face {

namespace {

constexpr size_t kMaxNetworkBytes = 16 << 20;  // the networks are below 4 MB
constexpr size_t kMaxProvenanceBytes = 64 << 10;

// Lower-case only, as Sha256Hex writes it. A record in upper case stops the digit run short of 64
// and is not taken.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string Sha256Hex(const void* data, size_t size) {
  const QByteArrayView bytes(static_cast<const char*>(data), qsizetype(size));
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string RecordedSha256(const std::string& provenance, const std::string& fileName) {
  const std::string key = "SHA-256 of " + fileName + ":";
  size_t line = 0;
  while (line < provenance.size()) {
    size_t end = provenance.find('\n', line);
    if (end == std::string::npos) end = provenance.size();
    // The key must start the line exactly, with no leading spaces. The first matching line with
    // exactly 64 hex digits wins. For example, "SHA-256 of a.onnx:   " followed by 64 digits has
    // its spaces skipped and the digits returned, while a line with 63 or 65 digits is passed over
    // and the search goes on.
    if (provenance.compare(line, key.size(), key) == 0) {
      size_t at = line + key.size();
      while (at < end && provenance[at] == ' ') ++at;
      size_t stop = at;
      while (stop < end && IsHex(provenance[stop])) ++stop;
      if (stop - at == 64) return provenance.substr(at, 64);
    }
    // On the last line end equals the text's size, so this ends the loop.
    line = end + 1;
  }
  return {};
}

std::optional<std::vector<char>> ReadRegularFile(const std::string& path, size_t maxBytes) {
  // Without O_NONBLOCK opening a FIFO waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<char>> result;
  struct stat st {};
  // A zero-size regular file passes here and yields an empty vector. ReadCheckedNetwork refuses
  // that case itself.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && uint64_t(st.st_size) <= maxBytes) {
    std::vector<char> bytes(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A zero read means the file shrank after fstat. The size test below then returns nothing.
      if (n <= 0) break;
      done += size_t(n);
    }
    if (done == bytes.size()) result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

std::vector<char> ReadCheckedNetwork(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A path with no slash looks for the provenance file relative to the working directory.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::optional<std::vector<char>> provenance =
      ReadRegularFile(folder + kProvenanceFileName, kMaxProvenanceBytes);
  if (!provenance) return {};
  const std::string expected = RecordedSha256(std::string(provenance->begin(), provenance->end()), name);
  if (expected.empty()) return {};
  std::optional<std::vector<char>> bytes = ReadRegularFile(path, kMaxNetworkBytes);
  if (!bytes || bytes->empty() || Sha256Hex(bytes->data(), bytes->size()) != expected) return {};
  return std::move(*bytes);
}

}  // namespace idsnap::face
