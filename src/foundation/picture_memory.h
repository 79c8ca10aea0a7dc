// Memory for whole pictures. A buffer of megabytes is laid on huge pages
// where the kernel gives them on request (transparent huge pages in
// "madvise" mode): touching a fresh 100 MB picture for the first time,
// 4 KB page by page, can cost more than decoding into it, above all on
// virtual machines. Where huge pages are not given, the memory is ordinary.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace idsnap {

struct PictureMemoryFree {
  void operator()(uint8_t* p) const noexcept;
};
using PictureMemory = std::unique_ptr<uint8_t, PictureMemoryFree>;

// Uninitialised bytes (at least one); null when they cannot be had.
PictureMemory AllocatePictureMemory(size_t bytes);

// An uninitialised image over such memory, rows padded to 4 bytes as Qt's
// own; a null image for a size of 0 or less or when the memory cannot be had.
QImage UninitialisedImage(int width, int height, QImage::Format format);

}  // namespace idsnap
