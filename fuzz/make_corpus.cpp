// Writes the seed corpus of every fuzz target with the program's own writers
// and a few hand-made files:
//   idsnap_fuzz_corpus <corpus folder>
// Run by hand when a writer changes; the files are kept in the source tree.
#include <gphoto2/gphoto2-filesys.h>
#include <linux/videodev2.h>
#include <turbojpeg.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

#include "code_pages.h"
#include "foundation/application_settings.h"
#include "foundation/bitmap32.h"
#include "foundation/paths.h"
#include "foundation/project_file.h"
#include "foundation/settings_store.h"
#include "foundation/simplo_xml.h"
#include "foundation/temp_manager.h"
#include "foundation/utils.h"
#include "handover/handover.h"
#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "journal/week_files.h"
#include "photo/background_params_manager.h"
#include "photo/format_manager.h"
#include "photo/photo_light_params_manager.h"
#include "photo/photo_params_manager.h"
#include "picture_bytes.h"
#include "print/ads_design.h"
#include "print/page_formats.h"
#include "print/template_list.h"
#include "remote/eds_camera.h"
#include "remote/pr_camera.h"
#include "remote/remote_params_file.h"
#include "remote/sdk/sim/ptp_writer.h"
#include "remote/supported_param_cache.h"
#include "turn_names.h"
#include "video_bytes.h"

using namespace idsnap;
using picture_bytes::Bytes;
using picture_bytes::Dicom;
using picture_bytes::Dng;
using picture_bytes::JpegWithExif;
using picture_bytes::Psd;

