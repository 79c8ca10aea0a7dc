// Loading any supported picture file (camera RAW, JPEG 2000, metafiles, the
// program's ".mask" files, everything Qt and GraphicsMagick read, and the
// first frame of a video through FFmpeg) into a Bitmap32, and saving a bitmap
// with its resolution. Failures are texts, never exceptions.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>
#include <variant>

#include "foundation/bitmap32.h"
#include "foundation/failure_texts.h"

namespace idsnap {

// Loader error texts.
inline const QString kErrFileNotFound = QStringLiteral("File not found");
inline const QString kErrInvalidFormat = QStringLiteral("Invalid image format");
inline const QString kErrLoadPrefix = QStringLiteral("LoadPictureToBitmap32: ");

// Applied to the loaded picture before it is handed back: gamma of the
// colour channels, brightness-contrast, per-channel intensity.
struct TLoadCorrections {
  float Gamma = 1.0f;  // 1 (or 0) = none
  int32_t Brightness = 0;
  int32_t Contrast = 0;
  int32_t IntensityR = 0;
  int32_t IntensityG = 0;
  int32_t IntensityB = 0;
};

// What to load and how. A file is read by its extension (camera RAW,
// metafiles, ".mask") and otherwise by content; bytes always by content.
struct PictureLoadRequest {
  std::variant<QString, QByteArray> source;  // file name, or the picture's bytes
  // −1 for the natural size; both above 0 let JPEG decode at a reduced scale,
  // and a video's frame and a picture of the Qt readers (PNG, TIFF...) come
  // reduced to a size, that still cover the target, and size metafiles.
  int width = -1;
  int height = -1;
  // JPEG pictures are turned by their EXIF orientation: the program setting
  // AutoRotatePhoto, whose default this is.
  bool autoRotate = true;
  // A picture carrying a colour profile is converted to sRGB: the program
  // setting UseImageProfile.
  bool useImageProfile = false;
  std::optional<TLoadCorrections> corrections = std::nullopt;
};

// Why a picture could not be loaded, as far as the user can act on it.
enum class LoadFailure {
  None,
  NotFound,      // no such file
  Unreadable,    // no right to read it, or the disk failed
  NotAPicture,   // damaged, cut short, or no picture format we read
  TooLarge,      // above the caps, or no memory for it
  VideoNotRead,  // a video of a kind not read (MP4, MOV, MKV, WebM)
};

// What the user is told about a picture that could not be loaded: what
// happened and what to do. Empty for None.
QString LoadFailureText(LoadFailure failure);

// The loaded picture (draw mode dmBlend, as in every outcome) or the error
// text; empty error on success. The error text is the library's detail, for
// the log; the user is told LoadFailureText(failure).
struct PictureLoadResult {
  Bitmap32 bitmap;
  QString error;
  LoadFailure failure = LoadFailure::None;
  // The file carries a transparency channel (PNG colour type 4 or 6 or a
  // tRNS chunk; a Photoshop file with one); other formats say false.
  bool hasAlpha = false;
  bool Ok() const { return error.isEmpty(); }
};

// Never throws. A missing file or empty bytes give kErrFileNotFound, content
// no decoder recognises kErrInvalidFormat, a decoder's failure kErrLoadPrefix
// with its reason; the bitmap is then empty.
PictureLoadResult LoadPictureToBitmap32(const PictureLoadRequest& request);

// The largest canvas a picture of several frames (or images) declares, read
// from its header before any Qt reader sees the bytes: Qt's readers allocate
// it whole, and WebP's does so already when asked for the size. A GIF's
// logical screen (or its first frame's far edge on a screen of 0), an
// extended WebP's VP8X canvas, the largest PNG inside an icon. An invalid
// size for other data (PNG, TIFF and the rest report through the reader
// what it reads, the first image of a file of several).
struct DeclaredCanvas {
  QByteArray format;  // the lower-case name the picture caps know: "gif", "webp", "png"
  QSize size;
};
DeclaredCanvas DeclaredCanvasOf(const QByteArray& data);

// Metafiles are rendered by helper programs of ours, looked for in this
// folder; empty (the default) is the running program's own folder.
void SetMetafileHelperFolder(const QString& folder);

// Camera RAW kind 0..7 of an extension (with or without the dot, any case).
int GetRawFileKind(const QString& extension);
// Decodes a RAW file with the options of its kind. Throws idsnap::Exception.
Bitmap32 LoadRawPicture(const QString& fileName);

// Format by extension; the resolution is written into the file unless dpi is
// −1. Written whole or not at all. False on any failure. Qt writes JPEG, PNG,
// BMP, TIFF and its other formats with their default options (".pxm" as
// PPM); GraphicsMagick writes PCX, DCX, GIF and TGA; OpenJPEG writes ".jp2"
// and ".j2k" losslessly, without a resolution. `failure`, when given,
// receives why it failed: the kind the user is told and the detail as
// "<class>: <message>".
bool SaveBitmap32ToFile(const Bitmap32& bitmap, const QString& fileName, int dpi, SaveFailure* failure = nullptr);

// JPEG quality of the files meant for printing.
inline constexpr int kPrintJpegQuality = 95;

// The one saver of files meant for printing (saved photos and sheets, photos
// handed on to be printed): as SaveBitmap32ToFile, with the same resolution,
// colour profile and text, but JPEG at kPrintJpegQuality with the colour at
// full resolution (no chroma subsampling), where the library's default would
// blur edges and thin coloured lines on paper.
bool SavePrintBitmap32ToFile(const Bitmap32& bitmap, const QString& fileName, int dpi, SaveFailure* failure = nullptr);

}  // namespace idsnap
