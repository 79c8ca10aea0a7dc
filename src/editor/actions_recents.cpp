/*
 * Keeps the editor's two recent-file lists and prints saved sheet pictures. ReadList and WriteList
 * convert between a list and a UTF-8 file with a byte-order mark and CR LF line ends. LoadRecents
 * and SaveRecents apply them to both files of a folder, and Add keeps entries unique, newest first
 * and within kMaxRecents. The printing half reads a picture's stored resolution from its JFIF
 * density or its reader's dots per meter. It sizes the page to the sheet's physical size and draws
 * the picture scaled to the printer's resolution.
 */
#include "editor/actions_recents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <exception>
#include <optional>
#include <typeinfo>

#include "foundation/busy_cursor.h"
#include "foundation/exception.h"
#include "foundation/failure_texts.h"
#include "foundation/numerics.h"
#include "foundation/whole_file.h"
#include "imaging/picture_files.h"
#include "print/actions_print.h"
#include "print/printer_paper.h"

namespace idsnap {

namespace {

QString InFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// A missing or unreadable file gives an empty list. At most kMaxRecentsFileBytes are read.
QStringList ReadList(const QString& path) {
  QStringList list;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return list;
  QByteArray bytes = file.read(kMaxRecentsFileBytes);
  // A list cut at the size cap ends in half a path: that line goes.
  if (file.size() > kMaxRecentsFileBytes) {
    const qsizetype lastBreak = bytes.lastIndexOf('\n');
    // When the kept part holds no line break at all, nothing of it is kept.
    bytes.truncate(lastBreak < 0 ? 0 : lastBreak);
  }
  // The byte-order mark is dropped so the first path does not start with it.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  for (const QByteArray& raw : bytes.split('\n')) {
    // Both CR LF and bare LF line ends read alike. Lines keep their spaces, and only lines that
    // are blank after trimming are skipped.
    const QString line = QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw);
    if (!line.trimmed().isEmpty()) list << line;
  }
  return list;
}

bool WriteList(const QString& path, const QStringList& list, SaveFailure* failed) {
  // An empty list still writes a file holding just the byte-order mark.
  QByteArray bytes("\xEF\xBB\xBF");
  for (const QString& line : list) bytes += line.toUtf8() + "\r\n";
  SaveFailure failure;
  if (WriteWholeFile(path, bytes, &failure)) return true;
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(path), failure.detail);
  // Only the first failure is kept in `failed`, so after two writes the caller sees the earlier
  // one.
  if (failed && failed->kind == WriteFailure::None) *failed = failure;
  return false;
}

}  // namespace

void TActionsRecents::LoadRecents(const QString& Folder) {
  if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) return;
  // Both lists are cleared before reading, so a throw leaves them empty or half read.
  FRecentPhotos.clear();
  FRecentMakets.clear();
  try {
    FRecentPhotos = ReadList(InFolder(Folder, kRecentPhotosFile));
    FRecentMakets = ReadList(InFolder(Folder, kRecentMaketsFile));
  } catch (...) {
    // Only an allocation can fail here; reading changes nothing on disk.
  }
}

bool TActionsRecents::SaveRecents(const QString& Folder, SaveFailure* failure) const {
  if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) return false;
  try {
    // The two writes are separate statements, so the second file is written even when the first
    // fails.
    const bool photos = WriteList(InFolder(Folder, kRecentPhotosFile), FRecentPhotos, failure);
    const bool makets = WriteList(InFolder(Folder, kRecentMaketsFile), FRecentMakets, failure);
    return photos && makets;
  } catch (...) {
    return false;
  }
}

void TActionsRecents::AddRecentPhoto(const QString& FileName) { Add(FRecentPhotos, FileName); }

void TActionsRecents::AddRecentMaket(const QString& FileName) { Add(FRecentMakets, FileName); }

// An empty name or one that is not an existing file is ignored. An entry already in the list only
// moves to the front, and since the size is unchanged no trim is needed.
void TActionsRecents::Add(QStringList& list, const QString& fileName) {
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return;
  const qsizetype at = list.indexOf(fileName);
  if (at >= 0) {
    list.move(at, 0);
    return;
  }
  list.prepend(fileName);
  // After a prepend the oldest entry is the one cut when the list is over kMaxRecents.
  CheckRecents();
}

void TActionsRecents::CheckRecents() {
  while (FRecentPhotos.size() > kMaxRecents) FRecentPhotos.removeLast();
  while (FRecentMakets.size() > kMaxRecents) FRecentMakets.removeLast();
}

}  // namespace idsnap

// --- Printing a saved sheet -----------------------------------------------------------