namespace {

// The corpus folder, absolute and ending in "/". Main sets it once before any writer runs, and Put
// puts it in front of every seed path.
QString gOut;

// The turn command's entry reads its file's extension from the first byte.
QByteArray TurnInput(const QString& name, const QByteArray& bytes) {
  // Only the name's suffix picks the selector, so "a.webp" and "animated.webp" give the same first
  // byte.
  return fuzz::TurnSelector(QFileInfo(name).suffix()) + bytes;
}

// Writes one seed to "<corpus>/<target>/<name>" and makes the target folder first. A failed open
// or a short write stops the whole run with exit code 1, so no truncated seed is left behind.
void Put(const QString& target, const QString& name, const QByteArray& bytes) {
  QDir().mkpath(gOut + target);
  QFile f(gOut + target + u'/' + name);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
}

// Returns an empty array when the file cannot be opened, so a writer that made no file gives an
// empty seed rather than an error.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Red, green, blue and white quadrants, a half-transparent corner.
QImage Quadrants(int w, int h) {
  QImage image = picture_bytes::Quadrants(w, h);
  // The top byte of this ARGB value is the corner pixel's alpha, so formats that keep alpha get
  // one translucent pixel.
  image.setPixel(0, 0, 0x80102030);
  return image;
}

QByteArray Encode(const QImage& image, const char* format, int quality = -1, bool progressive = false) {
  const QByteArray out = picture_bytes::Encode(image, format, quality, progressive);
  // A missing writer only prints a note; the empty result still reaches Put and is written as an
  // empty seed.
  if (out.isEmpty()) std::fprintf(stderr, "no %s writer\n", format);
  return out;
}

QByteArray CmykJpeg() {
  const int w = 16, h = 8;
  // Four bytes for each of the 16 × 8 pixels. Byte i holds i * 7 cut to 8 bits, so byte 40 holds
  // 280 - 256 = 24.
  std::vector<unsigned char> cmyk(size_t(w) * h * 4);
  for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = (unsigned char)(i * 7);
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 makes turbojpeg read the rows as packed at width × 4 bytes. 4:4:4 keeps every
  // channel at full resolution.
  tjCompress2(handle, cmyk.data(), w, 0, h, TJPF_CMYK, &out, &size, TJSAMP_444, 90, 0);
  // The bytes are copied into the array before tjFree releases the buffer that turbojpeg
  // allocated.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  tjFree(out);
  tjDestroy(handle);
  return bytes;
}

void Jpegs() {
  const QByteArray plain = Encode(Quadrants(48, 32), "jpeg", 80);
  const QByteArray thumb = Encode(Quadrants(12, 8), "jpeg", 60);
  // plain and thumb are each encoded once and reused by every seed below; the Exif seed carries
  // the 12 × 8 JPEG as its thumbnail.
  const QByteArray exif = JpegWithExif(plain, 6, thumb);
  const QByteArray progressive = Encode(Quadrants(40, 24).convertToFormat(QImage::Format_Grayscale8), "jpeg", 70, true);
  // Both Exif seeds go to all four JPEG targets.
  for (const QString& target : {QStringLiteral("picture_jpeg"), QStringLiteral("jpeg_rotate"),
                                QStringLiteral("thumbnail"), QStringLiteral("exif")}) {
    Put(target, QStringLiteral("exif_thumbnail.jpg"), exif);
    Put(target, QStringLiteral("orientation_3.jpg"), JpegWithExif(plain, 3, {}));
  }
  // The files without Exif go only to the decoding and rotating targets.
  for (const QString& target : {QStringLiteral("picture_jpeg"), QStringLiteral("jpeg_rotate")}) {
    Put(target, QStringLiteral("plain.jpg"), plain);
    Put(target, QStringLiteral("progressive_grey.jpg"), progressive);
    Put(target, QStringLiteral("cmyk.jpg"), CmykJpeg());
  }
  // A thumbnail of the photo's own size is used instead of a decode.
  const QImage big = Quadrants(160, 120);
  Put(QStringLiteral("thumbnail"), QStringLiteral("large_exif_thumbnail.jpg"),
      JpegWithExif(Encode(big, "jpeg", 50), 8, Encode(Quadrants(96, 72), "jpeg", 50)));
  // PNG bytes under a .jpg name, so the thumbnail target gets content that does not match its
  // extension.
  Put(QStringLiteral("thumbnail"), QStringLiteral("png_named_jpg.jpg"), Encode(Quadrants(30, 20), "png"));
}

void QtPictures() {
  const QImage image = Quadrants(24, 16);
  // Each format gives two seeds: the plain bytes for picture_qt, and the same bytes behind the
  // turn selector for picture_turn.
  for (const char* format : {"png", "bmp", "tiff", "webp", "ico", "ppm", "pgm", "pbm", "xpm", "xbm", "wbmp"}) {
    const QString name = QStringLiteral("quadrants.%1").arg(format);
    Put(QStringLiteral("picture_qt"), name, Encode(image, format));
    Put(QStringLiteral("picture_turn"), name, TurnInput(name, Encode(image, format)));
  }
  Put(QStringLiteral("picture_qt"), QStringLiteral("animated.webp"), picture_bytes::AnimatedWebp(3, 2));
  // The selector comes from "a.webp", and only its suffix counts; the seed itself is named
  // animated.webp.
  Put(QStringLiteral("picture_turn"), QStringLiteral("animated.webp"),
      TurnInput(QStringLiteral("a.webp"), picture_bytes::AnimatedWebp(3, 2)));
  // Converting to Indexed8 gives palette files, here in both PNG and BMP.
  Put(QStringLiteral("picture_qt"), QStringLiteral("indexed.png"),
      Encode(image.convertToFormat(QImage::Format_Indexed8), "png"));
  Put(QStringLiteral("picture_qt"), QStringLiteral("indexed.bmp"),
      Encode(image.convertToFormat(QImage::Format_Indexed8), "bmp"));
  // GIF goes through the Magick encoder rather than the Qt-based Encode.
  Put(QStringLiteral("picture_qt"), QStringLiteral("quadrants.gif"),
      picture_files::EncodeWithMagick(Bitmap32(image), "GIF", -1));
  // Lengths stated beyond the file: a chunk of 2 GB, one value stated by many tags.
  for (const QString& target : {QStringLiteral("picture_qt"), QStringLiteral("thumbnail")}) {
    Put(target, QStringLiteral("huge_text_chunk.png"), picture_bytes::PngStatingAHugeChunk());
    Put(target, QStringLiteral("large_private_tags.tif"), picture_bytes::TiffWithLargePrivateTags(40, 4000));
  }
}

// The face networks' reader: a network replaced by a few bytes, and the
// real one beside the program unchanged (no edits).
void FaceNetworks() {
  // The explicit length keeps the embedded zero bytes, which a plain C string would end at.
  Put(QStringLiteral("face_network"), QStringLiteral("replaced_detector"),
      QByteArray("\x00\x08\x07\x12\x07pytorch", 11));
  Put(QStringLiteral("face_network"), QStringLiteral("real_mesh"), QByteArray("\x01", 1));
}

void OtherPictures() {
  const QImage image = Quadrants(24, 16);
  // The three PSD seeds differ in the arguments after the image, matching their names: colour or
  // grey, 8 or 16 bits, RLE or raw.
  Put(QStringLiteral("picture_psd"), QStringLiteral("rgba_rle.psd"), Psd(image, false, 8, true));
  Put(QStringLiteral("picture_psd"), QStringLiteral("rgba_raw.psd"), Psd(image, false, 8, false));
  Put(QStringLiteral("picture_psd"), QStringLiteral("grey16_rle.psd"), Psd(image, true, 16, true));
  const Bitmap32 bitmap(image);
  // Each Magick format is written once, with its name lowercased into the extension: "TGA" gives
  // "quadrants.tga".
  for (const char* format : {"PCX", "DCX", "TGA"})
    Put(QStringLiteral("picture_magick"), QStringLiteral("quadrants.%1").arg(QString::fromLatin1(format).toLower()),
        picture_files::EncodeWithMagick(bitmap, format, 300));
  // A 12 × 8 grey ramp of value (y * 12 + x) * 3. It runs from 0 at (0, 0) to 285 at (11, 7), so
  // its top values pass 255.
  Put(QStringLiteral("picture_magick"), QStringLiteral("grey.dcm"),
      Dicom(12, 8, [](int x, int y) { return (y * 12 + x) * 3; }));
  // The same bitmap twice: once as a .jp2 file and, with the flag set, as a .j2k file.
  Put(QStringLiteral("picture_jp2"), QStringLiteral("quadrants.jp2"), picture_files::EncodeJp2(bitmap, false));
  Put(QStringLiteral("picture_jp2"), QStringLiteral("quadrants.j2k"), picture_files::EncodeJp2(bitmap, true));
}

// An ellipse and a line on top of the rectangle.
QByteArray Emf() {
  // Each record is a type word, a size word in bytes and its parameters. The 6 words here make 24
  // bytes; the 4 words of each line below make 16.
  Bytes more;
  more.U32(42).U32(24).U32(20).U32(15).U32(60).U32(35);  // ELLIPSE
  more.U32(27).U32(16).U32(0).U32(0);                    // MOVETOEX
  more.U32(54).U32(16).U32(99).U32(49);                  // LINETO
  return picture_bytes::Emf(more.d);
}

// An ellipse on top of the rectangle.
QByteArray Wmf(bool placeable) {
  Bytes ellipse;
  // The first value is the record's size in 16-bit words. It comes to 7: two for the size itself,
  // one for the function and four for the parameters.
  ellipse.U32(7).U16(0x0418).U16(35).U16(60).U16(15).U16(20);
  return picture_bytes::Wmf(placeable, ellipse.d);
}

void CameraAndMetafiles() {
  // The same 16 × 12 DNG is used again as a shot seed in CameraShots.
  Put(QStringLiteral("picture_raw"), QStringLiteral("mosaic.dng"), Dng(16, 12));
  Put(QStringLiteral("picture_emf"), QStringLiteral("shapes.emf"), Emf());
  Put(QStringLiteral("picture_wmf"), QStringLiteral("placeable.wmf"), Wmf(true));
  Put(QStringLiteral("picture_wmf"), QStringLiteral("plain.wmf"), Wmf(false));
}

// The camera program's supported-values cache: one written by its writer.
void CameraCache(const QString& scratch) {
  // Only a few entries of the table are set; every other entry keeps its default, so the seed
  // holds both kinds.
  remote::RemoteReleaseAvailParametersType avail;
  avail.ISO[5] = 1;
  avail.Tv[38] = 1;
  avail.PictureStyle = 1;
  avail.Beep[0] = 1;
  // The writer's own file inside the scratch is read back whole, so the seed is exactly what the
  // writer produces.
  const QString path = scratch + QStringLiteral("/Tetherio/Canon EOS 5D Mode16");
  remote::WriteSupportedParamCache(path, avail);
  Put(QStringLiteral("supported_param_cache"), QStringLiteral("eos-5d-mode16"), ReadAll(path));

  // Focus information with three points, a small live-view frame, and a
  // shooting-parameter file from its writer.
  QByteArray focus(remote::kFocusInfoWords * 4, '\0');
  // Stores a 32-bit value little-endian at a word index: word(4, 3) writes bytes 16 to 19.
  auto word = [&](int index, int32_t value) { qToLittleEndian(value, focus.data() + index * 4); };
  word(2, 5616);
  word(3, 3744);
  word(4, 3);
  // Each point takes seven words from index 5 + 7 * i. Words +0, +3, +5 and +6 are set and the
  // rest stay zero; for i = 1 that is words 12, 15, 17 and 18.
  for (int i = 0; i < 4; ++i) {
    word(5 + i * 7, 1);
    word(5 + i * 7 + 3, 100 * i);
    word(5 + i * 7 + 5, 80);
    word(5 + i * 7 + 6, 60);
  }
  Put(QStringLiteral("focus_info"), QStringLiteral("three-points"), focus);
  QImage frame(64, 48, QImage::Format_RGB32);
  frame.fill(Qt::darkCyan);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // Qt's JPEG writer encodes into memory, and buffer.data() then holds the whole frame file.
  frame.save(&buffer, "JPG", 80);
  Put(QStringLiteral("live_view_frame"), QStringLiteral("frame.jpg"), buffer.data());
  remote::RemoteReleaseParametersType params;
  params.Tv = static_cast<remote::RemoteFormatTVType>(40);
  params.ISO = static_cast<remote::RemoteFormatISOType>(5);
  const QString paramsPath = scratch + QStringLiteral("/params.dat");
  remote::WriteRemoteParamsFile(paramsPath, params);
  Put(QStringLiteral("remote_params_file"), QStringLiteral("params.dat"), ReadAll(paramsPath));
  // The frame comes from the encoder the program uses, with a photo path as its text.
  Put(QStringLiteral("handover_frame"), QStringLiteral("photo-path"),
      handover::EncodeHandoverFrame(handover::kPhotoPath, QStringLiteral("/home/studio/Documents/261214001920.jpg")));
}

void DataFiles(const QString& scratch) {
  // Container: a root with values of every kind, a stream block and an
  // embedded file.
  {
    const QString path = scratch + QStringLiteral("/values.data");
    // The embedded file has to be on disk before WriteFile takes it by name.
    QFile embedded(scratch + QStringLiteral("/note.txt"));
    embedded.open(QIODevice::WriteOnly);
    embedded.write("embedded file");
    embedded.close();
    TProjectFile file;
    file.SetFileName(path);
    // The container is written in a fixed order: open, add elements, write values, FlushXML,
    // CloseFile. Its bytes are read back only after CloseFile.
    file.OpenFile(false);
    TElementDocXML* root = file.AddElementXML(QStringLiteral("DataBase"));
    TElementDocXML* item = file.AddElementXML(QStringLiteral("Item"), root);
    // The string has non-ASCII letters and the characters <, > and &, which XML has to escape.
    file.WriteString(item, QStringLiteral("Name"), QStringLiteral("Фото <3x4> & co"));
    file.WriteInteger(item, QStringLiteral("Count"), -42);
    file.WriteDouble(item, QStringLiteral("Width"), 35.5);
    file.WriteBoolean(item, QStringLiteral("Gray"), true);
    file.WriteDateTime(item, QStringLiteral("Date"), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)));
    QBuffer stream;
    stream.setData("stream block bytes");
    // The stream is opened for reading so that WriteStream can take its bytes.
    stream.open(QIODevice::ReadOnly);
    file.WriteStream(item, QStringLiteral("Stream"), &stream);
    file.WriteFile(item, QStringLiteral("File"), embedded.fileName());
    file.FlushXML();
    file.CloseFile();
    Put(QStringLiteral("container"), QStringLiteral("values.data"), ReadAll(path));
    // A second container with only the root, the smallest seed of its kind.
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
    // AsString gives the tree as text, which is stored as UTF-8.
    Put(QStringLiteral("xml"), QStringLiteral("written.xml"), xml.AsString().toUtf8());
    // Hand-made forms the writer never emits: a self-closed element, text on both sides of a
    // child, a lowercase cdata section, a stray closing tag and a second root.
    Put(QStringLiteral("xml"), QStringLiteral("odd_forms.xml"),
        "<?xml version=\"1.0\"?>\n<Root>  <Self/><a>text<b>x</b>second</a><![cdata[<raw>]]></x></Root><Second/>");
  }
  // Week files of the journal and the statistics, from their writers.
  {
    const QString log = scratch + QStringLiteral("/Log/"), stat = scratch + QStringLiteral("/Stat/");
    QDir().mkpath(log);
    QDir().mkpath(stat);
    // Each manager writes its week file into its own folder under a name it picks, so the file is
    // then found by its extension.
    TLogManager journal(log);
    journal.AddRecord(LogKind::ProgramStart, QStringLiteral("Программа запущена"));
    journal.AddRecord(LogKind::OpenFile, QStringLiteral("Открыт файл <c:\\photo.jpg>"));
    TOrdersManager orders(stat);
    TOrderRecord order;
    order.AddPhoto(QStringLiteral("a.jpg"), QStringLiteral("3x4"), QStringLiteral("2"), QStringLiteral("150,5"));
    orders.AddRecord(&order);
    const QStringList logs = QDir(log).entryList({QStringLiteral("*.slg")}, QDir::Files);
    const QStringList stats = QDir(stat).entryList({QStringLiteral("*.stat")}, QDir::Files);
    // With no file written there is no seed to take, so the run stops with exit code 1.
    if (logs.isEmpty() || stats.isEmpty()) std::exit(1);
    const QByteArray journalBytes = ReadAll(log + logs.first()), statBytes = ReadAll(stat + stats.first());
    Put(QStringLiteral("week_file"), QStringLiteral("journal.slg"), journalBytes);
    Put(QStringLiteral("week_file"), QStringLiteral("orders.stat"), statBytes);
    // A week file encoded straight from a tree text, with markup inside the M text.
    Put(QStringLiteral("week_file"), QStringLiteral("plain_tree.slg"),
        EncodeWeekFile(QStringLiteral("<?xml version=\"1.0\"?><Stats><R><D>1476395008</D><A>3</A>"
                                      "<M>odd <b>form</b></M></R></Stats>"),
                       0));
    // Without its digest: the target adds it.
    Put(QStringLiteral("held_records"), QStringLiteral("order.stat.held"),
        EncodeHeldRecords({{QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}")),
                            QDateTime::fromMSecsSinceEpoch(1715587200000),
                            {QStringLiteral("Record"),
                             {{QStringLiteral("DT"), QStringLiteral("1487755264")},
                              {QStringLiteral("AC"), QStringLiteral("1")},
                              {QStringLiteral("FL"), QStringLiteral("a.jpg\r\n")}}}}})
            .chopped(32));
    // The two week files joined by a "\n#week#\n" line into one seed.
    Put(QStringLiteral("week_folder"), QStringLiteral("two_weeks"), journalBytes + "\n#week#\n" + statBytes);
    // The journal's bytes also serve as a container seed.
    Put(QStringLiteral("container"), QStringLiteral("week.slg"), journalBytes);
  }
  // Settings of every kind through the store.
  {
    // The store writes under the scratch's config folder, and FilePathForKey gives the file it
    // wrote for the key.
    const QString folder = scratch + QStringLiteral("/config/");
    SettingsStore store(folder);
    const QString key = QStringLiteral("Software\\Orvel Software\\Idsnap");
    store.WriteInteger(key, QStringLiteral("ST_DPI"), 300);
    store.WriteDouble(key, QStringLiteral("ST_Price1"), 12.5);
    // The explicit length keeps the zero character; the text also has a backslash, CR LF and a
    // quote.
    store.WriteString(key, QStringLiteral("ST_Editor"), QString::fromUtf16(u"C:\\x\r\n\0y\"z", 11));
    // Three bytes, including a zero byte; the explicit length keeps it.
    store.WriteBinary(key, QStringLiteral("Blob"), QByteArray("\x00\xff\x10", 3));
    // A subkey with brackets in its name, holding a negative value.
    store.WriteInteger(key + QStringLiteral("\\Forms\\[Main]"), QStringLiteral("Left"), -5);
    Put(QStringLiteral("settings"), QStringLiteral("Idsnap.conf"), ReadAll(store.FilePathForKey(key)));
  }
  // The catalogue and the lists beside it.
  {
    const QString folder = scratch + QStringLiteral("/Data/");
    QDir().mkpath(folder);
    TFormatManager manager;
    // The full table is imported from the source tree; if the import fails, the run stops with
    // exit code 1.
    if (!manager.ImportFromTable(QStringLiteral(IDSNAP_SOURCE_DIR "/data/formats/formats.tsv"))) std::exit(1);
    while (manager.GetCountFormats() > 3) manager.DeleteFormat(manager.GetFormatIDx(3)->Id);
    manager.SaveToFolder(folder);
    Put(QStringLiteral("catalogue"), QStringLiteral("Formats.data"), ReadAll(folder + kFormatsFileName));
    // Numbers on CR LF lines, one repeated and one line that is not a number.
    Put(QStringLiteral("recents"), QStringLiteral("RecentsId.data"), "3\r\n1\r\n99\r\n3\r\nx\r\n");
    // Values in several spellings (a $ hex number, a quoted number, a 0x number) and a second
    // section that repeats Width.
    Put(QStringLiteral("legacy_ini"), QStringLiteral("format.ini"),
        "[Base]\r\nBack=Белый фон\r\nColor=1\r\nWidth=35\r\nHeight=$2D\r\nTop=5\r\nFace=\"32\"\r\nCorner=0x1\r\n"
        "[Other]\r\nWidth=1\r\n");
    // Lowercase names and a value of raw bytes above 0x7F, with no byte-order mark.
    Put(QStringLiteral("legacy_ini"), QStringLiteral("cp1251.ini"), "[base]\r\nback=\xc1\xe5\xeb\xfb\xe9\r\n");
    // Spaces around "=" and keys in mixed case.
    Put(QStringLiteral("modals_ini"), QStringLiteral("Modals.ini"), "[Dialogs]\r\nId1=1\r\nid2 = 2\r\nId3=7\r\n");
    // UTF-16 after the FF FE mark. The 18 code units of "[Dialogs]\r\nId4=1\r\n" make 36 bytes,
    // with no terminator.
    Put(QStringLiteral("modals_ini"), QStringLiteral("utf16.ini"),
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"[Dialogs]\r\nId4=1\r\n"), 36));
    // One path per CR LF line.
    Put(QStringLiteral("del_list"), QStringLiteral("DelList.txt"),
        "/home/user/.local/share/Orvel Software/Idsnap/Data/Formats.data\r\n/tmp/x\r\n");
    // A UTF-8 byte-order mark, a ";" comment, a value holding "||", and a section whose only line
    // has no "=".
    Put(QStringLiteral("language_table"), QStringLiteral("table.lng"),
        "\xEF\xBB\xBF; comment\r\n[FormAbout]\r\nFormAbout.Caption= О программе ||вторая строка\r\n[Empty]\r\nx\r\n");
  }
}

