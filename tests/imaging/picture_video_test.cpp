// Videos in the picture loader: each container opens as its first frame,
// from a file or from bytes; damaged and hostile videos are refused within
// the loader's bounds with the user's message.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"
#include "imaging/thumbnail_loader.h"
#include "peak_memory.h"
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
    {"mpegts", "mpeg2video", "clip:1ts.mpg"},  // a transport stream, as camcorders write .mpg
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

// Phone videos (MP4, MOV, and QuickTime files without a type box) and
// Matroska videos (MKV, WebM) are not read: they are refused as videos of a
// kind not read, naming the kinds that are, not as damaged files. Pictures
// in the same boxes as MP4 (HEIF) are not called videos.
TEST_F(PictureVideoTest, PhoneVideosAreRefusedAsVideosWeDoNotRead) {
  const QImage image = Quadrants(64, 48);
  const QByteArray mp4 = video_bytes::Encode({image, image}, "mp4", "mpeg4");
  const QByteArray mov = video_bytes::Encode({image, image}, "mov", "mpeg4");
  const QByteArray mkv = video_bytes::Encode({image, image}, "matroska", "mpeg4");
  const QByteArray webm = video_bytes::Encode({image, image}, "webm", "libvpx");
  ASSERT_TRUE(mkv.startsWith("\x1A\x45\xDF\xA3") && webm.startsWith("\x1A\x45\xDF\xA3"));
  ASSERT_EQ(mov.mid(4, 4), "ftyp");
  const QByteArray bareMov = mov.mid(qFromBigEndian<quint32>(mov.constData()));
  QByteArray heif = QByteArray(
                        "\0\0\0\x18"
                        "ftypheic\0\0\0\0mif1heic",
                        24) +
                    QByteArray(200, '\x11');
  const struct {
    const char* name;
    QByteArray bytes;
    LoadFailure failure;
  } cases[] = {
      {"phone.mp4", mp4, LoadFailure::VideoNotRead},   {"phone.mov", mov, LoadFailure::VideoNotRead},
      {"old.mov", bareMov, LoadFailure::VideoNotRead}, {"clip.mkv", mkv, LoadFailure::VideoNotRead},
      {"clip.webm", webm, LoadFailure::VideoNotRead},  {"photo.heic", heif, LoadFailure::NotAPicture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 100);
    for (const PictureLoadRequest& request :
         {PictureLoadRequest{.source = Put(c.name, c.bytes)}, PictureLoadRequest{.source = c.bytes}}) {
      const PictureLoadResult r = LoadPictureToBitmap32(request);
      EXPECT_FALSE(r.Ok());
      EXPECT_EQ(r.failure, c.failure) << r.error.toStdString();
    }
  }
  const QString told = LoadFailureText(LoadFailure::VideoNotRead);
  for (const char* named : {"MP4", "MOV", "MKV", "WebM", "не открываются", "AVI", "ASF/WMV", "MPEG"})
    EXPECT_TRUE(told.contains(QString::fromUtf8(named))) << named;
  EXPECT_FALSE(told.contains(QStringLiteral("повреждён")));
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

// A hole in a file costs no disk, yet FFmpeg read a chunk or gathered a frame
// over it whole: one packet of a quarter gigabyte crashed the decoder, one of
// a gigabyte held the loader a minute and 2 GB. Each is refused before any
// decoder sees it, by name or by content, opened or as a thumbnail.
TEST_F(PictureVideoTest, PacketsLargerThanAFrameAreRefusedUnread) {
  // An MPEG-1 video stream cut after its first picture header, then a hole.
  const QByteArray stream = video_bytes::Encode({Quadrants(64, 48)}, "mpeg1video", "mpeg1video");
  const qsizetype picture = stream.indexOf(QByteArray("\0\0\1\0", 4));
  ASSERT_GT(picture, 0);
  // An AVI whose first frame's chunk claims a gigabyte, in its index too.
  QByteArray avi = ThreeFrames(kContainers[0]);
  const qsizetype chunk = avi.indexOf("00dc", avi.indexOf("movi"));
  const qsizetype entry = avi.indexOf("00dc", avi.indexOf("idx1"));
  ASSERT_GT(chunk, 0);
  ASSERT_GT(entry, 0);
  qToLittleEndian(uint32_t(1) << 30, avi.data() + chunk + 4);
  qToLittleEndian(uint32_t(1) << 30, avi.data() + entry + 12);
  // An AVI of chunks of every kind and size, noise between holes.
  QByteArray noise = avi.left(chunk);
  uint32_t seed = 12345;
  for (int i = 0; i < 4096; ++i) {
    seed = seed * 1103515245 + 12345;
    noise.append(char(seed >> 16));
  }
  const struct {
    const char* name;
    QByteArray bytes;
    qint64 size;
  } cases[] = {
      {"photo.jpg", stream.left(picture + 8), qint64(260) << 20},
      {"first_chunk.avi", avi, (qint64(1) << 30) + avi.size()},
      {"noise.avi", noise, qint64(258) << 20},
  };
  const size_t peakBefore = PeakRssKb();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Put(c.name, c.bytes);
    ASSERT_TRUE(QFile::resize(path, c.size));
    const PictureLoadResult r = LoadPictureToBitmap32({.source = path});
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.bitmap.Empty());
    EXPECT_EQ(r.failure, LoadFailure::NotAPicture) << r.error.toStdString();
    EXPECT_TRUE(LoadFailureText(r.failure).startsWith(QStringLiteral("Файл повреждён")));
    QString error;
    EXPECT_TRUE(LoadThumbnail(path, true, QSize(80, 80), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(PeakRssKb(), peakBefore + 400 * 1024) << "no memory for the whole hole";
  }
}

// The bound holds for a packet of any size: a stream far smaller than the
// default bound is refused under a smaller one, and opens without it.
TEST_F(PictureVideoTest, ThePacketBoundIsOnePacket) {
  const QList<QImage> frames = {Quadrants(64, 48), Quadrants(64, 48)};
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    const QByteArray video = video_bytes::Encode(frames, c.muxer, c.encoder);
    EXPECT_EQ(picture_files::DecodeVideo(video).Width(), 64);
    EXPECT_THROW(picture_files::DecodeVideo(video, {.packetBytes = 64}), Exception);
  }
}

