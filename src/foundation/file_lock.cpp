#include "foundation/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <cstring>

namespace idsnap {

namespace {

// As many bytes as a lock file holds (the holder's process, host and
// program), so the probe needs the room the lock file needed.
constexpr int kProbeBytes = 256;

int WriteInto(const QByteArray& folder) {
  const QByteArray bytes(kProbeBytes, 'x');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const QByteArray name = folder + "/.lock-probe-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    ssize_t written;
    do {
      written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    } while (written < 0 && errno == EINTR);
    const int errnum = written == bytes.size() ? 0 : (written < 0 ? errno : ENOSPC);
    ::close(fd);
    ::unlink(name.constData());
    return errnum;
  }
  return 0;
}

}  // namespace

int WriteProbe(const QString& folder) {
  QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  for (;;) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(at);
    if (::stat(path.constData(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      const int errnum = WriteInto(path);
      if (errnum == 0 && at != QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) return ENOENT;
      return errnum;
    }
    if (errno != ENOENT) return errno;
    const QString up = QFileInfo(at).absolutePath();
    if (up == at) return ENOENT;
    at = up;
  }
}

SaveFailure LockFailure(const QLockFile& lock) {
  if (lock.error() == QLockFile::NoError) return {};
  const QString path = lock.fileName();
  const int errnum = WriteProbe(QFileInfo(path).absolutePath());
  if (errnum != 0)
    return {ClassifyWriteError(errnum),
            QStringLiteral("lock \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errnum)))};
  if (lock.error() == QLockFile::LockFailedError)
    return {WriteFailure::Busy, QStringLiteral("lock \"%1\": held by another program").arg(path)};
  // Made impossible a moment ago, possible now: nothing to tell but that.
  return {WriteFailure::Other, QStringLiteral("lock \"%1\": not made (QLockFile error %2), the folder takes files now")
                                   .arg(path)
                                   .arg(int(lock.error()))};
}

bool TakeFileLock(QLockFile& lock, int timeoutMs, SaveFailure* failure) {
  constexpr int kStepMs = 5;
  for (int waited = 0;; waited += kStepMs) {
    if (lock.tryLock(0)) return true;
    if (lock.error() != QLockFile::LockFailedError || waited >= timeoutMs) break;
    QThread::msleep(kStepMs);
  }
  if (failure) *failure = LockFailure(lock);
  return false;
}

}  // namespace idsnap