// The program's own documents, from their writers.
void DocumentFiles(const QString& scratch) {
  {
    const QString folder = scratch + QStringLiteral("/Templates/");
    QDir().mkpath(folder);
    print::TTemplateList list(folder);
    print::TTemplate t;
    t.TemplateName = QStringLiteral("Два формата");
    t.Preview = QStringLiteral("ABCDEFGHIJKLMNO");
    t.UseADS = true;
    t.AdsRect = {100, 2000, 1100, 2400};
    t.PageFormat.Name = QStringLiteral("Бумага A4");
    t.DPI = 300;
    // Three slots with tops 50, 500 and 950; the second is turned by 90, the third is of another
    // format.
    for (int i = 0; i < 3; ++i) {
      print::TTemplatePhotos slot;
      slot.PhotoFormat.Name = i == 2 ? QStringLiteral("30x40") : QStringLiteral("35x45");
      slot.ImageTop = 50 + 450 * i;
      slot.ImageLeft = 60;
      slot.Angle = i == 1 ? 90 : 0;
      t.TemplatePhotos.push_back(slot);
    }
    list.Templates.push_back(t);
    // The list saves to its own file name under the folder; the seed is that file's bytes.
    list.SaveTemplates(list.TemplatesFileName());
    Put(QStringLiteral("templates"), print::kTemplatesFile, ReadAll(list.TemplatesFileName()));
  }
  {
    // The defaults take the scratch's program folder and a font name; the text keeps the %date%
    // and %time% placeholders.
    print::AdsDesign design =
        print::AdsDesign::Defaults(scratch + QStringLiteral("/program/"), QStringLiteral("DejaVu Sans"));
    design.Text = QStringLiteral("Фотоателье %date% %time%");
    design.Align = print::AdsLayout::LogoLeft;
    design.Save(scratch + QStringLiteral("/Ads.data"));
    Put(QStringLiteral("ads_design"), QStringLiteral("Ads.data"), ReadAll(scratch + QStringLiteral("/Ads.data")));
  }
  {
    const QString folder = scratch + QStringLiteral("/presets/");
    QDir().mkpath(folder);
    // Each manager saves its active values under a name, then writes its file into the folder. The
    // seeds are read back by the three fixed names below.
    TPhotoParamsManager basic;
    basic.ActiveParams.Brightness = 60;
    basic.SaveActiveParams(QStringLiteral("Светлее"));
    basic.SaveToFolder(folder);
    TPhotoLightParamsManager lights;
    lights.SaveActiveParams(QStringLiteral("Тени"));
    lights.SaveToFolder(folder);
    TBackgroundParamsManager background;
    background.SaveActiveParams(QStringLiteral("Белый"));
    background.SaveToFolder(folder);
    for (const char* name : {"BCS.data", "Light.data", "Backgrounds.data"})
      Put(QStringLiteral("presets"), QLatin1String(name), ReadAll(folder + QLatin1String(name)));
  }
  {
    std::unique_ptr<print::TPageManager> papers;
    const QString data = scratch + QStringLiteral("/pages/");
    QDir().mkpath(data);
    // InitPageManager fills the empty pointer, and it is only used after that.
    print::InitPageManager(papers, data);
    papers->SaveToFile(data + print::kPageFormatsFile);
    Put(QStringLiteral("page_files"), print::kPageFormatsFile, ReadAll(data + print::kPageFormatsFile));
    print::TPageSettings settings;
    settings.Name = QStringLiteral("Бумага A4");
    settings.MarkerType = print::mtCross;
    // Page settings with cross markers, saved beside the page formats.
    settings.SaveToFile(data + print::kPageSettingsFile);
    Put(QStringLiteral("page_files"), print::kPageSettingsFile, ReadAll(data + print::kPageSettingsFile));
  }
  {
    // Puts the FF FE mark before the text's UTF-16 units, 2 bytes each, in the machine's byte
    // order.
    auto utf16 = [](const QString& text) {
      return QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    };
    Put(QStringLiteral("online_texts"), QStringLiteral("update.txt"),
        utf16(QStringLiteral("9.5\r\n\r\nНовое: шаблоны\r\nБыстрее печать\r\n")));
    Put(QStringLiteral("online_texts"), QStringLiteral("news.txt"),
        utf16(QStringLiteral("ID=7\r\nTitle=Новости\r\nButton=Подробнее\r\nAddW=20\r\nAddH=-5\r\nТекст новости\r\n")));
    // An 8 × 8 GIF beside the two texts.
    Put(QStringLiteral("online_texts"), QStringLiteral("news_picture.gif"), picture_bytes::Gif(8, 8));
  }
}

