// Whole-file writes: the new file takes the old one's place only when every
// byte reached the disk; on any failure the old file stays byte for byte.
// Qt's QSaveFile::commit() alone is not enough: it renames the new file into
// place even when the final flush failed (a full disk, a file-size limit).
// Every QSaveFile in the program ends through FinishWholeFile.
#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/failure_texts.h"

class QSaveFile;

namespace idsnap {

// Writes `bytes` into an open save file and compares the count; a short or
// failed write cancels the file, so FinishWholeFile then fails. False on a
// failure.
bool WriteChecked(QSaveFile& file, const QByteArray& bytes);
bool WriteChecked(QSaveFile& file, const char* data, qint64 size);

// The last step of a whole-file write: flushes and checks the flush, the
// file's error and that the disk holds every byte written; then commits. On
// any failure cancels writing (the old file stays) and fills `failure`.
bool FinishWholeFile(QSaveFile& file, SaveFailure* failure = nullptr);

// Opens `path` through a QSaveFile, writes `bytes` and finishes as above.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, SaveFailure* failure = nullptr);

}  // namespace idsnap
