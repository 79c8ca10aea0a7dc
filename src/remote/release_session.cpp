/*
 * ReleaseSession runs one remote-release session through a TShutterlink and saves what the camera
 * sends into the photo folder. StartReleasePic opens remote mode, and ShutterlinkRemoteEvent
 * counts the thumbnails and pictures the camera announces. Each TimerReceivePicturesTimer tick
 * fetches one of them through PictureTaken, and StopReleasePic closes the session again.
 * PreparePhotoFolder checks before a shot that the folder takes a byte and has the room of the
 * largest recent shot, which CountShotBytes records. A picture the disk refused is held in memory
 * and saved in order before later ones, and the camera's copy is let go only once it is written.
 * UI reactions go through the optional hooks_, each tested before it is called.
 */
#include "remote/release_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/clock.h"
#include "foundation/file_lock.h"
#include "foundation/whole_file.h"
#include "remote/photo_names.h"
#include "remote/remote_texts.h"
#include "remote/shutterlink.h"

namespace remote {

namespace {

// Booleans are logged as the original platform wrote them.
QString BoolText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

}  // namespace

ReleaseSession::ReleaseSession(TShutterlink& link, ReleaseSessionHooks hooks) : link_(link), hooks_(std::move(hooks)) {}

// Gives the seconds since the last TakePicture as text, or 0 before any request; for example, 1500
// ms gives "1.5".
QString ReleaseSession::SecondsSinceRequest() const {
  const qint64 ms = mPictureReqTime.isValid() ? mPictureReqTime.msecsTo(idsnap::Clock::Current().Now()) : 0;
  return QString::number(static_cast<double>(ms) / 1000.0);
}

// Throws before touching any state when remote is unsupported. The active flags are set only after
// RemoteStart returns, so a throw from RemoteStart leaves the session inactive.
void ReleaseSession::StartReleasePic(bool probeRemoteParameters, const QString& cacheFolder) {
  Log(QStringLiteral("Enters StartReleasePic"));
  Log(QStringLiteral("Checks if the camera supports remote"));
  if (!link_.RemoteSupported()) throw ECamException(texts::NoRemoteControl);
  Status(texts::PreparingCamera);
  Log(QStringLiteral("Opens remote mode"));
  // Counters left from an earlier session would fetch a stale thumbnail first.
  mThumbnailsToReceive = 0;
  mPicturesToReceive = 0;
  mCameraCapability = link_.RemoteStart(mReleaseMode, ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic,
                                        probeRemoteParameters, cacheFolder);
  // The probe's progress waits in the queue: show it now, so the status ends
  // on the connected camera rather than on a late progress line.
  for (int n = link_.NotifyQueueCount(); n > 0; --n) link_.ProcessNotifyQueue();
  Log(QStringLiteral("Remote capabaility DoSupportZoom = ") + BoolText(mCameraCapability.DoSupportZoom));
  Log(QStringLiteral("Remote capabaility DoSupportShootingPara = ") +
      BoolText(mCameraCapability.DoSupportShootingPara));
  Log(QStringLiteral("Remote capabaility DoSupportViewfinder = ") + BoolText(mCameraCapability.DoSupportViewfinder));
  Log(QStringLiteral("Remote capabaility ReqViewfinderOffWhenShooting = ") +
      BoolText(mCameraCapability.ReqViewfinderOffWhenShooting));
  Log(QStringLiteral("Remote capabaility DoSupportAfLockUnlock = ") +
      BoolText(mCameraCapability.DoSupportAfLockUnlock));
  mCameraIsActive = true;
  mReleaseProcessActive = true;
  if (hooks_.CapabilitiesKnown) hooks_.CapabilitiesKnown(mCameraCapability);
  if (hooks_.EnableButtons) hooks_.EnableButtons(true, false);
  Status(QStringLiteral("Камера подключена"));
}

// The counters are cleared even when no session is active. The flags are cleared only after
// RemoteEnd returns, so if RemoteEnd throws, mReleaseProcessActive stays true and the status and
// Initvar steps are skipped.
void ReleaseSession::StopReleasePic() {
  Log(QStringLiteral("Enters StopReleasePic"));
  mThumbnailsToReceive = 0;
  mPicturesToReceive = 0;
  if (mReleaseProcessActive) {
    if (hooks_.EnableButtons) hooks_.EnableButtons(false, false);
    if (hooks_.ReleaseEnded) hooks_.ReleaseEnded();
    link_.RemoteEnd();
    mCameraIsActive = false;
    Log(QStringLiteral("StopReleasePic, ReleaseEnd"));
    mReleaseProcessActive = false;
  }
  Status(QStringLiteral("Камера отключена"));
  if (hooks_.Initvar) hooks_.Initvar();
}

// The checks run in a fixed order: the folder exists, one byte can be written, earlier held shots
// are saved, and the free room covers ExpectedShotBytes. Each failure throws EInOutError with its
// own text.
void ReleaseSession::PreparePhotoFolder() {
  const QString shown = QDir::toNativeSeparators(photoFolder_);
  if (!QDir().mkpath(photoFolder_) || !QFileInfo(photoFolder_).isDir()) {
    Log(QStringLiteral("The photo folder is missing and cannot be made: ") + photoFolder_);
    throw EInOutError(texts::PhotoFolderMissing.arg(shown));
  }
  const qint64 needed = ExpectedShotBytes();
  const auto noRoom = [&](qint64 available) {
    // Sizes under 1 MiB are shown in whole KB, rounded down; 524288 shows as 512 КБ. Larger sizes
    // are shown in MB with one decimal in the locale's format, so 3145728 shows as 3.0 МБ.
    const auto room = [](qint64 bytes) {
      return bytes < (1 << 20)
                 ? QStringLiteral("%1 КБ").arg(bytes / 1024)
                 : QLocale().toString(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" МБ");
    };
    Log(QStringLiteral("No room for a shot: %1 bytes free, %2 needed").arg(available).arg(needed));
    return EInOutError(texts::NoRoomForShot.arg(shown, room(available), room(needed)));
  };
  const auto available = [&] {
    const QStorageInfo disk(photoFolder_);
    // A storage that cannot be queried counts as 0 bytes free, and a negative answer is clamped to
    // 0.
    return disk.isValid() ? std::max<qint64>(0, disk.bytesAvailable()) : qint64(0);
  };
  // A picture that cannot be saved must not be taken. A byte really written
  // finds what permission bits miss for root, and its error names the cause.
  if (const int refused = idsnap::WriteProbe(photoFolder_)) {
    Log(QStringLiteral("The photo folder refused a byte: ") + QString::fromLocal8Bit(std::strerror(refused)));
    switch (idsnap::ClassifyWriteError(refused)) {
      case idsnap::WriteFailure::DiskFull:
        throw noRoom(available());
      case idsnap::WriteFailure::NoRights:
        throw EInOutError(texts::PhotoFolderNoRights.arg(shown));
      case idsnap::WriteFailure::Unavailable:
        throw EInOutError(texts::PhotoFolderMissing.arg(shown));
      default:
        throw EInOutError(texts::PhotoFolderUnusable);
    }
  }
  // Shots held earlier are saved first, in order; a disk that still refuses
  // them would refuse the new one too.
  if (!heldShots_.empty() && !SaveHeldShots(photoFolder_))
    throw EInOutError(texts::HeldShotsStillNotSaved.arg(HeldShotCount()).arg(shown));
  // A byte is not a shot: the disk must have the room of one.
  const QStorageInfo disk(photoFolder_);
  // An unknown size (invalid storage or a negative count) lets the shot go on instead of refusing
  // it.
  if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < needed)
    throw noRoom(disk.bytesAvailable());
}

