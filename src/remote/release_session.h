// The road of one photo, without the window: remote release mode over the
// camera facade, the camera's announcements counted, and one download per
// tick of the receive timer (a thumbnail first while thumbnails are counted,
// then the picture) into the photo folder. The window gives its side through
// the hooks; a hook left empty does nothing.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "remote/cam_defines.h"
#include "remote/held_shot.h"

namespace remote {

class TShutterlink;

struct ReleaseSessionHooks {
  std::function<void(const QString&)> Log;
  std::function<void(const QString&)> Status;
  std::function<void(bool value, bool keepTransferMode)> EnableButtons;
  // The capabilities are known: the window hides what the camera lacks.
  std::function<void(const RemoteFuncType&)> CapabilitiesKnown;
  // Release mode ended: the connection button shows "Подключить камеру" again.
  std::function<void()> ReleaseEnded;
  std::function<void()> Initvar;
  // The thumbnail was downloaded to this path; the window loads and shows it.
  std::function<void(const QString&)> ThumbnailReceived;
  std::function<void(int)> SetProgress;
  // The camera's controls changed its parameters ("Get camera settings").
  std::function<void()> CameraSettingsChanged;
  // The release was started at the camera: take a picture 100 ms later.
  std::function<void()> StartTakePictureTimer;
  // Right before the camera is asked to shoot: the window logs the zoom and
  // closes a live view the camera cannot keep while shooting.
  std::function<void()> TakingPicture;
  // A failed download ended release mode: the window closes the camera, so
  // the next connection starts afresh.
  std::function<void()> DownloadFailed;
  // The number of shots held in memory changed (the disk did not take them).
  std::function<void(int)> HeldShotsChanged;
};

class ReleaseSession {
 public:
  ReleaseSession(TShutterlink& link, ReleaseSessionHooks hooks);

  // Enters release mode; raises ECamException when the camera has no remote control.
  void StartReleasePic(bool probeRemoteParameters, const QString& cacheFolder);
  void StopReleasePic();
  // Creates the photo folder; raises when it still does not exist or cannot
  // be written, when shots held earlier still cannot be saved there, or when
  // its disk lacks the room of a shot as large as the camera's last ones.
  void PreparePhotoFolder();
  void TakePicture();
  void ShutterlinkRemoteEvent(RemoteEventCallbackType event, const AdditionNotifyRemoteEventType& data);
  // One picture per tick.
  void TimerReceivePicturesTimer();
  void PictureTaken();

  // Saves the held shots into `folder` oldest first, each once, stopping at
  // the first the disk refuses (its cause in *failure). True when none is left.
  bool SaveHeldShots(const QString& folder, idsnap::SaveFailure* failure = nullptr);
  int HeldShotCount() const { return static_cast<int>(heldShots_.size()); }
  // The room a shot is expected to take: the largest of the last shots (the
  // files of one shot, RAW and JPEG, together); before the first, a large
  // JPEG of a studio body.
  qint64 ExpectedShotBytes() const;
  static constexpr qint64 kFirstShotBytes = 12ll << 20;

  // Seconds since the last picture request, as logged.
  QString SecondsSinceRequest() const;

  bool mReleaseProcessActive = false;
  bool mCameraIsActive = false;
  RemoteFuncType mCameraCapability;
  ReleaseModeType mReleaseMode = ReleaseModeType::ReleaseModeOnlyToPC;
  int32_t mThumbnailsToReceive = 0;
  int32_t mPicturesToReceive = 0;
  QDateTime mPictureReqTime;
  // Downloaded photos not yet shown in the browser.
  QStringList TakePicFiles;
  // The photo folder's text (`EditPCDirectory`) and the thumbnail's file.
  QString photoFolder_;
  QString thumbnailPath_;

 private:
  void Log(const QString& text) const {
    if (hooks_.Log) hooks_.Log(text);
  }
  void Status(const QString& text) const {
    if (hooks_.Status) hooks_.Status(text);
  }

  // What the user reads about a shot the disk did not take.
  QString HeldText(const idsnap::SaveFailure& failure) const;
  // A cut shot goes aside, never under a shot's name.
  QString CutText(const HeldShot& shot) const;
  void HoldShot(HeldShot shot);
  void CountShotBytes(bool jpeg, qint64 bytes);

  TShutterlink& link_;
  ReleaseSessionHooks hooks_;
  // Oldest first.
  std::deque<HeldShot> heldShots_;
  // The sizes of the last shots, and the kinds of file the last one holds
  // (1 JPEG, 2 RAW).
  std::deque<qint64> lastShotBytes_;
  int lastShotKinds_ = 0;
};

// Raised when the photo folder cannot be made.
class EInOutError : public idsnap::Exception {
 public:
  explicit EInOutError(const QString& message) : idsnap::Exception(QStringLiteral("EInOutError"), message) {}
};

}  // namespace remote