// A newer PowerShot's datasets from the simulated camera's PTP writer, each
// behind the byte that picks its reader.
void PowerShotDatasets() {
  using remote::sim::PtpDeviceInfoBytes;
  using remote::sim::PtpDevicePropDescBytes;
  // Each seed is one reader byte and then the dataset. 'I' marks the device info, 'L' the device
  // list, and each description's digit equals the second argument of PtpDevicePropDescBytes.
  const auto put = [](const char* name, char reader, const QByteArray& bytes) {
    Put(QStringLiteral("ptp_dataset"), QLatin1String(name), QByteArray(1, reader) + bytes);
  };
  put("device-info", 'I',
      PtpDeviceInfoBytes({0x9008, 0x900B, 0x9014}, {0xD006, 0xD007, 0xD008, 0xD02A}, QStringLiteral("PowerShot G9"),
                         QStringLiteral("usb:1")));
  put("desc-enumeration-1", '1', PtpDevicePropDescBytes(0xD008, 1, 1, {0, 1, 2}));
  put("desc-enumeration-2", '2', PtpDevicePropDescBytes(0xD01C, 2, 0x48, {0, 0x48, 0x50, 0x58}));
  // The fifth argument, absent from the others, gives the seed its range form.
  put("desc-range-2", '2', PtpDevicePropDescBytes(0xD02A, 2, 3, {}, {0, 12, 1}));
  put("desc-none-4", '4', PtpDevicePropDescBytes(0xD034, 4, 1714564800, {}));
  // The buffer holds the header up to DeviceInfo plus two table entries. It is zero-filled, so
  // every field not set below is zero.
  QByteArray list(static_cast<qsizetype>(offsetof(prDeviceList, DeviceInfo) + 2 * sizeof(prDeviceInfoTable)), '\0');
  auto* devices = reinterpret_cast<prDeviceList*>(list.data());
  devices->NumList = 2;
  const std::u16string names[] = {u"Canon PowerShot G9", u"Canon PowerShot S5 IS"};
  for (int i = 0; i < 2; ++i) {
    // Each UTF-16 name is copied without a terminator, into the zeroed space.
    std::copy(names[i].begin(), names[i].end(), devices->DeviceInfo[i].ModelName);
    devices->DeviceInfo[i].ModelID = static_cast<prUInt32>(i + 1);
  }
  put("device-list", 'L', list);
}

