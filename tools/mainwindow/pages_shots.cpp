// Pictures of the editor's workflow pages, off screen, for people to look at:
//   idsnap_pages_shots [folder] [width height [skin]]
// pages_0_narrow_notice.png (the photo page's notice that no face was found
// over a narrow photo),
// pages_1_format_band.png (the format page, the top margin's field focused
// and its band on the preview), pages_2_correction_marked.png (the
// correction page with the eye distance outside the format), pages_3_menu.png
// (the processing menu), pages_4_basic.png ("Основные" after a change of
// brightness), pages_4_basic_scrolled.png (the same panel scrolled to its
// end, for a short window), pages_5_check_format.png (the format check's question) and
// pages_6_print.png (the print page with its sheet and a selected photo).
// A skin's name (as "Vienna") draws the window under that skin.
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "editor/ui/editor_app.h"
#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/numeric_locale.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/ui/crop_markup.h"
#include "print/actions_print.h"
#include "print/sheet_view.h"
#include "shot_session.h"

namespace {

void Press(QWidget* widget, QPoint at, QEvent::Type type, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  idsnap::EditorApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  shots::Session session(900);
  if (const int failed = session.Open()) return failed;
  idsnap::TMainForm* form = &session.Form();
  if (const QString skin = QCoreApplication::arguments().value(4); !skin.isEmpty()) {
    form->SkinManager()->SetActive(true);
    if (!form->SkinManager()->SetSkinName(skin)) {
      QTextStream(stderr) << "no skin " << skin << "\n";
      return 1;
    }
  }
  // A narrow strip of the sample: the notice stays readable over it.
  {
    const QString sample = QStringLiteral(IDSNAP_PROGRAM_DIR "/Res/Samples/001.jpg");
    const QImage whole(sample);
    QTemporaryDir strips;
    const QString narrow = strips.filePath(QStringLiteral("narrow.jpg"));
    if (whole.isNull() || !whole.copy(whole.width() * 3 / 8, 0, whole.width() / 4, whole.height()).save(narrow) ||
        form->OpenFile(narrow) != idsnap::OpenFileResult::Loaded) {
      QTextStream(stderr) << "no narrow photo\n";
      return 1;
    }
    session.Save(form, QStringLiteral("pages_0_narrow_notice.png"));
    if (form->OpenFile(sample) != idsnap::OpenFileResult::Loaded) return 1;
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
  session.Save(form, QStringLiteral("pages_1_format_band.png"));
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(top, &focusOut);

  // The sample's marks, as found ones finish the markup; the eye distance
  // then lies outside a format that asks for more.
  idsnap::TIdsnapProject& project = form->IdsnapProject();
  idsnap::TCropInfo marks;
  idsnap::ScaleCropInfo(idsnap::PreviewSample(1).marks, marks, 1.0f / project.PreviewScaleX(),
                        1.0f / project.PreviewScaleY(), 0, 0);
  form->CornerManager().StartCrop();
  form->CornerManager().SetFoundCrop(marks);
  form->CornerManager().StopCrop();
  format = plain;
  form->UpdateFormat();
  const idsnap::TIdsnapInfo info = project.Croper().GetIdsnapInfo();
  format.EyesDistanceEnabled = true;
  format.EyesDistanceMin = info.EyeDistance + 2;
  format.EyesDistanceMax = info.EyeDistance + 4;
  form->UpdateFormat();
  form->ItemPageClick(idsnap::kPageLayout);
  session.Save(form, QStringLiteral("pages_2_correction_marked.png"));

  // Processing, with the format the photo meets.
  format = plain;
  form->UpdateFormat();
  form->ButtonNext2Click();
  session.Save(form, QStringLiteral("pages_3_menu.png"));
  form->findChild<QPushButton*>(QStringLiteral("ButtonEditor1"))->click();
  auto* brightness = form->findChild<idsnap::Gauge*>(QStringLiteral("GaugeBrightness"));
  const QPoint at(brightness->width() * 7 / 10, brightness->height() / 2);
  Press(brightness, at, QEvent::MouseButtonPress, Qt::LeftButton);
  Press(brightness, at, QEvent::MouseButtonRelease, Qt::NoButton);
  session.Save(form, QStringLiteral("pages_4_basic.png"));
  if (auto* page = form->findChild<QWidget*>(QStringLiteral("PageEditor2")))
    if (auto* scroll = page->findChild<QScrollArea*>()) {
      QScrollBar* bar = scroll->verticalScrollBar();
      bar->setValue(bar->maximum());
      session.Save(form, QStringLiteral("pages_4_basic_scrolled.png"));
      bar->setValue(0);
    }

  // The format check's question, as the window asks it.
  idsnap::TFormConfirm question;
  question.Setup(idsnap::kProductName, idsnap::kAskFixEyeDistance, idsnap::kFixMarkup, idsnap::kIgnoreDeviation,
                 QString());
  question.show();
  question.adjustSize();
  session.Save(&question, QStringLiteral("pages_5_check_format.png"));
  question.hide();

  // The print page: the sheet laid out, one photo selected.
  form->ButtonNext3Click();
  if (idsnap::print::TActionsPrint* actions = form->Context().ActionsPrint.get()) {
    idsnap::LayerCollection& layers = form->ImagePrintProject()->Layers();
    for (int i = 0; i < layers.Count(); ++i)
      if (auto* photo = dynamic_cast<idsnap::print::TImageLayer*>(layers.At(i))) {
        actions->PageEditor()->SetSelection(photo);
        break;
      }
  }
  session.Save(form, QStringLiteral("pages_6_print.png"));
  return session.Result();
}
