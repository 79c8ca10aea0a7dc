// Writes the seed corpus of every fuzz target with the program's own writers
// and a few hand-made files:
//   idsnap_fuzz_corpus <corpus folder>
// Run by hand when a writer changes; the files are kept in the source tree.
#include <turbojpeg.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <functional>

#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/paths.h"
#include "foundation/project_file.h"
#include "foundation/settings_store.h"
#include "foundation/simplo_xml.h"
#include "foundation/temp_manager.h"
#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "journal/week_files.h"
#include "photo/format_manager.h"

using namespace idsnap;

namespace {

QString gOut;

void Put(const QString& target, const QString& name, const QByteArray& bytes) {
  QDir().mkpath(gOut + target);
  QFile f(gOut + target + u'/' + name);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Bytes {
  QByteArray d;
  Bytes& U8(int v) {
    d.append(char(v & 0xFF));
    return *this;
  }
  Bytes& U16(int v) { return U8(v).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(int(v & 0xFFFF)).U16(int(v >> 16)); }
  Bytes& U16BE(int v) { return U8(v >> 8).U8(v); }
  Bytes& U32BE(uint32_t v) { return U16BE(int(v >> 16)).U16BE(int(v & 0xFFFF)); }
  Bytes& Str(const QByteArray& s) {
    d.append(s);
    return *this;
  }
  Bytes& Zeros(int n) {
    d.append(QByteArray(n, '\0'));
    return *this;
  }
};

// Red, green, blue and white quadrants, a half-transparent corner.
QImage Quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, y < h / 2 ? (x < w / 2 ? 0xFFFF0000 : 0xFF00FF00) : (x < w / 2 ? 0xFF0000FF : 0xFFFFFFFF));
  image.setPixel(0, 0, 0x80102030);
  return image;
}

QByteArray Encode(const QImage& image, const char* format, const std::function<void(QImageWriter&)>& tune = {}) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (tune) tune(writer);
  if (!writer.write(image)) std::fprintf(stderr, "no %s writer\n", format);
  return out;
}

// The EXIF block as cameras write it, after the start marker.
QByteArray WithExif(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail) {
  Bytes t;
  t.Str(QByteArray("II\x2A\x00\x08\x00\x00\x00", 8));
  t.U16(1).U16(0x0112).U16(3).U32(1).U16(orientation).U16(0);
  if (thumbnail.isEmpty()) {
    t.U32(0);
  } else {
    t.U32(26).U16(2);
    t.U16(0x0201).U16(4).U32(1).U32(56);
    t.U16(0x0202).U16(4).U32(1).U32(uint32_t(thumbnail.size()));
    t.U32(0).Str(thumbnail);
  }
  const int length = 2 + 6 + int(t.d.size());
  QByteArray app1("\xFF\xE1", 2);
  app1.append(char(length >> 8)).append(char(length & 0xFF)).append(QByteArray("Exif\0\0", 6)).append(t.d);
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

QByteArray CmykJpeg() {
  const int w = 16, h = 8;
  std::vector<unsigned char> cmyk(size_t(w) * h * 4);
  for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = (unsigned char)(i * 7);
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, cmyk.data(), w, 0, h, TJPF_CMYK, &out, &size, TJSAMP_444, 90, 0);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  tjFree(out);
  tjDestroy(handle);
  return bytes;
}

