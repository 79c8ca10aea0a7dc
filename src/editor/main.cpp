// The editor program: global services first, then the main window and the
// long-lived format picker, the message loop, and the services' end only
// after every window is gone.
#include <memory>

#include "editor/ui/editor_app.h"
#include "editor/ui/main_form.h"
#include "foundation/app_data_manager.h"
#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/file_size_limit.h"
#include "foundation/numeric_locale.h"
#include "foundation/pass_lock.h"
#include "foundation/qt_translations.h"
#include "foundation/schema_stamp.h"
#include "foundation/temp_manager.h"
#include "imaging/concurrency.h"
#include "photo/face_detect.h"
#include "photo/ui/format_picker.h"
#include "print/ui/paper_windows.h"

int main(int argc, char** argv) {
  idsnap::EditorApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  idsnap::FailWritesPastTheFileSizeLimit();
  idsnap::InstallQtTranslations(app);
  idsnap::RaiseImageAllocationLimit();
  idsnap::ApplyConcurrencyBudget(idsnap::ConcurrencyBudget::ForMachine());
  // Before anything reads the folders: a newer program's folder stays untouched.
  if (!idsnap::PrepareProgramFolders(idsnap::ProductDataFolder(idsnap::kProductName))) return 1;
  idsnap::InitApplicationSettings();
  idsnap::WarmPasswordCheck();
  idsnap::BindFaceLibrary();

  int result = 0;
  bool exitWritesTold = false;
  {
    auto mainForm = std::make_unique<idsnap::TMainForm>();
    auto formPageFormats = std::make_unique<idsnap::print::TFormPageFormats>();
    mainForm->SetPagePicker(formPageFormats.get());
    auto formSelectFormats =
        std::make_unique<idsnap::TFormSelectFormats>(mainForm->AsFormatPickerHost(), mainForm->AsPrintPageFormatHost());
    mainForm->SetFormatPicker(formSelectFormats.get());
    mainForm->show();
    result = app.exec();
    // Its close event wrote the settings and told what the disk refused.
    exitWritesTold = mainForm->Context().ExitWritesMade();
    // The main window goes first: its teardown saves while the picker and
    // every global service still exist.
    mainForm.reset();
  }

  idsnap::ReleaseFaceLibrary();
  idsnap::FinalizeApplicationSettings(!exitWritesTold);
  idsnap::ResetTempManager();
  return result;
}
