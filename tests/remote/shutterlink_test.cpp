// The camera facade on the simulated EOS camera: its state checks, its queue
// (pumped by calling the timer handler), the callback tables, the EOS frame
// timer and the shooting-parameter file.
#include "remote/shutterlink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "remote/cd_camera.h"
#include "remote/drivers/cd_driver.h"
#include "remote/drivers/eos_driver.h"
#include "remote/drivers/pr_driver.h"
#include "remote/live_view_frame.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using sdk::SdkKind;
using namespace remote::eds;
using E = EventEnumType;
using RE = RemoteEventCallbackType;

// The scenario has one EOS camera. The value 12 of 0x40A is what RemoteGetNumberOfAvailableShots
// later reports, and 112 of 0x406 is the Tv value the parameter file must restore. pictureSize and
// frameSize are the sizes the download and live-view tests expect.
const char kCamera[] = R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 5D Mark II", "subtype": 1, "owner": "Studio",
    "battery": 80, "pictureSize": [640, 400], "frameSize": [960, 640], "frameIntervalMs": 0,
    "properties": {"0x0B": {"type": "uint32", "value": 1}, "0x40A": {"type": "uint32", "value": 12},
                   "0x406": {"type": "uint32", "value": 112}}}]})";

class ShutterlinkTest : public test::SimBackendTest {
 protected:
  void SetUp() override {
    // The base TempDirTest set-up is called directly rather than through SimBackendTest, and this
    // fixture starts the EDS backend itself.
    TempDirTest::SetUp();
    StartBackend(sdk::SdkKind::EDS);
    ASSERT_EQ(control_->Reset(kCamera), 0u);
    // With threading off, the backend fires callbacks on the calling thread, so tests can fire an
    // event and pump the queue without waiting.
    control_->SetThreaded(false);
    // Facade state shared across instances is cleared before the new link is built, so nothing
    // queued or listed by an earlier test leaks in.
    TShutterlink::ResetForTests();
    link_ = std::make_unique<TShutterlink>();
    // The handlers only record what arrives; each test asserts on these vectors after pumping the
    // queue.
    link_->OnEvent = [this](const EventCallbackType& e) { events_.push_back(e.Event); };
    link_->OnRemoteEvent = [this](RE e, const AdditionNotifyRemoteEventType& d) {
      remote_.push_back(e);
      remoteData_.push_back(d);
    };
  }
  void TearDown() override {
    // The link is destroyed first, while the backend it talks to is still running, and the shared
    // state is reset after it.
    link_.reset();
    TShutterlink::ResetForTests();
    StopBackend();
    TempDirTest::TearDown();
  }
  void ConnectAndStart() {
    // Enumeration, then Connect, then RemoteStart: remote calls check these states in this order.
    link_->OpenCameraEnumeration();
    link_->Connect(CamModType::CamModEOS, 0);
    link_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture, false,
                       QString());
  }
  void PumpAll() {
    while (link_->NotifyQueueCount() > 0) link_->ProcessNotifyQueue();
  }
  // CD and PR callbacks take this instance number as their context, while the EOS callbacks take
  // its address.
  uint32_t Context() const { return link_->EDSDK().mInstanceNumber; }
  static QString Message(const std::function<void()>& f) { return test::ExceptionMessage(f); }

  std::unique_ptr<TShutterlink> link_;
  std::vector<E> events_;
  std::vector<RE> remote_;
  std::vector<AdditionNotifyRemoteEventType> remoteData_;
};

