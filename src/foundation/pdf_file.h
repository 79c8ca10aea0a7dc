// A PDF file written whole or not at all, for the print road
// (print_output.h): the printer's own PDF engine writes its file itself and
// never tells of a write the disk refused.
#pragma once

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QString>
#include <functional>

#include "foundation/failure_texts.h"

class QPaintDevice;

namespace idsnap {

// What a PDF file takes over from the printer that asked for it.
struct PdfPage {
  QPageLayout layout;
  int resolution = 72;
  QPagedPaintDevice::PdfVersion version = QPagedPaintDevice::PdfVersion_1_4;
  QString title;
  QString creator;
};

// One PDF drawn by `draw`, written whole to `path` through the whole-file
// helper: on any failure an older file of that name stays as it was and
// `failure` says why (its kind stays None when `draw` failed, which is no
// failure of the file's).
bool WritePdfWhole(const QString& path, const PdfPage& page, const std::function<bool(QPaintDevice&)>& draw,
                   SaveFailure* failure = nullptr);

}  // namespace idsnap
