// Block printing from the main window: the menu under ButtonExPrint, saving
// the print sheet as a block, and the block printing window with the print
// run after it.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

#include "editor/ui/main_form.h"
#include "foundation/app_data_manager.h"
#include "foundation/busy_cursor.h"
#include "foundation/data_files.h"
#include "foundation/pass_lock.h"
#include "foundation/utils.h"
#include "foundation/xor_scrambler.h"
#include "journal/log_manager.h"
#include "print/actions_print.h"
#include "print/blocks_manager.h"
#include "print/ui/form_ex_print.h"

namespace idsnap {

// The first entry's caption speaks of saving for later, and it runs ItemExPrintOpenClick, which
// writes the sheet as a block. The second entry's caption speaks of going to block printing, and
// it runs ItemExPrintSaveClick, which opens the printing window.
void TMainForm::BuildExPrintMenu() {
  FMenuExPrint = new QMenu(this);
  FMenuExPrint->setObjectName(QStringLiteral("MenuExPrint"));
  QAction* save = FMenuExPrint->addAction(QStringLiteral("Сохранить для последующей печати"), this,
                                          [this] { ItemExPrintOpenClick(); });
  save->setObjectName(QStringLiteral("ItemExPrintOpen"));
  QAction* print =
      FMenuExPrint->addAction(QStringLiteral("Перейти к печати блоков"), this, [this] { ItemExPrintSaveClick(); });
  print->setObjectName(QStringLiteral("ItemExPrintSave"));
  connect(FButtonExPrint, &QPushButton::clicked, this, [this] { ButtonExPrintClick(); });
}

void TMainForm::ButtonExPrintClick() {
  // Pops the menu at the button's bottom-left corner, mapped to screen coordinates, so it hangs
  // just below the button.
  FMenuExPrint->popup(FButtonExPrint->mapToGlobal(QPoint(0, FButtonExPrint->height())));
}

void TMainForm::ItemExPrintOpenClick() {
  EditorContext& ctx = *context_;
  print::TActionsPrint* actions = Actions();
  print::TBlocksManager* blocks = ctx.PrintBlocksManager.get();
  // Without print actions, a blocks manager or a blocks folder the command does nothing and says
  // nothing.
  if (!actions || !blocks || blocks->Folder().isEmpty()) return;
  if (!AllowPassFunction(PassFunction::PrintBlocks)) return;
  BusyCursor busy;
  const QString folder = blocks->Folder();
  // CreatePath reports nothing here; the existence check after it stops the save if the folder
  // still isn't there.
  CreatePath(folder);
  if (!QDir(folder).exists()) return;
  // The list is refreshed before NextBlockFile picks a name. It is refreshed again at the end so
  // it shows the new block, or the lack of one.
  blocks->UpdateListBlocks();
  const QString file = print::NextBlockFile(folder);
  if (actions->SavePageToFile(file, true)) {
    // The sheet is scrambled in place. Only then is its order record written beside it under
    // kBlockRecordSuffix, and only when both succeed does the block count as saved.
    if (!XorFile(file, QLatin1String(kXorKeyPrintBlocks), BlockScrambleRetry)) {
      // A plain picture among the blocks would later decode as garbage.
      QFile::remove(file);
      ShowMessageBox(print::kMsgBlockNotSaved + u'\n' + FileNotWrittenText(file), {MsgButtons::OK, MsgIcon::Warning});
    } else if (actions->SaveOrderInfo(file + print::kBlockRecordSuffix)) {
      // A saved block counts as a saved project, so the modified flag clears and no save question
      // follows.
      ctx.ModifiedProject = false;
      if (ctx.LogManager)
        ctx.LogManager->AddRecord(LogKind::AddBlock, LogText::BlockAdded(actions->PrintManager()->GetImageCount(),
                                                                         FButtonPageFormat->text()));
      ShowMessageBox(print::kMsgBlockSaved, {MsgButtons::OK, MsgIcon::Information});
    } else {
      // The record failed, so the picture is removed too, leaving no block without its record.
      QFile::remove(file);
      ShowMessageBox(print::kMsgBlockNotSaved, {MsgButtons::OK, MsgIcon::Information});
    }
  }
  blocks->UpdateListBlocks();
}

void TMainForm::ItemExPrintSaveClick() {
  EditorContext& ctx = *context_;
  print::TBlocksManager* blocks = ctx.PrintBlocksManager.get();
  if (!blocks || !ctx.PageManager) return;
  if (!AllowPassFunction(PassFunction::PrintBlocks)) return;
  blocks->UpdateListBlocks();
  // Refreshed first, so blocks added or removed since the last look are counted; with none, the
  // window isn't opened.
  if (blocks->BlockFiles().isEmpty()) {
    ShowMessageBox(print::kMsgNoBlocks, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  auto window = std::make_unique<print::TFormExPrint>(*blocks, *ctx.PageManager, ctx.DataFolder(), ctx.LogManager.get(),
                                                      Printer(), this);
  // When ShowExPrintWindow is set it runs the window and supplies the result; otherwise the window
  // runs modally and reports its own Result.
  const MsgResult result = ShowExPrintWindow ? ShowExPrintWindow(*window) : [&] {
    window->exec();
    return window->Result();
  }();
  if (result == MsgResult::OK) {
    // The log counts are read from the blocks' print manager before the pages go out.
    print::TPrintManager& sheets = *blocks->PrintManager();
    if (ctx.LogManager)
      ctx.LogManager->AddRecord(
          LogKind::PrintBlocks,
          LogText::BlockPrintingStarted(sheets.GetPageCount(), sheets.PageSettings().Name, sheets.GetImageCount()));
    // The run bills the sheets that went to the printer.
    blocks->PrintPages(Printer(), {ctx.OrdersManager.get(), window->Copies()});
  }
  // The window's closing steps run after the printing.
  window.reset();
}

}  // namespace idsnap
