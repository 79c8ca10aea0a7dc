/*
 * Turns a single-page TIFF by 90, 180 or 270 degrees clockwise and writes it anew in memory with
 * libtiff. TurnTiff first walks the raw directory chain to count the pages and list the first
 * directory's tags, and it refuses when there are several pages or tags the rewrite would lose.
 * Next the loader's own checks run; then libtiff decodes every strip or tile, and Place drops each
 * pixel into a turned buffer. A new directory is then written in the same byte order, sample
 * layout and compression, with CopyTags carrying the kept metadata. libtiff reads and writes
 * through the Memory callbacks, and the open options route its first error message into a caller's
 * QString.
 */
#include "imaging/tiff_turn.h"

#include <tiffio.h>

#include <QBuffer>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/exception.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::tiff_turn {

namespace {

// Pages counted before a refusal says "at least".
constexpr int kMostPages = 10000;

// ---------------------------------------------------------------------------
// The first directory's tag numbers, from the bytes.

struct Reader {
  const QByteArray& data;
  bool big;
  // U does no range check of its own: FirstDirectoryTags checks each offset against the data size
  // before it reads there.
  uint64_t U(qsizetype at, int bytes) const {
    const char* p = data.constData() + at;
    switch (bytes) {
      case 2:
        return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
      case 4:
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
      // Any width other than 2 or 4 reads eight bytes, which is the BigTIFF offset and count size.
      default:
        return big ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
    }
  }
};

// ---------------------------------------------------------------------------
// What the turn does with each tag of the first directory.

// Made anew by the writer from the pixels and their layout.
bool IsLayout(uint16_t tag) {
  // Built on the first call and shared afterwards; C++ guarantees one initialisation even across
  // threads.
  static const QSet<uint16_t> kLayout = {
      TIFFTAG_SUBFILETYPE,     TIFFTAG_IMAGEWIDTH,      TIFFTAG_IMAGELENGTH,     TIFFTAG_BITSPERSAMPLE,
      TIFFTAG_COMPRESSION,     TIFFTAG_PHOTOMETRIC,     TIFFTAG_FILLORDER,       TIFFTAG_STRIPOFFSETS,
      TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_ROWSPERSTRIP,    TIFFTAG_STRIPBYTECOUNTS, TIFFTAG_PLANARCONFIG,
      TIFFTAG_FREEOFFSETS,     TIFFTAG_FREEBYTECOUNTS,  TIFFTAG_PREDICTOR,       TIFFTAG_TILEWIDTH,
      TIFFTAG_TILELENGTH,      TIFFTAG_TILEOFFSETS,     TIFFTAG_TILEBYTECOUNTS,  TIFFTAG_EXTRASAMPLES,
      TIFFTAG_SAMPLEFORMAT,    TIFFTAG_JPEGTABLES,      TIFFTAG_GROUP3OPTIONS,   TIFFTAG_GROUP4OPTIONS,
      TIFFTAG_COLORMAP,        TIFFTAG_YCBCRSUBSAMPLING};
  return kLayout.contains(tag);
}

// Copied by value (see CopyTags).
const uint16_t kTextTags[] = {TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,     TIFFTAG_MODEL,
                              TIFFTAG_PAGENAME,     TIFFTAG_SOFTWARE,         TIFFTAG_DATETIME, TIFFTAG_ARTIST,
                              TIFFTAG_HOSTCOMPUTER, TIFFTAG_COPYRIGHT};
const uint16_t kBlobTags[] = {TIFFTAG_ICCPROFILE, TIFFTAG_XMLPACKET, TIFFTAG_RICHTIFFIPTC};
const uint16_t kShortTags[] = {TIFFTAG_RESOLUTIONUNIT, TIFFTAG_THRESHHOLDING, TIFFTAG_MINSAMPLEVALUE,
                               TIFFTAG_MAXSAMPLEVALUE, TIFFTAG_YCBCRPOSITIONING};
const uint16_t kFloatArrayTags[] = {TIFFTAG_WHITEPOINT, TIFFTAG_PRIMARYCHROMATICITIES, TIFFTAG_REFERENCEBLACKWHITE,
                                    TIFFTAG_YCBCRCOEFFICIENTS};

bool IsCarried(uint16_t tag) {
  const auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), tag) != std::end(list); };
  // The tags listed here or in the arrays above are written again by CopyTags, so HeldBeyond does
  // not report them as lost.
  return in(kTextTags) || in(kBlobTags) || in(kShortTags) || in(kFloatArrayTags) || tag == TIFFTAG_XRESOLUTION ||
         tag == TIFFTAG_YRESOLUTION || tag == TIFFTAG_XPOSITION || tag == TIFFTAG_YPOSITION ||
         tag == TIFFTAG_PAGENUMBER || tag == TIFFTAG_TRANSFERFUNCTION || tag == TIFFTAG_ORIENTATION ||
         tag == TIFFTAG_OSUBFILETYPE;
}

