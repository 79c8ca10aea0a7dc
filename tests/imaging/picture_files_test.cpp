// Picture loading and saving: error texts, content over extension, alpha,
// scaled and EXIF-oriented JPEG, every loader family, hostile headers,
// resolution written by the saver.
#include "imaging/picture_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <QtEndian>
#include <functional>
#include <map>

#include "fakes.h"
#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "foundation/process_launcher.h"
#include "imaging/exif_orientation.h"
#include "imaging/metafile/metafile_render.h"
#include "imaging/thumbnail_loader.h"
#include "imaging/tone_ops.h"
#include "peak_memory.h"
#include "test_support.h"

namespace idsnap {
namespace {

using picture_bytes::AnimatedWebp;
using picture_bytes::Bytes;
using picture_bytes::Dicom;
using picture_bytes::Emf;
using picture_bytes::Gif;
using picture_bytes::kBlue;
using picture_bytes::kGreen;
using picture_bytes::kRed;
using picture_bytes::kWhite;
using picture_bytes::Psd;
using picture_bytes::Quadrants;
using picture_bytes::Wmf;
using test::TempDirTest;
using test::TestPicture;

// --- byte builders -----------------------------------------------------------

QByteArray Dng() { return picture_bytes::Dng(64, 48); }

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Qt's writer, which must take the picture.
QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray out = picture_bytes::Encode(image, format, quality);
  EXPECT_FALSE(out.isEmpty()) << format;
  return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// Colour near each corner, inset so JPEG ringing and resampling stay out.
struct Corners {
  uint32_t tl, tr, bl, br;
};
Corners CornersOf(const Bitmap32& b) {
  const int ix = std::max(1, b.Width() / 8), iy = std::max(1, b.Height() / 8);
  return {b.Pixel(ix, iy), b.Pixel(b.Width() - 1 - ix, iy), b.Pixel(ix, b.Height() - 1 - iy),
          b.Pixel(b.Width() - 1 - ix, b.Height() - 1 - iy)};
}

// A 4 x 2 RLE8 BMP of two colours; `rows` of its two rows are coded, then
// the end-of-bitmap code when `ended`.
QByteArray RleBmp(int rows, bool ended) {
  Bytes rle;
  if (rows > 0) rle.U8(4).U8(1).U8(0).U8(0);
  if (rows > 1) rle.U8(4).U8(0).U8(0).U8(0);
  if (ended) rle.U8(0).U8(1);
  Bytes b;
  b.Str("BM").U32(uint32_t(14 + 40 + 8 + rle.d.size())).U32(0).U32(14 + 40 + 8);
  b.U32(40).U32(4).U32(2).U16(1).U16(8).U32(1).U32(uint32_t(rle.d.size())).U32(2835).U32(2835).U32(2).U32(0);
  b.U32(0x00FF0000).U32(0x000000FF);
  return b.d + rle.d;
}

uint32_t Luma(uint32_t c) { return (RedOf(c) * 61 + GreenOf(c) * 174 + BlueOf(c) * 21) >> 8; }

uint32_t Crc32(const QByteArray& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : data) {
    crc ^= uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

size_t PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return size_t(usage.ru_maxrss);
}

// A failed load hands back no picture, in blend mode.
void ExpectNoPicture(const PictureLoadResult& r) {
  EXPECT_FALSE(r.Ok());
  EXPECT_TRUE(r.bitmap.Empty());
  EXPECT_EQ(r.bitmap.DrawMode, dmBlend);
}

class PictureFilesTest : public TempDirTest {
 protected:
  // The metafile helpers lie in the built program folder, not beside the
  // test program.
  void SetUp() override {
    TempDirTest::SetUp();
    SetMetafileHelperFolder(IDSNAP_BUILT_PROGRAM_DIR);
  }
  void TearDown() override {
    SetMetafileHelperFolder(QString());
    TempDirTest::TearDown();
  }
  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = TempPath(name);
    WriteFile(path, bytes);
    return path;
  }
  static Bitmap32 Load(const PictureLoadRequest& request) {
    PictureLoadResult r = LoadPictureToBitmap32(request);
    EXPECT_TRUE(r.Ok()) << r.error.toStdString();
    EXPECT_FALSE(r.bitmap.Empty());
    EXPECT_EQ(r.bitmap.DrawMode, dmBlend);
    return r.bitmap;
  }
  static Bitmap32 Load(const QString& path, int w = -1, int h = -1, bool autoRotate = true) {
    SCOPED_TRACE(path.toStdString());
    return Load({.source = path, .width = w, .height = h, .autoRotate = autoRotate});
  }
};

// --- errors ------------------------------------------------------------------

TEST_F(PictureFilesTest, MissingFileOrNoBytes) {
  for (const QString& path : {TempPath("absent.png"), TempRoot(), QString()}) {
    SCOPED_TRACE(path.toStdString());
    const PictureLoadResult r = LoadPictureToBitmap32({.source = path});
    ExpectNoPicture(r);
    EXPECT_EQ(r.error, "File not found");
  }
  const PictureLoadResult r = LoadPictureToBitmap32({.source = QByteArray()});
  ExpectNoPicture(r);
  EXPECT_EQ(r.error, "File not found");
}

// Bad content gives no picture, in blend mode, and the error text.
TEST_F(PictureFilesTest, BadContentFailsCleanly) {
  QByteArray random(4096, '\0');
  QRandomGenerator rng(7);
  for (auto& c : random) c = char(rng.bounded(256));
  const QByteArray dng = Dng();
  const Bitmap32 quads(Quadrants(24, 16));
  QByteArray bmp, pcx, dcx;
  for (auto [ext, bytes] : {std::pair{"bmp", &bmp}, {"pcx", &pcx}, {"dcx", &dcx}}) {
    ASSERT_TRUE(SaveBitmap32ToFile(quads, TempPath(QString("whole.%1").arg(ext)), -1));
    *bytes = ReadFile(TempPath(QString("whole.%1").arg(ext)));
  }
  struct Case {
    const char* name;
    QByteArray bytes;
    QString error;  // exact, or the prefix when it ends with ": "
  };
  const Case cases[] = {
      {"empty.png", QByteArray(), "Invalid image format"},
      {"empty.jpg", QByteArray(), "Invalid image format"},
      {"text.png", "this is not a picture at all", "Invalid image format"},
      {"truncated.jpg", ReadFile(TestPicture("truncated.jpg")), "LoadPictureToBitmap32: "},
      {"cut.png", Encode(Quadrants(64, 64), "png").left(80), "LoadPictureToBitmap32: "},
      {"random.cr2", random, "LoadPictureToBitmap32: "},
      {"cut.dng", dng.left(dng.size() - 3000), "LoadPictureToBitmap32: "},
      {"notjpeg.mask", Encode(Quadrants(8, 8), "png"), "Invalid image format"},
      {"garbage.emf", QByteArray(100, 'e'), "Invalid image format"},
      // Cut short: refused like a cut JPEG, not filled out with black.
      {"cut.bmp", bmp.left(bmp.size() - 40), "LoadPictureToBitmap32: Premature end of the BMP data"},
      {"cut_rle.bmp", RleBmp(1, false), "LoadPictureToBitmap32: Premature end of the BMP data"},
      {"cut.pcx", pcx.left(200), "LoadPictureToBitmap32: Premature end of the PCX data"},
      {"cut.dcx", dcx.left(dcx.size() - 900), "LoadPictureToBitmap32: Premature end of the PCX data"},
      // Rows of 2^31 - 1 pixels at 32 bits: stride × height is beyond 64 bits.
      {"overflowing.bmp",
       bmp.left(18) + QByteArray("\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F\x01\x00\x20\x00", 12) + bmp.mid(30),
       "LoadPictureToBitmap32: Premature end of the BMP data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureLoadResult r = LoadPictureToBitmap32({.source = Put(c.name, c.bytes)});
    ExpectNoPicture(r);
    if (c.error.endsWith(": ")) {
      EXPECT_TRUE(r.error.startsWith(c.error)) << r.error.toStdString();
      EXPECT_GT(r.error.size(), c.error.size()) << "the cause follows the prefix";
    } else {
      EXPECT_EQ(r.error, c.error);
    }
  }
}

// Headers declaring enormous pictures fail at once, without allocating them.
TEST_F(PictureFilesTest, EnormousDeclaredSizeFailsQuicklyWithBoundedMemory) {
  QByteArray png = Encode(Quadrants(16, 16), "png");
  {  // IHDR width and height, with the chunk's CRC made right again
    Bytes big;
    big.U32BE(100000).U32BE(100000);
    png.replace(16, 8, big.d);
    Bytes crc;
    crc.U32BE(Crc32(png.mid(12, 17)));
    png.replace(29, 4, crc.d);
  }
  QByteArray jpeg = Encode(Quadrants(16, 16), "jpeg", 90);
  {
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = jpeg[sof + 6] = jpeg[sof + 7] = jpeg[sof + 8] = char(0xFF);
  }
  ASSERT_TRUE(SaveBitmap32ToFile(Bitmap32(Quadrants(16, 16)), TempPath("small.j2k"), -1));
  QByteArray j2k = ReadFile(TempPath("small.j2k"));
  {
    Bytes big;
    big.U32BE(100000).U32BE(100000);
    j2k.replace(8, 8, big.d);   // Xsiz, Ysiz
    j2k.replace(24, 8, big.d);  // XTsiz, YTsiz: one tile
  }
  ASSERT_TRUE(SaveBitmap32ToFile(Bitmap32(Quadrants(16, 16)), TempPath("small.pcx"), -1));
  QByteArray pcx = ReadFile(TempPath("small.pcx"));
  pcx[8] = pcx[9] = pcx[10] = pcx[11] = char(0xFF);  // Xmax, Ymax 65535
  Bytes psd;
  psd.Str("8BPS")
      .U16BE(1)
      .Zeros(6)
      .U16BE(3)
      .U32BE(30000)
      .U32BE(30000)
      .U16BE(8)
      .U16BE(3)
      .U32BE(0)
      .U32BE(0)
      .U32BE(0)
      .U16BE(0);

  // A GIF's logical screen and a TGA's header of 19000 x 19000: Qt would
  // allocate (and for GIF fill) the whole picture before reading its data.
  QByteArray gif, tga;
  for (auto [ext, bytes] : {std::pair{"gif", &gif}, {"tga", &tga}}) {
    ASSERT_TRUE(SaveBitmap32ToFile(Bitmap32(Quadrants(16, 16)), TempPath(QString("small.%1").arg(ext)), -1));
    *bytes = ReadFile(TempPath(QString("small.%1").arg(ext)));
  }
  qToLittleEndian<quint16>(19000, gif.data() + 6);
  qToLittleEndian<quint16>(19000, gif.data() + 8);
  qToLittleEndian<quint16>(19000, tga.data() + 12);
  qToLittleEndian<quint16>(19000, tga.data() + 14);
  // Compressed rows of length 0: a 200 KB table for 400 megapixels.
  Bytes emptyRows;
  emptyRows.Str("8BPS").U16BE(1).Zeros(6).U16BE(4).U32BE(25000).U32BE(16000).U16BE(8).U16BE(3);
  emptyRows.U32BE(0).U32BE(0).U32BE(6).U32BE(2).U16BE(0xFFFF).U16BE(1).Zeros(2 * 4 * 25000);

  // An icon whose directory says 256 x 256 and whose PNG says 20000 x 20000.
  Bytes icon;
  icon.U16(0).U16(1).U16(1).U8(0).U8(0).U8(0).U8(0).U16(1).U16(32);
  icon.U32(uint32_t(png.size())).U32(22).Str(png);
  {
    Bytes big;
    big.U32BE(20000).U32BE(20000);
    icon.d.replace(22 + 16, 8, big.d);
    Bytes crc;
    crc.U32BE(Crc32(icon.d.mid(22 + 12, 17)));
    icon.d.replace(22 + 29, 4, crc.d);
  }

  const size_t rssBefore = PeakRssKb();
  for (const auto& [name, bytes] : {std::pair{"huge.png", png},
                                    // A 1 x 1 frame on a canvas of 16000 x 16000, declared or
                                    // (a canvas of 0) reached by the frame's place.
                                    {"canvas.gif", Gif(16000, 16000)},
                                    {"far_frame.gif", Gif(0, 0, 15999, 15999)},
                                    // WebP's reader fills its canvas when asked for the size.
                                    {"canvas.webp", AnimatedWebp(20000, 20000)},
                                    {"canvas16000.webp", AnimatedWebp(16000, 16000)},
                                    {"png_inside.ico", icon.d},
                                    {"huge.jpg", jpeg},
                                    {"huge.jp2", j2k},
                                    {"huge.pcx", pcx},
                                    {"huge.psd", psd.d},
                                    {"empty_rows.psd", emptyRows.d},
                                    {"screen.gif", gif},
                                    {"huge.tga", tga}}) {
    SCOPED_TRACE(name);
    const QString path = Put(name, bytes);
    const PictureLoadResult r = LoadPictureToBitmap32({.source = path});
    ExpectNoPicture(r);
    EXPECT_TRUE(r.error.startsWith("LoadPictureToBitmap32: ")) << r.error.toStdString();
  }
  // Peak resident size grows by far less than any of those pictures.
  EXPECT_LT(PeakRssKb() - rssBefore, size_t(200 * 1024));

  // The same GIFs and WebP on a canvas of their frame's size load.
  for (const auto& [name, bytes] :
       {std::pair{"plain.gif", Gif(1, 1)}, {"no_canvas.gif", Gif(0, 0)}, {"plain.webp", AnimatedWebp(1, 1)}}) {
    SCOPED_TRACE(name);
    const Bitmap32 b = Load(Put(name, bytes));
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(1, 1));
    EXPECT_EQ(b.Pixel(0, 0), kRed);
  }
}

// --- content and alpha -------------------------------------------------------

// Run-length data may end early with its end-of-bitmap code (the rest
// stays blank): that is a whole picture, unlike data that just stops.
TEST_F(PictureFilesTest, RunLengthBmpMayEndWithItsEndCode) {
  for (const int rows : {2, 1}) {
    SCOPED_TRACE(rows);
    const Bitmap32 b = Load(Put("rle.bmp", RleBmp(rows, true)));
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(4, 2));
    EXPECT_EQ(b.Pixel(0, 1) & 0xFFFFFF, 0x0000FFu) << "the first coded row is the bottom one";
    if (rows == 2) {
      EXPECT_EQ(b.Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    }
  }
}

TEST_F(PictureFilesTest, ContentDecidesOverExtensionAndAlphaIsKept) {
  QImage image = Quadrants(40, 20);
  image.setPixel(1, 1, qRgba(10, 20, 30, 0));
  image.setPixel(2, 1, qRgba(200, 100, 50, 128));
  const QByteArray png = Encode(image, "png");
  for (const char* name : {"alpha.png", "alpha.jpg", "alpha.iev", "alpha.lyr", "alpha.all"}) {
    SCOPED_TRACE(name);
    const Bitmap32 b = Load(Put(name, png));
    ASSERT_EQ(b.Width(), 40);
    EXPECT_EQ(b.Pixel(1, 1), Argb(0, 10, 20, 30));  // straight, not premultiplied
    EXPECT_EQ(b.Pixel(2, 1), Argb(128, 200, 100, 50));
    EXPECT_EQ(b.Pixel(30, 15), kWhite);
  }
  const Bitmap32 jpeg = Load(TestPicture("rocket.jpg"));
  ASSERT_FALSE(jpeg.Empty());
  for (int y = 0; y < jpeg.Height(); ++y)
    for (int x = 0; x < jpeg.Width(); ++x) ASSERT_EQ(AlphaOf(jpeg.Pixel(x, y)), 255u);
}

// Stray bytes before the end marker decode completely and must not cost the
// studio its photo; a file cut short must still fail.
TEST_F(PictureFilesTest, HarmlessJpegSlipsLoadButTruncationFails) {
  QByteArray jpeg = Encode(Quadrants(64, 32), "jpeg", 95);
  ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
  jpeg.insert(jpeg.size() - 2, QByteArray("\x12\x34", 2));
  const Bitmap32 b = Load(Put("slip.jpg", jpeg));
  EXPECT_EQ(b.Width(), 64);

  const PictureLoadResult cut = LoadPictureToBitmap32({.source = Put("cut.jpg", jpeg.left(jpeg.size() / 2))});
  ExpectNoPicture(cut);
  EXPECT_TRUE(cut.error.startsWith(kErrLoadPrefix)) << cut.error.toStdString();
}

TEST_F(PictureFilesTest, StreamLoadsByContent) {
  const QByteArray jpeg = Encode(Quadrants(800, 400), "jpeg", 95);
  Bitmap32 b = Load({.source = jpeg, .width = 150, .height = 50});
  EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(200, 100));
  b = Load({.source = Encode(Quadrants(30, 10), "png")});
  EXPECT_EQ(b.Pixel(20, 2), kGreen);
  ASSERT_TRUE(SaveBitmap32ToFile(Bitmap32(Quadrants(30, 10)), TempPath("s.jp2"), -1));
  b = Load({.source = ReadFile(TempPath("s.jp2"))});
  EXPECT_EQ(b.Pixel(2, 7), kBlue);

