/*
 * Checks that PictureExtraOf sorts a file's bytes into holding nothing beyond its first picture,
 * holding more pictures, or holding other data after it. Samples come from one small image and its
 * mirror, encoded by Qt, GraphicsMagick, a video encoder and TIFF helpers. They are then joined,
 * padded, cut short or given a repeated frame, and one table-driven loop compares each result with
 * the expected kind.
 */
#include "imaging/picture_parts.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include "foundation/bitmap32.h"
#include "imaging/picture_files_internal.h"
#include "test_support.h"
#include "video_bytes.h"

namespace idsnap::picture_files {
namespace {

using picture_bytes::Encode;

// A GIF of GraphicsMagick's with its picture twice, as an animation holds
// its frames: the blocks after the colour table, again before the trailer.
QByteArray TwoFrameGif(const QByteArray& gif) {
  // Offset 10 is the packed flags byte of the GIF logical screen descriptor: bit 0x80 marks a
  // global colour table, and the low three bits give its size.
  const uint8_t flags = uint8_t(gif[10]);
  // The 6-byte header plus the 7-byte screen descriptor make 13; the table holds 2^(n+1)
  // three-byte entries, so flags ending in 7 give 13 + 3 * 256 = 781.
  const qsizetype blocks = 13 + ((flags & 0x80) ? 3 * (qsizetype(2) << (flags & 7)) : 0);
  // The frame runs from just after the colour table up to, but not including, the final trailer
  // byte.
  const QByteArray frame = gif.mid(blocks, gif.size() - 1 - blocks);
  // The trailer is dropped, the frame copy is appended, and the trailer is put back so the file
  // still ends properly.
  return gif.left(gif.size() - 1) + frame + ";";
}

// An animated WebP with its one frame twice: the frame chunk comes last.
QByteArray TwoFrameWebp(const QByteArray& webp) {
  // Everything from the first ANMF chunk to the end is one frame chunk, because that chunk comes
  // last.
  QByteArray twice = webp + webp.mid(webp.indexOf("ANMF"));
  // The RIFF size field at offset 4 counts the bytes after the first eight, so it must grow with
  // the file: 140 bytes in all gives 132.
  qToLittleEndian<quint32>(quint32(twice.size() - 8), twice.data() + 4);
  return twice;
}

// Every kind the browser lists (or a turn may meet under its name) is read
// for what it holds besides its first picture from its own bytes, whatever
// a reader would report.
TEST(PicturePartsTest, WhatAFileHoldsBesidesItsPictureIsReadFromItsBytes) {
  const QImage image = picture_bytes::Quadrants(24, 16);
  const QImage other = image.mirrored();
  const QByteArray jpeg = Encode(image, "jpeg"), png = Encode(image, "png"), bmp = Encode(image, "bmp");
  const QByteArray pgm = Encode(image, "pgm"), pbm = Encode(image.convertToFormat(QImage::Format_Mono), "pbm");
  const QByteArray ppm = Encode(image, "ppm"), ico = Encode(image, "ico");
  const QByteArray gif = EncodeWithMagick(Bitmap32(image), "GIF", -1);
  const QByteArray pcx = EncodeWithMagick(Bitmap32(image), "PCX", -1);
  const QByteArray clip = video_bytes::Encode({image, other}, "mp4", "mpeg4");
  const QByteArray tiff = test::TiffOfPages({image});
  const QByteArray tiffPages = test::TiffOfPages({image, other});
  // Text samples, as other writers make them; a comment among them.
  const QByteArray asciiPgm = "P2\n# two by one\n2 1\n255\n0 255\n";
  const QByteArray asciiPbm = "P1\n3 2\n010\n1 0 1\n";
  // An empty encoding would make its case meaningless, so every sample must be non-empty before
  // the table is checked.
  for (const QByteArray& made : {jpeg, png, bmp, pgm, pbm, ppm, ico, gif, pcx, clip, tiff, tiffPages})
    ASSERT_FALSE(made.isEmpty());
  const QByteArray trailer = "camera notes";
  // Zero or 0xFF padding, a truncated tail and an EXIF thumbnail all count as None; only a real
  // second picture or foreign bytes change the answer.
  const struct {
    const char* what;
    QByteArray bytes;
    PictureExtra extra;
  } cases[] = {
      {"jpeg", jpeg, PictureExtra::None},
      {"jpeg, zero fill", jpeg + QByteArray(2048, '\0'), PictureExtra::None},
      {"jpeg, 0xFF fill", jpeg + QByteArray(64, '\xFF'), PictureExtra::None},
      {"progressive jpeg", Encode(image, "jpeg", 90, true), PictureExtra::None},
      {"jpeg with EXIF thumbnail", picture_bytes::JpegWithExif(jpeg, 6, Encode(other, "jpeg")), PictureExtra::None},
      {"jpeg cut short", jpeg.left(jpeg.size() - 40), PictureExtra::None},
      {"two jpegs", jpeg + Encode(other, "jpeg"), PictureExtra::DataAfter},
      {"jpeg and a clip", jpeg + clip, PictureExtra::DataAfter},
      {"jpeg and text", jpeg + trailer, PictureExtra::DataAfter},
      {"png", png, PictureExtra::None},
      {"png and text", png + trailer, PictureExtra::DataAfter},
      {"animated png", picture_bytes::AnimatedPng({image, other}), PictureExtra::MorePictures},
      {"gif", gif, PictureExtra::None},
      {"gif of two frames", TwoFrameGif(gif), PictureExtra::MorePictures},
      {"gif and text", gif + trailer, PictureExtra::DataAfter},
      {"tiff", tiff, PictureExtra::None},
      {"tiff of two pages", tiffPages, PictureExtra::MorePictures},
      {"bmp", bmp, PictureExtra::None},
      {"bmp and text", bmp + trailer, PictureExtra::DataAfter},
      {"pcx", pcx, PictureExtra::None},
      {"pcx and text", pcx + trailer, PictureExtra::DataAfter},
      {"icon", ico, PictureExtra::None},
      {"pgm and a newline", pgm + "\n", PictureExtra::None},
      {"two pgms", pgm + Encode(other, "pgm"), PictureExtra::MorePictures},
      {"pgm and text", pgm + trailer, PictureExtra::DataAfter},
      {"two pbms", pbm + pbm, PictureExtra::MorePictures},
      {"two ppms", ppm + ppm, PictureExtra::MorePictures},
      {"text pgm", asciiPgm, PictureExtra::None},
      {"two text pgms", asciiPgm + asciiPgm, PictureExtra::MorePictures},
      {"text pbm and a raw one", asciiPbm + pbm, PictureExtra::MorePictures},
      {"text pbm", asciiPbm, PictureExtra::None},
      {"webp of one frame", picture_bytes::AnimatedWebp(2, 1), PictureExtra::None},
      {"webp of two frames", TwoFrameWebp(picture_bytes::AnimatedWebp(2, 1)), PictureExtra::MorePictures},
      {"webp and text", Encode(image, "webp") + trailer, PictureExtra::DataAfter},
  };
  // EXPECT rather than ASSERT lets every case run, and the case name is printed on failure.
  for (const auto& c : cases) EXPECT_EQ(PictureExtraOf(c.bytes), c.extra) << c.what;
}

}  // namespace
}  // namespace idsnap::picture_files
