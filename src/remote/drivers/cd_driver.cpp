// The CD-SDK's callbacks, decoded and reported to the facade's sink.
#include "remote/drivers/cd_driver.h"

#include <cstring>

namespace remote {

// Splits EventID into two independent fields: bits 16 to 19 pick the severity and the low 16 bits
// pick the event; e.g. 0x20004 is a warning that the battery cover opened, while 0x10004 keeps the
// same event with EventSeverityNotUsed.
uint32_t CdDriver::CDCameraEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context) {
  WithFacade(Context, [&](const RegisteredFacade& f) {
    DriverSink& t = *f.sink;
    // When no handler waits for camera events the ID is not decoded at all, so code 5 then does
    // not keep the camera awake either.
    if (!t.Listens(NotifyKind::Event)) return;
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
        // The level is the first four bytes of Data, judged by its low nibble; with Data null or
        // shorter than four bytes it stays 0, and like any nibble other than 2, 3, 4 or 6 it
        // leaves the event NotUsed.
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
        // Code 5 is answered by the sink directly and is not queued as an event.
        t.KeepCameraAwake();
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
    // Codes not listed still reach the sink, as EventNotUsed with the severity found above.
    t.CameraEvent(Ev(severity, event));
  });
  return 0;
}

// Unlike the camera-event callback this one does not ask whether the sink listens, and it reports
// every ID, unlisted ones as RemoteEventCallbackNotUsed with default data.
uint32_t CdDriver::ReleaseEventCallback(uint32_t EventID, const void* Data, uint32_t DataSize, uint32_t Context) {
  WithFacade(Context, [&](const RegisteredFacade& f) {
    DriverSink& t = *f.sink;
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
        // The count in the first four bytes is passed on only when pictures come to the computer;
        // when each shot yields both a thumbnail and a picture it is halved, e.g. 6 items become 3
        // shots, and in camera-only mode NumOfEvents keeps its default.
        if (t.ReleaseMode() != ReleaseModeType::ReleaseModeOnlyToCamera) {
          int32_t n = 0;
          if (Data && DataSize >= 4) std::memcpy(&n, Data, 4);
          if (t.ReleaseDataKind() == ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic) n /= 2;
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
    t.RemoteEvent(event, data);
  });
  return 0;
}

void CdDriver::CDViewfinderCallback(const void* Buffer, uint32_t Size, uint32_t Context) {
  WithFacade(Context, [&](const RegisteredFacade& f) { f.sink->QueueFrame(Buffer, Size); });
}

namespace {

// The SDK's unsigned percentage is cast to the signed value the sink takes; each progress callback
// below only fixes the queue kind.
void ReportProgress(uint32_t context, NotifyKind kind, uint32_t percent) {
  WithFacade(context, [&](const RegisteredFacade& f) { f.sink->Progress(kind, static_cast<int32_t>(percent)); });
}

}  // namespace

void CdDriver::RemoteGetPictureProgressCallback(uint32_t Progress, uint32_t Context) {
  ReportProgress(Context, NotifyKind::RemoteGetPicture, Progress);
}

void CdDriver::RemoteTakePictureProgressCallback(uint32_t Progress, uint32_t Context) {
  ReportProgress(Context, NotifyKind::RemoteTakePicture, Progress);
}

void CdDriver::GetPictureProgressCallback(uint32_t Progress, uint32_t Context) {
  ReportProgress(Context, NotifyKind::GetPicture, Progress);
}

}  // namespace remote
