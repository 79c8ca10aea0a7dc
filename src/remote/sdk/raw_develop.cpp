/*
 * Develops a RAW file through LibRaw into an encoded picture. DevelopRaw opens and unpacks the
 * file, sets LibRaw's output parameters and white-balance multipliers from the request, and runs
 * the processing. It then hands the in-memory RGB bitmap to the JPEG or the TIFF encoder, and
 * either one can embed the request's ICC profile. White balance follows the request's code: auto,
 * a colour temperature turned into multipliers by KelvinMultipliers, a preset using the file's own
 * coefficients or the fixed kPresets table, or the as-shot coefficients. SetDevelopSetting and
 * GetDevelopSetting validate and read the request's two adjustable fields and answer with
 * SDK-style error codes.
 */
#include "remote/sdk/raw_develop.h"

#include <libraw/libraw.h>
#include <turbojpeg.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>

#include "remote/sdk/tiff_writer.h"

namespace remote::sdk {

namespace {

// A preset white balance: the EOS code it answers to, LibRaw's index into its per-illuminant
// coefficient table, and multipliers used when the file has none for it.
struct Preset {
  int32_t code;
  int libraw;         // the file's own coefficients for it, when it has them
  float fallback[3];  // else these multipliers
};

// Codes absent here (0 auto, 9 colour temperature, anything else) are handled separately in
// DevelopRaw.
constexpr Preset kPresets[] = {
    {1, LIBRAW_WBI_Daylight, {2.00f, 1.0f, 1.50f}}, {2, LIBRAW_WBI_Cloudy, {2.20f, 1.0f, 1.35f}},
    {3, LIBRAW_WBI_Tungsten, {1.35f, 1.0f, 2.40f}}, {4, LIBRAW_WBI_Fluorescent, {1.70f, 1.0f, 2.10f}},
    {5, LIBRAW_WBI_Flash, {2.10f, 1.0f, 1.45f}},    {8, LIBRAW_WBI_Shade, {2.35f, 1.0f, 1.25f}},
};

// The colour of a black body, 0..1 per channel (a curve fit of the Planck locus).
void BlackBody(double kelvin, double rgb[3]) {
  // Kelvin is clamped to 1000..40000 and divided by 100. Each channel comes from the fit's branch
  // for its range and is clamped to 1..255 before scaling to 0..1, so no channel is zero and
  // KelvinMultipliers can divide by it. Example: 6600 K gives t 66, so red is 255, green is
  // 99.47·ln 66 − 161.12 ≈ 255.6 clamped to 255, and blue is 255, making all three 1.0.
  const double t = std::clamp(kelvin, 1000.0, 40000.0) / 100.0;
  double r = t <= 66 ? 255 : 329.698727446 * std::pow(t - 60, -0.1332047592);
  double g = t <= 66 ? 99.4708025861 * std::log(t) - 161.1195681661 : 288.1221695283 * std::pow(t - 60, -0.0755148492);
  double b = t >= 66 ? 255 : t <= 19 ? 0 : 138.5177312231 * std::log(t - 10) - 305.0447927307;
  rgb[0] = std::clamp(r, 1.0, 255.0) / 255.0;
  rgb[1] = std::clamp(g, 1.0, 255.0) / 255.0;
  rgb[2] = std::clamp(b, 1.0, 255.0) / 255.0;
}

// Compresses the 8-bit RGB bitmap with TurboJPEG, without chroma subsampling, at the quality
// clamped to 1..100. A pitch of 0 lets the library take each row as width × 3 bytes. The result is
// empty when the compressor cannot be created or compression fails.
QByteArray JpegWithIcc(const libraw_processed_image_t* image, int quality, const QByteArray& icc) {
  tjhandle handle = tjInitCompress();
  if (!handle) return {};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle, image->data, image->width, 0, image->height, TJPF_RGB, &out, &size, TJSAMP_444,
                             std::clamp(quality, 1, 100), 0);
  QByteArray jpeg;
  if (rc == 0) jpeg = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  // The output buffer is freed whether or not compression succeeded, after its bytes have been
  // copied.
  tjFree(out);
  tjDestroy(handle);
  // The profile as one APP2 segment right after the start marker (profiles
  // beyond one segment are not embedded).
  if (!jpeg.isEmpty() && !icc.isEmpty() && icc.size() <= 65519) {
    QByteArray app2("\xFF\xE2", 2);
    // The segment length counts itself (2), "ICC_PROFILE" with its zero (12), and the chunk number
    // and count (2), besides the profile. A JPEG segment length tops out at 65535, so a profile of
    // at most 65535 − 16 = 65519 bytes fits.
    const int length = 2 + 12 + 2 + static_cast<int>(icc.size());
    app2.append(static_cast<char>(length >> 8));
    app2.append(static_cast<char>(length & 0xFF));
    app2.append("ICC_PROFILE", 12);  // with its terminating zero
    // Chunk 1 of 1 chunks.
    app2.append('\1');
    app2.append('\1');
    app2.append(icc);
    // Offset 2 is just past the start-of-image marker, so the segment comes before everything the
    // compressor wrote.
    jpeg.insert(2, app2);
  }
  return jpeg;
}

// Writes the bitmap as an uncompressed, single-strip, chunky RGB TIFF at the bitmap's bits per
// sample.
QByteArray Tiff(const libraw_processed_image_t* image, const QByteArray& icc) {
  const int bits = image->bits;
  QByteArray data(reinterpret_cast<const char*>(image->data), static_cast<qsizetype>(image->data_size));
  if (bits == 16) {
    // LibRaw gives host order; TIFF "II" is little-endian, as is the host here.
  }
  TiffWriter tiff;
  const auto w = static_cast<uint32_t>(image->width), h = static_cast<uint32_t>(image->height);
  const auto b = static_cast<uint32_t>(bits);
  // TIFF tags: width, length, bits per sample for each of three channels, compression 1 (none),
  // photometric 2 (RGB), strip offsets, 3 samples per pixel, rows per strip equal to the height
  // (one strip), that strip's byte count, and planar configuration 1.
  tiff.Add(256, TiffWriter::kLong, {w});
  tiff.Add(257, TiffWriter::kLong, {h});
  tiff.Add(258, TiffWriter::kShort, {b, b, b});
  tiff.Add(259, TiffWriter::kShort, {1});
  tiff.Add(262, TiffWriter::kShort, {2});
  tiff.Add(273, TiffWriter::kLong, {0});
  tiff.Add(277, TiffWriter::kShort, {3});
  tiff.Add(278, TiffWriter::kLong, {h});
  tiff.Add(279, TiffWriter::kLong, {static_cast<uint32_t>(data.size())});
  tiff.Add(284, TiffWriter::kShort, {1});
  if (!icc.isEmpty()) {
    std::vector<uint32_t> bytes(static_cast<size_t>(icc.size()));
    std::transform(icc.begin(), icc.end(), bytes.begin(), [](char c) { return static_cast<uint8_t>(c); });
    // Tag 34675 carries the ICC profile as UNDEFINED bytes, one byte per value.
    tiff.Add(34675, TiffWriter::kUndefined, bytes);
  }
  return tiff.Write(data);
}

}  // namespace

