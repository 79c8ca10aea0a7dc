/*
 * Sets up the editor off screen for the picture programs. The constructor reads the output folder
 * and the window size from the arguments. Open points the paths into a temporary home, starts the
 * settings, builds the main window and its format picker, and opens the sample. Save grabs a
 * widget into the folder and remembers any failed write for Result; the destructor drops the
 * window before it finalizes the settings.
 */
#include "shot_session.h"

#include <QApplication>
#include <QStringList>

#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/temp_manager.h"
#include "photo/ui/format_picker.h"

namespace shots {

// Runs ten passes rather than one, so that events posted while earlier ones were handled also get
// handled.
void Settle() {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// The size is taken only when both numbers are given: "out 800" keeps 1366 × defaultHeight.
Session::Session(int defaultHeight) : out_(stdout) {
  const QStringList args = QCoreApplication::arguments();
  folder_ = QDir(args.size() > 1 ? args[1] : QStringLiteral("."));
  width_ = args.size() > 3 ? args[2].toInt() : 1366;
  height_ = args.size() > 3 ? args[3].toInt() : defaultHeight;
}

// The form was given the picker's pointer, so the form goes first. The settings are finalized only
// when Open got as far as starting them.
Session::~Session() {
  form_.reset();
  picker_.reset();
  if (!started_) return;
  idsnap::FinalizeApplicationSettings();
  idsnap::ResetTempManager();
}

int Session::Open() {
  if (!home_.isValid() || !folder_.exists()) return 2;
  const QString programDir = QStringLiteral(IDSNAP_PROGRAM_DIR);
  for (const char* sub : {"appdata", "config", "tmp"}) QDir(home_.path()).mkpath(QLatin1String(sub));
  // The paths are redirected before the settings start, so the settings read and write the
  // temporary folders.
  paths_.emplace(programDir, home_.filePath("appdata"), home_.filePath("config"), home_.filePath("tmp"));
  idsnap::RaiseImageAllocationLimit();
  idsnap::InitApplicationSettings();
  idsnap::ApplicationSettings().FaceDetect = false;
  started_ = true;

  form_ = std::make_unique<idsnap::TMainForm>();
  picker_ = std::make_unique<idsnap::TFormSelectFormats>(form_->AsFormatPickerHost(), form_->AsPrintPageFormatHost());
  form_->SetFormatPicker(picker_.get());
  form_->setWindowState(Qt::WindowNoState);
  form_->resize(width_, height_);
  form_->show();
  Settle();
  const QString photo = programDir + QStringLiteral("/Res/Samples/001.jpg");
  if (form_->OpenFile(photo) != idsnap::OpenFileResult::Loaded) {
    out_ << "could not open " << photo << "\n";
    return 1;
  }
  return 0;
}

void Session::Save(QWidget* widget, const QString& name) {
  Settle();
  const QString path = folder_.filePath(name);
  if (!widget->grab().save(path)) {
    out_ << "could not write " << path << "\n";
    result_ = 1;
  } else {
    out_ << path << "\n";
  }
}

}  // namespace shots
