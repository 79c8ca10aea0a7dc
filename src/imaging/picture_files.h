// Loading any supported picture file (camera RAW, JPEG 2000, metafiles, the
// program's ".mask" files and everything Qt and GraphicsMagick read) into a
// Bitmap32, and saving a bitmap with its resolution. Failures are texts,
// never exceptions.
#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/bitmap32.h"

namespace idsnap {

// Loader error texts.
inline const QString kErrBitmapNil = QStringLiteral("Bitmap32 for LoadPictureToBitmap32 is nil");
inline const QString kErrFileNotFound = QStringLiteral("File not found");
inline const QString kErrInvalidFormat = QStringLiteral("Invalid image format");
inline const QString kErrLoadPrefix = QStringLiteral("LoadPictureToBitmap32: ");

struct TLoadCorrections {
  float Gamma = 1.0f;
  int32_t Brightness = 0;
  int32_t Contrast = 0;
  int32_t IntensityR = 0;
  int32_t IntensityG = 0;
  int32_t IntensityB = 0;
};

// Whether JPEG pictures are turned by their EXIF orientation when loaded.
// Becomes the AutoRotatePhoto program setting once settings exist.
bool AutoRotatePhoto();
void SetAutoRotatePhoto(bool on);

// width, height: −1 for the natural size; both above 0 let JPEG decode at a
// reduced scale that still covers the target. On failure the error text is
// set and the bitmap keeps its previous pixels. The draw mode becomes dmBlend
// in every outcome but a nil bitmap. Returns error.isEmpty().
bool LoadPictureToBitmap32(Bitmap32* bitmap, const QString& fileName, int width, int height, QString& error);
bool LoadPictureToBitmap32(Bitmap32* bitmap, const QString& fileName, const TLoadCorrections& corrections,
                           QString& error, int width = -1, int height = -1);
// By content; an empty stream gives "File not found".
bool LoadPictureToBitmap32(Bitmap32* bitmap, const QByteArray& stream, int width, QString& error, int height = -1);

// Camera RAW kind 0..7 of an extension (with or without the dot, any case).
int GetRawFileKind(const QString& extension);
// Decodes a RAW file with the options of its kind. Throws idsnap::Exception.
Bitmap32 LoadRawPicture(const QString& fileName);

// Format by extension; the resolution is written into the file unless dpi is
// −1. Written whole or not at all. False on any failure. Qt writes JPEG, PNG,
// BMP, TIFF and its other formats with their default options (".pxm" as
// PPM); GraphicsMagick writes PCX, DCX, GIF and TGA; OpenJPEG writes ".jp2"
// and ".j2k" losslessly, without a resolution.
bool SaveBitmap32ToFile(const Bitmap32& bitmap, const QString& fileName, int dpi);

}  // namespace idsnap
