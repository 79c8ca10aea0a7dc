/*
 * Sorts libgphoto2 result codes into a few kinds through KindOf, then turns each kind into an EOS
 * SDK error code or into a Russian message for the user. EdsErrorOf and UserMessageOf go by the
 * kind first and look at the raw code only when it is of no listed kind. The builders for refused
 * presses, lost shots, failed or stalled downloads and size mismatches reuse UserMessageOf's text
 * or their own, and each ends by saying whether the shot is still on the card. All functions are
 * free and keep no state.
 */
#include "remote/sdk/gphoto2/gphoto_errors.h"

#include <gphoto2/gphoto2-port-result.h>
#include <gphoto2/gphoto2-result.h>

namespace remote::gphoto {

namespace {

// The groups into which results are sorted, shared by the error-code and message mappings; Other
// is every failure not listed in KindOf.
enum class Kind { Ok, Lost, Held, NotFound, Timeout, Busy, NotSupported, NoSpace, Memory, Other };

// Any result at or above GP_OK counts as Ok, so non-negative results are never errors; a failure
// code missing from the cases falls to Other.
Kind KindOf(int r) {
  if (r >= GP_OK) return Kind::Ok;
  switch (r) {
    case GP_ERROR_IO:
    case GP_ERROR_IO_READ:
    case GP_ERROR_IO_WRITE:
    case GP_ERROR_IO_UPDATE:
    case GP_ERROR_IO_USB_CLEAR_HALT:
    case GP_ERROR_IO_USB_FIND:
      return Kind::Lost;
    case GP_ERROR_IO_USB_CLAIM:
    case GP_ERROR_IO_LOCK:
      return Kind::Held;
    case GP_ERROR_IO_INIT:
    case GP_ERROR_UNKNOWN_PORT:
    case GP_ERROR_MODEL_NOT_FOUND:
    case GP_ERROR_IO_SUPPORTED_USB:
    case GP_ERROR_IO_SUPPORTED_SERIAL:
      return Kind::NotFound;
    case GP_ERROR_TIMEOUT:
      return Kind::Timeout;
    case GP_ERROR_CAMERA_BUSY:
      return Kind::Busy;
    case GP_ERROR_NOT_SUPPORTED:
      return Kind::NotSupported;
    case GP_ERROR_NO_SPACE:
      return Kind::NoSpace;
    case GP_ERROR_NO_MEMORY:
      return Kind::Memory;
    default:
      return Kind::Other;
  }
}

}  // namespace

uint32_t EdsErrorOf(int r) {
  switch (KindOf(r)) {
    case Kind::Ok:
      return 0;
    case Kind::Lost:
      return 0xC1;  // communication disconnected
    case Kind::Held:
      return 0xC0;  // communication port in use
    case Kind::NotFound:
      return 0x80;  // device not found
    case Kind::Timeout:
      return 0xF4;  // wait timeout
    case Kind::Busy:
      return 0x81;  // device busy
    case Kind::NotSupported:
      return 0x07;  // not supported
    case Kind::NoSpace:
      return 0x84;  // device memory full
    case Kind::Memory:
      return 0x03;  // memory allocation failed
    case Kind::Other:
      break;
  }
  // Reached only for Kind::Other: a few more libgphoto2 codes get their own SDK code, and every
  // other code becomes the internal error.
  switch (r) {
    case GP_ERROR_BAD_PARAMETERS:
      return 0x60;
    case GP_ERROR_CANCEL:
      return 0x05;
    case GP_ERROR_FILE_NOT_FOUND:
      return 0x22;
    case GP_ERROR_DIRECTORY_NOT_FOUND:
      return 0x40;
    case GP_ERROR_CORRUPTED_DATA:
      return 0x2D;
    case GP_ERROR_CAMERA_ERROR:
      return 0x85;  // device internal error
    default:
      return 0x02;  // internal error
  }
}

// Only the I/O, read, write, update, clear-halt and USB-find failures count as a lost link; a
// claimed or locked port does not.
bool MeansConnectionLost(int r) { return KindOf(r) == Kind::Lost; }

// Other results pass through unchanged; a Lost result becomes GP_ERROR_IO_INIT, which KindOf files
// as NotFound, so UserMessageOf then gives the camera-not-found advice.
int AsOpenFailure(int r) { return MeansConnectionLost(r) ? GP_ERROR_IO_INIT : r; }

QString UserMessageOf(int r) {
  switch (KindOf(r)) {
    case Kind::Ok:
      return QString();
    case Kind::Lost:
      return QStringLiteral(
          "Связь с камерой потеряна. Проверьте кабель и питание камеры, затем подключите камеру снова.");
    case Kind::Held:
      return QStringLiteral(
          "Камера занята другой программой. Закройте программы, которые работают с камерой (на рабочем столе "
          "это может быть служба gvfs-gphoto2-volume-monitor), и подключите камеру снова.");
    case Kind::NotFound:
      return QStringLiteral(
          "Камера не найдена. Проверьте кабель, включите камеру и переведите её в режим PTP; проверьте права "
          "доступа к устройству (правила udev, группа plugdev).");
    case Kind::Timeout:
      return QStringLiteral("Камера не ответила вовремя. Проверьте кабель и подключите камеру снова.");
    case Kind::Busy:
      return QStringLiteral("Камера занята. Подождите немного и повторите.");
    case Kind::NotSupported:
      return QStringLiteral("Камера не поддерживает это действие.");
    case Kind::NoSpace:
      return QStringLiteral("На карте камеры нет места. Освободите место на карте и повторите.");
    case Kind::Memory:
      return QStringLiteral("Не хватает памяти компьютера. Закройте лишние программы и повторите.");
    case Kind::Other:
      break;
  }
  // An unlisted failure shows its raw code in the text, so a result of -1 is printed as -1, with
  // advice to reconnect the camera.
  return QStringLiteral("Ошибка камеры (libgphoto2, код %1). Отключите камеру и подключите её снова.").arg(r);
}

// NotSupported tells the user to shoot with the take-picture button instead, while Busy and Other
// ask them to wait and press again.
QString PressRefusedMessage(int r) {
  switch (KindOf(r)) {
    case Kind::NotSupported:
      return QStringLiteral(
          "Камера не приняла нажатие кнопки спуска: libgphoto2 на этом компьютере не умеет так нажимать её "
          "кнопку. Снимайте кнопкой «Сделать снимок».");
    case Kind::Busy:
    case Kind::Other:
      return QStringLiteral(
          "Камера не приняла нажатие кнопки спуска. Подождите, пока камера будет готова, и нажмите ещё раз.");
    default:  // a full card, a link lost: their own messages say what to do
      return UserMessageOf(r);
  }
}

// onCard chooses between saying the shot is still on the card and saying it must be taken again.
QString ShotLostMessage(bool onCard) {
  if (onCard)
    return QStringLiteral(
        "Связь с камерой прервалась, пока снимок передавался на компьютер: снимок не получен, но он остался на "
        "карте камеры. Подключите камеру снова и возьмите снимок с карты.");
  return QStringLiteral(
      "Связь с камерой прервалась, пока снимок передавался на компьютер: снимок не получен и в камере не сохранён. "
      "Проверьте кабель, подключите камеру снова и сделайте снимок ещё раз.");
}

QString DownloadFailedMessage(int r, bool onCard) {
  // A lost link gets ShotLostMessage's wording alone, without UserMessageOf's text; for any other
  // result, a sentence on the card's copy is appended to UserMessageOf(r).
  if (KindOf(r) == Kind::Lost) return ShotLostMessage(onCard);
  if (!onCard)
    return UserMessageOf(r) + QStringLiteral(" Снимок не получен, а на карте камеры его нет: сделайте снимок ещё раз.");
  return UserMessageOf(r) + QStringLiteral(" Снимок не получен, но остался на карте камеры: его можно взять с карты.");
}

QString StalledTransferMessage(bool onCard) {
  // Both endings build on this fixed sentence; the on-card one also advises copying the file
  // through a card reader if the error repeats.
  const QString what = QStringLiteral("Камера перестала передавать снимок, и передача остановлена: снимок не получен.");
  if (!onCard) return what + QStringLiteral(" На карте камеры снимка нет: сделайте снимок ещё раз.");
  return what +
         QStringLiteral(
             " Снимок остался на карте камеры: подключите камеру снова и возьмите его, а если ошибка повторится, "
             "перепишите его с карты через картридер.");
}

QString SizeMismatchMessage(quint64 stated, quint64 received, bool onCard) {
  // The stated size fills %1 and the received size fills %2, so a stated 100 and a received 90
  // read as 100 bytes stated and 90 bytes sent.
  const QString what = QStringLiteral("Камера сообщила размер файла %1 байт, а передала %2 байт: файл не сохранён.")
                           .arg(stated)
                           .arg(received);
  if (!onCard) return what + QStringLiteral(" На карте камеры снимка нет: сделайте снимок ещё раз.");
  return what + QStringLiteral(
                    " Снимок остался на карте камеры: возьмите его ещё раз, а если ошибка повторится, перепишите его с "
                    "карты через картридер.");
}

}  // namespace remote::gphoto
