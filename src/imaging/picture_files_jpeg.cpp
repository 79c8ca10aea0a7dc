// JPEG decoding through TurboJPEG straight into the bitmap's pixels, with
// reduced-scale decoding for previews and the EXIF orientation from libexif.
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "foundation/exception.h"
#include "imaging/exif_orientation.h"
#include "imaging/jpeg_exif.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

const QString kJpegError = QStringLiteral("EJpegError");

// One decompressor per thread: creating it costs more than decoding a small
// thumbnail.
struct ThreadDecompressor {
  tjhandle handle = nullptr;
  ~ThreadDecompressor() { Reset(); }
  tjhandle Get() {
    if (!handle) handle = tjInitDecompress();
    if (!handle) throw Exception(kJpegError, QString::fromUtf8(tjGetErrorStr2(nullptr)));
    return handle;
  }
  // After a failure the handle is rebuilt rather than trusted again.
  void Reset() {
    if (handle) tjDestroy(handle);
    handle = nullptr;
  }
};

thread_local ThreadDecompressor tlsDecompressor;

// Cameras and editors leave harmless slips (stray bytes before a marker) that
// decode completely; a picture cut short does not, and is refused.
bool BenignWarning(tjhandle handle) {
  if (tjGetErrorCode(handle) != TJERR_WARNING) return false;
  return !QString::fromUtf8(tjGetErrorStr2(handle)).contains(QStringLiteral("premature end"), Qt::CaseInsensitive);
}

[[noreturn]] void Fail(tjhandle handle) {
  const QString message = QString::fromUtf8(tjGetErrorStr2(handle));
  tlsDecompressor.Reset();
  throw Exception(kJpegError, message);
}

// CMYK JPEGs (Adobe writes the inks inverted) decode to C, M, Y, K bytes in
// place of the pixels; each becomes an opaque ARGB word.
void CmykToArgbInPlace(Bitmap32& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint32_t* row = bitmap.ScanLine(y);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const uint32_t c = bytes[4 * x], m = bytes[4 * x + 1], yy = bytes[4 * x + 2], k = bytes[4 * x + 3];
      row[x] = Argb(255, (c * k + 127) / 255, (m * k + 127) / 255, (yy * k + 127) / 255);
    }
  }
}

bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

}  // namespace

QSize CheckJpegDescribes(const uint8_t* p, size_t size) {
  std::optional<QSize> described;
  const bool jpeg = WalkJpegSegments(p, size, [&](uint8_t marker, size_t pos, size_t length) {
    if (!IsFrameMarker(marker)) return true;
    const uint8_t* f = p + pos + 4;
    if (length < 8) return false;
    const int64_t height = (int64_t(f[1]) << 8) | f[2], width = (int64_t(f[3]) << 8) | f[4];
    const int components = f[5];
    if (components < 1 || length < size_t(8 + 3 * components)) return false;
    CheckPictureSize(width, height);
    int hMax = 1, vMax = 1;
    for (int c = 0; c < components; ++c) {
      hMax = std::max(hMax, f[7 + 3 * c] >> 4);
      vMax = std::max(vMax, f[7 + 3 * c] & 15);
    }
    int64_t fewest = std::numeric_limits<int64_t>::max();
    for (int c = 0; c < components; ++c) {
      const int h = std::max(1, f[7 + 3 * c] >> 4), v = std::max(1, f[7 + 3 * c] & 15);
      const int64_t w = (width * h + hMax - 1) / hMax, hh = (height * v + vMax - 1) / vMax;
      fewest = std::min(fewest, ((w + 7) / 8) * ((hh + 7) / 8));
    }
    const bool arithmetic = marker >= 0xC9;
    const int64_t bits = int64_t(size) * 8 * (arithmetic ? 8 : 1);
    if (bits < fewest)
      throw Exception(kJpegError, QStringLiteral("JPEG data too short for a %1 x %2 picture").arg(width).arg(height));
    described = QSize(int(width), int(height));
    return false;
  });
  if (!jpeg) throw Exception(kJpegError, QStringLiteral("Not a JPEG picture"));
  if (!described) throw Exception(kJpegError, QStringLiteral("JPEG frame header not found"));
  return *described;
}

bool IsJpeg(const QByteArray& data) {
  return data.size() >= 3 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8 && uint8_t(data[2]) == 0xFF;
}

Bitmap32 DecodeJpeg(const uint8_t* data, size_t size, int width, int height, bool autoRotate) {
  tjhandle handle = tlsDecompressor.Get();
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &w, &h, &subsampling, &colorspace) != 0)
    Fail(handle);
  CheckPictureSize(w, h);
  CheckJpegDescribes(data, size);
  const int orientation = autoRotate ? JpegExifOrientation(data, size) : 1;

  tjscalingfactor scale{1, 1};
  if (width > 0 && height > 0) {
    // The target is upright; the stored picture is on its side for 5..8.
    const int targetW = orientation >= 5 ? height : width;
    const int targetH = orientation >= 5 ? width : height;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    int64_t bestArea = int64_t(w) * h;
    for (int i = 0; factors && i < count; ++i) {
      const tjscalingfactor f = factors[i];
      if (f.num <= 0 || f.denom <= 0 || f.num > f.denom) continue;
      const int64_t sw = TJSCALED(w, f), sh = TJSCALED(h, f);
      if (sw >= targetW && sh >= targetH && sw * sh < bestArea) {
        bestArea = sw * sh;
        scale = f;
      }
    }
  }
  const int sw = TJSCALED(w, scale), sh = TJSCALED(h, scale);
  Bitmap32 out = UninitialisedBitmap(sw, sh);
  const int pitch = static_cast<int>(out.Image().bytesPerLine());
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // TurboJPEG fills the fourth byte of BGRA with 255: opaque without a pass.
  if (tjDecompress2(handle, data, static_cast<unsigned long>(size), reinterpret_cast<unsigned char*>(out.Bits()), sw,
                    pitch, sh, cmyk ? TJPF_CMYK : TJPF_BGRA, TJFLAG_LIMITSCANS) != 0 &&
      !BenignWarning(handle))
    Fail(handle);
  if (cmyk) CmykToArgbInPlace(out);
  return ApplyExifOrientation(out, orientation);
}

}  // namespace idsnap::picture_files
