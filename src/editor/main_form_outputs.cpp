// The main window's output commands: the statistics window.
#include "editor/editor_context.h"
#include "editor/main_form.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "journal/log_manager.h"
#include "print/ui/form_statistic.h"

namespace idsnap {

void TMainForm::ItemStatistic1Click(bool journalPage) {
  // No password can be stored before the password lock exists, so the offer
  // to close the function with one is always due; either answer goes on.
  Prompts::Current().ShowMessageBox(QStringLiteral("Данную функцию можно закрыть паролем. Сделать это сейчас?"),
                                    {MsgButtons::YesNo, MsgIcon::Question});
  if (FContext->LogManager) FContext->LogManager->AddRecord(LogKind::OpenStatistics, LogText::StatisticsOpened());
  print::TFormStatictic window(FContext->AppDirectory(), SettingsStore::Instance(), this);
  // The command's page wins over the stored one.
  window.ShowPage(journalPage ? print::TFormStatictic::Page::Log : print::TFormStatictic::Page::Orders);
  window.exec();
}

}  // namespace idsnap
