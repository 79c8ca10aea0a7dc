#include "imaging/jpeg_rotate.h"

#include <libexif/exif-data.h>
#include <libexif/exif-mem.h>
#include <turbojpeg.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMultiHash>
#include <QSaveFile>
#include <QTransform>
#include <QtEndian>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/bitmap32.h"
#include "foundation/exception.h"
#include "foundation/whole_file.h"
#include "imaging/exif_orientation.h"
#include "imaging/jpeg_exif.h"
#include "imaging/jpeg_turn_decoded.h"
#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"
#include "imaging/picture_parts.h"
#include "imaging/tiff_turn.h"
#include "imaging/turn_extras.h"

namespace idsnap {

namespace {

constexpr int kThumbnailQuality = 90;

// The quarter turns and flips as 2 x 2 matrices on (x, y), y downwards.
using Mat2 = std::array<int, 4>;
struct Op {
  int tj;
  Mat2 m;
};
const std::array<Op, 8> kOps = {{
    {TJXOP_NONE, {1, 0, 0, 1}},
    {TJXOP_HFLIP, {-1, 0, 0, 1}},
    {TJXOP_VFLIP, {1, 0, 0, -1}},
    {TJXOP_TRANSPOSE, {0, 1, 1, 0}},
    {TJXOP_TRANSVERSE, {0, -1, -1, 0}},
    {TJXOP_ROT90, {0, -1, 1, 0}},
    {TJXOP_ROT180, {-1, 0, 0, -1}},
    {TJXOP_ROT270, {0, 1, -1, 0}},
}};

Mat2 MatOf(int tj) {
  for (const Op& op : kOps)
    if (op.tj == tj) return op.m;
  return kOps[0].m;
}

int OpOf(const Mat2& m) {
  for (const Op& op : kOps)
    if (op.m == m) return op.tj;
  return TJXOP_NONE;
}

Mat2 Mul(const Mat2& a, const Mat2& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}

// What turns a picture stored under each EXIF orientation (index 1..8)
// upright, as a lossless transform.
constexpr std::array<int, 9> kUprightOps = {TJXOP_NONE,      TJXOP_NONE,  TJXOP_HFLIP,      TJXOP_ROT180, TJXOP_VFLIP,
                                            TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};

int UprightOp(int orientation) {
  return orientation >= 1 && orientation <= 8 ? kUprightOps[size_t(orientation)] : TJXOP_NONE;
}

// The orientation whose upright turn a transform is, so pixels can be moved
// the same way the coefficients would be.
int OrientationTurnedBy(int op) {
  for (int orientation = 1; orientation <= 8; ++orientation)
    if (kUprightOps[size_t(orientation)] == op) return orientation;
  return 1;
}

int TurnOp(int degreesCw) {
  switch (degreesCw) {
    case 90:
      return TJXOP_ROT90;
    case 180:
      return TJXOP_ROT180;
    case 270:
      return TJXOP_ROT270;
    default:
      return -1;
  }
}

bool SwapsAxes(int op) {
  return op == TJXOP_TRANSPOSE || op == TJXOP_TRANSVERSE || op == TJXOP_ROT90 || op == TJXOP_ROT270;
}

QByteArray TransformJpeg(const QByteArray& jpeg, int op, QString& error, int options) {
  tjhandle handle = tjInitTransform();
  if (!handle) {
    error = QString::fromUtf8(tjGetErrorStr2(nullptr));
    return {};
  }
  tjtransform xf;
  std::memset(&xf, 0, sizeof(xf));
  xf.op = op;
  xf.options = options;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  QByteArray result;
  if (tjTransform(handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                  static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &xf, 0) == 0 &&
      out && outSize > 0) {
    result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
  } else {
    error = QString::fromUtf8(tjGetErrorStr2(handle));
  }
  if (out) tjFree(out);
  tjDestroy(handle);
  return result;
}

// The thumbnail must keep every pixel row: moved losslessly when its size is
// whole blocks, else decoded, turned and encoded again (it is only a preview).
QByteArray TurnThumbnail(const QByteArray& thumb, int op) {
  QImage image;
  try {
    // A thumbnail declaring more than its bytes hold is dropped unread.
    picture_files::CheckJpegDescribes(reinterpret_cast<const uint8_t*>(thumb.constData()), size_t(thumb.size()));
    QString ignored;
    QByteArray turned = TransformJpeg(thumb, op, ignored, TJXOPT_PERFECT);
    if (!turned.isEmpty()) return turned;
    image = ApplyExifOrientation(picture_files::DecodeJpeg(reinterpret_cast<const uint8_t*>(thumb.constData()),
                                                           size_t(thumb.size()), -1, -1, false),
                                 OrientationTurnedBy(op))
                .Image();
  } catch (const std::exception&) {
    return {};
  }
  QByteArray turned;
  QBuffer buffer(&turned);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", kThumbnailQuality)) return {};
  return turned;
}

void SetShort(ExifData* exif, ExifIfd ifd, ExifTag tag, int value) {
  ExifEntry* entry = exif_content_get_entry(exif->ifd[ifd], tag);
  if (!entry || !entry->data) return;
  const ExifByteOrder order = exif_data_get_byte_order(exif);
  if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
    exif_set_short(entry->data, order, ExifShort(value));
  else if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
    exif_set_long(entry->data, order, ExifLong(value));
}

int GetNumber(ExifData* exif, ExifIfd ifd, ExifTag tag) {
  ExifEntry* entry = exif_content_get_entry(exif->ifd[ifd], tag);
  if (!entry || !entry->data) return -1;
  const ExifByteOrder order = exif_data_get_byte_order(exif);
  if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) return exif_get_short(entry->data, order);
  if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) return int(exif_get_long(entry->data, order));
  return -1;
}

