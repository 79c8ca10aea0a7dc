// How an editor window gives its result back to the project: it works on a
// copy of the source taken when it opened, and the result replaces the
// source only if that source is still the project's (a camera photo or
// another opened file may have come in meanwhile). Otherwise the user
// decides, and a refusal leaves the result with the editor.
#pragma once

#include <QString>
#include <cstdint>

#include "foundation/bitmap32.h"
#include "journal/log_manager.h"

namespace idsnap {
class TIdsnapProject;
}

namespace idsnap::retouch {

class EditorHost;

// Asked when the source changed while an editor was open.
inline const QString kAskReplaceChangedSource = QStringLiteral(
    "Пока был открыт редактор, фотография в программе сменилась: правка сделана на прежней фотографии.\r\n"
    "Заменить новую фотографию отредактированной?\r\n"
    "«Нет» — редактор останется открытым, правка не пропадёт.");

// The source as an editor found it when it opened. The picture shares the
// source's pixels (nothing is copied until someone writes) and stays as it
// was whatever happens to the project afterwards.
class SourceCopy {
 public:
  explicit SourceCopy(const TIdsnapProject& project);
  const Bitmap32& Picture() const { return picture_; }
  uint64_t Version() const { return version_; }

 private:
  friend bool ConfirmHandBack(const TIdsnapProject& project, SourceCopy& from);
  friend bool HandBack(EditorHost& host, SourceCopy& from, Bitmap32& picture, LogKind kind, const QString& record);
  Bitmap32 picture_;
  uint64_t version_;
};

// True when a result made on `from` may replace the project's source: the
// source is unchanged, or it changed and the user chose to replace it
// anyway (then `from` counts as taken from the current source).
bool ConfirmHandBack(const TIdsnapProject& project, SourceCopy& from);

// Puts `picture` in place of the source (its pixels taken, made opaque, draft
// resampler), lets the main window follow the new source, writes the
// journal record and marks the project modified; a later result of the same
// editor builds on it. False, with `picture` untouched, when the user kept
// the result with the editor.
bool HandBack(EditorHost& host, SourceCopy& from, Bitmap32& picture, LogKind kind, const QString& record);

}  // namespace idsnap::retouch
