/*
 * Sets up the editor's application object with its names, desktop entry and icon, and passes every
 * event delivery through DeliverGuarded, which sends an escaping exception to ShowExceptionReport.
 */
#include "editor/ui/editor_app.h"

#include <QIcon>

#include "foundation/application_settings.h"
#include "foundation/ui/form_exception.h"

namespace idsnap {

EditorApp::EditorApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(kProductName);
  setOrganizationName(kCompanyName);
  setDesktopFileName(QStringLiteral("idsnap"));
  setWindowIcon(QIcon(QStringLiteral(":/idsnap/idsnap.svg")));
}

bool EditorApp::notify(QObject* receiver, QEvent* event) {
  return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, ShowExceptionReport);
}

}  // namespace idsnap
