#include "foundation/process_launcher.h"

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cmath>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

constexpr qint64 kMaxErrorBytes = 64 * 1024;

class QtProcessLauncher final : public ProcessLauncher {
 public:
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override {
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments, workingFolder);
  }

  ProcessResult Run(const ProcessRun& run) override {
    ProcessResult result;
    if (run.program.isEmpty()) return result;
    QProcess process;
    process.setProgram(run.program);
    process.setArguments(run.arguments);
    // The limits are the child's own, set between fork and exec.
    const rlim_t memory = rlim_t(std::max<qint64>(0, run.memoryBytes));
    const rlim_t seconds = rlim_t(std::ceil(std::max(1, run.timeoutMs) / 1000.0)) + 1;
    process.setChildProcessModifier([memory, seconds] {
      const rlimit cpu{seconds, seconds};
      setrlimit(RLIMIT_CPU, &cpu);
#ifndef IDSNAP_SANITIZED  // the sanitizers' shadow memory is no heap
      if (memory > 0) {
        const rlimit data{memory, memory};
        setrlimit(RLIMIT_DATA, &data);
      }
#endif
    });
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(10000)) return result;
    process.write(run.input);
    process.closeWriteChannel();

    QElapsedTimer timer;
    timer.start();
    auto collect = [&] {
      result.output += process.readAllStandardOutput();
      const QByteArray errors = process.readAllStandardError();
      result.errors += errors.left(std::max<qint64>(0, kMaxErrorBytes - result.errors.size()));
    };
    while (process.state() != QProcess::NotRunning) {
      const qint64 left = run.timeoutMs - timer.elapsed();
      if (left <= 0) {
        result.end = ProcessEnd::TimedOut;
        break;
      }
      process.waitForFinished(int(std::min<qint64>(left, 50)));
      collect();
      if (result.output.size() > run.maxOutputBytes) {
        result.end = ProcessEnd::OutputTooLarge;
        break;
      }
    }
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
      result.output.clear();
      return result;
    }
    collect();
    if (result.output.size() > run.maxOutputBytes) {
      result.end = ProcessEnd::OutputTooLarge;
      result.output.clear();
      return result;
    }
    result.end = process.exitStatus() == QProcess::NormalExit ? ProcessEnd::Exited : ProcessEnd::Crashed;
    result.exitCode = process.exitCode();
    return result;
  }
};

SeamSlot<ProcessLauncher, QtProcessLauncher> gSlot;

}  // namespace

ProcessLauncher& ProcessLauncher::Current() { return gSlot.Current(); }

ProcessLauncher* ProcessLauncher::Install(ProcessLauncher* launcher) { return gSlot.Install(launcher); }

}  // namespace idsnap
