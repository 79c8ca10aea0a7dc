// Real short writes for the whole-file tests: a lowered file-size limit
// around one save (the kernel cuts the write short, as a full disk does),
// and a tiny tmpfs that really fills up. No fake at our own seam.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/failure_texts.h"

namespace idsnap::test {

// Lowers the soft RLIMIT_FSIZE to `bytes`, restored when it goes. A write
// past it fails with EFBIG only because the test main, as every program's
// main, ignores SIGXFSZ at start (foundation/file_size_limit.h); nothing
// here does it on the program's behalf. Keep it around the save alone: every
// file of the process is limited meanwhile, test output included, so assert
// afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// Runs `save` under a file-size limit of `bytes`; its answer.
template <typename Save>
auto WithFileSizeLimit(rlim_t bytes, Save&& save) {
  FileSizeLimit limit(bytes);
  return std::forward<Save>(save)();
}

// A tmpfs of `kilobytes` mounted on `folder` (made when missing) for its
// lifetime; needs root. When the mount fails, ok() is false and why() says
// why, for GTEST_SKIP.
class SmallTmpfs {
 public:
  SmallTmpfs(const QString& folder, int kilobytes)
      : folder_(QFile::encodeName(folder)), options_("size=" + QByteArray::number(kilobytes) + "k") {
    QDir().mkpath(folder);
    if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options_.constData()) == 0)
      mounted_ = true;
    else
      why_ = QStringLiteral("cannot mount a tmpfs (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool ok() const { return mounted_; }
  std::string why() const { return why_.toStdString(); }
  // Remounts it read-only, or writable again; false when that fails.
  bool SetReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return mounted_ && ::mount("tmpfs", folder_.constData(), "tmpfs", flags, options_.constData()) == 0;
  }

 private:
  QByteArray folder_;
  QByteArray options_;
  bool mounted_ = false;
  QString why_;
};

// Fills the file system of `folder` until only `bytesFree` (rounded to its
// pages) stay free.
inline void FillLeaving(const QString& folder, qint64 bytesFree) {
  QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  const QByteArray block(4096, 'f');
  while (filler.write(block) == block.size()) {
  }
  filler.close();
  ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - bytesFree)));
}

// The two ways a disk refuses every write, even the few bytes of a lock
// file beside the file written: no byte free, or mounted read-only.
enum class DiskRefusal { Full, ReadOnly };

// Each way a disk refuses, with the failure the program must name for it.
inline constexpr std::pair<DiskRefusal, WriteFailure> kDiskRefusals[] = {
    {DiskRefusal::Full, WriteFailure::DiskFull}, {DiskRefusal::ReadOnly, WriteFailure::NoRights}};

inline std::string Describe(DiskRefusal how) {
  return how == DiskRefusal::Full ? "a disk with no byte free" : "a read-only disk";
}

// While it lives, the tmpfs `disk` mounted on `root` refuses as `how` says:
// filled to its last byte by a file "filler" in `root`, or remounted
// read-only. Afterwards it takes files again.
class RefusingDisk {
 public:
  RefusingDisk(SmallTmpfs& disk, const QString& root, DiskRefusal how) : disk_(disk), root_(root), how_(how) {
    if (how_ == DiskRefusal::Full) {
      FillLeaving(root_, 0);
      ok_ = !::testing::Test::HasFatalFailure();
    } else {
      ok_ = disk_.SetReadOnly(true);
    }
  }
  ~RefusingDisk() {
    if (how_ == DiskRefusal::Full)
      QFile::remove(QDir(root_).filePath(QStringLiteral("filler")));
    else
      disk_.SetReadOnly(false);
  }
  RefusingDisk(const RefusingDisk&) = delete;
  RefusingDisk& operator=(const RefusingDisk&) = delete;
  bool ok() const { return ok_; }

 private:
  SmallTmpfs& disk_;
  QString root_;
  DiskRefusal how_;
  bool ok_ = false;
};

// One whole-file writer under a real short write: `prepare` writes the old
// file into the folder it is given and answers its path; `save` writes the
// new one (larger than the limit or the free space) and answers whether it
// says it saved; `after` checks what else must not have happened.
struct ShortWriteCase {
  std::string what;
  std::function<QString(const QString& folder)> prepare;
  std::function<bool(const QString& folder)> save;
  std::function<void(const QString& folder)> after;
};

// The small limit of the cases: below every new file of the tables, above
// none of the small writes' Qt buffer (16 KB).
inline constexpr rlim_t kShortWriteLimit = 4096;

// Runs `c` in `folder` with the write cut short by `cut` (which sets up the
// limit or the full disk around the save) and checks: the save says it
// failed, the old file is byte for byte as it was, no stray file is left.
inline void ExpectOldFileKept(const ShortWriteCase& c, const QString& folder,
                              const std::function<bool(const std::function<bool()>&)>& cut) {
  SCOPED_TRACE(c.what);
  QDir().mkpath(folder);
  const QString path = c.prepare(folder);
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray before = old.readAll();
  old.close();
  const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  const bool saved = cut([&] { return c.save(folder); });
  EXPECT_FALSE(saved) << "the save must report the failure";
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), before) << "the old file must stay byte for byte";
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), entries) << "no stray file";
  if (c.after) c.after(folder);
}

// Every case under the soft file-size limit, each in its own folder below
// `root`.
inline void ExpectOldFilesKeptUnderAFileSizeLimit(const std::vector<ShortWriteCase>& cases, const QString& root) {
  for (size_t i = 0; i < cases.size(); ++i)
    ExpectOldFileKept(cases[i], QDir(root).filePath(QStringLiteral("limit-%1").arg(i)),
                      [](const std::function<bool()>& save) { return WithFileSizeLimit(kShortWriteLimit, save); });
}

// Every case on a 64 KiB tmpfs filled up to one page before the save
// (ENOSPC). False, having run nothing, when no tmpfs can be mounted (not
// root): the caller skips.
inline bool ExpectOldFilesKeptOnAFullTmpfs(const std::vector<ShortWriteCase>& cases, const QString& root,
                                           std::string* why) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const QString folder = QDir(root).filePath(QStringLiteral("tmpfs-%1").arg(i));
    SmallTmpfs disk(folder, 64);
    if (!disk.ok()) {
      *why = disk.why();
      return false;
    }
    // The filler is the disk's business, not the writer's: it stays out of
    // the folder the writer sees.
    const QString work = QDir(folder).filePath(QStringLiteral("work"));
    ExpectOldFileKept(cases[i], work, [&](const std::function<bool()>& save) {
      FillLeaving(folder, 4096);
      const bool saved = save();
      QFile::remove(QDir(folder).filePath(QStringLiteral("filler")));  // room again for the checks after
      return saved;
    });
  }
  return true;
}

}  // namespace idsnap::test
