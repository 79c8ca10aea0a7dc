#include "imaging/picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "foundation/whole_file.h"
#include "imaging/image_encoder.h"
#include "imaging/photo_params_render.h"
#include "imaging/picture_files_internal.h"

namespace idsnap {

namespace picture_files {

namespace {

// Largest picture file read into memory.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// The Qt readers run on outside bytes: the picture formats only (the
// vector formats' plug-ins would draw at any size a file names).
bool QtReaderAllowed(const QByteArray& format) {
  static const QSet<QByteArray> allowed = {"png", "gif", "bmp", "tiff", "tif", "webp", "ico", "cur",
                                           "tga", "pbm", "pgm", "ppm",  "xbm", "xpm",  "wbmp"};
  return allowed.contains(format.toLower());
}

// A large picture is decoded in its turn among the process's large decodes,
// and a preview (a box) leaves that turn already reduced to cover the box:
// a browser's workers never each hold a whole scan.
Bitmap32 ReadWithQt(QImageReader& reader, qsizetype bytes, QSize box) {
  if (!QtReaderAllowed(reader.format())) return {};
  const QSize size = reader.size();
  if (size.isValid()) CheckDescribes(reader.format(), size.width(), size.height(), bytes);
  DecodeShare share;
  if (const int64_t pixels = int64_t(size.width()) * size.height(); size.isValid() && pixels >= kLargeDecodePixels)
    share.Hold(pixels);
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw Exception(kGraphicError, reader.errorString());
  CheckPictureSize(image.width(), image.height());
  if (const QSize reduced = OutputSize(image.width(), image.height(), box); reduced != image.size())
    image = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return Bitmap32(image);
}

Bitmap32 DecodeWithQt(const QByteArray& data, const QString& formatHint, QSize box) {
  CheckDeclaredCanvas(data);
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  {
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (reader.canRead()) return ReadWithQt(reader, data.size(), box);
  }
  // Formats without a signature (TGA) are recognised by their name only.
  const QByteArray format = formatHint.toLatin1();
  if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format)) return {};
  buffer.seek(0);
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(false);
  if (reader.canRead()) return ReadWithQt(reader, data.size(), box);
  return {};
}

Bitmap32 DecodeJpegData(const QByteArray& data, int width, int height, bool autoRotate) {
  return DecodeJpeg(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), width, height, autoRotate);
}

void RefuseUnreadVideo(const QByteArray& head) {
  if (IsUnreadVideo(head))
    throw Exception(kUnreadVideoError, QStringLiteral("MP4, MOV, MKV and WebM videos are not read"));
}

// The general loader: the format comes from the content, the extension only
// names formats that carry no signature.
Bitmap32 DecodeByContent(const QByteArray& data, int width, int height, bool autoRotate, const QString& formatHint) {
  if (data.isEmpty()) return {};
  if (IsJpeg(data)) return DecodeJpegData(data, width, height, autoRotate);
  if (IsJp2(data)) return DecodeJp2(data);
  if (IsPsd(data)) return DecodePsd(data);
  if (IsEmf(data)) return RenderEmf(data, -1, -1);
  if (IsWmf(data)) return RenderWmf(data, -1, -1);
  if (IsVideo(data)) return DecodeVideo(data, VideoBounds(), QSize(width, height));
  RefuseUnreadVideo(data);
  CheckBmpComplete(data);
  CheckStatedSizes(data);
  Bitmap32 bitmap;
  try {
    bitmap = DecodeWithQt(data, formatHint, QSize(width, height));
  } catch (const Exception&) {
    // Variants a Qt reader claims but cannot read (some TGA and BMP
    // flavours) get a second chance; Qt's reason stands otherwise.
    try {
      bitmap = DecodeWithMagick(data, formatHint);
    } catch (const Exception&) {
      // Not lost: Qt's reason, thrown on below, is the one reported.
    }
    if (bitmap.Empty()) throw;
  }
  if (!bitmap.Empty()) return bitmap;
  return DecodeWithMagick(data, formatHint);
}

uint32_t BigEndian32(const char* p) {
  return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 8 |
         uint32_t(uint8_t(p[3]));
}

