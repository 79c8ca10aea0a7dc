#include "remote/ui/remote_app.h"

#include <QIcon>

#include "foundation/application_settings.h"
#include "remote/remote_texts.h"

namespace remote {

RemoteApp::RemoteApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(texts::ProgramName);
  setOrganizationName(idsnap::kCompanyName);
  setWindowIcon(QIcon(QStringLiteral(":/remote/idsnap.svg")));
}

bool RemoteApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const idsnap::CaughtException e = idsnap::DescribeCurrentException();
    if (handler_) {
      try {
        handler_(e);
      } catch (...) {
        // The window could not report it: stderr gets the report, and the program goes on.
        idsnap::ReportCurrentException();
      }
    } else {
      idsnap::ReportCurrentException();
    }
    return false;
  }
}

}  // namespace remote
