#include "imaging/thumbnail_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <cerrno>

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

}  // namespace
}  // namespace idsnap
