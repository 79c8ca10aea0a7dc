#include "editor/ui/file_browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QImageReader>
#include <QImageWriter>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <semaphore>

#include "editor/open_file.h"
#include "fakes.h"
#include "foundation/failure_texts.h"
#include "imaging/jpeg_rotate.h"
#include "imaging/picture_files_internal.h"
#include "opener_on_path.h"
#include "photo/idsnap_project.h"
#include "picture_bytes.h"
#include "short_writes.h"
#include "test_support.h"
#include "video_bytes.h"

namespace idsnap {
namespace {

using test::ScopedPrompts;

QByteArray EncodeJpeg(const QImage& image, int quality = 95) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "JPEG", quality));
  return bytes;
}

// Four quadrants and a diagonal, so every turn and flip looks different.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
  p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 40));
  p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(30, 40, 210));
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(240, 240, 40));
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(0, 0, w / 3, h);
  return image;
}

// A thumbnail red on the left, blue on the right.
QByteArray RedBlueThumbnail(int w, int h) {
  QImage t(w, h, QImage::Format_RGB32);
  QPainter p(&t);
  p.fillRect(0, 0, w / 2, h, Qt::red);
  p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
  p.end();
  return EncodeJpeg(t, 98);
}

QImage Decode(const QByteArray& bytes, bool autoTransform = false) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(autoTransform);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

int MaxDiff(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 999;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max(
          {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

bool Reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }
bool Bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }

size_t PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return size_t(usage.ru_maxrss);
}

class FileBrowserTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    folder = TempPath("photos");
    ASSERT_TRUE(QDir().mkpath(folder));
  }

  QString Put(const QString& name, const QByteArray& bytes) {
    QFile f(folder + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  QString Copy(const QString& picture, const QString& name) {
    const QString path = folder + "/" + name;
    EXPECT_TRUE(QFile::copy(test::TestPicture(picture), path));
    return path;
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  // Runs the event loop until the model's thumbnails are all in.
  static void WaitFill(FileBrowserModel& model, int timeoutMs = 60000) {
    if (!model.Loading()) return;
    QEventLoop loop;
    QObject::connect(&model, &FileBrowserModel::FillFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_FALSE(model.Loading());
  }

  QString folder;
  ScopedPrompts prompts;
};

// Files whose picture cannot be decoded keep their place with a tile of
// their own; only files gone from the disk leave.
TEST_F(FileBrowserTest, ListsPicturesWithATileForThoseThatCannotBeShown) {
  Copy("rocket.jpg", "rocket.jpg");
  Copy("astronaut.png", "Astronaut.PNG");
  Put("text.jpg", "not a picture");
  Put("empty.jpeg", "");
  Put("notes.txt", "x");
  QDir().mkpath(folder + "/sub.jpg");
  FileBrowserModel model(true);
  model.SetFolder(folder);
  EXPECT_EQ(model.Count(), 4);  // listed at once, thumbnails to come
  WaitFill(model);
  ASSERT_EQ(model.Count(), 4);
  EXPECT_EQ(QFileInfo(model.PathAt(0)).fileName(), "Astronaut.PNG");
  EXPECT_EQ(QFileInfo(model.PathAt(1)).fileName(), "empty.jpeg");
  EXPECT_EQ(QFileInfo(model.PathAt(2)).fileName(), "rocket.jpg");
  EXPECT_EQ(QFileInfo(model.PathAt(3)).fileName(), "text.jpg");
  EXPECT_EQ(model.ThumbnailAt(0).size(), QSize(80, 80));
  EXPECT_EQ(model.ThumbnailAt(2).size(), QSize(80, 53));  // 640 x 427, aspect kept
  const QImage tile = BrokenPictureThumbnail();
  EXPECT_EQ(tile.size(), QSize(80, 80));
  EXPECT_EQ(model.ThumbnailAt(1), tile);
  EXPECT_EQ(model.ThumbnailAt(3), tile);
  EXPECT_NE(model.ThumbnailAt(0), tile);
  for (int row = 0; row < 4; ++row) EXPECT_FALSE(model.data(model.index(row), Qt::DecorationRole).isNull());

  // A refresh sees what changed on disk; a missing folder lists nothing.
  Copy("coffee.png", "coffee.png");
  ASSERT_TRUE(QFile::remove(folder + "/text.jpg"));
  model.Refresh();
  WaitFill(model);
  EXPECT_EQ(model.Count(), 4);
  EXPECT_EQ(model.RowOf(folder + "/text.jpg"), -1);
  model.SetFolder(folder + "/gone");
  WaitFill(model);
  EXPECT_EQ(model.Count(), 0);
}

TEST_F(FileBrowserTest, ExifThumbnailIsUsedAndTurned) {
  // Orientation 6: stored on its side, shown turned clockwise. The EXIF
  // thumbnail is red-left/blue-right, unlike the picture, so we see it used.
  const QByteArray jpeg = test::JpegWithExif(EncodeJpeg(Pattern(640, 480)), 6, RedBlueThumbnail(160, 120));
  const QString path = Put("camera.jpg", jpeg);
  const QImage thumb = LoadThumbnail(path, true);
  ASSERT_EQ(thumb.size(), QSize(60, 80));
  EXPECT_TRUE(Reddish(thumb.pixel(30, 10)));  // the left side is now on top
  EXPECT_TRUE(Bluish(thumb.pixel(30, 70)));
  // A thumbnail of another shape (bars) is not used.
  const QString odd = Put("odd.jpg", test::JpegWithExif(EncodeJpeg(Pattern(640, 320)), 1, RedBlueThumbnail(160, 120)));
  const QImage decoded = LoadThumbnail(odd, true);
  ASSERT_EQ(decoded.size(), QSize(80, 40));
  EXPECT_FALSE(Bluish(decoded.pixel(70, 20)));
}

// The AutoRotatePhoto setting, passed in, decides whether a photo stored on
// its side (orientation 6) shows turned: for the EXIF thumbnail, for the
// reduced-scale decode, and in the browser's own loader.
TEST_F(FileBrowserTest, TheSettingDecidesWhetherThumbnailsTurn) {
  const QString withThumb =
      Put("a.jpg", test::JpegWithExif(EncodeJpeg(Pattern(640, 480)), 6, RedBlueThumbnail(160, 120)));
  const QString decoded = Put("b.jpg", test::JpegWithExif(EncodeJpeg(Pattern(640, 480)), 6));
  const auto redAt = [](const QImage& image, int x, int y) { return Reddish(image.pixel(x, y)); };

  QImage thumb = LoadThumbnail(withThumb, false);
  ASSERT_EQ(thumb.size(), QSize(80, 60));
  EXPECT_TRUE(Reddish(thumb.pixel(10, 30)));  // the EXIF thumbnail as stored
  EXPECT_TRUE(Bluish(thumb.pixel(70, 30)));
  thumb = LoadThumbnail(withThumb, true);
  ASSERT_EQ(thumb.size(), QSize(60, 80));
  EXPECT_TRUE(Reddish(thumb.pixel(30, 10)));

  // The picture's red quadrant is stored top left; turned, it is top right.
  thumb = LoadThumbnail(decoded, false);
  ASSERT_EQ(thumb.size(), QSize(80, 60));
  EXPECT_TRUE(redAt(thumb, 10, 10));
  EXPECT_FALSE(redAt(thumb, 50, 10));
  thumb = LoadThumbnail(decoded, true);
  ASSERT_EQ(thumb.size(), QSize(60, 80));
  EXPECT_TRUE(redAt(thumb, 50, 10));
  EXPECT_FALSE(redAt(thumb, 10, 10));

  for (const bool autoRotate : {false, true}) {
    SCOPED_TRACE(autoRotate);
    FileBrowser browser(autoRotate);
    browser.SetRootFolder(folder);
    WaitFill(browser.Model());
    ASSERT_EQ(browser.Model().Count(), 2);
    for (int row = 0; row < 2; ++row)
      EXPECT_EQ(browser.Model().ThumbnailAt(row).size(), autoRotate ? QSize(60, 80) : QSize(80, 60));
  }
}

// A JPEG turns losslessly: its EXIF thumbnail turns with it and the
// orientation becomes 1.
TEST_F(FileBrowserTest, RotatesJpegLosslessly) {
  const QImage original = Pattern(64, 48);
  const QByteArray jpeg = test::JpegWithExif(EncodeJpeg(original), 1, RedBlueThumbnail(32, 24));
  const QString path = Put("a.JPEG", jpeg);
  FileBrowserModel model(true);
  model.SetFolder(folder);
  WaitFill(model);
  ASSERT_EQ(model.Count(), 1);

  ASSERT_TRUE(model.RotateFile(0, RotateKind::Cw90));
  EXPECT_TRUE(prompts.messages.empty());
  const QByteArray turned = Read(path);
  EXPECT_EQ(JpegOrientation(turned), 1);
  const QImage shown = Decode(turned);
  EXPECT_EQ(shown.size(), QSize(48, 64));
  EXPECT_LE(MaxDiff(shown, Decode(jpeg).transformed(QTransform().rotate(90))), 8);
  int orientation = 0;
  const QImage thumb = Decode(ExifThumbnail(turned, &orientation));
  EXPECT_EQ(orientation, 1);
  ASSERT_EQ(thumb.size(), QSize(24, 32));
  EXPECT_TRUE(Reddish(thumb.pixel(12, 4)));
  EXPECT_TRUE(Bluish(thumb.pixel(12, 28)));
  WaitFill(model);                                        // the turned thumbnail, read again by the loader
  EXPECT_EQ(model.ThumbnailAt(0).size(), QSize(48, 64));  // small pictures are not enlarged

  // Three more quarter turns give the very same pixels: nothing was re-encoded.
  ASSERT_TRUE(model.RotateFile(0, RotateKind::Turn180));
  ASSERT_TRUE(model.RotateFile(0, RotateKind::Cw90));
  EXPECT_EQ(Decode(Read(path)), Decode(jpeg));
  // The thumbnail's 24 rows are not whole 16-row blocks: it was re-encoded.
  const QImage back = Decode(ExifThumbnail(Read(path)));
  ASSERT_EQ(back.size(), QSize(32, 24));
  EXPECT_TRUE(Reddish(back.pixel(4, 12)));
  EXPECT_TRUE(Bluish(back.pixel(28, 12)));
}

// A photo stored on its side (orientation 6) turned back counter-clockwise
// is its stored picture with orientation 1: it is not turned twice.
TEST_F(FileBrowserTest, RotationStartsFromWhatIsShown) {
  const QByteArray jpeg = test::JpegWithExif(EncodeJpeg(Pattern(64, 48)), 6, RedBlueThumbnail(32, 24));
  const QString path = Put("side.jpg", jpeg);
  QString error;
  ASSERT_TRUE(RotatePictureFile(path, 270, error)) << error.toStdString();
  const QByteArray turned = Read(path);
  EXPECT_EQ(JpegOrientation(turned), 1);
  EXPECT_EQ(Decode(turned, true), Decode(jpeg, false));
  EXPECT_EQ(Decode(ExifThumbnail(turned)), Decode(RedBlueThumbnail(32, 24)));
}

// The segments between the start marker and the frame, in their order.
QList<QByteArray> Segments(const QByteArray& jpeg) {
  QList<QByteArray> segments;
  for (qsizetype at = 2; at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF;) {
    const uchar marker = uchar(jpeg[at + 1]);
    if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC)) break;
    const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) segments << jpeg.mid(at, length + 2);
    at += length + 2;
  }
  return segments;
}

