/*
 * Builds by hand the bytes that tests feed to readers: little-endian integers, UTF-16 text, JPEG
 * frame sizes and damaged data files. It also reads whole files and measures this process through
 * Linux's /proc/self/io and its processor clock. TiffOfPages and ZipMember run tiffcp and unzip,
 * which must be on the path. A helper that fails adds a gtest failure and returns an empty or zero
 * value, so the test goes on to its own checks.
 */
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <ctime>

namespace idsnap::test {

// Four bytes, lowest first: 1 gives 01 00 00 00, and -1 gives FF FF FF FF.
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

// Two bytes per UTF-16 code unit, so a character outside the basic plane takes four; "Ab" gives 41
// 00 62 00.
QByteArray Utf16LE(const QString& s) {
  QByteArray b(s.size() * 2, '\0');
  for (qsizetype i = 0; i < s.size(); ++i) qToLittleEndian<quint16>(s[i].unicode(), b.data() + 2 * i);
  return b;
}

QByteArray WithDeclaredSize(QByteArray jpeg, int w, int h) {
  // A baseline frame marker is looked for first, then a progressive one. The two-byte marker is
  // followed by a two-byte length and a precision byte, so the height starts at offset 5 and the
  // width at 7, both big-endian, and the header ends at 9.
  qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  if (sof < 0) sof = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
  EXPECT_GT(sof, 0);
  if (sof <= 0 || sof + 9 > jpeg.size()) return jpeg;
  qToBigEndian<quint16>(quint16(h), jpeg.data() + sof + 5);
  qToBigEndian<quint16>(quint16(w), jpeg.data() + sof + 7);
  return jpeg;
}

std::vector<DamagedDataFile> DamagedDataFiles(const QString& rootName) {
  const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
  // The index length counts UTF-16 characters, not bytes, and an eight-byte zero follows the text.
  auto container = [](const QString& index) { return Int32LE(qint32(index.size())) + Utf16LE(index) + Int64LE(0); };
  const QString open = u'<' + rootName + u'>', close = QStringLiteral("</") + rootName + u'>';
  const QByteArray whole = container(decl + open + QStringLiteral("<Name>первый</Name>") + close);
  // 2 items per empty element: past 400000 with the root's two.
  const QString beyond = decl + open + QStringLiteral("<E></E>").repeated(200000) + close;
  // Dropping five bytes cuts into the trailing eight-byte value.
  return {{"no container", QByteArrayLiteral("these bytes were never a data file")},
          {"cut short", whole.left(whole.size() - 5)},
          {"beyond the tree's bound", container(beyond)},
          {"no root", container(decl + QStringLiteral("   "))}};
}

QString TestPicture(const QString& name) { return QStringLiteral(IDSNAP_TEST_DATA_DIR "/") + name; }

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 BytesReadSoFar() {
  // The line reads "rchar: <count>"; the six characters of its name are skipped before the number.
  const QByteArray io = FileBytes(QStringLiteral("/proc/self/io"));
  for (const QByteArray& line : io.split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  ADD_FAILURE() << "/proc/self/io gives no rchar";
  return 0;
}

qint64 ProcessorMsSoFar() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  // Nanoseconds are truncated to whole milliseconds: 2 s and 345678901 ns give 2345.
  return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

QByteArray TiffOfPages(const QList<QImage>& pages) {
  QTemporaryDir dir;
  QStringList arguments;
  for (int i = 0; i < pages.size(); ++i) {
    // Each page goes to its own file. The joined file's path is appended last, because tiffcp
    // takes its output after its inputs.
    arguments << dir.filePath(QStringLiteral("page%1.tif").arg(i));
    EXPECT_TRUE(pages[i].save(arguments.last(), "TIFF"));
  }
  const QString joined = dir.filePath(QStringLiteral("joined.tif"));
  QProcess p;
  p.start(QStringLiteral("tiffcp"), arguments << joined);
  EXPECT_TRUE(p.waitForFinished(20000)) << "tiffcp (package libtiff-tools) did not run";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // The bytes are read before the temporary folder goes away with `dir`.
  return FileBytes(joined);
}

QString ZipMember(const QString& zip, const QString& member) {
  QProcess p;
  // unzip -p writes the member to standard output without extracting it.
  p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
  EXPECT_TRUE(p.waitForFinished(20000));
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace idsnap::test
