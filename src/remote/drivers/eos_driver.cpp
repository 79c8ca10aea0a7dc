// The EOS SDK's callbacks, decoded and reported to the facade's sink, and the
// pull of one live-view frame.
#include "remote/drivers/eos_driver.h"

#include <algorithm>
#include <cstring>

#include "remote/eds_ref.h"
#include "remote/sdk/sdk_loader.h"

namespace remote {

using namespace remote::eds;

// Keeps a reference to the shared TEDSDK, which must outlive the driver, and installs the four
// static handlers; they find their facade through the context pointer, not through this object.
EosDriver::EosDriver(TEDSDK& eds) : eds_(eds) {
  InstallEdsEventHandlers({EDObjectEventCallback, EDPropertyEventCallback, EDStateEventCallback, EDProgressCallback});
}

ExtendedControls::Pull EosDriver::PullFrame(ViewfinderPositionType& metadata,
                                            const std::function<void(const QByteArray&)>& show) {
  // The memory stream receives the JPEG; the evf image ref wraps it and carries the frame's
  // metadata, and both are held by EdsRef owners.
  EdsRef stream;
  EdsRef evf;
  EDSDKCheck(REMOTE_EDS(EdsCreateMemoryStream)(0, stream.put()), QStringLiteral("EdsCreateMemoryStream"));
  EDSDKCheck(REMOTE_EDS(EdsCreateEvfImageRef)(stream.get(), evf.put()), QStringLiteral("EdsCreateEvfImageRef"));
  const EdsError result = REMOTE_EDS(EdsDownloadEvfImage)(eds_.mCameraDevice, evf.get());
  Pull pull = Pull::Done;
  switch (result) {
    case 0: {
      ViewfinderPositionType& m = metadata;
      m.Valid = true;
      // Zero-fills the words first, so a property the SDK refuses reads as zeros instead of
      // keeping older values; the buffer holds at most four words.
      auto read = [&](EdsPropertyID id, int32_t* words, int count) {
        std::fill(words, words + count, 0);
        int32_t buffer[4] = {};
        if (REMOTE_EDS(EdsGetPropertyData)(evf.get(), id, 0, static_cast<EdsUInt32>(count * 4), buffer) == 0)
          std::copy(buffer, buffer + count, words);
      };
      int32_t w[4];
      read(kPropEvfZoomPosition, w, 2);
      m.ZoomPosition = {w[0], w[1]};
      // The rectangle's four words become two pairs, the first two and the last two, in the order
      // the SDK gives them.
      read(kPropEvfZoomRect, w, 4);
      m.ZoomRect = {{w[0], w[1]}, {w[2], w[3]}};
      read(kPropEvfImagePosition, w, 2);
      m.ImagePosition = {w[0], w[1]};
      read(kPropEvfCoordinateSystem, w, 2);
      m.CoordSystem = {w[0], w[1]};
      HistogramType histogram{};
      // The histogram is replaced only on a successful read; otherwise metadata keeps whatever it
      // held.
      if (REMOTE_EDS(EdsGetPropertyData)(evf.get(), kPropEvfHistogram, 0, sizeof histogram, histogram.data()) == 0)
        m.Histogram = histogram;
      void* data = nullptr;
      EdsUInt64 length = 0;
      EDSDKCheck(REMOTE_EDS(EdsGetPointer)(stream.get(), &data), QStringLiteral("EdsGetPointer"));
      EDSDKCheck(REMOTE_EDS(EdsGetLength)(stream.get(), &length), QStringLiteral("EdsGetLength"));
      // QByteArray copies the stream's bytes, so `show` gets data that stays valid after the
      // stream is released below; a null pointer shows nothing, although the metadata is already
      // marked valid.
      if (data) show(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length)));
      break;
    }
    // These mean no frame is ready this tick: metadata is left as it was and Done is returned.
    case kErrInvalidHandle:
    case kErrDeviceBusy:
    case kErrObjectNotReady:
      break;  // no frame this tick
    case kErrCommDisconnected:
      pull = Pull::CameraGone;
      break;
    default:
      // Any other code aborts the pull with the error in upper-case hex padded to eight digits,
      // e.g. 0x8D becomes 0000008D.
      throw ECamException(
          QStringLiteral("EdsDownloadEvfImage errorcode 0x%1, %2")
              .arg(QString::number(result, 16).toUpper().rightJustified(8, QLatin1Char('0')), EDSDKErrorText(result)));
  }
  // Both go back before either answer is checked.
  const EdsError evfReleased = evf.Release();
  const EdsError streamReleased = stream.Release();
  EDSDKCheck(evfReleased, QStringLiteral("EdsRelease(evfImage)"));
  EDSDKCheck(streamReleased, QStringLiteral("EdsRelease(stream)"));
  return pull;
}