QByteArray Segment(uchar marker, const QByteArray& body) {
  QByteArray s;
  s.append(char(0xFF)).append(char(marker)).append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
  return s + body;
}

// The segments after the start marker (or after the EXIF block there).
QByteArray WithSegments(const QByteArray& jpeg, const QList<QByteArray>& segments) {
  qsizetype at = 2;
  if (uchar(jpeg[3]) == 0xE1) at += qFromBigEndian<quint16>(jpeg.constData() + 4) + 2;
  return jpeg.left(at) + segments.join() + jpeg.mid(at);
}

double MeanDiff(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 999;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

// A side that is not whole blocks keeps every pixel: a phone photo, an ID
// photo and odd sizes turn whole, once and four times, their colour
// profile (over two segments), XMP, comment and EXIF with them; where the
// blocks move whole the turn stays lossless.
TEST_F(FileBrowserTest, JpegTurnKeepsEveryPixelAndSegment) {
  const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  ASSERT_GT(icc.size(), 100);
  const auto iccChunk = [&](int seq, const QByteArray& part) {
    return Segment(0xE2, QByteArray("ICC_PROFILE", 12) + char(seq) + char(2) + part);
  };
  const QList<QByteArray> extra = {
      iccChunk(1, icc.left(200)), iccChunk(2, icc.mid(200)),
      Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/", 29) + "<x:xmpmeta>studio</x:xmpmeta>"),
      Segment(0xFE, "made for a passport")};
  struct Case {
    QSize size;
    bool gray, progressive;
    int orientation;
  } const cases[] = {
      {{826, 1062}, false, false, 1}, {{4032, 2268}, false, false, 1}, {{99, 77}, true, true, 1},
      {{150, 101}, false, true, 6},   {{64, 48}, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    QImage picture = Pattern(c.size.width(), c.size.height());
    if (c.gray) picture = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray coded;
    {
      QBuffer buffer(&coded);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "jpeg");
      writer.setQuality(90);
      writer.setProgressiveScanWrite(c.progressive);
      ASSERT_TRUE(writer.write(picture));
    }
    const QByteArray jpeg = WithSegments(test::JpegWithExif(coded, c.orientation, RedBlueThumbnail(32, 24)), extra);
    const QString path = Put("photo.jpg", jpeg);
    const QImage shown = Decode(jpeg, true);
    QString error;
    ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
    QByteArray turned = Read(path);
    const QImage once = Decode(turned, true);
    ASSERT_EQ(once.size(), shown.size().transposed());
    EXPECT_LE(MeanDiff(once, shown.transformed(QTransform().rotate(90))), 2.0);
    EXPECT_EQ(JpegOrientation(turned), 1);
    const QList<QByteArray> kept = Segments(turned);
    for (const QByteArray& segment : extra) EXPECT_TRUE(kept.contains(segment));
    EXPECT_EQ(Decode(ExifThumbnail(turned)).size(), c.orientation == 6 ? QSize(32, 24) : QSize(24, 32));
    for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
    turned = Read(path);
    const QImage back = Decode(turned, true);
    ASSERT_EQ(back.size(), shown.size());
    EXPECT_LE(MeanDiff(back, shown), 3.0);
    EXPECT_EQ(Segments(turned).mid(1), Segments(jpeg).mid(1));  // all but the EXIF block, as they were
    if (c.size == QSize(64, 48)) EXPECT_EQ(back, shown) << "whole blocks move losslessly";
  }
}

// The frame header's size is checked against the data before anything is
// allocated: a JPEG declaring more than its bytes can hold gets no thumbnail
// and no turn, and an EXIF thumbnail doing so is passed over (the photo is
// decoded instead) and dropped when the photo turns.
using test::WithDeclaredSize;

TEST_F(FileBrowserTest, JpegsDeclaringMoreThanTheyHoldCostNothing) {
  const QByteArray small = EncodeJpeg(Pattern(64, 48), 60);
  const QString huge = Put("huge.jpg", WithDeclaredSize(small, 20000, 20000));
  const QString lyingThumb =
      Put("thumb.jpg", test::JpegWithExif(small, 1, WithDeclaredSize(RedBlueThumbnail(160, 120), 24000, 18000)));
  QString error;
  EXPECT_TRUE(LoadThumbnail(huge, true, QSize(80, 80), &error).isNull());
  EXPECT_TRUE(error.contains("too short")) << error.toStdString();
  const QByteArray before = Read(huge);
  EXPECT_FALSE(RotatePictureFile(huge, 90, error));
  EXPECT_EQ(Read(huge), before);

  const QImage thumb = LoadThumbnail(lyingThumb, true);
  ASSERT_EQ(thumb.size(), QSize(64, 48));
  EXPECT_FALSE(Bluish(thumb.pixel(56, 8))) << "the photo's green quadrant, not the thumbnail's blue half";
  ASSERT_TRUE(RotatePictureFile(lyingThumb, 90, error)) << error.toStdString();
  EXPECT_TRUE(ExifThumbnail(Read(lyingThumb)).isEmpty());
}

// A damaged or hostile picture shows the tile, and opening it still goes to
// the loader, whose refusal is what the user is told.
TEST_F(FileBrowserTest, PicturesThatCannotBeShownGetTheTileAndOpenWithTheLoadersReason) {
  const QByteArray small = EncodeJpeg(Pattern(64, 48), 60);
  const QString huge = Put("huge.jpg", WithDeclaredSize(small, 20000, 20000));
  const QString cut = Put("cut.png", [] {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Pattern(64, 48).save(&buffer, "PNG");
    return png.left(png.size() / 2);
  }());
  FileBrowser browser(true);
  browser.resize(300, 700);
  browser.show();
  browser.SetRootFolder(folder);
  WaitFill(browser.Model());
  ASSERT_EQ(browser.Model().Count(), 2);
  QStringList opened;
  QObject::connect(&browser, &FileBrowser::OpenFileRequested, [&](const QString& path) { opened << path; });
  auto* open = browser.findChild<QPushButton*>("ButtonOpenFile1");
  ASSERT_TRUE(open);
  for (const QString& path : {huge, cut}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(browser.Model().ThumbnailAt(browser.Model().RowOf(path)), BrokenPictureThumbnail());
    browser.SelectFile(path);
    opened.clear();
    open->click();
    EXPECT_EQ(opened, QStringList{path});
    const std::unique_ptr<TIdsnapProject> project = LoadLikeProject(TIdsnapProject(), path);
    EXPECT_TRUE(project->SrcBitmap().Empty());
    QString thumbnailError;
    EXPECT_TRUE(LoadThumbnail(path, true, QSize(80, 80), &thumbnailError).isNull());
    EXPECT_FALSE(project->ErrorsLoad().isEmpty());
    EXPECT_TRUE(project->ErrorsLoad().contains(thumbnailError)) << "the same loader refuses both";
    EXPECT_NE(project->LoadFailureKind(), LoadFailure::None);
  }
}

TEST_F(FileBrowserTest, RotatesOtherPicturesAndReportsFailures) {
  const QImage original = Pattern(30, 20);
  const QString png = folder + "/p.png";
  ASSERT_TRUE(original.save(png));
  Copy("rocket.jpg", "r.jpg");
  FileBrowserModel model(true);
  model.SetFolder(folder);
  WaitFill(model);
  ASSERT_EQ(model.Count(), 2);
  ASSERT_TRUE(model.RotateFile(0, RotateKind::Turn180));
  EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32),
            original.transformed(QTransform().rotate(180)).convertToFormat(QImage::Format_RGB32));

  // The file went bad after it was listed: a message, the file as it was.
  const QString jpg = model.PathAt(1);
  Put("r.jpg", "garbage");
  EXPECT_FALSE(model.RotateFile(1, RotateKind::Ccw90));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgRotateFailed + ".\r\n" + LoadFailureText(LoadFailure::NotAPicture));
  EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Information);
  EXPECT_EQ(Read(jpg), QByteArray("garbage"));
  EXPECT_EQ(model.Count(), 2);
}

