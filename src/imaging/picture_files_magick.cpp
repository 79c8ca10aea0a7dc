// GraphicsMagick for the picture formats Qt lacks (PCX, DCX, DICOM) and
// for writing PCX, DCX, GIF and TGA. GraphicsMagick knows hundreds of coders,
// some of which run external programs or read other files; outside bytes only
// ever reach the coders of an allow-list, chosen before any coder runs.
#include <magick/api.h>

#include <QSet>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

const QString kMagickError = QStringLiteral("EMagickError");

void EnsureMagick() {
  static std::once_flag once;
  std::call_once(once, [] {
    ExceptionInfo exception;
    GetExceptionInfo(&exception);
    // The program keeps its own signal handling.
    InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
    DestroyExceptionInfo(&exception);
    SetMagickResourceLimit(PixelsResource, kMaxBitmapPixels);
    SetMagickResourceLimit(WidthResource, 1 << 20);
    SetMagickResourceLimit(HeightResource, 1 << 20);
    // Heap for the largest picture at 8 bytes a pixel and a little more, and
    // no pixel cache spilled to disk. (This GraphicsMagick has no time limit:
    // the size checked against the data bounds the work.)
    SetMagickResourceLimit(MemoryResource, kMaxBitmapPixels * 8 + (int64_t(64) << 20));
    SetMagickResourceLimit(MapResource, kMaxBitmapPixels * 8 + (int64_t(64) << 20));
    SetMagickResourceLimit(DiskResource, 0);
  });
}

struct Exceptions {
  ExceptionInfo info;
  Exceptions() { GetExceptionInfo(&info); }
  ~Exceptions() { DestroyExceptionInfo(&info); }
  QString Text(const char* fallback) const {
    QString text = QString::fromLocal8Bit(info.reason ? info.reason : "");
    if (info.description && *info.description)
      text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(info.description));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
  }
  bool Failed() const { return info.severity >= ErrorException; }
};

struct ImageInfoPtr {
  ImageInfo* info = CloneImageInfo(nullptr);
  ~ImageInfoPtr() {
    if (info) DestroyImageInfo(info);
  }
};

struct ImagePtr {
  Image* image = nullptr;
  ~ImagePtr() {
    if (image) DestroyImageList(image);
  }
};

const QSet<QByteArray>& AllowedReaders() {
  // WMF is rendered by the metafile helper, never here.
  static const QSet<QByteArray> allowed = {"PCX", "DCX", "DCM", "BMP", "TIFF", "TGA", "PNM", "SGI", "SUN"};
  return allowed;
}

QByteArray ReaderForExtension(const QString& extension) {
  if (extension == QLatin1String("pcx")) return "PCX";
  if (extension == QLatin1String("dcx")) return "DCX";
  if (extension == QLatin1String("dcm")) return "DCM";
  if (extension == QLatin1String("tga")) return "TGA";
  return {};
}

void SetFormat(ImageInfo* info, const QByteArray& format) {
  std::snprintf(info->magick, MaxTextExtent, "%s", format.constData());
  std::snprintf(info->filename, MaxTextExtent, "%s:", format.constData());
}

// Reads the first frame with the coder, after pinging the declared size.
Bitmap32 ReadFirstFrame(ImageInfo* info, const QByteArray& data) {
  info->subimage = 0;
  info->subrange = 1;
  {
    Exceptions ex;
    ImagePtr pinged;
    pinged.image = PingBlob(info, data.constData(), size_t(data.size()), &ex.info);
    if (!pinged.image) throw Exception(kMagickError, ex.Text("Cannot read the picture header"));
    CheckDescribes(QByteArray(info->magick), int64_t(pinged.image->columns), int64_t(pinged.image->rows), data.size());
  }
  Exceptions ex;
  ImagePtr read;
  read.image = BlobToImage(info, data.constData(), size_t(data.size()), &ex.info);
  if (!read.image) throw Exception(kMagickError, ex.Text("Cannot read the picture"));
  const Image* image = read.image;
  CheckPictureSize(int64_t(image->columns), int64_t(image->rows));
  Bitmap32 out = UninitialisedBitmap(int(image->columns), int(image->rows));
  // ARGB32 rows are 4 × width bytes without padding, as DispatchImage writes.
  if (DispatchImage(image, 0, 0, image->columns, image->rows, "BGRA", CharPixel, out.Bits(), &ex.info) != MagickPass)
    throw Exception(kMagickError, ex.Text("Cannot convert the picture"));
  return out;
}

}  // namespace

Bitmap32 DecodeWithMagick(const QByteArray& data, const QString& formatHint) {
  if (data.isEmpty()) return {};
  EnsureMagick();
  const char* detected = GetImageMagick(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
  QByteArray format = detected ? QByteArray(detected) : QByteArray();
  if (!AllowedReaders().contains(format)) format = ReaderForExtension(formatHint);
  if (format.isEmpty()) return {};
  if (format == "PCX") CheckPcxComplete(data, 0);
  if (format == "DCX" && data.size() >= 8)
    CheckPcxComplete(data, qsizetype(qFromLittleEndian<uint32_t>(data.constData() + 4)));
  if (format == "BMP") CheckBmpComplete(data);
  ImageInfoPtr info;
  if (!info.info) throw OutOfMemory();
  SetFormat(info.info, format);
  return ReadFirstFrame(info.info, data);
}

const char* MagickWriterFor(const QString& extension) {
  if (extension == QLatin1String("pcx")) return "PCX";
  if (extension == QLatin1String("dcx")) return "DCX";
  if (extension == QLatin1String("gif")) return "GIF";
  if (extension == QLatin1String("tga")) return "TGA";
  return nullptr;
}

QByteArray EncodeWithMagick(const Bitmap32& bitmap, const char* format, int dpi) {
  if (bitmap.Empty()) throw Exception(kMagickError, QStringLiteral("Empty bitmap"));
  EnsureMagick();
  Exceptions ex;
  ImagePtr image;
  image.image = ConstituteImage(bitmap.Width(), bitmap.Height(), "BGRA", CharPixel, bitmap.Bits(), &ex.info);
  if (!image.image) throw Exception(kMagickError, ex.Text("Cannot convert the bitmap"));
  bool opaque = true;
  for (int y = 0; y < bitmap.Height() && opaque; ++y) {
    const uint32_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      if (AlphaOf(row[x]) != 255) {
        opaque = false;
        break;
      }
  }
  if (opaque) image.image->matte = MagickFalse;
  if (dpi > 0) {
    image.image->x_resolution = image.image->y_resolution = dpi;
    image.image->units = PixelsPerInchResolution;
  }
  ImageInfoPtr info;
  if (!info.info) throw OutOfMemory();
  SetFormat(info.info, format);
  std::snprintf(image.image->magick, MaxTextExtent, "%s", format);
  std::snprintf(image.image->filename, MaxTextExtent, "%s:", format);
  size_t length = 0;
  void* blob = ImageToBlob(info.info, image.image, &length, &ex.info);
  if (!blob || length == 0) {
    if (blob) MagickFree(blob);
    throw Exception(kMagickError, ex.Text("Cannot write the picture"));
  }
  QByteArray out(static_cast<const char*>(blob), qsizetype(length));
  MagickFree(blob);
  return out;
}

}  // namespace idsnap::picture_files
