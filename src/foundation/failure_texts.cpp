#include "foundation/failure_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>

#include "foundation/desktop.h"
#include "foundation/utils.h"

namespace idsnap {

namespace {

Q_LOGGING_CATEGORY(lcFailures, "idsnap.failures")

}  // namespace

// ClassifyWriteError lives in whole_file.cpp.

QString WriteFailureCause(WriteFailure failure) {
  switch (failure) {
    case WriteFailure::DiskFull:
      return QStringLiteral("на диске не осталось свободного места");
    case WriteFailure::NoRights:
      return QStringLiteral("нет прав на запись в папку, или диск защищён от записи");
    case WriteFailure::Busy:
      return QStringLiteral("файлы заняты другой программой");
    case WriteFailure::Unavailable:
      return QStringLiteral("папка или диск недоступны");
    case WriteFailure::None:
    case WriteFailure::Other:
      break;
  }
  return QStringLiteral("файл не удалось записать");
}

QString WriteFailureText(WriteFailure failure, const QString& path) {
  const QFileInfo info(path);
  const QString file = QDir::toNativeSeparators(info.fileName());
  const QString folder = QDir::toNativeSeparators(info.absolutePath());
  const QString head = QStringLiteral("Не удалось сохранить файл \"%1\" в папку \"%2\".\n").arg(file, folder);
  switch (failure) {
    case WriteFailure::DiskFull:
      return head + QStringLiteral(
                        "На диске не осталось свободного места. Освободите место на диске или выберите "
                        "другую папку.");
    case WriteFailure::NoRights:
      return head + QStringLiteral(
                        "Нет прав на запись в эту папку, или диск защищён от записи. Выберите другую "
                        "папку.");
    case WriteFailure::Busy:
      return head + QStringLiteral(
                        "Файл занят другой программой. Закройте её и повторите сохранение или сохраните "
                        "под другим именем.");
    case WriteFailure::Unavailable:
      return head + QStringLiteral(
                        "Папка или диск недоступны: диск отключён или папка удалена. Подключите диск или "
                        "выберите другую папку.");
    case WriteFailure::None:
    case WriteFailure::Other:
      break;
  }
  return head + QStringLiteral("Повторите сохранение в другую папку или в другом формате файла.");
}

QString WriteFailedText(const QString& path, const SaveFailure& failure) {
  LogFailureDetail(QStringLiteral("Saving \"%1\"").arg(path), failure.detail);
  return WriteFailureText(failure.kind, path);
}

void ShowWriteFailed(const QString& path, const SaveFailure& failure) {
  ShowMessageBox(WriteFailedText(path, failure), {MsgButtons::OK, MsgIcon::Warning});
}

void LogFailureDetail(const QString& what, const QString& detail) {
  qCWarning(lcFailures).noquote() << what << "failed:" << (detail.isEmpty() ? QStringLiteral("(no detail)") : detail);
}

void OpenOrTellWhere(const QString& path, const QString& whatFailed) {
  Desktop::Current().OpenLocal(path, [path, whatFailed](bool opened) {
    if (opened) return;
    const bool folder = QFileInfo(path).isDir();
    ShowMessageBox(whatFailed +
                       (folder ? QStringLiteral("\nВ системе нет программы, которая открывает папки. Папка находится "
                                                "здесь:\n")
                               : QStringLiteral("\nВ системе нет программы, которая открывает такие файлы. Файл "
                                                "находится здесь:\n")) +
                       QDir::toNativeSeparators(path),
                   {MsgButtons::OK, MsgIcon::Information});
  });
}

void OpenPageOrTellAddress(const QUrl& page) {
  Desktop::Current().OpenAddress(page, [page](bool opened) {
    if (opened) return;
    ShowMessageBox(kMsgPageNotOpened +
                       QStringLiteral("\nВ системе не настроен браузер, который открывает веб-страницы. Откройте "
                                      "этот адрес в браузере сами:\n") +
                       page.toDisplayString(),
                   {MsgButtons::OK, MsgIcon::Information});
  });
}

}  // namespace idsnap
