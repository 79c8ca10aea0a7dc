// The last step of every whole-file write of the data files, scrambled
// files, the client index, the journal's week files and the settings files:
// the finished new file takes the old one's place (QSaveFile::commit). A
// seam, so tests can make a write fail where permissions cannot (the tests
// run as root); production commits.
#pragma once

class QSaveFile;

namespace idsnap {

class SaveCommit {
 public:
  virtual ~SaveCommit() = default;
  // Commits file; false when the new file did not take the old one's place
  // (the old one is then as it was).
  virtual bool Commit(QSaveFile& file) = 0;

  // The installed instance, else the production one (made on first use).
  static SaveCommit& Current();
  // Installs `commit` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static SaveCommit* Install(SaveCommit* commit);
};

inline bool CommitSaveFile(QSaveFile& file) { return SaveCommit::Current().Commit(file); }

}  // namespace idsnap
