/*
 * Checks the XOR scrambler on files, byte arrays, strings and streams: each byte or 16-bit unit is
 * XORed with the key character at its position modulo the key length, so the same key applied
 * twice restores the input. File tests work in a temporary directory and use test helpers that
 * refuse commits with a chosen errno or cap the file size, then check that the file keeps its
 * plain content and how many attempts went through the commit. A temporary message handler counts
 * the log lines of a failed write.
 */
#include "foundation/xor_scrambler.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "fakes.h"
#include "foundation/exception.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Inode number, or 0 when stat fails; the empty-file test compares it before and after to detect
// the file being replaced.
ino_t Inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// 3 attempts, the count the busy-file cases expect.
constexpr XorRetry kQuick{3, 1};

using XorScramblerTest = test::TempDirTest;

// Each key must have its stated length and hold only ASCII digits and letters, upper case only for
// the two lock-flag keys.
TEST(XorScrambler, KeysHaveTheirFixedForms) {
  struct Case {
    const char* key;
    int length;
    bool upperOnly;
  };
  const Case cases[] = {{kXorKeyJournal, 30, false},
                        {kXorKeyPrintBlocks, 10, false},
                        {kXorKeyLockFlags1, 7, true},
                        {kXorKeyLockFlags2, 7, true},
                        {kXorKeyLockHash, 10, false}};
  for (const Case& c : cases) {
    const QString key = QString::fromLatin1(c.key);
    EXPECT_EQ(key.size(), c.length) << c.key;
    for (QChar ch : key) {
      const bool ok =
          ch.isDigit() || (ch.isUpper() && ch.unicode() < 128) || (!c.upperOnly && ch.isLower() && ch.unicode() < 128);
      EXPECT_TRUE(ok) << c.key;
    }
  }
  EXPECT_NE(QString(kXorKeyLockFlags1), QString(kXorKeyLockFlags2));
}

TEST_F(XorScramblerTest, FileBytesTakeTheRepeatedKeyAndTwiceRestores) {
  const QString key = "0123456789";
  QByteArray plain(25, '\0');
  // Bytes from 0x40 upward make every position distinct, e.g. byte 13 is 0x4D and meets key
  // character '3' since 13 mod 10 = 3.
  for (int i = 0; i < plain.size(); ++i) plain[i] = char(0x40 + i);
  const QString path = TempPath("journal.slg");
  WriteBytes(path, plain);

  EXPECT_TRUE(XorFile(path, key, kQuick));
  const QByteArray scrambled = ReadBytes(path);
  ASSERT_EQ(scrambled.size(), plain.size());
  EXPECT_EQ(uchar(scrambled[0]), uchar(plain[0] ^ '0'));
  EXPECT_EQ(uchar(scrambled[10]), uchar(plain[10] ^ '0')) << "byte 10 starts the key again";
  EXPECT_EQ(uchar(scrambled[13]), uchar(plain[13] ^ '3'));

  // A key made of copies of itself is the same stream.
  QByteArray viaLongKey = plain;
  // A 400-character repeat of the 10-character key gives the same result on a 25-byte input.
  XorBytes(viaLongKey, key.repeated(40));
  EXPECT_EQ(viaLongKey, scrambled);

  EXPECT_TRUE(XorFile(path, key, kQuick));
  EXPECT_EQ(ReadBytes(path), plain);

  // Only the low 8 bits of a key character count.
  QByteArray one("A");
  // U+0441 has low byte 0x41, so 'A' XOR 0x41 gives 0.
  XorBytes(one, QString(QChar(0x0441)));
  EXPECT_EQ(one, QByteArray(1, char('A' ^ 0x41)));
}

TEST_F(XorScramblerTest, EmptyOrMissingFilesAreLeftAlone) {
  const QString empty = TempPath("empty.stat");
  WriteBytes(empty, {});
  const ino_t before = Inode(empty);
  EXPECT_TRUE(XorFile(empty, kXorKeyJournal, kQuick)) << "nothing to change is no failure";
  EXPECT_EQ(Inode(empty), before) << "an empty file must not be rewritten";

  const QString missing = TempPath("missing.stat");
  // A missing file is a failure, and it must not be created.
  EXPECT_FALSE(XorFile(missing, kXorKeyJournal, kQuick));
  EXPECT_FALSE(QFile::exists(missing));
}