// The EXIF block with orientation 1, the thumbnail turned by `op` and the
// pixel sizes swapped when the axes swap; the whole APP1 segment. Empty when
// it cannot be written (then `thumbnailDropped` tells whether dropping the
// thumbnail was tried).
QByteArray RewriteExif(ExifData* exif, int op, bool dropThumbnail) {
  SetShort(exif, EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1);
  if (SwapsAxes(op)) {
    const int w = GetNumber(exif, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
    const int h = GetNumber(exif, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION);
    if (w > 0 && h > 0) {
      SetShort(exif, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, h);
      SetShort(exif, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, w);
    }
  }
  if (exif->data && exif->size > 0) {
    QByteArray turned;
    if (!dropThumbnail) {
      const QByteArray thumb(reinterpret_cast<const char*>(exif->data), qsizetype(exif->size));
      if (picture_files::IsJpeg(thumb)) turned = TurnThumbnail(thumb, op);
    }
    // A thumbnail that cannot turn would show the old way round: drop it.
    ExifMem* mem = exif_mem_new_default();
    unsigned char* copy = nullptr;
    if (mem && !turned.isEmpty()) {
      copy = static_cast<unsigned char*>(exif_mem_alloc(mem, ExifLong(turned.size())));
      if (copy) std::memcpy(copy, turned.constData(), size_t(turned.size()));
    }
    if (mem) exif_mem_unref(mem);
    std::free(exif->data);  // libexif's default allocator is the C heap
    exif->data = copy;
    exif->size = copy ? static_cast<unsigned int>(turned.size()) : 0;
  }
  unsigned char* buf = nullptr;
  unsigned int size = 0;
  exif_data_save_data(exif, &buf, &size);
  QByteArray segment;
  if (buf && size > 0 && size + 2 <= 0xFFFF) {
    segment.reserve(qsizetype(size) + 4);
    segment.append(char(0xFF)).append(char(0xE1));
    segment.append(char(((size + 2) >> 8) & 0xFF)).append(char((size + 2) & 0xFF));
    segment.append(reinterpret_cast<const char*>(buf), qsizetype(size));
  }
  std::free(buf);
  return segment;
}

bool WriteWhole(const QString& fileName, const QByteArray& bytes, QString& error, SaveFailure* written) {
  SaveFailure failure;
  if (WriteWholeFile(fileName, bytes, &failure)) return true;
  error = failure.detail;
  if (written) *written = failure;
  return false;
}

// The formats a file name may hold, by its lower-case extension: the names
// Qt's readers give the contents, or those of the loader's own signatures.
bool NameFits(const QString& extension, const QByteArray& format) {
  static const QMultiHash<QString, QByteArray> kFits = {
      {"jpg", "jpeg"}, {"jpeg", "jpeg"}, {"jpe", "jpeg"}, {"jfif", "jpeg"}, {"mask", "jpeg"}, {"png", "png"},
      {"bmp", "bmp"},  {"dib", "bmp"},   {"gif", "gif"},  {"tif", "tiff"},  {"tiff", "tiff"}, {"webp", "webp"},
      {"ico", "ico"},  {"ico", "cur"},   {"cur", "cur"},  {"cur", "ico"},   {"tga", "tga"},   {"pbm", "pbm"},
      {"pgm", "pgm"},  {"ppm", "ppm"},   {"pnm", "pbm"},  {"pnm", "pgm"},   {"pnm", "ppm"},   {"pxm", "pbm"},
      {"pxm", "pgm"},  {"pxm", "ppm"},   {"xbm", "xbm"},  {"xpm", "xpm"},   {"wbmp", "wbmp"}, {"pcx", "pcx"},
      {"dcx", "dcx"},  {"jp2", "jp2"},   {"j2k", "j2k"},  {"psd", "psd"},   {"emf", "emf"},   {"wmf", "wmf"},
  };
  return kFits.contains(extension, format);
}

constexpr uint32_t kDcxMagic = 0x3ADE68B1;

// What the loader's own readers take the contents for, by signature; empty
// for none (a TGA has none).
QByteArray LoaderFormatOf(const QByteArray& data) {
  if (picture_files::IsJp2(data)) return data.startsWith("\xFF\x4F\xFF\x51") ? "j2k" : "jp2";
  if (data.size() >= 8 && qFromLittleEndian<uint32_t>(data.constData()) == kDcxMagic) return "dcx";
  // Manufacturer 10, run-length coding 1.
  if (data.size() >= 128 && data[0] == 0x0A && data[2] == 1) return "pcx";
  if (picture_files::IsPsd(data)) return "psd";
  if (picture_files::IsEmf(data)) return "emf";
  if (picture_files::IsWmf(data)) return "wmf";
  return {};
}

// The pages a DCX lists: offsets after the signature, up to a zero.
int DcxPages(const QByteArray& data) {
  int pages = 0;
  for (qsizetype at = 4; at + 4 <= data.size() && pages < 1023; at += 4, ++pages)
    if (qFromLittleEndian<uint32_t>(data.constData() + at) == 0) break;
  return pages;
}

// The detail for the log of each refusal.
QString RefusalDetail(TurnRefusal refusal) {
  switch (refusal) {
    case TurnRefusal::SeveralPictures:
      return QStringLiteral("Pictures of several pages or frames are not turned");
    case TurnRefusal::Video:
      return QStringLiteral("A video is not turned");
    case TurnRefusal::DataAfter:
      return QStringLiteral("The file holds data after the picture");
    case TurnRefusal::NameMismatch:
      return QStringLiteral("The file's contents do not match its name");
    case TurnRefusal::KindNotWritten:
      return QStringLiteral("Cannot write this kind of picture");
    case TurnRefusal::DataDropped:
      return QStringLiteral("Writing the picture again would drop data the file holds");
    case TurnRefusal::None:
      break;
  }
  return {};
}

}  // namespace

