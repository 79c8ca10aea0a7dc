/*
 * Locates the APP1 Exif segment of a JPEG by walking its marker segments, loads that segment with
 * libexif and reads its orientation tag. FindExifSegment feeds LoadExif, whose result
 * OrientationOf reads; JpegExifOrientation chains all three.
 */
#include "imaging/jpeg_exif.h"

#include <cstring>

namespace idsnap {

bool WalkJpegSegments(const uint8_t* p, size_t size,
                      const std::function<bool(uint8_t marker, size_t pos, size_t length)>& visit) {
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  size_t pos = 2;
  // Requiring four bytes ensures the marker and both length bytes are readable before they are
  // used.
  while (pos + 4 <= size) {
    if (p[pos] != 0xFF) break;
    const uint8_t marker = p[pos + 1];
    // Advancing one byte lets the following 0xFF be read as the start of the marker.
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      pos += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = (size_t(p[pos + 2]) << 8) | p[pos + 3];
    // Because pos + 4 <= size, size - pos - 2 cannot underflow; this rejects a segment running
    // past the data.
    if (length < 2 || length > size - pos - 2 || !visit(marker, pos, length)) break;
    pos += 2 + length;
  }
  return true;
}

ExifSegment FindExifSegment(const uint8_t* p, size_t size) {
  static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  ExifSegment found;
  WalkJpegSegments(p, size, [&](uint8_t marker, size_t pos, size_t length) {
    if (marker != 0xE1 || length < 2 + sizeof(kExifHeader) ||
        std::memcmp(p + pos + 4, kExifHeader, sizeof(kExifHeader)) != 0)
      return true;
    // The stored length adds the two marker bytes: a length of 30 gives 32 bytes from the 0xFF.
    found = {qsizetype(pos), qsizetype(2 + length)};
    return false;
  });
  return found;
}

ExifPtr LoadExif(const uint8_t* data, const ExifSegment& segment, bool keepUnknownTags) {
  if (!segment.Found()) return {};
  ExifPtr exif(exif_data_new());
  if (!exif) return {};
  if (keepUnknownTags) exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  // Skipping the marker and length bytes starts libexif at the "Exif" header; the count is length
  // − 2, the payload.
  exif_data_load_data(exif.get(), data + segment.pos + 4, static_cast<unsigned int>(segment.length - 4));
  return exif;
}

int OrientationOf(const ExifData* exif) {
  if (!exif) return 1;
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data || entry->size < 2)
    return 1;
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(const_cast<ExifData*>(exif)));
  return value >= 1 && value <= 8 ? value : 1;
}

int JpegExifOrientation(const uint8_t* data, size_t size) {
  return OrientationOf(LoadExif(data, FindExifSegment(data, size), false).get());
}

}  // namespace idsnap
