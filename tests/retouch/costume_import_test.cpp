/*
 * Checks importing a picture as a costume into a clothes folder. Import trims the picture to 16
 * rows above its first opaque row. It writes the alpha as a scrambled grey JPEG part1, the picture
 * as a scrambled part2, and a thumbnail at a tenth of the size, all three under one unused base
 * name. An opaque source needs a ".jpeg" companion mask, whose bytes are copied as they are. Any
 * failure leaves no files behind. The file also checks the loader's transparency report, including
 * a hand-built PSD, and the rules for new group names.
 */
#include "retouch/costume_import.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "costume_support.h"
#include "imaging/picture_files.h"
#include "retouch/costume_files.h"
#include "test_support.h"

namespace idsnap::retouch {
namespace {

QByteArray ReadAll(const QString& fileName) {
  QFile f(fileName);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

QByteArray Unscrambled(const QString& fileName) {
  QByteArray bytes = ReadAll(fileName);
  // Scrambling the stored bytes once more undoes the scrambling and gives the plain content.
  ScrambleCostumeHead(bytes);
  return bytes;
}

// A costume picture: transparent above `firstRow`, then opaque blue.
QImage CostumePicture(int width, int height, int firstRow) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(0x00000000u);
  for (int y = firstRow; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xFF2040C0u);
  return image;
}

// A Photoshop file of RGB with the merged picture's transparency channel
// (marked by a negative layer count), uncompressed.
QByteArray PsdWithTransparency(int width, int height) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::BigEndian);
  // Signature, version 1 and six reserved bytes, then 4 channels, height, width, depth 8 and
  // colour mode 3, which is RGB.
  out.writeRawData("8BPS", 4);
  out << quint16(1);
  out.writeRawData("\0\0\0\0\0\0", 6);
  out << quint16(4) << quint32(height) << quint32(width) << quint16(8) << quint16(3);
  out << quint32(0) << quint32(0);                // colour data, resources
  // The layer and mask section is 6 bytes long: a layer info length of 2, then a layer count of
  // −1.
  out << quint32(6) << quint32(2) << qint16(-1);  // layer section: count −1
  out << quint16(0);                              // raw planes
  for (int c = 0; c < 4; ++c)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Channels are stored one after another, with the fourth channel, alpha, at 0 for rows
        // 0–29 and at 255 below.
        const quint8 values[4] = {200, 100, 50, quint8(y < 30 ? 0 : 255)};
        out << values[c];
      }
  return bytes;
}

class CostumeImportTest : public test::TempDirTest {
 protected:
  QString Source(const QString& name, const QImage& image) {
    const QString path = TempPath("src/" + name);
    QDir().mkpath(TempPath("src"));
    image.save(path);
    return path;
  }
  QString Folder() const { return TempPath("appdata/Clothes/G"); }
};

TEST_F(CostumeImportTest, TrimsToSixteenRowsAboveTheFirstOpaqueRowAndWritesGreyJpegParts) {
  const QString src = Source("suit.png", CostumePicture(1000, 1500, 40));
  QDir().mkpath(Folder());
  const CostumeImportResult result = ImportCostume({src, Folder(), "suit"});
  ASSERT_EQ(result.outcome, CostumeImportOutcome::Imported);
  EXPECT_EQ(result.thumbnail, Folder() + "/suit.png");

  const QByteArray part1 = Unscrambled(Folder() + "/suit.part1");
  ASSERT_TRUE(part1.startsWith("\xFF\xD8"));
  QImage grey;
  ASSERT_TRUE(grey.loadFromData(part1, "JPEG"));
  // The first opaque row is 40, so the picture starts 16 rows above it at row 24, leaving 1500 −
  // 24 = 1476 rows.
  EXPECT_EQ(grey.size(), QSize(1000, 1476));
  EXPECT_TRUE(grey.isGrayscale());
  // JPEG is lossy, so the grey values are checked against margins instead of exact values.
  EXPECT_LT(qGray(grey.pixel(500, 10)), 8);             // above the costume: transparent
  EXPECT_GT(qGray(grey.pixel(500, 100)), 247);          // the costume: opaque
  EXPECT_NE(ReadAll(Folder() + "/suit.part1"), part1);  // stored scrambled

  const Bitmap32 costume = LoadCostume(result.thumbnail);
  ASSERT_EQ(costume.Width(), 1000);
  EXPECT_EQ(costume.Height(), 1476);
  EXPECT_GT(costume.Pixel(500, 100) >> 24, 247u);
  // The thumbnail is a tenth of the trimmed size: 1000 / 10 = 100 and 1476 / 10 = 147.6, cut down
  // to 147.
  EXPECT_EQ(QImage(result.thumbnail).size(), QSize(100, 147));
}

