// "Отправить в редактор" without the window: the chosen photo goes to the
// editor that started the program (through the hand-over, waiting for its
// answer), or, without a caller, to the outside editor started with the photo
// as its one argument.
#pragma once

#include <QString>
#include <cstdint>

namespace remote {

// Shown when the editor did not take the photo; the program stays open.
inline const QString kMsgHandoverFailed = QStringLiteral("Не удалось передать фотографию в редактор");

enum class SendOutcome {
  Nothing,         // no photo file: nothing happens
  EditorMissing,   // the editor path names no file (without a caller the window asks for it)
  HandedOver,      // the caller took it: the program closes
  HandoverFailed,  // the caller did not answer: logged, kMsgHandoverFailed, the program stays open
  EditorStarted,   // the outside editor was started
  StartFailed,     // the outside editor did not start
};

// `token` is the caller's (`FNDHandle`), 0 without one.
SendOutcome SendPhotoToEditor(int32_t token, const QString& editorPath, const QString& photo);

}  // namespace remote