  const PictureLoadResult garbage = LoadPictureToBitmap32({.source = QByteArray("garbage bytes")});
  ExpectNoPicture(garbage);
  EXPECT_EQ(garbage.error, "Invalid image format");
}

// --- JPEG scale and orientation ---------------------------------------------

TEST_F(PictureFilesTest, ScaledJpegIsTheSmallestLibraryScaleCoveringTheTarget) {
  const QString path = Put("wide.jpg", Encode(Quadrants(800, 400), "jpeg", 90));
  struct Case {
    int w, h;
    QSize expected;
  };
  const Case cases[] = {
      {-1, -1, {800, 400}},   {150, 50, {200, 100}},   {100, 100, {200, 100}}, {400, 200, {400, 200}},
      {401, 200, {500, 250}}, {1000, 900, {800, 400}}, {150, -1, {800, 400}},  {0, 50, {800, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const Bitmap32 b = Load(path, c.w, c.h);
    EXPECT_EQ(QSize(b.Width(), b.Height()), c.expected);
  }
}

TEST_F(PictureFilesTest, ExifOrientationFollowsTheSetting) {
  const QByteArray plain = Encode(Quadrants(64, 32), "jpeg", 95);
  // Where the stored top-left (red) and top-right (green) quadrants end up.
  enum Corner { TL, TR, BL, BR };
  struct Case {
    int orientation;
    Corner red, green;
  };
  const Case cases[] = {{1, TL, TR}, {2, TR, TL}, {3, BR, BL}, {4, BL, BR},
                        {5, TL, BL}, {6, TR, BR}, {7, BR, TR}, {8, BL, TL}};
  auto at = [](const Corners& c, Corner k) { return k == TL ? c.tl : k == TR ? c.tr : k == BL ? c.bl : c.br; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const QByteArray bytes = test::JpegWithExif(plain, c.orientation);
    const QString path = Put(QString("o%1.jpg").arg(c.orientation), bytes);
    const Bitmap32 turned = Load(path, -1, -1, true);
    const bool swapped = c.orientation >= 5;
    EXPECT_EQ(QSize(turned.Width(), turned.Height()), swapped ? QSize(32, 64) : QSize(64, 32));
    const Corners corners = CornersOf(turned);
    EXPECT_TRUE(Near(at(corners, c.red), kRed, 40));
    EXPECT_TRUE(Near(at(corners, c.green), kGreen, 40));

    const Bitmap32 stored = Load(path, -1, -1, false);
    EXPECT_EQ(QSize(stored.Width(), stored.Height()), QSize(64, 32));
    EXPECT_TRUE(Near(CornersOf(stored).tl, kRed, 40));
    EXPECT_TRUE(Near(CornersOf(stored).tr, kGreen, 40));
  }
  // Bytes and ".mask" files (JPEG by name) follow the flag too.
  const QByteArray side6 = test::JpegWithExif(plain, 6);
  for (const PictureLoadRequest& source :
       {PictureLoadRequest{.source = side6}, PictureLoadRequest{.source = Put("side.mask", side6)}}) {
    PictureLoadRequest request = source;
    request.autoRotate = true;
    EXPECT_EQ(Load(request).Width(), 32);
    request.autoRotate = false;
    EXPECT_EQ(Load(request).Width(), 64);
  }
  // The scale is chosen for the upright picture: 800 × 400 stored on its
  // side is 400 × 800 upright, and a 150 × 50 target needs 3/8 of it.
  const QString side = Put("side.jpg", test::JpegWithExif(Encode(Quadrants(800, 400), "jpeg", 90), 6));
  Bitmap32 b = Load(side, 150, 50, true);
  EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(150, 300));
  EXPECT_TRUE(Near(CornersOf(b).tr, kRed, 40));
  b = Load(side, 150, 50, false);
  EXPECT_EQ(QSize(b.Width(), b.Height()), QSize(200, 100));
}

// Any pixel format turns the same way; formats below a byte per pixel come
// back as ARGB32. The reference is Qt's own turns and mirrors.
TEST(ExifOrientationTest, EveryFormatTurnsLikeQt) {
  QImage colours(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) colours.setPixel(x, y, qRgba(40 * x, 80 * y, (x * 7 + y * 3) % 5 * 50, 255 - 10 * x));
  const auto reference = [](const QImage& image, int orientation) {
    const QImage r90 = image.transformed(QTransform().rotate(90));
    const QImage r270 = image.transformed(QTransform().rotate(270));
    switch (orientation) {
      case 2:
        return image.mirrored(true, false);
      case 3:
        return image.transformed(QTransform().rotate(180));
      case 4:
        return image.mirrored(false, true);
      case 5:
        return r90.mirrored(true, false);
      case 6:
        return r90;
      case 7:
        return r270.mirrored(true, false);
      case 8:
        return r270;
      default:
        return image;
    }
  };
  for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Grayscale8,
                                      QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Mono}) {
    const QImage image = colours.convertToFormat(format);
    for (int orientation = 0; orientation <= 9; ++orientation) {
      SCOPED_TRACE(testing::Message() << "format " << int(format) << ", orientation " << orientation);
      const QImage turned = ApplyExifOrientation(image, orientation);
      EXPECT_EQ(turned.format(),
                format == QImage::Format_Mono && orientation >= 2 && orientation <= 8 ? QImage::Format_ARGB32 : format);
      EXPECT_EQ(turned.convertToFormat(QImage::Format_ARGB32),
                reference(image, orientation).convertToFormat(QImage::Format_ARGB32));
    }
  }
  EXPECT_TRUE(ApplyExifOrientation(QImage(), 6).isNull());
}

