// The file turn on damaged, crafted and ordinary pictures: each turns with
// every pixel or is refused with the reason, within the readers' bounds, the
// refused file byte for byte as it was.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTransform>
#include <QtEndian>
#include <functional>

#include "imaging/jpeg_rotate.h"
#include "imaging/picture_files.h"
#include "peak_memory.h"
#include "test_support.h"

namespace idsnap {
namespace {

class PictureTurnTest : public test::TempDirTest {
 protected:
  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = TempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// Every pixel of its own colour, so a turn that moves one pixel wrong shows,
// and smooth enough that coding it again as JPEG costs little.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2)));
  return image;
}

QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return bytes;
}

double MeanDiff(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1e9;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= quint8(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A chunk stating `length` (its data's own length where that is true).
QByteArray PngChunk(const char* type, const QByteArray& data, quint32 length) {
  QByteArray out(4, '\0'), crc(4, '\0');
  qToBigEndian<quint32>(length, out.data());
  qToBigEndian<quint32>(Crc32(type + data), crc.data());
  return out + type + data + crc;
}

// A JPEG with a 0 at two places of each quantisation table, as a broken
// encoder writes one: the decoder takes those frequencies as absent.
QByteArray WithZeroInTables(QByteArray jpeg) {
  for (qsizetype at = 2; at + 4 <= jpeg.size();) {
    if (quint8(jpeg[at]) != 0xFF) break;
    const int marker = quint8(jpeg[at + 1]);
    const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    if (marker == 0xDA) break;
    if (marker == 0xDB) {
      for (qsizetype t = at + 4; t < at + 2 + length;) {
        const int size = (quint8(jpeg[t]) >> 4) ? 2 : 1;
        for (const int k : {10, 63}) {
          jpeg[t + 1 + k * size] = 0;
          if (size == 2) jpeg[t + 2 + k * size] = 0;
        }
        t += 1 + 64 * size;
      }
    }
    at += 2 + length;
  }
  return jpeg;
}

TEST_F(PictureTurnTest, AJpegWithAZeroInItsTablesTurnsWithEveryPixel) {
  // Not whole blocks, so the turn goes through the samples and the encoder.
  const QByteArray jpeg = WithZeroInTables(Encode(Pattern(37, 29), "jpeg", 90));
  const QString path = Put("zero_table.jpg", jpeg);
  const QImage shown = QImage(path);
  ASSERT_EQ(shown.size(), QSize(37, 29)) << "the decoder opens it";
  QString error;
  ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
  // One generation of the file's own compression is all that changes.
  EXPECT_LE(MeanDiff(QImage(path), shown.transformed(QTransform().rotate(90))), 2.0);
  for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
  EXPECT_LE(MeanDiff(QImage(path), shown), 3.0);
}

// The samples are put straight where the turn takes them: every way a
// picture can be stored (its EXIF orientation) turns to what is shown.
TEST_F(PictureTurnTest, ADecodedJpegTurnStartsFromWhatIsShownInEveryOrientation) {
  const QByteArray coded = Encode(Pattern(37, 29), "jpeg", 95);
  const auto shown = [](const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
  };
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const QString path = Put("oriented.jpg", test::JpegWithExif(coded, orientation));
    const QImage before = shown(path);
    QString error;
    ASSERT_TRUE(RotatePictureFile(path, 270, error)) << error.toStdString();
    EXPECT_LE(MeanDiff(shown(path), before.transformed(QTransform().rotate(270))), 2.0);
  }
}

// The loader's reasons reach the user from the JPEG turn too.
TEST_F(PictureTurnTest, AJpegTheLoaderRefusesIsRefusedWithTheLoadersReason) {
  const QByteArray small = Encode(Pattern(64, 48), "jpeg", 60);
  const struct {
    const char* name;
    QByteArray bytes;
    LoadFailure failure;
  } cases[] = {
      {"above_the_cap.jpg", test::WithDeclaredSize(small, 20001, 20001), LoadFailure::TooLarge},
      {"short_data.jpg", test::WithDeclaredSize(small, 12000, 12000), LoadFailure::NotAPicture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Put(c.name, c.bytes);
    QString error;
    LoadFailure refused = LoadFailure::None;
    EXPECT_FALSE(RotatePictureFile(path, 90, error, &refused));
    EXPECT_EQ(refused, c.failure) << error.toStdString();
    EXPECT_EQ(Read(path), c.bytes);
  }
}

TEST_F(PictureTurnTest, APngChunkLongerThanTheFileIsRefusedBeforeTheDecoderAllocatesForIt) {
  const QByteArray header = QByteArray::fromHex("0000004000000030080200000000");  // 64 x 48 RGB
  QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header.mid(0, 13), 13);
  png += PngChunk("tEXt", "Comment", 0x7FFFFFF0).left(8) + QByteArray("Comment\0abcdefgh", 16);
  ASSERT_EQ(png.size(), 57);
  const QString path = Put("claims_2gb.png", png);
  const test::PeakRise peak;
  ASSERT_TRUE(peak.Ok());
  QString error;
  LoadFailure refused = LoadFailure::None;
  EXPECT_FALSE(RotatePictureFile(path, 90, error, &refused));
  EXPECT_EQ(refused, LoadFailure::NotAPicture) << error.toStdString();
  EXPECT_EQ(Read(path), png);
  EXPECT_LT(peak.Mb(), 64u);
}

// ---------------------------------------------------------------------------
// Hand-built TIFFs: a grey picture with entries of our choosing.

struct Entry {
  quint16 tag, type;
  quint32 count;
  QByteArray value;     // stored after the pixels (or in the entry when it fits)
  qint64 pointAt = -1;  // else: the value said to lie here
};

// A little-endian grey TIFF of w x h with `extra` entries beside its own
// (or in place of those of the same tag), of `samples` bytes a pixel,
// padded to at least `size` bytes.
QByteArray GreyTiff(int w, int h, QList<Entry> extra, qsizetype size = 0, int samples = 1) {
  const auto u16 = [](quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
  };
  const auto u32 = [](quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
  };
  QList<Entry> entries = {{256, 3, 1, u16(quint16(w))}, {257, 3, 1, u16(quint16(h))}, {258, 3, 1, u16(8)},
                          {259, 3, 1, u16(1)},          {262, 3, 1, u16(1)},          {273, 4, 1, {}},
                          {277, 3, 1, u16(1)},          {278, 3, 1, u16(quint16(h))}, {279, 4, 1, u32(quint32(w * h))}};
  entries.removeIf([&](const Entry& e) {
    return std::any_of(extra.begin(), extra.end(), [&](const Entry& x) { return x.tag == e.tag; });
  });
  entries += extra;
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  const quint32 dataAt = quint32(8 + 2 + 12 * entries.size() + 4);
  QByteArray data;
  for (int i = 0; i < w * h * samples; ++i) data += char(i * 7);
  QByteArray out = QByteArray("II*\0", 4) + u32(8) + u16(quint16(entries.size()));
  for (const Entry& e : entries) {
    out += u16(e.tag) + u16(e.type) + u32(e.count);
    if (e.tag == 273) {
      out += u32(dataAt);
    } else if (e.pointAt >= 0) {
      out += u32(quint32(e.pointAt));
    } else if (e.value.size() <= 4) {
      out += e.value + QByteArray(4 - e.value.size(), '\0');
    } else {
      out += u32(quint32(dataAt + data.size()));
      data += e.value;
    }
  }
  out += u32(0) + data;
  if (out.size() < size) out += QByteArray(size - out.size(), '\0');
  return out;
}

// What a turn run in a child process came to, under a processor limit far
// above what it needs: its exit code, or the signal that ended it, and how
// far its resident memory rose.
struct Apart {
  int code = -1, signal = 0;
  long riseMb = -1;
};

Apart RunApart(const std::function<int()>& take) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const rlimit cpu{20, 21};
    ::setrlimit(RLIMIT_CPU, &cpu);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const int code = take();
    ::getrusage(RUSAGE_SELF, &after);
    const long rise = (after.ru_maxrss - before.ru_maxrss) / 1024;
    const bool written = ::write(pipeFds[1], &rise, sizeof rise) == static_cast<ssize_t>(sizeof rise);
    ::_exit(written ? code : 100);
  }
  ::close(pipeFds[1]);
  Apart apart;
  long rise = -1;
  if (child > 0 && ::read(pipeFds[0], &rise, sizeof rise) == static_cast<ssize_t>(sizeof rise)) apart.riseMb = rise;
  ::close(pipeFds[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child) {
    if (WIFEXITED(status)) apart.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) apart.signal = WTERMSIG(status);
  }
  return apart;
}

// The turn's walks over chunks and tags cost a pass each: 100,000 colour
// chunks turn, and thousands of large private tags over the same bytes are
// refused from the directory alone, neither near the processor limit nor
// the memory bound.
TEST_F(PictureTurnTest, ManyChunksOrTagsCostTheTurnAPassEach) {
  const QByteArray plain = Encode(Pattern(64, 48), "png");
  QByteArray gammas;
  // Each of its own value: none is found at the head of the written file's.
  for (quint32 i = 0; i < 100000; ++i) {
    QByteArray gamma(4, '\0');
    qToBigEndian<quint32>(45455 + i, gamma.data());
    gammas += PngChunk("gAMA", gamma, 4);
  }
  const QByteArray manyGammas = plain.left(33) + gammas + plain.mid(33);
  QList<Entry> privateTags;
  for (int i = 0; i < 4000; ++i) privateTags.append({quint16(40000 + i), 7, 250000, {}, 8});
  const QByteArray manyTags = GreyTiff(4, 4, privateTags, 262144);
  const struct {
    const char* name;
    QByteArray bytes;
    int code;  // 0 turned, 2 refused for what it holds
  } cases[] = {{"many_gammas.png", manyGammas, 0}, {"many_tags.tif", manyTags, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Put(c.name, c.bytes);
    const Apart apart = RunApart([&] {
      QString error;
      TurnRefusal why = TurnRefusal::None;
      if (RotatePictureFile(path, 90, error, nullptr, &why)) return 0;
      return why == TurnRefusal::DataDropped ? 2 : 1;
    });
    EXPECT_EQ(apart.signal, 0) << "ended by a signal: the processor limit";
    EXPECT_EQ(apart.code, c.code);
    EXPECT_LT(apart.riseMb, 64);
    if (c.code != 0) EXPECT_EQ(Read(path), c.bytes);
  }
}

// ---------------------------------------------------------------------------
// TIFFs through libtiff.

QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  EXPECT_TRUE(p.waitForFinished(test::kHangMs)) << program.toStdString() << " (package libtiff-tools) did not run";
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// tiffdump's lines of the tags, by tag number: each tag's type, count and
// values as the file holds them.
QMap<int, QString> TagLines(const QString& path) {
  QMap<int, QString> lines;
  for (const QString& line : RunTool("tiffdump", {path}).split('\n')) {
    const qsizetype open = line.indexOf(" ("), close = line.indexOf(')');
    if (open < 0 || close < open) continue;
    bool number = false;
    const int tag = line.mid(open + 2, close - open - 2).toInt(&number);
    if (number) lines[tag] = line;
  }
  return lines;
}

QImage Pixels(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(false);
  QImage image = reader.read();
  image.setColorSpace(QColorSpace());
  return image;
}

// A scanner's TIFF of each kind, as the scanner's driver and image programs
// leave it: its program and date, 300 dpi, a colour profile, the colour
// tags and a page number, in the compressions such files come in.
TEST_F(PictureTurnTest, AScannersTiffTurnsWithEveryPixelAndTag) {
  QImage rgb = Pattern(37, 23).convertToFormat(QImage::Format_RGB888);
  rgb.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  QImage deep = Pattern(37, 23).convertToFormat(QImage::Format_RGBX64);
  for (int y = 0; y < deep.height(); ++y) {
    auto* row = reinterpret_cast<quint16*>(deep.scanLine(y));
    for (int x = 0; x < deep.width() * 4; ++x) row[x] = quint16(row[x] ^ (x * 131 + y));  // below the 8 bits too
  }
  const QImage grey = Pattern(37, 23).convertToFormat(QImage::Format_Grayscale8);
  const QImage bilevel = Pattern(37, 23).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  const QImage palette = Pattern(37, 23).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  const struct {
    const char* name;
    QImage image;
    const char* compression;  // as tiffcp names it
    bool lossy;
    bool tiles = false;  // else strips
  } cases[] = {
      {"rgb8_none", rgb, "none", false},
      {"rgb8_lzw", rgb, "lzw:2", false},
      {"rgb8_zip", rgb, "zip", false},
      {"rgb8_packbits", rgb, "packbits", false},
      {"rgb8_jpeg", rgb, "jpeg", true},
      {"rgb16_zip", deep, "zip:2", false},
      {"rgb16_none", deep, "none", false},
      {"grey8_lzw", grey, "lzw", false},
      {"bilevel_g4", bilevel, "g4", false},
      {"bilevel_packbits", bilevel, "packbits", false},
      {"palette_lzw", palette, "lzw", false},
      {"rgb8_tiles_lzw", rgb, "lzw:2", false, true},
      {"grey8_tiles_zip", grey, "zip", false, true},
  };
  // Where the pixels lie, which the writer makes anew (in strips); every
  // other tag is compared.
  const QSet<int> anew = {273, 278, 279, 322, 323, 324, 325};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString made = TempPath(QString("%1_made.tif").arg(c.name));
    {
      QImageWriter writer(made, "tiff");
      ASSERT_TRUE(writer.write(c.image)) << writer.errorString().toStdString();
    }
    const QString path = TempPath(QString("%1.tif").arg(c.name));
    RunTool("tiffcp", (c.tiles ? QStringList{"-t"} : QStringList{}) + QStringList{"-c", c.compression, made, path});
    for (const QStringList& set :
         {QStringList{"305", "EPSON Scan 4.0"}, QStringList{"306", "2026:12:15 10:20:30"}, QStringList{"282", "300"},
          QStringList{"283", "300"}, QStringList{"296", "2"}, QStringList{"318", "0.3127", "0.329"},
          QStringList{"319", "0.64", "0.33", "0.3", "0.6", "0.15", "0.06"}, QStringList{"297", "0", "1"}})
      RunTool("tiffset", QStringList{"-s"} + set + QStringList{path});
    const QMap<int, QString> tags = TagLines(path);
    for (const int tag : {305, 306, 282, 296, 297, 318, 319}) ASSERT_TRUE(tags.contains(tag)) << tag;
    // Qt's reader takes strips only: tiles are compared with the strips
    // they were copied from.
    const QImage original = Pixels(c.tiles ? made : path);
    ASSERT_FALSE(original.isNull());
    const QByteArray icc = QImageReader(made).read().colorSpace().iccProfile();
    if (c.image.format() == QImage::Format_RGB888) ASSERT_FALSE(icc.isEmpty());

    QString error;
    TurnRefusal why = TurnRefusal::None;
    ASSERT_TRUE(RotatePictureFile(path, 90, error, nullptr, &why)) << error.toStdString() << " " << int(why);
    const QImage once = Pixels(path);
    ASSERT_EQ(once.size(), original.size().transposed());
    if (c.lossy)
      EXPECT_LE(MeanDiff(once, original.transformed(QTransform().rotate(90))), 2.0);
    else
      EXPECT_EQ(once, original.transformed(QTransform().rotate(90)));
    EXPECT_EQ(QImageReader(path).read().colorSpace().iccProfile(), icc);
    const QMap<int, QString> turned = TagLines(path);
    for (auto it = tags.begin(); it != tags.end(); ++it) {
      if (anew.contains(it.key()) || it.key() == 256 || it.key() == 257) continue;
      if (c.lossy && it.key() == 347) continue;  // the JPEG tables of the new coding
      EXPECT_EQ(turned.value(it.key()), it.value());
    }
    EXPECT_EQ(turned.value(256).section('<', 1), tags.value(257).section('<', 1)) << "the axes change places";

    for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(RotatePictureFile(path, 90, error)) << error.toStdString();
    if (c.lossy)
      EXPECT_LE(MeanDiff(Pixels(path), original), 3.0);
    else
      EXPECT_EQ(Pixels(path), original);
  }
}

// Pages, sub-images, an editor's layers, EXIF, private tags and a layout
// libtiff cannot write again are what the turn cannot carry: refused, the
// file as it was, and named to the user.
TEST_F(PictureTurnTest, ATiffTheTurnCannotCarryIsRefusedNamingWhatItHolds) {
  const QImage image = Pattern(12, 8);
  const QList<QImage> pages = {image, image.mirrored(), image.mirrored(true, false)};
  const QByteArray layers(300, 'L');
  const struct {
    const char* name;
    QByteArray bytes;
    TurnRefusal why;
    QString named;
  } cases[] = {
      {"three_pages.tif", test::TiffOfPages(pages), TurnRefusal::SeveralPictures, QStringLiteral("3 страницы")},
      {"layers.tif", GreyTiff(4, 4, {{37724, 7, 300, layers}}), TurnRefusal::DataDropped,
       QStringLiteral("слои и данные Photoshop")},
      {"exif.tif", GreyTiff(4, 4, {{34665, 4, 1, QByteArray(4, '\0')}}), TurnRefusal::DataDropped,
       QStringLiteral("сведения EXIF")},
      // Colour as YCbCr samples, which only the JPEG codec gives back whole.
      {"ycbcr.tif",
       GreyTiff(4, 4,
                {{258, 3, 3, QByteArray::fromHex("080008000800")},
                 {262, 3, 1, QByteArray::fromHex("0600")},
                 {277, 3, 1, QByteArray::fromHex("0300")},
                 {279, 4, 1, QByteArray::fromHex("30000000")},
                 {530, 3, 2, QByteArray::fromHex("01000100")}},
                0, 3),
       TurnRefusal::KindNotWritten, QStringLiteral("цвет YCbCr без сжатия JPEG")},
      {"private.tif", GreyTiff(4, 4, {{65000, 2, 7, QByteArray("studio", 7)}, {49999, 7, 5, "12345"}}),
       TurnRefusal::DataDropped, QStringLiteral("частные или неизвестные теги 49999, 65000")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Put(c.name, c.bytes);
    ASSERT_FALSE(QImage(path).isNull());
    QString error;
    TurnRefusal why = TurnRefusal::None;
    QStringList held;
    EXPECT_FALSE(RotatePictureFile(path, 90, error, nullptr, &why, nullptr, &held));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(held, QStringList{c.named});
    EXPECT_EQ(Read(path), c.bytes);
    const QString text = TurnRefusalText(why, held);
    EXPECT_TRUE(text.contains(c.named)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Файл оставлен как был")));
  }
}

}  // namespace
}  // namespace idsnap
