// Marks up the first sample photo on the editor's main window, off screen,
// and saves a picture of the window at each step of the markup:
//   idsnap_markup_shots [folder] [width height]
// markup_1_left_eye.png … markup_4_crown.png (the wizard, the pointer over
// the next mark), markup_5_correction.png (the finished marks) and
// markup_6_dragged.png (the chin line dragged down). Settings and data go to
// a temporary folder, so the user's own are never touched.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include "editor/editor_app.h"
#include "editor/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/paths.h"
#include "foundation/temp_manager.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "photo/ui/format_picker.h"

namespace {

void Settle() {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

void Mouse(QWidget* viewport, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  idsnap::EditorApp app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const QString programDir = QStringLiteral(IDSNAP_PROGRAM_DIR);
  const QDir folder(args.size() > 1 ? args[1] : QStringLiteral("."));
  const int width = args.size() > 3 ? args[2].toInt() : 1366;
  const int height = args.size() > 3 ? args[3].toInt() : 820;
  const QString photo = programDir + QStringLiteral("/Res/Samples/001.jpg");

  QTemporaryDir home;
  if (!home.isValid() || !folder.exists()) return 2;
  for (const char* sub : {"appdata", "config", "tmp"}) QDir(home.path()).mkpath(QLatin1String(sub));
  idsnap::PathsOverride paths(programDir, home.filePath("appdata"), home.filePath("config"), home.filePath("tmp"));
  idsnap::RaiseImageAllocationLimit();
  idsnap::InitApplicationSettings();
  idsnap::ApplicationSettings().FaceDetect = false;  // marked by hand here
  idsnap::InitCornerManager();

  QTextStream out(stdout);
  int result = 0;
  {
    auto form = std::make_unique<idsnap::TMainForm>();
    auto picker = std::make_unique<idsnap::TFormSelectFormats>(*form, *form);
    form->SetFormatPicker(picker.get());
    form->setWindowState(Qt::WindowNoState);
    form->resize(width, height);
    form->show();
    Settle();
    if (form->OpenFile(photo) != idsnap::OpenFileResult::Loaded) {
      out << "could not open " << photo << "\n";
      return 1;
    }
    form->ButtonOpenFile2()->click();  // to the markup page
    Settle();

    idsnap::TIdsnapProject& project = form->IdsnapProject();
    idsnap::LayeredImageView* view = form->ImageProject();
    QWidget* viewport = view->viewport();
    // The sample's marks (its own pixels) where the view shows them.
    auto at = [&](double x, double y) {
      return view->BitmapToControl(QPointF(x / project.PreviewScaleX(), y / project.PreviewScaleY()));
    };
    auto shoot = [&](const QString& name) {
      Settle();
      const QString path = folder.filePath(name);
      if (!form->grab().save(path)) {
        out << "could not write " << path << "\n";
        result = 1;
      } else {
        out << path << "\n";
      }
    };
    auto hover = [&](QPointF p) { Mouse(viewport, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); };
    auto click = [&](QPointF p) {
      hover(p);
      Mouse(viewport, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
      Mouse(viewport, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    };

    hover(at(314, 270));
    shoot(QStringLiteral("markup_1_left_eye.png"));
    click(at(314, 270));
    hover(at(387, 270));
    shoot(QStringLiteral("markup_2_right_eye.png"));
    click(at(387, 270));
    hover(at(350, 400));
    shoot(QStringLiteral("markup_3_chin.png"));
    click(at(350, 400));
    hover(at(350, 131));
    shoot(QStringLiteral("markup_4_crown.png"));
    click(at(350, 131));
    hover(at(350, 560));
    shoot(QStringLiteral("markup_5_correction.png"));

    // The chin line dragged 30 view pixels down.
    const idsnap::TCropLayer* layer = idsnap::CornerManager().CropLayer();
    if (layer) {
      const QPointF chin(20, layer->AdjustedCropInfo.BottomBorder);
      hover(chin);
      Mouse(viewport, QEvent::MouseButtonPress, chin, Qt::LeftButton, Qt::LeftButton);
      Mouse(viewport, QEvent::MouseMove, chin + QPointF(0, 30), Qt::NoButton, Qt::LeftButton);
      Mouse(viewport, QEvent::MouseButtonRelease, chin + QPointF(0, 30), Qt::LeftButton, Qt::NoButton);
    }
    shoot(QStringLiteral("markup_6_dragged.png"));
    form.reset();
  }
  idsnap::FinalizeCornerManager();
  idsnap::FinalizeApplicationSettings();
  idsnap::ResetTempManager();
  return result;
}
