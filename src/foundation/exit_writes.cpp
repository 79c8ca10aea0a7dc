#include "foundation/exit_writes.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "foundation/paths.h"
#include "foundation/prompt_routines.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"

namespace idsnap {

namespace {

// A question this short is read whole without a list of its own.
constexpr qsizetype kLinesInText = 4;

QString Line(const QString& what, WriteFailure kind, const QString& path) {
  return what + QStringLiteral(": ") + WriteFailureCause(kind) + QStringLiteral(" (") + QDir::toNativeSeparators(path) +
         QStringLiteral(").");
}

// The lines of `failures`, the data files of one folder refused for one
// cause on one line, at the place of the first of them.
QStringList Lines(const std::vector<const ExitWriteFailure*>& failures) {
  QStringList lines;
  std::vector<bool> told(failures.size(), false);
  for (size_t i = 0; i < failures.size(); ++i) {
    if (told[i]) continue;
    const ExitWriteFailure& f = *failures[i];
    if (!f.DataFile) {
      lines << Line(f.What, f.Kind, f.Path);
      continue;
    }
    const QString folder = QFileInfo(f.Path).absolutePath();
    QStringList names;
    for (size_t j = i; j < failures.size(); ++j) {
      const ExitWriteFailure& g = *failures[j];
      if (told[j] || !g.DataFile || g.Kind != f.Kind || QFileInfo(g.Path).absolutePath() != folder) continue;
      told[j] = true;
      names << QStringLiteral("«") + QFileInfo(g.Path).fileName() + QStringLiteral("»");
    }
    lines << (names.size() == 1 ? Line(f.What, f.Kind, f.Path)
                                : Line(QStringLiteral("файлы ") + names.join(QStringLiteral(", ")), f.Kind,
                                       WithTrailingSlash(folder)));
  }
  return lines;
}

QString Bulleted(const QStringList& lines) {
  QString text;
  for (const QString& line : lines)
    text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("• ") + line;
  return text;
}

}  // namespace

ExitQuestion ExitWritesQuestion(const ExitWrites& writes) {
  std::vector<const ExitWriteFailure*> first, rest;
  for (const ExitWriteFailure& f : writes.Failures) (f.First ? first : rest).push_back(&f);
  QStringList head = Lines(first);
  QStringList tail = Lines(rest);
  if (head.size() + tail.size() <= kLinesInText) {
    head += tail;
    tail.clear();
  }

  const QString header = QStringLiteral("При закрытии программы не удалось сохранить:");
  QStringList parts;
  if (!writes.Warnings.isEmpty()) parts << writes.Warnings.join(QStringLiteral("\n"));
  if (!head.isEmpty()) parts << header + QStringLiteral("\n") + Bulleted(head);
  if (!writes.Notes.isEmpty()) parts << writes.Notes.join(QStringLiteral("\n"));
  QString buttons = QStringLiteral(
      "Освободите место на диске или разрешите запись и нажмите «Повторить», или нажмите «Выйти», чтобы закрыть "
      "программу.");
  const auto lost =
      std::count_if(writes.Failures.begin(), writes.Failures.end(), [](const ExitWriteFailure& f) { return !f.Kept; });
  if (lost == qsizetype(writes.Failures.size()))
    buttons += QStringLiteral(" Если выйти сейчас, это не будет сохранено.");
  else if (lost > 0)
    buttons += QStringLiteral(" Если выйти сейчас, остальное из этого списка не будет сохранено.");
  parts << buttons;
  if (!tail.isEmpty()) parts << (head.isEmpty() ? header : QStringLiteral("Кроме того, не удалось сохранить:"));
  return {parts.join(QStringLiteral("\n\n")), Bulleted(tail)};
}

void MakeExitWrites(const std::function<ExitWrites()>& attempt) {
  for (;;) {
    const ExitWrites writes = attempt();
    if (writes.Failures.empty()) return;
    const ExitQuestion question = ExitWritesQuestion(writes);
    if (Prompts::Current().Confirm(
            {kExitWritesCaption, question.Text, kExitRetry, kExitLeave, QString(), question.Details}) != MsgResult::Yes)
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
