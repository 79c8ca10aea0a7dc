// GraphicsMagick as both its users run it (the picture files in the
// programs, the WMF coder in its helper): one start with the resource limits,
// handles that free themselves, and the reading of a first frame.
#pragma once

#include <magick/api.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace idsnap::magick {

// Starts GraphicsMagick once per process, leaving the signal handling to the
// program, and limits it to pictures of maxPixels (the first call's) with
// their pixels on the heap, never on disk. (This GraphicsMagick has no time
// limit: the size checked against the data bounds the work.)
void Start(int64_t maxPixels);

struct Exceptions {
  ExceptionInfo info;
  Exceptions() { GetExceptionInfo(&info); }
  ~Exceptions() { DestroyExceptionInfo(&info); }
  Exceptions(const Exceptions&) = delete;
  Exceptions& operator=(const Exceptions&) = delete;
  // The coder's reason and description; fallback when it gave none.
  QString Text(const QString& fallback) const;
};

struct ImageInfoPtr {
  ImageInfo* info = CloneImageInfo(nullptr);
  ImageInfoPtr() = default;
  ImageInfoPtr(const ImageInfoPtr&) = delete;
  ImageInfoPtr& operator=(const ImageInfoPtr&) = delete;
  ~ImageInfoPtr() {
    if (info) DestroyImageInfo(info);
  }
};

struct ImagePtr {
  Image* image = nullptr;
  ImagePtr() = default;
  ImagePtr(const ImagePtr&) = delete;
  ImagePtr& operator=(const ImagePtr&) = delete;
  ~ImagePtr() {
    if (image) DestroyImageList(image);
  }
};

// Names the coder, so no other one guesses at the bytes.
void SetCoder(ImageInfo* info, const char* coder);

// The first frame of data through the coder info names, as BGRA rows without
// padding into what pixels(width, height) hands back. The size the coder
// declares goes to checkDeclared before it decodes anything, the decoded size
// to checkDecoded; either throws to refuse. The coder's own failures come
// back as their text ("Cannot read the <noun>…"); empty when it went well.
QString ReadFirstFrame(ImageInfo* info, const QByteArray& data, const char* noun,
                       const std::function<void(int64_t, int64_t)>& checkDeclared,
                       const std::function<void(int64_t, int64_t)>& checkDecoded,
                       const std::function<void*(int, int)>& pixels);

}  // namespace idsnap::magick
