// Starting another program: always a program path with an argument list,
// never a command line for a shell to split. Tests install a recording
// double (ScopedProcessLauncher in tests/support/fakes.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace idsnap {

// A program run to its end: its input, and the limits it runs under.
struct ProcessRun {
  QString program;
  QStringList arguments;
  QByteArray input;       // written to its standard input, which is then closed
  int timeoutMs = 30000;  // wall-clock time before it is killed
  // Processor time (user and system, all its threads) before it is killed;
  // 0: timeoutMs. Work is bounded by this; the wall-clock limit only catches
  // a program that waits forever, so it may be generous on a busy machine.
  int cpuMs = 0;
  qint64 memoryBytes = 0;           // heap and other private memory it may take; 0: no limit
  qint64 maxOutputBytes = 1 << 20;  // standard output kept; a program writing more is killed
};

enum class ProcessEnd { Exited, FailedToStart, TimedOut, Crashed, OutputTooLarge };

struct ProcessResult {
  ProcessEnd end = ProcessEnd::FailedToStart;
  int exitCode = -1;  // when Exited
  QByteArray output;  // standard output
  QByteArray errors;  // standard error, the first 64 KB
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program detached in `workingFolder` (empty: the current
  // folder); true when it started.
  virtual bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
  // Runs the program and waits for its end, within the run's limits (safe on
  // any thread).
  virtual ProcessResult Run(const ProcessRun& run) = 0;

  // The installed instance, else the production one (made on first use).
  static ProcessLauncher& Current();
  // Installs `launcher` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static ProcessLauncher* Install(ProcessLauncher* launcher);
};

}  // namespace idsnap