// Returns the largest of the last four shots, or kFirstShotBytes until a shot has been counted.
qint64 ReleaseSession::ExpectedShotBytes() const {
  if (lastShotBytes_.empty()) return kFirstShotBytes;
  return *std::max_element(lastShotBytes_.begin(), lastShotBytes_.end());
}

// Bit 1 stands for JPEG and bit 2 for RAW. A JPEG of 5 MB followed by a RAW of 20 MB makes one 25
// MB entry with kinds 3. The next JPEG finds its bit set and opens a new entry. Two JPEGs in a row
// count as two shots, and only four entries are kept.
void ReleaseSession::CountShotBytes(bool jpeg, qint64 bytes) {
  // A shot is at most one JPEG and one RAW, which come one after the other;
  // the cameras' names do not pair them (libgphoto2 numbers each file).
  const int kind = jpeg ? 1 : 2;
  if (!lastShotBytes_.empty() && (lastShotKinds_ & kind) == 0) {
    lastShotBytes_.back() += bytes;
    lastShotKinds_ |= kind;
  } else {
    lastShotBytes_.push_back(bytes);
    if (lastShotBytes_.size() > 4) lastShotBytes_.pop_front();
    lastShotKinds_ = kind;
  }
}

// Writes held shots front to back and stops at the first refusal, so the order is kept. The
// refusal is copied to failure when it is given. Returns true only when no shot remains held.
// Status and hook run only when the count changed.
bool ReleaseSession::SaveHeldShots(const QString& folder, idsnap::SaveFailure* failure) {
  const int before = HeldShotCount();
  QDir().mkpath(folder);
  while (!heldShots_.empty()) {
    const QString name = HeldShotName(folder, heldShots_.front());
    idsnap::SaveFailure refused;
    if (!idsnap::WriteWholeFile(name, heldShots_.front().bytes, &refused)) {
      Log(QStringLiteral("A held shot was not written to ") + name + QStringLiteral(": ") + refused.detail);
      if (failure) *failure = refused;
      break;
    }
    Log(QStringLiteral("A held shot was written to ") + name);
    TakePicFiles.append(name);
    // Saved whole: only now may the camera's copy go.
    const std::function<void()> letGo = std::move(heldShots_.front().letCameraCopyGo);
    heldShots_.pop_front();
    if (letGo) letGo();
  }
  if (HeldShotCount() != before) {
    Status(heldShots_.empty() ? texts::ShotsSaved : texts::ShotsHeldStatus.arg(HeldShotCount()));
    if (hooks_.HeldShotsChanged) hooks_.HeldShotsChanged(HeldShotCount());
  }
  return heldShots_.empty();
}

