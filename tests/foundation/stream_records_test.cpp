/*
 * Tests stream records: a string is a 32-bit count followed by UTF-16LE units, and a file record
 * is a name string, a 64-bit size and the file's bytes, extracted into a file named by the global
 * temp manager. A read that fails must leave its output and the stream position unchanged, must
 * not ask for more bytes than the input holds, and must keep extracted files inside the temp
 * folder. StreamRecordsTest resets the temp manager around each test, so its folder lies under
 * that test's temporary root.
 */
#include "foundation/stream_records.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "foundation/temp_manager.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Returns the bytes WriteStreamString produces, for comparison with hand-built records.
QByteArray StreamString(const QString& s) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  WriteStreamString(buf, s);
  return buf.data();
}

// Remembers the largest read asked of it: a reader that trusts a declared
// length asks for (and first allocates) more than the buffer holds.
class ProbingBuffer : public QBuffer {
 public:
  using QBuffer::QBuffer;
  qint64 largestRequest = 0;

 protected:
  // Keeps the largest maxSize asked for; with the buffer opened Unbuffered, this is the size the
  // reader requested rather than a buffering chunk.
  qint64 readData(char* data, qint64 maxSize) override {
    largestRequest = std::max(largestRequest, maxSize);
    return QBuffer::readData(data, maxSize);
  }
};

class StreamRecordsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetTempManager();  // the global follows this test's temporary root
  }
  void TearDown() override {
    ResetTempManager();
    TempDirTest::TearDown();
  }
};

TEST(StreamRecords, StringIsInt32CountThenUtf16LeUnits) {
  EXPECT_EQ(StreamString(""), QByteArray("\0\0\0\0", 4));
  // "Ab" is count 2, then 'A' 00 'b' 00; "Ж" is U+0416, so its single unit is written as 16 04.
  EXPECT_EQ(StreamString("Ab"), QByteArray("\x02\0\0\0A\0b\0", 8));
  EXPECT_EQ(StreamString(QString::fromUtf8("Ж")), QByteArray("\x01\0\0\0\x16\x04", 6));
}

TEST(StreamRecords, StringsRoundTripBackToBack) {
  const QString texts[] = {"", "plain", QString::fromUtf8("Привет, мир"), QString::fromUtf8("a\0b\r\n", 5),
                           QString::fromUtf8("😀 surrogate pair")};
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  for (const QString& t : texts) WriteStreamString(buf, t);
  buf.seek(0);
  for (const QString& t : texts) {
    // Starting from "stale" shows that a read replaces the text rather than appending to it.
    QString read = "stale";
    ASSERT_TRUE(ReadStreamString(buf, read));
    EXPECT_EQ(read, t);
  }
  EXPECT_TRUE(buf.atEnd());
}

TEST(StreamRecords, DamagedStringIsRefusedLeavingTextAndPosition) {
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // Each case declares more than it holds. For example, count 3 needs 6 bytes after the count but
  // only 4 follow, and 0x7FFFFFFF units would need about 4 GB.
  const Case cases[] = {
      {"nothing", {}},
      {"one byte", QByteArray(1, '\0')},
      {"three bytes", QByteArray(3, '\0')},
      {"negative count", test::Int32LE(-1) + "ab"},
      {"count past the end", test::Int32LE(3) + QByteArray("a\0b\0", 4)},
      {"odd byte short", test::Int32LE(1) + "a"},
      // Must be refused before 4 GB are asked for.
      {"huge count", test::Int32LE(0x7FFFFFFF) + QByteArray(16, 'x')},
  };
  for (const Case& c : cases) {
    QByteArray bytes = c.bytes;
    ProbingBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QString text = "unchanged";
    EXPECT_FALSE(ReadStreamString(buf, text)) << c.what;
    EXPECT_EQ(text, "unchanged") << c.what;
    EXPECT_EQ(buf.pos(), 0) << c.what;
    // No read may ask for more than the whole input, which shows the length was checked before
    // allocating.
    EXPECT_LE(buf.largestRequest, bytes.size()) << c.what;
  }
}

