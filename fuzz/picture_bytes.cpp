/*
 * Builds small, byte-exact image files in memory for fuzzing and fixtures: TIFF and DNG, JPEG with
 * an EXIF block, PSD, DICOM, EMF, WMF, GIF, animated WebP, DCX, animated PNG, plus PNG and TIFF
 * files whose stated sizes run past the data they hold. Most builders append fields in order
 * through Bytes, whose U16/U32 calls write little-endian and whose BE variants write big-endian;
 * offsets that depend on later content are either computed ahead from fixed sizes or patched
 * afterwards with SetU32. The anonymous Tiff type gathers directory entries and lays out header,
 * directory, out-of-line values and strip only when Build is called. The WebP and PNG builders run
 * Qt's encoder through Encode and then lift chunks out of its output.
 */
#include "picture_bytes.h"

#include <QBuffer>
#include <QImageWriter>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace idsnap::picture_bytes {

namespace {

// A little-endian TIFF directory.
struct Tiff {
  // One directory entry; value holds the raw little-endian bytes of all count items, already sized
  // by the caller.
  struct Entry {
    int tag, type;
    uint32_t count;
    QByteArray value;
  };
  QList<Entry> entries;
  void Add(int tag, int type, uint32_t count, const QByteArray& value) { entries.append({tag, type, count, value}); }
  void Short(int tag, int v) { Add(tag, 3, 1, Bytes().U16(v).d); }
  void Long(int tag, uint32_t v) { Add(tag, 4, 1, Bytes().U32(v).d); }
  // Count includes the NUL, so "Idsnap" gives 7 bytes and lands out of line.
  void Ascii(int tag, const QByteArray& s) { Add(tag, 2, uint32_t(s.size() + 1), s + '\0'); }
  // Header, directory and out-of-line values; the strip goes last, its
  // offset written into the entry of stripOffsetTag.
  QByteArray Build(const QByteArray& strip, int stripOffsetTag) {
    // TIFF readers expect ascending tags, so callers may add entries in any order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    // Count field, 12 bytes per entry and the 4-byte next-directory link; Dng's 20 entries give
    // 246 bytes.
    const int dirSize = 2 + 12 * int(entries.size()) + 4;
    // Out-of-line values start right after the 8-byte header and the directory, at 254 for Dng.
    const int extra = 8 + dirSize;
    QByteArray outOfLine;
    Bytes dir;
    dir.U16(int(entries.size()));
    int stripEntry = -1;
    for (const auto& e : entries) {
      dir.U16(e.tag).U16(e.type).U32(e.count);
      // Records where this entry's 4-byte value field starts within dir, so Build can overwrite it
      // once the strip's position is known.
      if (e.tag == stripOffsetTag) stripEntry = int(dir.d.size());
      // Values of up to 4 bytes sit inline, left-justified and zero-padded.
      if (e.value.size() <= 4) {
        dir.Str(e.value).Zeros(4 - int(e.value.size()));
      } else {
        dir.U32(uint32_t(extra + outOfLine.size()));
        outOfLine.append(e.value);
        // Odd-length values are padded so every out-of-line value starts on an even offset.
        if (outOfLine.size() % 2) outOfLine.append('\0');
      }
    }
    dir.U32(0);
    Bytes file;
    file.Str("II").U16(42).U32(8).Str(dir.d).Str(outOfLine);
    // The directory follows the 8-byte header, so the field is at 8 + stripEntry; the file's
    // current size is where the appended strip begins.
    file.SetU32(8 + stripEntry, uint32_t(file.d.size()));
    return file.d + strip;
  }
};

}  // namespace

// Overwrites 4 bytes in place without growing d, so offset + 4 must already lie within it.
void Bytes::SetU32(int offset, uint32_t v) {
  const uint32_t le = qToLittleEndian(v);
  std::memcpy(d.data() + offset, &le, 4);
}