TEST_F(ShutterlinkTest, ChecksRaiseTheirTextsInTheTablesOrder) {
  EXPECT_EQ(link_->Version(), 7.6f);
  EXPECT_EQ(link_->EOSViewfinderRefreshInterval(), 50);
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;
  } unconnected[] = {
      {"R before C", [&] { link_->RemoteGetNumberOfAvailableShots(); }, "Camera not in remote mode"},
      {"C", [&] { link_->SetOwnerName(QStringLiteral("X")); }, "No camera is connected"},
      {"V before C", [&] { link_->RemoteSetViewfinderZoom({}); }, "Camera not in viewfinder mode"},
      {"C before P", [&] { link_->RemoteBULBMode(true); }, "No camera is connected"},
      {"movie end", [&] { link_->RemoteEndMovieRecording(); }, "Camera not in movie recording mode"},
      {"file needs R", [&] { link_->RemoteSaveCameraRemoteParams(QStringLiteral("x")); }, "Camera not in remote mode"},
  };
  // Each call fails several checks at once, and the expected text shows which check comes first.
  // For example, the viewfinder zoom reports the viewfinder state before the connection.
  for (const auto& c : unconnected) EXPECT_EQ(Message(c.call), QLatin1String(c.message)) << c.what;
  // Asking for a viewfinder image while unconnected returns true instead of raising.
  EXPECT_TRUE(link_->RemoteGetViewfinderImage());

  ConnectAndStart();
  EXPECT_EQ(Message([&] { link_->Connect(CamModType::CamModEOS, 0); }), QStringLiteral("Camera already connected."));
  EXPECT_EQ(link_->RemoteGetNumberOfAvailableShots(), 12);
  EXPECT_EQ(link_->GetBodyID(), QString());
  const RemoteZoomCapabilityType zoom = link_->RemoteGetZoomPos();
  // This camera reports no zoom at all, so the three positions add up to zero.
  EXPECT_EQ(zoom.CurrentZoomPos + zoom.MaxOpticalZoomPos + zoom.MaxZoomPos, 0);
  link_->RemoteStartMovieRecording();
  EXPECT_EQ(Message([&] { link_->RemoteStartMovieRecording(); }), QStringLiteral("Camera already in recording mode"));
  link_->RemoteEndMovieRecording();

  // Any waits taken while the viewfinder starts and stops go to the recorder rather than the real
  // sleeper.
  test::RecordingSleeper sleeper;
  link_->RemoteStartViewfinder(false);
  link_->RemoteSetViewfinderZoom(RemoteViewFinderZoomType::RemoteViewFinderZoomx5);
  link_->RemoteStopViewfinder();
  EXPECT_EQ(Message([&] { link_->RemoteSetViewfinderZoom({}); }), QStringLiteral("Camera not in viewfinder mode"));
  link_->Disconnect();
  // After Disconnect, the connection check applies again to calls that passed before.
  EXPECT_EQ(Message([&] { link_->GetBodyID(); }), QStringLiteral("No camera is connected"));
}

TEST_F(ShutterlinkTest, ThreadedEventsArriveInOrderOnePerPumpAndNoneAfterClose) {
  ConnectAndStart();
  // Threading is switched on only after connecting, so the three events are delivered from the
  // backend's own thread.
  control_->SetThreaded(true);
  for (uint32_t code : {kStateEventCaptureError, kStateEventInternalError, kStateEventShutdown})
    control_->FireEvent(0, 0, code, 0);
  QElapsedTimer clock;
  clock.start();
  while (link_->NotifyQueueCount() < 3 && clock.elapsed() < 60000) QThread::msleep(2);
  ASSERT_EQ(link_->NotifyQueueCount(), 3);
  for (int left = 2; left >= 0; --left) {
    link_->ProcessNotifyQueue();
    EXPECT_EQ(link_->NotifyQueueCount(), left);
  }
  // The three state codes map, in firing order, to capture error, unrecoverable error and shutdown
  // of unknown reason.
  EXPECT_EQ(events_, (std::vector<E>{E::EventRemoteCaptureError, E::EventUnrecoverableError,
                                     E::EventRemoteShutdownReasonNotKnown}));

  // A handler that raises loses only its own entry.
  control_->SetThreaded(false);
  link_->OnEvent = [](const EventCallbackType&) { throw ECamException(QStringLiteral("handler")); };
  control_->FireEvent(0, 0, kStateEventCaptureError, 0);
  control_->FireEvent(0, 0, kStateEventCaptureError, 0);
  // The entry leaves the queue before its handler runs, so the throw takes one entry and leaves
  // the other queued (2 → 1).
  EXPECT_EQ(Message([&] { link_->ProcessNotifyQueue(); }), QStringLiteral("handler"));
  EXPECT_EQ(link_->NotifyQueueCount(), 1);

  link_->CloseCameraEnumeration();
  // Closing the enumeration drops whatever is still queued.
  EXPECT_EQ(link_->NotifyQueueCount(), 0);
  // A callback that arrives after the close queues nothing, even with the same context.
  EosDriver::EDStateEventCallback(kStateEventCaptureError, 0, &link_->EDSDK().mInstanceNumber);
  EXPECT_EQ(link_->NotifyQueueCount(), 0);
}