void Jpegs() {
  const QByteArray plain = Encode(Quadrants(48, 32), "jpeg", [](QImageWriter& w) { w.setQuality(80); });
  const QByteArray thumb = Encode(Quadrants(12, 8), "jpeg", [](QImageWriter& w) { w.setQuality(60); });
  const QByteArray exif = WithExif(plain, 6, thumb);
  const QByteArray progressive =
      Encode(Quadrants(40, 24).convertToFormat(QImage::Format_Grayscale8), "jpeg", [](QImageWriter& w) {
        w.setQuality(70);
        w.setProgressiveScanWrite(true);
      });
  for (const QString& target : {QStringLiteral("picture_jpeg"), QStringLiteral("jpeg_rotate"),
                                QStringLiteral("thumbnail"), QStringLiteral("exif")}) {
    Put(target, QStringLiteral("exif_thumbnail.jpg"), exif);
    Put(target, QStringLiteral("orientation_3.jpg"), WithExif(plain, 3, {}));
  }
  for (const QString& target : {QStringLiteral("picture_jpeg"), QStringLiteral("jpeg_rotate")}) {
    Put(target, QStringLiteral("plain.jpg"), plain);
    Put(target, QStringLiteral("progressive_grey.jpg"), progressive);
    Put(target, QStringLiteral("cmyk.jpg"), CmykJpeg());
  }
  // A thumbnail of the photo's own size is used instead of a decode.
  const QImage big = Quadrants(160, 120);
  Put(QStringLiteral("thumbnail"), QStringLiteral("large_exif_thumbnail.jpg"),
      WithExif(Encode(big, "jpeg", [](QImageWriter& w) { w.setQuality(50); }), 8,
               Encode(Quadrants(96, 72), "jpeg", [](QImageWriter& w) { w.setQuality(50); })));
  Put(QStringLiteral("thumbnail"), QStringLiteral("png_named_jpg.jpg"), Encode(Quadrants(30, 20), "png"));
}

void QtPictures() {
  const QImage image = Quadrants(24, 16);
  for (const char* format : {"png", "bmp", "tiff", "webp", "ico", "ppm", "pgm", "pbm", "xpm", "xbm", "wbmp"})
    Put(QStringLiteral("picture_qt"), QStringLiteral("quadrants.%1").arg(format), Encode(image, format));
  Put(QStringLiteral("picture_qt"), QStringLiteral("indexed.png"),
      Encode(image.convertToFormat(QImage::Format_Indexed8), "png"));
  Put(QStringLiteral("picture_qt"), QStringLiteral("indexed.bmp"),
      Encode(image.convertToFormat(QImage::Format_Indexed8), "bmp"));
  Put(QStringLiteral("picture_qt"), QStringLiteral("quadrants.gif"),
      picture_files::EncodeWithMagick(Bitmap32(image), "GIF", -1));
}

QByteArray PackBits(const QByteArray& row) {
  QByteArray out;
  int i = 0;
  while (i < row.size()) {
    int run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.append(char(1 - run)).append(row[i]);
      i += run;
      continue;
    }
    const int start = i;
    int n = 0;
    while (i < row.size() && n < 128) {
      if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
      ++i;
      ++n;
    }
    out.append(char(n - 1)).append(row.mid(start, n));
  }
  return out;
}

QByteArray Psd(const QImage& image, bool gray, int depth, bool rle) {
  const int w = image.width(), h = image.height();
  const int channels = gray ? 1 : 4;
  Bytes b;
  b.Str("8BPS").U16BE(1).Zeros(6).U16BE(channels).U32BE(h).U32BE(w).U16BE(depth).U16BE(gray ? 1 : 3);
  b.U32BE(0).U32BE(0);
  if (gray)
    b.U32BE(0);
  else
    b.U32BE(6).U32BE(2).U16BE(0xFFFF);
  b.U16BE(rle ? 1 : 0);
  QList<QByteArray> rows;
  for (int c = 0; c < channels; ++c)
    for (int y = 0; y < h; ++y) {
      QByteArray row;
      for (int x = 0; x < w; ++x) {
        const QRgb p = image.pixel(x, y);
        row.append(char(gray ? qRed(p) : (c == 0 ? qRed(p) : c == 1 ? qGreen(p) : c == 2 ? qBlue(p) : qAlpha(p))));
        if (depth == 16) row.append(char(0x5A));
      }
      rows.append(rle ? PackBits(row) : row);
    }
  if (rle)
    for (const auto& r : rows) b.U16BE(int(r.size()));
  for (const auto& r : rows) b.Str(r);
  return b.d;
}

