// Codecs behind the picture loader and saver, one source file each. A decoder
// that does not recognise its input returns an empty bitmap (the loader then
// says "Invalid image format"); one that recognises it but cannot decode it
// throws idsnap::Exception with the reason.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "foundation/bitmap32.h"
#include "foundation/exception.h"
#include "imaging/metafile/metafile_render.h"
#include "imaging/picture_files.h"

namespace idsnap::picture_files {

// The class of the exceptions for a picture or file above the caps: the
// loader tells the user it is too large rather than damaged.
inline const QString kTooLargeError = QStringLiteral("ETooLarge");
// The class of the exceptions for a video in a container the loader does
// not read (MP4, MOV): the user is told which videos open.
inline const QString kUnreadVideoError = QStringLiteral("EVideoNotRead");
// The class of the exceptions for a damaged or unreadable picture.
inline const QString kGraphicError = QStringLiteral("EInvalidGraphic");

// Throws when a declared picture size is empty or above kMaxBitmapPixels.
void CheckPictureSize(int64_t width, int64_t height);
// A Format_ARGB32 bitmap of the size without clearing it (the decoder fills
// every pixel). Throws on a refused size.
Bitmap32 UninitialisedBitmap(int width, int height);
// Opens a file for reading only when it is a regular file, links followed:
// a pipe, device or folder could block the reader for ever. The open itself
// never blocks, should a pipe take the name's place after the check. False
// with `error` (the system's words, for the log) otherwise.
bool OpenRegularFile(QFile& file, const QString& fileName, QString* error = nullptr);
// Reads a whole regular file, capped. Throws.
QByteArray ReadWholeFile(const QString& fileName);
// The first kFileHeadBytes of a file (fewer when it is shorter): enough for
// every signature the loader knows. Throws.
inline constexpr int kFileHeadBytes = 512;
QByteArray ReadFileHead(const QString& fileName);

bool IsJpeg(const QByteArray& data);

// What the loader checks before a Qt reader sees the bytes: the canvas
// DeclaredCanvasOf reads, against the picture cap and what the data can
// describe. Throws.
void CheckDeclaredCanvas(const QByteArray& data);
// A PNG holds a chunk of the type (four letters) before its image data.
bool PngHasChunkBeforeImage(const QByteArray& data, const char* type);
// The kind of failure the user is told of for one of the loader's exceptions.
LoadFailure FailureOf(const Exception& e);

// Refuses (throws) a declared size above the picture cap or above what
// `bytes` of the format (a lower-case name: "png", "pcx", "jp2", "raw") can
// describe in its densest form, before anything is allocated for it.
void CheckDescribes(const QByteArray& format, int64_t width, int64_t height, int64_t bytes);

// Pictures cut short are refused (throw) rather than filled out: a BMP must
// hold every row (or reach the end code of its run-length data), a PCX at
// `at` (a DCX page) must decode to every byte of its rows. Anything else
// is left to the decoder.
void CheckBmpComplete(const QByteArray& data);
void CheckPcxComplete(const QByteArray& data, qsizetype at);

// A PNG whose chunks do not each lie within the data is refused (throws)
// before the PNG library sees it: it allocates and clears whatever length a
// chunk states. Other data pass.
void CheckPngChunks(const QByteArray& data);
// The first directory of a TIFF (classic or big), read from `device` with
// seeks: refused (throws) when its entries do not fit in the device, when it
// states more entries than any picture needs, or when its values together
// state more bytes than the device holds. libtiff reads every tag's values
// whole and sorts its fields again for each unknown tag, so a small file of
// many large private tags would cost gigabytes and minutes. The picture's
// sides as the directory states them (0 when it does not, or for other data).
struct TiffSides {
  int64_t width = 0;
  int64_t height = 0;
};
TiffSides CheckTiffDirectory(QIODevice& device);
inline constexpr int kMaxTiffEntries = 1024;
// Both of the above: what the readers' libraries would take from the bytes
// before decoding a pixel, checked first.
void CheckStatedSizes(const QByteArray& data);

// The size a JPEG's frame header declares, checked against the picture cap
// and against what the data can describe: every block of a component that is
// coded at all costs at least one bit in Huffman coding (an eighth of a bit
// is allowed for arithmetic coding), so shorter data would be padded out into
// a picture the file does not hold. Throws with the reason.
QSize CheckJpegDescribes(const uint8_t* data, size_t size);
bool IsJp2(const QByteArray& data);  // JP2 box file or raw J2K codestream
bool IsPsd(const QByteArray& data);
using metafile::IsEmf;
using metafile::IsWmf;

// JPEG through TurboJPEG. With width and height above 0, decodes at the
// smallest library scale that still covers the target (after the orientation
// swap). The EXIF orientation is applied when autoRotate.
Bitmap32 DecodeJpeg(const uint8_t* data, size_t size, int width, int height, bool autoRotate);

// JPEG 2000 (JP2 file or J2K codestream) through OpenJPEG.
Bitmap32 DecodeJp2(const QByteArray& data);
// Lossless; alpha kept when any pixel is not opaque. Throws.
QByteArray EncodeJp2(const Bitmap32& bitmap, bool codestreamOnly);

// Composite image of a Photoshop file; `transparency`, when given, says
// whether the file carries a transparency channel for it.
Bitmap32 DecodePsd(const QByteArray& data, bool* transparency = nullptr);

// GraphicsMagick for the formats Qt lacks; only an allow-list of coders is
// ever run on outside bytes. formatHint is a lower-case extension.
Bitmap32 DecodeWithMagick(const QByteArray& data, const QString& formatHint);
// Throws. format is a GraphicsMagick format name ("PCX", "GIF").
QByteArray EncodeWithMagick(const Bitmap32& bitmap, const char* format, int dpi);
// The GraphicsMagick writer of a lower-case extension, or nullptr.
const char* MagickWriterFor(const QString& extension);

// Video files (AVI, MPEG program, transport or video stream, Windows Media)
// by their signature in the first kFileHeadBytes.
bool IsVideo(const QByteArray& head);
// A video in the ISO and QuickTime containers (MP4, MOV, 3GP, M4V) or in
// Matroska (MKV, WebM), which the loader does not read; pictures in the ISO
// boxes (HEIF, AVIF) are not.
bool IsUnreadVideo(const QByteArray& head);
inline constexpr int kTransportPacketBytes = 188;
// Processor time a video may take to give its first frame.
inline constexpr int kVideoDecodeMs = 5000;
// The largest video picture: the largest frame the levels of H.264 and
// H.265 allow (139,264 blocks of 16 x 16, 8192 x 4352), more than any camera
// records. Decoding one costs its planes and its bitmap, about 5.5 bytes a
// pixel; the picture cap would let one frame of a small file take gigabytes.
inline constexpr int64_t kMaxVideoPixels = int64_t(139264) * 256;
// The pixels of the large pictures, video frames and still pictures alike,
// decoded at once in this process: a browser's thumbnail workers take turns
// instead of each holding a whole picture. Two of the largest video frames fit.
inline constexpr int64_t kDecodeBudgetPixels = 2 * kMaxVideoPixels;
// Still pictures from this size on take their share; smaller ones never wait.
inline constexpr int64_t kLargeDecodePixels = int64_t(4) << 20;
// One decode's share of that budget: taken once, from the first size known
// and before the decoder allocates for it (waiting while the others hold
// too much), and given back when the decode ends. A picture above the whole
// budget decodes alone.
class DecodeShare {
 public:
  DecodeShare() = default;
  DecodeShare(const DecodeShare&) = delete;
  DecodeShare& operator=(const DecodeShare&) = delete;
  ~DecodeShare();
  // Once; later calls keep the first share. Inside a file's share on the
  // same thread (HoldFile), that share covers the decode instead.
  void Hold(int64_t pixels);
  // A file of `bytes` read whole and decoded to a picture of `pixels` (0
  // when its header does not tell): taken before the file is read, when the
  // two come to kLargeDecodePixels (four bytes counting as one pixel), so a
  // browser's workers do not each hold a large file while they wait their
  // turn. Until this share ends, the decodes on its thread are covered by
  // it; a picture larger than `pixels` adds the rest without waiting, as
  // waiting with a share held could wait for ever.
  void HoldFile(int64_t bytes, int64_t pixels);