// Top-left red, top-right green, bottom-left blue, bottom-right white; with odd sizes the middle
// row and column go to the lower and right halves, as h = 5 puts rows 0–1 on top and 2–4 below.
QImage Quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite));
  return image;
}

// Returns an empty array if the writer fails, so callers get no partial output.
QByteArray Encode(const QImage& image, const char* format, int quality, bool progressive) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(image)) return {};
  buffer.close();
  return out;
}

// The TIFF offsets below count from the "II" header; IFD0 holds one inline SHORT (orientation) and
// ends at 8 + 2 + 12 + 4 = 26, which is why IFD1 starts there.
QByteArray JpegWithExif(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail) {
  Bytes tiff;
  tiff.Str(QByteArray("II\x2A\x00\x08\x00\x00\x00", 8));
  tiff.U16(1).U16(0x0112).U16(3).U32(1).U16(orientation).U16(0);  // IFD0 at 8: one entry
  if (thumbnail.isEmpty()) {
    tiff.U32(0);
  } else {
    tiff.U32(26).U16(2);  // IFD1 at 26: offset and length of the thumbnail behind it
    // IFD1 ends at 26 + 2 + 24 + 4 = 56, so the thumbnail appended after its next-link begins at
    // offset 56.
    tiff.U16(0x0201).U16(4).U32(1).U32(56);
    tiff.U16(0x0202).U16(4).U32(1).U32(uint32_t(thumbnail.size()));
    tiff.U32(0).Str(thumbnail);
  }
  // The APP1 length counts its own 2 bytes, the 6-byte "Exif\0\0" and the TIFF data, but not the
  // FF E1 marker.
  const int length = 2 + 6 + int(tiff.d.size());
  Bytes app1;
  app1.Str("\xFF\xE1").U16BE(length).Str(QByteArray("Exif\0\0", 6)).Str(tiff.d);
  // The segment goes right after the 2-byte SOI, ahead of all other segments.
  return jpeg.left(2) + app1.d + jpeg.mid(2);
}

// Runs of 3 to 128 equal bytes become a header of 1 − run and the byte; everything else goes in
// literal blocks of up to 128 bytes headed by n − 1, each ending just before the next 3-run.
// "AAAB" gives FE 'A' 00 'B'; an empty row gives empty output.
QByteArray PackBits(const QByteArray& row) {
  QByteArray out;
  int i = 0;
  while (i < row.size()) {
    int run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.append(char(1 - run)).append(row[i]);
      i += run;
      continue;
    }
    const int start = i;
    int n = 0;
    while (i < row.size() && n < 128) {
      if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
      ++i;
      ++n;
    }
    out.append(char(n - 1)).append(row.mid(start, n));
  }
  return out;
}

// Header fields in order: signature, version, 6 reserved bytes, channels, height, width, depth and
// colour mode (1 greyscale, 3 RGB).
QByteArray Psd(const QImage& image, bool gray, int depth, bool rle) {
  const int w = image.width(), h = image.height();
  const int channels = gray ? 1 : 4;
  Bytes b;
  b.Str("8BPS").U16BE(1).Zeros(6).U16BE(channels).U32BE(h).U32BE(w).U16BE(depth).U16BE(gray ? 1 : 3);
  // Empty colour-mode data and image-resource sections.
  b.U32BE(0).U32BE(0);
  if (gray)
    b.U32BE(0);
  else
    b.U32BE(6).U32BE(2).U16BE(0xFFFF);  // layer count −1: extra channel is transparency
  // Compression 1 is PackBits RLE, 0 raw.
  b.U16BE(rle ? 1 : 0);
  QList<QByteArray> rows;
  for (int c = 0; c < channels; ++c)
    for (int y = 0; y < h; ++y) {
      QByteArray row;
      for (int x = 0; x < w; ++x) {
        const QRgb p = image.pixel(x, y);
        // Channels are written as whole planes in R, G, B, A order; greyscale takes only the red
        // value.
        const int v = gray ? qRed(p) : (c == 0 ? qRed(p) : c == 1 ? qGreen(p) : c == 2 ? qBlue(p) : qAlpha(p));
        row.append(char(v));
        if (depth == 16) row.append(char(0x5A));  // low byte, dropped
      }
      // Each row is packed on its own, since PSD stores a byte count per row.
      rows.append(rle ? PackBits(row) : row);
    }
  // The table of all channels × height row lengths comes before any row data.
  if (rle)
    for (const auto& r : rows) b.U16BE(int(r.size()));
  for (const auto& r : rows) b.Str(r);
  return b.d;
}

