#include "imaging/thumbnail_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>

#include "peak_memory.h"
#include "test_support.h"

namespace idsnap {
namespace {

using ThumbnailLoaderTest = test::TempDirTest;

// No reader holds the pipe open: a writer that will not wait finds none.
bool NobodyReads(const QString& pipe) {
  const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  return fd < 0 && errno == ENXIO;
}

// A link named as a picture may lead to a pipe, whose reader would wait for
// a writer for ever: the loader reports it unread, finishes the batch and
// goes without waiting for anything.
TEST_F(ThumbnailLoaderTest, ALinkToAPipeIsReportedUnreadAndHoldsNothing) {
  const QString pipe = TempPath("pipe");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString link = TempPath("pipe.png");
  ASSERT_TRUE(QFile::link(pipe, link));
  const QString picture = TempPath("rocket.jpg");
  ASSERT_TRUE(QFile::copy(test::TestPicture("rocket.jpg"), picture));

  QString error;
  EXPECT_TRUE(LoadThumbnail(link, true, QSize(80, 80), &error).isNull());
  EXPECT_FALSE(error.isEmpty());
  {
    ThumbnailLoader loader(true);
    QSignalSpy ready(&loader, &ThumbnailLoader::ThumbnailReady);
    QSignalSpy finished(&loader, &ThumbnailLoader::BatchFinished);
    loader.Load({link, picture});
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(ready.size(), 2);
    for (const QList<QVariant>& report : ready) {
      const bool isLink = report[0].toString() == link;
      // Null: no file to show, as for one that is gone.
      EXPECT_EQ(report[1].value<QImage>().isNull(), isLink) << report[0].toString().toStdString();
    }
    EXPECT_TRUE(NobodyReads(pipe));
    // Asked again and dropped at once by the destructor.
    loader.Load({link, link, link});
  }
  EXPECT_TRUE(NobodyReads(pipe));
}

// A browsed folder of large scans (7000 x 5000) read by the Qt readers:
// a scan's file bytes and its picture take their turn together among the
// large decodes, before the file is read, and each worker leaves its turn
// with the picture reduced, so eight workers stay within their bound and
// every scan still shows. Uncompressed TIFF, as scanners write it, holds
// the whole picture in its bytes: read before their turn, eight workers'
// files beside two decodes took 1.15 GB; decoded whole on every worker,
// 2.9 GB. The scans are links to one TIFF and one PNG, so the test spends
// its time on the decodes it checks.
TEST_F(ThumbnailLoaderTest, AFolderOfLargeScansBrowsesWithinItsBound) {
  QStringList files;
  {
    const QImage scan = picture_bytes::Quadrants(7000, 5000).convertToFormat(QImage::Format_ARGB32);
    const QString png = TempPath("scan.png"), tiff = TempPath("scan.tif");
    QImageWriter pngWriter(png, "png");
    ASSERT_TRUE(pngWriter.write(scan)) << pngWriter.errorString().toStdString();
    QImageWriter tiffWriter(tiff, "tiff");
    tiffWriter.setCompression(0);
    ASSERT_TRUE(tiffWriter.write(scan)) << tiffWriter.errorString().toStdString();
    ASSERT_GT(QFileInfo(tiff).size(), qint64(100) << 20);
    for (int i = 0; i < 8; ++i) {
      const QString path = TempPath(QStringLiteral("scan%1.%2").arg(i).arg(i == 0 ? "png" : "tif"));
      ASSERT_TRUE(QFile::link(i == 0 ? png : tiff, path));
      files << path;
    }
  }
  ThumbnailLoader loader(true);
  loader.SetMaxThreads(8);
  QSignalSpy ready(&loader, &ThumbnailLoader::ThumbnailReady);
  QSignalSpy finished(&loader, &ThumbnailLoader::BatchFinished);
  const test::PeakRise rise;
  ASSERT_TRUE(rise.Ok());
  loader.Load(files);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 5 * test::kHangMs));
  EXPECT_LT(rise.Mb(), 1024u);
  ASSERT_EQ(ready.size(), files.size());
  for (const QList<QVariant>& tile : ready) {
    SCOPED_TRACE(tile[0].toString().toStdString());
    const QImage image = tile[1].value<QImage>();
    ASSERT_EQ(image.size(), QSize(80, 57));
    // Each quadrant's colour, away from the edges between them.
    EXPECT_EQ(image.pixel(10, 10), picture_bytes::kRed);
    EXPECT_EQ(image.pixel(70, 10), picture_bytes::kGreen);
    EXPECT_EQ(image.pixel(10, 47), picture_bytes::kBlue);
    EXPECT_EQ(image.pixel(70, 47), picture_bytes::kWhite);
  }
}

}  // namespace
}  // namespace idsnap
