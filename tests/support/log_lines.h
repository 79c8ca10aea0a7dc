// The program's log (warnings and above) collected while in scope.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace idsnap::test {

class LogLines {
 public:
  LogLines() : previous_(qInstallMessageHandler(Collect)) { gLines = &lines; }
  ~LogLines() {
    qInstallMessageHandler(previous_);
    gLines = nullptr;
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  QStringList lines;

 private:
  static void Collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (gLines && type != QtDebugMsg) gLines->append(message);
  }
  static inline QStringList* gLines = nullptr;
  QtMessageHandler previous_;
};

}  // namespace idsnap::test
