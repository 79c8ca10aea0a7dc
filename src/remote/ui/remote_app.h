// The camera program's application object. An exception that escapes an
// event handler is caught where Qt hands the event over and goes to the main
// window's AppException (a log line and the error box); the program goes on.
#pragma once

#include <QApplication>
#include <functional>

#include "foundation/exception_report.h"

namespace remote {

class RemoteApp : public QApplication {
  Q_OBJECT
 public:
  using ExceptionHandler = std::function<void(const idsnap::CaughtException&)>;

  // Names the program ("Tetherio", "Orvel Software") and gives it its icon.
  RemoteApp(int& argc, char** argv);

  // The main window installs its AppException; without one the report goes
  // to stderr.
  void SetExceptionHandler(ExceptionHandler handler) { handler_ = std::move(handler); }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  ExceptionHandler handler_;
};

}  // namespace remote