QString TurnWriteFailureText(WriteFailure failure) {
  const QString kept = QStringLiteral(" Файл оставлен как был; ");
  switch (failure) {
    case WriteFailure::DiskFull:
      return QStringLiteral("На диске не осталось свободного места.") + kept +
             QStringLiteral("освободите место на диске и поверните снова.");
    case WriteFailure::NoRights:
      return QStringLiteral("Нет прав на запись в папку файла, или диск защищён от записи.") + kept +
             QStringLiteral("разрешите запись и поверните снова.");
    case WriteFailure::Busy:
      return QStringLiteral("Файл занят другой программой.") + kept + QStringLiteral("закройте её и поверните снова.");
    case WriteFailure::Unavailable:
      return QStringLiteral("Папка или диск недоступны. Подключите диск и поверните снова.");
    case WriteFailure::None:
    case WriteFailure::Other:
      break;
  }
  return {};
}

QString TurnRefusalText(TurnRefusal refusal, const QStringList& held) {
  const QString list = held.join(QStringLiteral(", "));
  if (!held.isEmpty() && refusal == TurnRefusal::DataDropped)
    return QStringLiteral(
               "Кроме изображения в файле записаны сведения, которые поворот удалил бы: %1. Файл оставлен как "
               "был; поверните его в программе, которая сохраняет эти сведения.")
        .arg(list);
  if (!held.isEmpty() && refusal == TurnRefusal::KindNotWritten)
    return QStringLiteral(
               "Файлы такого вида (%1) программа читает, но не записывает. Файл оставлен как был; откройте фото, "
               "поверните его и сохраните в другом формате.")
        .arg(list);
  if (!held.isEmpty() && refusal == TurnRefusal::SeveralPictures)
    return QStringLiteral(
               "В файле %1, а поворот сохранил бы только одну из них. Файл оставлен как был; поверните его в "
               "программе, которая сохраняет все страницы.")
        .arg(list);
  switch (refusal) {
    case TurnRefusal::SeveralPictures:
      return QStringLiteral(
          "В файле несколько страниц, кадров или изображений, а поворот сохранил бы только одно из них. "
          "Файл оставлен как был; поверните его в программе, которая сохраняет все страницы и кадры.");
    case TurnRefusal::Video:
      return QStringLiteral(
          "Это видеофайл, а поворачиваются только фотографии. Файл оставлен как был; поверните видео в программе "
          "для видео.");
    case TurnRefusal::DataAfter:
      return QStringLiteral(
          "После изображения в файле записаны другие данные (второй снимок, видеоролик или сведения камеры), а "
          "поворот удалил бы их. Файл оставлен как был; поверните его в программе, которая сохраняет эти данные.");
    case TurnRefusal::NameMismatch:
      return QStringLiteral(
          "Содержимое файла не соответствует его расширению. Файл оставлен как был; дайте файлу расширение его "
          "настоящего формата и поверните снова.");
    case TurnRefusal::KindNotWritten:
      return QStringLiteral(
          "Файлы этого вида (снимки RAW, метафайлы, PSD и другие) программа читает, но не записывает. Файл "
          "оставлен как был; откройте фото, поверните его и сохраните в другом формате.");
    case TurnRefusal::DataDropped:
      return QStringLiteral(
          "Кроме изображения в файле записаны сведения, которые поворот удалил бы (данные графического "
          "редактора, сведения EXIF, название программы, дата или другие). Файл оставлен как был; поверните его в "
          "программе, которая "
          "сохраняет эти сведения.");
    case TurnRefusal::None:
      break;
  }
  return {};
}