// --- every loader family -----------------------------------------------------

TEST_F(PictureFilesTest, EveryFamilyRoundTrips) {
  const QImage quads = Quadrants(48, 32);
  const Bitmap32 source(quads);
  struct Case {
    const char* name;
    std::function<QByteArray()> make;  // empty: written by SaveBitmap32ToFile
    int tolerance;
  };
  const Case cases[] = {
      {"a.png", nullptr, 0},
      {"a.bmp", nullptr, 0},
      {"a.tif", nullptr, 0},
      {"a.jp2", nullptr, 0},
      {"a.j2k", nullptr, 0},
      {"a.pcx", nullptr, 0},
      {"a.dcx", nullptr, 0},
      {"a.gif", nullptr, 0},
      {"a.tga", nullptr, 0},
      {"a.ico", nullptr, 0},
      {"a.pxm", nullptr, 0},
      {"a.jpg", nullptr, 48},
      {"a.jpeg", nullptr, 48},
      {"a.mask", [&] { return Encode(quads, "jpeg", 95); }, 40},
      {"a.cur",
       [&] {
         QByteArray ico = Encode(quads, "ico");
         ico[2] = 2;  // cursor directory
         return ico;
       },
       0},
      {"a.psd", [&] { return Psd(quads, false, 8, true); }, 0},
      {"b.psd", [&] { return Psd(quads, false, 16, false); }, 0},
      {"a.iev", [&] { return Encode(quads, "png"); }, 0},
      {"a.lyr", [&] { return Encode(quads, "bmp"); }, 0},
      {"a.all", [&] { return Encode(quads, "tiff"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = TempPath(c.name);
    if (c.make)
      WriteFile(path, c.make());
    else
      ASSERT_TRUE(SaveBitmap32ToFile(source, path, -1));
    const Bitmap32 b = Load(path);
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(48, 32));
    const Corners k = CornersOf(b);
    EXPECT_TRUE(Near(k.tl, kRed, c.tolerance)) << std::hex << k.tl;
    EXPECT_TRUE(Near(k.tr, kGreen, c.tolerance)) << std::hex << k.tr;
    EXPECT_TRUE(Near(k.bl, kBlue, c.tolerance)) << std::hex << k.bl;
    EXPECT_TRUE(Near(k.br, kWhite, c.tolerance)) << std::hex << k.br;
  }
}

TEST_F(PictureFilesTest, MonochromeAndGreyFamilies) {
  // WBMP is black and white; DICOM and grey PSD hold grey levels.
  QImage bw(32, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) bw.setPixel(x, y, x < 16 ? 0xFF000000 : 0xFFFFFFFF);
  ASSERT_TRUE(SaveBitmap32ToFile(Bitmap32(bw), TempPath("m.wbmp"), -1));
  Bitmap32 b = Load(TempPath("m.wbmp"));
  ASSERT_EQ(b.Width(), 32);
  EXPECT_EQ(b.Pixel(3, 3), 0xFF000000u);
  EXPECT_EQ(b.Pixel(28, 3), kWhite);

  b = Load(Put("m.dcm", Dicom(32, 16, [](int x, int) { return x < 16 ? 20 : 230; })));
  ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(32, 16));
  EXPECT_LT(RedOf(b.Pixel(3, 3)), 40u);
  EXPECT_GT(RedOf(b.Pixel(28, 3)), 210u);
  EXPECT_EQ(RedOf(b.Pixel(28, 3)), BlueOf(b.Pixel(28, 3)));

  QImage grey(20, 10, QImage::Format_ARGB32);
  grey.fill(qRgb(77, 77, 77));
  b = Load(Put("g.psd", Psd(grey, true, 8, true)));
  EXPECT_EQ(b.Pixel(5, 5), Argb(255, 77, 77, 77));
}

// Adobe CMYK JPEGs hold 255 − ink; pure cyan-free, black-free red stays red.
TEST_F(PictureFilesTest, CmykJpegBecomesRgb) {
  const int w = 16, h = 16;
  std::vector<unsigned char> cmyk(size_t(w) * h * 4);
  for (size_t i = 0; i < cmyk.size(); i += 4) {
    cmyk[i] = 255;  // no cyan
    cmyk[i + 1] = cmyk[i + 2] = 0;
    cmyk[i + 3] = 255;  // no black
  }
  tjhandle c = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  ASSERT_EQ(tjCompress2(c, cmyk.data(), w, w * 4, h, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 95, 0), 0);
  const QByteArray bytes(reinterpret_cast<const char*>(jpeg), qsizetype(size));
  tjFree(jpeg);
  tjDestroy(c);
  const Bitmap32 b = Load(Put("cmyk.jpg", bytes));
  EXPECT_TRUE(Near(b.Pixel(8, 8), kRed, 6)) << std::hex << b.Pixel(8, 8);
}

TEST_F(PictureFilesTest, PsdTransparencyChannelBecomesAlpha) {
  QImage image(20, 4, QImage::Format_ARGB32);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 4; ++y) image.setPixel(x, y, qRgba(200, 10 * x, 50, x * 12));
  const Bitmap32 b = Load(Put("t.psd", Psd(image, false, 8, true)));
  for (int x = 0; x < 20; ++x) EXPECT_EQ(b.Pixel(x, 2), Argb(uint32_t(x * 12), 200, uint32_t(10 * x), 50));
}

