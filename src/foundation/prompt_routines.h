// The routines callers use to ask and tell the user through the shared small
// dialogs: the yes/no question whose answer can be remembered, the
// three-button confirmation, the "file saved" window, the one-line input, the
// preset name, the progress window that runs a job, About and the full-screen
// view. Each goes through the Prompts seam, so tests answer them with
// ScopedPrompts and never wait in a modal loop; the windows behind them are
// in foundation/ui/small_dialogs.h.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "foundation/prompts.h"

namespace idsnap {

// The questions whose answers "Modals.ini" can remember.
namespace ModalQuestion {
constexpr int32_t DisableTemplate = 1;     // the print page's controls
constexpr int32_t ResetSheet = 2;          // the sheet reset
constexpr int32_t DisableBlockLayout = 3;  // block printing's controls
constexpr int32_t AutoPlaceBlocks = 4;     // block printing's reset
}  // namespace ModalQuestion

// "Modals.ini" in the data folder (Paths::AppDataRoot() + "Orvel Software/
// Idsnap/").
QString ModalsIniPath();

// Yes or No (Cancel when the window is closed otherwise). The key "Id" + Id
// of the section "Dialogs" answers without asking: 1 Yes, 2 No. A Yes with
// "Больше не показывать" ticked writes 1 there; No is never remembered.
// Write errors are ignored.
MsgResult AskYesNo(const QString& Msg, int32_t Id);

// The answer remembered for question Id: Yes, No, or None (ask).
MsgResult RememberedAnswer(int32_t Id);

// Yes, No or Cancel by the button pressed (captions in that order; a blank
// caption hides its button).
MsgResult ShowConfirmDialog(const QString& Caption, const QString& Text, const QString& Button1, const QString& Button2,
                            const QString& Button3);

// "Файл успешно сохранен…": opens the file or its folder on request (both
// give OK); Cancel when closed otherwise. When the desktop opens neither,
// one message says where the file is.
MsgResult ShowFinalSaveDialog(const QString& Path);
inline const QString kMsgSavedFileNotOpened = QStringLiteral("Файл сохранен, но открыть его не удалось.");
// %1 the file's name.
inline const QString kMsgSavedFolderNotOpened =
    QStringLiteral("Файл \"%1\" сохранен, но открыть папку с ним не удалось.");

// The one-line input (TEditForm); the text after OK, nothing on Cancel.
std::optional<QString> ShowEditForm(const QString& Title, const QString& Msg, const QString& DefaultText,
                                    bool IsPassword, const TextCheck& OnCheck = {});

// The preset-name window (TFormSavePreset), starting with "Мои параметры";
// the name after "Сохранить", nothing on Cancel.
std::optional<QString> ShowSavePresetDialog(const NameExists& OnCheckName = {});

// The progress window (TFormProgress); None at once, without a window, when
// OnStart is empty.
MsgResult ShowProgress(const QString& Caption, const QString& Text, const ProgressJob& OnStart);

void ShowAboutDialog();

// The picture is the caller's: the source photo, the cropped photo or the
// first page of the sheet, whichever its page shows.
void ShowFullScreenPicture(const QImage& Picture);

}  // namespace idsnap
