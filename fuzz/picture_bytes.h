// Small picture files built byte by byte, for the seed corpus and the picture
// tests alike: the formats Qt cannot write, and JPEGs with an EXIF block.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <cstdint>
#include <functional>

namespace idsnap::picture_bytes {

// Appends integers little or big endian.
struct Bytes {
  QByteArray d;
  Bytes& U8(int v) {
    d.append(char(v & 0xFF));
    return *this;
  }
  Bytes& U16(int v) { return U8(v).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(int(v & 0xFFFF)).U16(int(v >> 16)); }
  Bytes& U16BE(int v) { return U8(v >> 8).U8(v); }
  Bytes& U32BE(uint32_t v) { return U16BE(int(v >> 16)).U16BE(int(v & 0xFFFF)); }
  Bytes& Str(const QByteArray& s) {
    d.append(s);
    return *this;
  }
  Bytes& Zeros(int n) {
    d.append(QByteArray(n, '\0'));
    return *this;
  }
  // Overwrites four bytes at offset, little endian.
  void SetU32(int offset, uint32_t v);
};

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
QImage Quadrants(int w, int h);

// The image in Qt's writer for format; empty when that writer fails.
QByteArray Encode(const QImage& image, const char* format, int quality = -1, bool progressive = false);

// The EXIF block as cameras write it, right after the start marker: the
// orientation and, when given, a thumbnail.
QByteArray JpegWithExif(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail = {});

// PackBits as Photoshop writes it: runs of three or more repeat.
QByteArray PackBits(const QByteArray& row);

// A Photoshop file of RGBA (with the transparency flag) or grey, 8 or 16
// bits, raw or RLE.
QByteArray Psd(const QImage& image, bool gray, int depth, bool rle);

// An 8-bit MONOCHROME2 DICOM file, explicit VR little endian.
QByteArray Dicom(int w, int h, const std::function<int(int, int)>& grey);

// A w × h DNG of a Bayer mosaic: left half bright, right half dark.
QByteArray Dng(int w, int h);

// An EMF of 100 × 50 pixels at 96 dpi: a red rectangle (10,10)-(90,40) on
// nothing, then moreRecords (whole EMF records) before the end.
QByteArray Emf(const QByteArray& moreRecords = {});

// A WMF of 100 × 50 units at 96 units per inch with the same red rectangle,
// then moreRecords before the end; placeable or bare.
QByteArray Wmf(bool placeable = true, const QByteArray& moreRecords = {});

// A GIF of one red 1 × 1 frame at (left, top) on a canvas (its logical
// screen) of canvasW × canvasH: 35 bytes.
QByteArray Gif(int canvasW, int canvasH, int left = 0, int top = 0);

// An animated WebP of one red 1 × 1 frame (lossless, from Qt's writer) on a
// canvas (its VP8X chunk) of canvasW × canvasH: about 90 bytes.
QByteArray AnimatedWebp(int canvasW, int canvasH);

// A DCX holding the PCX files as its pages.
QByteArray Dcx(const QList<QByteArray>& pages);

// An animated PNG of the frames (one size), each a full picture: Qt's PNG
// reader sees the first only.
QByteArray AnimatedPng(const QList<QImage>& frames);

// A 57-byte PNG of 1 × 1 whose second chunk (of the four-letter `type`, a
// text chunk by default) states 2 GB and holds 16 bytes before the file ends.
QByteArray PngStatingAHugeChunk(const QByteArray& type = "tEXt");

// A little-endian TIFF of 8 × 8 grey pixels whose first directory also
// holds `tags` private tags (60000 on), each stating `valueBytes` bytes of
// UNDEFINED data at the same place in the file: the file holds the value
// once, the tags state it `tags` times.
QByteArray TiffWithLargePrivateTags(int tags, int valueBytes);

}  // namespace idsnap::picture_bytes
