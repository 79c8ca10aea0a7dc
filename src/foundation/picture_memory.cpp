#include "foundation/picture_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>

namespace idsnap {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this the last huge page, half used on average, would waste too much.
constexpr size_t kHugeFrom = 2 * kHugePage;

void FreeImageMemory(void* p) { std::free(p); }

}  // namespace

void PictureMemoryFree::operator()(uint8_t* p) const noexcept { std::free(p); }

PictureMemory AllocatePictureMemory(size_t bytes) {
  if (bytes < kHugeFrom) return PictureMemory(static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes)));
  if (bytes > std::numeric_limits<size_t>::max() - kHugePage) return nullptr;
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, rounded));
  // Only advice: refused or unsupported, the pages stay small.
  if (p) madvise(p, rounded, MADV_HUGEPAGE);
  return PictureMemory(p);
}

QImage UninitialisedImage(int width, int height, QImage::Format format) {
  if (width <= 0 || height <= 0 || format == QImage::Format_Invalid) return {};
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  const int64_t bytesPerLine = (int64_t(width) * depth + 31) / 32 * 4;
  if (bytesPerLine > std::numeric_limits<qsizetype>::max() / height) return {};
  PictureMemory memory = AllocatePictureMemory(size_t(bytesPerLine) * size_t(height));
  if (!memory) return {};
  QImage image(memory.get(), width, height, qsizetype(bytesPerLine), format, FreeImageMemory, memory.get());
  // Qt takes the memory over only with an image made.
  if (!image.isNull()) memory.release();
  return image;
}

}  // namespace idsnap
