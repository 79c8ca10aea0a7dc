// Encoding a picture to JPEG or PNG bytes in memory, for the searches that
// try several settings before anything is written to disc.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "foundation/bitmap32.h"

namespace idsnap {

enum class EncodedFormat { Jpeg, Png };

struct EncodeRequest {
  EncodedFormat Format = EncodedFormat::Jpeg;
  // JPEG quality 1-100, or PNG compression level 0-9.
  int Setting = 100;
  // JPEG only: one gray component instead of Y'CbCr 4:2:0.
  bool Gray = false;
  // Dots per inch stored in the file; 0 or less stores none.
  int Dpi = 0;
};

// What a JPEG may carry beyond the request: the colour at full resolution
// (4:4:4) instead of 4:2:0, a colour profile (APP2 "ICC_PROFILE" segments)
// and comments (COM segments) behind the JFIF header.
struct JpegExtras {
  bool FullChroma = false;
  QByteArray IccProfile;
  QStringList Comments;
};

struct EncodeResult {
  QByteArray Bytes;
  QString Error;  // empty on success
  bool Ok() const { return Error.isEmpty(); }
};

// JPEG through TurboJPEG (JFIF density in dots per inch), PNG through libpng
// (Paeth filter, pHYs in dots per metre). Alpha is dropped.
EncodeResult EncodeBitmap32(const Bitmap32& bitmap, const EncodeRequest& request, const JpegExtras& extras = {});

}  // namespace idsnap
