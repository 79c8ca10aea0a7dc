// The main window's output commands: the statistics window.
#include "editor/editor_context.h"
#include "editor/main_form.h"
#include "foundation/pass_lock.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_pass.h"
#include "journal/log_manager.h"
#include "print/ui/form_statistic.h"

namespace idsnap {

void TMainForm::ItemStatistic1Click(bool journalPage) {
  // The offer comes once: No stores the empty password, which means none.
  if (IsPasswordNeverStored()) {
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
  if (FContext->LogManager) FContext->LogManager->AddRecord(LogKind::OpenStatistics, LogText::StatisticsOpened());
  print::TFormStatictic window(FContext->AppDirectory(), SettingsStore::Instance(), this);
  // The command's page wins over the stored one.
  window.ShowPage(journalPage ? print::TFormStatictic::Page::Log : print::TFormStatictic::Page::Orders);
  window.exec();
}

}  // namespace idsnap
