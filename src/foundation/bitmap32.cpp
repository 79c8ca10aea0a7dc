#include "foundation/bitmap32.h"

#include <QImageReader>

#include "foundation/exception.h"
#include "foundation/picture_memory.h"

namespace idsnap {

void RaiseImageAllocationLimit() { QImageReader::setAllocationLimit(int(kMaxBitmapPixels * 4 / (1024 * 1024)) + 1); }

Bitmap32::Bitmap32(int width, int height) { SetSize(width, height); }

Bitmap32::Bitmap32(const QImage& image) { SetImage(image); }

void Bitmap32::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    image_ = QImage();
    return;
  }
  Bitmap32 fresh = Uninitialised(width, height);
  fresh.image_.fill(0);
  image_ = std::move(fresh.image_);
}

Bitmap32 Bitmap32::Uninitialised(int width, int height) {
  Bitmap32 b;
  if (width <= 0 || height <= 0) return b;
  if (int64_t(width) * height > kMaxBitmapPixels) throw OutOfMemory();
  b.image_ = UninitialisedImage(width, height, QImage::Format_ARGB32);
  if (b.image_.isNull()) throw OutOfMemory();
  return b;
}

void Bitmap32::Clear(uint32_t argb) {
  if (Empty()) return;
  uint32_t* p = Bits();
  std::fill(p, p + PixelCount(), argb);
}

void Bitmap32::SetImage(const QImage& image) {
  if (image.isNull()) {
    image_ = QImage();
    return;
  }
  QImage converted = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  if (converted.isNull()) throw OutOfMemory();
  image_ = std::move(converted);
}

}  // namespace idsnap
