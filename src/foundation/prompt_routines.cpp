/*
 * Implements the user prompts on top of Prompts::Current(), plus a small reader and writer of
 * "Modals.ini" that remembers answers to yes/no questions. RememberedAnswer reads the key "Id"+Id
 * of section "Dialogs" through ReadIniText, SplitLines and FindKey. AskYesNo checks it first and
 * opens a window only when nothing usable is stored. WriteIniInteger takes a lock file, re-reads
 * the file under it, changes one line and replaces the whole file through WriteWholeFile. The
 * remaining routines pass their arguments to the current Prompts, and ShowFinalSaveDialog then
 * acts on the choice.
 */
#include "foundation/prompt_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

#include "foundation/desktop.h"
#include "foundation/failure_texts.h"
#include "foundation/file_lock.h"
#include "foundation/paths.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "foundation/whole_file.h"

namespace idsnap {

// --- Modals.ini -------------------------------------------------------------

namespace {

// Any file larger than this is treated as not ours, both when reading and when writing.
constexpr qint64 kMaxIniBytes = 256 * 1024;
const QString kDialogsSection = QStringLiteral("Dialogs");

// For example, id 3 gives "Id3".
QString IdKey(int32_t id) { return QStringLiteral("Id") + QString::number(id); }

// The file's text: UTF-16 with its byte-order mark, else UTF-8 (with or
// without one), else Latin-1. Nothing when missing or too large to be ours.
std::optional<QString> ReadIniText(const QString& path, bool* missing = nullptr) {
  QFile file(path);
  if (missing) *missing = !file.exists();
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIniBytes) return std::nullopt;
  // Asks for one byte past the cap, so a file that grew after the size check yields kMaxIniBytes +
  // 1 bytes and is refused below.
  const QByteArray bytes = file.read(std::min(file.size(), kMaxIniBytes) + 1);
  if (bytes.size() > kMaxIniBytes) return std::nullopt;
  if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
  // Invalid UTF-8 falls back to Latin-1 over all the bytes, any UTF-8 mark included, because
  // Latin-1 decoding cannot fail.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return text;
}

// " [ dialogs ] " matches "Dialogs": the line and the name inside the brackets are both trimmed,
// and case is ignored.
bool IsSection(const QString& line, const QString& section) {
  const QString t = line.trimmed();
  return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) &&
         t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
}

// Any trimmed bracketed line counts as a header, even "[]", and it ends the section before it.
bool IsAnySection(const QString& line) {
  const QString t = line.trimmed();
  return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// The key's line in the section, as the system's INI reader finds it
// (section and key ignoring case, the first match wins).
std::optional<qsizetype> FindKey(const QStringList& lines, const QString& section, const QString& key,
                                 qsizetype* sectionEnd = nullptr, bool* sectionFound = nullptr) {
  // A key line is the first line in the section whose text before its first '=' trims to key;
  // lines without '=' or starting with it are skipped. With sectionEnd given, the search stops at
  // the header after the first matching section, and sectionEnd is that header's index. Without
  // it, repeated sections of the same name are searched too.
  bool inSection = false;
  if (sectionFound) *sectionFound = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (IsAnySection(lines[i])) {
      if (inSection && sectionEnd) {
        *sectionEnd = i;
        return std::nullopt;
      }
      inSection = IsSection(lines[i], section);
      if (inSection && sectionFound) *sectionFound = true;
      continue;
    }
    if (!inSection) continue;
    const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
    if (eq > 0 && lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return i;
  }
  // Reached when the key was not found and the section runs to the end or is absent; sectionFound
  // tells the two apart.
  if (sectionEnd) *sectionEnd = lines.size();
  return std::nullopt;
}

// "a\r\nb\r\n" gives ["a", "b"]: CR is stripped from CRLF lines and the empty piece after the
// final newline is dropped, so empty text gives an empty list.
QStringList SplitLines(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

std::optional<int32_t> ReadIniInteger(const QString& path, const QString& section, const QString& key) {
  const std::optional<QString> text = ReadIniText(path);
  if (!text) return std::nullopt;
  const QStringList lines = SplitLines(*text);
  const std::optional<qsizetype> at = FindKey(lines, section, key);
  if (!at) return std::nullopt;
  const QString& line = lines[*at];
  bool ok = false;
  // The text after the first '=' is read, trimmed: "Id1 = 1 " gives 1, while "yes" or an empty
  // value gives nothing.
  const int32_t value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed().toInt(&ok);
  return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// Sets one key and keeps every other line; under a lock, re-read, replaced
// whole. A file that is there but cannot be read as ours is left alone.
// False with the cause, for the log, in `why`.
bool WriteIniInteger(const QString& path, const QString& section, const QString& key, int32_t value, QString& why) {
  const QFileInfo info(path);
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(info.path())) {
    why = QStringLiteral("Cannot make the folder \"%1\"").arg(info.path());
    return false;
  }
  QLockFile lock(path + QStringLiteral(".lock"));
  // A lock older than 10 seconds counts as stale and may be taken over, so a crashed writer does
  // not block the file forever.
  lock.setStaleLockTime(10000);
  if (SaveFailure failure; !TakeFileLock(lock, 2000, &failure)) {
    why = QStringLiteral("lock: ") + failure.detail;
    return false;
  }
  bool missing = false;
  // The file is read only after taking the lock, so keys another process wrote meanwhile are kept.
  // `missing` separates an absent file, which starts empty, from an oversized or unreadable one,
  // which is refused.
  const std::optional<QString> text = ReadIniText(path, &missing);
  if (!text && !missing) {
    why = QStringLiteral("The file is there but cannot be read as ours");
    return false;
  }
  QStringList lines = text ? SplitLines(*text) : QStringList();
  const QString entry = key + QLatin1Char('=') + QString::number(value);
  qsizetype sectionEnd = 0;
  bool sectionFound = false;
  // Three cases: an existing key line is replaced in place, a key missing from an existing section
  // is inserted into it, and a missing section is appended at the end with the entry.
  if (const auto at = FindKey(lines, section, key, &sectionEnd, &sectionFound)) {
    lines[*at] = entry;
  } else if (sectionFound) {
    // After the section's last non-blank line.
    qsizetype pos = sectionEnd;
    while (pos > 0 && lines[pos - 1].trimmed().isEmpty() && !IsAnySection(lines[pos - 1])) --pos;
    // With ["[Dialogs]", "Id1=1", "", "[Other]"], sectionEnd is 3 and pos steps back to 2, so
    // "Id2=1" goes before the blank line.
    lines.insert(pos, entry);
  } else {
    lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
  }
  SaveFailure failure;
  // Always written as UTF-8 without a mark, with CRLF after every line, so a file read as UTF-16
  // or Latin-1 comes back as UTF-8.
  if (WriteWholeFile(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), &failure))
    return true;
  why = failure.detail;
  return false;
}

}  // namespace

