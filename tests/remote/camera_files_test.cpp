// Bytes from outside the camera program: live-view frames and the
// shooting-parameter file.
#include <QFile>
#include <QSaveFile>

#include "remote/live_view_frame.h"
#include "remote/remote_params_file.h"
#include "remote/sdk/sim/sim_picture.h"
#include "test_support.h"

namespace remote {
namespace {

using idsnap::test::WithDeclaredSize;

// The decoder returns an RGB32 image, or a null image when the frame is empty, is not a JPEG or
// declares a size above its limit.
TEST(LiveViewFrameTest, DecodesFramesAndRefusesWhatIsNoneOrTooLarge) {
  const QByteArray frame = sim::LiveViewFrameJpeg(960, 640, 1);
  const QImage image = DecodeLiveViewFrame(frame);
  ASSERT_EQ(image.size(), QSize(960, 640));
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  // Same pixels as Qt's own decoder, within the JPEG decoders' rounding.
  const QImage reference = QImage::fromData(frame).convertToFormat(QImage::Format_RGB32);
  // Three points spread from near one corner to near the other, each compared within 8 levels per
  // channel.
  for (QPoint p : {QPoint(10, 10), QPoint(500, 100), QPoint(950, 630)}) {
    EXPECT_NEAR(qRed(image.pixel(p)), qRed(reference.pixel(p)), 8);
    EXPECT_NEAR(qBlue(image.pixel(p)), qBlue(reference.pixel(p)), 8);
  }

  EXPECT_TRUE(DecodeLiveViewFrame(WithDeclaredSize(frame, 60000, 40000)).isNull());
  EXPECT_TRUE(DecodeLiveViewFrame(QByteArray("not a frame at all")).isNull());
  EXPECT_TRUE(DecodeLiveViewFrame(QByteArray()).isNull());
  // A truncated frame may give either a null image or a full-size partial one; only a crash or
  // another size fails the test.
  const QImage cut = DecodeLiveViewFrame(frame.left(frame.size() / 3));  // whatever comes, no crash
  EXPECT_TRUE(cut.isNull() || cut.size() == QSize(960, 640));
}

class RemoteParamsFileTest : public idsnap::test::TempDirTest {};

// The file is a 4-byte little-endian length holding 48 (0x30), followed by the 48-byte record
// written by WriteReleaseParameters: 52 bytes in all.
TEST_F(RemoteParamsFileTest, WritesFiftyTwoBytesAndReadsThemBack) {
  RemoteReleaseParametersType p;
  p.Tv = static_cast<RemoteFormatTVType>(40);
  p.WhiteBalanceSetting = RemoteFormatWBType::RemoteFormatWBKelvin;
  p.WhiteBalanceKelvin = 5200;
  // A non-ASCII folder name checks that the path reaches the file system intact.
  const QString file = TempPath(QStringLiteral("Камера/params.dat"));
  QDir().mkpath(QFileInfo(file).absolutePath());
  WriteRemoteParamsFile(file, p);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_EQ(bytes.size(), 52);
  EXPECT_EQ(bytes.left(4), QByteArray("\x30\x00\x00\x00", 4));
  EXPECT_EQ(ReadRemoteParamsFile(file), p);
}

// A wrong length header (47, or a value far above 48), a file one byte short and an empty file all
// raise the same message naming the file. Out-of-range ordinals do not raise; they read as
// NotUsed.
TEST_F(RemoteParamsFileTest, BadFilesRaiseTheirMessagesAndWildOrdinalsAreNotUsed) {
  RemoteReleaseParametersType p;
  p.ISO = static_cast<RemoteFormatISOType>(3);
  QByteArray good = QByteArray("\x30\x00\x00\x00", 4) + WriteReleaseParameters(p);
  const QString name = QStringLiteral("cam.dat");
  const QString message =
      QStringLiteral("Camera remote parameters file cam.dat is of invalid data format. Please create a new file.");
  const QByteArray bad[] = {QByteArray("\x2F\x00\x00\x00", 4) + good.mid(4),
                            QByteArray("\x00\xCA\x9A\x3B", 4) + good.mid(4), good.left(51), QByteArray()};
  for (const QByteArray& b : bad) {
    try {
      RemoteParamsFromBytes(b, name);
      ADD_FAILURE() << "taken: " << b.size() << " bytes";
    } catch (const ECamException& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  // Tv one beyond its enumeration, AF mode far beyond.
  good[4 + 41] = static_cast<char>(EnumCount<RemoteFormatTVType>());
  good[4 + 9] = static_cast<char>(200);
  const RemoteReleaseParametersType read = RemoteParamsFromBytes(good, name);
  EXPECT_EQ(read.Tv, RemoteFormatTVType::RemoteFormatTVNotUsed);
  EXPECT_EQ(read.AFMode, RemoteFormatAFModeType::RemoteFormatAFModeNotUsed);
  // A field next to the bad bytes keeps its value, so one bad ordinal does not discard the record.
  EXPECT_EQ(read.ISO, p.ISO);

  // A missing file raises EFOpenError, which is not an ECamException, so it is caught through the
  // idsnap::Exception base.
  try {
    ReadRemoteParamsFile(TempPath(QStringLiteral("missing.dat")));
    ADD_FAILURE() << "a missing file was read";
  } catch (const idsnap::Exception& e) {
    EXPECT_EQ(e.ClassName(), QStringLiteral("EFOpenError"));
  }
}

}  // namespace
}  // namespace remote
