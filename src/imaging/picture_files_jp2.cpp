// JPEG 2000 through OpenJPEG, from and to memory. The header is checked
// before decoding: OpenJPEG holds every sample as a 32-bit integer, so a
// hostile size would otherwise cost gigabytes before the first pixel.
#include <openjpeg.h>

#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exception.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

// The exception class for every JPEG 2000 failure except a picture above the sample cap, which
// uses kTooLargeError so the loader reports it as too large rather than damaged.
const QString kJp2Error = QStringLiteral("EJpeg2000Error");

// All decoded samples together, 4 bytes each: about 2.4 GB.
constexpr int64_t kMaxJp2Samples = 600'000'000;
constexpr uint32_t kMaxJp2Tiles = 65535;  // the codestream cannot say more

// Compared byte for byte against the start of the data; DecodeJp2 picks the JP2 codec for this
// signature and the J2K codec for the one below.
const uint8_t kJp2Magic[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kJ2kMagic[4] = {0xFF, 0x4F, 0xFF, 0x51};

bool StartsWith(const QByteArray& data, const uint8_t* magic, size_t size) {
  return size_t(data.size()) >= size && std::memcmp(data.constData(), magic, size) == 0;
}

// Installed as OpenJPEG's error handler with the Codec's `error` string as `user`; trailing
// newlines and spaces are trimmed so the message reads cleanly in the thrown exception.
void CollectError(const char* message, void* user) {
  auto* text = static_cast<std::string*>(user);
  if (!text->empty()) return;  // the first error is the cause
  *text = message ? message : "";
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
}
void Ignore(const char*, void*) {}

// Owns the OpenJPEG objects of one decode or encode; the destructor frees whichever were created,
// so every throw after a create leaves nothing behind.
struct Codec {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  opj_codestream_info_v2_t* info = nullptr;
  std::string error;
  ~Codec() {
    if (info) opj_destroy_cstr_info(&info);
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
  // Prefers the library's own first error over the fixed text `what`, because that error names the
  // actual cause.
  [[noreturn]] void Fail(const char* what) const {
    throw Exception(kJp2Error, error.empty() ? QString::fromLatin1(what) : QString::fromStdString(error));
  }
  void InstallHandlers() {
    opj_set_error_handler(codec, CollectError, &error);
    opj_set_warning_handler(codec, Ignore, nullptr);
    opj_set_info_handler(codec, Ignore, nullptr);
  }
};

// Reading from memory.
struct ReadSource {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

// Returning -1 when nothing is left tells OpenJPEG the stream has ended; a short read returns what
// remains.
OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<ReadSource*>(user);
  const size_t n = std::min<size_t>(count, s->size - s->pos);
  if (n == 0) return static_cast<OPJ_SIZE_T>(-1);
  std::memcpy(buffer, s->data + s->pos, n);
  s->pos += n;
  return n;
}
// A negative count moves back only within data already passed. A forward skip past the end stops
// at the end and reports failure with -1.
OPJ_OFF_T ReadSkipFn(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<ReadSource*>(user);
  if (count < 0) {
    if (size_t(-count) > s->pos) return -1;
    s->pos -= size_t(-count);
    return count;
  }
  const size_t n = std::min<size_t>(size_t(count), s->size - s->pos);
  s->pos += n;
  return n == size_t(count) ? count : -1;
}
OPJ_BOOL ReadSeekFn(OPJ_OFF_T offset, void* user) {
  auto* s = static_cast<ReadSource*>(user);
  if (offset < 0 || size_t(offset) > s->size) return OPJ_FALSE;
  s->pos = size_t(offset);
  return OPJ_TRUE;
}

// Writing to memory; the JP2 writer seeks back to fill in box lengths.
struct WriteSink {
  std::vector<uint8_t> data;
  size_t pos = 0;
  // Grows the buffer to `end` (new bytes zeroed by resize) so a skip or seek ahead of the written
  // data still leaves room; refuses anything beyond 2 GiB.
  bool Reserve(size_t end) {
    if (end > size_t(1) << 31) return false;
    if (end > data.size()) data.resize(end);
    return true;
  }
};

OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<WriteSink*>(user);
  if (!s->Reserve(s->pos + count)) return static_cast<OPJ_SIZE_T>(-1);
  std::memcpy(s->data.data() + s->pos, buffer, count);
  s->pos += count;
  return count;
}
// Backward skips stay within written data, and forward skips extend the buffer. The JP2 writer
// relies on both to leave and later fill box lengths.
OPJ_OFF_T WriteSkipFn(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<WriteSink*>(user);
  if (count < 0 && size_t(-count) > s->pos) return -1;
  const size_t end = size_t(OPJ_OFF_T(s->pos) + count);
  if (!s->Reserve(end)) return -1;
  s->pos = end;
  return count;
}
OPJ_BOOL WriteSeekFn(OPJ_OFF_T offset, void* user) {
  auto* s = static_cast<WriteSink*>(user);
  if (offset < 0 || !s->Reserve(size_t(offset))) return OPJ_FALSE;
  s->pos = size_t(offset);
  return OPJ_TRUE;
}

// One component sampled at picture coordinates, scaled to 8 bits.
struct Channel {
  const opj_image_comp_t* comp = nullptr;
  int offset = 0;
  int shift = 0;       // precision above 8 bits
  int maxValue = 255;  // precision below 8 bits

  explicit Channel(const opj_image_comp_t* c) : comp(c) {
    const int prec = int(c->prec);
    offset = c->sgnd ? (1 << (prec - 1)) : 0;
    shift = prec > 8 ? prec - 8 : 0;
    maxValue = prec < 8 ? (1 << prec) - 1 : 255;
  }
  // Subsampled components (dx or dy above 1) are read at the picture's coordinate divided by the
  // step, clamped to the component's last row.
  const OPJ_INT32* Row(int y) const {
    const uint32_t cy = std::min<uint32_t>(uint32_t(y) / comp->dy, comp->h - 1);
    return comp->data + size_t(cy) * comp->w;
  }
  int At(const OPJ_INT32* row, int x) const {
    const uint32_t cx = std::min<uint32_t>(uint32_t(x) / comp->dx, comp->w - 1);
    int v = (row[cx] + offset) >> shift;
    if (maxValue != 255) v = v * 255 / maxValue;
    return std::clamp(v, 0, 255);
  }
};

// OpenJPEG has no memory limit of its own: the header is checked against
// the picture cap, the data's length and a cap on all samples together.
void CheckHeader(const opj_image_t* image, const opj_codestream_info_v2_t* info, qsizetype bytes) {
  // Called after the header is read and before opj_decode allocates the sample planes, so the caps
  // here bound what decoding can allocate.
  if (image->x1 <= image->x0 || image->y1 <= image->y0)
    throw Exception(kJp2Error, QStringLiteral("Empty JPEG 2000 picture"));
  // Refuses a size above the picture cap or one the data's length cannot describe.
  CheckDescribes("jp2", int64_t(image->x1) - image->x0, int64_t(image->y1) - image->y0, bytes);
  if (image->numcomps < 1 || image->numcomps > 16)
    throw Exception(kJp2Error, QStringLiteral("Unsupported JPEG 2000 component count %1").arg(image->numcomps));
  // Summed in 64 bits over every component because subsampled and extra components each add their
  // own plane of 32-bit samples.
  int64_t samples = 0;
  for (uint32_t i = 0; i < image->numcomps; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    if (c.dx < 1 || c.dy < 1 || c.prec < 1 || c.prec > 16 || c.w < 1 || c.h < 1)
      throw Exception(kJp2Error, QStringLiteral("Unsupported JPEG 2000 component"));
    samples += int64_t(c.w) * c.h;
  }
  if (samples > kMaxJp2Samples) throw Exception(kTooLargeError, QStringLiteral("JPEG 2000 picture is too large"));
  // The tile count is multiplied in 64 bits so a large tw times th cannot wrap below the cap.
  if (info && (info->tdx < 1 || info->tdy < 1 || int64_t(info->tw) * info->th > kMaxJp2Tiles))
    throw Exception(kJp2Error, QStringLiteral("Invalid JPEG 2000 tiling"));
}

Bitmap32 ToBitmap(const opj_image_t* image) {
  const int w = int(image->x1 - image->x0), h = int(image->y1 - image->y0);
  for (uint32_t i = 0; i < image->numcomps; ++i)
    if (!image->comps[i].data) throw Exception(kJp2Error, QStringLiteral("JPEG 2000 component not decoded"));
  const uint32_t n = image->numcomps;
  // Gray wins when there are fewer than three components whatever the colour space says. CMYK
  // needs four; anything else with three or more is read as RGB or YCC.
  const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && n >= 4;
  const bool gray = image->color_space == OPJ_CLRSPC_GRAY || n < 3;
  const bool ycc = !gray && (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC);
  const uint32_t colourCount = gray ? 1 : (cmyk ? 4 : 3);
  std::vector<Channel> ch;
  // At most one component past the colour ones is used, as alpha. For example, two gray components
  // give gray plus alpha, and any further components are ignored.
  for (uint32_t i = 0; i < std::min<uint32_t>(n, colourCount + 1); ++i) ch.emplace_back(&image->comps[i]);
  const bool alpha = n > colourCount;

  Bitmap32 out = UninitialisedBitmap(w, h);
  std::vector<const OPJ_INT32*> rows(ch.size());
  for (int y = 0; y < h; ++y) {
    for (size_t i = 0; i < ch.size(); ++i) rows[i] = ch[i].Row(y);
    uint32_t* dst = out.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      int r, g, b;
      if (gray) {
        r = g = b = ch[0].At(rows[0], x);
      } else if (cmyk) {
        // Inks: 0 is none.
        const int k = 255 - ch[3].At(rows[3], x);
        // Each ink is inverted and multiplied by the inverted black, so C = 0 and K = 0 give 255
        // (white) and K = 255 gives 0.
        r = (255 - ch[0].At(rows[0], x)) * k / 255;
        g = (255 - ch[1].At(rows[1], x)) * k / 255;
        b = (255 - ch[2].At(rows[2], x)) * k / 255;
      } else if (ycc) {
        // Full-range YCbCr to RGB with chroma centred on 128; each result is rounded and clamped,
        // since the sum can leave 0..255.
        const double yy = ch[0].At(rows[0], x), cb = ch[1].At(rows[1], x) - 128.0, cr = ch[2].At(rows[2], x) - 128.0;
        r = std::clamp(int(std::lround(yy + 1.402 * cr)), 0, 255);
        g = std::clamp(int(std::lround(yy - 0.344136 * cb - 0.714136 * cr)), 0, 255);
        b = std::clamp(int(std::lround(yy + 1.772 * cb)), 0, 255);
      } else {
        r = ch[0].At(rows[0], x);
        g = ch[1].At(rows[1], x);
        b = ch[2].At(rows[2], x);
      }
      // Without an extra component every pixel is opaque.
      const int a = alpha ? ch[colourCount].At(rows[colourCount], x) : 255;
      dst[x] = Argb(a, r, g, b);
    }
  }
  return out;
}

}  // namespace

