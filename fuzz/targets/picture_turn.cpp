// The file browser's turn command on pictures other than JPEG (JPEG data
// has its own target): the file named as a PNG, its content deciding.
#include <QFile>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imaging/jpeg_rotate.h"

namespace idsnap::fuzz {

int FuzzPictureTurn(const uint8_t* data, size_t size) {
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return 0;
  InputFolder in;
  const QString path = in.Write(QStringLiteral("picture.png"), data, size);
  QString error;
  LoadFailure refused = LoadFailure::None;
  const bool turned = RotatePictureFile(path, 90, error, &refused);
  if (turned != error.isEmpty()) Violated("a turn succeeds with an error, or fails without one");
  if (turned && refused != LoadFailure::None) Violated("a turned picture reported as refused");
  if (!turned) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != Bytes(data, size))
      Violated("a turn that failed changed the file");
  }
  return 0;
}

}  // namespace idsnap::fuzz
