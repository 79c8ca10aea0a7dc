#include "foundation/stream_records.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "foundation/files.h"
#include "foundation/temp_manager.h"
#include "foundation/whole_file.h"

namespace idsnap {

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;

// Puts a seekable stream back where a refused record began.
void Rewind(QIODevice& stream, qint64 start) {
  if (!stream.isSequential()) stream.seek(start);
}

bool ReadExactly(QIODevice& stream, char* data, qint64 size) { return stream.read(data, size) == size; }

template <typename T>
bool ReadLittleEndian(QIODevice& stream, T& value) {
  if (stream.bytesAvailable() < qint64(sizeof(T))) return false;
  uchar raw[sizeof(T)];
  if (!ReadExactly(stream, reinterpret_cast<char*>(raw), sizeof(T))) return false;
  value = qFromLittleEndian<T>(raw);
  return true;
}

template <typename T>
bool WriteLittleEndian(QIODevice& stream, T value) {
  uchar raw[sizeof(T)];
  qToLittleEndian<T>(value, raw);
  return stream.write(reinterpret_cast<const char*>(raw), sizeof(T)) == qint64(sizeof(T));
}

// The bare name of a stored record: its last component after "/" or "\"
// (names written on Windows use the latter); "." and ".." name nothing.
QString LastPathComponent(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  QString last = name.mid(cut + 1);
  last.remove(QChar(0));
  if (last == QLatin1String(".") || last == QLatin1String("..")) return {};
  return last;
}

}  // namespace

bool WriteStreamString(QIODevice& stream, const QString& text) {
  if (!WriteLittleEndian<qint32>(stream, qint32(text.size()))) return false;
  if (text.isEmpty()) return true;
  QByteArray bytes(text.size() * 2, Qt::Uninitialized);
  uchar* out = reinterpret_cast<uchar*>(bytes.data());
  for (qsizetype i = 0; i < text.size(); ++i) qToLittleEndian<quint16>(text.at(i).unicode(), out + 2 * i);
  return stream.write(bytes) == bytes.size();
}

bool ReadStreamString(QIODevice& stream, QString& text) {
  if (stream.bytesAvailable() < 2) return false;
  const qint64 start = stream.pos();
  qint32 count = 0;
  // The declared length must fit in what remains before anything is allocated.
  if (!ReadLittleEndian(stream, count) || count < 0 || qint64(count) * 2 > stream.bytesAvailable()) {
    Rewind(stream, start);
    return false;
  }
  QByteArray bytes(qint64(count) * 2, Qt::Uninitialized);
  if (!ReadExactly(stream, bytes.data(), bytes.size())) {
    Rewind(stream, start);
    return false;
  }
  QString result(count, Qt::Uninitialized);
  const uchar* in = reinterpret_cast<const uchar*>(bytes.constData());
  QChar* out = result.data();
  for (qint32 i = 0; i < count; ++i) out[i] = QChar(qFromLittleEndian<quint16>(in + 2 * i));
  text = result;
  return true;
}

bool WriteFileToStream(QIODevice& stream, const QString& path) {
  // Read first, so a file that fails half-way still gives a whole record.
  QByteArray contents;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    contents = file.readAll();
    if (file.error() != QFileDevice::NoError) contents.clear();
  }
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (!WriteStreamString(stream, path.mid(slash + 1)) || !WriteLittleEndian<qint64>(stream, contents.size()))
    return false;
  return contents.isEmpty() || stream.write(contents) == contents.size();
}

// A record that cannot be read whole gives an empty text; a seekable stream
// is put back where the record began.
QString ReadFileFromStream(QIODevice& stream) {
  const qint64 start = stream.pos();
  QString storedName;
  qint64 size = 0;
  if (!ReadStreamString(stream, storedName) || !ReadLittleEndian(stream, size) || size < 0 ||
      size > stream.bytesAvailable()) {
    Rewind(stream, start);
    return {};
  }
  const QString name = LastPathComponent(storedName);
  if (size == 0) return name;

  const QString target = TempManager().AddFile(ExtractFileExt(name));
  QSaveFile out(target);
  bool writing = out.open(QIODevice::WriteOnly);
  QByteArray chunk;
  for (qint64 left = size; left > 0;) {
    chunk.resize(std::min(left, kCopyChunk));
    if (!ReadExactly(stream, chunk.data(), chunk.size())) {
      Rewind(stream, start);
      return {};
    }
    // After a failed write the record is still read to its end.
    if (writing) writing = WriteChecked(out, chunk);
    left -= chunk.size();
  }
  SaveFailure failure;
  if (!FinishWholeFile(out, &failure)) {
    LogFailureDetail(QStringLiteral("Extracting \"%1\"").arg(target), failure.detail);
    return {};
  }
  return target;
}

}  // namespace idsnap