QByteArray Dicom(int w, int h) {
  auto element = [](Bytes& b, int group, int elem, const char* vr, const QByteArray& value) {
    b.U16(group).U16(elem).Str(QByteArray(vr, 2));
    if (QByteArray(vr) == "OB")
      b.U16(0).U32(uint32_t(value.size()));
    else
      b.U16(int(value.size()));
    b.Str(value);
  };
  auto us = [](int v) { return Bytes().U16(v).d; };
  Bytes meta;
  element(meta, 0x0002, 0x0010, "UI", QByteArray("1.2.840.10008.1.2.1", 20));
  Bytes b;
  b.Zeros(128).Str("DICM");
  element(b, 0x0002, 0x0000, "UL", Bytes().U32(uint32_t(meta.d.size())).d);
  b.Str(meta.d);
  element(b, 0x0028, 0x0002, "US", us(1));
  element(b, 0x0028, 0x0004, "CS", "MONOCHROME2 ");
  element(b, 0x0028, 0x0010, "US", us(h));
  element(b, 0x0028, 0x0011, "US", us(w));
  element(b, 0x0028, 0x0100, "US", us(8));
  element(b, 0x0028, 0x0101, "US", us(8));
  element(b, 0x0028, 0x0102, "US", us(7));
  element(b, 0x0028, 0x0103, "US", us(0));
  QByteArray pixels;
  for (int i = 0; i < w * h; ++i) pixels.append(char(i * 3));
  if (pixels.size() % 2) pixels.append('\0');
  element(b, 0x7FE0, 0x0010, "OB", pixels);
  return b.d;
}

void OtherPictures() {
  const QImage image = Quadrants(24, 16);
  Put(QStringLiteral("picture_psd"), QStringLiteral("rgba_rle.psd"), Psd(image, false, 8, true));
  Put(QStringLiteral("picture_psd"), QStringLiteral("rgba_raw.psd"), Psd(image, false, 8, false));
  Put(QStringLiteral("picture_psd"), QStringLiteral("grey16_rle.psd"), Psd(image, true, 16, true));
  const Bitmap32 bitmap(image);
  for (const char* format : {"PCX", "DCX", "TGA"})
    Put(QStringLiteral("picture_magick"), QStringLiteral("quadrants.%1").arg(QString::fromLatin1(format).toLower()),
        picture_files::EncodeWithMagick(bitmap, format, 300));
  Put(QStringLiteral("picture_magick"), QStringLiteral("grey.dcm"), Dicom(12, 8));
  Put(QStringLiteral("picture_jp2"), QStringLiteral("quadrants.jp2"), picture_files::EncodeJp2(bitmap, false));
  Put(QStringLiteral("picture_jp2"), QStringLiteral("quadrants.j2k"), picture_files::EncodeJp2(bitmap, true));
}

// A little-endian TIFF directory; the strip goes last.
QByteArray Dng() {
  const int w = 16, h = 12;
  Bytes strip;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) strip.U16(x < w / 2 ? 3000 : 300);
  struct Entry {
    int tag, type;
    uint32_t count;
    QByteArray value;
  };
  QList<Entry> entries;
  auto add = [&](int tag, int type, uint32_t count, const QByteArray& v) { entries.append({tag, type, count, v}); };
  auto shortTag = [&](int tag, int v) { add(tag, 3, 1, Bytes().U16(v).d); };
  auto longTag = [&](int tag, uint32_t v) { add(tag, 4, 1, Bytes().U32(v).d); };
  auto ascii = [&](int tag, const QByteArray& s) { add(tag, 2, uint32_t(s.size() + 1), s + '\0'); };
  longTag(254, 0);
  longTag(256, w);
  longTag(257, h);
  shortTag(258, 16);
  shortTag(259, 1);
  shortTag(262, 32803);
  ascii(271, "Idsnap");
  ascii(272, "Fixture");
  longTag(273, 0);
  shortTag(277, 1);
  longTag(278, h);
  longTag(279, uint32_t(strip.d.size()));
  shortTag(284, 1);
  add(33421, 3, 2, Bytes().U16(2).U16(2).d);
  add(33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4));
  add(50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4));
  ascii(50708, "Idsnap Fixture");
  longTag(50717, 4095);
  Bytes matrix;
  for (int i = 0; i < 9; ++i) matrix.U32(i % 4 == 0 ? 1 : 0).U32(1);
  add(50721, 10, 9, matrix.d);
  Bytes neutral;
  for (int i = 0; i < 3; ++i) neutral.U32(1).U32(1);
  add(50728, 5, 3, neutral.d);
  shortTag(50778, 21);

  const int dirSize = 2 + 12 * int(entries.size()) + 4;
  const int extra = 8 + dirSize;
  QByteArray outOfLine;
  Bytes dir;
  dir.U16(int(entries.size()));
  int stripEntry = -1;
  for (const auto& e : entries) {
    dir.U16(e.tag).U16(e.type).U32(e.count);
    if (e.tag == 273) stripEntry = int(dir.d.size());
    if (e.value.size() <= 4) {
      dir.Str(e.value).Zeros(4 - int(e.value.size()));
    } else {
      dir.U32(uint32_t(extra + outOfLine.size()));
      outOfLine.append(e.value);
      if (outOfLine.size() % 2) outOfLine.append('\0');
    }
  }
  dir.U32(0);
  Bytes file;
  file.Str("II").U16(42).U32(8).Str(dir.d).Str(outOfLine);
  const uint32_t at = qToLittleEndian(uint32_t(file.d.size()));
  std::memcpy(file.d.data() + 8 + stripEntry, &at, 4);
  return file.d + strip.d;
}