TEST_F(StreamRecordsTest, FileRecordRoundTripsThroughATemporaryFile) {
  // 70000 bytes of i * 7, wrapping in char, so a misplaced chunk would show up in the comparison.
  QByteArray contents(70000, '\0');  // past one copy chunk
  for (int i = 0; i < contents.size(); ++i) contents[i] = char(i * 7);
  const QString source = TempPath("photo.Jpeg");
  QFile f(source);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(contents);
  f.close();

  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  WriteFileToStream(buf, source);
  WriteFileToStream(buf, TempPath("missing.txt"));
  WriteStreamString(buf, "after");
  // The header is a 4-byte count, 10 units ("photo.Jpeg") times 2 = 20 bytes, then the 8-byte
  // size.
  EXPECT_EQ(buf.data().left(4 + 20 + 8), StreamString("photo.Jpeg") + test::Int64LE(contents.size()));

  buf.seek(0);
  const QString restored = ReadFileFromStream(buf);
  EXPECT_EQ(QFileInfo(restored).path() + "/", TempManager().TempPath());
  // The temporary name is a counter, here 1, followed by the stored extension with its case kept.
  EXPECT_EQ(QFileInfo(restored).fileName(), "1.Jpeg");
  QFile r(restored);
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_EQ(r.readAll(), contents);

  // A missing file is a record of size 0: its bare name, no temporary file.
  EXPECT_EQ(ReadFileFromStream(buf), "missing.txt");
  EXPECT_EQ(TempManager().FilesList().size(), 1);
  QString tail;
  ASSERT_TRUE(ReadStreamString(buf, tail));
  EXPECT_EQ(tail, "after");
}

TEST_F(StreamRecordsTest, TruncatedOrOversizedFileRecordGivesNothing) {
  const QByteArray whole = StreamString("a.png") + test::Int64LE(5) + "12345";
  // Every proper prefix of the record, from 0 up to its full length minus one, is refused and
  // rewound to position 0.
  for (int cut = 0; cut < whole.size(); ++cut) {
    QByteArray bytes = whole.left(cut);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadFileFromStream(buf), QString()) << "cut at " << cut;
    EXPECT_EQ(buf.pos(), 0) << "cut at " << cut;
  }
  // Sizes that are negative or far beyond the 5 bytes present are refused, as the outer test name
  // says, even though the data follows.
  for (qint64 size : {qint64(-1), qint64(1) << 62, std::numeric_limits<qint64>::max()}) {
    QByteArray bytes = StreamString("a.png") + test::Int64LE(size) + "12345";
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadFileFromStream(buf), QString()) << size;
  }
  EXPECT_TRUE(TempManager().FilesList().isEmpty()) << "a refused record must not take a temporary name";
}

// A temporary file the disk cuts short is no extracted file: the reader
// gets nothing, no half file is left, and the stream goes on after the record.
TEST_F(StreamRecordsTest, AFileRecordTheDiskCutsShortGivesNothing) {
  // The 20000-byte body runs into the write limit. The read gives nothing, leaves no files (hidden
  // ones included), and stops after the record, so "after" still reads.
  QByteArray bytes = StreamString("photo.jpg") + test::Int64LE(20000) + QByteArray(20000, 'p');
  bytes += StreamString("after");
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  const QString extracted = test::WithFileSizeLimit(test::kShortWriteLimit, [&] { return ReadFileFromStream(buf); });
  EXPECT_EQ(extracted, QString());
  EXPECT_TRUE(QDir(TempManager().TempPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  QString tail;
  ASSERT_TRUE(ReadStreamString(buf, tail));
  EXPECT_EQ(tail, "after");
}

TEST_F(StreamRecordsTest, StoredNamesCannotLeaveTheTemporaryFolder) {
  const QString folder = TempManager().TempPath();
  struct Case {
    QString stored;
    QString bareName;
    QString tempName;
  };
  // Only the last name part is kept, with "\\" treated as a separator too. Temporary names count 1
  // to 4 and keep any extension, while a size-0 record returns the bare name; "sub/.." leaves both
  // the name and the extension empty.
  const Case cases[] = {
      {"../../escape.png", "escape.png", "1.png"},
      {"..\\..\\evil.sh", "evil.sh", "2.sh"},
      {"sub/..", "", "3"},
      {"/etc/passwd", "passwd", "4"},
  };
  for (const Case& c : cases) {
    QByteArray full = StreamString(c.stored) + test::Int64LE(3) + "abc";
    QBuffer buf(&full);
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadFileFromStream(buf), folder + c.tempName) << c.stored.toStdString();

    QByteArray empty = StreamString(c.stored) + test::Int64LE(0);
    QBuffer emptyBuf(&empty);
    emptyBuf.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadFileFromStream(emptyBuf), c.bareName) << c.stored.toStdString();
  }
  // Nothing landed beside the private folder.
  EXPECT_EQ(QDir(Paths::TempRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

}  // namespace
}  // namespace idsnap