// Texts of the code-page conversion: a page's bytes from our own writer
// (first byte: the page's place in code_pages.h; second: 0 reads, 1
// writes), and texts as UTF-16.
void CodePages() {
  const QString russian = QStringLiteral("Фото на паспорт №5 — ёлка, café");
  // Each seed starts with two bytes: the page's place in kCodePages, then 0 to read or 1 to write.
  // The text follows.
  const auto put = [](const char* name, int page, bool write, const QByteArray& bytes) {
    QByteArray input;
    input += fuzz::CodePagePlace(page);
    input += char(write ? 1 : 0);
    Put(QStringLiteral("code_page"), QLatin1String(name), input + bytes);
  };
  const auto utf16 = [](const QString& text) {
    // Raw UTF-16 units, 2 bytes each, with no byte-order mark.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  };
  // The read seeds hold bytes that our own writer made from the sample text in each page.
  put("read-1251", CodePage::Cyrillic1251, false, UnicodeToAnsiCP(russian, CodePage::Cyrillic1251));
  put("read-866", CodePage::Dos866, false, UnicodeToAnsiCP(russian, CodePage::Dos866));
  put("read-koi8r", 20866, false, UnicodeToAnsiCP(russian, 20866));
  // These two read seeds are hand-made bytes, not writer output.
  put("read-iso2022jp", 50220, false, QByteArray("\x1b$B$3$s$K$A$O\x1b(B abc"));
  put("read-utf7", 65000, false, QByteArray("+BB8EQAQ4BDIENQRC- ok +AOk-"));
  // The write seeds carry UTF-16 text for the writer to convert.
  put("write-1252", CodePage::Western1252, true, utf16(QStringLiteral("cafe\u0301 €")));
  put("write-gb18030", 54936, true, utf16(russian + QStringLiteral(" 照片")));
  put("write-utf8", CodePage::Utf8, true, utf16(russian));
}

// A web camera's answers as the source panel reads them: byte 0 of a call
// says whether it succeeds, a call that reads is followed by the bytes the
// kernel writes back (see the target).
void VideoSourceAnswers() {
  for (const bool tuner : {false, true}) {
    QByteArray in;
    // Each call that succeeds is a 0 byte, then the structure's raw bytes.
    const auto ok = [&](const void* answer, size_t size) {
      in += char(0);
      in.append(static_cast<const char*>(answer), static_cast<qsizetype>(size));
    };
    // The name is sent as a length byte and its bytes, which limits it to 255 bytes.
    const QByteArray name("USB Camera");
    in += char(name.size());
    in += name;
    in += char(0);  // the first device of that name
    in += char(2);  // two nodes
    in += char(0);  // the first opens
    v4l2_capability cap{};
    // Past the copied name, card stays zero from the {} initialisation.
    std::memcpy(cap.card, name.constData(), static_cast<size_t>(name.size()));
    cap.capabilities = V4L2_CAP_VIDEO_CAPTURE;
    ok(&cap, sizeof cap);
    v4l2_input inputs[2]{};
    std::memcpy(inputs[0].name, "Camera 1", 8);
    std::memcpy(inputs[1].name, "Television", 10);
    inputs[1].index = 1;
    // Only the second input's type changes between the two seeds; both inputs report no signal.
    inputs[1].type = tuner ? V4L2_INPUT_TYPE_TUNER : V4L2_INPUT_TYPE_CAMERA;
    inputs[1].status = V4L2_IN_ST_NO_SIGNAL;
    v4l2_tuner t{};
    t.type = V4L2_TUNER_ANALOG_TV;
    t.capability = V4L2_TUNER_CAP_LOW;
    // The tuner's answer reports a full-scale signal.
    t.signal = 0xFFFF;
    int current = 1;
    ok(&inputs[0], sizeof inputs[0]);  // the inputs
    ok(&inputs[1], sizeof inputs[1]);
    in += char(1);
    ok(&current, sizeof current);  // the current one
    // Three rounds: the second adds choosing input 1, and the third adds a channel byte and the
    // answers of switching. Each round ends with the answers for its signal check.
    for (int step = 0; step < 3; ++step) {
      if (step == 1) {
        in += char(1);  // input 1 chosen
        in += char(0);
      }
      if (step == 2) {
        in += char(21);  // channel 21
        ok(&current, sizeof current);
        ok(&inputs[1], sizeof inputs[1]);
        // Only the tuner seed adds the tuner's answer and one more 0 byte.
        if (tuner) {
          ok(&t, sizeof t);
          in += char(0);
        }
      }
      ok(&current, sizeof current);  // its signal
      ok(&inputs[1], sizeof inputs[1]);
      if (tuner) ok(&t, sizeof t);
    }
    Put(QStringLiteral("video_source"), tuner ? QStringLiteral("television") : QStringLiteral("camera"), in);
  }
}

// What a camera reports through libgphoto2: setting widgets in both
// vocabularies (byte 0 even, the setting, the widget's type, the value and
// the choices a line each) and listings (byte 0 odd, the size's fields, the
// stated size, the names).
void GphotoReports() {
  const auto widget = [](const char* name, int row, int type, const QByteArray& lines) {
    // Byte 0 is 0 and byte 1 the row; byte 2 holds the type shifted left by one, so type 3 gives
    // 6. The lines follow.
    Put(QStringLiteral("gphoto_reports"), QLatin1String(name), QByteArray(1, 0) + char(row) + char(type << 1) + lines);
  };
  widget("aperture-thirds", 1, 0, "5.6\n4\n4.5\n5\n5.6\n6.3\n7.1\n8");
  widget("aperture-halves", 1, 1, "f/5.6\nf/4\nf/4.8\nf/5.6\nf/6.7\nf/8");
  widget("shutter", 2, 0, "1/125\nbulb\n30\n1/60\n1/125\n0.0080s");
  widget("iso", 3, 0, "Auto\nAuto\n100\n200\n400\n65535");
  widget("white-balance", 4, 0, "Daylight\nAuto\nDaylight\nShadow\nCloudy");
  // Four raw bytes; the explicit length keeps the zeros.
  widget("exposure-range", 6, 3, QByteArray("\0\0\x80?", 4));
  widget("owner-text", 0, 2, "Студия фото");
  // An 8-byte little-endian size of 6 000 000, placed after the byte that names the size field.
  QByteArray size(8, '\0');
  qToLittleEndian<quint64>(6'000'000, size.data());
  Put(QStringLiteral("gphoto_reports"), QStringLiteral("listing"),
      QByteArray(1, 1) + char(GP_FILE_INFO_SIZE) + size + QByteArray("DCIM\n100CANON\nIMG_0001.JPG\nIMG_0002.CR2"));
}

// Live-view frames for the histogram: a baseline one and a progressive one.
void HistogramFrames() {
  // One 64 × 48 RGB32 frame, encoded as both a baseline and a progressive JPEG.
  const QImage frame = Quadrants(64, 48).convertToFormat(QImage::Format_RGB32);
  Put(QStringLiteral("frame_histogram"), QStringLiteral("baseline.jpg"), Encode(frame, "JPG", 80));
  Put(QStringLiteral("frame_histogram"), QStringLiteral("progressive.jpg"), Encode(frame, "JPG", 80, true));
}

}  // namespace

