// The EOS SDK's callbacks, decoded into the facade's queue.
#include "remote/drivers/eos_driver.h"

#include <cstring>

#include "remote/sdk/sdk_loader.h"
#include "remote/shutterlink.h"

namespace remote {

using namespace remote::eds;

EdsError TShutterlink::EDPropertyEventCallback(EdsPropertyEvent event, EdsPropertyID, EdsUInt32, void* context) {
  if (!context) return 0;
  WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
    // Property changes matter only while live view runs.
    if (!t.OnEvent || !t.frameTimerOn_) return;
    EventEnumType e;
    if (event == kPropertyEventPropertyChanged)
      e = EventEnumType::EventRemoteParameterChanged;
    else if (event == kPropertyEventPropertyDescChanged)
      e = EventEnumType::EventRemoteNewSupportedParameters;
    else
      return;
    NotifyEntry entry;
    entry.kind = NotifyKind::Event;
    entry.event = Ev(EventSeverityType::EventSeverityInfo, e);
    t.Queue(std::move(entry));
  });
  return 0;
}

EdsError TShutterlink::EDStateEventCallback(EdsStateEvent event, EdsUInt32, void* context) {
  if (!context) return 0;
  WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
    if (!t.OnEvent) return;
    using E = EventEnumType;
    E e;
    switch (event) {
      case kStateEventShutdown:
        e = E::EventRemoteShutdownReasonNotKnown;
        break;
      case kStateEventWillSoonShutDown:
        t.ExtendShutdownTimer();
        return;
      case kStateEventCaptureError:
        e = E::EventRemoteCaptureError;
        break;
      case kStateEventInternalError:
        e = E::EventUnrecoverableError;
        break;
      default:
        return;
    }
    NotifyEntry entry;
    entry.kind = NotifyKind::Event;
    entry.event = Ev(EventSeverityType::EventSeverityClosing, e);
    t.Queue(std::move(entry));
  });
  return 0;
}

EdsError TShutterlink::EDObjectEventCallback(EdsObjectEvent event, EdsBaseRef item, void* context) {
  bool handled = false;
  if (context) {
    WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
      if (!t.OnRemoteEvent) return;
      handled = true;
      using RE = RemoteEventCallbackType;
      if (event == kObjectEventDirItemRequestTransfer) {
        t.mEDSDK.AddPictureToDownload(item);
        AdditionNotifyRemoteEventType data;
        data.EventValid = NotifyRemoteEventValidType::NotifyRemoteEventValid2;
        data.TypeOfPicture = TypeOfPictureType::TypeOfPicturePicture;
        t.QueueRemote(RE::RemoteEventCallbackReleaseImageReady, data);
      } else if (event == kObjectEventDirItemCreated) {
        EdsDirectoryItemInfo info{};
        REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info);
        const QByteArray name(info.szFileName,
                              static_cast<qsizetype>(strnlen(info.szFileName, sizeof info.szFileName)));
        const qsizetype dot = name.lastIndexOf('.');
        if (dot >= 0 && dot + 1 < name.size() && name[dot + 1] == 'M') {
          t.mEDSDK.AddMovieToDownload(item);
          t.QueueRemote(RE::RemoteEventCallbackReleaseMovieReady);
        } else {
          t.mEDSDK.AddCFPictureToDownload(item);
          t.QueueRemote(RE::RemoteEventCallbackReleaseImageFromCFCardReady);
        }
      }
    });
  }
  // With nobody to hand it to, the item is let go at once.
  if (!handled && item) REMOTE_EDS(EdsRelease)(item);
  return 0;
}

EdsError TShutterlink::EDProgressCallback(EdsUInt32 percent, void* context, EdsBool*) {
  if (!context) return 0;
  WithInstance(*static_cast<const uint32_t*>(context), [&](TShutterlink& t) {
    switch (t.mEDSDK.mTypeOfFileTransfer.load()) {
      case FileTransferType::FileTransferFromCameraCard:
        t.QueuePercent(NotifyKind::GetPicture, t.OnGetPictureEvent, static_cast<int32_t>(percent));
        t.QueuePercent(NotifyKind::RemoteGetMovie, t.OnRemoteGetMovieEvent, static_cast<int32_t>(percent));
        break;
      case FileTransferType::FileTransferFromCameraMemory:
        t.QueuePercent(NotifyKind::RemoteTakePicture, t.OnRemoteTakePictureEvent, static_cast<int32_t>(percent));
        break;
      case FileTransferType::FileTransferNotUsed:
        break;
    }
  });
  return 0;
}

}  // namespace remote