TEST_F(CostumeImportTest, AFirstOpaqueRowWithinSixteenKeepsTheFullHeight) {
  // The first opaque row is 16, and 16 − 16 = 0, so nothing is trimmed and all 150 rows stay.
  const QString src = Source("blouse.png", CostumePicture(200, 150, 16));
  QDir().mkpath(Folder());
  ASSERT_EQ(ImportCostume({src, Folder(), "blouse"}).outcome, CostumeImportOutcome::Imported);
  EXPECT_EQ(LoadCostume(Folder() + "/blouse.png").Height(), 150);
  EXPECT_EQ(QImage(Folder() + "/blouse.png").size(), QSize(20, 15));
}

TEST_F(CostumeImportTest, OneBaseFreeForAllThreeFilesNothingOverwritten) {
  QDir().mkpath(Folder());
  QFile taken(Folder() + "/001.png");
  taken.open(QIODevice::WriteOnly);
  taken.write("mine");
  taken.close();
  const QString src = Source("a.png", CostumePicture(100, 100, 0));
  // Only 001.png is taken, yet the whole base moves to 001_0 so that the three files keep one
  // base.
  EXPECT_EQ(UniqueCostumeBase(Folder(), "001"), "001_0");
  ASSERT_EQ(ImportCostume({src, Folder(), "001"}).outcome, CostumeImportOutcome::Imported);
  for (const char* ext : {".png", ".part1", ".part2"}) EXPECT_TRUE(QFileInfo::exists(Folder() + "/001_0" + ext)) << ext;
  EXPECT_FALSE(QFileInfo::exists(Folder() + "/001.part1"));
  EXPECT_EQ(ReadAll(Folder() + "/001.png"), "mine");
}

TEST_F(CostumeImportTest, WithoutTransparencyTheCompanionMakesScrambledByteCopies) {
  QImage opaque(60, 40, QImage::Format_RGB32);
  opaque.fill(0xFF40A040u);
  const QString src = Source("plain.png", opaque);
  QDir().mkpath(Folder());
  // A fully opaque source without a companion mask is refused before anything is written.
  EXPECT_EQ(ImportCostume({src, Folder(), "plain"}).outcome, CostumeImportOutcome::Failed);
  EXPECT_TRUE(QDir(Folder()).isEmpty());

  QImage mask(60, 40, QImage::Format_RGB32);
  mask.fill(0xFFFFFFFFu);
  // The companion is the source path with ".jpeg" appended; all white means fully opaque.
  mask.save(src + ".jpeg", "JPEG");
  ASSERT_EQ(ImportCostume({src, Folder(), "plain"}).outcome, CostumeImportOutcome::Imported);
  // With a companion, the parts are byte copies that are only scrambled, not re-encoded.
  EXPECT_EQ(Unscrambled(Folder() + "/plain.part2"), ReadAll(src));
  EXPECT_EQ(Unscrambled(Folder() + "/plain.part1"), ReadAll(src + ".jpeg"));
  EXPECT_EQ(LoadCostume(Folder() + "/plain.png").Width(), 60);
}

TEST_F(CostumeImportTest, AFailingWriteLeavesNoPartOfItsCostume) {
  const QString src = Source("x.png", CostumePicture(80, 80, 0));
  QDir().mkpath(Folder());
  // A folder where the thumbnail goes makes its write fail after the parts.
  const CostumeImportResult result =
      ImportCostume({src, Folder(), "x"}, [&](const Bitmap32&) { QDir().mkpath(Folder() + "/x.png"); });
  EXPECT_EQ(result.outcome, CostumeImportOutcome::Failed);
  // The parts already written are removed again when the thumbnail fails.
  EXPECT_FALSE(QFileInfo::exists(Folder() + "/x.part1"));
  EXPECT_FALSE(QFileInfo::exists(Folder() + "/x.part2"));
}