// A video whose first packets are coded against pictures left out of the
// file shows its first picture that stands on its own, not a grey smear.
TEST_F(PictureVideoTest, AVideoOpensAtItsFirstKeyFrame) {
  QImage grey(64, 48, QImage::Format_ARGB32);
  grey.fill(0xFF808080);
  const QImage mirrored = Quadrants(64, 48).mirrored(true, false);
  // Key frames at 0 and 3; the file starts at frame 1.
  const QByteArray video = video_bytes::Encode({Quadrants(64, 48), grey, grey, mirrored, grey, grey}, "avi", "mpeg4",
                                               {.keyEvery = 3, .dropPackets = 1});
  ASSERT_GT(video.size(), 100);
  for (const PictureLoadRequest& request :
       {PictureLoadRequest{.source = Put("p_frame_first.avi", video)}, PictureLoadRequest{.source = video}}) {
    const PictureLoadResult r = LoadPictureToBitmap32(request);
    ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    EXPECT_TRUE(Near(r.bitmap.Pixel(8, 6), kGreen, 48)) << std::hex << r.bitmap.Pixel(8, 6);
    EXPECT_TRUE(Near(r.bitmap.Pixel(55, 6), kRed, 48)) << std::hex << r.bitmap.Pixel(55, 6);
    EXPECT_TRUE(Near(r.bitmap.Pixel(8, 41), kWhite, 48)) << std::hex << r.bitmap.Pixel(8, 41);
  }
}

// A pipe is never opened (that would wait for a writer): it cannot be read.
TEST_F(PictureVideoTest, APipeNamedAsAVideoCannotBeRead) {
  const QString path = TempPath(QStringLiteral("pipe.avi"));
  ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  const PictureLoadResult r = LoadPictureToBitmap32({.source = path});
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.failure, LoadFailure::Unreadable) << r.error.toStdString();
  EXPECT_TRUE(LoadFailureText(r.failure).startsWith(QStringLiteral("Файл не удалось прочитать")));
}

