/*
 * Checks the on-disk cache of a camera's supported release parameters. A record is written under a
 * name built from folder, model and mode, and read back equal. A missing or damaged file reads as
 * no record. The fixture gives each test a temporary folder and a sample record; tests write it,
 * then overwrite the file's bytes with Put and read again. Writing where no file can be created
 * raises an idsnap::Exception.
 */
#include "remote/supported_param_cache.h"

#include <QDir>
#include <QFile>

#include "test_support.h"

namespace remote {
namespace {

class SupportedParamCacheTest : public idsnap::test::TempDirTest {
 protected:
  // One entry is set in each of several fields, so a read that drops or shifts bytes no longer
  // compares equal.
  static RemoteReleaseAvailParametersType Sample() {
    RemoteReleaseAvailParametersType a;
    a.ISO[5] = 1;
    a.Tv[38] = 1;
    a.PictureStyle = 1;
    a.Beep[0] = 1;
    return a;
  }
  // The folder is not created here; the first write makes it.
  QString Folder() const { return TempPath(QStringLiteral("Tetherio")); }
  // Returns empty bytes when the file cannot be opened, so a missing file compares like an empty
  // one.
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

TEST_F(SupportedParamCacheTest, WrittenRecordIsReadBackAndNamedPerModelAndMode) {
  EXPECT_EQ(SupportedParamCacheMagic(), 317);
  const QString name = SupportedParamCacheFileName(Folder(), QStringLiteral("Canon EOS 5D"), 16);
  EXPECT_EQ(name, Folder() + QStringLiteral("/Canon EOS 5D Mode16"));
  EXPECT_FALSE(ReadSupportedParamCache(name));  // missing: no record, no error

  WriteSupportedParamCache(name, Sample());  // makes the folder
  const QByteArray bytes = Bytes(name);
  // 317 is 0x13D, so the file opens with it as four little-endian bytes (3D 01 00 00); the 344
  // bytes are those 4 plus 340 of record.
  ASSERT_EQ(bytes.size(), 344);
  EXPECT_EQ(bytes.left(4), QByteArray("\x3D\x01\x00\x00", 4));
  const auto back = ReadSupportedParamCache(name);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, Sample());
}

TEST_F(SupportedParamCacheTest, DamagedFilesAreNoRecord) {
  const QString name = SupportedParamCacheFileName(Folder(), QStringLiteral("X"), 0);
  WriteSupportedParamCache(name, Sample());
  const QByteArray good = Bytes(name);

  QByteArray magic = good;
  magic[0] = 0x3E;
  QByteArray twoFlag = good;
  twoFlag[4 + 171 + 5] = 2;  // a flag that is neither 0 nor 1
  // The cases are one byte short, a wrong magic, an out-of-range flag, an empty file and the magic
  // alone; each must read as no record.
  const QByteArray cases[] = {good.left(343), magic, twoFlag, QByteArray(), good.left(4)};
  for (const QByteArray& bytes : cases) {
    Put(name, bytes);
    EXPECT_FALSE(ReadSupportedParamCache(name)) << bytes.size();
  }
}

TEST_F(SupportedParamCacheTest, ModelNamesStayInsideTheFolder) {
  // '/' and NUL become '_', so ".." cannot leave the folder; a model already ending in " Mode16"
  // is kept and the suffix is still appended.
  EXPECT_EQ(SupportedParamCacheFileName(Folder(), QStringLiteral("a/../b"), 3),
            Folder() + QStringLiteral("/a_.._b Mode3"));
  EXPECT_EQ(SupportedParamCacheFileName(Folder(), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), 1),
            Folder() + QStringLiteral("/a_b Mode1"));
  EXPECT_EQ(SupportedParamCacheFileName(Folder(), QStringLiteral(" Mode16"), 0),
            Folder() + QStringLiteral("/ Mode16 Mode0"));

  const QString name = SupportedParamCacheFileName(Folder(), QStringLiteral("a/../b"), 3);
  WriteSupportedParamCache(name, Sample());
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList{QStringLiteral("a_.._b Mode3")});
  EXPECT_FALSE(QFile::exists(TempPath(QStringLiteral("b Mode3"))));
}

TEST_F(SupportedParamCacheTest, UnwritablePlaceRaisesTheFileError) {
  // Put asserts the open, so a failure here stops the test before the write is tried.
  Put(TempPath(QStringLiteral("plain")), "x");  // a file where the folder should be
  try {
    WriteSupportedParamCache(TempPath(QStringLiteral("plain/M Mode0")), Sample());
    FAIL() << "no error";
  } catch (const idsnap::Exception& e) {
    EXPECT_EQ(e.ClassName(), QStringLiteral("EFCreateError"));
  }
}

}  // namespace
}  // namespace remote