TEST_F(PictureFilesTest, CameraRawDecodes) {
  // LibRaw recognises the DNG by content under any of the RAW names.
  for (const char* name : {"a.dng", "a.crw"}) {
    SCOPED_TRACE(name);
    const Bitmap32 b = Load(Put(name, Dng()));
    ASSERT_EQ(QSize(b.Width(), b.Height()), QSize(64, 48));
    const uint32_t left = b.Pixel(10, 24), right = b.Pixel(54, 24);
    EXPECT_GT(Luma(left), Luma(right) + 60);
    EXPECT_EQ(AlphaOf(left), 255u);
  }
  EXPECT_THROW(LoadRawPicture(Put("bad.nef", "not a raw file")), Exception);
}

// Metafiles render with a transparent background at the size the rule gives.
TEST_F(PictureFilesTest, MetafilesRenderAtTheRequestedSize) {
  for (const auto& [name, bytes] : {std::pair{"r.emf", Emf()}, {"r.wmf", Wmf()}}) {
    SCOPED_TRACE(name);
    const QString path = Put(name, bytes);
    const Bitmap32 natural = Load(path);
    ASSERT_FALSE(natural.Empty());
    const double aspect = double(natural.Width()) / natural.Height();
    EXPECT_NEAR(aspect, 2.0, 0.1);
    struct Case {
      int w, h;
      QSize expected;
    };
    const Case cases[] = {{300, 40, {300, 150}}, {30, 120, {240, 120}}, {-1, 120, {240, 120}}};
    for (const Case& c : cases) {
      const Bitmap32 b = Load(path, c.w, c.h);
      EXPECT_EQ(QSize(b.Width(), b.Height()), c.expected) << c.w << " x " << c.h;
      // Centre inside the red rectangle, corner outside it.
      EXPECT_TRUE(Near(b.Pixel(b.Width() / 2, b.Height() / 2), kRed, 8))
          << std::hex << b.Pixel(b.Width() / 2, b.Height() / 2);
      EXPECT_EQ(AlphaOf(b.Pixel(1, 1)), 0u);
    }
  }
}