namespace idsnap {

namespace {

// The density of a JFIF header, in dots per inch; 0 without one.
int JfifDpi(const QByteArray& head) {
  // Offsets past the end read as 0, so a header cut short fails the checks below instead of
  // reading out of bounds.
  const auto byte = [&](qsizetype i) { return i < head.size() ? uint8_t(head[i]) : 0u; };
  if (head.size() < 20 || byte(0) != 0xFF || byte(1) != 0xD8) return 0;
  qsizetype at = 2;
  // Walks marker segments while a segment's four header bytes fit. The length counts its own two
  // bytes, so the next marker lies at at + 2 + length.
  while (at + 4 <= head.size() && byte(at) == 0xFF) {
    const uint8_t marker = byte(at + 1);
    const int length = (byte(at + 2) << 8) | byte(at + 3);
    if (length < 2) return 0;
    if (marker == 0xE0 && length >= 14 && at + 4 + 12 <= head.size() &&
        head.mid(at + 4, 5) == QByteArray("JFIF\0", 5)) {
      // After "JFIF\0" come the version (at+9, at+10), the units (at+11) and the X density (at+12,
      // at+13). Units 2 are dots per centimetre: 118 × 2.54 = 299.72, which rounds to 300.
      const int units = byte(at + 11);
      const int x = (byte(at + 12) << 8) | byte(at + 13);
      if (units == 1) return x;
      if (units == 2) return Round(x * 2.54);
      return 0;
    }
    // Start of scan or end of image: no header segment follows.
    if (marker == 0xDA || marker == 0xD9) return 0;
    at += 2 + length;
  }
  return 0;
}

}  // namespace

int ReadHorizontalDpi(const QString& fileName, const QImage& loaded) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray head = file.read(64 * 1024);
  // Any file starting with FF D8 is treated as JPEG. One without a JFIF density gives 0 even when
  // the reader kept a resolution.
  if (head.startsWith("\xFF\xD8")) return JfifDpi(head);
  // Other formats: their readers keep the resolution with the picture.
  const int dpm = loaded.dotsPerMeterX();
  // Dots per metre to dots per inch: 11811 × 0.0254 = 299.99, which rounds to 300.
  return dpm > 0 ? Round(dpm * 0.0254) : 0;
}

QSize SheetPrintSize(QSize picture, int storedDpi, int printerDpiX, int printerDpiY) {
  // Any stored resolution other than 300, 0 included, counts as 600. For example, 1200 px stored
  // at 300 on a 600 dpi device gives 2400 device pixels, 4 inches.
  const double r = storedDpi == 300 ? 300.0 : 600.0;
  return QSize(Round(picture.width() * (printerDpiX / r)), Round(picture.height() * (printerDpiY / r)));
}

QString PrintSheetPicture(QPrinter& printer, const QString& fileName) {
  // A missing file returns the same empty text as success.
  if (!QFileInfo(fileName).isFile()) return {};
  BusyCursor busy;
  const auto failed = [&](const QString& advice, const QString& detail) {
    LogFailureDetail(QStringLiteral("Printing \"%1\"").arg(fileName), detail);
    return kMsgPrintPictureFailed + QLatin1Char('\n') + advice;
  };
  try {
    PictureLoadResult loaded = LoadPictureToBitmap32({.source = fileName});
    if (!loaded.Ok()) return failed(LoadFailureText(loaded.failure), loaded.error);
    const int dpi = ReadHorizontalDpi(fileName, loaded.bitmap.Image());
    // Sheets are opaque: the copy is drawn without alpha.
    const QImage picture = loaded.bitmap.Image().convertToFormat(QImage::Format_RGB888);
    // The original bitmap is freed once converted, so only the RGB copy stays in memory.
    loaded.bitmap.Reset();
    // A null result from the conversion is reported as too large, since its memory could not be
    // had.
    if (picture.isNull()) return failed(LoadFailureText(LoadFailure::TooLarge), QStringLiteral("EOutOfMemory"));
    // The page is the sheet's paper, its size read from the picture at the
    // resolution it was laid out at: a 10 x 15 sheet on a 10 x 15 page, not
    // in a corner of the printer's A4.
    const double r = dpi == 300 ? 300.0 : 600.0;
    // Pixels to millimetres at the sheet's resolution: 1181 px at 300 dpi is about 100 mm.
    const double wMm = picture.width() / r * 25.4, hMm = picture.height() / r * 25.4;
    // The short side is given as the width so the paper is described upright; orientation is set
    // below. ExactMatch keeps the custom size instead of snapping it to a standard one.
    const QPageSize paper(QSizeF(std::min(wMm, hMm), std::max(wMm, hMm)), QPageSize::Millimeter,
                          QFileInfo(fileName).completeBaseName(), QPageSize::ExactMatch);
    std::optional<QPageSize> page = paper;
    // When the printer lists its papers, the page becomes what PrinterPageSize picks from them,
    // and no page at all means the printer refuses this paper.
    if (const auto papers = print::PrinterPapersOf(printer)) page = print::PrinterPageSize(paper, *papers);
    if (!page)
      return print::kMsgPrinterRefusesPaper.arg(printer.printerName(), paper.name())
          .arg(QString::number(wMm, 'f', 0), QString::number(hMm, 'f', 0));
    printer.setPageSize(*page);
    printer.setPageOrientation(picture.width() < picture.height() ? QPageLayout::Portrait : QPageLayout::Landscape);
    // Full-page mode puts the origin at the paper's corner, not inside the margins.
    printer.setFullPage(true);
    SaveFailure written;
    const bool printed = print::PrintOnPrinter(
        printer,
        [&](QPaintDevice& device) {
          // The size is worked out from the device's own resolution, so the same code serves
          // printer and file output.
          const QSize size = SheetPrintSize(picture.size(), dpi, device.logicalDpiX(), device.logicalDpiY());
          QPainter painter;
          if (!painter.begin(&device)) return false;
          painter.drawImage(QRect(QPoint(0, 0), size), picture);
          return painter.end();
        },
        &written);
    // A file the disk cut short is told as such; an older file of that name stays.
    if (!printed && written.kind != WriteFailure::None) return WriteFailedText(printer.outputFileName(), written);
    if (!printed) return failed(kMsgPrinterAdvice, QStringLiteral("EPrinter: Printing failed"));
    return {};
  } catch (const Exception& e) {
    return failed(kMsgPrinterAdvice, e.ClassName() + QStringLiteral(": ") + e.Message());
  } catch (const std::exception& e) {
    return failed(kMsgPrinterAdvice,
                  QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace idsnap