TEST_F(ShutterlinkTest, CallbackTablesQueueWhatTheirCodesMean) {
  link_->OpenCameraEnumeration();
  uint32_t context = Context();
  void* eosContext = &link_->EDSDK().mInstanceNumber;

  // CD: any code reaches the handler, an unknown one as EventNotUsed; 5 queues nothing.
  const int32_t weak = 4;
  // Code 0x20001 with payload 4 becomes EventBatteryLevelWeak, the first recorded event.
  CdDriver::CDCameraEventCallback(0x20001, &weak, 4, context);
  CdDriver::CDCameraEventCallback(99, nullptr, 0, context);
  CdDriver::CDCameraEventCallback(5, nullptr, 0, context);
  // EOS: an unknown state code and a property change without live view queue nothing.
  EosDriver::EDStateEventCallback(0x3FF, 0, eosContext);
  EosDriver::EDPropertyEventCallback(kPropertyEventPropertyChanged, 0x406, 0, eosContext);
  // PR: the battery by its second parameter.
  std::vector<uint32_t> record(PrDriver::kPRTakenRecordSize / 4, 0);
  record[1] = 0xC00A << 16;
  // With code 0xC00A, word 4 carries the level: 3 gives EventBatteryLevelSafetyLow.
  record[4] = 3;
  PrDriver::PRCameraEventCallback(record.data(), context);
  record[1] = 0xC008u << 16;
  // Code 0xC008 queues no event: it only raises PRTakenPictureCount to 1, which is why three
  // events are expected, not four.
  PrDriver::PRCameraEventCallback(record.data(), context);
  PumpAll();
  EXPECT_EQ(events_, (std::vector<E>{E::EventBatteryLevelWeak, E::EventNotUsed, E::EventBatteryLevelSafetyLow}));
  EXPECT_EQ(link_->PRTakenPictureCount(), 1);

  // CD release complete: five items of "both thumbnail and picture" are two pictures.
  link_->Connect(CamModType::CamModEOS, 0);
  link_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic,
                     false, QString());
  const int32_t five = 5;
  remote_.clear();
  remoteData_.clear();
  // Code 29 with a payload of 5 is reported as ReleaseComplete with NumOfEvents 2 under the
  // both-thumbnail-and-picture data kind.
  CdDriver::ReleaseEventCallback(29, &five, 4, context);
  // An unknown release code still reaches the handler, as RemoteEventCallbackNotUsed.
  CdDriver::ReleaseEventCallback(77, nullptr, 0, context);
  PumpAll();
  ASSERT_EQ(remote_.size(), 2u);
  EXPECT_EQ(remote_[0], RE::RemoteEventCallbackReleaseComplete);
  EXPECT_EQ(remoteData_[0].NumOfEvents, 2);
  EXPECT_EQ(remote_[1], RE::RemoteEventCallbackNotUsed);

  // Property changes count while the frame timer runs.
  test::RecordingSleeper sleeper;
  link_->RemoteStartViewfinder(false);
  events_.clear();
  // The same property change that queued nothing at the start now queues
  // EventRemoteParameterChanged, because the viewfinder is running.
  EosDriver::EDPropertyEventCallback(kPropertyEventPropertyChanged, 0x406, 0, eosContext);
  PumpAll();
  EXPECT_EQ(events_, std::vector<E>{E::EventRemoteParameterChanged});
  // Unknown instances and unassigned events end quietly.
  CdDriver::CDCameraEventCallback(2, nullptr, 0, 999);
  link_->OnEvent = nullptr;
  // With no OnEvent handler assigned, the event is not queued at all.
  CdDriver::CDCameraEventCallback(2, nullptr, 0, context);
  EXPECT_EQ(link_->NotifyQueueCount(), 0);
}

