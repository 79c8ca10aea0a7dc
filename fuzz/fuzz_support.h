// What every fuzz entry shares: an offscreen Qt application made once, and a
// fresh folder per input that the program's roots (program, data, settings,
// temporary files) point into while the input runs, so an entry reads and
// writes only there.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace idsnap {
class PathsOverride;
}

namespace idsnap::fuzz {

// Once per process, before the first input.
void InitEnvironment(int* argc, char*** argv);

// The input's folder: "<scratch>/input/" made empty, with "program/",
// "appdata/", "config/" and "tmp/" inside it as the program's roots. Removed
// (with the temporary-file manager's folder) when it goes.
class InputFolder {
 public:
  InputFolder();
  ~InputFolder();
  InputFolder(const InputFolder&) = delete;
  InputFolder& operator=(const InputFolder&) = delete;

  // The folder with a trailing "/".
  const QString& Path() const { return path_; }
  // Writes the bytes to Path() + name (sub-folders made) and returns the path.
  QString Write(const QString& name, const uint8_t* data, size_t size) const;
  QString Write(const QString& name, const QByteArray& bytes) const;

 private:
  QString path_;
  std::unique_ptr<PathsOverride> paths_;
};

// The input's bytes (copied: Qt wants its own).
inline QByteArray Bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace idsnap::fuzz