// Metafiles are rendered by a helper program of ours for each converter,
// started with an argument list under a memory and time limit; whatever
// stops it is the loader's error text. A frame of 20 x 20 metres gives no
// more than the natural-size cap.
TEST_F(PictureFilesTest, MetafilesRenderInAHelperUnderLimits) {
  QByteArray huge = Emf();
  Bytes frame;
  frame.U32(0).U32(0).U32(50800000).U32(50800000);  // 0.01 mm
  huge.replace(24, 16, frame.d);
  const Bitmap32 capped = Load(Put("huge.emf", huge));
  EXPECT_LE(capped.PixelCount(), metafile::kMaxNaturalPixels);
  EXPECT_GT(capped.PixelCount(), metafile::kMaxNaturalPixels * 99 / 100);
  EXPECT_NEAR(capped.Width(), capped.Height(), 2);  // the reference device is not quite square

  test::ScopedProcessLauncher launcher;
  struct Case {
    ProcessEnd end;
    int exitCode;
    QByteArray errors;
    QString error;
  };
  const Case cases[] = {
      {ProcessEnd::FailedToStart, -1, {}, "Cannot start"},
      {ProcessEnd::TimedOut, -1, {}, "Metafile takes too long to render"},
      {ProcessEnd::Crashed, -1, {}, "Cannot render the metafile"},
      {ProcessEnd::Exited, 2, "Corrupt metafile records", "Corrupt metafile records"},
      {ProcessEnd::Exited, 2,
       "QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0\n"
       "qt.qpa.fonts: Populating font family aliases took 112 ms.\n\nCorrupt metafile records\n",
       "Corrupt metafile records"},
      {ProcessEnd::Exited, 0, "IDSM", "Cannot render the metafile"},
  };
  for (const Case& c : cases) {
    launcher.runResult = {c.end, c.exitCode, c.errors == "IDSM" ? c.errors : QByteArray(), c.errors};
    for (const auto& [name, bytes] : {std::pair{"r.wmf", Wmf()}, {"r.emf", Emf()}}) {
      SCOPED_TRACE(name);
      const PictureLoadResult r = LoadPictureToBitmap32({.source = Put(name, bytes), .width = 300, .height = 40});
      ExpectNoPicture(r);
      if (c.end == ProcessEnd::Exited)
        EXPECT_EQ(r.error, "LoadPictureToBitmap32: " + c.error);  // the helper's reason alone
      else
        EXPECT_TRUE(r.error.startsWith("LoadPictureToBitmap32: " + c.error)) << r.error.toStdString();
      const ProcessRun& run = launcher.runs.back();
      EXPECT_TRUE(
          run.program.endsWith(QString(name).endsWith("wmf") ? "/idsnap-metafile-wmf" : "/idsnap-metafile-emf"));
      EXPECT_EQ(run.arguments, QStringList({"300", "40", QString::number(metafile::kMaxNaturalPixels)}));
      EXPECT_EQ(run.input, bytes);
      EXPECT_GT(run.memoryBytes, 0);
      EXPECT_GT(run.cpuMs, 0);
      EXPECT_LE(run.cpuMs, 60000) << "the work a drawing may cost";
      EXPECT_GE(run.timeoutMs, 2 * run.cpuMs) << "a busy machine's wall clock is not the helper's fault";
    }
  }
}