TEST_F(ShutterlinkTest, AShotIsAnnouncedDownloadedAndReportsProgress) {
  ConnectAndStart();
  std::vector<int32_t> progress;
  link_->OnRemoteTakePictureEvent = [&](int32_t p) { progress.push_back(p); };
  // Taking a picture queues ReleaseImageReady, and the announcement carries the picture type.
  link_->RemoteTakePicture();
  PumpAll();
  ASSERT_EQ(remote_, std::vector<RE>{RE::RemoteEventCallbackReleaseImageReady});
  EXPECT_EQ(remoteData_[0].TypeOfPicture, TypeOfPictureType::TypeOfPicturePicture);
  const QString file = TempPath(QStringLiteral("shot.jpg"));
  // The download writes the file at the camera's pictureSize and reports progress through
  // OnRemoteTakePictureEvent, here at 50 and then 100.
  link_->RemoteGetPicture(file, PictureTypeType::PictureTypeFull);
  PumpAll();
  EXPECT_EQ(QImage(file).size(), QSize(640, 400));
  EXPECT_EQ(progress, (std::vector<int32_t>{50, 100}));
}

// What a session announced goes with it: released while the session is still
// open, so the next session starts from its own pictures.
TEST_F(ShutterlinkTest, DisconnectReleasesAndEmptiesEveryDownloadList) {
  ConnectAndStart();
  ASSERT_EQ(control_->SetProperty(0, kPropSaveTo, 3), 0u);  // the computer and the card
  link_->RemoteTakePicture();
  link_->RemoteStartMovieRecording();
  link_->RemoteEndMovieRecording();
  std::vector<uint32_t> record(PrDriver::kPRTakenRecordSize / 4, 0);
  record[1] = 0xC008u << 16;
  PrDriver::PRCameraEventCallback(record.data(), Context());
  const TEDSDK& eds = link_->EDSDK();
  // Together the picture, the movie and the save-to setting leave three entries spread over the
  // three download lists.
  ASSERT_EQ(eds.PendingDownloads(0) + eds.PendingDownloads(1) + eds.PendingDownloads(2), 3);
  ASSERT_EQ(link_->PRTakenPictureCount(), 1);

  const qsizetype mark = control_->Log().size();
  link_->Disconnect();
  EXPECT_EQ(eds.PendingDownloads(0) + eds.PendingDownloads(1) + eds.PendingDownloads(2), 0);
  EXPECT_EQ(link_->PRTakenPictureCount(), 0);
  QStringList calls;
  // Only the call name before '(' is kept, so the arguments and results in the log do not matter.
  for (const QString& line : control_->Log().mid(mark)) calls << line.section('(', 0, 0);
  // Every announced item is released before the session closes: three EdsRelease calls come first,
  // then EdsCloseSession.
  EXPECT_EQ(calls, (QStringList{"EdsRelease", "EdsRelease", "EdsRelease", "EdsCloseSession"}));
}