// What the file holds that the turn would drop, in the user's words: named
// kinds first, then the numbers of the other tags.
QStringList HeldBeyond(const QList<uint16_t>& tags) {
  // Each named kind is listed once. The other tags are collected without duplicates, sorted, and
  // at most eight numbers are shown followed by a closing phrase. For example, tags 50000, 40000
  // and 40000 give one phrase listing 40000 and 50000.
  QStringList named;
  QList<uint16_t> others;
  const auto name = [&](const QString& what) {
    if (!named.contains(what)) named << what;
  };
  for (const uint16_t tag : tags) {
    if (IsLayout(tag) || IsCarried(tag)) continue;
    switch (tag) {
      case TIFFTAG_EXIFIFD:
        name(QStringLiteral("сведения EXIF"));
        break;
      case TIFFTAG_GPSIFD:
        name(QStringLiteral("координаты GPS"));
        break;
      case TIFFTAG_SUBIFD:
        name(QStringLiteral("вложенные изображения"));
        break;
      case TIFFTAG_PHOTOSHOP:
      case TIFFTAG_IMAGESOURCEDATA:
        name(QStringLiteral("слои и данные Photoshop"));
        break;
      default:
        if (!others.contains(tag)) others << tag;
    }
  }
  if (!others.isEmpty()) {
    std::sort(others.begin(), others.end());
    QStringList numbers;
    for (qsizetype i = 0; i < others.size() && i < 8; ++i) numbers << QString::number(others[i]);
    if (others.size() > 8) numbers << QStringLiteral("и другие");
    named << (others.size() == 1 ? QStringLiteral("частный или неизвестный тег ")
                                 : QStringLiteral("частные или неизвестные теги ")) +
                 numbers.join(QStringLiteral(", "));
  }
  return named;
}

QString Pages(int count) {
  // Russian plural choice by the last two digits: 11 to 14 take the many-form, a last digit of 1
  // takes the singular, 2 to 4 the few-form, and the rest the many-form. For example, 21 gives the
  // singular, 12 the many-form and 103 the few-form. A count at kMostPages means counting was cut
  // off there, hence the prefix.
  const int n = count % 100, last = n % 10;
  const char* word = (n >= 11 && n <= 14)       ? "страниц"
                     : last == 1                ? "страница"
                     : (last >= 2 && last <= 4) ? "страницы"
                                                : "страниц";
  return (count >= kMostPages ? QStringLiteral("не менее %1 %2") : QStringLiteral("%1 %2"))
      .arg(count)
      .arg(QString::fromUtf8(word));
}

// ---------------------------------------------------------------------------
// libtiff over bytes in memory, its messages kept for the log.

struct Memory {
  // When in is set, the handle reads from that borrowed array; otherwise writes go to out. at is
  // the single cursor for either direction.
  const QByteArray* in = nullptr;  // reading
  QByteArray out;                  // writing
  uint64_t at = 0;
  const char* Data() const { return in ? in->constData() : out.constData(); }
  uint64_t Size() const { return uint64_t(in ? in->size() : out.size()); }
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<Memory*>(h);
  // Reading at or past the end gives 0 bytes, which libtiff takes as end of data; a short read
  // near the end returns only what is left.
  if (size < 0 || m->at >= m->Size()) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(size), m->Size() - m->at);
  std::memcpy(buf, m->Data() + m->at, size_t(n));
  m->at += n;
  return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<Memory*>(h);
  // A handle opened over the input array refuses to write.
  if (m->in || size < 0) return -1;
  try {
    const uint64_t end = m->at + uint64_t(size);
    // A write after a seek past the end grows out to cover it.
    if (end > uint64_t(m->out.size())) m->out.resize(qsizetype(end));
    std::memcpy(m->out.data() + m->at, buf, size_t(size));
    m->at = end;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return size;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = m->at;
  if (whence == SEEK_END) base = m->Size();
  // SEEK_SET and any other whence count from 0. The cursor may pass the end: reads there return
  // nothing, and writes grow the buffer.
  m->at = base + offset;
  return m->at;
}

