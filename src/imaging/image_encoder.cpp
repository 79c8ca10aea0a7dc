#include "imaging/image_encoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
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

EncodeResult EncodeJpeg(const Bitmap32& bitmap, const EncodeRequest& request) {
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
                             request.Gray ? TJSAMP_GRAY : TJSAMP_420, std::clamp(request.Setting, 1, 100), 0);
  if (rc != 0 || out == nullptr) {
    result.Error = QString::fromUtf8(tjGetErrorStr2(handle.get()));
    tjFree(out);
    return result;
  }
  result.Bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
  tjFree(out);
  SetJfifDensity(result.Bytes, request.Dpi);
  return result;
}

struct PngSink {
  QByteArray* bytes;
  QString error;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<PngSink*>(png_get_io_ptr(png))->bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
  static_cast<PngSink*>(png_get_error_ptr(png))->error = QString::fromUtf8(message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

EncodeResult EncodePng(const Bitmap32& bitmap, const EncodeRequest& request) {
  EncodeResult result;
  PngSink sink{&result.Bytes, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    result.Error = QStringLiteral("libpng: out of memory");
    return result;
  }
  const QImage rgb = bitmap.Image().convertToFormat(QImage::Format_RGB888);
  std::vector<png_const_bytep> rows(size_t(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) rows[size_t(y)] = rgb.constScanLine(y);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    result.Bytes.clear();
    result.Error = sink.error.isEmpty() ? QStringLiteral("libpng error") : sink.error;
    return result;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_compression_level(png, std::clamp(request.Setting, 0, 9));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (request.Dpi > 0) {
    const auto perMetre = png_uint_32(std::nearbyint(request.Dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), png_uint_32(rows.size()));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return result;
}

}  // namespace

EncodeResult EncodeBitmap32(const Bitmap32& bitmap, const EncodeRequest& request) {
  if (bitmap.Empty()) return {{}, QStringLiteral("empty picture")};
  return request.Format == EncodedFormat::Jpeg ? EncodeJpeg(bitmap, request) : EncodePng(bitmap, request);
}

}  // namespace idsnap
