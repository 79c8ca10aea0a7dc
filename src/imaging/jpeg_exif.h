// The EXIF block of a JPEG: where it lies among the markers before the first
// scan, loading it with libexif, and the orientation it records. Shared by the
// loader (turning photos upright) and the on-disk rotation.
#pragma once

#include <libexif/exif-data.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace idsnap {

// Walks the marker segments of a JPEG ahead of its first scan: visit(marker,
// pos, length) for each one with a length (pos at its 0xFF, length counting
// the two length bytes, inside the data) until visit returns false. Fill
// bytes and markers without a length are stepped over; the walk ends at the
// scan, the end or anything malformed. False when the data does not start
// like a JPEG.
bool WalkJpegSegments(const uint8_t* data, size_t size,
                      const std::function<bool(uint8_t marker, size_t pos, size_t length)>& visit);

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