// Divides the black body's green by each channel, so green is always 1 and a bluer light gets a
// larger red multiplier. At 6600 K all three multipliers are 1.
void KelvinMultipliers(int32_t kelvin, float multipliers[3]) {
  double rgb[3];
  BlackBody(kelvin, rgb);
  for (int c = 0; c < 3; ++c) multipliers[c] = static_cast<float>(rgb[1] / rgb[c]);
}

bool IsDevelopableRaw(const QString& file) {
  // A full unpack, not just reading the header, must succeed; the LibRaw object is freed on return
  // either way.
  auto raw = std::make_unique<LibRaw>();
  return raw->open_file(QFile::encodeName(file).constData()) == LIBRAW_SUCCESS && raw->unpack() == LIBRAW_SUCCESS;
}

QByteArray DevelopRaw(const RawDevelopRequest& request, QString* error) {
  // Every failure returns through here: the reason is written only when the caller passed error,
  // and the result is empty.
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return QByteArray();
  };
  auto raw = std::make_unique<LibRaw>();
  int rc = raw->open_file(QFile::encodeName(request.file).constData());
  if (rc == LIBRAW_SUCCESS) rc = raw->unpack();
  if (rc != LIBRAW_SUCCESS) return fail(QString::fromUtf8(libraw_strerror(rc)));
  libraw_output_params_t& p = raw->imgdata.params;
  // Target 8 (16-bit TIFF) asks for 16 bits per sample; JPEG, the 8-bit TIFF and any other target
  // get 8.
  p.output_bps = request.target == 8 ? 16 : 8;
  p.output_color = 1;  // sRGB
  p.no_auto_bright = 1;
  // Power 1/2.4 with a linear toe of slope 12.92 are the sRGB curve's parameters; no_auto_bright
  // keeps LibRaw from rescaling brightness.
  p.gamm[0] = 1 / 2.4;
  p.gamm[1] = 12.92;
  // LibRaw takes four multipliers; the fourth (second green) copies green.
  auto setMultipliers = [&](const float m[3]) {
    p.user_mul[0] = m[0];
    p.user_mul[1] = m[1];
    p.user_mul[2] = m[2];
    p.user_mul[3] = m[1];
  };
  const Preset* preset = nullptr;
  for (const Preset& candidate : kPresets)
    if (candidate.code == request.whiteBalance) preset = &candidate;
  // Precedence: 0 means auto, 9 means the request's colour temperature, then a matching preset,
  // and otherwise (including -1) the file's as-shot coefficients.
  if (request.whiteBalance == 0) {
    p.use_auto_wb = 1;
  } else if (request.whiteBalance == 9) {
    float m[3];
    KelvinMultipliers(request.kelvin, m);
    setMultipliers(m);
  } else if (preset) {
    const int* own = raw->imgdata.color.WB_Coeffs[preset->libraw];
    // A zero channel means the file lacks coefficients for this illuminant. Coefficients the file
    // has are normalised to green: 2048, 1024, 1536 gives 2.0, 1.0, 1.5.
    if (own[0] > 0 && own[1] > 0 && own[2] > 0) {
      const float m[3] = {float(own[0]) / own[1], 1.0f, float(own[2]) / own[1]};
      setMultipliers(m);
    } else {
      setMultipliers(preset->fallback);
    }
  } else {
    p.use_camera_wb = 1;
  }
  rc = raw->dcraw_process();
  if (rc != LIBRAW_SUCCESS) return fail(QString::fromUtf8(libraw_strerror(rc)));
  libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
  if (!image) return fail(QString::fromUtf8(libraw_strerror(rc)));
  QByteArray out;
  // Only a 3-channel bitmap is encoded. Anything else leaves out empty, which is then reported as
  // an encoding failure.
  if (image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3)
    out = request.target == 1 ? JpegWithIcc(image, request.jpegQuality, request.iccProfile)
                              : Tiff(image, request.iccProfile);
  // The processed image must be freed through LibRaw, and this runs before the failure return, so
  // both paths free it.
  LibRaw::dcraw_clear_mem(image);
  if (out.isEmpty()) return fail(QStringLiteral("the developed picture could not be encoded"));
  return out;
}

uint32_t SetDevelopSetting(RawDevelopRequest& request, uint32_t property, int32_t value) {
  // Only codes the developer knows are accepted; -1 among them develops with the as-shot
  // coefficients.
  if (property == 0x106) {
    static constexpr int32_t kKnown[] = {-1, 0, 1, 2, 3, 4, 5, 8, 9};
    if (std::find(std::begin(kKnown), std::end(kKnown), value) == std::end(kKnown)) return 0x60;
    request.whiteBalance = value;
    return 0;
  }
  if (property == 0x107) {
    // A temperature outside 2500..10000 K gives 0x60 and leaves the request unchanged.
    if (value < 2500 || value > 10000) return 0x60;
    request.kelvin = value;
    return 0;
  }
  return 0x50;
}

uint32_t GetDevelopSetting(const RawDevelopRequest& request, uint32_t property, int32_t* value) {
  // value must point to writable storage; an unknown property gives 0x50 and leaves it untouched.
  if (property == 0x106) {
    *value = request.whiteBalance;
    return 0;
  }
  if (property == 0x107) {
    *value = request.kelvin;
    return 0;
  }
  return 0x50;
}

}  // namespace remote::sdk