// An animated WebP (under a name the browser lists: the content decides)
// declares a canvas around its one 1 x 1 frame that Qt's reader allocates and
// fills: its thumbnail and its turn are refused as the loader refuses it,
// before that canvas is made, with the loader's reason and the file as it was.
TEST_F(FileBrowserTest, TurnHoldsPicturesToTheLoadersBounds) {
  struct Case {
    const char* name;
    QByteArray bytes;
    LoadFailure failure;
  };
  const Case cases[] = {
      {"a_short.png", picture_bytes::AnimatedWebp(16000, 16000), LoadFailure::NotAPicture},  // more than 90 bytes hold
      {"b_large.png", picture_bytes::AnimatedWebp(20000, 20001), LoadFailure::TooLarge},     // above the pixel cap
  };
  for (const Case& c : cases) Put(c.name, c.bytes);
  const size_t rssBefore = PeakRssKb();
  FileBrowserModel model(true);
  model.SetFolder(folder);
  WaitFill(model);
  ASSERT_EQ(model.Count(), 2);
  for (int row = 0; row < 2; ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.name);
    prompts.messages.clear();
    EXPECT_FALSE(model.RotateFile(row, RotateKind::Cw90));
    EXPECT_EQ(Read(model.PathAt(row)), c.bytes);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, kMsgRotateFailed + ".\r\n" + LoadFailureText(c.failure));
  }
  EXPECT_LT(PeakRssKb() - rssBefore, size_t(200 * 1024));

  // The same picture on a canvas of its frame's size turns.
  const QString small = Put("c_small.webp", picture_bytes::AnimatedWebp(2, 1));
  QString error;
  ASSERT_TRUE(RotatePictureFile(small, 90, error)) << error.toStdString();
  EXPECT_EQ(QImage(small).size(), QSize(1, 2));
}

// The turn writes back only a file it holds whole, in the format the file
// is, as its own bytes show: pages or frames it would drop, data after the
// picture, a video under any name, and contents other than the name says are
// refused with the reason and what to do, the file as it was.
// A turn the disk refuses leaves the file as it was and says why, on both
// roads of writing: the lossless JPEG turn and a decoded picture.
TEST_F(FileBrowserTest, ATurnTheDiskRefusesSaysWhyAndKeepsTheFile) {
  folder = TempPath("disk");
  test::SmallTmpfs disk(folder, 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const QImage image = Pattern(64, 48);
  const QByteArray jpeg = EncodeJpeg(image), png = picture_bytes::Encode(image, "png");
  Put("a.jpg", jpeg);
  Put("b.png", png);
  FileBrowserModel model(true);
  model.SetFolder(folder);
  WaitFill(model);
  ASSERT_EQ(model.Count(), 2);
  for (const auto& [how, kind] : test::kDiskRefusals) {
    test::RefusingDisk refusing(disk, folder, how);
    ASSERT_TRUE(refusing.ok());
    for (int row = 0; row < model.Count(); ++row) {
      SCOPED_TRACE(test::Describe(how) + ", " + model.PathAt(row).toStdString());
      prompts.messages.clear();
      EXPECT_FALSE(model.RotateFile(row, RotateKind::Cw90));
      EXPECT_EQ(Read(model.PathAt(row)), row == 0 ? jpeg : png);
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].text, kMsgRotateFailed + ".\r\n" + TurnWriteFailureText(kind));
    }
  }
  EXPECT_TRUE(TurnWriteFailureText(WriteFailure::DiskFull).contains(QStringLiteral("Файл оставлен как был")));
}

