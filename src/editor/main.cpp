// The editor program. Until the main window exists it sets up the
// application and leaves cleanly.
#include <QApplication>

#include "foundation/bitmap32.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Idsnap"));
  QApplication::setOrganizationName(QStringLiteral("Orvel Software"));
  idsnap::RaiseImageAllocationLimit();
  return 0;
}
