// The user texts of the editor, in role groups, and the language table a
// window's texts are translated from (foundation/ui/translate_form.h).
//
// Texts quoted by several parts of the program live here; a text that only
// one window or manager shows may stay beside its code, and the journal's
// texts are the journal's own (LogText). The program ships Russian only: no
// language table is ever loaded, so TranslateForm leaves every window as it
// was built.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

namespace idsnap::texts {

// --- Names ------------------------------------------------------------------
inline const QString ProgramName = QStringLiteral("Idsnap");
inline const QString ProgramVersion = QStringLiteral("8.25");
inline const QString DefaultCountry = QStringLiteral("Россия");

// --- Web addresses --------------------------------------------------------
// The maker's web site is a build setting (IDSNAP_SITE_URL, with a trailing
// "/"); empty means the build has no site and these give empty texts.
QString SiteUrl();
// SiteUrl() + page ("support.php"); empty without a site.
QString SitePage(const QString& page);
// Puts another site address in place of the build's for its lifetime (tests
// point it at a local server); an empty address means no site.
class SiteUrlOverride {
 public:
  explicit SiteUrlOverride(const QString& url);
  ~SiteUrlOverride();
  SiteUrlOverride(const SiteUrlOverride&) = delete;
  SiteUrlOverride& operator=(const SiteUrlOverride&) = delete;