bool PngCarriesTransparency(const QByteArray& data) {
  // IHDR comes first: its colour type is byte 9 of its data.
  if (data.size() < 33 || !PngHasChunkBeforeImage(data, "IHDR") || std::memcmp(data.constData() + 12, "IHDR", 4) != 0)
    return false;
  const uint8_t colourType = uint8_t(data[25]);
  return colourType == 4 || colourType == 6 || PngHasChunkBeforeImage(data, "tRNS");
}

// The picture's pixels as the header in a file's first bytes states them
// (PNG, BMP) or its first directory (TIFF, read from the file); 0 when
// neither tells or the size will be refused anyway.
int64_t StatedPixels(const QString& fileName, const QByteArray& head) {
  int64_t width = 0, height = 0;
  if (head.size() >= 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
    width = BigEndian32(head.constData() + 16);
    height = BigEndian32(head.constData() + 20);
  } else if (head.size() >= 26 && head.startsWith("BM")) {
    if (qFromLittleEndian<uint32_t>(head.constData() + 14) == 12) {
      width = qFromLittleEndian<uint16_t>(head.constData() + 18);
      height = qFromLittleEndian<uint16_t>(head.constData() + 20);
    } else {
      width = qFromLittleEndian<int32_t>(head.constData() + 18);
      height = std::abs(int64_t(qFromLittleEndian<int32_t>(head.constData() + 22)));
    }
  } else if (head.startsWith("II") || head.startsWith("MM")) {
    QFile file;
    if (!OpenRegularFile(file, fileName)) return 0;  // the read says why
    const TiffSides sides = CheckTiffDirectory(file);
    width = sides.width;
    height = sides.height;
  }
  if (width <= 0 || height <= 0 || width > kMaxBitmapPixels || height > kMaxBitmapPixels ||
      width * height > kMaxBitmapPixels)
    return 0;
  return width * height;
}

Bitmap32 DecodeFile(const QString& fileName, int width, int height, bool autoRotate, bool& hasAlpha) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (GetRawFileKind(ext) != 0) return LoadRawPicture(fileName);
  // A video is read by FFmpeg from the file, not whole into memory.
  const QByteArray head = ReadFileHead(fileName);
  if (IsVideo(head)) return DecodeVideoFile(fileName, head, QSize(width, height));
  RefuseUnreadVideo(head);  // before a phone's long video is read whole
  // A large file's bytes wait their turn with its picture: eight workers
  // each holding a scan's bytes while two decode would pass the bound.
  DecodeShare share;
  share.HoldFile(QFileInfo(fileName).size(), StatedPixels(fileName, head));
  const QByteArray data = ReadWholeFile(fileName);
  if (ext == QLatin1String("wmf")) return RenderWmf(data, width, height);
  if (ext == QLatin1String("emf")) return RenderEmf(data, width, height);
  if (ext == QLatin1String("mask")) return IsJpeg(data) ? DecodeJpegData(data, width, height, autoRotate) : Bitmap32();
  if (IsPsd(data)) return DecodePsd(data, &hasAlpha);
  hasAlpha = PngCarriesTransparency(data);
  return DecodeByContent(data, width, height, autoRotate, ext);
}

// Gamma, brightness-contrast and the channel offsets in that order, composed
// into one pass over the photo.
void ApplyCorrections(Bitmap32& bitmap, const TLoadCorrections& c) {
  ApplyCalibration(&bitmap, c.Brightness, c.Contrast, c.IntensityR, c.IntensityG, c.IntensityB, c.Gamma);
}

// The picture the request names, or an empty bitmap when no decoder knows
// it. Throws on a decoder's failure.
Bitmap32 Decode(const PictureLoadRequest& request, bool& hasAlpha) {
  if (const QString* fileName = std::get_if<QString>(&request.source))
    return DecodeFile(*fileName, request.width, request.height, request.autoRotate, hasAlpha);
  const QByteArray& data = std::get<QByteArray>(request.source);
  if (IsPsd(data)) return DecodePsd(data, &hasAlpha);
  hasAlpha = PngCarriesTransparency(data);
  return DecodeByContent(data, request.width, request.height, request.autoRotate, QString());
}

