/*
 * Turns a picture upright by mapping EXIF orientations 2 to 8 onto OpenCV flips, rotations and
 * transposes. These run directly on the QImage buffers, wrapped as cv::Mat without copying.
 * Orientations 5 to 8 swap width and height.
 */
#include "imaging/exif_orientation.h"

#include <opencv2/core.hpp>

#include "foundation/exception.h"

namespace idsnap {

QImage ApplyExifOrientation(const QImage& image, int orientation) {
  if (orientation <= 1 || orientation > 8 || image.isNull()) return image;
  // OpenCV moves whole pixels; bit-packed formats are widened first.
  const QImage source = image.depth() % 8 == 0 ? image : image.convertToFormat(QImage::Format_ARGB32);
  if (source.isNull()) throw OutOfMemory();
  const bool swap = orientation >= 5;
  QImage out(swap ? source.height() : source.width(), swap ? source.width() : source.height(), source.format());
  if (out.isNull()) throw OutOfMemory();
  // Kept so the indices of an 8-bit indexed picture still mean the same colours.
  out.setColorTable(source.colorTable());
  out.setDotsPerMeterX(source.dotsPerMeterX());
  out.setDotsPerMeterY(source.dotsPerMeterY());
  // One 8-bit channel per byte of a pixel, so ARGB32 becomes CV_8UC4 and each pixel moves whole.
  const int type = CV_8UC(source.depth() / 8);
  const cv::Mat src(source.height(), source.width(), type, const_cast<uchar*>(source.constBits()),
                    size_t(source.bytesPerLine()));
  cv::Mat dst(out.height(), out.width(), type, out.bits(), size_t(out.bytesPerLine()));
  switch (orientation) {
    case 2:
      cv::flip(src, dst, 1);
      break;
    case 3:
      cv::rotate(src, dst, cv::ROTATE_180);
      break;
    case 4:
      cv::flip(src, dst, 0);
      break;
    case 5:
      cv::transpose(src, dst);
      break;
    case 6:
      cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE);
      break;
    case 7:
      // A transpose followed by a half turn gives the anti-diagonal mirror of value 7.
      cv::transpose(src, dst);
      cv::rotate(dst, dst, cv::ROTATE_180);
      break;
    case 8:
      cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE);
      break;
  }
  // OpenCV must have written into our buffer, not reallocated it.
  if (dst.data != out.bits()) throw OutOfMemory();
  return out;
}

}  // namespace idsnap