TEST_F(FileBrowserTest, TurnRefusesWhatItCannotWriteBackWhole) {
  const QImage image = Pattern(24, 16);
  const QByteArray pcx = picture_files::EncodeWithMagick(Bitmap32(image), "PCX", -1);
  const QByteArray png = picture_bytes::Encode(image, "png");
  const QByteArray jpeg = EncodeJpeg(image);
  const QByteArray pgm = picture_bytes::Encode(image, "pgm");
  const QByteArray mjpeg = video_bytes::Encode({image, image}, "avi", "mjpeg");
  const QByteArray mpeg = video_bytes::Encode({image}, "mpeg", "mpeg1video");
  const QByteArray clip = video_bytes::Encode({image, image}, "mp4", "mpeg4");
  const QByteArray tiff = test::TiffOfPages({image, image.mirrored(), image.mirrored(true, false)});
  ASSERT_FALSE(pcx.isEmpty() || pgm.isEmpty() || mjpeg.isEmpty() || mpeg.isEmpty() || clip.isEmpty() || tiff.isEmpty());
  const struct {
    const char* name;
    QByteArray bytes;
    TurnRefusal why;
    QStringList held = {};  // what the refusal names, where the turn can tell
  } cases[] = {
      {"a_two_pages.dcx", picture_bytes::Dcx({pcx, pcx}), TurnRefusal::SeveralPictures},
      {"b_animated.png", picture_bytes::AnimatedPng({image, image.mirrored(true, false)}),
       TurnRefusal::SeveralPictures},
      {"c_video.jpg", mjpeg, TurnRefusal::Video},
      {"d_video.png", mpeg, TurnRefusal::Video},
      {"e_video.bmp", mjpeg, TurnRefusal::Video},
      {"f_png.bmp", png, TurnRefusal::NameMismatch},
      {"g_jpeg.png", jpeg, TurnRefusal::NameMismatch},
      {"h_pcx.dcx", pcx, TurnRefusal::NameMismatch},
      {"i_three_pages.tif", tiff, TurnRefusal::SeveralPictures, {QStringLiteral("3 страницы")}},
      // A second picture after the first, as in MPO files and camera previews.
      {"j_two_pictures.jpg", jpeg + EncodeJpeg(image.mirrored()), TurnRefusal::DataAfter},
      // A phone's motion photo: the clip follows the picture.
      {"k_motion.jpg", jpeg + clip, TurnRefusal::DataAfter},
      {"l_two_pictures.pxm", pgm + picture_bytes::Encode(image.mirrored(), "pgm"), TurnRefusal::SeveralPictures},
      {"m_raw.dng", picture_bytes::Dng(16, 8), TurnRefusal::KindNotWritten},
      {"n_photoshop.psd", picture_bytes::Psd(image, false, 8, false), TurnRefusal::KindNotWritten},
  };
  for (const auto& c : cases) Put(c.name, c.bytes);
  FileBrowserModel model(true);
  model.SetFolder(folder);
  WaitFill(model);
  ASSERT_EQ(model.Count(), int(std::size(cases)));
  for (int row = 0; row < model.Count(); ++row) {
    const auto& c = cases[row];
    SCOPED_TRACE(c.name);
    prompts.messages.clear();
    EXPECT_FALSE(model.RotateFile(row, RotateKind::Cw90));
    EXPECT_EQ(Read(model.PathAt(row)), c.bytes);
    EXPECT_EQ(prompts.messages.size(), 1u);
    if (!prompts.messages.empty()) {
      EXPECT_EQ(prompts.messages[0].text, kMsgRotateFailed + ".\r\n" + TurnRefusalText(c.why, c.held));
    }
  }
  for (const TurnRefusal why : {TurnRefusal::SeveralPictures, TurnRefusal::Video, TurnRefusal::DataAfter,
                                TurnRefusal::NameMismatch, TurnRefusal::KindNotWritten})
    EXPECT_TRUE(TurnRefusalText(why).contains(QStringLiteral("Файл оставлен как был")));

  // Zero and 0xFF fill after a picture hold nothing: those turn, EXIF as ever.
  // Shown on its side: the turn leaves it stored upright, as 32 x 16.
  const QByteArray withExif = picture_bytes::JpegWithExif(EncodeJpeg(Pattern(32, 16)), 6);
  for (const QByteArray& fill : {QByteArray(4096, '\0'), QByteArray(300, '\xFF')}) {
    const QString padded = Put("padded.jpg", withExif + fill);
    QString error;
    ASSERT_TRUE(RotatePictureFile(padded, 90, error)) << error.toStdString();
    EXPECT_EQ(JpegOrientation(Read(padded)), 1);
    EXPECT_EQ(QImage(padded).size(), QSize(32, 16));
  }
  // One page of a TIFF and one Netpbm picture are all their files hold.
  const QString page = Put("one_page.tif", test::TiffOfPages({image}));
  const QString gray = Put("one.pxm", pgm + "\n");
  for (const QString& path : {page, gray}) {
    QString error;
    ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(16, 24));
  }

  // A video is no picture to turn under its own name either.
  QString error;
  const QString avi = Put("clip.avi", mjpeg);
  EXPECT_FALSE(RotatePictureFile(avi, 90, error));
  EXPECT_EQ(Read(avi), mjpeg);

  // One page is all a DCX of one page holds: it turns, and stays a DCX.
  const QString dcx = Put("one_page.dcx", picture_bytes::Dcx({pcx}));
  ASSERT_TRUE(RotatePictureFile(dcx, 90, error)) << error.toStdString();
  const QByteArray turned = Read(dcx);
  EXPECT_EQ(qFromLittleEndian<uint32_t>(turned.constData()), 0x3ADE68B1u);
  const PictureLoadResult loaded = LoadPictureToBitmap32({.source = dcx});
  ASSERT_TRUE(loaded.Ok()) << loaded.error.toStdString();
  EXPECT_EQ(loaded.bitmap.Image().size(), QSize(16, 24));
}

QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), chunk.data());
  chunk += QByteArray(type, 4) + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(
      quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4))), crc.data());
  return chunk + crc;
}

// The chunks right after the header.
QByteArray WithPngChunks(const QByteArray& png, const QByteArray& chunks) {
  return png.left(33) + chunks + png.mid(33);
}

// A classic little-endian TIFF with one more tag of UNDEFINED bytes: the
// first directory copied to the end with the entry among the others.
QByteArray WithTiffTag(const QByteArray& tiff, quint16 id, const QByteArray& value) {
  const quint32 ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const quint16 count = qFromLittleEndian<quint16>(tiff.constData() + ifd);
  QList<QByteArray> entries;
  for (int i = 0; i < count; ++i) entries << tiff.mid(ifd + 2 + i * 12, 12);
  QByteArray out = tiff;
  const quint32 valueAt = quint32(out.size());
  out += value;
  if (out.size() % 2) out += '\0';
  QByteArray entry(12, '\0');
  qToLittleEndian<quint16>(id, entry.data());
  qToLittleEndian<quint16>(7, entry.data() + 2);
  qToLittleEndian<quint32>(quint32(value.size()), entry.data() + 4);
  qToLittleEndian<quint32>(valueAt, entry.data() + 8);
  entries << entry;
  std::sort(entries.begin(), entries.end(), [](const QByteArray& a, const QByteArray& b) {
    return qFromLittleEndian<quint16>(a.constData()) < qFromLittleEndian<quint16>(b.constData());
  });
  const quint32 newIfd = quint32(out.size());
  QByteArray directory(2, '\0');
  qToLittleEndian<quint16>(quint16(entries.size()), directory.data());
  directory += entries.join() + QByteArray(4, '\0');
  out += directory;
  qToLittleEndian<quint32>(newIfd, out.data() + 4);
  return out;
}