bool IsJp2(const QByteArray& data) {
  return StartsWith(data, kJp2Magic, sizeof(kJp2Magic)) || StartsWith(data, kJ2kMagic, sizeof(kJ2kMagic));
}

Bitmap32 DecodeJp2(const QByteArray& data) {
  if (!IsJp2(data)) return {};
  // The raw codestream needs the J2K codec and the box file the JP2 codec; IsJp2 has already
  // ensured one signature matches.
  const bool codestream = StartsWith(data, kJ2kMagic, sizeof(kJ2kMagic));
  ReadSource source{reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
  Codec c;
  c.codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  if (!c.codec) throw OutOfMemory();
  c.InstallHandlers();
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(c.codec, &params)) c.Fail("Cannot set up the JPEG 2000 decoder");
  // Decoding threads are capped at four, and OpenJPEG gets them only when it was built with thread
  // support.
  if (opj_has_thread_support()) opj_codec_set_threads(c.codec, std::clamp(QThread::idealThreadCount(), 1, 4));

  // A 64 KiB buffered input stream reading from `source` through the three callbacks below; its
  // length lets OpenJPEG check seeks against the data.
  c.stream = opj_stream_create(1 << 16, OPJ_TRUE);
  if (!c.stream) throw OutOfMemory();
  opj_stream_set_user_data(c.stream, &source, nullptr);
  opj_stream_set_user_data_length(c.stream, source.size);
  opj_stream_set_read_function(c.stream, ReadFn);
  opj_stream_set_skip_function(c.stream, ReadSkipFn);
  opj_stream_set_seek_function(c.stream, ReadSeekFn);

  if (!opj_read_header(c.stream, c.codec, &c.image) || !c.image) c.Fail("Invalid JPEG 2000 header");
  c.info = opj_get_cstr_info(c.codec);
  // Tiling is checked here only, from the codestream info; the second check after decoding passes
  // nullptr for it.
  CheckHeader(c.image, c.info, data.size());
  if (!opj_decode(c.codec, c.stream, c.image) || !opj_end_decompress(c.codec, c.stream))
    c.Fail("Cannot decode the JPEG 2000 picture");
  // Decoding may reduce components (palettes, channel definitions).
  CheckHeader(c.image, nullptr, data.size());
  return ToBitmap(c.image);
}