// Appends behind every shot already held; the status always shows the new count.
void ReleaseSession::HoldShot(HeldShot shot) {
  heldShots_.push_back(std::move(shot));
  Status(texts::ShotsHeldStatus.arg(HeldShotCount()));
  if (hooks_.HeldShotsChanged) hooks_.HeldShotsChanged(HeldShotCount());
}

// Builds the message for a refused shot from the failure kind. Any kind other than DiskFull or
// NoRights gets the general text. In ReleaseModeBothPCAndCamera it adds that the card still has
// the shot.
QString ReleaseSession::HeldText(const idsnap::SaveFailure& failure) const {
  Log(QStringLiteral("A shot is held: ") + failure.detail);
  const QString folder = QDir::toNativeSeparators(photoFolder_);
  const QString cause = failure.kind == idsnap::WriteFailure::DiskFull   ? texts::ShotNotSavedDiskFull.arg(folder)
                        : failure.kind == idsnap::WriteFailure::NoRights ? texts::ShotNotSavedReadOnly.arg(folder)
                                                                         : texts::ShotNotSavedOther.arg(folder);
  QString text = cause + QLatin1Char(' ') + texts::ShotHeld;
  if (mReleaseMode == ReleaseModeType::ReleaseModeBothPCAndCamera) text += QLatin1Char(' ') + texts::ShotStillOnCard;
  return text;
}

// Writes the short bytes beside the shot's name with a .part suffix. The text says whether that
// write worked.
QString ReleaseSession::CutText(const HeldShot& shot) const {
  const QString aside = HeldShotName(photoFolder_, shot) + QStringLiteral(".part");
  idsnap::SaveFailure failure;
  const bool kept = idsnap::WriteWholeFile(aside, shot.bytes, &failure);
  Log(QStringLiteral("A shot came cut short (") + QString::number(shot.bytes.size()) + QStringLiteral(" bytes), ") +
      (kept ? QStringLiteral("kept aside as ") + aside : QStringLiteral("not kept: ") + failure.detail));
  QString text = kept ? texts::ShotCut.arg(QDir::toNativeSeparators(aside)) : texts::ShotCutNotKept;
  if (mReleaseMode == ReleaseModeType::ReleaseModeBothPCAndCamera) text += QLatin1Char(' ') + texts::CutShotOnCard;
  return text;
}

// Sets the request time first, so both log lines and the later download lines measure from this
// request.
void ReleaseSession::TakePicture() {
  Log(QStringLiteral("Enters TakePicture"));
  mPictureReqTime = idsnap::Clock::Current().Now();
  Log(QStringLiteral("Remote: Request to take a picture. Time = ") + SecondsSinceRequest());
  if (hooks_.TakingPicture) hooks_.TakingPicture();
  link_.RemoteTakePicture();
  Log(QStringLiteral("Remote: Request for taking picture done. Time = ") + SecondsSinceRequest());
}

// ReleaseComplete adds NumOfEvents to both counters at once. ReleaseImageReady adds one to the
// counter of its picture type. CamReleaseOn only starts the timer hook, and events not listed are
// ignored.
void ReleaseSession::ShutterlinkRemoteEvent(RemoteEventCallbackType event, const AdditionNotifyRemoteEventType& data) {
  Log(QStringLiteral("Remote callback event=") + QString::number(static_cast<int>(event)) + QStringLiteral(" Time=") +
      idsnap::Clock::Current().Now().toString(QStringLiteral("yyMMddHHmmss")));
  switch (event) {
    case RemoteEventCallbackType::RemoteEventCallbackReleaseComplete:
      mThumbnailsToReceive += data.NumOfEvents;
      mPicturesToReceive += data.NumOfEvents;
      break;
    case RemoteEventCallbackType::RemoteEventCallbackChangedByUI:
      if (mReleaseProcessActive && hooks_.CameraSettingsChanged) hooks_.CameraSettingsChanged();
      break;
    case RemoteEventCallbackType::RemoteEventCallbackCamReleaseOn:
      if (hooks_.StartTakePictureTimer) hooks_.StartTakePictureTimer();
      break;
    case RemoteEventCallbackType::RemoteEventCallbackReleaseImageReady:
      if (data.TypeOfPicture == TypeOfPictureType::TypeOfPictureThumbnail) ++mThumbnailsToReceive;
      if (data.TypeOfPicture == TypeOfPictureType::TypeOfPicturePicture) ++mPicturesToReceive;
      break;
    default:
      break;
  }
}