// The Memory belongs to the caller, so closing releases nothing.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Memory*>(h)->Size(); }
// Mapping always fails, so libtiff goes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Only the first message is kept; later ones are formatted and dropped. vsnprintf cuts the text at
// 511 bytes.
int KeepError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* error = static_cast<QString*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  if (error->isEmpty())
    *error = QString::fromUtf8(module ? module : "libtiff") + QStringLiteral(": ") + QString::fromUtf8(text);
  return 1;
}

// Warnings are ignored so that they do not overwrite or add to the kept error.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// libtiff keeps pointers to both memory and error, so both must outlive the returned handle.
// TurnTiff declares each of them before its handle.
TiffPtr Open(Memory& memory, const char* mode, QString& error) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  // No single allocation above the largest picture at 16 bytes a pixel.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxBitmapPixels) * 16);
  TIFF* tif = TIFFClientOpenExt("turn", mode, &memory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return TiffPtr(tif);
}

// ---------------------------------------------------------------------------
// The pixels.

struct Layout {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
  int Planes() const { return planar == PLANARCONFIG_SEPARATE ? samples : 1; }
  // Bits of one pixel in one plane.
  uint64_t ElementBits() const { return uint64_t(bits) * (planar == PLANARCONFIG_SEPARATE ? 1 : samples); }
  // Rounded up to whole bytes. A 1-bit row 10 pixels wide takes 2 bytes; a contiguous 8-bit RGB
  // row 10 pixels wide takes 30.
  uint64_t RowBytes(uint32_t w) const { return (uint64_t(w) * ElementBits() + 7) / 8; }
};

// Where the turn puts the source pixel (x, y).
struct Placement {
  int degrees;
  uint32_t w, h;
  // On a 4 × 3 source turned by 90, the pixel (0, 0) goes to (2, 0), the top right of the 3-wide
  // output. Any degrees value other than 90 or 180 is treated as 270.
  void At(uint32_t x, uint32_t y, uint32_t& tx, uint32_t& ty) const {
    switch (degrees) {
      case 90:
        tx = h - 1 - y;
        ty = x;
        break;
      case 180:
        tx = w - 1 - x;
        ty = h - 1 - y;
        break;
      default:  // 270
        tx = y;
        ty = w - 1 - x;
        break;
    }
  }
};

// One decoded rectangle (a strip or a tile) of a plane put where the turn
// takes it. `rowBytes` is the rectangle's own row length.
void Place(const Layout& layout, const Placement& turn, const uint8_t* from, uint64_t rowBytes, uint32_t x0,
           uint32_t y0, uint32_t cols, uint32_t rows, uint8_t* plane, uint64_t outRowBytes) {
  const uint64_t bits = layout.ElementBits();
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = from + r * rowBytes;
    for (uint32_t c = 0; c < cols; ++c) {
      uint32_t tx, ty;
      turn.At(x0 + c, y0 + r, tx, ty);
      uint8_t* to = plane + uint64_t(ty) * outRowBytes;
      // Whole-byte elements are copied as they are. Sub-byte elements only reach this function
      // with one sample each, because TurnTiff's bitsFit refuses sub-byte contiguous pixels of
      // several samples.
      if (bits % 8 == 0) {
        const uint64_t bytes = bits / 8;
        std::memcpy(to + tx * bytes, row + c * bytes, size_t(bytes));
      } else {
        // 1, 2 or 4 bits a pixel, the first in the high bits of its byte.
        const uint64_t fromBit = uint64_t(c) * bits, toBit = uint64_t(tx) * bits;
        const unsigned mask = (1u << bits) - 1;
        // With 2 bits at column 3, fromBit is 6, and the shift of 8 − 2 − 6 = 0 takes the lowest
        // two bits of the byte.
        const unsigned value = (row[fromBit / 8] >> (8 - bits - fromBit % 8)) & mask;
        const unsigned shift = unsigned(8 - bits - toBit % 8);
        // Clears the target bits before setting them, which leaves the neighbouring pixels that
        // share the byte as they are.
        to[toBit / 8] = uint8_t((to[toBit / 8] & ~(mask << shift)) | (value << shift));
      }
    }
  }
}

