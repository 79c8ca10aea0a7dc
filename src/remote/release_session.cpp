#include "remote/release_session.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "foundation/clock.h"
#include "remote/photo_names.h"
#include "remote/remote_texts.h"
#include "remote/shutterlink.h"

namespace remote {

namespace {

// Booleans are logged as the original platform wrote them.
QString BoolText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

}  // namespace

ReleaseSession::ReleaseSession(TShutterlink& link, ReleaseSessionHooks hooks) : link_(link), hooks_(std::move(hooks)) {}

QString ReleaseSession::SecondsSinceRequest() const {
  const qint64 ms = mPictureReqTime.isValid() ? mPictureReqTime.msecsTo(idsnap::Clock::Current().Now()) : 0;
  return QString::number(static_cast<double>(ms) / 1000.0);
}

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

void ReleaseSession::PreparePhotoFolder() const {
  QDir().mkpath(photoFolder_);
  if (!QFileInfo(photoFolder_).isDir()) throw EInOutError(texts::PhotoFolderUnusable);
  // A picture that cannot be saved must not be taken. A byte really written
  // finds what permission bits miss for root: a read-only or full disk.
  QTemporaryFile probe(QDir(photoFolder_).filePath(QStringLiteral(".write-test-XXXXXX")));
  if (!probe.open() || probe.write("0", 1) != 1 || !probe.flush()) throw EInOutError(texts::PhotoFolderUnusable);
}

void ReleaseSession::TakePicture() {
  Log(QStringLiteral("Enters TakePicture"));
  mPictureReqTime = idsnap::Clock::Current().Now();
  Log(QStringLiteral("Remote: Request to take a picture. Time = ") + SecondsSinceRequest());
  if (hooks_.TakingPicture) hooks_.TakingPicture();
  link_.RemoteTakePicture();
  Log(QStringLiteral("Remote: Request for taking picture done. Time = ") + SecondsSinceRequest());
}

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

void ReleaseSession::TimerReceivePicturesTimer() {
  if (mPicturesToReceive <= 0) return;
  --mPicturesToReceive;
  PictureTaken();
}

void ReleaseSession::PictureTaken() {
  Log(QStringLiteral("Enters PictureTaken"));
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
      const QString name = NextPhotoName(photoFolder_, idsnap::Clock::Current().Now());
      Log(QStringLiteral("Remote: Picture receive request. Time = ") + SecondsSinceRequest());
      link_.RemoteGetPicture(name, PictureTypeType::PictureTypeFull);
      TakePicFiles.append(KeepCameraExtension(name, link_.LastPictureItemName()));
      Log(QStringLiteral("Remote: Picture received. Time = ") + SecondsSinceRequest());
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
}

}  // namespace remote