 private:
  void Cover(int64_t pixels);

  int64_t held_ = 0;
  int64_t picture_ = 0;  // the pixels of the picture a file's share covers
  bool file_ = false;
};
// The size a picture of width x height is reduced to for a preview of `box`:
// whole, or the smallest that still covers the box.
QSize OutputSize(int width, int height, QSize box);
// What reading one video may cost.
struct VideoBounds {
  // Bytes of one packet: a bit for every four pixels of the largest
  // picture, or three for each pixel of an 8K frame, more than any camera
  // spends on a key frame. A decoder gets through that much noise in a few tenths of a
  // second, so the deadline holds, and FFmpeg's bit readers, which fail at
  // 256 MB, are far off. The fuzz targets lower it, so small inputs reach it.
  int64_t packetBytes = kMaxBitmapPixels / 32;
  int milliseconds = kVideoDecodeMs;
};
// The first frame of a video held in memory, or of a file whose first bytes
// are `head`; an empty bitmap for anything that is not a video we read.
// With a box, the frame comes scaled down to the smallest size that still
// covers it. A picture above kMaxVideoPixels is refused as too large.
Bitmap32 DecodeVideo(const QByteArray& data, const VideoBounds& bounds = VideoBounds(), QSize box = QSize());
Bitmap32 DecodeVideoFile(const QString& fileName, const QByteArray& head, QSize box = QSize());

// Metafiles rendered with a transparent background by the metafile helpers,
// at the size MetafileTargetSize gives (imaging/metafile/metafile_render.h).
Bitmap32 RenderWmf(const QByteArray& data, int width, int height);
Bitmap32 RenderEmf(const QByteArray& data, int width, int height);

}  // namespace idsnap::picture_files
