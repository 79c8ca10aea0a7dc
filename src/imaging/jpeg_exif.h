// The EXIF block of a JPEG: where it lies among the markers before the first
// scan, loading it with libexif, and the orientation it records. Shared by the
// loader (turning photos upright) and the on-disk rotation.
#pragma once

#include <libexif/exif-data.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace idsnap {

// The APP1 "Exif" segment: pos of the marker's 0xFF, length with the marker.
struct ExifSegment {
  qsizetype pos = -1;
  qsizetype length = 0;
  bool Found() const { return pos >= 0; }
};

ExifSegment FindExifSegment(const uint8_t* data, size_t size);
inline ExifSegment FindExifSegment(const QByteArray& data) {
  return FindExifSegment(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
}

struct ExifDeleter {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};
using ExifPtr = std::unique_ptr<ExifData, ExifDeleter>;

// The segment's block; keepUnknownTags when it is written back whole.
ExifPtr LoadExif(const uint8_t* data, const ExifSegment& segment, bool keepUnknownTags);
inline ExifPtr LoadExif(const QByteArray& data, const ExifSegment& segment, bool keepUnknownTags) {
  return LoadExif(reinterpret_cast<const uint8_t*>(data.constData()), segment, keepUnknownTags);
}

// 1..8; 1 when the tag is absent or out of range.
int OrientationOf(const ExifData* exif);
// The orientation of JPEG data; 1 without an EXIF block.
int JpegExifOrientation(const uint8_t* data, size_t size);

}  // namespace idsnap
