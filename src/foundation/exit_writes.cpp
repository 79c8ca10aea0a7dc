#include "foundation/exit_writes.h"

#include <QDir>
#include <algorithm>

#include "foundation/prompt_routines.h"
#include "foundation/settings_store.h"

namespace idsnap {

QString ExitWritesFailedText(const ExitWrites& writes) {
  QString text = QStringLiteral("При закрытии программы не удалось сохранить:");
  for (const ExitWriteFailure& f : writes.Failures)
    text += QStringLiteral("\n• ") + f.What + QStringLiteral(": ") + WriteFailureCause(f.Kind) + QStringLiteral(" (") +
            QDir::toNativeSeparators(f.Path) + QStringLiteral(").");
  for (const QString& note : writes.Notes) text += QStringLiteral("\n\n") + note;
  const auto lost =
      std::count_if(writes.Failures.begin(), writes.Failures.end(), [](const ExitWriteFailure& f) { return !f.Kept; });
  text += QStringLiteral(
      "\n\nОсвободите место на диске или разрешите запись и нажмите «Повторить», или нажмите «Выйти», чтобы закрыть "
      "программу.");
  if (lost == qsizetype(writes.Failures.size()))
    text += QStringLiteral(" Если выйти сейчас, это не будет сохранено.");
  else if (lost > 0)
    text += QStringLiteral(" Если выйти сейчас, остальное из этого списка не будет сохранено.");
  return text;
}

void MakeExitWrites(const std::function<ExitWrites()>& attempt) {
  for (;;) {
    const ExitWrites writes = attempt();
    if (writes.Failures.empty()) return;
    if (ShowConfirmDialog(kExitWritesCaption, ExitWritesFailedText(writes), kExitRetry, kExitLeave, QString()) !=
        MsgResult::Yes)
      return;
  }
}

std::optional<ExitWriteFailure> TakeSettingsWriteFailure(SettingsStore& store, const QString& what) {
  const auto failed = store.TakeWriteFailure();
  if (!failed) return std::nullopt;
  LogFailureDetail(QStringLiteral("Saving \"%1\"").arg(failed->path), failed->failure.detail);
  return ExitWriteFailure{what, failed->path, failed->failure.kind};
}

}  // namespace idsnap