// What the turn command must refuse or write back whole: pages and frames,
// a video under a picture's name, a picture under another's.
void TurnInputs() {
  const QImage image = Quadrants(24, 16);
  // One PCX page, reused as the single file and as each page of the DCX files.
  const QByteArray pcx = picture_files::EncodeWithMagick(Bitmap32(image), "PCX", -1);
  const auto put = [](const QString& name, const QByteArray& bytes) {
    Put(QStringLiteral("picture_turn"), name, TurnInput(name, bytes));
  };
  put(QStringLiteral("quadrants.pcx"), pcx);
  put(QStringLiteral("one_page.dcx"), picture_bytes::Dcx({pcx}));
  put(QStringLiteral("two_pages.dcx"), picture_bytes::Dcx({pcx, pcx}));
  // Two frames, the second a mirror of the first.
  put(QStringLiteral("two_frames.png"), picture_bytes::AnimatedPng({image, image.mirrored(true, false)}));
  put(QStringLiteral("png_named.bmp"), Encode(image, "png"));
  // Video bytes under picture names: MJPEG in AVI, and MPEG-1.
  put(QStringLiteral("video_named.jpg"), video_bytes::Encode({Quadrants(32, 16)}, "avi", "mjpeg"));
  put(QStringLiteral("video_named.png"), video_bytes::Encode({Quadrants(32, 16)}, "mpeg", "mpeg1video"));
}

