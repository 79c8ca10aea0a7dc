// The road of one photo, without the window: remote release mode over the
// camera facade, the camera's announcements counted, and one download per
// tick of the receive timer (a thumbnail first while thumbnails are counted,
// then the picture) into the photo folder. The window gives its side through
// the hooks; a hook left empty does nothing.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "remote/cam_defines.h"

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
};

class ReleaseSession {
 public:
  ReleaseSession(TShutterlink& link, ReleaseSessionHooks hooks);

  // Enters release mode; raises ECamException when the camera has no remote control.
  void StartReleasePic(bool probeRemoteParameters, const QString& cacheFolder);
  void StopReleasePic();
  // Creates the photo folder; raises when it still does not exist or cannot be written.
  void PreparePhotoFolder() const;
  void TakePicture();
  void ShutterlinkRemoteEvent(RemoteEventCallbackType event, const AdditionNotifyRemoteEventType& data);
  // One picture per tick.
  void TimerReceivePicturesTimer();
  void PictureTaken();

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

  TShutterlink& link_;
  ReleaseSessionHooks hooks_;
};

// Raised when the photo folder cannot be made.
class EInOutError : public idsnap::Exception {
 public:
  explicit EInOutError(const QString& message) : idsnap::Exception(QStringLiteral("EInOutError"), message) {}
};

}  // namespace remote
