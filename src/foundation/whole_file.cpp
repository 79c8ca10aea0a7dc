#include "foundation/whole_file.h"

#include <QSaveFile>
#include <cerrno>

#include "foundation/save_commit.h"

namespace idsnap {

namespace {

void Fail(SaveFailure* failure, const QSaveFile& file, int errnum, const QString& what) {
  if (!failure) return;
  failure->kind = ClassifyWriteError(errnum, file.error());
  failure->detail = what + QStringLiteral(": ") + file.errorString();
}

}  // namespace

bool WriteChecked(QSaveFile& file, const char* data, qint64 size) {
  errno = 0;
  if (file.write(data, size) == size) return true;
  file.cancelWriting();
  return false;
}

bool WriteChecked(QSaveFile& file, const QByteArray& bytes) {
  return WriteChecked(file, bytes.constData(), bytes.size());
}

bool FinishWholeFile(QSaveFile& file, SaveFailure* failure) {
  errno = 0;
  const bool flushed = file.isOpen() && file.flush();
  const int flushErrno = errno;
  // Bytes Qt accepted but the disk did not take show as a file shorter than
  // the position written to.
  const bool whole = flushed && file.error() == QFileDevice::NoError && file.size() == file.pos();
  if (!whole) {
    Fail(failure, file, flushErrno, QStringLiteral("write"));
    file.cancelWriting();
    file.commit();  // with writing cancelled: removes the new file, keeps the old
    return false;
  }
  if (!CommitSaveFile(file)) {
    Fail(failure, file, errno, QStringLiteral("commit"));
    return false;
  }
  return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (failure) {
      failure->kind = ClassifyWriteError(errno, file.error());
      failure->detail = QStringLiteral("open: ") + file.errorString();
    }
    return false;
  }
  if (!WriteChecked(file, bytes)) {
    const int errnum = errno;
    Fail(failure, file, errnum ? errnum : ENOSPC, QStringLiteral("write"));
    file.commit();
    return false;
  }
  return FinishWholeFile(file, failure);
}

}  // namespace idsnap