// The compressions libtiff both reads and writes without a loss beyond the
// file's own (JPEG codes again at a high quality).
bool WritableCompression(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_JPEG:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
      // A listed compression still fails when this libtiff build lacks its codec, and that leads
      // to a refusal.
      return TIFFIsCODECConfigured(compression) != 0;
    default:
      return false;
  }
}

constexpr int kJpegQuality = 95;

// The first directory's tags that libtiff carries, from `in` to `out`; the
// resolutions and positions change places when the axes do.
void CopyTags(TIFF* in, TIFF* out, bool swap) {
  // The text pointers belong to libtiff's input handle; TIFFSetField stores its own copy in the
  // output.
  for (const uint16_t tag : kTextTags) {
    char* text = nullptr;
    if (TIFFGetField(in, tag, &text) && text) TIFFSetField(out, tag, text);
  }
  for (const uint16_t tag : kBlobTags) {
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(in, tag, &count, &data) && data) TIFFSetField(out, tag, count, data);
  }
  for (const uint16_t tag : kShortTags) {
    uint16_t value = 0;
    if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value);
  }
  for (const uint16_t tag : kFloatArrayTags) {
    float* values = nullptr;
    if (TIFFGetField(in, tag, &values) && values) TIFFSetField(out, tag, values);
  }
  // With swap, a source X resolution of 300 and Y resolution of 150 are written as 150 and 300.
  const auto copyPair = [&](uint16_t first, uint16_t second) {
    float a = 0, b = 0;
    const bool hasA = TIFFGetField(in, first, &a), hasB = TIFFGetField(in, second, &b);
    if (hasA) TIFFSetField(out, swap ? second : first, a);
    if (hasB) TIFFSetField(out, swap ? first : second, b);
  };
  copyPair(TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION);
  copyPair(TIFFTAG_XPOSITION, TIFFTAG_YPOSITION);
  uint16_t page = 0, pages = 0;
  if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &page, &pages)) TIFFSetField(out, TIFFTAG_PAGENUMBER, page, pages);
  uint32_t subfile = 0;
  if (TIFFGetField(in, TIFFTAG_SUBFILETYPE, &subfile)) TIFFSetField(out, TIFFTAG_SUBFILETYPE, subfile);
  uint16_t* r = nullptr;
  uint16_t* g = nullptr;
  uint16_t* b = nullptr;
  if (TIFFGetField(in, TIFFTAG_TRANSFERFUNCTION, &r, &g, &b) && r) TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, r, g, b);
  // The stored pixels are what the program shows and turns: the written
  // file says they stand upright.
  uint16_t orientation = 0;
  // Whatever orientation the source stated is dropped: only its presence decides whether the
  // top-left value is written.
  if (TIFFGetField(in, TIFFTAG_ORIENTATION, &orientation)) TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
}

// Used when libtiff reported nothing, or when a check gave no message.
Turned Fail(const QString& error) {
  Turned t;
  t.error = error.isEmpty() ? QStringLiteral("Cannot turn the TIFF picture") : error;
  return t;
}

Turned Refuse(TurnRefusal refusal, const QStringList& held, const QString& error) {
  Turned t;
  t.refusal = refusal;
  t.held = held;
  t.error = error;
  return t;
}

}  // namespace

