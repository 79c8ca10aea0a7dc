// The file browser's turn command on pictures other than JPEG data (JPEG
// data has its own target). The first byte picks the file's extension, so
// the name may match the contents or not; the rest is the file.
#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imaging/jpeg_rotate.h"
#include "imaging/picture_files_internal.h"
#include "turn_names.h"

namespace idsnap::fuzz {

namespace {

QByteArray FormatOf(QByteArray& bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader::imageFormat(&buffer);
}

}  // namespace

int FuzzPictureTurn(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QString extension = TurnExtensions()[data[0] % TurnExtensions().size()];
  ++data;
  --size;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF && extension == QLatin1String("jpg")) return 0;
  InputFolder in;
  const QString path = in.Write(QStringLiteral("picture.") + extension, data, size);
  QString error;
  LoadFailure refused = LoadFailure::None;
  const bool turned = RotatePictureFile(path, 90, error, &refused);
  if (turned != error.isEmpty()) Violated("a turn succeeds with an error, or fails without one");
  if (turned && refused != LoadFailure::None) Violated("a turned picture reported as refused");
  QFile file(path);
  QByteArray after = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  QByteArray before = Bytes(data, size);
  if (!turned && after != before) Violated("a turn that failed changed the file");
  if (turned && picture_files::IsVideo(before)) Violated("a video was replaced by a picture");
  if (turned && FormatOf(before) != FormatOf(after)) Violated("a turned file changed its format");
  return 0;
}

}  // namespace idsnap::fuzz