// A 128-byte zero preamble and "DICM", then explicit-VR little-endian elements: OB values take 2
// reserved bytes and a 32-bit length, every other VR a 16-bit length.
QByteArray Dicom(int w, int h, const std::function<int(int, int)>& grey) {
  auto element = [](Bytes& b, int group, int elem, const char* vr, const QByteArray& value) {
    b.U16(group).U16(elem).Str(QByteArray(vr, 2));
    if (QByteArray(vr) == "OB")
      b.U16(0).U32(uint32_t(value.size()));
    else
      b.U16(int(value.size()));
    b.Str(value);
  };
  auto us = [](int v) { return Bytes().U16(v).d; };
  Bytes meta;
  // The 19-character UID is padded with its NUL to 20 bytes, as DICOM values must have even
  // length.
  element(meta, 0x0002, 0x0010, "UI", QByteArray("1.2.840.10008.1.2.1", 20));
  Bytes b;
  b.Zeros(128).Str("DICM");
  // The group length covers only the meta elements, so meta is built first to measure it.
  element(b, 0x0002, 0x0000, "UL", Bytes().U32(uint32_t(meta.d.size())).d);
  b.Str(meta.d);
  element(b, 0x0028, 0x0002, "US", us(1));
  // The trailing space pads the code string to an even length.
  element(b, 0x0028, 0x0004, "CS", "MONOCHROME2 ");
  element(b, 0x0028, 0x0010, "US", us(h));
  element(b, 0x0028, 0x0011, "US", us(w));
  element(b, 0x0028, 0x0100, "US", us(8));
  element(b, 0x0028, 0x0101, "US", us(8));
  element(b, 0x0028, 0x0102, "US", us(7));
  element(b, 0x0028, 0x0103, "US", us(0));
  QByteArray pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.append(char(grey(x, y)));
  if (pixels.size() % 2) pixels.append('\0');
  element(b, 0x7FE0, 0x0010, "OB", pixels);
  return b.d;
}

// A 2 × 2 CFA raw with 16-bit samples: 3000 in the left half and 300 in the right, on a white
// level of 4095; for w = 4, columns 0–1 get 3000 and 2–3 get 300.
QByteArray Dng(int w, int h) {
  Bytes strip;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) strip.U16(x < w / 2 ? 3000 : 300);
  Tiff t;
  t.Long(254, 0);
  t.Long(256, w);
  t.Long(257, h);
  t.Short(258, 16);
  t.Short(259, 1);
  t.Short(262, 32803);
  t.Ascii(271, "Idsnap");
  t.Ascii(272, "Fixture");
  // Placeholder; Build overwrites it with the strip's file offset.
  t.Long(273, 0);
  t.Short(277, 1);
  t.Long(278, h);
  t.Long(279, uint32_t(strip.d.size()));
  t.Short(284, 1);
  t.Add(33421, 3, 2, Bytes().U16(2).U16(2).d);
  t.Add(33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4));
  t.Add(50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4));
  t.Ascii(50708, "Idsnap Fixture");
  t.Long(50717, 4095);
  Bytes matrix;
  // Nine SRATIONALs where i % 4 == 0 hits indices 0, 4 and 8, giving an identity matrix of 1/1 and
  // 0/1.
  for (int i = 0; i < 9; ++i) matrix.U32(i % 4 == 0 ? 1 : 0).U32(1);
  t.Add(50721, 10, 9, matrix.d);
  Bytes neutral;
  for (int i = 0; i < 3; ++i) neutral.U32(1).U32(1);
  t.Add(50728, 5, 3, neutral.d);
  t.Short(50778, 21);
  return t.Build(strip.d, 273);
}

