/*
 * Tests the CRC-32 and MD5 helpers. UpdateCRC32 takes and returns the raw register with no
 * inversion, so a caller seeds it with 0xFFFFFFFF and inverts only at the end, which lets a buffer
 * be summed in pieces. FileCRC32 does that whole cycle over a file read in blocks. MD5String
 * hashes text as ASCII bytes and gives lowercase hex.
 */
#include "foundation/checksums.h"

#include <QFile>

#include "foundation/exception.h"
#include "test_support.h"

namespace idsnap {
namespace {

using ChecksumsTest = test::TempDirTest;

// Creates or truncates the file and writes the bytes. A failed open fails the test, but returns
// only from this helper.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(Checksums, UpdateCRC32ContinuesWithoutInversion) {
  const QByteArray digits = "123456789";
  EXPECT_EQ(~UpdateCRC32(0xFFFFFFFFu, digits.constData(), digits.size()), 0xCBF43926u);
  const uint32_t half = UpdateCRC32(0xFFFFFFFFu, digits.constData(), 4);
  // The register left after the first 4 bytes is fed straight back for the last 5, and the result
  // matches the one-pass sum.
  EXPECT_EQ(~UpdateCRC32(half, digits.constData() + 4, 5), 0xCBF43926u);
  // A null buffer counts as no data even with a length of 9, so the register comes back unchanged.
  EXPECT_EQ(UpdateCRC32(0x12345678u, nullptr, 9), 0x12345678u);
  // One zero byte from 0 stays 0: no inversion on the way in or out.
  const char zero = 0;
  EXPECT_EQ(UpdateCRC32(0, &zero, 1), 0u);
}

TEST_F(ChecksumsTest, FileCRC32OfKnownFilesAndAcrossBlocks) {
  WriteBytes(TempPath("empty"), {});
  WriteBytes(TempPath("digits"), "123456789");
  // An empty file leaves the seed untouched, and ~0xFFFFFFFF is 0.
  EXPECT_EQ(FileCRC32(TempPath("empty")), 0u);
  EXPECT_EQ(FileCRC32(TempPath("digits")), 0xCBF43926u);

  // 3 * 65536 + 17 = 196625 bytes: three full 64 KiB chunks and a short tail.
  QByteArray big(3 * 65536 + 17, '\0');
  // The pattern varies with the index, so a block that is skipped, repeated or misplaced changes
  // the sum.
  for (int i = 0; i < big.size(); ++i) big[i] = char((i * 131) ^ (i >> 9));
  WriteBytes(TempPath("big"), big);
  EXPECT_EQ(FileCRC32(TempPath("big")), ~UpdateCRC32(0xFFFFFFFFu, big.constData(), big.size()));

  // A file that cannot be opened throws instead of returning a value.
  EXPECT_THROW(FileCRC32(TempPath("missing")), Exception);
}

TEST(Checksums, MD5StringIsLowerHexOfAsciiBytes) {
  struct Case {
    QString text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const Case& c : cases) EXPECT_EQ(MD5String(c.text), c.digest) << c.text.toStdString();
  // Letters outside ASCII all count as "?".
  EXPECT_EQ(MD5String(QString::fromUtf8("пароль")), MD5String("??????"));
  // Both texts become four question marks. A literal '?' cannot be told from a replaced letter.
  EXPECT_EQ(MD5String(QString::fromUtf8("ключ")), MD5String(QString::fromUtf8("Ωé€?")));
}

}  // namespace
}  // namespace idsnap
