#include "imaging/image_encoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace idsnap {

namespace {

// tjCompress2 writes a JFIF APP0 with an aspect ratio only; the density
// fields sit at fixed offsets behind "JFIF\0" and the version.
void SetJfifDensity(QByteArray& jpeg, int dpi) {
  if (dpi <= 0 || dpi > 0xFFFF || jpeg.size() < 18) return;
  auto* b = reinterpret_cast<unsigned char*>(jpeg.data());
  if (b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF || b[3] != 0xE0 || std::memcmp(b + 6, "JFIF\0", 5) != 0) return;
  b[13] = 1;  // dots per inch
  b[14] = b[16] = static_cast<unsigned char>(dpi >> 8);
  b[15] = b[17] = static_cast<unsigned char>(dpi & 0xFF);
}

// One marker segment: its length counts itself, not the marker.
QByteArray Segment(unsigned char marker, const QByteArray& body) {
  QByteArray segment;
  segment.reserve(body.size() + 4);
  segment.append(char(0xFF)).append(char(marker));
  segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
  return segment + body;
}

// The profile and comments go where readers look for them: behind the JFIF
// APP0 that tjCompress2 writes first. The profile is cut into numbered
// chunks of at most 65519 bytes, comments to what one segment holds.
void InsertSegments(QByteArray& jpeg, const JpegExtras& extras) {
  if (extras.IccProfile.isEmpty() && extras.Comments.isEmpty()) return;
  if (jpeg.size() < 6) return;
  const auto* b = reinterpret_cast<const unsigned char*>(jpeg.constData());
  if (b[2] != 0xFF || b[3] != 0xE0) return;
  const qsizetype at = 4 + (qsizetype(b[4]) << 8 | b[5]);
  if (at > jpeg.size()) return;
  QByteArray segments;
  constexpr qsizetype kChunk = 65519;
  const qsizetype chunks = (extras.IccProfile.size() + kChunk - 1) / kChunk;
  if (chunks <= 255) {
    for (qsizetype i = 0; i < chunks; ++i)
      segments += Segment(0xE2, QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(chunks) +
                                    extras.IccProfile.mid(i * kChunk, kChunk));
  }
  for (const QString& comment : extras.Comments) segments += Segment(0xFE, comment.toUtf8().left(65530));
  jpeg.insert(at, segments);
}

EncodeResult EncodeJpeg(const Bitmap32& bitmap, const EncodeRequest& request, const JpegExtras& extras) {
  EncodeResult result;
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  if (!handle) {
    result.Error = QString::fromUtf8(tjGetErrorStr2(nullptr));
    return result;
  }
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // ARGB32 words lie in memory as B, G, R, A on little-endian machines.
  const int rc = tjCompress2(handle.get(), reinterpret_cast<const unsigned char*>(bitmap.Bits()), bitmap.Width(),
                             int(bitmap.Image().bytesPerLine()), bitmap.Height(), TJPF_BGRA, &out, &size,
                             request.Gray        ? TJSAMP_GRAY
                             : extras.FullChroma ? TJSAMP_444
                                                 : TJSAMP_420,
                             std::clamp(request.Setting, 1, 100), 0);
  if (rc != 0 || out == nullptr) {
    result.Error = QString::fromUtf8(tjGetErrorStr2(handle.get()));
    tjFree(out);
    return result;
  }
  result.Bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
  tjFree(out);
  SetJfifDensity(result.Bytes, request.Dpi);
  InsertSegments(result.Bytes, extras);
  return result;
}

// What libpng's callbacks and its error jump reach. It lives in the caller
// of WritePng, so the jump back over WritePng's frame clobbers none of it;
// the callbacks throw nothing through libpng's C frames.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  QByteArray* bytes = nullptr;
  png_bytepp rows = nullptr;
  png_uint_32 width = 0, height = 0;
  int level = 0;
  int dpi = 0;
  std::array<char, 256> error{};
};

PngJob& JobOf(png_voidp pointer) { return *static_cast<PngJob*>(pointer); }

bool Append(QByteArray& bytes, png_const_bytep data, png_size_t length) noexcept {
  try {
    bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // turned into libpng's error by the caller
  }
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  if (!Append(*JobOf(png_get_io_ptr(png)).bytes, data, length)) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
  std::array<char, 256>& error = JobOf(png_get_error_ptr(png)).error;
  std::strncpy(error.data(), message ? message : "", error.size() - 1);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The one frame that calls setjmp: it holds only `job`, which it never
// changes. False when libpng reported an error.
bool WritePng(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_write_fn(job->png, job, PngWrite, PngFlush);
  png_set_compression_level(job->png, job->level);
  png_set_filter(job->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_IHDR(job->png, job->info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (job->dpi > 0) {
    const auto perMetre = png_uint_32(std::nearbyint(job->dpi / 0.0254));
    png_set_pHYs(job->png, job->info, perMetre, perMetre, PNG_RESOLUTION_METER);
  }
  png_write_info(job->png, job->info);
  png_write_rows(job->png, job->rows, job->height);
  png_write_end(job->png, job->info);
  return true;
}

EncodeResult EncodePng(const Bitmap32& bitmap, const EncodeRequest& request) {
  EncodeResult result;
  const QImage rgb = bitmap.Image().convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) {
    result.Error = QStringLiteral("libpng: out of memory");
    return result;
  }
  std::vector<png_bytep> rows(size_t(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) rows[size_t(y)] = const_cast<png_bytep>(rgb.constScanLine(y));
  PngJob job;
  job.bytes = &result.Bytes;
  job.rows = rows.data();
  job.width = png_uint_32(rgb.width());
  job.height = png_uint_32(rgb.height());
  job.level = std::clamp(request.Setting, 0, 9);
  job.dpi = request.Dpi;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
  job.info = job.png ? png_create_info_struct(job.png) : nullptr;
  if (!job.png || !job.info) {
    png_destroy_write_struct(&job.png, nullptr);
    result.Error = QStringLiteral("libpng: out of memory");
    return result;
  }
  const bool written = WritePng(&job);
  png_destroy_write_struct(&job.png, &job.info);
  if (!written) {
    result.Bytes.clear();
    result.Error = job.error[0] ? QString::fromUtf8(job.error.data()) : QStringLiteral("libpng error");
  }
  return result;
}

}  // namespace

EncodeResult EncodeBitmap32(const Bitmap32& bitmap, const EncodeRequest& request, const JpegExtras& extras) {
  if (bitmap.Empty()) return {{}, QStringLiteral("empty picture")};
  return request.Format == EncodedFormat::Jpeg ? EncodeJpeg(bitmap, request, extras) : EncodePng(bitmap, request);
}

}  // namespace idsnap
