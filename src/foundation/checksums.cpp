#include "foundation/checksums.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <QFile>

#include "foundation/exception.h"

namespace idsnap {

uint32_t UpdateCRC32(uint32_t CRC, const void* Data, int64_t Length) {
  if (!Data || Length <= 0) return CRC;
  // zlib inverts on the way in and out; undo both to continue a raw CRC.
  return ~uint32_t(crc32_z(~CRC, static_cast<const Bytef*>(Data), size_t(Length)));
}

uint32_t FileCRC32(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("EInOutError"), file.errorString());
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  uint32_t crc = 0xFFFFFFFFu;
  for (;;) {
    const qint64 got = file.read(buffer.data(), buffer.size());
    if (got < 0) throw Exception(QStringLiteral("EInOutError"), file.errorString());
    if (got == 0) break;
    crc = UpdateCRC32(crc, buffer.constData(), got);
  }
  return ~crc;
}

QString MD5String(const QString& Text) {
  QByteArray bytes(Text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t unit = Text.at(i).unicode();
    bytes[i] = unit < 128 ? char(unit) : '?';
  }
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

}  // namespace idsnap
