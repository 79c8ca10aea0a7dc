// Pictures of the retouch window over a sample portrait, for people to look
// at: one per tool (its texts, the tip's preview and the brush outline over
// the face), each with and without the document photo's crop frame:
//   idsnap_retouch_shots [folder]
// writes retouch_<tool>_frame.png and retouch_<tool>_noframe.png.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"
#include "retouch/form_editor_model.h"
#include "retouch/ui/form_editor.h"
#include "shot_setup.h"

using namespace idsnap;
using namespace idsnap::retouch;

int main(int argc, char** argv) {
  shots::PreferOffscreen();
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const QString folder = shots::ShotFolder();
  shots::ShotHome home;
  if (!home.Valid()) return 2;

  shots::ShotHost host(QStringLiteral("Ретушь фотографии"));
  TFormatInfo format;
  shots::LoadMarkedPortrait(host.project, format);

  int failures = 0;
  for (bool frame : {true, false}) {
    for (const RetouchToolInfo& info : RetouchTools()) {
      TFormEditor form(host, false);
      form.setWindowState(Qt::WindowNoState);
      form.resize(1200, 800);
      form.ButtonPhotoLayer()->setChecked(frame);
      form.show();
      QApplication::processEvents();
      form.SelectTool(info.tool);
      form.UpdateMask();
      // The outline where the mouse rests over the face.
      QWidget* viewport = form.Image32()->viewport();
      const QPointF at = form.Image32()->BitmapToControl(QPointF(256, 200));
      QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &move);
      QApplication::processEvents();
      const QString name = QStringLiteral("%1/retouch_%2_%3.png")
                               .arg(folder, info.button, frame ? QStringLiteral("frame") : QStringLiteral("noframe"));
      if (!form.grab().save(name)) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