// One call forgets what every facade shares, the three camera lists included.
TEST_F(ShutterlinkTest, TheTestResetForgetsTheCameraListsToo) {
  // The fixture's link is dropped first, so only the standalone TEDSDK below fills the shared
  // lists.
  link_.reset();
  TEDSDK eds;
  eds.InitCommunications();
  QStringList names;
  // Enumerating through a bare TEDSDK is enough to fill the shared EOS list with the one simulated
  // camera.
  eds.EnumerateCameras(names);
  ASSERT_EQ(EDCameraList().size(), 1u);
  // The CD and PR lists are filled by hand, since the test only needs them to be non-empty before
  // the reset.
  CDCameraList().resize(1);
  PRCameraList().OldCameras = {0};
  TShutterlink::ResetForTests();
  EXPECT_TRUE(EDCameraList().empty());
  EXPECT_TRUE(CDCameraList().empty());
  EXPECT_TRUE(PRCameraList().OldCameras.empty());
  // Communications are finished after the reset, on the TEDSDK object that started them.
  eds.FinilizeCommunications();
}

TEST_F(ShutterlinkTest, FrameTimerDeliversFramesAndHandlesTheCamerasAnswers) {
  ConnectAndStart();
  std::vector<QSize> frames;
  link_->OnViewfinderEvent = [&](const QByteArray& jpeg, const ViewfinderPositionType& m) {
    EXPECT_TRUE(m.Valid);
    EXPECT_EQ(m.CoordSystem.Width, 640);
    frames.push_back(DecodeLiveViewFrame(jpeg).size());
  };
  test::RecordingSleeper sleeper;
  // An interval of 0 lets the test drive frames by calling TimerEOSViewfinderTimer itself.
  link_->SetEOSViewfinderRefreshInterval(0);
  link_->RemoteStartViewfinder(false);
  EXPECT_FALSE(link_->EOSViewfinderTimerActive());
  // The first request starts the timer and returns false, and a second request while one is
  // pending changes nothing.
  EXPECT_FALSE(link_->RemoteGetViewfinderImage());
  EXPECT_FALSE(link_->RemoteGetViewfinderImage());  // one request at a time
  EXPECT_TRUE(link_->EOSViewfinderTimerActive());
  // One timer tick downloads one frame at the camera's frameSize, hands it to OnViewfinderEvent
  // and stops the timer until the next request.
  link_->TimerEOSViewfinderTimer();
  EXPECT_FALSE(link_->EOSViewfinderTimerActive());
  EXPECT_EQ(frames, std::vector<QSize>{QSize(960, 640)});

  // An object-not-ready answer is swallowed: the tick gives no frame and raises nothing.
  control_->FailCall("EdsDownloadEvfImage", 1, kErrObjectNotReady);
  link_->TimerEOSViewfinderTimer();
  EXPECT_EQ(frames.size(), 1u);
  // Any other error code is raised as "<call> errorcode 0x%08X, <description>".
  control_->FailCall("EdsDownloadEvfImage", 1, 0x2);
  EXPECT_EQ(Message([&] { link_->TimerEOSViewfinderTimer(); }),
            QStringLiteral("EdsDownloadEvfImage errorcode 0x00000002, Internal error"));
  link_->RemoteGetViewfinderImage();
  control_->Disconnect(0);
  // Once the camera is gone, the tick stops the timer without a frame and without raising.
  link_->TimerEOSViewfinderTimer();
  EXPECT_FALSE(link_->EOSViewfinderTimerActive());
  EXPECT_EQ(frames.size(), 1u);
}

