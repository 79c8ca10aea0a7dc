// What the camera program judges of a camera's bytes on its GUI thread: a
// shot's wholeness, and libgphoto2's event texts of a changed property.
#include <QByteArray>
#include <QString>

#include "fuzz_targets.h"
#include "remote/held_shot.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/gphoto2/gphoto_vocabulary.h"

namespace idsnap::fuzz {

int FuzzShotWhole(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // What a whole shot names lies within it, so bytes after it change nothing.
  if (remote::ShotLooksWhole(bytes) && !remote::ShotLooksWhole(bytes + QByteArray("\x12\xFF\xD8", 3)))
    Violated("a whole shot is cut once bytes follow it");
  return 0;
}

int FuzzGphotoPropertyEvent(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto property = remote::gphoto::SteppedPropertyOfEvent(text)) {
    using namespace remote::eds;
    if (*property != kPropAv && *property != kPropTv && *property != kPropExposureCompensation)
      Violated("an event names a property without a list of stops");
    if (!text.startsWith(QLatin1String("PTP Property "))) Violated("a property read from another event");
  }
  return 0;
}

}  // namespace idsnap::fuzz
