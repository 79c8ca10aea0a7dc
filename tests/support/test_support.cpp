#include "test_support.h"

#include <QtEndian>

namespace idsnap::test {

QByteArray Int32LE(qint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian<qint32>(v, b.data());
  return b;
}

QByteArray Int64LE(qint64 v) {
  QByteArray b(8, '\0');
  qToLittleEndian<qint64>(v, b.data());
  return b;
}

QByteArray Utf16LE(const QString& s) {
  QByteArray b(s.size() * 2, '\0');
  for (qsizetype i = 0; i < s.size(); ++i) qToLittleEndian<quint16>(s[i].unicode(), b.data() + 2 * i);
  return b;
}

QByteArray JpegWithExif(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail) {
  QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
  const auto u16 = [&tiff](uint16_t v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
  const auto u32 = [&tiff](uint32_t v) { tiff.append(Int32LE(qint32(v))); };
  u16(1);  // IFD0 at 8: one entry
  u16(0x0112), u16(3), u32(1), u16(uint16_t(orientation)), u16(0);
  if (thumbnail.isEmpty()) {
    u32(0);
  } else {
    u32(26);  // IFD1 at 26: offset and length of the thumbnail behind it
    u16(2);
    u16(0x0201), u16(4), u32(1), u32(56);
    u16(0x0202), u16(4), u32(1), u32(uint32_t(thumbnail.size()));
    u32(0);
    tiff.append(thumbnail);
  }
  QByteArray app1("\xFF\xE1", 2);
  const int length = 2 + 6 + int(tiff.size());
  app1.append(char(length >> 8)).append(char(length & 0xFF)).append(QByteArray("Exif\0\0", 6)).append(tiff);
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

QString TestPicture(const QString& name) { return QStringLiteral(IDSNAP_TEST_DATA_DIR "/") + name; }

}  // namespace idsnap::test