// The SDK refusing a reference back after a frame: the frame is shown, the
// refusal raised with its name, and the next request goes on. A handler that
// raises keeps its own error even when a release then fails too.
TEST_F(ShutterlinkTest, ARefusedReleaseAfterAFrameIsRaisedWithoutHidingAnEarlierError) {
  ConnectAndStart();
  int frames = 0;
  bool handlerRaises = false;
  link_->OnViewfinderEvent = [&](const QByteArray&, const ViewfinderPositionType&) {
    ++frames;
    if (handlerRaises) throw ECamException(QStringLiteral("handler"));
  };
  test::RecordingSleeper sleeper;
  link_->SetEOSViewfinderRefreshInterval(0);
  link_->RemoteStartViewfinder(false);
  // The request must be pending before the failure is armed, so the refused release happens inside
  // this tick.
  ASSERT_FALSE(link_->RemoteGetViewfinderImage());
  control_->FailCall("EdsRelease", 1, 0x2);
  EXPECT_EQ(Message([&] { link_->TimerEOSViewfinderTimer(); }),
            QStringLiteral("EdsRelease(evfImage) errorcode 0x00000002, Internal error"));
  // The frame reached the handler before the release failure was raised.
  EXPECT_EQ(frames, 1);

  handlerRaises = true;
  // Despite the earlier raise, a new request still starts, because the failed tick ended the
  // pending one.
  ASSERT_FALSE(link_->RemoteGetViewfinderImage()) << "the refused pull ended its request";
  control_->FailCall("EdsRelease", 1, 0x2);
  // The handler's exception is the one seen; the release failure that follows does not replace it.
  EXPECT_EQ(Message([&] { link_->TimerEOSViewfinderTimer(); }), QStringLiteral("handler"));
  EXPECT_EQ(frames, 2);
  EXPECT_FALSE(link_->RemoteGetViewfinderImage());
}

// A PowerShot frame waiting in the queue while an EOS frame with metadata is
// painted keeps its own (invalid) metadata.
TEST_F(ShutterlinkTest, AQueuedFrameCarriesItsOwnMetadata) {
  ConnectAndStart();
  std::vector<bool> valid;
  link_->OnViewfinderEvent = [&](const QByteArray&, const ViewfinderPositionType& m) { valid.push_back(m.Valid); };
  link_->SetEOSViewfinderRefreshInterval(0);
  link_->RemoteStartViewfinder(false);
  link_->RemoteGetViewfinderImage();
  const QByteArray frame("queued frame");
  // A CD viewfinder frame is queued rather than painted, and it keeps its own metadata.
  CdDriver::CDViewfinderCallback(frame.constData(), static_cast<uint32_t>(frame.size()), Context());
  // The tick paints the EOS frame directly with valid metadata. The queued frame comes after it
  // when the queue is pumped, with Valid false.
  link_->TimerEOSViewfinderTimer();
  PumpAll();
  EXPECT_EQ(valid, (std::vector<bool>{true, false}));
}

TEST_F(ShutterlinkTest, ShootingParameterFileRoundTripsAndRefusesAWrongOne) {
  ConnectAndStart();
  // A Cyrillic file name checks that the path survives the round trip through the file API.
  const QString file = TempPath(QStringLiteral("Параметры.dat"));
  link_->RemoteSaveCameraRemoteParams(file);
  // The saved file is 52 bytes long.
  EXPECT_EQ(QFileInfo(file).size(), 52);
  // Tv is moved away from 112, so only a successful load can bring it back.
  control_->SetProperty(0, kPropTv, 0x98);
  link_->RemoteLoadCameraRemoteParams(file);
  EXPECT_EQ(control_->GetProperty(0, kPropTv), 112u);

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Rewriting the first four bytes makes the file's format check fail.
  f.write(QByteArray("\x2F\x00\x00\x00", 4));
  f.close();
  control_->SetProperty(0, kPropTv, 0x98);
  EXPECT_EQ(Message([&] { link_->RemoteLoadCameraRemoteParams(file); }),
            QStringLiteral("Camera remote parameters file ") + file +
                QStringLiteral(" is of invalid data format. Please create a new file."));
  // Tv is unchanged, so a file that fails the check writes nothing to the camera.
  EXPECT_EQ(control_->GetProperty(0, kPropTv), 0x98u);
}

}  // namespace
}  // namespace remote
