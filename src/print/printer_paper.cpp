/*
 * Decides which page size a printer is asked for, and sets it, so that a sheet prints on the paper
 * it was laid out for. SheetPageLayout turns the sheet's page settings into an upright millimetre
 * page named after the paper. PrinterPapersOf asks the printer system, or a function installed
 * with SetPrinterPapersSource, which sizes the printer takes. PrinterPageSize matches the paper
 * against that list without touching a printer. SetPrinterToPaper runs these in turn and then sets
 * the orientation. When it answers false, PrinterRefusesPaperText builds the message from the same
 * millimetre size.
 */
#include "print/printer_paper.h"

#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <utility>

namespace idsnap::print {

namespace {

// Sides as (shorter, longer): listed sizes are portrait, papers may not be.
QSizeF Upright(const QSizeF& size) {
  return QSizeF(std::min(size.width(), size.height()), std::max(size.width(), size.height()));
}

QSizeF PaperMm(const TPageSettings& Settings) {
  const auto mm = [&](float value) {
    // Both sides are converted with the same DPI on each axis, from whatever unit the settings
    // hold.
    return double(ConvertUnits(Settings.Units, unMm, value, Settings.DPI, Settings.DPI));
  };
  // The result is always upright, so callers get portrait sides and the orientation is applied
  // separately.
  return Upright(QSizeF(mm(Settings.PageW), mm(Settings.PageH)));
}

std::function<std::optional<PrinterPapers>(const QPrinter&)>& Source() {
  // This is a function-local static that stays empty until SetPrinterPapersSource installs a
  // function; while it is empty, the real printer system is queried.
  static std::function<std::optional<PrinterPapers>(const QPrinter&)> source;
  return source;
}

// The value is rounded to one decimal before locale formatting, so 152.44 becomes 152.4; 'g' with
// 5 significant digits drops a trailing .0.
QString MmText(double mm) { return QLocale().toString(std::round(mm * 10) / 10, 'g', 5); }

}  // namespace

QPageLayout SheetPageLayout(const TPageSettings& Settings) {
  // ExactMatch keeps the exact millimetre size instead of snapping to a nearby standard size.
  const QPageSize size(PaperMm(Settings), QPageSize::Millimeter, Settings.Name, QPageSize::ExactMatch);
  return QPageLayout(size, Settings.Portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF());
}

std::optional<QPageSize> PrinterPageSize(const QPageSize& Paper, const PrinterPapers& Printer) {
  // A printer that lists no sizes and takes no custom sizes said nothing usable, so the paper
  // passes unchanged.
  if (Printer.Sizes.isEmpty() && !Printer.CustomSizes) return Paper;
  const QSizeF want = Upright(Paper.size(QPageSize::Millimeter));
  std::optional<QPageSize> nearest;
  // Starting at the tolerance means only a size within kPaperMatchMm on both sides can win.
  double nearestOff = kPaperMatchMm;
  for (const QPageSize& size : Printer.Sizes) {
    const QSizeF have = Upright(size.size(QPageSize::Millimeter));
    // This takes the larger of the two side differences. For example, 4 x 6 in (101.6 x 152.4 mm)
    // against 102 x 152 is off by 0.4, which matches.
    const double off = std::max(std::abs(have.width() - want.width()), std::abs(have.height() - want.height()));
    // Using <= keeps the later of two equally near sizes and still accepts a difference of exactly
    // 1.0 mm.
    if (off <= nearestOff) {
      nearest = size;
      nearestOff = off;
    }
  }
  if (nearest) return nearest;
  // No listed size is close enough, and without custom sizes the paper cannot be taken.
  if (!Printer.CustomSizes) return std::nullopt;
  const QSizeF least = Upright(Printer.MinimumMm), most = Upright(Printer.MaximumMm);
  // An empty limit skips its check, and both sides are compared upright.
  if (!least.isEmpty() && (want.width() < least.width() || want.height() < least.height())) return std::nullopt;
  if (!most.isEmpty() && (want.width() > most.width() || want.height() > most.height())) return std::nullopt;
  return Paper;
}

std::optional<PrinterPapers> PrinterPapersOf(const QPrinter& Printer) {
  // An installed source replaces the whole query, including the file-output check below.
  if (Source()) return Source()(Printer);
  if (Printer.outputFormat() != QPrinter::NativeFormat) return std::nullopt;
  const QPrinterInfo info = QPrinterInfo::printerInfo(Printer.printerName());
  if (info.isNull()) return std::nullopt;
  PrinterPapers papers;
  papers.Name = info.printerName();
  papers.Sizes = info.supportedPageSizes();
  papers.CustomSizes = info.supportsCustomPageSizes();
  // Invalid physical sizes leave the limits empty, which PrinterPageSize reads as no limit.
  if (info.minimumPhysicalPageSize().isValid())
    papers.MinimumMm = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
  if (info.maximumPhysicalPageSize().isValid())
    papers.MaximumMm = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
  return papers;
}

void SetPrinterPapersSource(std::function<std::optional<PrinterPapers>(const QPrinter&)> source) {
  Source() = std::move(source);
}

bool SetPrinterToPaper(QPrinter& Printer, const TPageSettings& Settings) {
  const QPageLayout paper = SheetPageLayout(Settings);
  std::optional<QPageSize> size = paper.pageSize();
  // Without a printer list, the paper's own size is tried as it is.
  if (const std::optional<PrinterPapers> papers = PrinterPapersOf(Printer))
    size = PrinterPageSize(paper.pageSize(), *papers);
  // The printer's own check too: it answers false for a size it refused.
  const bool taken = size && Printer.setPageSize(*size);
  // The orientation is set even when the size was refused or never tried.
  Printer.setPageOrientation(paper.orientation());
  return taken;
}

QString PrinterRefusesPaperText(const QPrinter& Printer, const TPageSettings& Settings) {
  const QSizeF mm = PaperMm(Settings);
  // The message shows the sides as laid out: portrait keeps the shorter side first, and landscape
  // swaps them.
  const QSizeF shown = Settings.Portrait ? mm : mm.transposed();
  const std::optional<PrinterPapers> papers = PrinterPapersOf(Printer);
  return kMsgPrinterRefusesPaper.arg(papers ? papers->Name : Printer.printerName(), Settings.Name,
                                     MmText(shown.width()), MmText(shown.height()));
}

}  // namespace idsnap::print