// The turn's own walks, the first byte picking one: a PNG with text and a
// colour profile, a WebP, a TIFF with its profile, and one of two pages.
void TurnWalkInputs() {
  QImage image = Quadrants(24, 16);
  // The text and the colour space are set before encoding, so the PNG and TIFF writers can keep
  // them.
  image.setText(QStringLiteral("Title"), QStringLiteral("Passport"));
  image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  const auto put = [](const char* name, char walk, const QByteArray& bytes) {
    Put(QStringLiteral("turn_walks"), QString::fromLatin1(name), QByteArray(1, walk) + bytes);
  };
  put("text_and_profile.png", 0, Encode(image, "png"));
  put("quadrants.webp", 1, Encode(image, "webp"));
  const QByteArray tiff = Encode(image, "tiff");
  put("profile.tif", 2, tiff);
  // A second directory: the first's entries again, chained from the first.
  QByteArray twoPages = tiff;
  // The standard TIFF header keeps the first directory's offset at byte 4. The directory opens
  // with a 16-bit entry count.
  const quint32 first = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + first);
  // The next-directory offset comes after the count and the 12-byte entries. With first = 8 and 10
  // entries, it sits at 8 + 2 + 120 = 130.
  const qsizetype next = qsizetype(first) + 2 + 12 * qsizetype(entries);
  // Only a little-endian file whose offset field lies inside it is changed; any other file is
  // written with one page.
  if (tiff.startsWith("II") && next + 4 <= tiff.size()) {
    QByteArray at(4, '\0');
    // The offset points at the file's current end, where the copy is appended.
    qToLittleEndian<quint32>(quint32(twoPages.size()), at.data());
    twoPages.replace(next, 4, at);
    // The copied directory ends in a zero next offset, so the chain stops at two. Its entries
    // still point at the first page's data.
    twoPages += tiff.mid(first, 2 + 12 * qsizetype(entries)) + QByteArray(4, '\0');
  }
  // Walk 2, the same as the one-page TIFF.
  put("two_pages.tif", 2, twoPages);
}

