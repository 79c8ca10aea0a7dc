// The one place a QSaveFile is committed, and the classing of write errors
// (kept here so the camera backend, which links no foundation, can build it).
#include "foundation/whole_file.h"

#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <QVariant>
#include <cerrno>
#include <cstring>

#include "foundation/save_commit.h"
#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

// The production commit: only reached after the checks below.
class FileSystemCommit final : public SaveCommit {
 public:
  bool Commit(QSaveFile& file) override { return file.commit(); }
};

SeamSlot<SaveCommit, FileSystemCommit> gCommitSlot;

// Why a write was cancelled, kept on the file until it is finished.
constexpr char kWriteErrno[] = "idsnapWriteErrno";

void Fill(SaveFailure* failure, int errnum, QFileDevice::FileError error, const QString& what, const QString& text) {
  if (!failure) return;
  failure->kind = ClassifyWriteError(errnum, error);
  failure->detail = what + QStringLiteral(": ") + text;
}

// Cancels and removes the new file; the old one stays as it was.
void Discard(QSaveFile& file) {
  if (!file.isOpen()) return;
  file.cancelWriting();
  file.commit();  // with writing cancelled: removes the new file only
}

bool Finish(QSaveFile& file, qint64 expectedSize, SaveFailure* failure) {
  if (!file.isOpen()) {
    Fill(failure, 0, file.error(), QStringLiteral("write"), file.errorString());
    return false;
  }
  const QVariant cancelled = file.property(kWriteErrno);
  if (cancelled.isValid()) {
    const int errnum = cancelled.toInt();
    Fill(failure, errnum ? errnum : ENOSPC, QFileDevice::ResourceError, QStringLiteral("write"),
         errnum ? QString::fromLocal8Bit(strerror(errnum)) : QStringLiteral("short write"));
    Discard(file);
    return false;
  }
  errno = 0;
  const bool flushed = file.flush();
  const int flushErrno = errno;
  const QFileDevice::FileError error = file.error();
  const QString errorText = file.errorString();
  // Bytes Qt accepted but the disk did not take show as a file shorter than
  // what was written.
  const qint64 onDisk = flushed ? file.size() : -1;
  if (!flushed || error != QFileDevice::NoError || onDisk != expectedSize) {
    const QString text = flushed && error == QFileDevice::NoError
                             ? QStringLiteral("%1 of %2 bytes on disk").arg(onDisk).arg(expectedSize)
                             : errorText;
    Fill(failure, flushErrno ? flushErrno : (flushed ? ENOSPC : 0), error, QStringLiteral("write"), text);
    Discard(file);
    return false;
  }
  SaveCommit& commit = SaveCommit::Current();
  errno = 0;
  if (!commit.Sync(file)) {
    const int errnum = errno;
    Fill(failure, errnum, QFileDevice::WriteError, QStringLiteral("sync"), QString::fromLocal8Bit(strerror(errnum)));
    Discard(file);
    return false;
  }
  errno = 0;
  if (!commit.Commit(file)) {
    const int errnum = errno;
    Fill(failure, errnum, file.error(), QStringLiteral("commit"), file.errorString());
    Discard(file);
    return false;
  }
  return true;
}

}  // namespace

void CancelWholeFile(QSaveFile& file, int errnum) {
  if (file.property(kWriteErrno).isValid()) return;  // the first cause stays
  file.setProperty(kWriteErrno, errnum);
  file.cancelWriting();
}

bool WriteChecked(QSaveFile& file, const char* data, qint64 size) {
  if (file.property(kWriteErrno).isValid()) return false;
  errno = 0;
  if (file.isOpen() && file.write(data, size) == size) return true;
  CancelWholeFile(file, errno);
  return false;
}

bool WriteChecked(QSaveFile& file, const QByteArray& bytes) {
  return WriteChecked(file, bytes.constData(), bytes.size());
}

bool FinishWholeFile(QSaveFile& file, SaveFailure* failure) {
  return Finish(file, file.isOpen() ? file.pos() : 0, failure);
}

bool FinishWholeFile(QSaveFile& file, qint64 expectedSize, SaveFailure* failure) {
  return Finish(file, expectedSize, failure);
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure) {
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    Fill(failure, errno, file.error(), QStringLiteral("open"), file.errorString());
    return false;
  }
  WriteChecked(file, bytes);
  return FinishWholeFile(file, failure);
}

bool CopyWholeFile(const QString& from, const QString& to, SaveFailure* failure) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    if (failure) *failure = {WriteFailure::Other, QStringLiteral("read \"%1\": %2").arg(from, in.errorString())};
    return false;
  }
  QSaveFile out(to);
  errno = 0;
  if (!out.open(QIODevice::WriteOnly)) {
    Fill(failure, errno, out.error(), QStringLiteral("open"), out.errorString());
    return false;
  }
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (!WriteChecked(out, chunk)) break;
  if (in.error() != QFileDevice::NoError) {
    if (failure) *failure = {WriteFailure::Other, QStringLiteral("read \"%1\": %2").arg(from, in.errorString())};
    CancelWholeFile(out, EIO);
    FinishWholeFile(out);
    return false;
  }
  return FinishWholeFile(out, failure);
}

bool SaveCommit::Sync(QSaveFile& file) {
  const int fd = file.handle();
  if (fd < 0) return true;  // nothing of ours is open
  int r;
  do {
    r = ::fdatasync(fd);
  } while (r != 0 && errno == EINTR);
  // A file that cannot be synced at all (a pipe, a device) has nothing to lose.
  return r == 0 || errno == EINVAL;
}

SaveCommit& SaveCommit::Current() { return gCommitSlot.Current(); }

SaveCommit* SaveCommit::Install(SaveCommit* commit) { return gCommitSlot.Install(commit); }

WriteFailure ClassifyWriteError(int errnum, QFileDevice::FileError error) {
  switch (errnum) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file-size limit: as good as a full disk
      return WriteFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return WriteFailure::NoRights;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return WriteFailure::Busy;
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ESTALE:
      return WriteFailure::Unavailable;
    default:
      break;
  }
  if (error == QFileDevice::ResourceError) return WriteFailure::DiskFull;
  if (error == QFileDevice::PermissionsError) return WriteFailure::NoRights;
  return WriteFailure::Other;
}

}  // namespace idsnap