 private:
  bool hadSaved_;
  QString saved_;
};
inline const QString PageSupport = QStringLiteral("support.php");
inline const QString PageUpdates = QStringLiteral("updates.txt");
inline const QString PageDownload = QStringLiteral("download2.php");
inline const QString PageWelcome = QStringLiteral("welcome.php");
inline const QString FileFormatsDatabase = QStringLiteral("app-data/Formats.data");
inline const QString FileServerDate = QStringLiteral("date.php");
inline const QString FileNewsText = QStringLiteral("news/news.dat");
inline const QString FileNewsPicture = QStringLiteral("news/news.png");

// --- Captions -------------------------------------------------------------
inline const QString CaptionPrice = QStringLiteral("Цена");
inline const QString CaptionCount = QStringLiteral("Кол-во");
inline const QString CaptionNewFormat = QStringLiteral("Новый формат");
inline const QString CaptionRecent = QStringLiteral("Недавние");
inline const QString CaptionSearchResults = QStringLiteral("Результаты поиска");
inline const QString PromptLeftEye = QStringLiteral("Определите центр зрачка\r\nлевого глаза");
inline const QString PromptRightEye = QStringLiteral("Определите центр зрачка\r\nправого глаза");
// A date as the program shows it, whatever the machine's locale: "14.12.2026".
inline const QString DateFormat = QStringLiteral("dd.MM.yyyy");
inline const QString UnitMm = QStringLiteral("мм");
inline const QString UnitInch = QStringLiteral("дюйм");
inline const QString UnitPixel = QStringLiteral("пикс");
inline const QString UnitPercent = QStringLiteral("%");
inline const QString ButtonOpenPhoto = QStringLiteral("Открыть фото");
inline const QString ButtonNext = QStringLiteral("Далее");
inline const QString ButtonIgnore = QStringLiteral("Игнорировать");
inline const QString ButtonFixMarkup = QStringLiteral("Исправить разметку");
inline const QString ButtonCancel = QStringLiteral("Отмена");
inline const QString ButtonOk = QStringLiteral("OK");
inline const QString ButtonClose = QStringLiteral("Закрыть");
inline const QString ButtonYes = QStringLiteral("Да");
inline const QString ButtonNo = QStringLiteral("Нет");
inline const QString DefaultPresetName = QStringLiteral("Мои параметры");

// --- Password -------------------------------------------------------------
inline const QString PasswordRequest = QStringLiteral("Запрос пароля");
inline const QString PasswordFunctionLocked = QStringLiteral("Данная функция закрыта паролем. Введите пароль:");
inline const QString PasswordChange = QStringLiteral("Изменить пароль");
inline const QString PasswordCreate = QStringLiteral("Создать пароль");
inline const QString PasswordNew = QStringLiteral("Новый пароль:");
inline const QString PasswordNewAgain = QStringLiteral("Новый пароль еще раз:");
inline const QString PasswordLabel = QStringLiteral("Пароль:");
inline const QString PasswordAgain = QStringLiteral("Пароль еще раз:");

// --- Messages and the shared dialogs --------------------------------------
inline const QString DontShowAgain = QStringLiteral("Больше не показывать");
inline const QString MsgCannotWriteToFolder = QStringLiteral("Не удалось сохранить файл в указанную папку.");
// A data file that could not be read whole, copied aside before a save.
inline const QString MsgDataFileDamaged = QStringLiteral("Файл %1 был поврежден. Копия файла сохранена: %2");
inline const QString MsgDataFileNotSetAside =
    QStringLiteral("Файл %1 поврежден, а сохранить его копию не удалось. Изменения в нем не сохранены.");
// A whole-file write that could not be made: the file's name and its folder.
inline const QString MsgFileNotWritten = QStringLiteral("Не удалось записать файл \"%1\" в папку \"%2\".");
inline const QString AskDisableTemplate = QStringLiteral(
    "Данная опция доступна только при автоматической расстановке фотографий. Отключить выбранный шаблон и ручную "
    "расстановку слоев?");
inline const QString AskResetSheet = QStringLiteral("Сбросить формат и расположение фотографий на листе?");
inline const QString AskAutoPlaceBlocks = QStringLiteral("Расположить блоки на листе автоматически?");
inline const QString SavePresetCaption = QStringLiteral("Сохранение настроек");
inline const QString SavePresetText =
    QStringLiteral("Сохраните текущие настройки изображения,\r\nчтобы их можно было быстро загрузить в дальнейшем.");
inline const QString SavePresetName = QStringLiteral("Название:");
inline const QString SavePresetSave = QStringLiteral("Сохранить");
inline const QString SavePresetCancel = QStringLiteral("Отменить");
inline const QString PresetExists =
    QStringLiteral("Пресет с таким именем уже существует, пожалуйста, укажите другое имя.");
inline const QString FileSavedAskOpen = QStringLiteral("Файл успешно сохранен. Хотите его открыть для просмотра?");
inline const QString OpenFile = QStringLiteral("Открыть файл");
inline const QString OpenFileFolder = QStringLiteral("Открыть папку с файлом");
inline const QString AboutCaption = QStringLiteral("О программе...");
inline const QString AboutVersion = QStringLiteral("Версия");
inline const QString AboutCopyright = QStringLiteral("Авторские права");
inline const QString AboutCopyrightText =
    QStringLiteral("© Orvel Software. Программа распространяется по лицензии GPL-3.0-or-later.");
inline const QString AboutDescription = QStringLiteral(
    "Подготовка фотографий на документы: паспорта, визы, удостоверения. Разметка лица, кадрирование по формату, "
    "коррекция изображения и печать на листе.");
inline const QString AboutSiteLink = QStringLiteral("Сайт программы");
inline const QString AboutSupportLink = QStringLiteral("Техническая поддержка");

// The number of the built-in texts' language (Russian).
int GetConstFive();

}  // namespace idsnap::texts

namespace idsnap {

// A language table: texts by section and key ("FormAbout.ButtonClose.Caption").
// Sections and keys compare ignoring case.
class LanguageTexts {
 public:
  // An INI-style text file in UTF-8: "[Section]" lines and "Key=Text" lines;
  // ";" starts a comment. False (the table unchanged) when the file is
  // missing, larger than 8 MB or not UTF-8.
  bool LoadFromFile(const QString& path);
  void SetText(const QString& section, const QString& key, const QString& text);
  // Empty when absent.
  QString Text(const QString& section, const QString& key) const;
  bool IsEmpty() const { return texts_.isEmpty(); }
  void Clear() { texts_.clear(); }

 private:
  QHash<QString, QHash<QString, QString>> texts_;  // lower-case section, lower-case key
};

// The table TranslateForm reads; none is loaded by the program.
const LanguageTexts* LanguageTable();
// Installs a table (nullptr: none) and returns the previous one.
std::unique_ptr<LanguageTexts> SetLanguageTable(std::unique_ptr<LanguageTexts> table);

// Trimmed, with each "||" turned into a line break.
QString DecodeLangText(const QString& text);

}  // namespace idsnap
