// The printer set to the paper a sheet was laid out for: its page size and
// orientation, so a 10 x 15 sheet comes out on a 10 x 15 page and not in the
// corner of the printer's default A4. Which page size a printer is asked for
// is decided here without a printer, from what the printer says it takes.
#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "print/page_formats.h"

class QPrinter;

namespace idsnap::print {

// What a printer says it takes.
struct PrinterPapers {
  QString Name;
  QList<QPageSize> Sizes;    // the page sizes it lists
  bool CustomSizes = false;  // it takes sizes it does not list
  // The smallest and largest custom page, portrait, in millimetres; empty
  // when the printer names no limit.
  QSizeF MinimumMm;
  QSizeF MaximumMm;
};

// A listed size counts as the paper when each side is within this of it:
// papers named in inches and in millimetres ("4x6" and 102 x 152 mm).
inline constexpr double kPaperMatchMm = 1.0;

// %1 the printer, %2 the paper's name, %3 x %4 its size in millimetres.
inline const QString kMsgPrinterRefusesPaper = QStringLiteral(
    "Принтер \"%1\" не может печатать на бумаге \"%2\" (%3 x %4 мм), для которой составлен лист.\n"
    "Выберите в окне печати другой принтер или выберите для листа другой формат бумаги.");

// The page of a sheet with these settings: the paper's own size in
// millimetres (named after the paper), turned by Portrait.
QPageLayout SheetPageLayout(const TPageSettings& Settings);

// The page size to ask the printer for: the listed size nearest the paper
// within kPaperMatchMm a side (the one its driver knows), else the paper's
// own size when the printer takes custom sizes that large; nothing when it
// cannot take the paper. A printer that lists nothing is taken at its word.
std::optional<QPageSize> PrinterPageSize(const QPageSize& Paper, const PrinterPapers& Printer);

// What the printer says it takes; nothing when it writes a file (a PDF
// takes any page) or does not say.
std::optional<PrinterPapers> PrinterPapersOf(const QPrinter& Printer);
// Stands in for the printer system (tests); an empty function restores it.
void SetPrinterPapersSource(std::function<std::optional<PrinterPapers>(const QPrinter&)> Source);

// Sets the printer's page size and orientation to the sheet's paper. False
// when the printer cannot take the paper: it keeps its page size then, and
// takes the orientation only.
bool SetPrinterToPaper(QPrinter& Printer, const TPageSettings& Settings);

// kMsgPrinterRefusesPaper filled for the printer and the sheet's paper.
QString PrinterRefusesPaperText(const QPrinter& Printer, const TPageSettings& Settings);

}  // namespace idsnap::print