// Classic TIFF ("II" or "MM", magic 42) stores 4-byte offsets, 2-byte entry counts and 12-byte
// entries. BigTIFF (magic 43, offset size 8 at byte 4) stores 8-byte offsets and counts and
// 20-byte entries. False comes only from a bad header or an unreadable first directory.
bool FirstDirectoryTags(const QByteArray& tiff, QList<uint16_t>& tags, int* pages) {
  tags.clear();
  if (pages) *pages = 0;
  if (tiff.size() < 8) return false;
  const bool bigEndian = tiff.startsWith("MM");
  if (!bigEndian && !tiff.startsWith("II")) return false;
  const Reader r{tiff, bigEndian};
  const uint64_t magic = r.U(2, 2);
  const uint64_t size = uint64_t(tiff.size());
  uint64_t ifd, entryBytes, countBytes;
  if (magic == 42) {
    ifd = r.U(4, 4);
    countBytes = 2;
    entryBytes = 12;
  } else if (magic == 43 && tiff.size() >= 16) {
    if (r.U(4, 2) != 8) return false;
    ifd = r.U(8, 8);
    countBytes = 8;
    entryBytes = 20;
  } else {
    return false;
  }
  const int offsetBytes = magic == 42 ? 4 : 8;
  // The directories in their chain, each seen once; a loop or a pointer out
  // of the data ends it.
  QSet<uint64_t> seen;
  for (int n = 0; ifd != 0 && n < kMostPages; ++n) {
    // A directory after the first that points out of the data or back into the chain ends the
    // count but keeps the pages already counted.
    if (ifd < 8 || ifd > size || size - ifd < countBytes || seen.contains(ifd)) return n > 0;
    seen.insert(ifd);
    const uint64_t count = r.U(qsizetype(ifd), int(countBytes));
    // The entries plus the next-directory offset must fit after the count. In classic TIFF, 10
    // entries need 10 × 12 + 4 = 124 bytes.
    if (count > 0xFFFF || count * entryBytes + uint64_t(offsetBytes) > size - ifd - countBytes) return n > 0;
    if (n == 0) {
      tags.reserve(qsizetype(count));
      for (uint64_t i = 0; i < count; ++i) tags << uint16_t(r.U(qsizetype(ifd + countBytes + i * entryBytes), 2));
    }
    if (pages) ++*pages;
    // Without a page count, only the first directory is read.
    if (!pages) return true;
    ifd = r.U(qsizetype(ifd + countBytes + count * entryBytes), offsetBytes);
  }
  return true;
}

// Empty for a single page or for bytes FirstDirectoryTags cannot read.
QStringList PagesHeld(const QByteArray& tiff) {
  QList<uint16_t> tags;
  int pages = 0;
  if (!FirstDirectoryTags(tiff, tags, &pages) || pages < 2) return {};
  return {Pages(pages)};
}

