/*
 * Exports orders or log records to a spreadsheet file through the xlsxwriter library.
 * XlsxTableWriter builds the book in a temporary file beside the target. Its constructor picks
 * that name and sets up one sheet with body, header and date formats. The Write methods then place
 * cells, and Close finishes the book, copies it whole into the target and removes the temporary
 * file, returning the user's failure text or an empty string. The two ExportExcel functions fill a
 * header row and then rows from their records, and must end with Close or nothing reaches the
 * target.
 */
#include "journal/xlsx_table_writer.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>

#include "foundation/failure_texts.h"
#include "foundation/whole_file.h"
#include "journal/statistic_periods.h"

namespace idsnap {

namespace {

// What the user is told about a failed export of `target`; the library's
// reason goes to the log. errnum: errno as the failing call left it.
QString ExcelFailure(const QString& target, const QString& reason, int errnum) {
  // The library's reason goes only to the log; the text shown to the user comes from classifying
  // errno.
  LogFailureDetail(QStringLiteral("Exporting \"%1\"").arg(target), reason);
  return WriteFailureText(ClassifyWriteError(errnum), target);
}

// The finished book into the target through the whole-file helper, which
// checks every write and the sync before the target is replaced (the
// library checks neither). Empty on success.
QString CopyWhole(const QString& from, const QString& target) {
  SaveFailure failure;
  // Empty means the target now holds the whole book; otherwise `failure` says why.
  if (CopyWholeFile(from, target, &failure)) return {};
  return WriteFailedText(target, failure);
}

// The lines of a list text (CR LF after each), the last one without its end.
QStringList ListLines(const QString& text) {
  // "A\r\nB\r\n" splits into A, B and "", and the empty last entry is dropped, so it gives 2
  // lines, as "A\r\nB" does; an empty text gives no lines.
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// The current locale is tried first, then the C locale with commas turned into dots, so "1,5"
// reads as 1.5 at least by the second try; 0 with *ok false when neither reads.
double LocaleNumber(const QString& text, bool* ok) {
  const QString t = text.trimmed();
  double v = QLocale().toDouble(t, ok);
  if (!*ok) v = QLocale::c().toDouble(QString(t).replace(u',', u'.'), ok);
  return *ok ? v : 0;
}

}  // namespace

struct XlsxTableWriter::Book {
  QString target;
  QString temp;
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* body = nullptr;
  lxw_format* header = nullptr;
  lxw_format* date = nullptr;
  QString error;
};

XlsxTableWriter::XlsxTableWriter(const QString& fileName) : book_(std::make_unique<Book>()) {
  book_->target = fileName;
  // A free name beside the target: a disk that cannot hold the book fails
  // here, before anything reaches the target.
  QTemporaryFile probe(QFileInfo(fileName).absoluteDir().filePath(QStringLiteral(".export-XXXXXX.xlsx")));
  // Cleared so that the errno read after a failure belongs to this call alone.
  errno = 0;
  if (!probe.open()) {
    const int errnum = errno;
    book_->error = ExcelFailure(fileName, probe.errorString(), errnum);
    return;
  }
  book_->temp = probe.fileName();
  // The probe only tested the disk and chose the name; it is removed so that workbook_new makes
  // its own file there.
  probe.close();
  probe.remove();
  errno = 0;
  book_->workbook = workbook_new(QFile::encodeName(book_->temp).constData());
  if (!book_->workbook) {
    const int errnum = errno;
    book_->error = ExcelFailure(fileName, QStringLiteral("workbook_new"), errnum);
    return;
  }
  // A null name lets the library name the sheet itself.
  book_->sheet = workbook_add_worksheet(book_->workbook, nullptr);
  book_->body = workbook_add_format(book_->workbook);
  format_set_font_size(book_->body, 10);
  book_->header = workbook_add_format(book_->workbook);
  format_set_font_size(book_->header, 12);
  format_set_bg_color(book_->header, 0xCCCCCC);
  format_set_pattern(book_->header, LXW_PATTERN_SOLID);
  format_set_align(book_->header, LXW_ALIGN_CENTER);
  format_set_align(book_->header, LXW_ALIGN_VERTICAL_CENTER);
  book_->date = workbook_add_format(book_->workbook);
  format_set_font_size(book_->date, 10);
  format_set_num_format(book_->date, "dd.mm.yy hh:mm");
}

XlsxTableWriter::~XlsxTableWriter() {
  // The workbook is still set only when Close never ran, because Close clears it; closing it here
  // frees it, and removing the temporary file leaves nothing beside the target.
  if (book_->workbook) {
    workbook_close(book_->workbook);
    QFile::remove(book_->temp);
  }
}

void XlsxTableWriter::SetHeader(const std::vector<double>& widths, const QStringList& captions) {
  // Each writer method does nothing when construction failed; the stored error comes out of Close.
  if (!book_->sheet) return;
  for (size_t c = 0; c < widths.size(); ++c)
    worksheet_set_column(book_->sheet, lxw_col_t(c), lxw_col_t(c), widths[c], book_->body);
  // Row 0 holds the captions, at height 30.
  worksheet_set_row(book_->sheet, 0, 30, nullptr);
  for (int c = 0; c < captions.size(); ++c)
    worksheet_write_string(book_->sheet, 0, lxw_col_t(c), captions[c].toUtf8().constData(), book_->header);
}

void XlsxTableWriter::WriteString(int row, int col, const QString& text) {
  // Empty text writes no cell, so the cell stays blank.
  if (!book_->sheet || text.isEmpty()) return;
  worksheet_write_string(book_->sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), book_->body);
}

void XlsxTableWriter::WriteNumber(int row, int col, double value) {
  if (book_->sheet) worksheet_write_number(book_->sheet, lxw_row_t(row), lxw_col_t(col), value, book_->body);
}

void XlsxTableWriter::WriteDateTime(int row, int col, const QDateTime& value) {
  if (!book_->sheet || !value.isValid()) return;
  const QDate d = value.date();
  const QTime t = value.time();
  // Milliseconds become a fraction of a second: 12 s 250 ms gives 12.25.
  lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
  worksheet_write_datetime(book_->sheet, lxw_row_t(row), lxw_col_t(col), &dt, book_->date);
}

QString XlsxTableWriter::Close() {
  // With no workbook, the constructor's error is returned, or a generic failure when none was
  // stored.
  if (!book_->workbook)
    return book_->error.isEmpty() ? ExcelFailure(book_->target, QStringLiteral("workbook_new"), 0) : book_->error;
  errno = 0;
  const lxw_error rc = workbook_close(book_->workbook);
  // errno is read straight after the close, before later calls can change it.
  const int closeErrno = errno;
  book_->workbook = nullptr;
  if (rc != LXW_NO_ERROR) {
    // The target is left untouched when the library could not finish the book.
    QFile::remove(book_->temp);
    return ExcelFailure(book_->target, QString::fromUtf8(lxw_strerror(rc)), closeErrno);
  }
  const QString error = CopyWhole(book_->temp, book_->target);
  // The temporary file goes whether or not the copy succeeded.
  QFile::remove(book_->temp);
  return error;
}

QString ExportExcel(const TOrderDynArray& Orders, const QString& fileName) {
  XlsxTableWriter w(fileName);
  w.SetHeader(
      {20, 20, 20, 10, 25, 10, 10, 10},
      {QStringLiteral("Дата"), QStringLiteral("Действие"), QStringLiteral("Бумага"), QStringLiteral("Копии"),
       QStringLiteral("Форматы фото"), QStringLiteral("Кол-во"), QStringLiteral("Цены"), QStringLiteral("Сумма")});
  // Records start below the header row.
  int row = 1;
  for (const TOrderRecord* o : Orders) {
    if (!o) continue;
    w.WriteDateTime(row, 0, o->DateTime);
    w.WriteString(row, 1, OrderActionName(o->IdAction));
    w.WriteString(row, 2, o->PageFormat);
    w.WriteNumber(row, 3, o->CopyCount);
    w.WriteNumber(row, 7, o->TotalPrice);
    // The formats text is trimmed before splitting, so a leading or trailing break adds no empty
    // line.
    const QStringList formats = ListLines(o->Formats.trimmed());
    const QStringList counts = ListLines(o->PhotosCount);
    const QStringList prices = ListLines(o->PhotosPrice);
    for (int i = 0; i < formats.size(); ++i) w.WriteString(row + i, 4, formats[i].trimmed());
    for (int i = 0; i < counts.size(); ++i) {
      bool ok = false;
      const int n = counts[i].trimmed().toInt(&ok);
      // A count that does not read as a number is written as 0.
      w.WriteNumber(row + i, 5, ok ? n : 0);
    }
    for (int i = 0; i < prices.size(); ++i) {
      bool ok = false;
      w.WriteNumber(row + i, 6, LocaleNumber(prices[i], &ok));
    }
    // An order with 3 formats, 2 counts and 3 prices takes 3 rows, so the next order starts 3 rows
    // lower; an order with no lists still takes 1 row.
    row += std::max({1, int(formats.size()), int(counts.size()), int(prices.size())});
  }
  return w.Close();
}

QString ExportExcel(const TLogDynArray& Log, const QString& fileName) {
  XlsxTableWriter w(fileName);
  w.SetHeader({20, 40, 70}, {QStringLiteral("Дата"), QStringLiteral("Действие"), QStringLiteral("Сообщение")});
  int row = 1;
  for (const TLogRecord* r : Log) {
    if (!r) continue;
    w.WriteDateTime(row, 0, r->DateTime);
    w.WriteString(row, 1, LogKindCaption(r->IdAction));
    w.WriteString(row, 2, r->Msg);
    // Each log record takes exactly one row.
    ++row;
  }
  return w.Close();
}

}  // namespace idsnap
