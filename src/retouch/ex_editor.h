// Handing the photo to an outside editor program: the file written for it
// in the data folder's "Temp/", the program started on it, and the edited
// file read back.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "foundation/bitmap32.h"

namespace idsnap::retouch {

// The hand-off variants by their stored number (ExternalPhotoEditorCmd).
enum class ExportVariant : int32_t {
  Finished = 1,       // the finished document photo, as a JPEG
  Cropped = 2,        // the cropped photo before the effects, as a JPEG
  SourceFile = 3,     // the source photo file, byte for byte
  SourcePicture = 4,  // the project's picture with its retouching, as a JPEG
};

// The stored number as a variant; nothing for any other number.
std::optional<ExportVariant> ExportVariantFromStored(int32_t stored);

// "Temp/" of the data folder + the source's name without folder and
// extension + the variant's extension (".jpg", or for the file variant that
// of the format its bytes hold: the source's own when it names that format
// or the bytes hold none we know, so "scan.001" holding a JPEG goes out as
// "scan.jpg" and "photo.jpeg" stays "photo.jpeg"), made unique.
QString HandOutFileName(ExportVariant variant, const QString& dataFolder, const QString& sourceFile);

// Writes the file for the variant (the picture for 1, 2 and 4; a copy of
// the source file for 3). False when nothing usable was written.
bool WriteHandOutFile(ExportVariant variant, const Bitmap32* picture, const QString& sourceFile,
                      const QString& fileName);

// Starts the program on the file: the file's absolute path is its one
// argument, its own folder the working folder. False when it did not start.
bool StartOutsideEditor(const QString& program, const QString& fileName);

// The edited file's picture; nothing when the file is missing, unreadable or
// too large.
std::optional<Bitmap32> ReadBackEditedFile(const QString& fileName);

}  // namespace idsnap::retouch