// What some work came to in a forked child held to a limit of processor
// time: whether it ended by itself, what it answered, and how far its
// resident memory rose.
struct Apart {
  bool ended = false;
  bool answer = false;
  long peakMb = -1;
};
Apart RunApart(int cpuSeconds, const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds)}, core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    ::setrlimit(RLIMIT_CPU, &cpu);
    const test::PeakRise rise;
    const bool answer = rise.Ok() && work();
    const long result[2] = {answer, long(rise.Mb())};
    ::_exit(::write(fds[1], result, sizeof result) == ssize_t(sizeof result) ? 0 : 1);
  }
  ::close(fds[1]);
  long result[2] = {0, -1};
  const bool read = child > 0 && ::read(fds[0], result, sizeof result) == ssize_t(sizeof result);
  ::close(fds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return {read && WIFEXITED(status) && WEXITSTATUS(status) == 0, result[0] != 0, result[1]};
}

// Lengths a file states are checked against the file before the PNG
// library or libtiff sees them: a 57-byte PNG whose text chunk states 2 GB
// (the library allocated and cleared it), and small TIFFs whose private tags
// state their one value thousands of times (libtiff read each: a gigabyte
// and a minute) are refused as damaged, from bytes, from a file and as
// thumbnails, within the readers' bound: 64 MB over a bitmap of a few
// pixels, and far less than the child's generous 20 s of processor time
// (the bound is 2 s). A TIFF whose few such tags fit in the file opens.
TEST_F(PictureFilesTest, StatedLengthsBeyondTheFileAreRefusedBeforeDecoding) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"text.png", picture_bytes::PngStatingAHugeChunk()},
      {"ztext.png", picture_bytes::PngStatingAHugeChunk("zTXt")},
      // 3000 tags, each stating the file's one 100 KB value: 300 MB.
      {"many_tags.tif", picture_bytes::TiffWithLargePrivateTags(3000, 100000)},
      // Few enough tags, but together 120 MB in a file of 200 KB.
      {"large_tags.tif", picture_bytes::TiffWithLargePrivateTags(600, 200000)},
  };
  ASSERT_EQ(cases[0].bytes.size(), 57);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Put(c.name, c.bytes);
    const Apart apart = RunApart(20, [&] {
      bool refused = true;
      for (const PictureLoadRequest& request :
           {PictureLoadRequest{.source = path}, PictureLoadRequest{.source = c.bytes},
            PictureLoadRequest{.source = path, .width = kThumbnailSize, .height = kThumbnailSize}}) {
        const PictureLoadResult r = LoadPictureToBitmap32(request);
        refused = refused && !r.Ok() && r.bitmap.Empty() && r.failure == LoadFailure::NotAPicture;
      }
      QString error;
      return refused && LoadThumbnail(path, true, QSize(kThumbnailSize, kThumbnailSize), &error).isNull() &&
             !error.isEmpty();
    });
    EXPECT_TRUE(apart.ended) << "stopped at its limit of processor time";
    EXPECT_TRUE(apart.answer) << "refused as damaged by the loader and the thumbnails";
    EXPECT_LT(apart.peakMb, 64);
  }
  const Bitmap32 grey = Load(Put("few_tags.tif", picture_bytes::TiffWithLargePrivateTags(3, 100)));
  ASSERT_EQ(QSize(grey.Width(), grey.Height()), QSize(8, 8));
  EXPECT_EQ(grey.Pixel(1, 0), 0xFF040404u);
}

