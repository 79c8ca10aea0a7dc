// Reading a small file of the program's own folders that someone else may
// have replaced: only a regular file, never through a link, never waiting on
// a pipe or device, and never more than a cap.
#pragma once

#include <QByteArray>
#include <QString>

namespace idsnap {

enum class RegularRead {
  Read,        // `bytes` holds the file, at most cap + 1 bytes (more: too large)
  Missing,     // nothing under the name
  NotRegular,  // a link, pipe, socket, device or folder in its place: not opened
  Unreadable,  // a regular file that cannot be read now (rights, I/O)
};

struct RegularBytes {
  RegularRead how = RegularRead::Missing;
  QByteArray bytes;
};

// The file at `path` as it is when opened: the one looked at, not one swapped
// in meanwhile.
RegularBytes ReadRegularFile(const QString& path, qint64 cap);

}  // namespace idsnap
