// Records inside data streams: a stream string (Int32 N, then N UTF-16LE code
// units, no terminator) and an embedded file record (a stream string with the
// file's bare name, Int64 size S, S bytes). Used by the data-file container,
// the journal and the statistics. Lengths are checked against what remains.
#pragma once

#include <QIODevice>
#include <QString>

namespace idsnap {

// The writers answer false when the stream took fewer bytes than given.
bool WriteStreamString(QIODevice& stream, const QString& text);
// When fewer than 2 bytes remain the text is left unchanged and false is
// returned; a length beyond what remains is refused the same way.
bool ReadStreamString(QIODevice& stream, QString& text);

// A file that does not exist or cannot be read is written with size 0.
bool WriteFileToStream(QIODevice& stream, const QString& path);
// Size above 0: the bytes go to a new temporary file (TempManager) with the
// stored name's extension, whose path is returned; an empty text when that
// file cannot be written whole (the record is still read to its end). Size
// 0: the stored name alone. The stored name keeps only its last path
// component.
QString ReadFileFromStream(QIODevice& stream);

}  // namespace idsnap