QByteArray Emf(const QByteArray& moreRecords) {
  Bytes r;
  r.U32(39).U32(24).U32(1).U32(0).U32(0x000000FF).U32(0);  // CREATEBRUSHINDIRECT, red COLORREF
  r.U32(37).U32(12).U32(1);                                // SELECTOBJECT
  r.U32(43).U32(24).U32(10).U32(10).U32(90).U32(40);       // RECTANGLE
  r.Str(moreRecords);
  r.U32(14).U32(20).U32(0).U32(16).U32(20);  // EOF
  int records = 1;                           // the header
  // Walks the records by the size at offset 4 of each, stepping at least 8 so a zero size cannot
  // stall; with no extra records this counts 4 plus the header, 5 in all.
  for (qsizetype at = 0; at + 8 <= r.d.size(); ++records)
    at += qMax<qsizetype>(8, qFromLittleEndian<uint32_t>(r.d.constData() + at + 4));
  Bytes h;
  h.U32(1).U32(88);
  h.U32(0).U32(0).U32(99).U32(49);      // bounds, device units
  h.U32(0).U32(0).U32(2645).U32(1322);  // frame, 0.01 mm
  // The " EMF" signature and version 0x10000.
  h.U32(0x464D4520).U32(0x10000);
  // Total bytes include the 88-byte header; 2 handles are declared.
  h.U32(uint32_t(88 + r.d.size())).U32(uint32_t(records)).U16(2).U16(0);
  h.U32(0).U32(0).U32(0);
  h.U32(1920).U32(1080).U32(508).U32(286);  // 96 dpi device
  return h.d + r.d;
}

QByteArray Wmf(bool placeable, const QByteArray& moreRecords) {
  Bytes rec;
  // WMF record sizes count 16-bit words: a 5-word record is 4 size bytes, the function and two
  // parameters.
  rec.U32(5).U16(0x020B).U16(0).U16(0);     // SETWINDOWORG y, x
  rec.U32(5).U16(0x020C).U16(50).U16(100);  // SETWINDOWEXT y, x
  rec.U32(7).U16(0x02FC).U16(0).U32(0x000000FF).U16(0);
  rec.U32(4).U16(0x012D).U16(0);
  rec.U32(7).U16(0x041B).U16(40).U16(90).U16(10).U16(10);  // RECTANGLE bottom, right, top, left
  rec.Str(moreRecords);
  // The 3-word end-of-file record.
  rec.U32(3).U16(0);
  Bytes meta;
  // File size is in words: 9 header words plus the record bytes halved, so rec must have even
  // length.
  meta.U16(1).U16(9).U16(0x0300).U32(uint32_t(9 + rec.d.size() / 2)).U16(1).U32(7).U16(0);
  if (!placeable) return meta.d + rec.d;
  Bytes place;
  // Placeable key, handle, bounds 0,0–100,50, 96 units per inch and reserved word.
  place.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(100).U16(50).U16(96).U32(0);
  uint16_t checksum = 0;
  // The checksum XORs the ten 16-bit words before it.
  for (int i = 0; i < 20; i += 2) checksum ^= qFromLittleEndian<uint16_t>(place.d.constData() + i);
  place.U16(checksum);
  return place.d + meta.d + rec.d;
}

QByteArray Gif(int canvasW, int canvasH, int left, int top) {
  Bytes b;
  // Packed field 0x80 sets the global-table flag with a size field of 0, meaning 2 entries.
  b.Str("GIF89a").U16(canvasW).U16(canvasH).U8(0x80).U8(0).U8(0);  // a global table of two colours
  b.U8(0xFF).U8(0).U8(0).U8(0).U8(0).U8(0);
  // A 1 × 1 image placed at (left, top) on the canvas, with no local table.
  b.U8(0x2C).U16(left).U16(top).U16(1).U16(1).U8(0);
  // LZW of 2-bit codes at 3 bits: clear (4), colour 0, end (5).
  b.U8(2).U8(2).U8(0x44).U8(0x01).U8(0).U8(0x3B);
  return b.d;
}