QByteArray RotateJpegData(const QByteArray& jpeg, int degreesCw, QString& error, LoadFailure* refused) {
  error.clear();
  if (refused) *refused = LoadFailure::None;
  const int turn = TurnOp(degreesCw);
  if (turn < 0) {
    error = QStringLiteral("Invalid angle");
    return {};
  }
  if (!picture_files::IsJpeg(jpeg)) {
    error = QStringLiteral("Not a JPEG picture");
    return {};
  }
  try {
    // Turning holds every coefficient of the picture at once: only what the
    // data can describe, within the picture cap.
    picture_files::CheckJpegDescribes(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()));
  } catch (const Exception& e) {
    error = e.Message();
    if (refused) *refused = picture_files::FailureOf(e);
    return {};
  }
  const ExifSegment seg = FindExifSegment(jpeg);
  ExifPtr exif = LoadExif(jpeg, seg, true);
  const int orientation = OrientationOf(exif.get());
  // The user turns what is shown: the picture made upright first.
  const int op = OpOf(Mul(MatOf(turn), MatOf(UprightOp(orientation))));

  // The coefficients move whole when every edge block does; otherwise the
  // partial edge would land where whole blocks belong, and the samples are
  // turned and coded again at the file's own tables: no pixel is lost.
  QString notWhole;
  QByteArray out = TransformJpeg(jpeg, op, notWhole, TJXOPT_PERFECT);
  bool tooLarge = false;
  if (out.isEmpty()) out = TurnJpegThroughSamples(jpeg, op, error, &tooLarge);
  if (out.isEmpty()) {
    if (tooLarge && refused) *refused = LoadFailure::TooLarge;
    if (error.isEmpty()) error = QStringLiteral("Transform failed");
    return {};
  }
  if (!exif) return out;

  QByteArray segment = RewriteExif(exif.get(), op, false);
  if (segment.isEmpty()) {
    // Too large with the thumbnail: without it, from a fresh copy.
    ExifPtr again = LoadExif(jpeg, seg, true);
    if (again) segment = RewriteExif(again.get(), op, true);
  }
  const ExifSegment outSeg = FindExifSegment(out);
  if (segment.isEmpty() || outSeg.pos < 0) {
    // The old block would turn the picture a second time.
    if (orientation != 1 || outSeg.pos >= 0) {
      error = QStringLiteral("Cannot rewrite the EXIF block");
      return {};
    }
    return out;
  }
  out.replace(outSeg.pos, outSeg.length, segment);
  return out;
}