// Three frames of each container the loader opens as its first frame.
void Videos() {
  // Three 32 × 16 frames, the middle one mirrored.
  const QList<QImage> frames = {Quadrants(32, 16), Quadrants(32, 16).mirrored(true, false), Quadrants(32, 16)};
  Put(QStringLiteral("picture_video"), QStringLiteral("mjpeg.avi"), video_bytes::Encode(frames, "avi", "mjpeg"));
  Put(QStringLiteral("picture_video"), QStringLiteral("mpeg1.mpg"), video_bytes::Encode(frames, "mpeg", "mpeg1video"));
  Put(QStringLiteral("picture_video"), QStringLiteral("wmv2.wmv"), video_bytes::Encode(frames, "asf", "wmv2"));
  Put(QStringLiteral("picture_video"), QStringLiteral("mpeg2_transport.mpg"),
      video_bytes::Encode(frames, "mpegts", "mpeg2video"));
  // The first packet is coded against one left out of the file.
  Put(QStringLiteral("picture_video"), QStringLiteral("mpeg4_key_frame_second.avi"),
      video_bytes::Encode(frames, "avi", "mpeg4", {.keyEvery = 2, .dropPackets = 1}));
}

// Shots as a camera sends them: a JPEG with its thumbnail and data after
// its end marker, a progressive one, one cut in its scan, a TIFF-based RAW;
// and libgphoto2's event texts of a changed property in both its forms.
void CameraShots() {
  const QByteArray plain = Encode(Quadrants(48, 32), "jpeg", 80);
  const QByteArray exif = JpegWithExif(plain, 1, Encode(Quadrants(12, 8), "jpeg", 60));
  // Six trailer bytes after the end marker; the explicit length keeps the zero byte.
  Put(QStringLiteral("shot_whole"), QStringLiteral("exif_thumbnail_trailer.jpg"), exif + QByteArray("BODY\0\1", 6));
  Put(QStringLiteral("shot_whole"), QStringLiteral("progressive.jpg"), Encode(Quadrants(40, 24), "jpeg", 70, true));
  // The last 40 bytes are cut off.
  Put(QStringLiteral("shot_whole"), QStringLiteral("cut_in_scan.jpg"), exif.left(exif.size() - 40));
  Put(QStringLiteral("shot_whole"), QStringLiteral("mosaic.dng"), Dng(16, 12));
  // Each seed is named after the text's third word: "d101", or "00005007" from the long form.
  for (const char* text : {"PTP Property d101 changed", "PTP Property 00005007 changed, \"F-Number\" to \"f/5.6\"",
                           "PTP Property 500d changed", "PTP Property 0000D104 changed"})
    Put(QStringLiteral("gphoto_property_event"), QString::fromLatin1(text).section(' ', 2, 2), text);
}

int main(int argc, char** argv) {
  // The platform is chosen before the application exists, which is when Qt reads it.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: idsnap_fuzz_corpus <corpus folder>\n");
    return 2;
  }
  // Every writer runs with this default locale.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  gOut = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
  // The scratch and the roots' override live until main returns, so writers that use the program's
  // roots write inside the scratch.
  QTemporaryDir scratch;
  PathsOverride paths(scratch.path() + QStringLiteral("/program"), scratch.path() + QStringLiteral("/appdata"),
                      scratch.path() + QStringLiteral("/config"), scratch.path() + QStringLiteral("/tmp"));
  // The writers that need a scratch path take it as an argument; the others write only through
  // Put.
  Jpegs();
  QtPictures();
  OtherPictures();
  FaceNetworks();
  CameraAndMetafiles();
  DataFiles(scratch.path());
  CameraCache(scratch.path());
  PowerShotDatasets();
  CodePages();
  VideoSourceAnswers();
  GphotoReports();
  HistogramFrames();
  DocumentFiles(scratch.path());
  Videos();
  TurnInputs();
  TurnWalkInputs();
  CameraShots();
  // Clears the temporary-file manager while the scratch and the override still exist.
  ResetTempManager();
  return 0;
}
