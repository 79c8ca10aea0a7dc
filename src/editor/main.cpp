// The editor program. Until the main window exists it starts its global
// services, applies the skin and ends cleanly, saving the settings.
#include <QApplication>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/skin_manager.h"
#include "photo/face_detect.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Idsnap"));
  QApplication::setOrganizationName(QStringLiteral("Orvel Software"));
  idsnap::RaiseImageAllocationLimit();
  idsnap::InitApplicationSettings();
  idsnap::BindFaceLibrary();

  idsnap::TsSkinManager skinManager;
  idsnap::TAppSkinManager skins(idsnap::kCompanyName, &skinManager, idsnap::kProductName);
  skins.LoadSkin();
  skinManager.SetActive(true);

  idsnap::ReleaseFaceLibrary();
  idsnap::FinalizeApplicationSettings();
  return 0;
}