QString ModalsIniPath() {
  return Paths::AppDataRoot() + QStringLiteral("Orvel Software/") + texts::ProgramName + QStringLiteral("/Modals.ini");
}

MsgResult RememberedAnswer(int32_t Id) {
  // Only 1 and 2 count. Any other value, a missing key or an unreadable file gives None, so the
  // question is asked.
  const std::optional<int32_t> stored = ReadIniInteger(ModalsIniPath(), kDialogsSection, IdKey(Id));
  if (stored == 1) return MsgResult::Yes;
  if (stored == 2) return MsgResult::No;
  return MsgResult::None;
}

MsgResult AskYesNo(const QString& Msg, int32_t Id) {
  const MsgResult remembered = RememberedAnswer(Id);
  if (remembered != MsgResult::None) return remembered;
  const YesNoAnswer answer = Prompts::Current().AskYesNo(Msg);
  // The answer holds for now; one the file does not take is asked again
  // next time, and the log says why.
  if (QString why; answer.dontShowAgain && answer.result == MsgResult::Yes &&
                   !WriteIniInteger(ModalsIniPath(), kDialogsSection, IdKey(Id), 1, why))
    LogFailureDetail(
        QStringLiteral("Remembering the answer \"Yes\" to question %1 in \"%2\"").arg(Id).arg(ModalsIniPath()), why);
  return answer.result;
}

MsgResult ShowConfirmDialog(const QString& Caption, const QString& Text, const QString& Button1, const QString& Button2,
                            const QString& Button3) {
  return Prompts::Current().Confirm({Caption, Text, Button1, Button2, Button3});
}

MsgResult ShowFinalSaveDialog(const QString& Path) {
  // Both open choices give OK whether or not the desktop managed to open anything; only Closed
  // gives Cancel.
  switch (Prompts::Current().FinalSave(Path)) {
    case FinalSaveChoice::OpenFile:
      OpenOrTellWhere(Path, kMsgSavedFileNotOpened);
      return MsgResult::OK;
    case FinalSaveChoice::OpenFolder:
      // The file selected where the desktop's file manager offers it, else
      // just its folder; with neither the user learns where it is.
      if (!Desktop::Current().ShowInFolder(Path))
        OpenOrTellWhere(QFileInfo(Path).absolutePath(), kMsgSavedFolderNotOpened.arg(QFileInfo(Path).fileName()));
      return MsgResult::OK;
    case FinalSaveChoice::Closed:
      break;
  }
  return MsgResult::Cancel;
}

std::optional<QString> ShowEditForm(const QString& Title, const QString& Msg, const QString& DefaultText,
                                    bool IsPassword, const TextCheck& OnCheck) {
  return Prompts::Current().EditText({Title, Msg, DefaultText, IsPassword}, OnCheck);
}

std::optional<QString> ShowSavePresetDialog(const NameExists& OnCheckName) {
  return Prompts::Current().PresetName(texts::DefaultPresetName, OnCheckName);
}

MsgResult ShowProgress(const QString& Caption, const QString& Text, const ProgressJob& OnStart) {
  // An empty job never reaches the Prompts implementation.
  if (!OnStart) return MsgResult::None;
  return Prompts::Current().RunProgress(Caption, Text, OnStart);
}

void ShowAboutDialog() { Prompts::Current().ShowAbout(); }

void ShowFullScreenPicture(const QImage& Picture) { Prompts::Current().ShowFullScreen(Picture); }

}  // namespace idsnap
