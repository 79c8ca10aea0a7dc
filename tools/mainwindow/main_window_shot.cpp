// Opens the editor's main window off screen with a photo and saves a picture
// of it:
//   idsnap_mainwindow_shot [photo] [picture.png] [width height]
// The photo defaults to the first sample of the built program folder, the
// picture to "mainwindow.png". Settings and data go to a temporary folder, so
// the user's own are never touched.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <memory>

#include "editor/ui/editor_app.h"
#include "editor/ui/file_browser.h"
#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/temp_manager.h"
#include "photo/ui/format_picker.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  idsnap::EditorApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const QStringList args = QCoreApplication::arguments();
  const QString programDir = QStringLiteral(IDSNAP_PROGRAM_DIR);
  const QString photo = args.size() > 1 ? args[1] : programDir + QStringLiteral("/Res/Samples/001.jpg");
  const QString output = args.size() > 2 ? args[2] : QStringLiteral("mainwindow.png");
  const int width = args.size() > 4 ? args[3].toInt() : 1366;
  const int height = args.size() > 4 ? args[4].toInt() : 820;

  QTemporaryDir home;
  if (!home.isValid()) return 2;
  for (const char* sub : {"appdata", "config", "tmp"}) QDir(home.path()).mkpath(QLatin1String(sub));
  idsnap::PathsOverride paths(programDir, home.filePath("appdata"), home.filePath("config"), home.filePath("tmp"));
  idsnap::RaiseImageAllocationLimit();
  idsnap::InitApplicationSettings();

  QTextStream out(stdout);
  int result = 0;
  {
    auto form = std::make_unique<idsnap::TMainForm>();
    auto picker =
        std::make_unique<idsnap::TFormSelectFormats>(form->AsFormatPickerHost(), form->AsPrintPageFormatHost());
    form->SetFormatPicker(picker.get());
    form->setWindowState(Qt::WindowNoState);
    form->resize(width, height);
    form->show();
    QApplication::processEvents();
    if (QFileInfo(photo).isDir())
      form->Browser()->SetFolder(photo);
    else
      form->Browser()->SetFolder(QFileInfo(photo).absolutePath());
    const bool loaded = QFileInfo(photo).isFile() && form->OpenFile(photo) == idsnap::OpenFileResult::Loaded;
    // Let the browser's thumbnails arrive before the picture is taken.
    for (int i = 0; i < 200 && form->Browser()->Model().Loading(); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(10);
    }
    QApplication::processEvents();
    const QImage picture = form->grab().toImage();
    if (picture.isNull() || !picture.save(output)) {
      out << "could not write " << output << "\n";
      result = 1;
    } else {
      out << output << " (" << picture.width() << "x" << picture.height() << "), "
          << (loaded ? "photo loaded" : "no photo loaded") << "\n";
    }
    form.reset();
  }
  idsnap::FinalizeApplicationSettings();
  idsnap::ResetTempManager();
  return result;
}
