// Marks up the first sample photo on the editor's main window, off screen,
// and saves a picture of the window at each step of the markup:
//   idsnap_markup_shots [folder] [width height]
// markup_1_left_eye.png … markup_4_crown.png (the wizard, the pointer over
// the next mark), markup_5_correction.png (the finished marks) and
// markup_6_dragged.png (the chin line dragged down).
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "editor/ui/editor_app.h"
#include "editor/ui/main_form.h"
#include "foundation/numeric_locale.h"
#include "foundation/ui/layered_image_view.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "shot_session.h"

namespace {

void Mouse(QWidget* viewport, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  idsnap::EditorApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  shots::Session session(820);
  if (const int failed = session.Open()) return failed;
  idsnap::TMainForm* form = &session.Form();
  form->ButtonOpenFile2()->click();  // to the markup page
  shots::Settle();

  idsnap::TIdsnapProject& project = form->IdsnapProject();
  idsnap::LayeredImageView* view = form->ImageProject();
  QWidget* viewport = view->viewport();
  // The sample's marks (its own pixels) where the view shows them.
  auto at = [&](double x, double y) {
    return view->BitmapToControl(QPointF(x / project.PreviewScaleX(), y / project.PreviewScaleY()));
  };
  auto shoot = [&](const QString& name) { session.Save(form, name); };
  auto hover = [&](QPointF p) { Mouse(viewport, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); };
  auto click = [&](QPointF p) {
    hover(p);
    Mouse(viewport, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  };

  // The wizard with the pointer over each mark in turn, then a click on it.
  const struct {
    double x, y;
    const char* picture;
  } marks[] = {{314, 270, "markup_1_left_eye.png"},
               {387, 270, "markup_2_right_eye.png"},
               {350, 400, "markup_3_chin.png"},
               {350, 131, "markup_4_crown.png"}};
  for (const auto& mark : marks) {
    hover(at(mark.x, mark.y));
    shoot(QLatin1String(mark.picture));
    click(at(mark.x, mark.y));
  }
  hover(at(350, 560));
  shoot(QStringLiteral("markup_5_correction.png"));

  // The chin line dragged 30 view pixels down.
  const idsnap::TCropLayer* layer = form->CornerManager().CropLayer();
  if (layer) {
    const QPointF chin(20, layer->AdjustedCropInfo.BottomBorder);
    hover(chin);
    Mouse(viewport, QEvent::MouseButtonPress, chin, Qt::LeftButton, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseMove, chin + QPointF(0, 30), Qt::NoButton, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseButtonRelease, chin + QPointF(0, 30), Qt::LeftButton, Qt::NoButton);
  }
  shoot(QStringLiteral("markup_6_dragged.png"));
  return session.Result();
}
