// The editor's application object. An exception that escapes an event
// handler is caught where Qt hands the event over, its report is shown in the
// error report window and the program goes on.
#pragma once

#include <QApplication>

#include "foundation/exception_report.h"

namespace idsnap {

class EditorApp : public QApplication {
  Q_OBJECT
 public:
  // Names the program ("Idsnap", "Orvel Software") and its desktop entry
  // ("idsnap") and gives it its icon.
  EditorApp(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace idsnap