// What a tool of libtiff-tools prints; fails the test when it does not run.
QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  EXPECT_TRUE(p.waitForFinished(20000)) << program.toStdString() << " (package libtiff-tools) did not run";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A PNG written through libpng as GIMP exports one: resolution, background
// (bKGD, after the palette) and time of change (tIME) before the pixels.
// Rows of 8-bit samples of the colour type; palette entries for type 3.
QByteArray GimpPng(int width, int colourType, const std::vector<std::vector<png_byte>>& rows,
                   const std::vector<png_color>& palette, const png_color_16& background) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(n));
      },
      [](png_structp) {});
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(rows.size()), 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_set_bKGD(png, info, &background);
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
  png_time changed;
  png_convert_from_time_t(&changed, 1700000000);
  png_set_tIME(png, info, &changed);
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// What libpng itself reads of a PNG's background and time of change; a
// chunk it finds damaged, misplaced or out of range it leaves out.
struct PngExtras {
  bool read = false;
  std::optional<png_color_16> background;
  QDateTime changed;
};

PngExtras ReadPngExtras(QByteArray bytes) {
  PngExtras extras;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return extras;
  }
  png_set_read_fn(png, &buffer, [](png_structp p, png_bytep data, png_size_t n) {
    if (static_cast<QBuffer*>(png_get_io_ptr(p))->read(reinterpret_cast<char*>(data), qint64(n)) != qint64(n))
      png_error(p, "short");
  });
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  extras.read = true;
  png_color_16p bkgd = nullptr;
  if (png_get_bKGD(png, info, &bkgd)) extras.background = *bkgd;
  png_timep time = nullptr;
  if (png_get_tIME(png, info, &time))
    extras.changed =
        QDateTime(QDate(time->year, time->month, time->day), QTime(time->hour, time->minute, time->second), Qt::UTC);
  png_destroy_read_struct(&png, &info, nullptr);
  return extras;
}

QByteArray IccOf(const QString& path) {
  QImageReader reader(path);
  return reader.read().colorSpace().iccProfile();
}

// A decoded turn carries the colour profile (a PNG's colour chunks byte for
// byte) and a TIFF's compression, once and over four turns, and a PNG's
// background, its time of change made the turn's; a file holding anything
// else the writer would drop is refused with the reason, its bytes as they
// were.
TEST_F(FileBrowserTest, DecodedTurnCarriesTheProfileAndRefusesWhatTheWriterWouldDrop) {
  const QImage picture = Pattern(40, 30);
  QImage adobe = picture;
  adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  adobe.setText("Title", QStringLiteral("Иванов"));
  const QByteArray icc = adobe.colorSpace().iccProfile();
  const QByteArray plainPng = picture_bytes::Encode(picture, "png");
  const QByteArray colourChunks = PngChunk("sRGB", QByteArray(1, '\0')) +
                                  PngChunk("gAMA", QByteArray::fromHex("0000b18f")) +
                                  PngChunk("cHRM", QByteArray::fromHex("00007a26000080840000fa00000080e8"
                                                                       "000075300000ea6000003a98000017"
                                                                       "70"));
  const QString adobePng = Put("a_adobe.png", picture_bytes::Encode(adobe, "png"));
  const QString gammaPng = Put("b_gamma.png", WithPngChunks(plainPng, colourChunks));
  const QString adobeTif = folder + "/c_adobe.tif";
  {
    QImageWriter writer(adobeTif, "tiff");
    writer.setCompression(1);
    ASSERT_TRUE(writer.write(adobe));
  }
  const QString zipTif = folder + "/d_zip.tif";
  RunTool("tiffcp", {"-c", "zip", adobeTif, zipTif});
  const auto compression = [](const QString& path) {
    const QString dump = RunTool("tiffdump", {path});
    const qsizetype at = dump.indexOf("Compression (259) SHORT (3) 1<");
    return at < 0 ? -1 : dump.mid(at + 30).section('>', 0, 0).toInt();
  };
  ASSERT_EQ(compression(zipTif), 8);
  const auto pngChunk = [](const QByteArray& png, const char* type) {
    const qsizetype at = png.indexOf(type);
    return at < 4 ? QByteArray() : png.mid(at - 4, qFromBigEndian<quint32>(png.constData() + at - 4) + 12);
  };
  for (const QString& path : {adobePng, gammaPng, adobeTif, zipTif}) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray before = Read(path);
    const auto pixels = [](const QString& file) {
      QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
      image.setColorSpace(QColorSpace());
      return image;
    };
    const QImage original = pixels(path);
    QString error;
    for (int turn = 1; turn <= 4; ++turn) {
      ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
      if (turn != 1 && turn != 4) continue;
      const QByteArray after = Read(path);
      EXPECT_EQ(pixels(path), original.transformed(QTransform().rotate(90 * turn)));
      if (path == gammaPng) {
        EXPECT_TRUE(after.contains(colourChunks));
      } else {
        EXPECT_EQ(IccOf(path), icc);
      }
      if (path == adobePng) {
        EXPECT_EQ(pngChunk(after, "iCCP"), pngChunk(before, "iCCP"));
        EXPECT_EQ(QImage(path).text("Title"), QStringLiteral("Иванов"));
      }
      if (path == adobeTif || path == zipTif) EXPECT_EQ(compression(path), path == zipTif ? 8 : 5) << "its own";
    }
  }

  // PNGs as GIMP exports them, of RGB and of a palette: the background is
  // kept byte for byte where libpng takes it, the time of change becomes
  // the turn's.
  std::vector<std::vector<png_byte>> rgbRows, paletteRows, greyAlphaRows;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < rgb.height(); ++y) {
    rgbRows.emplace_back(rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 3);
    paletteRows.emplace_back();
    greyAlphaRows.emplace_back();
    for (int x = 0; x < rgb.width(); ++x) {
      paletteRows.back().push_back(png_byte((x / 8 + y / 8) % 4));
      greyAlphaRows.back().push_back(png_byte(qGray(rgb.pixel(x, y))));
      greyAlphaRows.back().push_back(png_byte(100 + x));
    }
  }
  png_color_16 background{};
  background.index = 2;
  background.red = 0x12;
  background.green = 0x34;
  background.blue = 0x56;
  background.gray = 0x78;
  const QByteArray gimpRgb = GimpPng(rgb.width(), PNG_COLOR_TYPE_RGB, rgbRows, {}, background);
  const QByteArray gimpPalette = GimpPng(rgb.width(), PNG_COLOR_TYPE_PALETTE, paletteRows,
                                         {{0, 0, 0}, {200, 30, 30}, {30, 200, 30}, {240, 240, 240}}, background);
  for (const auto& [name, bytes] :
       {std::pair{"k_gimp_rgb.png", gimpRgb}, std::pair{"l_gimp_palette.png", gimpPalette}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ReadPngExtras(bytes).background);
    ASSERT_EQ(ReadPngExtras(bytes).changed, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    const QString path = Put(name, bytes);
    const QImage original = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QDateTime turnStart = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    QString error;
    ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
    const QByteArray after = Read(path);
    EXPECT_EQ(pngChunk(after, "bKGD"), pngChunk(bytes, "bKGD"));
    const PngExtras extras = ReadPngExtras(after);
    ASSERT_TRUE(extras.read);
    EXPECT_TRUE(extras.background);
    ASSERT_TRUE(extras.changed.isValid());
    EXPECT_GE(extras.changed, turnStart);
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), original.transformed(QTransform().rotate(90)));
  }

  // The software that made a TIFF is carried.
  const QString software = folder + "/e_software.tif";
  ASSERT_TRUE(QFile::copy(adobeTif, software));
  RunTool("tiffset", {"-s", "305", "GIMP 2.10", software});
  {
    QString error;
    ASSERT_TRUE(RotatePictureFile(software, 90, error)) << error.toStdString();
    EXPECT_TRUE(RunTool("tiffdump", {software}).contains("GIMP 2.10"));
  }
  // An editor's layers in a TIFF, a PNG's background the written colour type
  // cannot hold (a grey level where the writer writes RGBA), EXIF and a
  // private chunk: refused.
  QByteArray layers(1412, '\0');
  for (int i = 0; i < layers.size(); ++i) layers[i] = char(i * 7);
  const struct {
    const char* name;
    QByteArray bytes;
  } refused[] = {
      {"f_layers.tif", WithTiffTag(Read(adobeTif), 37724, layers)},
      {"g_grey_background.png", GimpPng(rgb.width(), PNG_COLOR_TYPE_GRAY_ALPHA, greyAlphaRows, {}, background)},
      {"i_exif.png", WithPngChunks(plainPng, PngChunk("eXIf", test::JpegWithExif(EncodeJpeg(picture), 6).mid(12, 40)))},
      {"j_private.png", WithPngChunks(plainPng, PngChunk("prVt", "studio data"))},
  };
  QStringList paths;
  for (const auto& r : refused) paths << Put(r.name, r.bytes);
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray before = Read(path);
    ASSERT_FALSE(QImage(path).isNull());
    QString error;
    TurnRefusal why = TurnRefusal::None;
    EXPECT_FALSE(RotatePictureFile(path, 90, error, nullptr, &why));
    EXPECT_EQ(why, TurnRefusal::DataDropped);
    EXPECT_EQ(Read(path), before);
  }
  FileBrowserModel model(true);
  model.SetFolder(folder);
  WaitFill(model);
  const int row = model.RowOf(folder + "/f_layers.tif");
  ASSERT_GE(row, 0);
  EXPECT_FALSE(model.RotateFile(row, RotateKind::Cw90));
  ASSERT_EQ(prompts.messages.size(), 1u);
  // The refusal names what the file holds.
  EXPECT_EQ(prompts.messages[0].text,
            kMsgRotateFailed + ".\r\n" +
                TurnRefusalText(TurnRefusal::DataDropped, {QStringLiteral("слои и данные Photoshop")}));
  EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("слои и данные Photoshop")));
  EXPECT_TRUE(TurnRefusalText(TurnRefusal::DataDropped).contains(QStringLiteral("Файл оставлен как был")));
}

