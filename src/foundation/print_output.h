// The one road of every print job: drawn on the printer as it is, or, for a
// printer set to write a file, on a PDF written whole or not at all
// (pdf_file.h), so a full disk never leaves a cut file in place of an older
// one.
//
// Header only: foundation links no print support, and only the libraries
// that print include this header.
#pragma once

#include <QPrinter>
#include <functional>

#include "foundation/failure_texts.h"
#include "foundation/pdf_file.h"

namespace idsnap {

// One print job drawn by `draw` on the printer, or, for a printer writing to
// a file, by WritePdfWhole. False when the printer or the file fails;
// nothing is shown.
inline bool PrintOnPrinter(QPrinter& Printer, const std::function<bool(QPaintDevice&)>& draw,
                           SaveFailure* failure = nullptr) {
  if (failure) *failure = {};
  if (Printer.outputFileName().isEmpty()) return draw(Printer) && Printer.printerState() != QPrinter::Error;
  return WritePdfWhole(
      Printer.outputFileName(),
      {Printer.pageLayout(), Printer.resolution(), Printer.pdfVersion(), Printer.docName(), Printer.creator()}, draw,
      failure);
}

}  // namespace idsnap