// Fetches at most one picture per tick. The counter drops before PictureTaken, so a picture whose
// download throws is not asked for again.
void ReleaseSession::TimerReceivePicturesTimer() {
  if (mPicturesToReceive <= 0) return;
  --mPicturesToReceive;
  PictureTaken();
}

// Does nothing while inactive or in ReleaseModeOnlyToCamera. Otherwise it fetches a counted
// thumbnail first, then the full picture. A refused or cut shot keeps the session going and
// surfaces as an ECamException at the end. Any other idsnap::Exception ends the session and is
// rethrown.
void ReleaseSession::PictureTaken() {
  Log(QStringLiteral("Enters PictureTaken"));
  QString tell;  // about a shot the disk did not take or that came cut; the session goes on
  try {
    if (!mReleaseProcessActive || mReleaseMode == ReleaseModeType::ReleaseModeOnlyToCamera) {
      Log(QStringLiteral("Exception, nearly. mReleaseProcessActive"));
    } else {
      if (mThumbnailsToReceive > 0) {
        --mThumbnailsToReceive;
        Log(QStringLiteral("Remote: Thumbnail receive request. Time = ") + SecondsSinceRequest());
        link_.RemoteGetPicture(thumbnailPath_, PictureTypeType::PictureTypeThumbnail);
        Log(QStringLiteral("Remote: Thumbnail received. Time = ") + SecondsSinceRequest());
        if (hooks_.ThumbnailReceived) hooks_.ThumbnailReceived(thumbnailPath_);
      }
      // A shot pressed at the body may be the first of the session.
      QDir().mkpath(photoFolder_);
      // Shots held earlier go first; while they stay, a new one is held
      // behind them (no name asked), so they are saved in order.
      if (!heldShots_.empty()) SaveHeldShots(photoFolder_);
      const QDateTime requested = idsnap::Clock::Current().Now();
      const QString name = heldShots_.empty() ? NextPhotoName(photoFolder_, requested) : QString();
      Log(QStringLiteral("Remote: Picture receive request. Time = ") + SecondsSinceRequest());
      try {
        link_.RemoteGetPicture(name, PictureTypeType::PictureTypeFull);
        const QString saved = KeepCameraExtension(name, link_.LastPictureItemName());
        TakePicFiles.append(saved);
        // A saved file counts as JPEG by its jpg suffix, and its size is read from the disk.
        CountShotBytes(QFileInfo(saved).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0,
                       QFileInfo(saved).size());
        Log(QStringLiteral("Remote: Picture received. Time = ") + SecondsSinceRequest());
      } catch (EShotNotSaved& e) {
        e.shot.requested = requested;
        // A shot that was not saved has no file, so it counts as JPEG when its bytes start with
        // the JPEG start marker FF D8.
        CountShotBytes(e.shot.bytes.startsWith(QByteArray("\xFF\xD8", 2)), e.shot.bytes.size());
        if (e.cut) {
          tell = CutText(e.shot);
        } else {
          // Only the first held shot produces a message; later ones only raise the held count in
          // the status.
          const bool first = heldShots_.empty();
          HoldShot(std::move(e.shot));
          if (first) tell = HeldText(e.failure);
        }
      }
    }
    if (hooks_.SetProgress) hooks_.SetProgress(0);
  } catch (const idsnap::Exception& e) {
    Log(QStringLiteral("Exception=") + e.Message());
    if (hooks_.Initvar) hooks_.Initvar();
    // The download's error is the one reported; a camera that is gone may
    // refuse to end release mode too.
    try {
      StopReleasePic();
    } catch (const idsnap::Exception& stop) {
      Log(QStringLiteral("Exception=") + stop.Message());
    }
    Status(QStringLiteral("Камера отключена"));
    if (hooks_.DownloadFailed) hooks_.DownloadFailed();
    throw;
  }
  // Thrown after the try block, so this message does not pass through the handler that ends the
  // session.
  if (!tell.isEmpty()) throw ECamException(tell);
}

}  // namespace remote
