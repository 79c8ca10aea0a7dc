// The camera program's user texts, written as the user sees them.
#pragma once

#include <QString>

namespace remote::texts {

// The program's name: its title, and its folder under the maker's.
inline const QString ProgramName = QStringLiteral("Tetherio");

inline const QString CameraNotConnected = QStringLiteral("Камера не подключена");
// The only item of a parameter list the camera does not offer.
inline const QString Auto = QStringLiteral("Авто");
inline const QString ConnectCamera = QStringLiteral("Подключить камеру");
// Added below the facade's text when a camera call finds no camera connected.
inline const QString ConnectFirst = QStringLiteral("Камера не подключена. Нажмите «Подключить камеру».");
inline const QString DisconnectCamera = QStringLiteral("Отключить камеру");
inline const QString PleaseWait = QStringLiteral("Пожалуйста подождите...");
inline const QString ConnectionMayTake = QStringLiteral("Подключение может занять до двух минут...");
inline const QString Connecting = QStringLiteral("Подключение...");
inline const QString TakingPicture = QStringLiteral("Получение снимка...");
inline const QString Build = QStringLiteral("Сборка:");
inline const QString SavingPhoto = QStringLiteral("Сохранение фотографии на диск...");
// Takes the number of parameters probed (a %d in the printf sense).
inline const QString ParametersProbed = QStringLiteral("Получение параметров. %d завершено.");
inline const QString ManualFocus = QStringLiteral("Ручная фокусировка");
inline const QString Autofocus = QStringLiteral("Автофокус:");
inline const QString AskDeletePhoto = QStringLiteral("Удалить выбранную фотографию с компьютера?");
inline const QString AskOutsideEditorPath =
    QStringLiteral("Необходимо указать путь к внешнему редактору, сделать это сейчас?");
inline const QString PhotoFolderUnusable = QStringLiteral(
    "Неверно указана папка для сохранения, возможно она недоступна для записи или была удалена, перемещена.");
// Why the photo folder cannot take a shot; each takes the folder.
inline const QString PhotoFolderMissing = QStringLiteral(
    "Папки для снимков «%1» нет, и создать её не удалось. Проверьте, подключён ли диск и верно ли указан путь, или "
    "выберите другую папку для снимков, затем сделайте снимок.");
inline const QString PhotoFolderNoRights = QStringLiteral(
    "В папку для снимков «%1» нельзя записывать: нет прав на запись в папку, или диск доступен только для чтения. "
    "Сделайте папку доступной для записи или выберите другую папку для снимков, затем сделайте снимок.");
// A shot the photo disk did not take, by the cause; each takes the photo folder.
inline const QString ShotNotSavedDiskFull = QStringLiteral(
    "Снимок не записан: на диске с папкой снимков «%1» нет свободного места. Освободите место на диске и нажмите "
    "«Сохранить снимки снова».");
inline const QString ShotNotSavedReadOnly = QStringLiteral(
    "Снимок не записан: диск с папкой снимков «%1» доступен только для чтения. Сделайте его доступным для записи и "
    "нажмите «Сохранить снимки снова».");
inline const QString ShotNotSavedOther =
    QStringLiteral("Снимок не записан в папку снимков «%1». Проверьте папку и нажмите «Сохранить снимки снова».");
inline const QString ShotHeld = QStringLiteral(
    "Снимок не потерян: программа хранит его в памяти и запишет, когда вы нажмёте «Сохранить снимки снова» или "
    "сделаете следующий снимок; можно также выбрать другую папку кнопкой «Сохранить в другую папку...». Не "
    "закрывайте программу, пока снимки не записаны.");
inline const QString ShotStillOnCard = QStringLiteral("Снимок также остаётся на карте памяти камеры.");
// Takes the number of shots held.
inline const QString ShotsHeldStatus = QStringLiteral("Не записано снимков: %1");
inline const QString ShotsSaved = QStringLiteral("Снимки записаны");
inline const QString SaveHeldAgain = QStringLiteral("Сохранить снимки снова");
inline const QString SaveHeldElsewhere = QStringLiteral("Сохранить в другую папку...");
// Takes the photo folder, the room free and the room a shot takes ("640 КБ", "12,0 МБ").
inline const QString NoRoomForShot = QStringLiteral(
    "На диске с папкой снимков «%1» свободно %2, а снимок займёт около %3. Освободите место на диске или "
    "выберите другую папку для снимков, затем сделайте снимок.");
// Takes the number of shots held and the folder.
inline const QString HeldShotsStillNotSaved = QStringLiteral(
    "Не записанные ранее снимки (%1) по-прежнему не удаётся записать в папку «%2». Освободите место на диске или "
    "сохраните их кнопкой «Сохранить в другую папку...», затем сделайте снимок.");
// Takes the file the received part went to.
inline const QString ShotCut = QStringLiteral(
    "Снимок пришёл с камеры не целиком и не сохранён как снимок. Полученная часть отложена в файл «%1». Сделайте "
    "снимок ещё раз.");
inline const QString ShotCutNotKept =
    QStringLiteral("Снимок пришёл с камеры не целиком и не сохранён. Сделайте снимок ещё раз.");
inline const QString CutShotOnCard = QStringLiteral("Целый снимок остаётся на карте памяти камеры.");
// Takes the number of shots held.
inline const QString AskCloseWithHeldShots =
    QStringLiteral("Снимки, не записанные на диск (%1), пропадут при закрытии программы. Закрыть программу?");
inline const QString CameraDisconnected = QStringLiteral("Камера отключена");
inline const QString PreparingCamera = QStringLiteral("Подготовка к запуску камеры");
inline const QString CameraConnected = QStringLiteral("Камера подключена");
inline const QString NoRemoteControl = QStringLiteral("Подключенная камера не поддерживает режим управления");
inline const QString ChooseLiveViewModel = QStringLiteral("Пожалуйста выберите модель управления для LiveView");
inline const QString NoCameraFound = QStringLiteral("Не удалось найти камеру для подключения.");
// What the user checks when no camera is found.
inline const QString NoCameraFoundChecks = QStringLiteral(
    "Проверьте: подключён ли кабель и включена ли камера; выбран ли на камере режим PTP; не занята ли камера "
    "другой программой (на рабочем столе её забирает служба gvfs-gphoto2-volume-monitor); есть ли права доступа "
    "к устройству (правила udev, группа plugdev).");
inline const QString ConnectionFailed = QStringLiteral("Неудачное подключение к камере");
inline const QString ConnectionError = QStringLiteral("Ошибка поключения камеры");
inline const QString AlreadyDisconnected = QStringLiteral("Камера уже отключена");
// Takes the characters of the name the body does not take.
inline const QString OwnerNameLetters = QStringLiteral(
    "Имя владельца не записано в камеру: камера принимает только латинские буквы, цифры, пробел и знаки "
    "препинания (печатные знаки ASCII), а знаки «%1» не примет. Напишите имя латиницей, например «Ivanov Studio».");
// Takes the longest name the body keeps.
inline const QString OwnerNameTooLong =
    QStringLiteral("Имя владельца не записано в камеру: камера принимает имя не длиннее %1 знака. Сократите имя.");
inline const QString NoAfLock = QStringLiteral("Камера не поддерживает функцию блокировки автофокуса");
// Takes the names of the settings the camera did not take.
inline const QString CameraKeptItsValues =
    QStringLiteral("Камера не приняла выбранные значения настроек: %1. Показаны значения, установленные в камере.");
inline const QString PickWhiteBalance =
    QStringLiteral("Для установки баланса белого кликните мышью по белому участку на фото.");

// The About box (its captions are the editor's).
inline const QString ProgramVersion = QStringLiteral("1.1");
inline const QString CopyrightHolder = QStringLiteral("© Orvel Software, 2009–2026");
inline const QString ProductPage = QStringLiteral("tetherio.php");

}  // namespace remote::texts