QByteArray AnimatedWebp(int canvasW, int canvasH) {
  QImage red(1, 1, QImage::Format_RGB32);
  red.fill(kRed);
  // Quality 100 with Qt's WebP writer; the RIFF chunks are scanned from byte 12, past "RIFF", size
  // and "WEBP".
  const QByteArray still = Encode(red, "webp", 100);
  // The still picture's bitstream chunk, header and padding included.
  QByteArray bitstream;
  for (qsizetype at = 12; at + 8 <= still.size();) {
    const qsizetype size = qFromLittleEndian<quint32>(still.constData() + at + 4);
    // Odd-sized chunks carry one padding byte, included so the step to the next chunk stays
    // aligned; if no VP8L or VP8 chunk is found, bitstream stays empty.
    const QByteArray chunk = still.mid(at, 8 + size + (size & 1));
    if (chunk.startsWith("VP8L") || chunk.startsWith("VP8 ")) {
      bitstream = chunk;
      break;
    }
    at += chunk.size();
  }
  // Writes a 24-bit little-endian value, the width of ANMF and VP8X fields.
  const auto u24 = [](Bytes& b, int v) -> Bytes& { return b.U8(v).U8(v >> 8).U8(v >> 16); };
  Bytes frame;  // at (0, 0), 1 × 1, for 100 ms
  // ANMF payload: x/2, y/2, width − 1, height − 1, duration, then a flags byte.
  u24(u24(u24(u24(u24(frame, 0), 0), 0), 0), 100).U8(0).Str(bitstream);
  Bytes body;
  body.Str("WEBP").Str("VP8X").U32(10).U8(0x02).Zeros(3);  // animated
  u24(u24(body, canvasW - 1), canvasH - 1);
  // Background colour 0 and loop count 0.
  body.Str("ANIM").U32(6).U32(0).U16(0);
  body.Str("ANMF").U32(uint32_t(frame.d.size())).Str(frame.d);
  if (frame.d.size() & 1) body.U8(0);
  // The RIFF size counts everything after itself, "WEBP" included.
  return Bytes().Str("RIFF").U32(uint32_t(body.d.size())).Str(body.d).d;
}

QByteArray Dcx(const QList<QByteArray>& pages) {
  Bytes b;
  b.U32(0x3ADE68B1);
  // The first page follows the magic and the zero-terminated offset table; two pages start at 4 +
  // 12 = 16.
  uint32_t at = 4 + 4 * uint32_t(pages.size() + 1);
  for (const QByteArray& page : pages) {
    b.U32(at);
    at += uint32_t(page.size());
  }
  b.U32(0);
  for (const QByteArray& page : pages) b.Str(page);
  return b.d;
}

namespace {

uint32_t Crc32(const QByteArray& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= uint8_t(c);
    // Reflected CRC-32 as used by PNG; 0u − (crc & 1) is all ones when the low bit is set,
    // applying the polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

void PngChunk(Bytes& out, const QByteArray& type, const QByteArray& data) {
  // The length counts data only, while the CRC covers type and data.
  out.U32BE(uint32_t(data.size()));
  out.Str(type + data);
  out.U32BE(Crc32(type + data));
}

// The IHDR data and the joined IDAT data of a PNG from Qt's writer.
std::pair<QByteArray, QByteArray> PngParts(const QByteArray& png) {
  QByteArray header, image;
  // Starts past the 8-byte signature; each chunk adds 12 bytes of length, type and CRC around its
  // data, and split IDATs are joined.
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype length = qFromBigEndian<uint32_t>(png.constData() + at);
    const QByteArray type = png.mid(at + 4, 4);
    if (type == "IHDR") header = png.mid(at + 8, length);
    if (type == "IDAT") image += png.mid(at + 8, length);
    at += 12 + length;
  }
  return {header, image};
}

}  // namespace