TEST_F(CostumeImportTest, BadPicturesFailWithoutFiles) {
  QDir().mkpath(Folder());
  QDir().mkpath(TempPath("src"));
  const QByteArray png = test::PngBytes(CostumePicture(40, 40, 0));
  // Empty, truncated, non-picture and truncated PSD sources, all with the same base "bad".
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"empty.png", QByteArray()},
      {"cut.png", png.left(png.size() / 2)},
      {"text.png", QByteArray("not a picture")},
      {"cut.psd", PsdWithTransparency(50, 60).left(200)},
  };
  for (const auto& [name, bytes] : cases) {
    QFile f(TempPath("src/") + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    EXPECT_EQ(ImportCostume({f.fileName(), Folder(), "bad"}).outcome, CostumeImportOutcome::Failed) << name;
  }
  // None of the failed imports left a file.
  EXPECT_TRUE(QDir(Folder()).isEmpty());
}

TEST_F(CostumeImportTest, APsdWithTransparencyImports) {
  QDir().mkpath(TempPath("src"));
  QFile f(TempPath("src/coat.psd"));
  f.open(QIODevice::WriteOnly);
  f.write(PsdWithTransparency(50, 60));
  f.close();
  PictureLoadRequest request;
  request.source = f.fileName();
  // The PSD merged picture counts as transparent because of its fourth channel.
  EXPECT_TRUE(LoadPictureToBitmap32(request).hasAlpha);
  QDir().mkpath(Folder());
  ASSERT_EQ(ImportCostume({f.fileName(), Folder(), "coat"}).outcome, CostumeImportOutcome::Imported);
  const Bitmap32 costume = LoadCostume(Folder() + "/coat.png");
  ASSERT_EQ(costume.Width(), 50);
  // The first opaque row is 30, so the picture is kept from row 14: 60 − 14 = 46 rows.
  EXPECT_EQ(costume.Height(), 60 - 30 + 16);
  // Row 2 of the result is source row 16, which is still transparent.
  EXPECT_LT(costume.Pixel(25, 2) >> 24, 8u);
}

TEST(PictureTransparency, TheLoaderReportsWhatTheFileCarries) {
  auto report = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    PictureLoadRequest request;
    request.source = bytes;
    return LoadPictureToBitmap32(request).hasAlpha;
  };
  QImage argb(4, 4, QImage::Format_ARGB32);
  argb.fill(0x80FF0000u);
  QImage rgb(4, 4, QImage::Format_RGB32);
  rgb.fill(0xFFFF0000u);
  QImage grey(4, 4, QImage::Format_Grayscale8);
  grey.fill(10);
  // Only the PNG saved with an alpha channel reports transparency; greyscale and JPEG do not.
  EXPECT_TRUE(report(argb, "PNG"));
  EXPECT_FALSE(report(rgb, "PNG"));
  EXPECT_FALSE(report(grey, "PNG"));
  EXPECT_FALSE(report(rgb, "JPEG"));
}

TEST(CostumeGroupName, RefusesDotsControlsLongAndListedNames) {
  const QStringList listed = {"Мужская штатская"};
  EXPECT_EQ(CheckCostumeGroupName("Форма", listed), GroupNameCheck::Ok);
  // Names are compared without regard to case, and an empty name also counts as existing.
  EXPECT_EQ(CheckCostumeGroupName("мужская ШТАТСКАЯ", listed), GroupNameCheck::Exists);
  EXPECT_EQ(CheckCostumeGroupName("", listed), GroupNameCheck::Exists);
  // U+0416 takes two bytes in UTF-8, so 128 of them make 256 bytes, while 127 plus "a" make 255,
  // which is still allowed.
  for (const QString& bad : {QString(".."), QString("..."), QString("."), QString("a\u0001b"),
                             QString(128, QChar(0x0416))})  // 256 bytes in UTF-8
    EXPECT_EQ(CheckCostumeGroupName(bad, listed), GroupNameCheck::Invalid) << bad.toStdString();
  EXPECT_EQ(CheckCostumeGroupName(QString(127, QChar(0x0416)) + "a", listed), GroupNameCheck::Ok);
}

}  // namespace
}  // namespace idsnap::retouch