// EMF of 100 × 50 pixels at 96 dpi: a red rectangle, an ellipse and a line.
QByteArray Emf() {
  Bytes r;
  r.U32(39).U32(24).U32(1).U32(0).U32(0x000000FF).U32(0);
  r.U32(37).U32(12).U32(1);
  r.U32(43).U32(24).U32(10).U32(10).U32(90).U32(40);
  r.U32(42).U32(24).U32(20).U32(15).U32(60).U32(35);  // ELLIPSE
  r.U32(27).U32(16).U32(0).U32(0);                    // MOVETOEX
  r.U32(54).U32(16).U32(99).U32(49);                  // LINETO
  r.U32(14).U32(20).U32(0).U32(16).U32(20);
  Bytes h;
  h.U32(1).U32(88);
  h.U32(0).U32(0).U32(99).U32(49);
  h.U32(0).U32(0).U32(2645).U32(1322);
  h.U32(0x464D4520).U32(0x10000);
  h.U32(uint32_t(88 + r.d.size())).U32(7).U16(2).U16(0);
  h.U32(0).U32(0).U32(0);
  h.U32(1920).U32(1080).U32(508).U32(286);
  return h.d + r.d;
}

QByteArray Wmf(bool placeable) {
  Bytes rec;
  rec.U32(5).U16(0x020B).U16(0).U16(0);
  rec.U32(5).U16(0x020C).U16(50).U16(100);
  rec.U32(7).U16(0x02FC).U16(0).U32(0x000000FF).U16(0);
  rec.U32(4).U16(0x012D).U16(0);
  rec.U32(7).U16(0x041B).U16(40).U16(90).U16(10).U16(10);
  rec.U32(7).U16(0x0418).U16(35).U16(60).U16(15).U16(20);  // ELLIPSE
  rec.U32(3).U16(0);
  Bytes meta;
  meta.U16(1).U16(9).U16(0x0300).U32(uint32_t(9 + rec.d.size() / 2)).U16(1).U32(7).U16(0);
  if (!placeable) return meta.d + rec.d;
  Bytes place;
  place.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(100).U16(50).U16(96).U32(0);
  uint16_t checksum = 0;
  for (int i = 0; i < 20; i += 2) checksum ^= qFromLittleEndian<uint16_t>(place.d.constData() + i);
  place.U16(checksum);
  return place.d + meta.d + rec.d;
}

void CameraAndMetafiles() {
  Put(QStringLiteral("picture_raw"), QStringLiteral("mosaic.dng"), Dng());
  Put(QStringLiteral("picture_emf"), QStringLiteral("shapes.emf"), Emf());
  Put(QStringLiteral("picture_wmf"), QStringLiteral("placeable.wmf"), Wmf(true));
  Put(QStringLiteral("picture_wmf"), QStringLiteral("plain.wmf"), Wmf(false));
}