// A link named as a picture that leads to a pipe holds neither the browser's
// fill nor its closing: it is no file to show, and no reader waits on it.
TEST_F(FileBrowserTest, ALinkToAPipeHoldsNeitherTheFillNorTheClosing) {
  Copy("rocket.jpg", "a.jpg");
  const QString pipe = TempPath("pipe");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(pipe, folder + "/b.png"));
  {
    FileBrowser browser(true);
    browser.resize(300, 700);
    browser.show();
    browser.SetFolder(folder);
    WaitFill(browser.Model());
    ASSERT_EQ(browser.Model().Count(), 1);
    EXPECT_EQ(QFileInfo(browser.Model().PathAt(0)).fileName(), "a.jpg");
    browser.Model().Refresh();  // a batch still running when the window goes
    browser.close();
  }
  // A writer that will not wait finds no reader holding the pipe.
  const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(errno, ENXIO);
  if (fd >= 0) ::close(fd);
}

TEST_F(FileBrowserTest, DeleteAsksAndKeepsTheThumbnailWhenItFails) {
  const QString a = Copy("rocket.jpg", "a.jpg");
  const QString b = Copy("rocket.jpg", "b.jpg");
  FileBrowserModel model(true);
  model.SetFolder(folder);
  WaitFill(model);

  prompts.messageAnswers = {MsgResult::No};
  EXPECT_FALSE(model.DeleteFile(0));
  EXPECT_TRUE(QFile::exists(a));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kAskDeletePhoto);
  EXPECT_EQ(prompts.messages[0].flags.buttons, MsgButtons::YesNo);
  EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Question);

  prompts.messageAnswers = {MsgResult::Yes};
  EXPECT_TRUE(model.DeleteFile(0));
  EXPECT_FALSE(QFile::exists(a));
  ASSERT_EQ(model.Count(), 1);
  EXPECT_EQ(model.PathAt(0), b);

  // Gone behind our back: the delete fails, the user is told, the row stays.
  QFile::remove(b);
  prompts.messages.clear();
  prompts.messageAnswers = {MsgResult::Yes};
  EXPECT_FALSE(model.DeleteFile(0));
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[1].text, kMsgDeleteFailed + ":\r\n" + b);
  EXPECT_EQ(model.Count(), 1);
}

// A folder restored at start (or set from outside) is what the box names and
// the tree shows selected, whether or not it lies under the tree's root.
TEST_F(FileBrowserTest, TheBoxAndTheTreeShowTheFolderInUse) {
  ASSERT_TRUE(QDir(folder).mkpath("Клиенты/Иванов"));
  const QString deep = folder + "/Клиенты/Иванов";
  FileBrowser browser(true);
  browser.resize(300, 700);
  browser.show();
  auto* box = browser.findChild<QComboBox*>("ComboBoxFolders");
  auto* tree = browser.findChild<QTreeView*>("ShellTreeView");
  ASSERT_TRUE(box && tree);
  auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_TRUE(folders);

  for (const QString& shown : {deep, folder}) {
    browser.SetFolder(shown);
    WaitFill(browser.Model());
    EXPECT_EQ(browser.Folder(), shown);
    EXPECT_EQ(box->currentText(), QDir::toNativeSeparators(shown));
    EXPECT_EQ(folders->filePath(tree->currentIndex()), shown);
  }
  // A place of the box is named by its caption.
  browser.SetFolder(QDir::homePath());
  EXPECT_EQ(box->currentText(), QStringLiteral("Домашняя папка"));
}

// The tree as the user sees it: whether `parent` shows a sub-folder `name`.
bool TreeShows(QTreeView* tree, const QString& parent, const QString& name) {
  auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
  if (!folders) return false;
  const QModelIndex at = folders->index(parent);
  for (int row = 0; row < folders->rowCount(at); ++row)
    if (folders->fileName(folders->index(row, 0, at)) == name) return true;
  return false;
}

// A browser on screen rooted at `root`, showing `shown` with its
// thumbnails in, and its tree.
struct ShownBrowser {
  ShownBrowser(const QString& root, const QString& shown) {
    browser.resize(300, 700);
    browser.show();
    tree = browser.findChild<QTreeView*>("ShellTreeView");
    browser.SetRootFolder(root);
    browser.SetFolder(shown);
  }
  QModelIndex Index(const QString& path) const { return qobject_cast<QFileSystemModel*>(tree->model())->index(path); }
  FileBrowser browser{true};
  QTreeView* tree = nullptr;
};

QString TreePath(QTreeView* tree, const QModelIndex& index) {
  auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
  return folders ? folders->filePath(index) : QString();
}