// The ICC profile of a JPEG's APP2 "ICC_PROFILE" segments, joined in their
// sequence order; empty when there is none or the segments are broken.
QByteArray JpegIccProfile(const QByteArray& data) {
  static const QByteArray tag("ICC_PROFILE\0", 12);
  std::map<int, QByteArray> chunks;
  qsizetype pos = 2;
  while (pos + 4 <= data.size() && uint8_t(data[pos]) == 0xFF) {
    const uint8_t marker = uint8_t(data[pos + 1]);
    if (marker == 0xDA || marker == 0xD9) break;  // the picture data begins
    const qsizetype length = (qsizetype(uint8_t(data[pos + 2])) << 8) | uint8_t(data[pos + 3]);
    if (length < 2 || pos + 2 + length > data.size()) return {};
    const qsizetype body = pos + 4, size = length - 2;
    if (marker == 0xE2 && size > 14 && data.mid(body, 12) == tag)
      chunks[uint8_t(data[body + 12])] = data.mid(body + 14, size - 14);
    pos += 2 + length;
  }
  QByteArray profile;
  for (const auto& [index, chunk] : chunks) profile += chunk;
  return profile;
}

// The picture in sRGB when it carries another colour space; the JPEG
// decoder drops the profile, so it is read from the file's segments.
void ConvertToSrgb(Bitmap32& bitmap, const PictureLoadRequest& request) {
  QColorSpace space = bitmap.Image().colorSpace();
  if (!space.isValid()) {
    const QString* fileName = std::get_if<QString>(&request.source);
    const bool jpegFile = fileName && IsJpeg(ReadFileHead(*fileName));
    const QByteArray data =
        fileName ? (jpegFile ? ReadWholeFile(*fileName) : QByteArray()) : std::get<QByteArray>(request.source);
    if (IsJpeg(data)) space = QColorSpace::fromIccProfile(JpegIccProfile(data));
  }
  if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) return;
  QImage image = bitmap.Image();
  image.setColorSpace(space);
  image.convertToColorSpace(QColorSpace::SRgb);
  image.setColorSpace(QColorSpace());
  bitmap.SetImage(image);
}

// The source is there to be read: an existing file, or some bytes.
bool SourceExists(const PictureLoadRequest& request) {
  if (const QString* fileName = std::get_if<QString>(&request.source))
    return !fileName->isEmpty() && QFileInfo(*fileName).isFile();
  return !std::get<QByteArray>(request.source).isEmpty();
}

// Qt's writer name for an extension.
QByteArray QtWriterFor(const QString& ext) {
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe") ||
      ext == QLatin1String("mask"))
    return "jpeg";
  if (ext == QLatin1String("tif")) return "tiff";
  if (ext == QLatin1String("pxm")) return "ppm";
  return ext.toLatin1();
}

}  // namespace

void CheckPictureSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) throw Exception(kGraphicError, QStringLiteral("Invalid picture size"));
  if (width > kMaxBitmapPixels || height > kMaxBitmapPixels || width * height > kMaxBitmapPixels)
    throw Exception(kTooLargeError, QStringLiteral("Picture is too large (%1 x %2)").arg(width).arg(height));
}

Bitmap32 UninitialisedBitmap(int width, int height) {
  CheckPictureSize(width, height);
  return Bitmap32::Uninitialised(width, height);
}

bool OpenRegularFile(QFile& file, const QString& fileName, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!QFileInfo(fileName).isFile()) return fail(QStringLiteral("Not a regular file"));
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat st {};
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return fail(QStringLiteral("Not a regular file"));
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(file.errorString());
  }
  return true;
}

QByteArray ReadWholeFile(const QString& fileName) {
  QFile file;
  if (QString why; !OpenRegularFile(file, fileName, &why))
    throw Exception(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, why));
  const qint64 size = file.size();
  if (size > kMaxFileBytes) throw Exception(kTooLargeError, QStringLiteral("File is too large"));
  QByteArray data;
  data.resize(qsizetype(size));
  qint64 done = 0;
  while (done < size) {
    const qint64 n = file.read(data.data() + done, size - done);
    if (n < 0) throw Exception(QStringLiteral("EReadError"), file.errorString());
    if (n == 0) break;  // the file shrank meanwhile
    done += n;
  }
  data.resize(qsizetype(done));
  return data;
}