void DataFiles(const QString& scratch) {
  // Container: a root with values of every kind, a stream block and an
  // embedded file.
  {
    const QString path = scratch + QStringLiteral("/values.data");
    QFile embedded(scratch + QStringLiteral("/note.txt"));
    embedded.open(QIODevice::WriteOnly);
    embedded.write("embedded file");
    embedded.close();
    TProjectFile file;
    file.SetFileName(path);
    file.OpenFile(false);
    TElementDocXML* root = file.AddElementXML(QStringLiteral("DataBase"));
    TElementDocXML* item = file.AddElementXML(QStringLiteral("Item"), root);
    file.WriteString(item, QStringLiteral("Name"), QStringLiteral("Фото <3x4> & co"));
    file.WriteInteger(item, QStringLiteral("Count"), -42);
    file.WriteDouble(item, QStringLiteral("Width"), 35.5);
    file.WriteBoolean(item, QStringLiteral("Gray"), true);
    file.WriteDateTime(item, QStringLiteral("Date"), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)));
    QBuffer stream;
    stream.setData("stream block bytes");
    stream.open(QIODevice::ReadOnly);
    file.WriteStream(item, QStringLiteral("Stream"), &stream);
    file.WriteFile(item, QStringLiteral("File"), embedded.fileName());
    file.FlushXML();
    file.CloseFile();
    Put(QStringLiteral("container"), QStringLiteral("values.data"), ReadAll(path));
    TProjectFile empty;
    empty.SetFileName(scratch + QStringLiteral("/empty.data"));
    empty.OpenFile(false);
    empty.AddElementXML(QStringLiteral("DataBase"));
    empty.FlushXML();
    empty.CloseFile();
    Put(QStringLiteral("container"), QStringLiteral("root_only.data"),
        ReadAll(scratch + QStringLiteral("/empty.data")));
  }
  // XML texts.
  {
    TSimploXML xml;
    TElementDocXML* root = xml.CreateRoot(QStringLiteral("Stats"));
    TElementDocXML* r = root->AddElement(QStringLiteral("R"));
    r->AddElement(QStringLiteral("D"))->SetText(QStringLiteral("1476395008"));
    r->AddElement(QStringLiteral("M"))->SetText(QStringLiteral("a < b > c & d"));
    Put(QStringLiteral("xml"), QStringLiteral("written.xml"), xml.AsString().toUtf8());
    Put(QStringLiteral("xml"), QStringLiteral("odd_forms.xml"),
        "<?xml version=\"1.0\"?>\n<Root>  <Self/><a>text<b>x</b>second</a><![cdata[<raw>]]></x></Root><Second/>");
  }
  // Week files of the journal and the statistics, from their writers.
  {
    const QString log = scratch + QStringLiteral("/Log/"), stat = scratch + QStringLiteral("/Stat/");
    QDir().mkpath(log);
    QDir().mkpath(stat);
    TLogManager journal(log);
    journal.AddRecord(LogKind::ProgramStart, QStringLiteral("Программа запущена"));
    journal.AddRecord(LogKind::OpenFile, QStringLiteral("Открыт файл <c:\\photo.jpg>"));
    TOrdersManager orders(stat);
    TOrderRecord order;
    order.AddPhoto(QStringLiteral("a.jpg"), QStringLiteral("3x4"), QStringLiteral("2"), QStringLiteral("150,5"));
    orders.AddRecord(&order);
    const QStringList logs = QDir(log).entryList({QStringLiteral("*.slg")}, QDir::Files);
    const QStringList stats = QDir(stat).entryList({QStringLiteral("*.stat")}, QDir::Files);
    if (logs.isEmpty() || stats.isEmpty()) std::exit(1);
    const QByteArray journalBytes = ReadAll(log + logs.first()), statBytes = ReadAll(stat + stats.first());
    Put(QStringLiteral("week_file"), QStringLiteral("journal.slg"), journalBytes);
    Put(QStringLiteral("week_file"), QStringLiteral("orders.stat"), statBytes);
    Put(QStringLiteral("week_file"), QStringLiteral("plain_tree.slg"),
        EncodeWeekFile(QStringLiteral("<?xml version=\"1.0\"?><Stats><R><D>1476395008</D><A>3</A>"
                                      "<M>odd <b>form</b></M></R></Stats>"),
                       0));
    Put(QStringLiteral("week_folder"), QStringLiteral("two_weeks"), journalBytes + "\n#week#\n" + statBytes);
    Put(QStringLiteral("container"), QStringLiteral("week.slg"), journalBytes);
  }
  // Settings of every kind through the store.
  {
    const QString folder = scratch + QStringLiteral("/config/");
    SettingsStore store(folder);
    const QString key = QStringLiteral("Software\\Orvel Software\\Idsnap");
    store.WriteInteger(key, QStringLiteral("ST_DPI"), 300);
    store.WriteDouble(key, QStringLiteral("ST_Price1"), 12.5);
    store.WriteString(key, QStringLiteral("ST_Editor"), QString::fromUtf16(u"C:\\x\r\n\0y\"z", 11));
    store.WriteBinary(key, QStringLiteral("Blob"), QByteArray("\x00\xff\x10", 3));
    store.WriteInteger(key + QStringLiteral("\\Forms\\[Main]"), QStringLiteral("Left"), -5);
    Put(QStringLiteral("settings"), QStringLiteral("Idsnap.conf"), ReadAll(store.FilePathForKey(key)));
  }
  // The catalogue and the lists beside it.
  {
    const QString folder = scratch + QStringLiteral("/Data/");
    QDir().mkpath(folder);
    TFormatManager manager;
    if (!manager.ImportFromTable(QStringLiteral(IDSNAP_SOURCE_DIR "/data/formats/formats.tsv"))) std::exit(1);
    while (manager.GetCountFormats() > 3) manager.DeleteFormat(manager.GetFormatIDx(3)->Id);
    manager.SaveToFolder(folder);
    Put(QStringLiteral("catalogue"), QStringLiteral("Formats.data"), ReadAll(folder + kFormatsFileName));
    Put(QStringLiteral("recents"), QStringLiteral("RecentsId.data"), "3\r\n1\r\n99\r\n3\r\nx\r\n");
    Put(QStringLiteral("legacy_ini"), QStringLiteral("format.ini"),
        "[Base]\r\nBack=Белый фон\r\nColor=1\r\nWidth=35\r\nHeight=$2D\r\nTop=5\r\nFace=\"32\"\r\nCorner=0x1\r\n"
        "[Other]\r\nWidth=1\r\n");
    Put(QStringLiteral("legacy_ini"), QStringLiteral("cp1251.ini"), "[base]\r\nback=\xc1\xe5\xeb\xfb\xe9\r\n");
    Put(QStringLiteral("modals_ini"), QStringLiteral("Modals.ini"), "[Dialogs]\r\nId1=1\r\nid2 = 2\r\nId3=7\r\n");
    Put(QStringLiteral("modals_ini"), QStringLiteral("utf16.ini"),
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"[Dialogs]\r\nId4=1\r\n"), 36));
    Put(QStringLiteral("del_list"), QStringLiteral("DelList.txt"),
        "/home/user/.local/share/Orvel Software/Idsnap/Data/Formats.data\r\n/tmp/x\r\n");
    Put(QStringLiteral("language_table"), QStringLiteral("table.lng"),
        "\xEF\xBB\xBF; comment\r\n[FormAbout]\r\nFormAbout.Caption= О программе ||вторая строка\r\n[Empty]\r\nx\r\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: idsnap_fuzz_corpus <corpus folder>\n");
    return 2;
  }
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  gOut = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
  QTemporaryDir scratch;
  PathsOverride paths(scratch.path() + QStringLiteral("/program"), scratch.path() + QStringLiteral("/appdata"),
                      scratch.path() + QStringLiteral("/config"), scratch.path() + QStringLiteral("/tmp"));
  Jpegs();
  QtPictures();
  OtherPictures();
  CameraAndMetafiles();
  DataFiles(scratch.path());
  ResetTempManager();
  return 0;
}
