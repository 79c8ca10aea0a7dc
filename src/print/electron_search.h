// The electronic copy's search: a picture size and an encoder setting whose
// file lies inside the portal's limits in pixels and kilobytes. Headless; the
// window "Сохранение фото" shows its inputs and result.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/bitmap32.h"
#include "imaging/image_encoder.h"
#include "photo/types.h"

namespace idsnap::print {

// What the search asks of an encoder; tests script the sizes.
class ElectronEncoder {
 public:
  virtual ~ElectronEncoder() = default;
  virtual EncodeResult Encode(const Bitmap32& picture, const EncodeRequest& request) = 0;
};

// TurboJPEG and libpng.
class LibraryElectronEncoder : public ElectronEncoder {
 public:
  EncodeResult Encode(const Bitmap32& picture, const EncodeRequest& request) override {
    return EncodeBitmap32(picture, request);
  }
};

enum class ElectronMode { Format, Pixels };
// The JPEG qualities are tried by bisection; the scan is kept as the
// reference the bisection must agree with.
enum class JpegSearch { Bisect, Scan };

// The limits as the window's edits hold them (pixels, file size in KB).
struct ElectronLimits {
  int32_t Wmin = 600, Wmax = 1200;
  int32_t Hmin = 600, Hmax = 1200;
  int32_t FileMin = 1, FileMax = 240;
  friend bool operator==(const ElectronLimits&, const ElectronLimits&) = default;
};

struct ElectronRequest {
  ElectronMode Mode = ElectronMode::Format;
  EncodedFormat Format = EncodedFormat::Jpeg;
  int32_t DpiIndex = 3;  // the resolution list's item
  ElectronLimits Limits;
  // The document format: units, size, gray.
  TUnits Units = unMm;
  float W = 35;
  float H = 45;
  bool Grayscale = false;
  int32_t GlobalDPI = 600;  // the resolution the picture was cut at
};

struct ElectronResult {
  bool Ok = false;
  QByteArray Stream;       // the encoded (possibly padded) file
  QSize NewImageSize;      // the encoded picture's size
  double NewFileSize = 0;  // the stream's size in bytes
  int32_t Setting = 0;     // the JPEG quality or PNG level of the stream
  int32_t Dpi = 0;         // the resolution stored in the file
  ElectronLimits Limits;   // the limits with each reversed range swapped
  int32_t Encodings = 0;   // how many encodings the search made
};

// The resolution list: 72, 150, 300, 600, 1200 dpi; any unknown index 300.
int32_t ElectronDpi(int32_t comboIndex);
// Pads the stream's end with "0" (0x30) bytes up to newSize; false for null.
bool AddNullStream(QByteArray* StreamName, int32_t NewSize);
// The file's extension for an encoded format: "jpg" or "png".
QString ElectronExtension(EncodedFormat format);

// One search. The picture is the finished photo for electronic copies.
ElectronResult UpdSize(const Bitmap32& electronBitmap, const ElectronRequest& request, ElectronEncoder& encoder,
                       JpegSearch jpegSearch = JpegSearch::Bisect);

// The texts of the two result labels.
QString ElectronSizeText(QSize size);
QString ElectronFileSizeText(double bytes);

}  // namespace idsnap::print

namespace idsnap {
class TOrderRecord;
class TOrdersManager;
class TLogManager;
}  // namespace idsnap

namespace idsnap::print {

// Writing the found file and recording it as an order and in the journal.
struct ElectronSaveRequest {
  QString FileName;  // as chosen; without an extension it gets the format's
  QByteArray Stream;
  EncodedFormat Format = EncodedFormat::Jpeg;
  double Price = 0;  // PriceSavePhoto
  // The print page's order lines; may be empty.
  std::function<void(TOrderRecord*)> SetOrderInfo;
  TOrdersManager* Orders = nullptr;
  TLogManager* Log = nullptr;
};

struct ElectronSaveResult {
  QString FileName;  // the path written, or that failed
  QString Error;     // the user's message; empty when saved
  bool Ok() const { return Error.isEmpty(); }
};

// The file is written whole first; only a written file becomes an order and
// a journal record.
ElectronSaveResult SaveElectronFile(const ElectronSaveRequest& request);

}  // namespace idsnap::print
