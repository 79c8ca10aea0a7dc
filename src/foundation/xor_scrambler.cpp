#include "foundation/xor_scrambler.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include "foundation/exception.h"
#include "foundation/whole_file.h"

namespace idsnap {

namespace {

// The scrambled files are weekly journals and single pictures; a file past
// this is not one of ours and is not pulled into memory.
constexpr qint64 kMaxScrambledFileBytes = qint64(1) << 30;

bool ReadWhole(const QString& fileName, QByteArray& data, QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  // Devices and pipes have no size to check, so only plain files are read.
  if (!QFileInfo(fileName).isFile() || file.size() > kMaxScrambledFileBytes) {
    if (error) *error = QStringLiteral("Not a file of a readable size");
    return false;
  }
  data = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

// True when written; otherwise `failure` says why.
bool WriteScrambled(const QString& fileName, const QByteArray& data, SaveFailure& failure) {
  if (WriteWholeFile(fileName, data, &failure)) return true;
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(fileName), failure.detail);
  return false;
}

}  // namespace

void XorBytes(QByteArray& data, const QString& Key, qint64 offset) {
  const qsizetype length = Key.size();
  if (length == 0) return;
  char* bytes = data.data();
  for (qsizetype i = 0; i < data.size(); ++i)
    bytes[i] = char(uchar(bytes[i]) ^ uchar(Key.at((offset + i) % length).unicode() & 0xFF));
}

bool XorFile(const QString& FileName, const QString& Key, XorRetry retry) {
  QByteArray data;
  bool read = false;
  for (int attempt = 0; attempt < retry.Attempts && !read; ++attempt) {
    if (attempt > 0) QThread::msleep(retry.DelayMs);
    read = ReadWhole(FileName, data, nullptr);
  }
  if (!read) return false;
  // An empty key changes nothing, an empty file has nothing to change.
  if (Key.isEmpty() || data.isEmpty()) return true;
  XorBytes(data, Key);
  for (int attempt = 0; attempt < retry.Attempts; ++attempt) {
    if (attempt > 0) QThread::msleep(retry.DelayMs);
    SaveFailure failure;
    if (WriteScrambled(FileName, data, failure)) return true;
    // Only a file another program holds may come free; a full disk, a size
    // limit or a refusal stays as it is.
    if (failure.kind != WriteFailure::Busy) return false;
  }
  return false;
}

void XorFileToStream(const QString& FileName, const QString& Key, QIODevice& stream) {
  QByteArray data;
  QString error;
  if (!ReadWhole(FileName, data, &error))
    throw Exception(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, error));
  XorBytes(data, Key);
  if (stream.write(data) != data.size())
    throw Exception(QStringLiteral("EWriteError"), QStringLiteral("Stream write error"));
  stream.seek(0);
}

QString XorString(const QString& Text, const QString& Key) {
  const qsizetype length = Key.size();
  if (length == 0) return Text;
  QString result(Text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < Text.size(); ++i)
    result[i] = QChar(char16_t(Text.at(i).unicode() ^ Key.at(i % length).unicode()));
  return result;
}

}  // namespace idsnap
