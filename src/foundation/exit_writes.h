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
  // What the user must not miss (paid orders, journal records): said at the
  // head of the question, before the other refused writes.
  bool First = false;
  // One of the program's data files (What is "файл «…»"): those of one
  // folder refused for one cause are said on one line.
  bool DataFile = false;
};

struct ExitWrites {
  std::vector<ExitWriteFailure> Failures;
  // What the user must read before anything else (records kept only until
  // the computer is switched off, or lost on leaving), one sentence or two
  // each, said first.
  QStringList Warnings;
  // What becomes of the refused data when the user leaves, one sentence
  // each (said after the failures that come first).
  QStringList Notes;
};

// The question in two parts: Text is what must be read (the warnings, the
// failures that come first, where their data waits and what the two buttons
// do); Details the other refused writes, one line each, which may be long
// and is shown below it, scrolled. A short list is all in Text.
struct ExitQuestion {
  QString Text;
  QString Details;
};
ExitQuestion ExitWritesQuestion(const ExitWrites& writes);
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