// The pixel converter writes whole blocks past a row's end: a width of no
// whole block of 16 pixels must not write past the picture, whole or
// scaled down for a preview (to an odd width).
TEST_F(PictureVideoTest, WidthsOfNoWholeBlockConvertWithinThePicture) {
  for (const int width : {24, 40, 72}) {
    SCOPED_TRACE(width);
    const QByteArray video = video_bytes::Encode({Quadrants(width, 16), Quadrants(width, 16)}, "avi", "mjpeg");
    const QString path = Put(QStringLiteral("narrow.avi"), video);
    const PictureLoadRequest whole{.source = path};
    const PictureLoadRequest preview{.source = path, .width = width / 2 - 1, .height = 6};
    for (int i = 0; i < 20; ++i) {
      for (const PictureLoadRequest& request : {whole, preview}) {
        const PictureLoadResult r = LoadPictureToBitmap32(request);
        ASSERT_TRUE(r.Ok()) << r.error.toStdString();
        ASSERT_EQ(r.bitmap.Width(), request.width > 0 ? request.width : width);
        const QPoint corner(r.bitmap.Width() - 1, r.bitmap.Height() - 1);
        EXPECT_TRUE(Near(r.bitmap.Pixel(corner.x(), corner.y()), kWhite, 48))
            << std::hex << r.bitmap.Pixel(corner.x(), corner.y());
      }
    }
  }
}

// Flat frames coded by FFmpeg's H.264 encoder (libx264), one frame each, by
//   ffmpeg -f lavfi -i color=c=0x4060a0:s=WxH:r=1 -frames:v 1 -c:v libx264 -preset veryslow -pix_fmt yuv420p OUT
// 16000 x 12000 is above the largest frame the coding's levels allow,
// 8192 x 4352 is that frame.
QString Fixture(const char* name) { return QStringLiteral(IDSNAP_SOURCE_DIR "/tests/imaging/fixtures/") + name; }
constexpr uint32_t kFlat = 0xFF4060A0;

using test::PeakRise;

