/*
 * Wraps the Magick library for the metafile helpers. Start sets process-wide pixel, size, memory
 * and disk limits once. ReadFirstFrame pings a blob for its declared size, decodes the first frame
 * and copies it as 8-bit BGRA into memory the caller supplies. It calls the two check callbacks in
 * between, and reports errors as text.
 */
#include "imaging/metafile/magick_support.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace idsnap::magick {

void Start(int64_t maxPixels) {
  static std::once_flag once;
  // Only the first call's maxPixels takes effect; later calls do nothing.
  std::call_once(once, [maxPixels] {
    Exceptions exception;
    InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception.info);
    SetMagickResourceLimit(PixelsResource, maxPixels);
    SetMagickResourceLimit(WidthResource, std::min<int64_t>(maxPixels, 1 << 20));
    SetMagickResourceLimit(HeightResource, std::min<int64_t>(maxPixels, 1 << 20));
    // 8 bytes a pixel and room for the coder's own work.
    SetMagickResourceLimit(MemoryResource, maxPixels * 8 + (int64_t(64) << 20));
    SetMagickResourceLimit(MapResource, maxPixels * 8 + (int64_t(64) << 20));
    SetMagickResourceLimit(DiskResource, 0);
  });
}

QString Exceptions::Text(const QString& fallback) const {
  QString text = QString::fromLocal8Bit(info.reason ? info.reason : "");
  if (info.description && *info.description)
    text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(info.description));
  // An exception with neither reason nor description yields the caller's fallback.
  return text.isEmpty() ? fallback : text;
}

void SetCoder(ImageInfo* info, const char* coder) {
  std::snprintf(info->magick, MaxTextExtent, "%s", coder);
  std::snprintf(info->filename, MaxTextExtent, "%s:", coder);
}

QString ReadFirstFrame(ImageInfo* info, const QByteArray& data, const char* noun,
                       const std::function<void(int64_t, int64_t)>& checkDeclared,
                       const std::function<void(int64_t, int64_t)>& checkDecoded,
                       const std::function<void*(int, int)>& pixels) {
  const QString what = QLatin1String(noun);
  // Frame 0 with a range of 1 selects only the first frame.
  info->subimage = 0;
  info->subrange = 1;
  {
    Exceptions ex;
    ImagePtr pinged;
    pinged.image = PingBlob(info, data.constData(), size_t(data.size()), &ex.info);
    if (!pinged.image) return ex.Text(QStringLiteral("Cannot read the %1 header").arg(what));
    // The declared size is checked before a full decode allocates pixels.
    checkDeclared(int64_t(pinged.image->columns), int64_t(pinged.image->rows));
  }
  Exceptions ex;
  ImagePtr read;
  read.image = BlobToImage(info, data.constData(), size_t(data.size()), &ex.info);
  if (!read.image) return ex.Text(QStringLiteral("Cannot read the %1").arg(what));
  const Image* image = read.image;
  checkDecoded(int64_t(image->columns), int64_t(image->rows));
  // pixels must return columns × rows × 4 bytes for DispatchImage; an empty return string means
  // success.
  void* bits = pixels(int(image->columns), int(image->rows));
  if (DispatchImage(image, 0, 0, image->columns, image->rows, "BGRA", CharPixel, bits, &ex.info) != MagickPass)
    return ex.Text(QStringLiteral("Cannot convert the %1").arg(what));
  return {};
}

}  // namespace idsnap::magick
