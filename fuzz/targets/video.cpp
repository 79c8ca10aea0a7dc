// The video reader of the picture loader: a file and the same bytes read
// from memory, and the bytes again under a packet bound of 4 KB.
#include "foundation/exception.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"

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
  // With a packet bound small inputs reach: a packet above it must be
  // refused before the decoder sees it.
  try {
    const Bitmap32 frame = picture_files::DecodeVideo(Bytes(data, size), {.packetBytes = 4096, .milliseconds = 2000});
    if (!frame.Empty() && frame.PixelCount() > kMaxBitmapPixels) Violated("a picture above the size cap");
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

}  // namespace idsnap::fuzz