// Only a file another program holds is tried again: a full disk, a size
// limit, a read-only disk or a refusal fails at once.
TEST_F(XorScramblerTest, AWriteThatCannotBeMadeIsReportedAndLeavesThePlainFile) {
  const struct {
    int errnum;
    int attempts;
  } cases[] = {{EBUSY, kQuick.Attempts}, {ETXTBSY, kQuick.Attempts}, {ENOSPC, 1}, {EFBIG, 1}, {EROFS, 1}, {EACCES, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.errnum));
    const QString path = TempPath("Блок 01.png");
    WriteBytes(path, "plain picture");
    test::ScopedSaveCommit commits;
    // The commit of this absolute path is refused with the case's errno; committed records each
    // attempt.
    commits.refused << QFileInfo(path).absoluteFilePath();
    commits.refusedErrno = c.errnum;
    EXPECT_FALSE(XorFile(path, kXorKeyPrintBlocks, kQuick));
    EXPECT_EQ(ReadBytes(path), "plain picture");
    EXPECT_EQ(commits.committed.size(), c.attempts) << "every attempt goes through the one commit";
  }
}

// The log lines of the failed writes.
QStringList* gLogLines = nullptr;
// Installed as the Qt message handler during the short write, so every message logged then is
// captured.
void CollectLogLines(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (gLogLines) gLogLines->append(message);
}

// A block on a full disk fails at once with one log line, not after every
// attempt with a line each.
TEST_F(XorScramblerTest, AShortWriteFailsAtTheFirstAttempt) {
  const QString path = TempPath("Блок 02.png");
  // Three times the size limit, so the write must come up short.
  const QByteArray plain(3 * test::kShortWriteLimit, 'p');
  WriteBytes(path, plain);
  QStringList lines;
  gLogLines = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(CollectLogLines);
  const bool scrambled = test::WithFileSizeLimit(test::kShortWriteLimit, [&] {
    // Five attempts are allowed, yet only one failure line is expected.
    return XorFile(path, kXorKeyPrintBlocks, XorRetry{5, 1});
  });
  qInstallMessageHandler(previous);
  gLogLines = nullptr;
  EXPECT_FALSE(scrambled);
  EXPECT_EQ(ReadBytes(path), plain);
  EXPECT_EQ(lines.filter(QStringLiteral("failed")).size(), 1) << lines.join('\n').toStdString();
}

TEST_F(XorScramblerTest, UnscramblingToAStreamLeavesTheFileAndRewinds) {
  const QString path = TempPath("block.rec");
  WriteBytes(path, "order record");
  XorFile(path, kXorKeyPrintBlocks, kQuick);
  const QByteArray onDisk = ReadBytes(path);

  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  // Unscrambles into the stream and rewinds it to 0, so the caller can read from the start.
  XorFileToStream(path, kXorKeyPrintBlocks, stream);
  EXPECT_EQ(stream.pos(), 0);
  EXPECT_EQ(stream.data(), "order record");
  EXPECT_EQ(ReadBytes(path), onDisk);

  try {
    // A missing file throws an Exception of class EFOpenError rather than returning.
    XorFileToStream(TempPath("gone.rec"), kXorKeyPrintBlocks, stream);
    FAIL() << "a missing file must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "EFOpenError");
  }
}

TEST(XorScrambler, StringsUseAllSixteenBits) {
  // Empty in, empty out, whatever the key.
  EXPECT_EQ(XorString("", "KEY"), "");
  const QString text = QString::fromUtf8("Пароль 123");
  const QString scrambled = XorString(text, kXorKeyLockFlags1);
  ASSERT_EQ(scrambled.size(), text.size());
  EXPECT_EQ(scrambled.at(0).unicode(), char16_t(u'П' ^ u'B'));
  EXPECT_EQ(scrambled.at(7).unicode(), char16_t(u'1' ^ u'B')) << "unit 7 starts the 7-letter key again";
  EXPECT_EQ(XorString(scrambled, kXorKeyLockFlags1), text);
  // A character equal to its key character gives a zero unit that is kept, so the length is
  // preserved.
  EXPECT_EQ(XorString("K", "K"), QString(QChar(0))) << "a zero unit is a valid result";
}

}  // namespace
}  // namespace idsnap
