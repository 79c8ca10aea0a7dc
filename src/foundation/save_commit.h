// The last steps of every whole-file write, called only by the whole-file
// helper (whole_file.h) once every byte is known to be written: the sync,
// then the commit, where the finished new file takes the old one's place.
// A seam, so tests can make a sync or a commit fail where permissions cannot
// (the tests run as root); production syncs and commits. Real short writes
// are tested without it.
#pragma once

class QSaveFile;

namespace idsnap {

class SaveCommit {
 public:
  virtual ~SaveCommit() = default;
  // Commits file; false when the new file did not take the old one's place
  // (the old one is then as it was).
  virtual bool Commit(QSaveFile& file) = 0;
  // Before the commit: asks the disk to hold every byte of the still-open
  // file; false (errno set) when it answers that a write was lost. Qt's
  // commit() syncs too but ignores the answer. A test double overrides it to
  // fail as a network share or a failing disk does.
  virtual bool Sync(QSaveFile& file);

  // The installed instance, else the production one (made on first use).
  static SaveCommit& Current();
  // Installs `commit` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static SaveCommit* Install(SaveCommit* commit);
};

}  // namespace idsnap