QByteArray AnimatedPng(const QList<QImage>& frames) {
  Bytes out;
  out.Str("\x89PNG\r\n\x1a\n");
  // The canvas takes the first frame's size; with no frames value(0) yields a null image.
  const QSize size = frames.value(0).size();
  uint32_t sequence = 0;
  for (qsizetype i = 0; i < frames.size(); ++i) {
    const auto [header, image] = PngParts(Encode(frames[i].convertToFormat(QImage::Format_ARGB32), "png"));
    if (i == 0) {
      PngChunk(out, "IHDR", header);
      // Frame count, then 0 plays, meaning loop forever.
      PngChunk(out, "acTL", Bytes().U32BE(uint32_t(frames.size())).U32BE(0).d);
    }
    // Every frame covers the canvas for a tenth of a second.
    PngChunk(out, "fcTL",
             Bytes()
                 .U32BE(sequence++)
                 .U32BE(size.width())
                 .U32BE(size.height())
                 .U32BE(0)
                 .U32BE(0)
                 .U16BE(1)
                 .U16BE(10)
                 .U8(0)
                 .U8(0)
                 .d);
    // The first frame's data goes in IDAT, making it the default image too; later frames go in
    // fdAT prefixed by their sequence number.
    if (i == 0)
      PngChunk(out, "IDAT", image);
    else
      PngChunk(out, "fdAT", Bytes().U32BE(sequence++).d + image);
  }
  PngChunk(out, "IEND", {});
  return out.d;
}

QByteArray PngStatingAHugeChunk(const QByteArray& type) {
  Bytes out;
  out.Str("\x89PNG\r\n\x1a\n");
  // 1 × 1 greyscale at 8 bits, no interlace.
  PngChunk(out, "IHDR", Bytes().U32BE(1).U32BE(1).U8(8).U8(0).U8(0).U8(0).U8(0).d);
  // Stated 2 GB, holding 16 bytes and no CRC: the file ends there.
  out.U32BE(0x7FFFFFF0u);
  out.Str(type + QByteArray("Comment\0cut here", 16));
  return out.d;
}

QByteArray TiffWithLargePrivateTags(int tags, int valueBytes) {
  // Header, the directory, then the 8 × 8 grey pixels and the one value all
  // private tags point at.
  const int entries = 9 + tags;
  // With tags = 1: 10 entries put the pixels at 8 + 2 + 120 + 4 = 134 and the shared value at 198.
  const uint32_t pixels = 8 + 2 + 12 * uint32_t(entries) + 4, value = pixels + 64;
  Bytes b;
  b.Str("II").U16(42).U32(8).U16(entries);
  const auto entry = [&](int tag, int type, uint32_t count, uint32_t field) {
    b.U16(tag).U16(type).U32(count).U32(field);
  };
  entry(256, 3, 1, 8);                                                              // width
  entry(257, 3, 1, 8);                                                              // height
  entry(258, 3, 1, 8);                                                              // bits per sample
  entry(259, 3, 1, 1);                                                              // no compression
  entry(262, 3, 1, 1);                                                              // black is zero
  entry(273, 4, 1, pixels);                                                         // the strip
  entry(277, 3, 1, 1);                                                              // one sample
  entry(278, 3, 1, 8);                                                              // rows per strip
  entry(279, 4, 1, 64);                                                             // strip bytes
  // Every private tag points at the same single block of valueBytes bytes.
  for (int i = 0; i < tags; ++i) entry(60000 + i, 7, uint32_t(valueBytes), value);  // UNDEFINED bytes
  b.U32(0);                                                                         // no next directory
  // A ramp from 0 to 252 in steps of 4, always within one byte.
  for (int i = 0; i < 64; ++i) b.U8(i * 4);
  b.d.append(QByteArray(valueBytes, '\x5A'));
  return b.d;
}

}  // namespace idsnap::picture_bytes
