// Pictures of the manual background window, the plastic window and the
// outside editor windows over a sample portrait, for people to look at:
//   idsnap_editors_shots [folder]
// writes background_strokes.png (painted and erased strokes),
// plastic_<tool>.png (each tool after a deformation), outside_variants.png,
// outside_wait.png, outside_path.png, and the retouch, manual background and
// plastic windows at 800 x 580 under one skin, their tool buttons' captions
// whole: small_skin_retouch.png, small_skin_background.png and
// small_skin_plastic.png.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/process_launcher.h"
#include "foundation/ui/form_sel_ex_editor.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/skin_manager.h"
#include "photo/idsnap_project.h"
#include "retouch/ui/form_bg_editor.h"
#include "retouch/ui/form_editor.h"
#include "retouch/ui/form_ex_editor.h"
#include "retouch/ui/form_plastic_editor.h"
#include "shot_setup.h"

using namespace idsnap;
using namespace idsnap::retouch;

namespace {

// Starts nothing: the pictures need no outside program.
class NoLauncher : public ProcessLauncher {
 public:
  // Reports every detached start as done without starting anything.
  bool StartDetached(const QString&, const QStringList&, const QString&) override { return true; }
  // Returns a default ProcessResult for every run.
  ProcessResult Run(const ProcessRun&) override { return {}; }
};

// Sends one mouse event to the viewport at a point given in bitmap coordinates. BitmapToControl
// maps it, so the same bitmap point lands on the same spot of the portrait whatever the view's
// scale; the global position is taken from the viewport.
void Mouse(LayeredImageView* view, QEvent::Type type, QPointF bitmapAt, Qt::MouseButton button, Qt::MouseButtons held) {
  QWidget* viewport = view->viewport();
  const QPointF at = view->BitmapToControl(bitmapAt);
  QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

// Presses at `from`, then makes ten moves at 10% to 100% of the way, the last one exactly on `to`,
// then releases at `to` with no button held. For {60, 60} to {450, 80} the moves run 99,62;
// 138,64; up to 450,80.
void Drag(LayeredImageView* view, QPointF from, QPointF to) {
  Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= 10; ++i)
    Mouse(view, QEvent::MouseMove, from + (to - from) * (i / 10.0), Qt::NoButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

int main(int argc, char** argv) {
  shots::PreferOffscreen();
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const QString folder = shots::ShotFolder();
  shots::ShotHome home;
  if (!home.Valid()) return 2;
  NoLauncher launcher;
  // The launcher is removed at the end of main, before `launcher` goes out of scope.
  ProcessLauncher::Install(&launcher);

  shots::ShotHost host(QStringLiteral("Пластическая коррекция"));
  const Bitmap32 portrait = shots::SamplePortrait();
  // The portrait becomes both the source and the crop's destination bitmap, so editors reading
  // either one see the same image.
  host.project.SetSrcFile(QStringLiteral(IDSNAP_SAMPLE_PICTURE));
  host.project.ReplaceSrcBitmap(portrait);
  host.project.Croper().DstBitmap() = portrait;
  int failures = 0;

  {
    TFormBgEditor form(host);
    form.setWindowState(Qt::WindowNoState);
    form.resize(1200, 800);
    form.show();
    QApplication::processEvents();
    form.FitToWindow();
    form.UpdateMask();
    // Two painted strokes run across the upper part, then one erasing stroke at x 250 crosses both
    // from top to bottom.
    Drag(form.Image32(), {60, 60}, {450, 80});
    Drag(form.Image32(), {60, 140}, {450, 160});
    form.SelectTool(BgTool::Erase);
    form.UpdateMask();
    Drag(form.Image32(), {250, 20}, {250, 200});
    QApplication::processEvents();
    if (!form.grab().save(folder + "/background_strokes.png")) ++failures;
  }

  const std::pair<PlasticTool, const char*> tools[] = {{PlasticTool::ZoomDown, "zoom_down"},
                                                       {PlasticTool::ZoomUp, "zoom_up"},
                                                       {PlasticTool::RotateLeft, "rotate_left"},
                                                       {PlasticTool::RotateRight, "rotate_right"},
                                                       {PlasticTool::Warp, "warp"},
                                                       {PlasticTool::Restore, "restore"}};
  for (const auto& [tool, name] : tools) {
    // Each tool gets a window of its own, built from the same host.
    TFormPlasticEditor form(host);
    form.ApplyStartParams();
    form.setWindowState(Qt::WindowNoState);
    form.resize(1200, 800);
    form.show();
    QApplication::processEvents();
    form.FitToWindow();
    LayeredImageView* view = form.DstImg();
    // The restore picture first warps at 256,200, then drags the restore tool diagonally over that
    // same spot.
    if (tool == PlasticTool::Restore) {
      form.SelectTool(PlasticTool::Warp);
      Drag(view, {256, 200}, {300, 200});
      form.SelectTool(PlasticTool::Restore);
      Drag(view, {250, 180}, {310, 220});
    } else {
      form.SelectTool(tool);
      if (tool == PlasticTool::Warp) {
        Drag(view, {256, 200}, {300, 200});
      } else {
        Mouse(view, QEvent::MouseButtonPress, {256, 200}, Qt::LeftButton, Qt::LeftButton);
        // For the zoom and rotate tools the press is held at 256,200 while the timer handler is
        // called eight times directly, instead of waiting on a real timer.
        for (int i = 0; i < 8; ++i) form.UpdateTimerTimer();
        Mouse(view, QEvent::MouseButtonRelease, {256, 200}, Qt::LeftButton, Qt::NoButton);
      }
    }
    QApplication::processEvents();
    // The file name comes from the table, for example plastic_zoom_down.png.
    if (!form.grab().save(QStringLiteral("%1/plastic_%2.png").arg(folder, QLatin1String(name)))) ++failures;
  }

  {
    // Nothing is actually started from this path, because NoLauncher is installed.
    ApplicationSettings().ExternalPhotoEditor = QStringLiteral("/usr/bin/true");
    host.cropped.SetBitmap(portrait);
    TFormExEditor form(host, home.DataFolder());
    form.show();
    QApplication::processEvents();
    if (!form.grab().save(folder + "/outside_variants.png")) ++failures;
    // outside_wait.png is taken after clicking the source-file export.
    form.ButtonExport(ExportVariant::SourceFile)->click();
    QApplication::processEvents();
    if (!form.grab().save(folder + "/outside_wait.png")) ++failures;
  }
  {
    TFormSelExEditor form;
    form.EditPath->setText(QStringLiteral("/usr/bin/gimp"));
    form.show();
    QApplication::processEvents();
    if (!form.grab().save(folder + "/outside_path.png")) ++failures;
  }

  // A small screen under a skin: the windows made after the sheet is applied,
  // as the program makes them.
  SkinComponent skins;
  skins.SetSkinDirectory(QStringLiteral(IDSNAP_PROGRAM_DIR "/Skins/"));
  skins.SetActive(true);
  // An unknown skin counts as one failure and skips all three small pictures.
  if (!skins.SetSkinName(QStringLiteral("Vienna"))) {
    ++failures;
  } else {
    // Each window keeps its own least size, so a picture may come out larger.
    const auto smallShot = [&](auto& form, const char* name) {
      form.setWindowState(Qt::WindowNoState);
      form.resize(800, 580);
      form.show();
      QApplication::processEvents();
      form.FitToWindow();
      QApplication::processEvents();
      if (!form.grab().save(QStringLiteral("%1/small_skin_%2.png").arg(folder, QLatin1String(name)))) ++failures;
    };
    {
      // The retouch window gets its own host and project with the marked portrait. `format` is
      // declared before the window, so it outlives it.
      shots::ShotHost retouchHost(QStringLiteral("Ретушь фотографии"));
      TFormatInfo format;
      shots::LoadMarkedPortrait(retouchHost.project, format);
      TFormEditor form(retouchHost, false);
      smallShot(form, "retouch");
    }
    {
      TFormBgEditor form(host);
      smallShot(form, "background");
    }
    {
      TFormPlasticEditor form(host);
      form.ApplyStartParams();
      smallShot(form, "plastic");
    }
  }
  // The launcher is removed before `launcher` is destroyed.
  ProcessLauncher::Install(nullptr);
  // Returns 1 if any picture failed to save, including an unknown skin.
  return failures == 0 ? 0 : 1;
}