QByteArray ReadFileHead(const QString& fileName) {
  QFile file;
  if (QString why; !OpenRegularFile(file, fileName, &why))
    throw Exception(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, why));
  return file.read(kFileHeadBytes);
}

}  // namespace picture_files

namespace picture_files {

namespace {

// A GIF's logical screen.
QSize GifCanvas(const QByteArray& data) {
  const auto u16 = [&](qsizetype at) { return int(uint8_t(data[at])) | int(uint8_t(data[at + 1])) << 8; };
  int width = u16(6), height = u16(8);
  if (width > 0 && height > 0) return QSize(width, height);
  // A side of 0: Qt's reader takes the first frame's far edge instead.
  qsizetype at = 13;
  const uint8_t flags = uint8_t(data[10]);
  if (flags & 0x80) at += 3 * (qsizetype(2) << (flags & 7));  // the global colour table
  while (at < data.size() && uint8_t(data[at]) == 0x21) {     // extensions: label, then sub-blocks
    at += 2;
    while (at < data.size() && data[at] != 0) at += 1 + uint8_t(data[at]);
    ++at;
  }
  if (at + 9 <= data.size() && uint8_t(data[at]) == 0x2C) {
    if (width == 0) width = u16(at + 1) + u16(at + 5);
    if (height == 0) height = u16(at + 3) + u16(at + 7);
  }
  return QSize(width, height);
}

// An extended WebP's canvas: its VP8X chunk comes first and holds the
// canvas sides less one, 24 bits each. A simple WebP's one frame is what
// the reader reports.
QSize WebpCanvas(const QByteArray& data) {
  if (data.size() < 30 || std::memcmp(data.constData() + 12, "VP8X", 4) != 0) return {};
  const auto u24 = [&](qsizetype at) {
    return 1 + (int(uint8_t(data[at])) | int(uint8_t(data[at + 1])) << 8 | int(uint8_t(data[at + 2])) << 16);
  };
  return QSize(u24(24), u24(27));
}

// The largest PNG of an icon (or cursor) file: the directory's own sizes
// stop at 256, a PNG inside is decoded at whatever its IHDR says.
QSize IconPngCanvas(const QByteArray& data) {
  const auto u16 = [&](qsizetype at) { return int(uint8_t(data[at])) | int(uint8_t(data[at + 1])) << 8; };
  static const char kPng[] = "\x89PNG\r\n\x1a\nIHDR";
  const int count = u16(4);
  QSize largest;
  int64_t largestPixels = -1;
  for (int i = 0; i < count && 6 + 16 * qsizetype(i + 1) <= data.size(); ++i) {
    const qsizetype entry = 6 + 16 * qsizetype(i);
    const uint32_t offset = qFromLittleEndian<uint32_t>(data.constData() + entry + 12);
    if (offset > uint32_t(data.size()) || data.size() - qsizetype(offset) < 24) continue;
    const char* png = data.constData() + offset;
    if (std::memcmp(png, kPng, 8) != 0 || std::memcmp(png + 12, kPng + 8, 4) != 0) continue;
    const auto side = [](const char* p) { return int(std::min<uint32_t>(BigEndian32(p), INT32_MAX)); };
    const QSize size(side(png + 16), side(png + 20));
    if (int64_t(size.width()) * size.height() > largestPixels) {
      largest = size;
      largestPixels = int64_t(size.width()) * size.height();
    }
  }
  return largest;
}

}  // namespace

bool PngHasChunkBeforeImage(const QByteArray& data, const char* type) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (data.size() < 8 || std::memcmp(data.constData(), kSignature, 8) != 0) return false;
  qsizetype at = 8;
  while (at + 8 <= data.size()) {
    const uint32_t length = BigEndian32(data.constData() + at);
    const char* chunk = data.constData() + at + 4;
    if (std::memcmp(chunk, type, 4) == 0) return true;
    if (std::memcmp(chunk, "IDAT", 4) == 0 || std::memcmp(chunk, "IEND", 4) == 0) return false;
    if (length > uint32_t(data.size())) return false;
    at += 12 + qsizetype(length);
  }
  return false;
}

