#include "foundation/save_commit.h"

#include <QSaveFile>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class FileSystemCommit final : public SaveCommit {
 public:
  bool Commit(QSaveFile& file) override { return file.commit(); }
};

SeamSlot<SaveCommit, FileSystemCommit> gSlot;

}  // namespace

SaveCommit& SaveCommit::Current() { return gSlot.Current(); }

SaveCommit* SaveCommit::Install(SaveCommit* commit) { return gSlot.Install(commit); }

}  // namespace idsnap
