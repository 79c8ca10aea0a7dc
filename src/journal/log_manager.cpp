/*
 * Maps journal kind numbers to captions, builds the Russian texts that records carry, and runs
 * TLogManager over a folder of ".slg" week files. AddRecord turns a kind and a text into an "LR"
 * element with fields D, A and M and hands it, with the current moment, to the held-record keeper
 * FHeld. Flush writes what FHeld holds, and the destructor calls Flush too. LoadAllRecords fills
 * FList from every week file, GetAllOpenRecords hands out raw pointers into that list, and
 * RemoveRecords deletes loaded records from their files. Every call that touches files catches all
 * exceptions, so none of them throws to its caller.
 */
#include "journal/log_manager.h"

#include <QDir>
#include <QFileInfo>
#include <array>

#include "foundation/clock.h"
#include "foundation/utils.h"

namespace idsnap {

QString LogKindCaption(LogKind id) {
  // Indexed directly by kind number: 31 entries cover 0 to 30, and slots 0 and 24 are empty.
  static const std::array<const char*, 31> kCaptions = {
      "",
      "Начало работы программы",
      "Окончание работы программы",
      "Открытие файла",
      "Редактирование",
      "Экпорт в внешний редактор",
      "Сброс настроек редактирования",
      "Сохранение листа с фото",
      "Сохранение фото",
      "Сохранение откадрированного",
      "Печать листа",
      "Добавление блока для печати",
      "Очистка блоков для печати",
      "Удаление блока для печати",
      "Запись диска",
      "Изменение рекламного блока",
      "Изменение в редакторе бумаги",
      "Изменение в редкторе форматов",
      "Изменение калибровки",
      "Импорт костюмов",
      "Изменение настроек",
      "Открытие статистики",
      "Фотографирование",
      "Запуск Tetherio",
      "",
      "Печать блоков",
      "Запуск ПДУ веб-камеры",
      "Фотографирование",
      "Применение шаблона",
      "Загрузка пользователя из базы клиентов",
      "Сохранение фотографии (гос. услуги)",
  };
  const auto kind = static_cast<int32_t>(id);
  // The range check comes before indexing, so for example 31 or -1 return an empty string without
  // touching the array; 24 passes and yields its empty entry.
  if (kind < 1 || kind > 30) return {};
  return QString::fromUtf8(kCaptions[size_t(kind)]);
}

// Built by joining rather than with arg(), so a path holding "%1" stays as it is.
namespace LogText {
namespace {
// T reads its argument as UTF-8, so the Cyrillic literals in this file come out correctly.
QString T(const char* utf8) { return QString::fromUtf8(utf8); }
QString N(int number) { return QString::number(number); }
}  // namespace

QString ProgramStarted() { return T("Программа начала работу."); }
QString ProgramFinished() { return T("Программа закончила работу."); }
QString FileOpened(const QString& path) { return T("Открытие файла ") + path + u'.'; }
QString PhotoEdited(const QString& buttonCaption) { return T("Редактирование фото: ") + buttonCaption; }
QString SentToOutsideEditor(const QString& editorFileName, const QString& buttonCaption) {
  return T("Фото отправлено во внешний редактор: ") + editorFileName + T(", ") + buttonCaption + u'.';
}
QString BackFromOutsideEditor() { return T("Фото обновлено после редактирования во внешнем редакторе."); }
QString EditsReset() { return T("Все параметры редактирования сброшены."); }
QString SheetSaved(const QString& path) { return T("Макет печати сохранен в ") + path + u'.'; }
QString SourcePhotoSaved(const QString& path) { return T("Исходная фотография сохранена в ") + path + u'.'; }
QString FinishedPhotoSaved(const QString& path) { return T("Готовая фотография сохранена в ") + path + u'.'; }
QString SheetPrinted(int photoCount, const QString& paperCaption) {
  return T("Печать \"") + N(photoCount) + T("\" фото на \"") + paperCaption + T("\".");
}
QString BlockAdded(int photoCount, const QString& paperCaption) {
  return T("Сохранен блок для последующей печати (") + N(photoCount) + T(" фото, ") + paperCaption + T(").");
}
QString BlocksCleared() { return T("Все блоки для последующей печати удалены."); }
QString BlocksClearedAutomatically() { return T("Все блоки автоматически удалены."); }
QString BlockDeleted(int blocksLeft) { return T("Удален блок. Осталось блоков: ") + N(blocksLeft) + u'.'; }
QString DiscWritten(const QString& drive, const QString& formatLines) {
  return T("Произведена запись на диск. Привод: ") + drive + T(". (") + formatLines + u')';
}
QString AdsBlockSaved() { return T("Сохранение изменений в редакторе рекламного блока."); }
QString PaperFormatsSaved() { return T("Сохранение изменений в диалоге редактора форматов бумаги."); }
QString PhotoFormatsSaved() { return T("Сохранение изменений в диалоге редактора форматов фото."); }
QString CalibrationApplied() { return T("Применение новых настроек калибровки монитора."); }
QString CostumesImported() { return T("Импортированы новые костюмы."); }
QString SettingsSaved() { return T("Сохранение изменений в окне настроек."); }
QString StatisticsOpened() { return T("Открытие окна заказов и журнала действий."); }
QString PhotoFromCameraProgram() { return T("Получена фотография из программы управления камерами Canon"); }
QString CameraProgramStarted() { return T("Запущена программа управления камерами Canon"); }
QString BlockPrintingStarted(int pageCount, const QString& paperFormatName, int blockCount) {
  return T("Запуск печати блоков (кол-во страниц: ") + N(pageCount) + T(", ") + paperFormatName +
         T(", кол-во блоков: ") + N(blockCount) + T(").");
}
QString WebCameraOpened() { return T("Запущено окно управления веб-камерами"); }
QString PhotoFromWebCamera() { return T("Получена фотография из окна управления веб-камерами"); }
QString TemplateApplied(const QString& paperFormatName, int formatCount, int photoCount) {
  // The noun after the format count is whichever of the three endings PluralForm picks for
  // formatCount, followed by the photo count and "фото".
  return T("Применен шаблон") + u' ' + paperFormatName + u' ' + T("- ") + N(formatCount) +
         PluralForm(QString(), formatCount, T(" формат и "), T(" формата и "), T(" форматов и ")) + N(photoCount) +
         T(" фото");
}
QString TemplateReset() { return T("Сброс шаблона"); }
QString ClientLoaded() { return T("Пользователь из базы"); }
QString ElectronicCopySaved(const QString& path) { return T("Фото для гос. услуг сохранено в ") + path + u'.'; }
}  // namespace LogText

void TLogRecord::Clear() {
  // A fresh record is stamped from Clock, not left with a null date.
  DateTime = Clock::Current().Now();
  IdAction = LogKind::None;
  Msg.clear();
  // -1 and an empty file name mark a record that was not loaded from a week file.
  IndexInXML = -1;
  FileNameXML.clear();
}

// Only keeps the folder and the ".slg" extension; no file is read here.
TLogManager::TLogManager(const QString& AFolder) : FFiles(AFolder, QStringLiteral(".slg")) {}

TLogManager::~TLogManager() {
  try {
    // Every exception is swallowed because an exception leaving a destructor during stack
    // unwinding would terminate the program.
    Flush();  // what the disk still refuses stays in its kept file for the next start
  } catch (...) {
  }
}

// The cause text comes from WriteFailureCause for the failure kind, and the folder is shown with
// native separators.
QString JournalNotWrittenText(const RecordResult& result, const QString& folder) {
  return QStringLiteral("Запись журнала действий не сохранена: ") + WriteFailureCause(result.Failure.kind) +
         QStringLiteral(
             ".\nОна будет записана вместе со следующей записью или при закрытии программы, когда диск снова "
             "примет запись.\nПапка журнала: ") +
         QDir::toNativeSeparators(folder);
}

RecordResult TLogManager::AddRecord(LogKind IdAction, const QString& Msg, bool tell) {
  // Kind None or an empty text returns a default RecordResult; nothing is held or written.
  if (IdAction == LogKind::None || Msg.isEmpty()) return {};
  RecordResult result;
  try {
    QString text = Msg;
    // Only CR LF pairs become a blank; a lone CR or LF stays in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // Dated when it happened, even when written later.
    const QDateTime moment = Clock::Current().Now();
    // Signed 32 bits, as the format has it: negative from 2044 on.
    result = FHeld.Add(FFiles, moment,
                       {QStringLiteral("LR"),
                        {{QStringLiteral("D"), QString::number(qint32(DateTimeToFileDate(moment)))},
                         {QStringLiteral("A"), QString::number(static_cast<int32_t>(IdAction))},
                         {QStringLiteral("M"), text}}});
  } catch (...) {
    // Only an allocation fails here (week files answer by result), so the files stay whole.
    result.Written = false;
  }
  // Only the first refusal of a run opens a message box, and only when tell is true; later
  // refusals just return the result.
  if (result.FirstOfRun && tell)
    ShowMessageBox(JournalNotWrittenText(result, FFiles.Folder()), {MsgButtons::OK, MsgIcon::Warning});
  return result;
}

RecordResult TLogManager::Flush() { return FHeld.Flush(FFiles); }

QString TLogManager::FindXML() {
  try {
    // Any exception becomes an empty path, the same answer as a missing folder.
    return FFiles.FindXML();
  } catch (...) {
    return {};
  }
}

void TLogManager::MedicFiles() {
  try {
    FFiles.MedicFiles();
  } catch (...) {
    // Each file is repaired whole or not at all; one left is repaired next time.
  }
}

void TLogManager::LoadAllRecords() {
  // The list is cleared first, so if reading throws, FList holds exactly the records read before
  // the throw.
  ClearList();
  try {
    FFiles.ForEachFile([&](const WeekFileData& file) {
      ForEachWeekItem(file.Xml, [&](qsizetype j, const WeekItem& item) {
        // A record that cannot be dated is dropped alone, not the load.
        const std::optional<QDateTime> moment = item.Moment(u"D");
        if (!moment) return;
        auto record = std::make_unique<TLogRecord>(*moment);
        // The kind is cast without a range check, so an unknown number is kept and shows with an
        // empty caption; a missing "A" gives 0, that is None.
        record->IdAction = static_cast<LogKind>(int32_t(item.Integer(u"A", 0)));
        record->Msg = item.String(u"M", QString());
        // j is the element's position in its file, which RemoveRecords later uses together with
        // FileNameXML.
        record->IndexInXML = int32_t(j);
        record->FileNameXML = file.Path;
        FList.push_back(std::move(record));
      });
    });
  } catch (...) {
    // Reading writes nothing: the files stay, and the records read so far are shown.
  }
}

void TLogManager::RemoveRecords(TLogDynArray& LogRecords) {
  try {
    RemoveWeekRecords(FFiles, LogRecords);
  } catch (...) {
    // Each file is rewritten whole or not at all; records not removed show again on reload.
  }
}

void TLogManager::GetAllOpenRecords(TLogDynArray& LogRecords) const {
  LogRecords.clear();
  LogRecords.reserve(FList.size());
  // The pointers are owned by FList and become dangling after ClearList or the next
  // LoadAllRecords.
  for (const auto& r : FList) LogRecords.push_back(r.get());
}

void TLogManager::ClearList() { FList.clear(); }

}  // namespace idsnap
