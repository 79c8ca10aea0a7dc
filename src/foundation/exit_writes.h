// The writes a program makes as its main window closes, told while the
// window is still up: every write the disk refused is named with its cause
// in one question, and the user frees space and tries again ("Повторить")
// or leaves ("Выйти").
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/failure_texts.h"

namespace idsnap {

class SettingsStore;

// One write the disk refused: what it holds ("настройки программы"), the
// file or folder, why.
struct ExitWriteFailure {
  QString What;
  QString Path;
  WriteFailure Kind = WriteFailure::Other;
  // The data waits elsewhere for the next start (a note says where), so
  // leaving loses none of it.
  bool Kept = false;
};

struct ExitWrites {
  std::vector<ExitWriteFailure> Failures;
  // What becomes of the refused data when the user leaves, one sentence
  // each (said after the list).
  QStringList Notes;
};

// The question: the refused writes, the notes, and what the two buttons do.
QString ExitWritesFailedText(const ExitWrites& writes);
inline const QString kExitWritesCaption = QStringLiteral("Закрытие программы");
inline const QString kExitRetry = QStringLiteral("Повторить");
inline const QString kExitLeave = QStringLiteral("Выйти");

// Runs `attempt` until it answers no refused write or the user leaves (a
// box closed otherwise leaves too: what can be kept is kept by then).
void MakeExitWrites(const std::function<ExitWrites()>& attempt);

// The store's refused write since the last call, as an exit failure named
// `what`; nothing when every write went through.
std::optional<ExitWriteFailure> TakeSettingsWriteFailure(SettingsStore& store, const QString& what);
inline const QString kWhatSettings = QStringLiteral("настройки программы");

}  // namespace idsnap
