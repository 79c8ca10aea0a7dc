#include "remote/ui/remote_program.h"

#include <QTimer>
#include <memory>

#include "foundation/bitmap32.h"
#include "foundation/qt_translations.h"
#include "foundation/schema_stamp.h"
#include "foundation/temp_manager.h"
#include "imaging/concurrency.h"
#include "remote/remote_log.h"
#include "remote/ui/form_picture_style.h"
#include "remote/ui/form_remote.h"
#include "remote/ui/form_select_camera.h"
#include "remote/ui/form_whitebalance_shift.h"
#include "remote/ui/remote_app.h"

namespace remote {

int RunRemoteProgram(RemoteApp& app, const std::function<void(TFormRemote&)>& started) {
  idsnap::InstallQtTranslations(app);
  idsnap::RaiseImageAllocationLimit();
  idsnap::ApplyConcurrencyBudget(idsnap::ConcurrencyBudget::ForMachine());
  // Before anything reads the folders: a newer program's folder stays untouched.
  if (!idsnap::PrepareProgramFolders(RemoteDataFolder())) return 1;
  int result = 0;
  {
    // The forms in the order the program has always made them.
    auto formRemote = std::make_unique<TFormRemote>(app.arguments().mid(1));
    auto formSelectCamera = std::make_unique<TFormSelectCamera>(formRemote.get());
    auto formWhitebalanceShift = std::make_unique<TFormWhitebalanceShift>(formRemote.get());
    // The live-view windows, after the white balance and before the picture style.
    formRemote->LiveView();
    auto formPictureStyle = std::make_unique<TFormPictureStyle>(formRemote.get());
    formRemote->SetForms(formSelectCamera.get(), formWhitebalanceShift.get(), formPictureStyle.get());
    formRemote->show();
    if (started) QTimer::singleShot(0, formRemote.get(), [&] { started(*formRemote); });
    result = app.exec();
    // The other forms go first (children of the main window); its end no
    // longer reaches them.
    formRemote->SetForms(nullptr, nullptr, nullptr);
    formPictureStyle.reset();
    formWhitebalanceShift.reset();
    formSelectCamera.reset();
    formRemote.reset();
  }
  idsnap::ResetTempManager();
  return result;
}

}  // namespace remote
