#include "foundation/process_launcher.h"

#include <QProcess>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class QtProcessLauncher final : public ProcessLauncher {
 public:
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override {
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments, workingFolder);
  }
};

SeamSlot<ProcessLauncher, QtProcessLauncher> gSlot;

}  // namespace

ProcessLauncher& ProcessLauncher::Current() { return gSlot.Current(); }

ProcessLauncher* ProcessLauncher::Install(ProcessLauncher* launcher) { return gSlot.Install(launcher); }

}  // namespace idsnap
