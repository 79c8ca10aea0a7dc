// The photos the editor opened and the print sheets it saved, newest first,
// kept in two small text files of the data folder ("RecPhotos.data",
// "RecMakets.data": UTF-8 with a byte-order mark, one path a line, CR LF).
//
// Paths keep their letter case and compare exactly: on Linux two spellings
// name two files, so lower-casing would keep a path that opens nothing.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "foundation/failure_texts.h"

namespace idsnap {

inline const QString kRecentPhotosFile = QStringLiteral("RecPhotos.data");
inline const QString kRecentMaketsFile = QStringLiteral("RecMakets.data");
// Entries kept per list.
inline constexpr int kMaxRecents = 24;
// A list file is read up to this size; the rest is ignored.
inline constexpr qint64 kMaxRecentsFileBytes = 1024 * 1024;

class TActionsRecents {
 public:
  // When `Folder` exists: both lists emptied and read from its two files,
  // each only when present. Blank lines are skipped; a damaged file gives
  // what could be read. Errors are swallowed.
  void LoadRecents(const QString& Folder);
  // When `Folder` exists: both files written whole, also an empty list.
  // False when a file could not be written (nothing else happens).
  bool SaveRecents(const QString& Folder, SaveFailure* failure = nullptr) const;

  // An existing file goes to the top of its list (an entry equal to it
  // moves there instead); a list that grew is cut to kMaxRecents.
  void AddRecentPhoto(const QString& FileName);
  void AddRecentMaket(const QString& FileName);
  // Cuts both lists to kMaxRecents.
  void CheckRecents();

  const QStringList& RecentPhotos() const { return FRecentPhotos; }
  const QStringList& RecentMakets() const { return FRecentMakets; }
  void ClearPhotos() { FRecentPhotos.clear(); }
  void ClearMakets() { FRecentMakets.clear(); }

 private:
  void Add(QStringList& list, const QString& fileName);

  QStringList FRecentPhotos;
  QStringList FRecentMakets;
};

}  // namespace idsnap

class QImage;
class QPrinter;

namespace idsnap {

// Printing a saved sheet picture.
inline const QString kMsgPrintPictureFailed = QStringLiteral("Ошибка при печати изображения.");
inline const QString kMsgPrinterAdvice =
    QStringLiteral("Проверьте, что принтер включён и подключён, и повторите печать.");

// The horizontal resolution a picture file stores: a JPEG's JFIF density,
// else what its reader kept with the `loaded` picture; 0 when it names none.
int ReadHorizontalDpi(const QString& fileName, const QImage& loaded);
// The printed size of a picture: each side times printer dots per inch ÷ R,
// R being 300 when the stored resolution is 300 and 600 otherwise (a sheet
// saved at 300 prints at its physical size).
QSize SheetPrintSize(QSize picture, int storedDpi, int printerDpiX, int printerDpiY);
// Prints the picture from the paper's corner on `printer`, portrait when it
// is narrower than high, landscape otherwise (over the dialog's choice).
// Empty on success, else what the user is told (kMsgPrintPictureFailed,
// then what happened and what to do); the reason in the library's words goes
// to the log. Nothing for a missing file.
QString PrintSheetPicture(QPrinter& printer, const QString& fileName);

}  // namespace idsnap
