/*
 * Carries out saving the sheet image and printing the sheet through a SheetCommandsHost, so the
 * main window only supplies state and services. SaveProjectImage checks the photo and the save
 * password, asks Prompts for a file with the remembered type preselected, and saves only on the
 * print page. It then records an order, a journal entry and the recent file. PrintSheet sets the
 * orientation, lets the user pick a printer and copies, and prints through TActionsPrint. It
 * records the order and journal only after a successful print.
 */
#include "print/sheet_commands.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QStringList>

#include "foundation/application_settings.h"
#include "foundation/prompts.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/actions_print.h"

namespace idsnap::print {

namespace {

const QStringList& FilterEntries() {
  // The filter is split once; entry i-1 is the filter of type i, matching SaveDialogType's
  // numbering.
  static const QStringList entries = kSaveImageFilter.split(QStringLiteral(";;"));
  return entries;
}

QString DefaultSuffix(int type) {
  static const QStringList suffixes = {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("tif"),
                                       QStringLiteral("bmp")};
  // Out-of-range types are clamped, so 0 gives jpg and 7 gives bmp.
  return suffixes[std::clamp(type, 1, 4) - 1];
}

}  // namespace

SaveProjectResult SaveProjectImage(SheetCommandsHost& host, SaveSender sender, SaveDialogType& type) {
  // A failed format check also lands here, and the message then depends only on whether a photo is
  // loaded.
  if (!host.CheckFormat() || !host.PhotoLoaded()) {
    ShowMessageBox(host.PhotoLoaded() ? kMsgMarkPhotoFirst : kMsgLoadPhotoFirst,
                   {MsgButtons::OK, MsgIcon::Information});
    return SaveProjectResult::NothingSaved;
  }
  // A refused password ends the command before any file dialog.
  if (!host.UnlockFunction(kFunctionSave)) return SaveProjectResult::NothingSaved;

  switch (sender) {
    case SaveSender::QuickJpeg:
      // The quick items overwrite the remembered type; Other keeps it.
      type.index = 1;
      break;
    case SaveSender::QuickTiff:
      type.index = 3;
      break;
    case SaveSender::QuickBmp:
      type.index = 4;
      break;
    case SaveSender::Other:
      break;
  }
  // The type is clamped before it indexes FilterEntries, which has four entries.
  type.index = std::clamp(type.index, 1, 4);
  FileRequest request;
  request.filter = kSaveImageFilter;
  request.selectedFilter = FilterEntries()[type.index - 1];
  request.defaultSuffix = DefaultSuffix(type.index);
  // For example, a source photo "scan.01.jpg" proposes "pscan.01".
  request.fileName = QStringLiteral("p") + QFileInfo(host.SourceFile()).completeBaseName();
  const FileChoice choice = Prompts::Current().SaveFile(request);
  if (!choice.accepted || choice.files.isEmpty()) return SaveProjectResult::Cancelled;
  // The type the user ended with is remembered for the next save; an unknown filter string leaves
  // it as it was.
  if (const int chosen = int(FilterEntries().indexOf(choice.selectedFilter)); chosen >= 0) type.index = chosen + 1;
  const QString fileName = choice.files.front();

  // Away from the print page, nothing is written even though a file was chosen.
  if (!host.PrintPageShown()) return SaveProjectResult::NothingSaved;
  TActionsPrint& actions = host.ActionsPrint();
  // A failed save records no order, journal entry or recent file.
  if (!actions.SavePageToFile(fileName, false)) return SaveProjectResult::NothingSaved;
  TOrderRecord order;
  actions.SetOrderInfo(&order);
  order.IdAction = idaSavePage;
  order.CopyCount = 1;
  // A saved sheet is priced once, at the sheet-save price, replacing whatever SetOrderInfo put
  // there.
  order.TotalPrice = ApplicationSettings().PriceSavePage;
  order.PhotosPrice = PriceText(ApplicationSettings().PriceSavePage);
  // A null manager skips its record without failing the save.
  if (TOrdersManager* orders = host.Orders()) orders->AddRecord(&order);
  if (TLogManager* log = host.Log()) log->AddRecord(LogKind::SaveSheet, LogText::SheetSaved(fileName));
  host.AddRecentMaket(fileName);
  host.SetModifiedProject(false);
  ShowFinalSaveDialog(fileName);
  return SaveProjectResult::NothingSaved;
}

bool PrintSheet(SheetCommandsHost& host, QPrinter& printer) {
  TActionsPrint& actions = host.ActionsPrint();
  // The page form's controls win over the print manager's stored settings when the form exists.
  const bool portrait =
      actions.Form() ? actions.Form()->ReadControls().Portrait : actions.PrintManager()->PageSettings().Portrait;
  // The orientation is set before the dialog so that it opens with the sheet's orientation.
  printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  const PrintChoice choice = Prompts::Current().ChoosePrinter(printer);
  if (!choice.accepted) return false;
  if (!actions.PrintPage(printer)) return false;

  // A dialog answer below one counts as one copy.
  const int copies = std::max(choice.copies, 1);
  TOrderRecord order;
  actions.SetOrderInfo(&order);
  order.IdAction = idaPrint;
  order.CopyCount = copies;
  // This scales the price that SetOrderInfo filled in by the copy count; for example, three copies
  // at 50 give 150.
  order.TotalPrice = copies * order.TotalPrice;
  if (TOrdersManager* orders = host.Orders()) orders->AddRecord(&order);
  const QString paper =
      actions.Form() ? actions.Form()->ReadControls().PageFormatCaption : actions.PrintManager()->PageSettings().Name;
  if (TLogManager* log = host.Log())
    log->AddRecord(LogKind::PrintSheet, LogText::SheetPrinted(actions.PrintManager()->GetImageCount(), paper));
  host.SetModifiedProject(false);
  return true;
}

}  // namespace idsnap::print