QByteArray ExifThumbnail(const QByteArray& jpegHead, int* orientation) {
  if (orientation) *orientation = 1;
  ExifPtr exif = LoadExif(jpegHead, FindExifSegment(jpegHead), false);
  if (!exif) return {};
  if (orientation) *orientation = OrientationOf(exif.get());
  QByteArray thumb;
  if (exif->data && exif->size > 0)
    thumb = QByteArray(reinterpret_cast<const char*>(exif->data), qsizetype(exif->size));
  return thumb;
}

int JpegOrientation(const QByteArray& jpeg) {
  return JpegExifOrientation(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()));
}

bool RotatePictureFile(const QString& fileName, int degreesCw, QString& error, LoadFailure* refused, TurnRefusal* why,
                       SaveFailure* written, QStringList* held) {
  error.clear();
  if (written) *written = {};
  if (held) held->clear();
  if (refused) *refused = LoadFailure::None;
  if (why) *why = TurnRefusal::None;
  const auto refuse = [&](TurnRefusal refusal) {
    error = RefusalDetail(refusal);
    if (why) *why = refusal;
    return false;
  };
  if (TurnOp(degreesCw) < 0) {
    error = QStringLiteral("Invalid angle");
    return false;
  }
  if (!QFileInfo(fileName).isFile()) {
    error = QStringLiteral("File not found");
    return false;
  }
  // Read whole (capped) and held to the loader's bounds before any decoder
  // sees the bytes, so a picture the loader refuses is refused here too.
  QByteArray data;
  try {
    data = picture_files::ReadWholeFile(fileName);
  } catch (const Exception& e) {
    error = e.Message();
    if (refused) *refused = picture_files::FailureOf(e);
    return false;
  }
  if (data.isEmpty()) {
    error = QStringLiteral("Empty file");
    return false;
  }

  // Only what the file holds whole is written back, in the format it is:
  // never a video's frame, one page of several, a picture without what
  // follows it, or a format other than the name's. The file's own structure
  // tells, not what a reader reports.
  const QString extension = QFileInfo(fileName).suffix().toLower();
  if (picture_files::IsVideo(data)) return refuse(TurnRefusal::Video);
  if (GetRawFileKind(extension) != 0) return refuse(TurnRefusal::KindNotWritten);
  switch (picture_files::PictureExtraOf(data)) {
    case picture_files::PictureExtra::MorePictures:
      if (held) *held = tiff_turn::PagesHeld(data);
      return refuse(TurnRefusal::SeveralPictures);
    case picture_files::PictureExtra::DataAfter:
      return refuse(TurnRefusal::DataAfter);
    case picture_files::PictureExtra::None:
      break;
  }
  if (picture_files::IsJpeg(data)) {
    if (!NameFits(extension, "jpeg")) return refuse(TurnRefusal::NameMismatch);
    const QByteArray turned = RotateJpegData(data, degreesCw, error, refused);
    return !turned.isEmpty() && WriteWhole(fileName, turned, error, written);
  }

  // Other pictures: decoded, turned and written in the format they came in.
  QByteArray bytes;
  QByteArray format;
  try {
    picture_files::CheckDeclaredCanvas(data);
    // A chunk's length is trusted by the PNG library, which allocates and
    // clears that much before it finds the data short.
    picture_files::CheckPngChunks(data);
    QBuffer input(&data);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    format = reader.format();
    if (format == "tiff") {
      // Through libtiff, which carries what Qt's writer would drop.
      if (!NameFits(extension, format)) return refuse(TurnRefusal::NameMismatch);
      tiff_turn::Turned tiff = tiff_turn::TurnTiff(std::move(data), degreesCw);
      if (tiff.bytes.isEmpty()) {
        if (tiff.refusal != TurnRefusal::None) {
          if (held) *held = tiff.held;
          return refuse(tiff.refusal);
        }
        error = tiff.error;
        if (refused) *refused = tiff.failure;
        return false;
      }
      return WriteWhole(fileName, tiff.bytes, error, written);
    }
    if (!format.isEmpty()) {
      // Asked before the size: Qt's TIFF reader counts one image after it.
      if (reader.imageCount() > 1) return refuse(TurnRefusal::SeveralPictures);
      const QSize size = reader.size();
      if (size.isValid()) picture_files::CheckDescribes(format, size.width(), size.height(), data.size());
      if (!NameFits(extension, format)) return refuse(TurnRefusal::NameMismatch);
    }
    if (!format.isEmpty() && QImageWriter::supportedImageFormats().contains(format)) {
      QImage turned;
      {
        const QImage image = reader.read();
        if (image.isNull()) throw Exception(picture_files::kGraphicError, reader.errorString());
        picture_files::CheckPictureSize(image.width(), image.height());
        turned = image.transformed(QTransform().rotate(degreesCw));
        // The turn drops the profile; a PNG gets its own colour chunks back
        // byte for byte instead (and its background, and the turn's time).
        if (format != "png") turned.setColorSpace(image.colorSpace());
      }
      if (turned.isNull()) throw OutOfMemory();
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, format);
      if (!writer.write(turned)) {
        error = writer.errorString();
        return false;
      }
      buffer.close();
      if (format == "png") bytes = turn_extras::WithPngCarried(data, bytes, QDateTime::currentDateTimeUtc());
      if (!turn_extras::KeepsAll(format, data, bytes)) return refuse(TurnRefusal::DataDropped);
    }
  } catch (const Exception& e) {
    error = e.Message();
    if (refused) *refused = picture_files::FailureOf(e);
    return false;
  } catch (const std::bad_alloc&) {
    error = QStringLiteral("Out of memory");
    if (refused) *refused = LoadFailure::TooLarge;
    return false;
  }
  if (!bytes.isEmpty()) return WriteWhole(fileName, bytes, error, written);

  // What only our loader reads: written back where the saver knows the
  // extension (it writes whole or nothing), and only under a name of the
  // format it is; what the loader refuses is refused with its reason.
  const QByteArray own = format.isEmpty() ? LoaderFormatOf(data) : QByteArray();
  const int pages = own == "dcx" ? DcxPages(data) : 1;
  data.clear();
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = fileName});
  if (!loaded.Ok()) {
    error = loaded.error;
    if (refused) *refused = loaded.failure;
    return false;
  }
  if (format.isEmpty()) {
    if (pages > 1) return refuse(TurnRefusal::SeveralPictures);
    // Without a signature (TGA) the name is all there is to go by.
    if (own.isEmpty() ? extension != QLatin1String("tga") : !NameFits(extension, own))
      return refuse(TurnRefusal::NameMismatch);
  }

  // Photoshop files, metafiles and the like are read, never written.
  if (extension != QLatin1String("jp2") && extension != QLatin1String("j2k") &&
      !picture_files::MagickWriterFor(extension))
    return refuse(TurnRefusal::KindNotWritten);

  Bitmap32 turned(loaded.bitmap.Image().transformed(QTransform().rotate(degreesCw)));
  SaveFailure failure;
  if (!SaveBitmap32ToFile(turned, fileName, -1, &failure)) {
    error = failure.detail;
    if (written) *written = failure;
    return false;
  }
  return true;
}

}  // namespace idsnap
