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
#include "foundation/paths.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"
#include "retouch/editor_host.h"
#include "retouch/form_editor_model.h"
#include "retouch/ui/form_editor.h"

using namespace idsnap;
using namespace idsnap::retouch;

namespace {

// The main window's side: only the project matters for the pictures.
class ShotHost : public EditorHost {
 public:
  TIdsnapProject project;
  LayeredImageView cropped;
  TIdsnapProject& IdsnapProject() override { return project; }
  void UpdateFormat() override {}
  void UpdateImageCorners() override {}
  void PressButtonNext2() override {}
  void PressButtonSaveBg() override {}
  LayeredImageView& CroppedView() override { return cropped; }
  QString EditorButtonCaption(EditorButton) const override { return QStringLiteral("Ретушь фотографии"); }
  TLogManager* LogManager() override { return nullptr; }
  void SetModifiedProject(bool) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const QString folder = args.size() > 1 ? args[1] : QStringLiteral(".");
  QDir().mkpath(folder);

  QTemporaryDir home;
  if (!home.isValid()) return 2;
  PathsOverride paths(QStringLiteral(IDSNAP_PROGRAM_DIR), home.filePath("appdata"), home.filePath("config"),
                      home.filePath("tmp"));

  ShotHost host;
  host.project.SrcBitmap() =
      Bitmap32(QImage(QStringLiteral(IDSNAP_SAMPLE_PICTURE)).convertToFormat(QImage::Format_ARGB32));
  // A 35 × 45 mm format marked on the portrait's face.
  TFormatInfo format;
  format.Units = unPixels;
  format.LayoutType = ltTwoPoints;
  format.W = 350;
  format.H = 450;
  format.BorderTop = 40;
  format.BorderBottom = 130;
  TCropInfo marks;
  marks.LeftEye = {222, 178};
  marks.RightEye = {290, 178};
  marks.TopBorder = 95;
  marks.BottomBorder = 290;
  marks.CenterX = 256;
  host.project.Croper().SetDstFormat(&format);
  host.project.Croper().SetCropInfo(marks);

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