void CheckDeclaredCanvas(const QByteArray& data) {
  const DeclaredCanvas canvas = DeclaredCanvasOf(data);
  if (canvas.size.isValid()) CheckDescribes(canvas.format, canvas.size.width(), canvas.size.height(), data.size());
}

LoadFailure FailureOf(const Exception& e) {
  const QString& kind = e.ClassName();
  if (kind == QLatin1String("EFOpenError") || kind == QLatin1String("EReadError")) return LoadFailure::Unreadable;
  if (kind == kTooLargeError || kind == OutOfMemory().ClassName()) return LoadFailure::TooLarge;
  if (kind == kUnreadVideoError) return LoadFailure::VideoNotRead;
  return LoadFailure::NotAPicture;
}

}  // namespace picture_files

DeclaredCanvas DeclaredCanvasOf(const QByteArray& data) {
  using namespace picture_files;
  if (data.size() >= 13 && (data.startsWith("GIF87a") || data.startsWith("GIF89a"))) return {"gif", GifCanvas(data)};
  if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return {"webp", WebpCanvas(data)};
  // An icon's header: reserved 0, type 1 (icon) or 2 (cursor), some images.
  if (data.size() >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0)
    return {"png", IconPngCanvas(data)};
  return {};
}

QString LoadFailureText(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::None:
      return {};
    case LoadFailure::NotFound:
      return QStringLiteral(
          "Файл не найден: он удалён, перемещён или диск с ним отключён. Проверьте, где лежит "
          "файл, и откройте его снова.");
    case LoadFailure::Unreadable:
      return QStringLiteral(
          "Файл не удалось прочитать: нет прав на чтение или диск недоступен. Скопируйте файл в "
          "свою папку и откройте копию.");
    case LoadFailure::TooLarge:
      return QStringLiteral(
          "Изображение слишком большое: для него не хватает памяти. Уменьшите снимок в другой "
          "программе или закройте лишние программы и повторите.");
    case LoadFailure::VideoNotRead:
      return QStringLiteral(
          "Это видео MP4 или MOV (так снимают телефоны), MKV или WebM: такие видео не открываются. Первый кадр "
          "открывается только из видео AVI, ASF/WMV и MPEG. Сохраните нужный кадр как картинку в "
          "другой программе и откройте его.");
    case LoadFailure::NotAPicture:
      break;
  }
  return QStringLiteral(
      "Файл повреждён или не является изображением. Откройте другой файл или скопируйте снимок "
      "с камеры заново.");
}

PictureLoadResult LoadPictureToBitmap32(const PictureLoadRequest& request) {
  PictureLoadResult result;
  result.bitmap.DrawMode = dmBlend;
  if (!picture_files::SourceExists(request)) {
    // A pipe or a device is there but is never opened: it could block.
    const QString* fileName = std::get_if<QString>(&request.source);
    if (fileName && !fileName->isEmpty() && QFileInfo::exists(*fileName) && !QFileInfo(*fileName).isDir()) {
      result.error = kErrLoadPrefix + QStringLiteral("Not a regular file");
      result.failure = LoadFailure::Unreadable;
      return result;
    }
    result.error = kErrFileNotFound;
    result.failure = LoadFailure::NotFound;
    return result;
  }
  try {
    Bitmap32 loaded = picture_files::Decode(request, result.hasAlpha);
    if (loaded.Empty()) {
      result.error = kErrInvalidFormat;
      result.failure = LoadFailure::NotAPicture;
      return result;
    }
    if (request.useImageProfile) picture_files::ConvertToSrgb(loaded, request);
    if (request.corrections) picture_files::ApplyCorrections(loaded, *request.corrections);
    result.bitmap.TakePixels(loaded);
  } catch (const Exception& e) {
    result.error = kErrLoadPrefix + e.Message();
    result.failure = picture_files::FailureOf(e);
  } catch (const std::bad_alloc&) {
    result.error = kErrLoadPrefix + QStringLiteral("Out of memory");
    result.failure = LoadFailure::TooLarge;
  } catch (const std::exception& e) {
    result.error = kErrLoadPrefix + QString::fromLocal8Bit(e.what());
    result.failure = LoadFailure::NotAPicture;
  }
  return result;
}