// A frame above the video cap is refused as too large from its declared
// size, whether the container declares it (AVI) or only the coded stream
// does (transport stream): opened, from bytes, and as a thumbnail, with no
// memory for the picture. Decoding it took 2 GB and many seconds.
TEST_F(PictureVideoTest, AFrameAboveTheVideoCapIsRefusedAsTooLarge) {
  for (const char* name : {"flat_16000x12000.avi", "flat_16000x12000.ts"}) {
    SCOPED_TRACE(name);
    const QString path = Fixture(name);
    const QByteArray bytes = test::FileBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    const PeakRise rise;
    ASSERT_TRUE(rise.Ok());
    for (const PictureLoadRequest& request :
         {PictureLoadRequest{.source = path}, PictureLoadRequest{.source = bytes}}) {
      const PictureLoadResult r = LoadPictureToBitmap32(request);
      EXPECT_FALSE(r.Ok());
      EXPECT_TRUE(r.bitmap.Empty());
      EXPECT_EQ(r.failure, LoadFailure::TooLarge) << r.error.toStdString();
      EXPECT_TRUE(LoadFailureText(r.failure).startsWith(QStringLiteral("Изображение слишком большое")));
    }
    QString error;
    EXPECT_TRUE(LoadThumbnail(path, true, QSize(80, 80), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(rise.Mb(), 600u);
  }
}

// Runs `work` on the calling thread with the processor it runs on shared
// by `spinners` busy threads, as on a machine with every core busy: the
// work then takes many times its own processor time on the clock.
template <typename Work>
void Crowded(int spinners, Work work) {
  cpu_set_t before;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < spinners; ++i)
    busy.emplace_back([&] {
      pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  work();
  stop = true;
  for (std::thread& t : busy) t.join();
  pthread_setaffinity_np(pthread_self(), sizeof before, &before);
}

// A busy machine stretches a decode on the clock, not its own work: a
// video that opens on a quiet machine opens on a busy one.
TEST_F(PictureVideoTest, ABusyMachineRefusesNoVideoAQuietOneOpens) {
  // Noise, so the decoder has work to do.
  QImage noise(1920, 1088, QImage::Format_ARGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, 0xFF000000u | random.bounded(0x1000000u));
  const QByteArray video = video_bytes::Encode({noise}, "mpeg", "mpeg1video");
  ASSERT_GT(video.size(), 100);
  const picture_files::VideoBounds bounds{.milliseconds = 200};
  ASSERT_FALSE(picture_files::DecodeVideo(video, bounds).Empty()) << "opens on a quiet machine";
  Crowded(15, [&] {
    Bitmap32 frame;
    EXPECT_NO_THROW(frame = picture_files::DecodeVideo(video, bounds));
    EXPECT_EQ(frame.Width(), 1920);
  });
}

// The largest frame the cap allows still opens whole and as a thumbnail,
// each within a file's memory bound.
TEST_F(PictureVideoTest, AFrameAtTheVideoCapOpensWithinItsBound) {
  const QString path = Fixture("flat_8192x4352.avi");
  {
    const PeakRise rise;
    ASSERT_TRUE(rise.Ok());
    const PictureLoadResult r = LoadPictureToBitmap32({.source = path});
    ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    ASSERT_EQ(r.bitmap.Width(), 8192);
    ASSERT_EQ(r.bitmap.Height(), 4352);
    for (const QPoint at : {QPoint(0, 0), QPoint(8191, 4351), QPoint(4000, 2000)})
      EXPECT_TRUE(Near(r.bitmap.Pixel(at.x(), at.y()), kFlat, 6)) << std::hex << r.bitmap.Pixel(at.x(), at.y());
    EXPECT_LT(rise.Mb(), 600u);
  }
  const PeakRise rise;
  ASSERT_TRUE(rise.Ok());
  const QImage thumbnail = LoadThumbnail(path, true, QSize(80, 80));
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_EQ(thumbnail.width(), 80);
  EXPECT_TRUE(Near(thumbnail.pixel(40, thumbnail.height() / 2), kFlat, 6));
  EXPECT_LT(rise.Mb(), 600u);
}

// A browsed folder of large videos: the thumbnail workers take turns with
// the large decodes, so the browser stays within its bound however many
// workers it runs, and every good video gets its picture. Two decodes of
// the largest frame take about 180 MB; seven at once took over 540 MB. A
// copy above the cap gets the broken tile.
TEST_F(PictureVideoTest, AFolderOfLargeVideosBrowsesWithinItsBound) {
  QStringList files;
  QSet<QString> aboveCap;
  for (int i = 0; i < 8; ++i) {
    const QString path = TempPath(QStringLiteral("clip%1.avi").arg(i));
    const bool above = i == 7;
    ASSERT_TRUE(QFile::copy(Fixture(above ? "flat_16000x12000.avi" : "flat_8192x4352.avi"), path));
    files << path;
    if (above) aboveCap << path;
  }
  // As many workers as a large machine gives: they, not the decodes in
  // flight, grow with the machine.
  ThumbnailLoader loader(true);
  loader.SetMaxThreads(24);
  QSignalSpy ready(&loader, &ThumbnailLoader::ThumbnailReady);
  QSignalSpy finished(&loader, &ThumbnailLoader::BatchFinished);
  const PeakRise rise;
  ASSERT_TRUE(rise.Ok());
  loader.Load(files);
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_LT(rise.Mb(), 384u);
  ASSERT_EQ(ready.size(), files.size());
  for (const QList<QVariant>& tile : ready) {
    const QImage image = tile[1].value<QImage>();
    ASSERT_FALSE(image.isNull());
    // The copies above the cap get the broken tile, the others their colour.
    if (aboveCap.contains(tile[0].toString()))
      EXPECT_EQ(image, BrokenPictureThumbnail()) << tile[0].toString().toStdString();
    else
      EXPECT_TRUE(Near(image.pixel(40, image.height() / 2), kFlat, 6)) << tile[0].toString().toStdString();
  }
}

}  // namespace
}  // namespace idsnap
