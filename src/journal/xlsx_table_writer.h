// Exporting orders and journal records to a spreadsheet file (.xlsx) through
// libxlsxwriter: a header row, fixed column widths, one block of rows per
// record. The file appears whole under its name or not at all.
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "journal/log_manager.h"
#include "journal/orders_manager.h"

namespace idsnap {

// One sheet of one workbook, written by the library to a temporary name
// beside the target, then into the target through the whole-file helper
// (whole_file.h): an older file stays unless every byte reached the disk.
class XlsxTableWriter {
 public:
  explicit XlsxTableWriter(const QString& fileName);
  ~XlsxTableWriter();
  XlsxTableWriter(const XlsxTableWriter&) = delete;
  XlsxTableWriter& operator=(const XlsxTableWriter&) = delete;

  // Widths in characters; every column's font is 10 points, row 1 is 30 high
  // and holds the captions in 12 points on grey, centred.
  void SetHeader(const std::vector<double>& widths, const QStringList& captions);
  // Rows and columns from 0. Texts always as texts, never as formulas.
  void WriteString(int row, int col, const QString& text);
  void WriteNumber(int row, int col, double value);
  // Shown as "dd.mm.yy hh:mm".
  void WriteDateTime(int row, int col, const QDateTime& value);
  // Empty on success; otherwise "Не удалось сохранить файл Excel." and the
  // library's text on the next line, and the target is left as it was.
  QString Close();

 private:
  struct Book;
  std::unique_ptr<Book> book_;
};

// The window's two exports.
QString ExportExcel(const TOrderDynArray& Orders, const QString& fileName);
QString ExportExcel(const TLogDynArray& Log, const QString& fileName);

}  // namespace idsnap
