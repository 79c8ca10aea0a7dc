// Turning a picture upright from the way it is stored under an EXIF
// orientation tag. The one place that knows what each of the eight values
// means: the loader, the browser's thumbnails and the lossless rotation on
// disk all go through it.
#pragma once

#include <QImage>

#include "foundation/bitmap32.h"

namespace idsnap {

// The picture as it is meant to be seen when stored under EXIF orientation
// 1..8 (2 to 4 mirror or half-turn it, 5 to 8 also swap width and height).
// Any other value, or a null picture, gives the picture back unchanged.
// Pictures of less than 8 bits per pixel come back as ARGB32. Throws
// OutOfMemory when the turned copy cannot be allocated.
QImage ApplyExifOrientation(const QImage& image, int orientation);
inline Bitmap32 ApplyExifOrientation(const Bitmap32& bitmap, int orientation) {
  Bitmap32 out(ApplyExifOrientation(bitmap.Image(), orientation));
  out.Resampler = bitmap.Resampler;
  out.DrawMode = bitmap.DrawMode;
  return out;
}

}  // namespace idsnap
