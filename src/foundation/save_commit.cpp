#include "foundation/save_commit.h"

#include <QSaveFile>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class FileSystemCommit final : public SaveCommit {
 public:
  bool Commit(QSaveFile& file) override { return file.commit(); }
};

SeamSlot<SaveCommit, FileSystemCommit> gCommitSlot;

}  // namespace

SaveCommit& SaveCommit::Current() { return gCommitSlot.Current(); }

SaveCommit* SaveCommit::Install(SaveCommit* commit) { return gCommitSlot.Install(commit); }

}  // namespace idsnap
