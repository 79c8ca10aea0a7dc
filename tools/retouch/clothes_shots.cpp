// Pictures of the clothes replacement and the costume import, for people to
// look at:
//   idsnap_clothes_shots [folder]
// writes clothes_selected.png (a shipped costume with the band and its
// handles), clothes_turned.png (turned and coloured), import_main.png and
// import_progress.png.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"
#include "retouch/costume_files.h"
#include "retouch/ui/form_casting.h"
#include "retouch/ui/form_import_cast.h"
#include "shot_setup.h"

using namespace idsnap;
using namespace idsnap::retouch;

int main(int argc, char** argv) {
  shots::PreferOffscreen();
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const QString folder = shots::ShotFolder();
  shots::ShotHome home;
  // The program returns 2 if the throwaway data folder cannot be made, before any window is built.
  // Later it returns 3 if there is no costume to select, and 1 if any picture fails to save.
  if (!home.Valid()) return 2;
  shots::ShotHost host(QStringLiteral("Замена одежды"));
  TFormatInfo format;
  // The croper keeps a pointer to `format`, so `format` stays alive for the whole of main, longer
  // than both windows.
  shots::LoadMarkedPortrait(host.project, format);

  int failures = 0;
  {
    TFormCasting form(host, home.DataFolder(), true);
    form.setWindowState(Qt::WindowNoState);
    form.resize(1280, 860);
    form.show();
    // Pending events are handled first, so the resize and show have taken effect before
    // FitToWindow fits the picture to the window.
    QApplication::processEvents();
    form.FitToWindow();
    // With an empty costume list there is nothing to select, so both clothes pictures are skipped
    // and the program exits with 3.
    if (form.ViewerCasting()->count() == 0) return 3;
    form.ViewerCasting()->setCurrentRow(0);
    form.SelectButton()->click();
    QApplication::processEvents();
    if (!form.grab().save(folder + "/clothes_selected.png")) ++failures;
    form.EditAngle()->SetValue(-6.0L);
    // qWait keeps handling events for 300 ms, timers among them, before the colour gauges are
    // changed.
    QTest::qWait(300);
    form.GaugeIntensityB()->SetProgress(75);
    form.GaugeBrightness()->SetProgress(60);
    form.Shape(1, false)->click();
    QApplication::processEvents();
    if (!form.grab().save(folder + "/clothes_turned.png")) ++failures;
  }
  {
    TFormImportCast form(home.DataFolder(), nullptr);
    const QString male = QStringLiteral(IDSNAP_PROGRAM_DIR "/Clothes/Мужская штатская/");
    const QString female = QStringLiteral(IDSNAP_PROGRAM_DIR "/Clothes/Женская штатская/");
    QStringList files;
    // Only the .png files lying directly in the two folders are gathered, the men's first, each as
    // folder plus name; a missing folder adds nothing.
    for (const QString& dir : {male, female})
      for (const QString& name : QDir(dir).entryList({"*.png"}, QDir::Files)) files << dir + name;
    form.AddFiles(files);
    form.show();
    QApplication::processEvents();
    if (!form.grab().save(folder + "/import_main.png")) ++failures;
    // This switches to the second page and sets the progress to 50 by hand, so import_progress.png
    // shows a half-done import without any import being run.
    form.PageControl()->setCurrentIndex(1);
    // If no file was found, files.value(0) returns an empty string instead of reading past the end
    // of the list.
    form.ImageEnView()->SetBitmap(LoadCostume(files.value(0)));
    form.ProgressBar()->setValue(50);
    form.LabelProgress()->setText(QStringLiteral("50%"));
    form.UpdateComponents();
    QApplication::processEvents();
    if (!form.grab().save(folder + "/import_progress.png")) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
