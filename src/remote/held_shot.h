// A shot the program holds in memory because the photo disk did not take it
// (full, read-only) or because it came from the camera cut short; the check
// that a shot's bytes are whole; and the names held shots are saved under.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "foundation/failure_texts.h"
#include "remote/cam_defines.h"

namespace remote {

struct HeldShot {
  QByteArray bytes;
  QString itemName;  // the camera's own name ("IMG_0001.CR2"), for the extension
  QDateTime requested;
  // Tells the camera the shot is safe once it is saved whole, so its copy
  // goes where the mode asks for it; empty when the camera holds nothing.
  std::function<void()> letCameraCopyGo;
};

// Raised by a download that has the shot's bytes but did not save it under
// the name asked: the disk refused it (`failure`), the caller asked for the
// bytes alone (no name), or the bytes are cut (`cut`). The camera's side of
// the download is settled; the shot lives on in `shot` alone.
class EShotNotSaved : public ECamException {
 public:
  EShotNotSaved(QByteArray bytes, QString itemName, bool cut, idsnap::SaveFailure failure)
      : ECamException(cut ? QStringLiteral("The picture came from the camera cut short")
                          : QStringLiteral("The picture was not written: ") + failure.detail),
        shot{std::move(bytes), std::move(itemName), {}, {}},
        cut(cut),
        failure(std::move(failure)) {}
  HeldShot shot;
  bool cut;
  idsnap::SaveFailure failure;
};

// Whether a shot's bytes are whole as far as their structure tells: a
// JPEG's markers lead from its start, through its scans, to its end marker
// (what follows it, padding or a body's own data, is allowed); a
// TIFF-based RAW (CR2) has its header, its chain of directories and the
// strips they name within the bytes. Other bytes are not judged. Time
// linear in the bytes, memory constant: it runs on every shot.
bool ShotLooksWhole(const QByteArray& bytes);

// The program's name for a held shot in `folder`: the moment of its request
// as "yyMMddHHmmss", with the camera's extension for a RAW file and ".jpg"
// otherwise, and "_1", "_2", ... when that name is taken.
QString HeldShotName(const QString& folder, const HeldShot& shot);

}  // namespace remote
