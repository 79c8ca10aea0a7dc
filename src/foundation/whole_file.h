// Whole-file writes: the new file takes the old one's place only when every
// byte reached the disk; on any failure the old file stays byte for byte.
// Qt's QSaveFile::commit() alone is not enough: it renames the new file into
// place even when the final flush failed (a full disk, a file-size limit) or
// its sync said a write was lost (a network share, a failing disk).
// Every QSaveFile in the program ends through FinishWholeFile.
#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/failure_texts.h"

class QSaveFile;

namespace idsnap {

// Writes `bytes` into an open save file and compares the count; a short or
// failed write cancels the file (remembering why), so FinishWholeFile then
// fails. False on a failure.
bool WriteChecked(QSaveFile& file, const QByteArray& bytes);
bool WriteChecked(QSaveFile& file, const char* data, qint64 size);

// Marks the file failed for a writer that found a write of its own short
// (through a stream): FinishWholeFile then fails with `errnum`'s cause.
void CancelWholeFile(QSaveFile& file, int errnum);

// The last step of a whole-file write: flushes and checks the flush, the
// file's error and that the disk holds every byte written (the file's size
// equals the position reached, which also catches a short write a stream
// writer ignored); syncs the file and checks the answer; then commits. On any failure (a write cancelled before
// included) cancels writing, so the old file stays, and fills `failure`.
bool FinishWholeFile(QSaveFile& file, SaveFailure* failure = nullptr);
// The same for a writer that seeks back: the file must hold `expectedSize`
// bytes.
bool FinishWholeFile(QSaveFile& file, qint64 expectedSize, SaveFailure* failure = nullptr);

// Opens `path` through a QSaveFile, writes `bytes` and finishes as above.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure = nullptr);

// Copies the file `from` into `to`, streamed (any size), finishing as above.
// A source that cannot be read fails as Other.
bool CopyWholeFile(const QString& from, const QString& to, SaveFailure* failure = nullptr);

}  // namespace idsnap
