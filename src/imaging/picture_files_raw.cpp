// Camera RAW files through LibRaw with the decoder options of each kind.
#include <libraw/libraw.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "foundation/exception.h"
#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"

namespace idsnap {

namespace {

const QString kRawError = QStringLiteral("ERawError");

[[noreturn]] void FailRaw(int code) { throw Exception(kRawError, QString::fromUtf8(libraw_strerror(code))); }

// LibRaw goes on over damaged data; a damaged photo is refused instead.
struct DataErrors {
  QString first;
  static void Record(void* user, const char*, const int offset) {
    auto* self = static_cast<DataErrors*>(user);
    if (!self->first.isEmpty()) return;
    self->first = offset < 0 ? QStringLiteral("Unexpected end of RAW data")
                             : QStringLiteral("Corrupt RAW data near offset %1").arg(offset);
  }
};

void SetOptions(libraw_output_params_t& p, int kind) {
  p.output_bps = 8;
  p.half_size = 0;
  switch (kind) {
    case 1:
    case 2:
    case 5:
      p.use_auto_wb = 1;
      break;
    case 3:
    case 6:
      p.use_camera_wb = 1;
      p.four_color_rgb = 0;
      p.no_auto_bright = 1;
      p.user_qual = 3;  // full AHD interpolation, not the quick one
      break;
    case 4:
      p.use_auto_wb = 0;
      p.use_camera_wb = 1;
      break;
    case 7:
      p.use_auto_wb = 1;
      p.use_camera_wb = 0;
      // A RAW gamma of 10.0, as the power of the output curve's inverse.
      p.gamm[0] = 1.0 / 10.0;
      p.four_color_rgb = 1;
      p.no_auto_bright = 0;
      p.user_qual = 3;
      break;
    default:
      break;
  }
}

// The sensor's size against the cap and against what the file can hold:
// even lossy DNG spends a bit on each 8 x 8 block.
void CheckSizes(const libraw_image_sizes_t& s, int64_t fileBytes) {
  picture_files::CheckDescribes("raw", s.raw_width, s.raw_height, fileBytes);
  picture_files::CheckPictureSize(s.width, s.height);
}

// LibRaw's own cap on what it allocates for the sensor data, near the
// picture cap's bytes.
constexpr unsigned kMaxRawMemoryMb = unsigned(kMaxBitmapPixels * 4 / (1 << 20));

}  // namespace

int GetRawFileKind(const QString& extension) {
  QString ext = extension.toLower();
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  static const char* const kKind1[] = {"crw", "nef", "pef", "x3f", "raw", "bay", "srf", "mrw", "dcr", "dng"};
  for (const char* e : kKind1)
    if (ext == QLatin1String(e)) return 1;
  if (ext == QLatin1String("cr2")) return 2;
  if (ext == QLatin1String("orf")) return 3;
  if (ext == QLatin1String("srw")) return 4;
  if (ext == QLatin1String("raf")) return 5;
  if (ext == QLatin1String("rw2")) return 6;
  if (ext == QLatin1String("arw")) return 7;
  return 0;
}

Bitmap32 LoadRawPicture(const QString& fileName) {
  const int kind = GetRawFileKind(QFileInfo(fileName).suffix());
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
  DataErrors errors;
  raw->set_dataerror_handler(&DataErrors::Record, &errors);
  SetOptions(raw->imgdata.params, kind);
  raw->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;

  // Kinds 3, 6 and 7 go through the file loader, the others through a
  // stream of the file's bytes; the buffer lives until the decoder is done.
  QByteArray bytes;
  int rc;
  if (kind == 3 || kind == 6 || kind == 7) {
    if (!QFileInfo(fileName).isFile()) throw Exception(kRawError, QStringLiteral("File not found"));
    rc = raw->open_file(QFile::encodeName(fileName).constData());
  } else {
    bytes = picture_files::ReadWholeFile(fileName);
    if (bytes.isEmpty()) throw Exception(kRawError, QString::fromUtf8(libraw_strerror(LIBRAW_FILE_UNSUPPORTED)));
    rc = raw->open_buffer(bytes.data(), size_t(bytes.size()));
  }
  if (rc != LIBRAW_SUCCESS) FailRaw(rc);
  CheckSizes(raw->imgdata.sizes, bytes.isEmpty() ? QFileInfo(fileName).size() : bytes.size());
  if ((rc = raw->unpack()) != LIBRAW_SUCCESS) FailRaw(rc);
  if (!errors.first.isEmpty()) throw Exception(kRawError, errors.first);
  if ((rc = raw->dcraw_process()) != LIBRAW_SUCCESS) FailRaw(rc);
  if (!errors.first.isEmpty()) throw Exception(kRawError, errors.first);

  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(raw->dcraw_make_mem_image(&rc),
                                                                                       &LibRaw::dcraw_clear_mem);
  if (!image) FailRaw(rc);
  const int w = image->width, h = image->height, colors = image->colors;
  picture_files::CheckPictureSize(w, h);
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (colors != 1 && colors != 3) ||
      uint64_t(image->data_size) < uint64_t(w) * h * colors)
    throw Exception(kRawError, QStringLiteral("Unexpected decoded RAW layout"));

  Bitmap32 out = picture_files::UninitialisedBitmap(w, h);
  const uint8_t* src = image->data;
  for (int y = 0; y < h; ++y) {
    uint32_t* dst = out.ScanLine(y);
    for (int x = 0; x < w; ++x, src += colors)
      dst[x] = colors == 3 ? Argb(255, src[0], src[1], src[2]) : Argb(255, src[0], src[0], src[0]);
  }
  return out;
}

}  // namespace idsnap
