// What the user is told when a file cannot be written or opened: what
// happened and what to do, in the program's words. The system's or a
// library's own wording (English, internal names) goes to the program's log
// only, where a support person finds it.
#pragma once

#include <QFileDevice>
#include <QString>
#include <QUrl>

namespace idsnap {

// Why a write failed, as far as the user can act on it.
enum class WriteFailure {
  None,
  DiskFull,     // no space left (or the quota is used up)
  NoRights,     // no write permission, or a read-only disk
  Busy,         // another program holds the file
  Unavailable,  // the folder or disk is gone (removed, unplugged, I/O error)
  Other,        // the picture could not be encoded, an unknown file type …
};

// The failure an errno names; with no telling errno, Qt's error of the file
// (ResourceError is Qt's word for a full disk), else Other.
WriteFailure ClassifyWriteError(int errnum, QFileDevice::FileError error = QFileDevice::NoError);

// A failed write: its kind and the library's detail for the log.
struct SaveFailure {
  WriteFailure kind = WriteFailure::None;
  QString detail;
};

// Why a write failed, as the end of a Russian sentence ("на диске не
// осталось свободного места").
QString WriteFailureCause(WriteFailure failure);

// The message for a failed save of `path`: the file, what happened, what to
// do.
QString WriteFailureText(WriteFailure failure, const QString& path);
// Logs the detail and answers WriteFailureText, for a caller that shows it.
QString WriteFailedText(const QString& path, const SaveFailure& failure);
// Shows WriteFailureText and logs the detail.
void ShowWriteFailed(const QString& path, const SaveFailure& failure);

// Puts the library's wording of a failure into the program's log.
void LogFailureDetail(const QString& what, const QString& detail);

// Opens a file the program made (help, an exported table) with the desktop's
// program for it; when none takes it, says where the file is, so the user
// can open it by hand. `whatFailed` starts the message ("Не удалось открыть
// справку."). The answer may come later, from the event loop: the window
// goes on meanwhile.
void OpenOrTellWhere(const QString& path, const QString& whatFailed);
// Opens a web page in the desktop's browser; when none takes it, says the
// address, so the user can open it by hand. Later, as OpenOrTellWhere.
void OpenPageOrTellAddress(const QUrl& page);
inline const QString kMsgFolderNotOpened = QStringLiteral("Не удалось открыть папку.");
inline const QString kMsgPageNotOpened = QStringLiteral("Не удалось открыть страницу в браузере.");
inline const QString kMsgHelpNotOpened = QStringLiteral("Не удалось открыть справку.");
inline const QString kMsgExportNotOpened = QStringLiteral("Таблица сохранена, но открыть её не удалось.");

}  // namespace idsnap
