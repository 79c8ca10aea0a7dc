// An "xdg-open" of the test's own, first on PATH while it lives, so a test
// runs the real opener road against a desktop whose opener finds no program
// (it exits 3 or 4) or one that opened the target (exit 0).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace idsnap::test {

class OpenerOnPath {
 public:
  // The script and what it leaves go into `folder`.
  explicit OpenerOnPath(const QString& folder) : bin_(folder), savedPath_(qgetenv("PATH")) {
    EXPECT_TRUE(QDir().mkpath(bin_));
    // Writes what it was given, one argument a line, and exits with the
    // code the test put beside it.
    QFile opener(bin_ + "/xdg-open");
    EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(
        "#!/bin/sh\n"
        "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
        "exit \"$(cat \"$(dirname \"$0\")/code\")\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ExitWith("0");
    qputenv("PATH", QFile::encodeName(bin_) + ":" + savedPath_);
  }
  ~OpenerOnPath() { qputenv("PATH", savedPath_); }
  OpenerOnPath(const OpenerOnPath&) = delete;
  OpenerOnPath& operator=(const OpenerOnPath&) = delete;

  // The exit code of the next runs; forgets the last run's arguments.
  void ExitWith(const char* code) {
    QFile file(bin_ + "/code");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(code);
    QFile::remove(bin_ + "/arguments");
  }
  // The last run's arguments, one a line; empty before a run.
  QString Arguments() const {
    QFile file(bin_ + "/arguments");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  const QByteArray& SavedPath() const { return savedPath_; }

 private:
  QString bin_;
  QByteArray savedPath_;
};

}  // namespace idsnap::test
