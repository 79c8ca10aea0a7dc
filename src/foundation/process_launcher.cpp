#include "foundation/process_launcher.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

constexpr qint64 kMaxErrorBytes = 64 * 1024;

// Processor time the process has used so far (user + system, in ms), from
// /proc; -1 when it cannot be read.
qint64 ProcessorMs(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = file.read(4096);
  // The command name in brackets may hold spaces: fields are counted after it.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return -1;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  // Field 3 of the line (state) comes first here; utime and stime are 14 and 15.
  if (fields.size() < 13) return -1;
  bool okUser = false, okSystem = false;
  const qint64 ticks = fields[11].toLongLong(&okUser) + fields[12].toLongLong(&okSystem);
  static const long perSecond = sysconf(_SC_CLK_TCK);
  if (!okUser || !okSystem || perSecond <= 0) return -1;
  return ticks * 1000 / perSecond;
}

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
    // The limits are the child's own, set between fork and exec. The
    // processor limit of the system is a backstop a little above ours, which
    // is watched below so that running out of it reads as a time-out.
    const rlim_t memory = rlim_t(std::max<qint64>(0, run.memoryBytes));
    const int cpuMs = run.cpuMs > 0 ? run.cpuMs : run.timeoutMs;
    const rlim_t seconds = rlim_t(std::ceil(std::max(1, cpuMs) / 1000.0)) + 2;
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
    const qint64 pid = process.processId();
    while (process.state() != QProcess::NotRunning) {
      const qint64 left = run.timeoutMs - timer.elapsed();
      if (left <= 0 || (run.cpuMs > 0 && ProcessorMs(pid) > run.cpuMs)) {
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

SeamSlot<ProcessLauncher, QtProcessLauncher> gLauncherSlot;

}  // namespace

ProcessLauncher& ProcessLauncher::Current() { return gLauncherSlot.Current(); }

ProcessLauncher* ProcessLauncher::Install(ProcessLauncher* launcher) { return gLauncherSlot.Install(launcher); }

}  // namespace idsnap
