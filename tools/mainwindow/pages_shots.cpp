// Pictures of the editor's workflow pages, off screen, for people to look at:
//   idsnap_pages_shots [folder] [width height]
// pages_1_format_band.png (the format page, the top margin's field focused
// and its band on the preview), pages_2_correction_marked.png (the
// correction page with the eye distance outside the format), pages_3_menu.png
// (the processing menu), pages_4_basic.png ("Основные" after a change of
// brightness) and pages_5_check_format.png (the format check's question).
// Settings and data go to a temporary folder, so the user's own are never
// touched.
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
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
#include "foundation/ui/gauge.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "photo/ui/format_picker.h"

namespace {

void Settle() {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

void Press(QWidget* widget, QPoint at, QEvent::Type type, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  idsnap::EditorApp app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const QString programDir = QStringLiteral(IDSNAP_PROGRAM_DIR);
  const QDir folder(args.size() > 1 ? args[1] : QStringLiteral("."));
  const int width = args.size() > 3 ? args[2].toInt() : 1366;
  const int height = args.size() > 3 ? args[3].toInt() : 900;
  const QString photo = programDir + QStringLiteral("/Res/Samples/001.jpg");

  QTemporaryDir home;
  if (!home.isValid() || !folder.exists()) return 2;
  for (const char* sub : {"appdata", "config", "tmp"}) QDir(home.path()).mkpath(QLatin1String(sub));
  idsnap::PathsOverride paths(programDir, home.filePath("appdata"), home.filePath("config"), home.filePath("tmp"));
  idsnap::RaiseImageAllocationLimit();
  idsnap::InitApplicationSettings();
  idsnap::ApplicationSettings().FaceDetect = false;
  idsnap::InitCornerManager();

  QTextStream out(stdout);
  int result = 0;
  auto save = [&](QWidget* widget, const QString& name) {
    Settle();
    const QString path = folder.filePath(name);
    if (!widget->grab().save(path)) {
      out << "could not write " << path << "\n";
      result = 1;
    } else {
      out << path << "\n";
    }
  };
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
    idsnap::TFormatInfo& format = *form->Context().Format;
    // A plain 35 × 45 mm format without limits for the later pictures.
    idsnap::TFormatInfo plain;
    plain.Name = QStringLiteral("35 x 45 мм");

    // The format page with the top margin's band.
    auto* top = form->findChild<idsnap::TsVnDecimalSpinEdit*>(QStringLiteral("EditBorderTop"));
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(top, &focusIn);
    form->UpdateIdsnapPreview();
    save(form.get(), QStringLiteral("pages_1_format_band.png"));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(top, &focusOut);

    // The sample's marks, as found ones finish the markup; the eye distance
    // then lies outside a format that asks for more.
    idsnap::TIdsnapProject& project = form->IdsnapProject();
    idsnap::TCropInfo marks;
    idsnap::ScaleCropInfo(idsnap::PreviewSample(1).marks, marks, 1.0f / project.PreviewScaleX(),
                          1.0f / project.PreviewScaleY(), 0, 0);
    idsnap::CornerManager().StartCrop();
    idsnap::CornerManager().SetFoundCrop(marks);
    idsnap::CornerManager().StopCrop();
    format = plain;
    form->UpdateFormat();
    const idsnap::TIdsnapInfo info = project.Croper().GetIdsnapInfo();
    format.EyesDistanceEnabled = true;
    format.EyesDistanceMin = info.EyeDistance + 2;
    format.EyesDistanceMax = info.EyeDistance + 4;
    form->UpdateFormat();
    form->ItemPageClick(idsnap::kPageLayout);
    save(form.get(), QStringLiteral("pages_2_correction_marked.png"));

    // Processing, with the format the photo meets.
    format = plain;
    form->UpdateFormat();
    form->ButtonNext2Click();
    save(form.get(), QStringLiteral("pages_3_menu.png"));
    form->findChild<QPushButton*>(QStringLiteral("ButtonEditor1"))->click();
    auto* brightness = form->findChild<idsnap::Gauge*>(QStringLiteral("GaugeBrightness"));
    const QPoint at(brightness->width() * 7 / 10, brightness->height() / 2);
    Press(brightness, at, QEvent::MouseButtonPress, Qt::LeftButton);
    Press(brightness, at, QEvent::MouseButtonRelease, Qt::NoButton);
    save(form.get(), QStringLiteral("pages_4_basic.png"));

    // The format check's question, as the window asks it.
    idsnap::TFormConfirm question;
    question.Setup(idsnap::kProductName, idsnap::kAskFixEyeDistance, idsnap::kFixMarkup, idsnap::kIgnoreDeviation,
                   QString());
    question.show();
    question.adjustSize();
    save(&question, QStringLiteral("pages_5_check_format.png"));
    question.hide();
    form.reset();
  }
  idsnap::FinalizeCornerManager();
  idsnap::FinalizeApplicationSettings();
  idsnap::ResetTempManager();
  return result;
}
