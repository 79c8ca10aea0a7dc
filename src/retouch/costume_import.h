// Turning pictures with transparency into costume files of the library:
// trimmed to 16 rows above the first opaque row, the transparency and the
// colour as scrambled JPEG parts, and a tenth-size PNG thumbnail.
#pragma once

#include <QString>
#include <functional>

#include "foundation/bitmap32.h"

namespace idsnap::retouch {

// JPEG qualities of the parts.
inline constexpr int kPart1Quality = 95;
inline constexpr int kPart2Quality = 90;
// Rows kept above the first row holding a pixel with alpha above kOpaqueAlpha.
inline constexpr int kRowsAboveCostume = 16;
inline constexpr int kOpaqueAlpha = 225;

// The first row with a pixel of alpha above kOpaqueAlpha (the height when none).
int FirstOpaqueRow(const Bitmap32& picture);
// Removes the rows above the first opaque row but 16.
void TrimCostumeTop(Bitmap32& picture);

// The base name in `folder` that is free for all three costume files: the
// name itself, else name_0, name_1, …
QString UniqueCostumeBase(const QString& folder, const QString& name);

// Writes whole or not at all, through QSaveFile. False on any failure.
bool WriteFileBytes(const QString& fileName, const QByteArray& bytes);

struct CostumeImportRequest {
  QString sourceFile;    // a PNG or PSD picture
  QString targetFolder;  // the category folder, with or without a trailing "/"
  QString baseName;      // made unique for all three files
};

enum class CostumeImportOutcome {
  Imported,
  Failed,  // not loaded, no transparency and no companion, or not written
};

struct CostumeImportResult {
  CostumeImportOutcome outcome = CostumeImportOutcome::Failed;
  QString thumbnail;  // the written thumbnail's path when imported
};

// Imports one picture. `loaded` (when given) sees the picture as loaded, for
// a preview, before anything is written. On failure, the files of this costume already written are removed.
CostumeImportResult ImportCostume(const CostumeImportRequest& request,
                                  const std::function<void(const Bitmap32&)>& loaded = {});

// The costume group name check: a result that is empty, already listed
// (ignoring case), only dots, or holds control characters or is above 255
// bytes in UTF-8 is refused.
enum class GroupNameCheck { Ok, Exists, Invalid };
GroupNameCheck CheckCostumeGroupName(const QString& cleanName, const QStringList& existing);

}  // namespace idsnap::retouch