// Damaged files of every family either load or fail with a text, leaving the
// bitmap as it was: never a crash. Mutations are seeded, so a failure repeats.
TEST_F(PictureFilesTest, DamagedFilesNeverCrash) {
  const Bitmap32 quads(Quadrants(24, 16));
  std::vector<std::pair<QString, QByteArray>> seeds;
  for (const char* ext : {"png", "jpg", "jp2", "j2k", "pcx", "gif", "bmp", "tif", "tga"}) {
    const QString path = TempPath(QString("seed.%1").arg(ext));
    ASSERT_TRUE(SaveBitmap32ToFile(quads, path, 300));
    seeds.emplace_back(ext, ReadFile(path));
  }
  seeds.emplace_back("psd", Psd(Quadrants(24, 16), false, 8, true));
  seeds.emplace_back("dcm", Dicom(24, 16, [](int x, int y) { return x * 10 + y; }));
  seeds.emplace_back("wmf", Wmf());
  seeds.emplace_back("emf", Emf());
  seeds.emplace_back("dng", Dng());
  seeds.emplace_back("jpg", test::JpegWithExif(Encode(Quadrants(24, 16), "jpeg"), 6));

  QRandomGenerator rng(2024);
  for (const auto& [ext, seed] : seeds) {
    for (int i = 0; i < 40; ++i) {
      QByteArray bytes = seed;
      if (i % 3 == 0) {
        bytes.truncate(qsizetype(rng.bounded(quint32(seed.size()))));
      } else {
        const int flips = 1 + int(rng.bounded(8));
        for (int k = 0; k < flips; ++k) bytes[qsizetype(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256));
      }
      SCOPED_TRACE(testing::Message() << ext.toStdString() << " mutation " << i);
      const PictureLoadResult r = LoadPictureToBitmap32({.source = Put(QString("m%1.%2").arg(i).arg(ext), bytes)});
      if (r.Ok())
        EXPECT_FALSE(r.bitmap.Empty());
      else
        ExpectNoPicture(r);
      EXPECT_EQ(r.bitmap.DrawMode, dmBlend);
    }
  }
}

// --- corrections -------------------------------------------------------------

TEST_F(PictureFilesTest, CorrectionsAreTheToneOperationsInOrder) {
  const QString path = TestPicture("coffee.png");
  const Bitmap32 plain = Load(path);
  EXPECT_EQ(Load({.source = path, .corrections = TLoadCorrections{}}), plain) << "no corrections change nothing";

  const TLoadCorrections c{1.6f, 10, -20, 5, 0, -7};
  const Bitmap32 corrected = Load({.source = path, .corrections = c});
  Bitmap32 expected = plain;
  ToneOps::Gamma(expected, 1.6f);
  ToneOps::BrightnessContrastSaturation(expected, 10, -20, 0);
  ToneOps::Intensity(expected, 5, 0, -7);
  EXPECT_EQ(corrected, expected);
  EXPECT_FALSE(corrected == plain);
}

// --- saving ------------------------------------------------------------------

TEST_F(PictureFilesTest, SaveWritesTheResolution) {
  Bitmap32 bitmap(Quadrants(20, 20));
  bitmap.Image().setDotsPerMeterX(3780);  // 96 dpi, kept when the DPI is −1
  bitmap.Image().setDotsPerMeterY(3780);
  for (const char* ext : {"png", "jpg", "tif", "bmp"}) {
    SCOPED_TRACE(ext);
    const QString path = TempPath(QString("r.%1").arg(ext));
    for (const int dpi : {300, 600, -1}) {
      ASSERT_TRUE(SaveBitmap32ToFile(bitmap, path, dpi));
      const QImage read(path);
      ASSERT_FALSE(read.isNull());
      const int expected = dpi == -1 ? 96 : dpi;
      EXPECT_EQ(Round(read.dotsPerMeterX() * 0.0254), expected);
      EXPECT_EQ(Round(read.dotsPerMeterY() * 0.0254), expected);
    }
  }
}

