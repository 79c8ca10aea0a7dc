// Starting another program: always a program path with an argument list,
// never a command line for a shell to split. Tests install a recording
// double (ScopedProcessLauncher in tests/support/fakes.h).
#pragma once

#include <QString>
#include <QStringList>

namespace idsnap {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program detached in `workingFolder` (empty: the current
  // folder); true when it started.
  virtual bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;

  // The installed instance, else the production one (made on first use).
  static ProcessLauncher& Current();
  // Installs `launcher` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static ProcessLauncher* Install(ProcessLauncher* launcher);
};

}  // namespace idsnap
