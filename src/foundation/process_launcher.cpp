#include "foundation/process_launcher.h"

#include <QProcess>
#include <atomic>

namespace idsnap {

namespace {

class QtProcessLauncher final : public ProcessLauncher {
 public:
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override {
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments, workingFolder);
  }
};

std::atomic<ProcessLauncher*> gInstalled{nullptr};

}  // namespace

ProcessLauncher& ProcessLauncher::Current() {
  if (ProcessLauncher* l = gInstalled.load()) return *l;
  static QtProcessLauncher production;
  return production;
}

ProcessLauncher* ProcessLauncher::Install(ProcessLauncher* launcher) { return gInstalled.exchange(launcher); }

}  // namespace idsnap