// The chroma subsampling a JPEG file declares (TJSAMP_*), -1 when unreadable.
int JpegSubsampling(const QByteArray& jpeg) {
  tjhandle t = tjInitDecompress();
  int w = 0, h = 0, subsamp = -1, colorspace = -1;
  if (tjDecompressHeader3(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size(), &w, &h, &subsamp,
                          &colorspace) != 0)
    subsamp = -1;
  tjDestroy(t);
  return subsamp;
}

// Largest and mean difference of any colour channel.
std::pair<int, double> ChannelError(const QImage& a, const QImage& b) {
  int worst = 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        worst = std::max(worst, std::abs(d));
        sum += std::abs(d);
      }
    }
  return {worst, sum / (3.0 * a.width() * a.height())};
}

TEST_F(PictureFilesTest, FilesForPrintingAreFullColourHighQualityJpegWithTheSameMetadata) {
  // A real portrait with the fine coloured detail of a sheet drawn over it:
  // one-pixel red and blue lines, where 4:2:0 halves the colour.
  QImage portrait = QImage(TestPicture("astronaut.png")).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(portrait.isNull());
  {
    QPainter p(&portrait);
    for (int x = 20; x < 200; x += 4) {
      p.fillRect(x, 20, 1, 120, QColor(230, 20, 20));
      p.fillRect(x + 1, 20, 1, 120, QColor(20, 20, 230));
    }
  }
  portrait.setDotsPerMeterX(3780);  // 96 dpi, kept when the DPI is −1
  portrait.setDotsPerMeterY(3780);
  portrait.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  portrait.setText(QStringLiteral("Description"), QStringLiteral("Паспорт РФ"));
  const Bitmap32 bitmap(portrait);

  struct Case {
    const char* what;
    bool forPrint;
    int subsampling;
  };
  std::map<bool, std::pair<int, double>> errors;
  for (const Case& c : {Case{"library default", false, TJSAMP_420}, Case{"for printing", true, TJSAMP_444}}) {
    SCOPED_TRACE(c.what);
    const QString path = TempPath(QStringLiteral("p%1.jpg").arg(c.forPrint));
    for (const int dpi : {600, -1}) {
      ASSERT_TRUE(c.forPrint ? SavePrintBitmap32ToFile(bitmap, path, dpi) : SaveBitmap32ToFile(bitmap, path, dpi));
      const QImage read(path);
      ASSERT_EQ(read.size(), portrait.size());
      EXPECT_EQ(Round(read.dotsPerMeterX() * 0.0254), dpi == -1 ? 96 : dpi);
      EXPECT_EQ(Round(read.dotsPerMeterY() * 0.0254), dpi == -1 ? 96 : dpi);
      EXPECT_EQ(read.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
      EXPECT_EQ(read.text(QStringLiteral("Description")), QStringLiteral("Паспорт РФ"));
      EXPECT_EQ(JpegSubsampling(ReadFile(path)), c.subsampling);
      errors[c.forPrint] = ChannelError(read, portrait);
    }
  }
  // Quality 95 at full colour: the lines keep their colour (worst channel
  // off by about 20 of 255), the photo its detail (about 1.7 on average);
  // the library's default wipes the lines out (about 180) and blurs the
  // photo (about 6.7).
  EXPECT_LE(errors[true].first, 40) << "worst channel";
  EXPECT_LE(errors[true].second, 2.5) << "mean channel";
  EXPECT_GE(errors[false].first, 3 * errors[true].first);
  EXPECT_GE(errors[false].second, 3 * errors[true].second);

  // Other formats are written as the library writes them; a failure leaves
  // the target alone.
  ASSERT_TRUE(SavePrintBitmap32ToFile(bitmap, TempPath("p.png"), 300));
  EXPECT_EQ(QImage(TempPath("p.png")).convertToFormat(QImage::Format_ARGB32),
            portrait.convertToFormat(QImage::Format_ARGB32));
  const QString kept = Put("keep.jpg", "previous");
  EXPECT_FALSE(SavePrintBitmap32ToFile(Bitmap32(), kept, 300));
  EXPECT_FALSE(SavePrintBitmap32ToFile(bitmap, TempPath("missing/dir/x.jpg"), 300));
  EXPECT_EQ(ReadFile(kept), "previous");
}

TEST_F(PictureFilesTest, SaveFailsWithoutTouchingTheTarget) {
  const Bitmap32 bitmap(Quadrants(8, 8));
  EXPECT_FALSE(SaveBitmap32ToFile(bitmap, TempPath("missing/dir/x.png"), 300));
  EXPECT_FALSE(SaveBitmap32ToFile(bitmap, "/proc/idsnap-cannot-write.png", 300));
  const QString existing = Put("keep.xyz", "previous");
  EXPECT_FALSE(SaveBitmap32ToFile(bitmap, existing, 300));  // unknown format
  EXPECT_EQ(ReadFile(existing), "previous");
  const QString png = Put("keep.png", "previous");
  EXPECT_FALSE(SaveBitmap32ToFile(Bitmap32(), png, 300));
  EXPECT_EQ(ReadFile(png), "previous");
}

TEST(PictureFilesRawKind, TableOfExtensions) {
  const std::pair<const char*, int> cases[] = {
      {".crw", 1}, {".nef", 1}, {".pef", 1}, {".x3f", 1}, {".raw", 1}, {".bay", 1}, {".srf", 1},
      {".mrw", 1}, {".dcr", 1}, {".dng", 1}, {".cr2", 2}, {".CR2", 2}, {"cr2", 2},  {".orf", 3},
      {".srw", 4}, {".raf", 5}, {".rw2", 6}, {".ARW", 7}, {".jpg", 0}, {"", 0},     {".cr", 0},
  };
  for (const auto& [ext, kind] : cases) EXPECT_EQ(GetRawFileKind(ext), kind) << ext;
}

}  // namespace
}  // namespace idsnap
