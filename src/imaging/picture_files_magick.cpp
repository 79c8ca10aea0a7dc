// GraphicsMagick for the picture formats Qt lacks (PCX, DCX, DICOM) and
// for writing PCX, DCX, GIF and TGA. GraphicsMagick knows hundreds of coders,
// some of which run external programs or read other files; outside bytes only
// ever reach the coders of an allow-list, chosen before any coder runs.
#include <QSet>
#include <QtEndian>
#include <cstdio>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "imaging/metafile/magick_support.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

using magick::Exceptions;
using magick::ImageInfoPtr;
using magick::ImagePtr;

const QString kMagickError = QStringLiteral("EMagickError");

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

// Reads the first frame with the coder, after checking the declared size
// against the data.
Bitmap32 ReadFirstFrame(ImageInfo* info, const QByteArray& data) {
  Bitmap32 out;
  const QString error = magick::ReadFirstFrame(
      info, data, "picture",
      [&](int64_t width, int64_t height) { CheckDescribes(QByteArray(info->magick), width, height, data.size()); },
      [](int64_t width, int64_t height) { CheckPictureSize(width, height); },
      [&](int width, int height) -> void* {
        // ARGB32 rows are 4 × width bytes without padding, as the coder writes them.
        out = UninitialisedBitmap(width, height);
        return out.Bits();
      });
  if (!error.isEmpty()) throw Exception(kMagickError, error);
  return out;
}

}  // namespace

Bitmap32 DecodeWithMagick(const QByteArray& data, const QString& formatHint) {
  if (data.isEmpty()) return {};
  magick::Start(kMaxBitmapPixels);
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
  magick::SetCoder(info.info, format.constData());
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
  magick::Start(kMaxBitmapPixels);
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
  magick::SetCoder(info.info, format);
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
