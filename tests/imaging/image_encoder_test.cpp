/*
 * Checks EncodeBitmap32 by encoding synthetic gradients and reading the bytes back through
 * TurboJPEG's header parser, the raw JFIF header and Qt's decoders. Options are given as format,
 * quality or compression level, a grey flag and a density in dots per inch, and each case inspects
 * the EncodeResult's Ok, Error and Bytes. Cases cover colour and grey JPEG, density metadata, size
 * against quality, lossless PNG, empty input, and refused sizes followed by a working encode.
 */
#include "imaging/image_encoder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace idsnap {
namespace {

// Opaque picture with red rising along x, green along y and blue cycling on x + y; at 64 wide, x =
// 32 gives red 32 · 255 / 64 = 127.
Bitmap32 Gradient(int w, int h) {
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Argb(255, x * 255 / w, y * 255 / h, (x + y) % 256));
  return b;
}

struct JpegHeader {
  int width = 0, height = 0, subsamp = -1, colorspace = -1;
};

// Parses only the header; a failed parse is a non-fatal failure that leaves the -1 defaults, so
// the later subsampling and colourspace checks fail too.
JpegHeader ReadHeader(const QByteArray& jpeg) {
  JpegHeader h;
  tjhandle t = tjInitDecompress();
  EXPECT_EQ(0, tjDecompressHeader3(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size(), &h.width,
                                   &h.height, &h.subsamp, &h.colorspace));
  tjDestroy(t);
  return h;
}

TEST(ImageEncoder, JpegIsGrayOrColourWithItsDensity) {
  const Bitmap32 b = Gradient(64, 48);
  const EncodeResult colour = EncodeBitmap32(b, {EncodedFormat::Jpeg, 90, false, 600});
  ASSERT_TRUE(colour.Ok()) << colour.Error.toStdString();
  JpegHeader h = ReadHeader(colour.Bytes);
  EXPECT_EQ(64, h.width);
  EXPECT_EQ(48, h.height);
  EXPECT_EQ(TJSAMP_420, h.subsamp);
  EXPECT_EQ(TJCS_YCbCr, h.colorspace);
  // JFIF: units 1 (dots per inch), both densities 600.
  const auto* p = reinterpret_cast<const unsigned char*>(colour.Bytes.constData());
  // Offsets assume the JFIF APP0 segment right after SOI: marker and length end at byte 5,
  // "JFIF\0" and two version bytes take 6 to 12, so 13 is the units byte and 14 to 17 hold the two
  // big-endian densities.
  EXPECT_EQ(1, p[13]);
  EXPECT_EQ(600, p[14] << 8 | p[15]);
  EXPECT_EQ(600, p[16] << 8 | p[17]);

  const EncodeResult gray = EncodeBitmap32(b, {EncodedFormat::Jpeg, 90, true, 300});
  ASSERT_TRUE(gray.Ok());
  h = ReadHeader(gray.Bytes);
  EXPECT_EQ(TJSAMP_GRAY, h.subsamp);
  EXPECT_EQ(TJCS_GRAY, h.colorspace);
  QImage back = QImage::fromData(gray.Bytes, "JPEG");
  EXPECT_EQ(QImage::Format_Grayscale8, back.format());
  EXPECT_EQ(11811, back.dotsPerMeterX());  // 300 dpi as Qt reads JFIF
}

TEST(ImageEncoder, JpegSizeFallsWithQuality) {
  const Bitmap32 b = Gradient(200, 150);
  // Starting at the largest size lets the first quality pass; each later one must be strictly
  // smaller.
  qsizetype last = std::numeric_limits<qsizetype>::max();
  for (int q : {100, 90, 80, 70, 60, 50}) {
    const EncodeResult r = EncodeBitmap32(b, {EncodedFormat::Jpeg, q, false, 0});
    ASSERT_TRUE(r.Ok());
    EXPECT_LT(r.Bytes.size(), last) << q;
    last = r.Bytes.size();
  }
}

TEST(ImageEncoder, PngKeepsPixelsAndStoresDotsPerMetre) {
  const Bitmap32 b = Gradient(40, 30);
  for (int level : {0, 2, 4, 5}) {
    const EncodeResult r = EncodeBitmap32(b, {EncodedFormat::Png, level, false, 600});
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    const QImage back = QImage::fromData(r.Bytes, "PNG");
    ASSERT_FALSE(back.isNull());
    // Both sides go to RGB32 so only pixel values are compared; the gradient is opaque, so
    // dropping alpha loses nothing.
    EXPECT_EQ(b.Image().convertToFormat(QImage::Format_RGB32), back.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(23622, back.dotsPerMeterX());  // round(600 / 0.0254)
    EXPECT_EQ(23622, back.dotsPerMeterY());
  }
  // A higher level compresses at least as well as none.
  EXPECT_LT(EncodeBitmap32(b, {EncodedFormat::Png, 5, false, 0}).Bytes.size(),
            EncodeBitmap32(b, {EncodedFormat::Png, 0, false, 0}).Bytes.size());
}

TEST(ImageEncoder, EmptyPictureIsAnError) {
  EXPECT_FALSE(EncodeBitmap32(Bitmap32(), {}).Ok());
  EXPECT_FALSE(EncodeBitmap32(Bitmap32(), {EncodedFormat::Png, 0, false, 0}).Ok());
}

TEST(ImageEncoder, AnEncodeTheLibraryRefusesIsAnErrorWithoutBytes) {
  // Wider than either library writes: libpng stops in its header check
  // (its error jump), TurboJPEG past its largest side of 65,500.
  struct Case {
    EncodedFormat format;
    int width;
  };
  for (const Case& c : {Case{EncodedFormat::Png, 1'000'001}, Case{EncodedFormat::Jpeg, 65'501}}) {
    SCOPED_TRACE(c.width);
    Bitmap32 wide(c.width, 1);
    wide.Clear(0xFF808080u);
    const EncodeResult r = EncodeBitmap32(wide, {c.format, 5, false, 300});
    EXPECT_FALSE(r.Ok());
    // A refused encode hands back no partial bytes.
    EXPECT_TRUE(r.Bytes.isEmpty());
  }
  // The encoder is whole again after a failure.
  EXPECT_TRUE(EncodeBitmap32(Gradient(8, 8), {EncodedFormat::Png, 5, false, 0}).Ok());
}

}  // namespace
}  // namespace idsnap