// "Обновить папку" reads the tree from the disk again: a folder made in a
// closed folder that the tree had already read shows once it is opened,
// while the open folders, the folder in use and the chosen photo stay.
TEST_F(FileBrowserTest, RefreshReadsTheTreeAgainKeepingWhatIsOpenAndChosen) {
  ASSERT_TRUE(QDir(folder).mkpath("A/a1"));
  ASSERT_TRUE(QDir(folder).mkpath("B/b1"));
  const QString a = folder + "/A", b = folder + "/B";
  const QString chosen = QDir(a).filePath("1.jpg");
  ASSERT_TRUE(QFile::copy(test::TestPicture("rocket.jpg"), chosen));
  ShownBrowser shown(folder, a);
  FileBrowser& browser = shown.browser;
  QTreeView* tree = shown.tree;
  WaitFill(browser.Model());
  browser.SelectFile(chosen);
  tree->expand(shown.Index(a));
  tree->expand(shown.Index(b));
  EXPECT_TRUE(QTest::qWaitFor([&] { return TreeShows(tree, b, "b1"); }, test::kHangMs));
  tree->collapse(shown.Index(b));  // read, closed, no longer watched

  ASSERT_TRUE(QDir(b).mkdir("made"));
  ASSERT_TRUE(QFile::copy(test::TestPicture("rocket.jpg"), QDir(a).filePath("2.jpg")));
  browser.findChild<QAction*>("ItemPhotoF5")->trigger();

  tree->expand(shown.Index(b));
  EXPECT_TRUE(QTest::qWaitFor([&] { return TreeShows(tree, b, "made"); }, test::kHangMs));
  EXPECT_TRUE(TreeShows(tree, b, "b1"));
  EXPECT_EQ(TreePath(tree, tree->rootIndex()), folder);
  EXPECT_TRUE(tree->isExpanded(shown.Index(a)));
  EXPECT_EQ(TreePath(tree, tree->currentIndex()), a);
  EXPECT_EQ(browser.Folder(), a);
  EXPECT_EQ(browser.Model().Count(), 2);
  EXPECT_EQ(browser.SelectedFile(), chosen);
}

// The folder shown and the open folders are watched: new sub-folders and
// photos show by themselves, a burst of files at once, and a folder that
// disappears hands over to the folder that held it.
TEST_F(FileBrowserTest, WatchedFoldersShowWhatIsMadeAndLetGoOfWhatIsGone) {
  ASSERT_TRUE(QDir(folder).mkpath("A"));
  const QString a = folder + "/A";
  ShownBrowser shown(folder, a);
  FileBrowser& browser = shown.browser;
  QTreeView* tree = shown.tree;
  WaitFill(browser.Model());
  tree->expand(shown.Index(a));
  QApplication::processEvents();

  ASSERT_TRUE(QDir(a).mkdir("Sub"));
  ASSERT_TRUE(QDir(folder).mkdir("Beside"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return TreeShows(tree, a, "Sub") && TreeShows(tree, folder, "Beside"); }, test::kHangMs));
  EXPECT_EQ(TreePath(tree, tree->currentIndex()), a) << "the folder in use stays chosen";

  // The camera program drops photos one after another.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(QFile::copy(test::TestPicture("rocket.jpg"), QDir(a).filePath(QString("IMG_%1.jpg").arg(i))));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return browser.Model().Count() == 5 && !browser.Model().Loading(); }, test::kHangMs));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(browser.Model().ThumbnailAt(i).isNull());
  browser.SelectFile(QDir(a).filePath("IMG_3.jpg"));
  ASSERT_TRUE(QFile::remove(QDir(a).filePath("IMG_0.jpg")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return browser.Model().Count() == 4; }, test::kHangMs));
  EXPECT_EQ(browser.SelectedFile(), QDir(a).filePath("IMG_3.jpg")) << "the choice survives the others";

  // The folder in use is deleted from outside.
  ASSERT_TRUE(QDir(a).removeRecursively());
  EXPECT_TRUE(QTest::qWaitFor([&] { return browser.Folder() == folder; }, test::kHangMs));
  EXPECT_EQ(browser.Model().Count(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !TreeShows(tree, folder, "A") && TreeShows(tree, folder, "Beside"); },
                              test::kHangMs));
}

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The menu's turn runs beside the window: while it is held on its thread
// the window handles events and paints under the hourglass, and a second
// turn of the same file asked meanwhile waits for the first, so the file
// ends turned twice, whole.
TEST_F(FileBrowserTest, MenuTurnsRunOffTheWindowOneAfterAnother) {
  test::ScopedBusyCursor busy;
  const QImage picture = Pattern(40, 30);
  const QString path = Put("p.png", picture_bytes::Encode(picture, "png"));
  FileBrowser browser(true);
  browser.resize(300, 700);
  browser.show();
  browser.SetRootFolder(folder);
  WaitFill(browser.Model());
  ASSERT_EQ(browser.Model().Count(), 1);
  browser.SelectFile(path);
  std::counting_semaphore<8> entered(0), go(0);
  QStringList gated;
  browser.Model().SetTurnGate([&](const QString& file) {
    gated << file;
    entered.release();
    EXPECT_TRUE(go.try_acquire_for(std::chrono::milliseconds(test::kHangMs)));
  });
  QStringList finished;
  QObject::connect(&browser.Model(), &FileBrowserModel::TurnFinished,
                   [&](const QString& file, bool turned) { finished << file + (turned ? "" : " failed"); });
  auto* rotate = browser.findChild<QAction*>("ItemRotatePhoto3");
  ASSERT_TRUE(rotate);
  rotate->trigger();
  ASSERT_TRUE(entered.try_acquire_for(std::chrono::milliseconds(test::kHangMs))) << "the turn never started";
  EXPECT_TRUE(browser.Model().Turning());
  EXPECT_EQ(busy.depth, 1);

  // Held on its thread, the turn leaves the window its events and paints.
  auto* view = browser.findChild<QListView*>("ImageBrowser");
  ASSERT_TRUE(view);
  PaintCounter paints;
  view->viewport()->installEventFilter(&paints);
  bool posted = false;
  QTimer::singleShot(0, &browser, [&] { posted = true; });
  view->viewport()->update();
  EXPECT_TRUE(QTest::qWaitFor([&] { return posted && paints.count > 0; }, test::kHangMs));
  EXPECT_TRUE(finished.isEmpty());

  rotate->trigger();  // the same file again, while the first turn runs
  go.release(2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, test::kHangMs));
  EXPECT_EQ(finished, QStringList({path, path}));
  EXPECT_EQ(gated, QStringList({path, path}));
  EXPECT_FALSE(browser.Model().Turning());
  EXPECT_EQ(busy.depth, 0);
  EXPECT_TRUE(prompts.messages.empty());
  QImage turned = QImage(path).convertToFormat(QImage::Format_RGB32);
  turned.setColorSpace(QColorSpace());
  EXPECT_EQ(turned, picture.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(180)));
}

// After a turn, the turned picture's thumbnail is read by the loader's
// workers as the fill reads it, never on the window's thread (an 8000 x
// 6000 PNG froze the window for seconds): held on its worker, the window
// goes on with the old thumbnail, and the turned one arrives when the
// worker lets go.
TEST_F(FileBrowserTest, ATurnedPicturesThumbnailIsReadOffTheWindow) {
  const QString path = Put("p.png", picture_bytes::Encode(Pattern(40, 30), "png"));
  FileBrowser browser(true);
  browser.resize(300, 700);
  browser.show();
  browser.SetRootFolder(folder);
  WaitFill(browser.Model());
  ASSERT_EQ(browser.Model().Count(), 1);
  ASSERT_EQ(browser.Model().ThumbnailAt(0).size(), QSize(40, 30));
  std::counting_semaphore<8> entered(0), go(0);
  std::atomic<bool> onWindowThread = false;
  QThread* const window = QThread::currentThread();
  browser.Model().Loader().SetLoadGate([&](const QString&) {
    if (QThread::currentThread() == window) onWindowThread = true;
    entered.release();
    EXPECT_TRUE(go.try_acquire_for(std::chrono::milliseconds(test::kHangMs)));
  });
  bool reported = false;
  QObject::connect(&browser.Model(), &FileBrowserModel::TurnFinished, [&](const QString&, bool turned) {
    EXPECT_TRUE(turned);
    reported = true;
  });
  browser.Model().StartRotate(0, RotateKind::Cw90);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reported; }, test::kHangMs));
  EXPECT_EQ(browser.Model().ThumbnailAt(0).size(), QSize(40, 30));  // the old one meanwhile
  ASSERT_TRUE(entered.try_acquire_for(std::chrono::milliseconds(test::kHangMs)))
      << "the turned picture was not asked of the loader";
  bool posted = false;
  QTimer::singleShot(0, &browser, [&] { posted = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return posted; }, test::kHangMs));
  EXPECT_EQ(browser.Model().ThumbnailAt(0).size(), QSize(40, 30));
  go.release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return browser.Model().ThumbnailAt(0).size() == QSize(30, 40); }, test::kHangMs));
  EXPECT_FALSE(onWindowThread);
  EXPECT_TRUE(prompts.messages.empty());
}

