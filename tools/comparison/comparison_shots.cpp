// Pictures of the recent files window, the photo comparison and the home
// advice, off screen, for people to look at:
//   idsnap_comparison_shots [folder] [width height]
// recents_1_photos_empty.png, recents_2_makets_empty.png (both pages without
// files), recents_3_photos.png, recents_4_makets.png (both pages filled),
// comparison_1.png, comparison_3.png, comparison_4.png (the main window
// comparing 1, 3 and 4 photos) and home_advice.png (the advice on taking
// document photos at home).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "editor/actions_recents.h"
#include "editor/actions_select_photo.h"
#include "editor/ui/editor_app.h"
#include "editor/ui/file_browser.h"
#include "editor/ui/form_recents.h"
#include "editor/ui/main_form.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/ui/help_windows.h"
#include "imaging/picture_files.h"
#include "mainwindow/shot_session.h"

namespace {

// Opening and printing do nothing here: only the window is pictured.
class StillHost : public idsnap::RecentsHost {
 public:
  idsnap::OpenFileResult OpenRecentPhoto(const QString&) override { return idsnap::OpenFileResult::Cancelled; }
  QPrinter& RecentsPrinter() override { return printer_; }

 private:
  QPrinter printer_;
};

void WaitForThumbnails(idsnap::TFormRecents& window) {
  QElapsedTimer clock;
  clock.start();
  while ((window.modelPhotos_->Loading() || window.modelMakets_->Loading()) && clock.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  shots::Settle();
}

void ShootRecents(shots::Session& session, idsnap::TActionsRecents& recents, const QString& prefix, int first) {
  StillHost host;
  idsnap::TFormRecents window(recents, host, true);
  window.show();
  WaitForThumbnails(window);
  session.Save(&window, QStringLiteral("recents_%1_photos%2.png").arg(first).arg(prefix));
  window.PageControl->setCurrentWidget(window.PageMakets);
  WaitForThumbnails(window);
  session.Save(&window, QStringLiteral("recents_%1_makets%2.png").arg(first + 1).arg(prefix));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  idsnap::EditorApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  shots::Session session(860);
  if (const int failed = session.Open()) return failed;
  idsnap::TMainForm* form = &session.Form();

  QTemporaryDir files;
  if (!files.isValid()) return 2;
  const QDir samples(idsnap::Paths::ProgramDir() + QStringLiteral("Res/Samples"));
  QStringList photos;
  for (const QString& name : samples.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
    photos << samples.filePath(name);
  if (photos.isEmpty()) return 1;

  idsnap::TActionsRecents empty;
  ShootRecents(session, empty, QStringLiteral("_empty"), 1);

  // The recent photos, and two sheets saved from sample photos.
  idsnap::TActionsRecents recents;
  for (const QString& photo : photos) recents.AddRecentPhoto(photo);
  for (int i = 0; i < 2 && i < photos.size(); ++i) {
    idsnap::PictureLoadResult loaded = idsnap::LoadPictureToBitmap32({.source = photos[i]});
    const QString sheet = files.filePath(QStringLiteral("Лист %1.png").arg(i + 1));
    if (loaded.Ok() && idsnap::SaveBitmap32ToFile(loaded.bitmap, sheet, 300)) recents.AddRecentMaket(sheet);
  }
  ShootRecents(session, recents, QString(), 3);

  // The comparison with 1, 3 and 4 photos.
  form->Browser()->ButtonSelectPhoto()->click();
  idsnap::TActionsSelectPhotos& actions = *form->Context().ActionsSelectPhotos;
  int added = 0;
  for (int count : {1, 3, 4}) {
    while (added < count) actions.AddPhoto(photos[added++ % photos.size()]);
    session.Save(form, QStringLiteral("comparison_%1.png").arg(count));
  }
  form->ButtonCloseSelectPhotos()->click();

  idsnap::TFormHomeInstruction advice;
  advice.show();
  session.Save(&advice, QStringLiteral("home_advice.png"));
  return session.Result();
}
