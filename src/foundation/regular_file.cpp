#include "foundation/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace idsnap {

RegularBytes ReadRegularFile(const QString& path, qint64 cap) {
  const QByteArray name = QFile::encodeName(path);
  struct stat before {};
  if (::lstat(name.constData(), &before) != 0)
    return {errno == ENOENT ? RegularRead::Missing : RegularRead::Unreadable, {}};
  if (!S_ISREG(before.st_mode)) return {RegularRead::NotRegular, {}};
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {RegularRead::Missing, {}};
    return {errno == ELOOP ? RegularRead::NotRegular : RegularRead::Unreadable, {}};
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
      opened.st_ino != before.st_ino) {
    ::close(fd);
    return {RegularRead::NotRegular, {}};
  }
  QByteArray bytes(qsizetype(std::min<qint64>(opened.st_size, cap) + 1), Qt::Uninitialized);
  qsizetype got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return {RegularRead::Unreadable, {}};
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  bytes.truncate(got);
  return {RegularRead::Read, bytes};
}

}  // namespace idsnap
