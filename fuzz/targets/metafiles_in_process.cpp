// The metafile helpers' renderer, run in the fuzzing process so the fuzzer
// sees its coverage (the program runs it in a helper process). One converter
// per build: IDSNAP_FUZZ_METAFILE_EMF, else WMF.
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imaging/metafile/metafile_render.h"

namespace idsnap::fuzz {

namespace {

void Check(const metafile::Rendered& r, int64_t maxPixels) {
  if (r.image.isNull() == r.error.isEmpty()) Violated("a rendering gives a picture and an error, or neither");
  if (!r.image.isNull() && int64_t(r.image.width()) * r.image.height() > maxPixels)
    Violated("a rendering above its pixel limit");
}

// At the natural size and at a size asked for, each under its limit.
void RenderAtBothSizes(metafile::Rendered (*render)(const QByteArray&, int, int, int64_t), const QByteArray& data) {
  Check(render(data, -1, -1, metafile::kMaxNaturalPixels), metafile::kMaxNaturalPixels);
  const int64_t limit = metafile::MetafilePixelLimit(300, 200);
  Check(render(data, 300, 200, limit), limit);
}

}  // namespace

#ifdef IDSNAP_FUZZ_METAFILE_EMF
int FuzzPictureEmf(const uint8_t* data, size_t size) {
  RenderAtBothSizes(metafile::RenderEmf, Bytes(data, size));
  return 0;
}
#else
int FuzzPictureWmf(const uint8_t* data, size_t size) {
  RenderAtBothSizes(metafile::RenderWmf, Bytes(data, size));
  return 0;
}
#endif

}  // namespace idsnap::fuzz