QByteArray EncodeJp2(const Bitmap32& bitmap, bool codestreamOnly) {
  if (bitmap.Empty()) throw Exception(kJp2Error, QStringLiteral("Empty bitmap"));
  const int w = bitmap.Width(), h = bitmap.Height();
  bool alpha = false;
  // The scan stops at the first pixel that is not opaque: the inner break ends the row and the
  // loop condition ends the rows.
  for (int y = 0; y < h && !alpha; ++y) {
    const uint32_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x)
      if (AlphaOf(row[x]) != 255) {
        alpha = true;
        break;
      }
  }
  // Three components for opaque pictures; a fourth, marked as alpha below, only when some pixel is
  // translucent.
  const uint32_t n = alpha ? 4 : 3;
  opj_image_cmptparm_t parms[4];
  std::memset(parms, 0, sizeof(parms));
  for (uint32_t i = 0; i < n; ++i) {
    parms[i].dx = parms[i].dy = 1;
    parms[i].w = uint32_t(w);
    parms[i].h = uint32_t(h);
    parms[i].prec = 8;
    parms[i].sgnd = 0;
  }
  Codec c;
  c.image = opj_image_create(n, parms, OPJ_CLRSPC_SRGB);
  if (!c.image) throw OutOfMemory();
  // The image area is set explicitly to the bitmap's size with its origin at 0, 0.
  c.image->x0 = c.image->y0 = 0;
  c.image->x1 = uint32_t(w);
  c.image->y1 = uint32_t(h);
  if (alpha) c.image->comps[3].alpha = 1;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = bitmap.ScanLine(y);
    const size_t base = size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      // Each component is one plane of w * h samples, filled row by row from the packed ARGB
      // pixels.
      c.image->comps[0].data[base + x] = OPJ_INT32(RedOf(row[x]));
      c.image->comps[1].data[base + x] = OPJ_INT32(GreenOf(row[x]));
      c.image->comps[2].data[base + x] = OPJ_INT32(BlueOf(row[x]));
      if (alpha) c.image->comps[3].data[base + x] = OPJ_INT32(AlphaOf(row[x]));
    }
  }

  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  // A single layer with rate 0 means no rate target, which together with the default reversible
  // wavelet keeps the encoding lossless.
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  // Applies the component transform across the first three components.
  params.tcp_mct = 1;
  // Each resolution level halves the picture; small pictures allow fewer.
  int levels = 1;
  while (levels < 6 && (std::min(w, h) >> levels) >= 1) ++levels;
  // Worked example: a 20 x 20 picture counts 20 >> 1 = 10, 5, 2, 1 and stops at 20 >> 5 = 0,
  // giving 5 levels. A 1 x 1 picture keeps 1, and anything 32 pixels or more on its short side
  // reaches the cap of 6.
  params.numresolution = levels;

  c.codec = opj_create_compress(codestreamOnly ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  if (!c.codec) throw OutOfMemory();
  c.InstallHandlers();
  if (!opj_setup_encoder(c.codec, &params, c.image)) c.Fail("Cannot set up the JPEG 2000 encoder");

  WriteSink sink;
  // OPJ_FALSE makes this an output stream; it writes into `sink`, which also serves the writer's
  // skips and seeks back.
  c.stream = opj_stream_create(1 << 16, OPJ_FALSE);
  if (!c.stream) throw OutOfMemory();
  opj_stream_set_user_data(c.stream, &sink, nullptr);
  opj_stream_set_write_function(c.stream, WriteFn);
  opj_stream_set_skip_function(c.stream, WriteSkipFn);
  opj_stream_set_seek_function(c.stream, WriteSeekFn);
  if (!opj_start_compress(c.codec, c.image, c.stream) || !opj_encode(c.codec, c.stream) ||
      !opj_end_compress(c.codec, c.stream))
    c.Fail("Cannot encode the JPEG 2000 picture");
  // A successful run that wrote nothing is still treated as a failure rather than returning an
  // empty file.
  if (sink.data.empty()) c.Fail("Cannot encode the JPEG 2000 picture");
  return QByteArray(reinterpret_cast<const char*>(sink.data.data()), qsizetype(sink.data.size()));
}

}  // namespace idsnap::picture_files
