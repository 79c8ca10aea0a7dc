// The main window's output commands: the statistics window and the disc window.
#include <QDir>
#include <QPainter>
#include <QPushButton>

#include "editor/editor_context.h"
#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/pass_lock.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_pass.h"
#include "foundation/ui/layered_image_view.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"
#include "print/actions_print.h"
#include "print/libburn_disc_burner.h"
#include "print/sheet_view.h"
#include "print/ui/form_burn_cd.h"
#include "print/ui/form_statistic.h"

namespace idsnap {

// Does nothing when no burn button was built. Otherwise it enables the button and routes its
// clicks to ButtonBurnPageClick.
void TMainForm::ConnectOutputWindows() {
  if (!FButtonBurnPage) return;
  FButtonBurnPage->setEnabled(true);
  connect(FButtonBurnPage, &QPushButton::clicked, this, [this] { ButtonBurnPageClick(); });
}

void TMainForm::ItemStatistic1Click(bool journalPage) {
  // The offer comes once: No stores the empty password, which means none.
  if (IsPasswordNeverStored()) {
    // Both answers lead to the statistics window this time without a password check. Yes opens the
    // password window, and No stores the empty password's hash so the question does not come back.
    const MsgResult answer =
        Prompts::Current().ShowMessageBox(QStringLiteral("Данную функцию можно закрыть паролем. Сделать это сейчас?"),
                                          {MsgButtons::YesNo, MsgIcon::Question});
    if (answer == MsgResult::Yes) {
      TFormPass pass(this);
      pass.exec();
    } else {
      StorePasswordHash(HashPassword(QString()));
    }
  } else if (!AllowPassFunction(PassFunction::Statistics)) {
    return;
  }
  // The opening is journaled before the window shows, and only when a log manager exists.
  if (context_->LogManager) context_->LogManager->AddRecord(LogKind::OpenStatistics, LogText::StatisticsOpened());
  print::TFormStatictic window(context_->AppDirectory(), SettingsStore::Instance(), this);
  // The command's page wins over the stored one.
  window.ShowPage(journalPage ? print::TFormStatictic::Page::Log : print::TFormStatictic::Page::Orders);
  window.exec();
}

void TMainForm::ButtonBurnPageClick() {
  if (!AllowPassFunction(PassFunction::BurnDisc)) return;
  EditorContext& ctx = *context_;
  TIdsnapProject& project = *ctx.IdsnapProject;
  // Collects what the disc window may need. Bitmaps and the crop picture are taken now, while
  // saving the page and drawing the sheet preview are deferred as callbacks.
  print::BurnCDSources sources;
  sources.Files.SourceFile = project.SrcFile();
  sources.Files.SourceBitmap = project.SrcBitmap();
  if (const Bitmap32* final = project.FinalBitmap()) sources.Files.FinalBitmap = *final;
  print::TActionsPrint* actions = Actions();
  // Without a print actions object there is no page-saving callback, and the sheet preview returns
  // an empty image.
  if (actions) sources.Files.SavePage = [actions](const QString& name) { return actions->SavePageToFile(name, false); };
  if (FImageCropProject) sources.CropPicture = FImageCropProject->Bitmap().Image();
  sources.SheetPicture = [actions]() -> QImage {
    print::SheetView* view = actions ? actions->View() : nullptr;
    // Returns an empty image when there is no view or the sheet has no size. Otherwise the page
    // editor's selection is cleared before painting.
    if (!view || view->Size().isEmpty()) return {};
    if (actions->PageEditor()) actions->PageEditor()->SetSelection(nullptr);
    // At most 480 pixels a side is plenty for a preview.
    const double scale = std::min(1.0, 480.0 / std::max(view->Width(), view->Height()));
    QImage picture(std::max(1, int(view->Width() * scale)), std::max(1, int(view->Height() * scale)),
                   QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    view->Paint(painter, scale, {});
    return picture;
  };
  sources.TempFolder = QDir(ctx.DataFolder()).filePath(QStringLiteral("Temp"));
  sources.PriceBurnCD = ApplicationSettings().PriceBurnCD;
  sources.Orders = ctx.OrdersManager.get();
  sources.Log = ctx.LogManager.get();
  sources.OnOrderSaved = [this] { SetModifiedProject(false); };
  // The burner is passed to the window and used during exec, so it lives on this stack frame until
  // the window closes.
  print::LibburnDiscBurner burner;
  print::TFormBurnCD window(std::move(sources), SettingsStore::Instance(), burner, this);
  window.exec();
}

}  // namespace idsnap
