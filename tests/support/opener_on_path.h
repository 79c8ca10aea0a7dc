// An "xdg-open" of the test's own, first on PATH while it lives, so a test
// runs the real opener road against a desktop whose opener finds no program
// (it exits 3 or 4) or one that opened the target (exit 0).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "foundation/desktop.h"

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

// The desktop in use, with every answer of an opener counted once its
// caller has heard it: a test waits for the opener to have ended and been
// told, not for a time. Installed while it lives.
class HeardOpeners final : public Desktop {
 public:
  HeardOpeners() : inner_(Desktop::Current()), previous_(Desktop::Install(this)) {}
  ~HeardOpeners() override { Desktop::Install(previous_); }
  HeardOpeners(const HeardOpeners&) = delete;
  HeardOpeners& operator=(const HeardOpeners&) = delete;

  bool Open(const QUrl& url) override { return inner_.Open(url); }
  bool ShowInFolder(const QString& path) override { return inner_.ShowInFolder(path); }
  void OpenLocal(const QString& path, const std::function<void(bool opened)>& done) override {
    inner_.OpenLocal(path, Counted(done));
  }
  void OpenAddress(const QUrl& url, const std::function<void(bool opened)>& done) override {
    inner_.OpenAddress(url, Counted(done));
  }
  // Answers heard so far.
  int Heard() const { return *heard_; }

 private:
  // The count outlives this object: an opener may end after a failed test.
  std::function<void(bool)> Counted(const std::function<void(bool opened)>& done) {
    return [heard = heard_, done](bool opened) {
      if (done) done(opened);
      ++*heard;
    };
  }

  Desktop& inner_;
  Desktop* previous_;
  std::shared_ptr<int> heard_ = std::make_shared<int>(0);
};

}  // namespace idsnap::test
