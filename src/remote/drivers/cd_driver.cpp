// The CD-SDK's callbacks, decoded into the facade's queue.
#include "remote/drivers/cd_driver.h"

#include <cstring>

namespace remote {

uint32_t TShutterlink::CDCameraEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    if (!t.OnEvent) return;
    using Sev = EventSeverityType;
    using E = EventEnumType;
    Sev severity;
    switch (EventID & 0xF0000) {
      case 0x20000:
        severity = Sev::EventSeverityWarning;
        break;
      case 0x40000:
        severity = Sev::EventSeverityClosing;
        break;
      case 0:
        severity = Sev::EventSeverityInfo;
        break;
      default:
        severity = Sev::EventSeverityNotUsed;
    }
    E event = E::EventNotUsed;
    switch (EventID & 0xFFFF) {
      case 1: {
        int32_t level = 0;
        if (Data && DataSize >= 4) std::memcpy(&level, Data, 4);
        switch (level & 0xF) {
          case 6:
            event = E::EventBatteryLevelNormal;
            break;
          case 4:
            event = E::EventBatteryLevelWeak;
            break;
          case 3:
            event = E::EventBatteryLevelSafetyLow;
            break;
          case 2:
            event = E::EventBatteryLevelLB;
            break;
        }
        break;
      }
      case 2:
        event = E::EventDialChanged;
        break;
      case 3:
        event = E::EventCFGateOpened;
        break;
      case 4:
        event = E::EventBatteryCoverOpened;
        break;
      case 5:
        t.ExtendShutdownTimer();
        return;
      case 6:
        event = E::EventUnrecoverableError;
        break;
      case 7:
        event = E::EventUnkonwnCommandReceived;
        break;
      case 11:
        event = E::EventRemoteParameterChanged;
        break;
      case 13:
        event = E::EventConnectionDisappeared;
        break;
    }
    t.QueueEvent(Ev(severity, event));
  });
  return 0;
}

uint32_t TShutterlink::ReleaseEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    using RE = RemoteEventCallbackType;
    AdditionNotifyRemoteEventType data;
    RE event = RE::RemoteEventCallbackNotUsed;
    switch (EventID) {
      case 10:
        event = RE::RemoteEventCallbackResetHWError;
        break;
      case 27:
        event = RE::RemoteEventCallbackChangedByUI;
        break;
      case 28:
        event = RE::RemoteEventCallbackReleaseStart;
        break;
      case 29:
        event = RE::RemoteEventCallbackReleaseComplete;
        data.EventValid = NotifyRemoteEventValidType::NotifyRemoteEventValid1;
        if (t.mReleaseMode != ReleaseModeType::ReleaseModeOnlyToCamera) {
          int32_t n = 0;
          if (Data && DataSize >= 4) std::memcpy(&n, Data, 4);
          if (t.mReleaseDataKind == ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic) n /= 2;
          data.NumOfEvents = n;
        }
        break;
      case 30:
        event = RE::RemoteEventCallbackCamReleaseOn;
        break;
      case 32:
        event = RE::RemoteEventCallbackViewfinderOff;
        break;
      case 33:
        event = RE::RemoteEventCallbackViewfinderOn;
        break;
    }
    t.QueueRemote(event, data);
  });
  return 0;
}

void TShutterlink::CDViewfinderCallback(const void* Buffer, uint32_t Size, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    // At most one frame waits; later ones are dropped until it is shown.
    if (!t.OnViewfinderEvent || !Buffer || t.mNewViewfinderPic.exchange(true)) return;
    NotifyEntry e;
    e.kind = NotifyKind::Viewfinder;
    e.frame = QByteArray(static_cast<const char*>(Buffer), static_cast<qsizetype>(Size));
    // A PowerShot frame has no position metadata: its own stays invalid.
    if (!t.notifyQueue_->Push(std::move(e))) t.mNewViewfinderPic = false;
  });
}

void TShutterlink::RemoteGetPictureProgressCallback(uint32_t Progress, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    t.QueuePercent(NotifyKind::RemoteGetPicture, t.OnRemoteGetPictureEvent, static_cast<int32_t>(Progress));
  });
}

void TShutterlink::RemoteTakePictureProgressCallback(uint32_t Progress, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    t.QueuePercent(NotifyKind::RemoteTakePicture, t.OnRemoteTakePictureEvent, static_cast<int32_t>(Progress));
  });
}

void TShutterlink::GetPictureProgressCallback(uint32_t Progress, uint32_t Context) {
  WithInstance(Context, [&](TShutterlink& t) {
    t.QueuePercent(NotifyKind::GetPicture, t.OnGetPictureEvent, static_cast<int32_t>(Progress));
  });
}

}  // namespace remote
