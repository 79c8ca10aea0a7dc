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

QString TestPicture(const QString& name) { return QStringLiteral(IDSNAP_TEST_DATA_DIR "/") + name; }

}  // namespace idsnap::test