namespace {

// JPEG through TurboJPEG, which can keep the colour at full resolution;
// Qt's writer cannot. The metadata are those Qt's writer stores: the density
// from the picture's dots per metre, its colour profile, its texts.
QByteArray EncodePrintJpeg(const QImage& picture) {
  Bitmap32 pixels;
  if (picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32)
    pixels.Image() = picture;  // shared, not copied
  else
    pixels.SetImage(picture);
  EncodeRequest request;
  request.Format = EncodedFormat::Jpeg;
  request.Setting = kPrintJpegQuality;
  request.Dpi = std::max(1, Round(picture.dotsPerMeterX() * 0.0254));
  JpegExtras extras;
  extras.FullChroma = true;
  if (picture.colorSpace().isValid()) extras.IccProfile = picture.colorSpace().iccProfile();
  for (const QString& key : picture.textKeys())
    extras.Comments << (key.isEmpty() ? picture.text(key) : key + QStringLiteral(": ") + picture.text(key));
  EncodeResult encoded = EncodeBitmap32(pixels, request, extras);
  if (!encoded.Ok()) throw Exception(QStringLiteral("EWriteError"), encoded.Error);
  return encoded.Bytes;
}

bool SavePicture(const Bitmap32& bitmap, const QString& fileName, int dpi, SaveFailure* failure, bool forPrint) {
  const auto fail = [&](const QString& why, WriteFailure kind = WriteFailure::Other) {
    if (failure) *failure = {kind, why};
    return false;
  };
  // A write to the file failed: errnum is errno as the failing call left it.
  const auto failWrite = [&](int errnum, QSaveFile& file, const QString& why) {
    return fail(why, ClassifyWriteError(errnum, file.error()));
  };
  try {
    if (bitmap.Empty() || fileName.isEmpty()) return fail(QStringLiteral("EInvalidGraphic: Nothing to save"));
    const QString ext = QFileInfo(fileName).suffix().toLower();
    QByteArray bytes;
    if (ext == QLatin1String("jp2") || ext == QLatin1String("j2k")) {
      bytes = picture_files::EncodeJp2(bitmap, ext == QLatin1String("j2k"));
    } else if (const char* magick = picture_files::MagickWriterFor(ext)) {
      bytes = picture_files::EncodeWithMagick(bitmap, magick, dpi);
    } else {
      const QByteArray format = picture_files::QtWriterFor(ext);
      if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return fail(QStringLiteral("EInvalidGraphic: Unknown picture file extension (.%1)").arg(ext));
      QImage image = bitmap.Image();
      if (dpi > 0) {
        // Qt keeps the resolution in dots per metre.
        const int dpm = Round(dpi / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
      }
      if (forPrint && format == "jpeg" && ext != QLatin1String("mask")) {
        bytes = EncodePrintJpeg(image);
      } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(image)) return fail(QStringLiteral("EWriteError: ") + writer.errorString());
      }
    }
    if (bytes.isEmpty()) return fail(QStringLiteral("EWriteError: The picture could not be encoded"));
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
      const int errnum = errno;
      return failWrite(errnum, file,
                       QStringLiteral("EFCreateError: Cannot create file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    }
    WriteChecked(file, bytes);
    SaveFailure written;
    if (!FinishWholeFile(file, &written)) return fail(QStringLiteral("EWriteError: ") + written.detail, written.kind);
    return true;
  } catch (const std::exception& e) {
    return fail(QStringLiteral("EWriteError: ") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
    return fail(QStringLiteral("EWriteError: The picture could not be written"));
  }
}

}  // namespace

bool SaveBitmap32ToFile(const Bitmap32& bitmap, const QString& fileName, int dpi, SaveFailure* failure) {
  return SavePicture(bitmap, fileName, dpi, failure, false);
}

bool SavePrintBitmap32ToFile(const Bitmap32& bitmap, const QString& fileName, int dpi, SaveFailure* failure) {
  return SavePicture(bitmap, fileName, dpi, failure, true);
}

}  // namespace idsnap
