// The video reader of the picture loader: a file opened through FFmpeg's
// file protocol and the same bytes read from memory.
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imaging/picture_files.h"

namespace idsnap::fuzz {

namespace {

void Check(const PictureLoadResult& r) {
  if (r.Ok() == r.bitmap.Empty()) Violated("a load gives a picture and an error, or neither");
  if (!r.Ok() && r.failure == LoadFailure::None) Violated("a failed load names no reason");
  if (!r.bitmap.Empty() && r.bitmap.PixelCount() > kMaxBitmapPixels) Violated("a picture above the size cap");
}

}  // namespace

int FuzzPictureVideo(const uint8_t* data, size_t size) {
  InputFolder in;
  Check(LoadPictureToBitmap32({.source = in.Write("input.avi", data, size)}));
  Check(LoadPictureToBitmap32({.source = Bytes(data, size)}));
  return 0;
}

}  // namespace idsnap::fuzz
