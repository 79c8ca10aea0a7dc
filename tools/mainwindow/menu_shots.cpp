// Pictures of the main window's menus, each opened with a marked photo, for
// people to look at:
//   idsnap_menu_shots [folder] [width height]
// menu_<object name>.png for every menu and submenu of the menu bar and for
// the toolbar's skin menu, enabled and ticked as they are when opened.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "editor/ui/editor_app.h"
#include "editor/ui/main_form.h"
#include "foundation/numeric_locale.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "shot_session.h"

namespace {

// Opens the menu under `at` as a user's click would, so its rules run, and
// takes its picture.
void Shoot(shots::Session& session, QMenu* menu, QPoint at) {
  menu->popup(at);
  shots::Settle();
  session.Save(menu, QStringLiteral("menu_%1.png").arg(menu->objectName()));
  // Its submenus beside it.
  for (QAction* action : menu->actions())
    if (QMenu* sub = action->menu())
      Shoot(session, sub, menu->geometry().topRight() + menu->actionGeometry(action).topLeft());
  menu->hide();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  idsnap::EditorApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  shots::Session session(820);
  if (const int failed = session.Open()) return failed;
  idsnap::TMainForm* form = &session.Form();
  // The sample's marks, as found ones finish the markup, so every item a
  // photo enables is enabled.
  idsnap::TIdsnapProject& project = form->IdsnapProject();
  idsnap::TCropInfo marks;
  idsnap::ScaleCropInfo(idsnap::PreviewSample(1).marks, marks, 1.0f / project.PreviewScaleX(),
                        1.0f / project.PreviewScaleY(), 0, 0);
  form->CornerManager().StartCrop();
  form->CornerManager().SetFoundCrop(marks);
  form->CornerManager().StopCrop();
  shots::Settle();

  QMenuBar* bar = form->menuBar();
  for (QAction* action : bar->actions())
    if (QMenu* menu = action->menu()) Shoot(session, menu, bar->mapToGlobal(bar->actionGeometry(action).bottomLeft()));
  if (auto* skins = form->findChild<QMenu*>(QStringLiteral("PopupMenuSkins"))) {
    QWidget* button = form->PanelButton(idsnap::pbSkins);
    Shoot(session, skins, button->mapToGlobal(QPoint(0, button->height())));
  }
  return session.Result();
}