// The bytes are taken by value so they can be released before the output is written.
Turned TurnTiff(QByteArray tiff, int degreesCw) {
  if (degreesCw != 90 && degreesCw != 180 && degreesCw != 270) return Fail(QStringLiteral("Invalid angle"));
  // What the file holds is judged from its own bytes first: libtiff reads
  // every tag's value whole, and a crafted file has thousands.
  QList<uint16_t> tags;
  int pages = 0;
  if (!FirstDirectoryTags(tiff, tags, &pages)) {
    Turned t = Fail(QStringLiteral("Damaged TIFF directory"));
    t.failure = LoadFailure::NotAPicture;
    return t;
  }
  // Pages come first, so a multi-page file is refused for its pages even when it also holds
  // dropped tags.
  if (pages > 1) return Refuse(TurnRefusal::SeveralPictures, {Pages(pages)}, QStringLiteral("A TIFF of several pages"));
  if (const QStringList held = HeldBeyond(tags); !held.isEmpty())
    return Refuse(TurnRefusal::DataDropped, held, QStringLiteral("The TIFF holds tags the turn cannot carry"));
  // Then what its tags state, as the loader checks it, before libtiff
  // allocates for it.
  try {
    QBuffer stated;
    stated.setData(tiff);
    stated.open(QIODevice::ReadOnly);
    // Throws the loader's Exception; FailureOf turns it into the same LoadFailure the loader would
    // report.
    picture_files::CheckTiffDirectory(stated);
  } catch (const Exception& e) {
    Turned t = Fail(e.Message());
    t.failure = picture_files::FailureOf(e);
    return t;
  }
  QString error;
  Memory source;
  source.in = &tiff;
  // "r" opens for reading, and "m" keeps libtiff from trying to map the data.
  TiffPtr in = Open(source, "rm", error);
  if (!in) {
    Turned t = Fail(error);
    t.failure = LoadFailure::NotAPicture;
    return t;
  }

  Layout layout;
  // These defaults stand when the file omits the tags; the TIFFGetField calls below leave absent
  // values as they are.
  uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISBLACK, format = SAMPLEFORMAT_UINT;
  TIFFGetField(in.get(), TIFFTAG_IMAGEWIDTH, &layout.width);
  TIFFGetField(in.get(), TIFFTAG_IMAGELENGTH, &layout.height);
  TIFFGetFieldDefaulted(in.get(), TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(in.get(), TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(in.get(), TIFFTAG_PLANARCONFIG, &layout.planar);
  TIFFGetFieldDefaulted(in.get(), TIFFTAG_COMPRESSION, &compression);
  // The sample format and photometric tags are written to the output only when the source had
  // them.
  const bool hasFormat = TIFFGetField(in.get(), TIFFTAG_SAMPLEFORMAT, &format);
  const bool hasPhotometric = TIFFGetField(in.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  try {
    picture_files::CheckPictureSize(layout.width, layout.height);
    picture_files::CheckDescribes("tiff", layout.width, layout.height, tiff.size());
  } catch (const Exception& e) {
    Turned t = Fail(e.Message());
    t.failure = picture_files::FailureOf(e);
    return t;
  }
  // Whole-byte samples of 8 to 64 bits fit any layout. 1, 2 or 4 bits fit only when each plane
  // holds one sample, meaning separate planes or a single sample a pixel.
  const bool bitsFit =
      layout.bits == 8 || layout.bits == 16 || layout.bits == 32 || layout.bits == 64 ||
      ((layout.bits == 1 || layout.bits == 2 || layout.bits == 4) && layout.Planes() == layout.samples);
  const bool jpeg = compression == COMPRESSION_JPEG;
  // Sub-sampled colour is read back whole only through the JPEG codec.
  const bool ycbcr = photometric == PHOTOMETRIC_YCBCR;
  QStringList layoutHeld;
  // Each problem is listed, so a refusal names every reason at once.
  if (!bitsFit || layout.samples < 1 || (jpeg && layout.bits != 8))
    layoutHeld << QStringLiteral("%1 бит на канал").arg(layout.bits);
  if (!WritableCompression(compression))
    layoutHeld << (compression == COMPRESSION_OJPEG ? QStringLiteral("сжатие JPEG старого вида")
                                                    : QStringLiteral("сжатие %1").arg(compression));
  if (ycbcr && !jpeg) layoutHeld << QStringLiteral("цвет YCbCr без сжатия JPEG");
  if (!layoutHeld.isEmpty())
    return Refuse(TurnRefusal::KindNotWritten, layoutHeld, QStringLiteral("A TIFF layout the turn does not write"));
  // The JPEG codec then returns full RGB pixels rather than sub-sampled YCbCr blocks, so Place
  // sees whole pixels.
  if (jpeg && ycbcr) TIFFSetField(in.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);

  const bool swap = degreesCw != 180;
  // A 90 or 270 turn swaps the output's width and height.
  const uint32_t outW = swap ? layout.height : layout.width, outH = swap ? layout.width : layout.height;
  const Placement turn{degreesCw, layout.width, layout.height};
  const uint64_t outRowBytes = layout.RowBytes(outW);
  // Separate planes follow one another in turned, each planeBytes long.
  const uint64_t planeBytes = outRowBytes * outH;
  picture_files::DecodeShare share;
  std::vector<uint8_t> turned, piece;
  try {
    const int64_t pixels = int64_t(layout.width) * layout.height;
    if (pixels >= picture_files::kLargeDecodePixels) share.Hold(pixels);
    // Zero-filled because the sub-byte path in Place writes into existing bytes and leaves row
    // padding bits as they are.
    turned.assign(size_t(planeBytes * uint64_t(layout.Planes())), 0);
    const bool tiled = TIFFIsTiled(in.get());
    const uint64_t pieceBytes = tiled ? TIFFTileSize64(in.get()) : TIFFStripSize64(in.get());
    // A size of 0 means libtiff rejected the layout; error carries its message, if there was one.
    if (pieceBytes == 0) throw Exception(picture_files::kGraphicError, error);
    piece.resize(size_t(pieceBytes));
    if (tiled) {
      uint32_t tw = 0, th = 0;
      TIFFGetField(in.get(), TIFFTAG_TILEWIDTH, &tw);
      TIFFGetField(in.get(), TIFFTAG_TILELENGTH, &th);
      const uint64_t tileRowBytes = layout.RowBytes(tw);
      // Every row of a tile has to fit within the buffer sized for one tile.
      if (tw == 0 || th == 0 || tileRowBytes * th > pieceBytes) throw Exception(picture_files::kGraphicError, error);
      for (int plane = 0; plane < layout.Planes(); ++plane)
        for (uint32_t y = 0; y < layout.height; y += th)
          for (uint32_t x = 0; x < layout.width; x += tw) {
            const uint32_t tile = TIFFComputeTile(in.get(), x, y, 0, uint16_t(plane));
            if (TIFFReadEncodedTile(in.get(), tile, piece.data(), tmsize_t(pieceBytes)) < 0)
              throw Exception(picture_files::kGraphicError, error);
            // Edge tiles are clipped to the picture. With a width of 100 and tiles 64 wide, the
            // tile at x = 64 places 36 columns.
            Place(layout, turn, piece.data(), tileRowBytes, x, y, std::min(tw, layout.width - x),
                  std::min(th, layout.height - y), turned.data() + uint64_t(plane) * planeBytes, outRowBytes);
          }
    } else {
      uint32_t rowsPerStrip = layout.height;
      TIFFGetFieldDefaulted(in.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
      // A missing or oversized RowsPerStrip is reduced to the height. For example, 4294967295 on a
      // 600-row picture gives one strip of 600 rows.
      rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, layout.height);
      const uint64_t rowBytes = layout.RowBytes(layout.width);
      for (int plane = 0; plane < layout.Planes(); ++plane)
        for (uint32_t y = 0; y < layout.height; y += rowsPerStrip) {
          const uint32_t rows = std::min(rowsPerStrip, layout.height - y);
          // The last strip may be shorter, and only its own rows are decoded.
          if (rowBytes * rows > pieceBytes) throw Exception(picture_files::kGraphicError, error);
          const uint32_t strip = TIFFComputeStrip(in.get(), y, uint16_t(plane));
          if (TIFFReadEncodedStrip(in.get(), strip, piece.data(), tmsize_t(rowBytes * rows)) < 0)
            throw Exception(picture_files::kGraphicError, error);
          Place(layout, turn, piece.data(), rowBytes, 0, y, layout.width, rows,
                turned.data() + uint64_t(plane) * planeBytes, outRowBytes);
        }
    }
  } catch (const Exception& e) {
    Turned t = Fail(e.Message());
    t.failure = picture_files::FailureOf(e);
    return t;
  } catch (const std::bad_alloc&) {
    Turned t = Fail(QStringLiteral("Out of memory"));
    t.failure = LoadFailure::TooLarge;
    return t;
  }
  piece = {};
  // Every pixel and tag is read: the file's bytes give way to the written
  // ones, which in the same compression come to about the same size.
  const bool bigTiff = tiff.size() >= 4 && (tiff[2] == 43 || tiff[3] == 43);
  const qsizetype size = tiff.size();
  tiff = QByteArray();
  Memory target;
  // The output is reserved at about the input's size, plus 64 KiB for a directory that has grown.
  target.out.reserve(size + (64 << 10));
  // "b" and "l" keep the source's byte order, and "8" keeps BigTIFF.
  const char* mode = TIFFIsBigEndian(in.get()) ? (bigTiff ? "wb8" : "wb") : (bigTiff ? "wl8" : "wl");
  QString writeError;
  {
    TiffPtr out = Open(target, mode, writeError);
    if (!out) return Fail(writeError);
    TIFF* o = out.get();
    TIFFSetField(o, TIFFTAG_IMAGEWIDTH, outW);
    TIFFSetField(o, TIFFTAG_IMAGELENGTH, outH);
    TIFFSetField(o, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(o, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(o, TIFFTAG_PLANARCONFIG, layout.planar);
    if (hasFormat) TIFFSetField(o, TIFFTAG_SAMPLEFORMAT, format);
    if (hasPhotometric) TIFFSetField(o, TIFFTAG_PHOTOMETRIC, photometric);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    if (TIFFGetField(in.get(), TIFFTAG_FILLORDER, &fillOrder)) TIFFSetField(o, TIFFTAG_FILLORDER, fillOrder);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(in.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra)
      TIFFSetField(o, TIFFTAG_EXTRASAMPLES, extraCount, extra);
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (TIFFGetField(in.get(), TIFFTAG_COLORMAP, &red, &green, &blue) && red)
      TIFFSetField(o, TIFFTAG_COLORMAP, red, green, blue);
    // The compression is set before the predictor, fax options and JPEG pseudo-tags below, since
    // libtiff only accepts those once the codec is installed.
    TIFFSetField(o, TIFFTAG_COMPRESSION, compression);
    // Each codec's own tags exist only beside it.
    uint16_t predictor = 0;
    const bool predicts = compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
                          compression == COMPRESSION_DEFLATE || compression == COMPRESSION_LZMA ||
                          compression == COMPRESSION_ZSTD;
    if (predicts && TIFFGetField(in.get(), TIFFTAG_PREDICTOR, &predictor))
      TIFFSetField(o, TIFFTAG_PREDICTOR, predictor);
    uint32_t options = 0;
    if (compression == COMPRESSION_CCITTFAX3 && TIFFGetField(in.get(), TIFFTAG_GROUP3OPTIONS, &options))
      TIFFSetField(o, TIFFTAG_GROUP3OPTIONS, options);
    if (compression == COMPRESSION_CCITTFAX4 && TIFFGetField(in.get(), TIFFTAG_GROUP4OPTIONS, &options))
      TIFFSetField(o, TIFFTAG_GROUP4OPTIONS, options);
    if (jpeg) {
      // A pseudo-tag of the JPEG codec: it sets the encoder's quality and is not stored in the
      // file.
      TIFFSetField(o, TIFFTAG_JPEGQUALITY, kJpegQuality);
      if (ycbcr) {
        uint16_t h = 2, v = 2;
        TIFFGetFieldDefaulted(in.get(), TIFFTAG_YCBCRSUBSAMPLING, &h, &v);
        // Sub-sampling factors follow the axes. A 2 × 1 source becomes 1 × 2 after a 90 or 270
        // turn.
        TIFFSetField(o, TIFFTAG_YCBCRSUBSAMPLING, swap ? v : h, swap ? h : v);
        TIFFSetField(o, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      }
    }
    CopyTags(in.get(), o, swap);
    // libtiff picks the rows per strip for the output. The value is read back and clamped so that
    // the loop below never steps by 0 or past outH.
    TIFFSetField(o, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(o, 0));
    uint32_t rowsPerStrip = outH;
    TIFFGetField(o, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, outH);
    for (int plane = 0; plane < layout.Planes(); ++plane)
      for (uint32_t y = 0; y < outH; y += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, outH - y);
        uint8_t* at = turned.data() + uint64_t(plane) * planeBytes + uint64_t(y) * outRowBytes;
        // Each strip is taken from consecutive rows of its turned plane; the last strip may be
        // shorter.
        if (TIFFWriteEncodedStrip(o, TIFFComputeStrip(o, y, uint16_t(plane)), at, tmsize_t(outRowBytes * rows)) < 0)
          return Fail(writeError);
      }
    // The block closes the output handle before target.out is moved, so everything libtiff writes
    // on closing is in the bytes.
    if (!TIFFWriteDirectory(o)) return Fail(writeError);
  }
  // Errors reported only while the handle was closing are caught here.
  if (!writeError.isEmpty()) return Fail(writeError);
  Turned t;
  t.bytes = std::move(target.out);
  return t;
}

}  // namespace idsnap::tiff_turn
