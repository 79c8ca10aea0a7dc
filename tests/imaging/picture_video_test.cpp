// Videos in the picture loader: each container opens as its first frame,
// from a file or from bytes; damaged and hostile videos are refused within
// the loader's bounds with the user's message.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"
#include "test_support.h"
#include "video_bytes.h"

namespace idsnap {
namespace {

using picture_bytes::kBlue;
using picture_bytes::kGreen;
using picture_bytes::kRed;
using picture_bytes::kWhite;
using picture_bytes::Quadrants;

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

struct Container {
  const char* muxer;
  const char* encoder;
  const char* name;  // a colon in it must not make FFmpeg look for a protocol
};
constexpr Container kContainers[] = {
    {"avi", "mjpeg", "clip:1.avi"},
    {"mpeg", "mpeg1video", "clip:1.mpg"},
    {"asf", "wmv2", "clip:1.wmv"},
};

// The quadrants first, then frames of one colour that must not show.
QByteArray ThreeFrames(const Container& c) {
  QImage grey(64, 48, QImage::Format_ARGB32);
  grey.fill(0xFF808080);
  const QByteArray video = video_bytes::Encode({Quadrants(64, 48), grey, grey}, c.muxer, c.encoder);
  EXPECT_GT(video.size(), 100) << c.muxer;
  return video;
}

class PictureVideoTest : public test::TempDirTest {
 protected:
  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = TempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
  }
};

TEST_F(PictureVideoTest, EachContainerOpensAsItsFirstFrame) {
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    const QByteArray video = ThreeFrames(c);
    for (const PictureLoadRequest& request :
         {PictureLoadRequest{.source = Put(c.name, video)}, PictureLoadRequest{.source = video}}) {
      const PictureLoadResult r = LoadPictureToBitmap32(request);
      ASSERT_TRUE(r.Ok()) << r.error.toStdString();
      ASSERT_EQ(r.bitmap.Width(), 64);
      ASSERT_EQ(r.bitmap.Height(), 48);
      EXPECT_EQ(r.bitmap.DrawMode, dmBlend);
      EXPECT_TRUE(Near(r.bitmap.Pixel(8, 6), kRed, 48)) << std::hex << r.bitmap.Pixel(8, 6);
      EXPECT_TRUE(Near(r.bitmap.Pixel(55, 6), kGreen, 48)) << std::hex << r.bitmap.Pixel(55, 6);
      EXPECT_TRUE(Near(r.bitmap.Pixel(8, 41), kBlue, 48)) << std::hex << r.bitmap.Pixel(8, 41);
      EXPECT_TRUE(Near(r.bitmap.Pixel(55, 41), kWhite, 48)) << std::hex << r.bitmap.Pixel(55, 41);
      EXPECT_EQ(AlphaOf(r.bitmap.Pixel(30, 20)), 255u);
    }
  }
}

size_t PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return size_t(usage.ru_maxrss);
}

TEST_F(PictureVideoTest, DamagedAndHostileVideosAreRefusedWithTheUsersMessage) {
  const QByteArray avi = ThreeFrames(kContainers[0]);
  const QByteArray mpg = ThreeFrames(kContainers[1]);
  const QByteArray wmv = ThreeFrames(kContainers[2]);
  const qsizetype firstFrame = avi.indexOf("00dc");
  ASSERT_GT(firstFrame, 0);
  // The first frame's JPEG header declares 16000 x 16000 pixels.
  QByteArray huge = avi;
  const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2), firstFrame);
  ASSERT_GT(sof, 0);
  qToBigEndian(uint16_t(16000), huge.data() + sof + 5);
  qToBigEndian(uint16_t(16000), huge.data() + sof + 7);
  QByteArray noise = avi.left(12);
  for (int i = 0; i < 20000; ++i) noise.append(char((i * 7919) >> 3));
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"headers only", avi.left(firstFrame)},           {"first frame cut short", avi.left(firstFrame + 200)},
      {"a declared size far above its data", huge},     {"noise after the signature", noise},
      {"MPEG cut in its first picture", mpg.left(200)}, {"ASF cut in its header", wmv.left(300)},
  };
  const size_t peakBefore = PeakRssKb();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const PictureLoadRequest& request : {PictureLoadRequest{.source = Put(QStringLiteral("bad.avi"), c.bytes)},
                                              PictureLoadRequest{.source = c.bytes}}) {
      QElapsedTimer timer;
      timer.start();
      const PictureLoadResult r = LoadPictureToBitmap32(request);
      EXPECT_LT(timer.elapsed(), picture_files::kVideoDecodeMs);
      EXPECT_LT(PeakRssKb(), peakBefore + 200 * 1024) << "no memory for the declared size";
      EXPECT_FALSE(r.Ok());
      EXPECT_TRUE(r.bitmap.Empty());
      EXPECT_TRUE(r.failure == LoadFailure::NotAPicture || r.failure == LoadFailure::TooLarge) << r.error.toStdString();
      EXPECT_TRUE(LoadFailureText(r.failure).contains(QStringLiteral("Файл")) ||
                  LoadFailureText(r.failure).contains(QStringLiteral("Изображение")));
    }
  }
}

}  // namespace
}  // namespace idsnap