// A descriptor change of Av, Tv or compensation can yield both a remote event and, during live
// view, a camera event; any other property yields at most the camera event.
EdsError EosDriver::EDPropertyEventCallback(EdsPropertyEvent event, EdsPropertyID property, EdsUInt32, void* context) {
  if (!context) return 0;
  WithFacade(*static_cast<const uint32_t*>(context), [&](const RegisteredFacade& f) {
    DriverSink& t = *f.sink;
    // A new lens offers other apertures (and the body other steps): the
    // window reads the lists again, live view or not, or a value chosen
    // would be read on the old list.
    if (event == kPropertyEventPropertyDescChanged &&
        (property == kPropAv || property == kPropTv || property == kPropExposureCompensation) &&
        t.Listens(NotifyKind::Remote))
      t.RemoteEvent(RemoteEventCallbackType::RemoteEventCallbackChangedByUI);
    // Property changes matter only while live view runs.
    if (!t.Listens(NotifyKind::Event) || !t.PullingFrames()) return;
    // Only plain value changes and descriptor changes become events; other property events end
    // here.
    EventEnumType e;
    if (event == kPropertyEventPropertyChanged)
      e = EventEnumType::EventRemoteParameterChanged;
    else if (event == kPropertyEventPropertyDescChanged)
      e = EventEnumType::EventRemoteNewSupportedParameters;
    else
      return;
    t.CameraEvent(Ev(EventSeverityType::EventSeverityInfo, e));
  });
  return 0;
}

// Each state that is reported carries the Closing severity; WillSoonShutDown is answered by the
// sink, and unlisted states are dropped.
EdsError EosDriver::EDStateEventCallback(EdsStateEvent event, EdsUInt32, void* context) {
  if (!context) return 0;
  WithFacade(*static_cast<const uint32_t*>(context), [&](const RegisteredFacade& f) {
    DriverSink& t = *f.sink;
    if (!t.Listens(NotifyKind::Event)) return;
    using E = EventEnumType;
    E e;
    switch (event) {
      case kStateEventShutdown:
        e = E::EventRemoteShutdownReasonNotKnown;
        break;
      case kStateEventWillSoonShutDown:
        t.KeepCameraAwake();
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
    t.CameraEvent(Ev(EventSeverityType::EventSeverityClosing, e));
  });
  return 0;
}

EdsError EosDriver::EDObjectEventCallback(EdsObjectEvent event, EdsBaseRef item, void* context) {
  bool handled = false;
  if (context) {
    WithFacade(*static_cast<const uint32_t*>(context), [&](const RegisteredFacade& f) {
      DriverSink& t = *f.sink;
      // Without a listener for remote events or an EOS driver the item stays unhandled and is
      // released after the lookup.
      if (!t.Listens(NotifyKind::Remote) || !f.eos) return;
      TEDSDK& eds = f.eos->eds_;
      handled = true;
      using RE = RemoteEventCallbackType;
      if (event == kObjectEventDirItemRequestTransfer) {
        // The download queue takes the item, so it is not released here.
        eds.AddPictureToDownload(item);
        AdditionNotifyRemoteEventType data;
        data.EventValid = NotifyRemoteEventValidType::NotifyRemoteEventValid2;
        data.TypeOfPicture = TypeOfPictureType::TypeOfPicturePicture;
        t.RemoteEvent(RE::RemoteEventCallbackReleaseImageReady, data);
      } else if (event == kObjectEventDirItemCreated) {
        EdsDirectoryItemInfo info{};
        REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info);
        const QByteArray name(info.szFileName,
                              static_cast<qsizetype>(strnlen(info.szFileName, sizeof info.szFileName)));
        const qsizetype dot = name.lastIndexOf('.');
        // Only the first letter of the extension is checked: X.MOV goes to the movie queue, while
        // X.JPG or a name without a dot goes to the card-picture queue.
        if (dot >= 0 && dot + 1 < name.size() && name[dot + 1] == 'M') {
          eds.AddMovieToDownload(item);
          t.RemoteEvent(RE::RemoteEventCallbackReleaseMovieReady);
        } else {
          eds.AddCFPictureToDownload(item);
          t.RemoteEvent(RE::RemoteEventCallbackReleaseImageFromCFCardReady);
        }
      }
    });
  }
  // With nobody to hand it to, the item is let go at once.
  if (!handled && item) EdsRef(item).Reset();
  return 0;
}

EdsError EosDriver::EDProgressCallback(EdsUInt32 percent, void* context, EdsBool*) {
  if (!context) return 0;
  WithFacade(*static_cast<const uint32_t*>(context), [&](const RegisteredFacade& f) {
    if (!f.eos) return;
    // One card-transfer type covers both picture and movie downloads, so its progress goes out
    // under both kinds; memory transfers count as the shot's progress, and the SDK's cancel flag
    // is left untouched.
    switch (f.eos->eds_.mTypeOfFileTransfer.load()) {
      case FileTransferType::FileTransferFromCameraCard:
        f.sink->Progress(NotifyKind::GetPicture, static_cast<int32_t>(percent));
        f.sink->Progress(NotifyKind::RemoteGetMovie, static_cast<int32_t>(percent));
        break;
      case FileTransferType::FileTransferFromCameraMemory:
        f.sink->Progress(NotifyKind::RemoteTakePicture, static_cast<int32_t>(percent));
        break;
      case FileTransferType::FileTransferNotUsed:
        break;
    }
  });
  return 0;
}

}  // namespace remote