// Turns still waiting when the browser closes are made before it goes,
// under the hourglass, and one that fails is told: none is dropped without
// a word.
TEST_F(FileBrowserTest, TurnsStillWaitingWhenTheBrowserClosesAreMadeOrTold) {
  test::ScopedBusyCursor busy;
  const QImage picture = Pattern(40, 30);
  const QString path = Put("p.png", picture_bytes::Encode(picture, "png"));
  const QString damaged = Put("q.png", "not a picture");
  std::counting_semaphore<8> entered(0), go(0);
  QStringList gated;
  std::vector<int> closingDepths;  // the hourglass at each turn made at the close
  QThread* const window = QThread::currentThread();
  QStringList finished;
  {
    FileBrowser browser(true);
    browser.SetRootFolder(folder);
    WaitFill(browser.Model());
    ASSERT_EQ(browser.Model().Count(), 2);
    browser.Model().SetTurnGate([&](const QString& file) {
      gated << file;
      if (QThread::currentThread() == window) closingDepths.push_back(busy.depth);
      entered.release();
      EXPECT_TRUE(go.try_acquire_for(std::chrono::milliseconds(test::kHangMs)));
    });
    QObject::connect(&browser.Model(), &FileBrowserModel::TurnFinished,
                     [&](const QString& file, bool turned) { finished << file + (turned ? "" : " failed"); });
    browser.Model().StartRotate(browser.Model().RowOf(path), RotateKind::Cw90);
    ASSERT_TRUE(entered.try_acquire_for(std::chrono::milliseconds(test::kHangMs))) << "the turn never started";
    browser.Model().StartRotate(browser.Model().RowOf(path), RotateKind::Cw90);
    browser.Model().StartRotate(browser.Model().RowOf(damaged), RotateKind::Cw90);
    go.release(3);
  }  // closed with the first turn running and two waiting
  EXPECT_EQ(gated, QStringList({path, path, damaged}));
  EXPECT_EQ(finished, QStringList({path, path, damaged + " failed"}));
  ASSERT_EQ(closingDepths.size(), 2u);
  for (const int depth : closingDepths) EXPECT_GE(depth, 1);
  EXPECT_EQ(busy.depth, 0);
  QImage turned = QImage(path).convertToFormat(QImage::Format_RGB32);
  turned.setColorSpace(QColorSpace());
  EXPECT_EQ(turned, picture.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(180)));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgRotateFailed)) << prompts.messages[0].text.toStdString();
}

TEST_F(FileBrowserTest, PanelMenuOpenFolderAndDrag) {
  test::ScopedDesktop desktop;
  Copy("rocket.jpg", "r.jpg");
  FileBrowser browser(true);
  browser.resize(300, 700);
  browser.show();
  browser.SetRootFolder(folder);
  WaitFill(browser.Model());
  ASSERT_EQ(browser.Model().Count(), 1);

  QMenu* menu = browser.PopupViewerMenu();
  auto* rotate = browser.findChild<QAction*>("ItemRotatePhoto3");
  auto* del = browser.findChild<QAction*>("ItemDelPhoto");
  auto* open = browser.findChild<QAction*>("ItemPhotoFolder");
  ASSERT_TRUE(rotate && del && open);
  emit menu->aboutToShow();
  EXPECT_FALSE(rotate->isEnabled());
  EXPECT_FALSE(del->isEnabled());
  browser.SelectFile(browser.Model().PathAt(0));
  emit menu->aboutToShow();
  EXPECT_TRUE(rotate->isEnabled());
  EXPECT_TRUE(del->isEnabled());
  open->trigger();
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(folder));

  auto* view = browser.findChild<QListView*>("ImageBrowser");
  ASSERT_TRUE(view);
  QApplication::processEvents();
  const QPoint at = view->visualRect(browser.Model().index(0)).center();
  QStringList dragged, opened;
  browser.SetDragStarter([&](const QString& path) { dragged << path; });
  QObject::connect(&browser, &FileBrowser::OpenFileRequested, [&](const QString& path) { opened << path; });
  const auto mouse = [view](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, view->viewport()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
  };
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(QEvent::MouseMove, at + QPoint(3, -3), Qt::LeftButton);
  EXPECT_TRUE(dragged.isEmpty());  // 3 pixels are not a drag yet
  mouse(QEvent::MouseMove, at + QPoint(0, 4), Qt::LeftButton);
  EXPECT_EQ(dragged, QStringList{browser.Model().PathAt(0)});
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);

  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  mouse(QEvent::MouseMove, at + QPoint(10, 10), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_EQ(opened, QStringList{browser.Model().PathAt(0)});
  EXPECT_EQ(dragged.size(), 1);  // a double click arms no drag
}

// "Открыть папку" on a desktop whose opener finds no program for folders:
// the folder goes to the real opener as one argument, and one message says
// where the folder is.
TEST_F(FileBrowserTest, OpenFolderTellsWhereTheFolderIsWhenNoProgramOpensIt) {
  test::OpenerOnPath opener(TempPath("bin"));
  opener.ExitWith("3");
  ScopedPrompts prompts;
  FileBrowser browser(true);
  browser.show();
  browser.SetRootFolder(folder);
  WaitFill(browser.Model());
  auto* open = browser.findChild<QAction*>("ItemPhotoFolder");
  ASSERT_TRUE(open);
  open->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.empty(); }, test::kHangMs)) << "nothing told";
  ASSERT_EQ(prompts.messages.size(), 1u);
  const QString text = prompts.messages[0].text;
  EXPECT_TRUE(text.startsWith(kMsgFolderNotOpened)) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\n" + QDir::toNativeSeparators(folder))) << text.toStdString();
  EXPECT_EQ(opener.Arguments(), folder + "\n");
}

// Big photos are decoded off the GUI thread: listing returns at once and the
// thumbnails arrive through the event loop (the benchmark measures the gaps).
TEST_F(FileBrowserTest, BigPhotosAreDecodedOffTheGuiThread) {
  QImage big(6000, 4000, QImage::Format_RGB32);
  big.fill(QColor(120, 130, 140));
  {
    QPainter p(&big);
    p.drawImage(QRect(1000, 0, 4000, 4000), QImage(test::TestPicture("astronaut.png")));
  }
  const QByteArray jpeg = EncodeJpeg(big, 85);
  for (int i = 0; i < 16; ++i) Put(QStringLiteral("big%1.jpg").arg(i, 2, 10, QChar('0')), jpeg);

  FileBrowser browser(true);
  browser.resize(300, 700);
  browser.show();
  browser.SetRootFolder(folder);
  EXPECT_TRUE(browser.Model().Loading());  // nothing was decoded on this thread
  EXPECT_EQ(browser.Model().Count(), 16);
  EXPECT_TRUE(browser.Model().ThumbnailAt(0).isNull());
  WaitFill(browser.Model());
  EXPECT_EQ(browser.Model().Count(), 16);
  EXPECT_FALSE(browser.Model().ThumbnailAt(15).isNull());
}

}  // namespace
}  // namespace idsnap
