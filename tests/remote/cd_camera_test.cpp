// The older PowerShot camera (CD-SDK) through the facade on the simulated
// camera: enumeration, connection, remote start with probing both ways,
// shots and their downloads, zoom, AF lock, owner, time, card, viewfinder,
// and that no SDK handle is left behind when a call fails half-way.
#include "remote/cd_camera.h"

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include "remote/code_tables.h"
#include "remote/drivers/cd_driver.h"
#include "remote/pr_camera.h"
#include "remote/shutterlink.h"
#include "remote/supported_param_cache.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using sdk::SdkKind;
using E = EventEnumType;
using RE = RemoteEventCallbackType;
using RM = ReleaseModeType;
using RK = ReleaseDataKindType;

// Av codes 0x20, 0x28, 0x30 are the ordinals 10, 13 and 16.
const char kG5[] = R"({"cameras": [
  {"sdk": "cd", "name": "Canon PowerShot G5", "owner": "Studio", "battery": "0x20000004",
   "cdFaculty": "0x4000001F", "cdZoom": [8, 32], "pictureSize": [320, 200],
   "card": ["IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"],
   "properties": {"ShootingMode": {"value": 1, "desc": [0, 1, 4]},
                  "AvValue": {"value": "0x28", "desc": ["0x20", "0x28", "0x30"]},
                  "TvValue": {"value": "0x40", "desc": ["0x40", "0x48"]}}},
  {"sdk": "cd", "name": "Canon PowerShot A80", "battery": "0x10000006"}]})";

// Each test runs against the CD simulator backend, with TShutterlink's shared state reset before
// and after. A test builds a fresh facade through Open or Connect and drains queued notifications
// with PumpAll.
class CdCameraTest : public test::SimBackendTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    StartBackend(sdk::SdkKind::CD);
    TShutterlink::ResetForTests();
  }
  void TearDown() override {
    // The facade is destroyed first, while the backend it calls is still running; the shared state
    // is reset only after that.
    link_.reset();
    TShutterlink::ResetForTests();
    StopBackend();
    TempDirTest::TearDown();
  }
  // A fresh facade over `scenario`, its cameras enumerated.
  CameraConnectedType Open(const char* scenario = kG5) {
    // Reset loads a scenario and returns 0 on success. Each Open starts unthreaded; only the
    // viewfinder test turns threading on.
    EXPECT_EQ(control_->Reset(scenario), 0u);
    control_->SetThreaded(false);
    link_ = std::make_unique<TShutterlink>();
    // The callbacks only record what they receive. They run inside PumpAll, on the test thread.
    link_->OnEvent = [this](const EventCallbackType& e) { events_.push_back(e); };
    link_->OnRemoteEvent = [this](RE e, const AdditionNotifyRemoteEventType& d) { remote_.push_back({e, d}); };
    link_->OnRemoteProbeParamEvent = [this](int32_t percent) { progress_.push_back(percent); };
    return link_->OpenCameraEnumeration();
  }
  ConnectInfoType Connect(int camera = 0, const char* scenario = kG5) {
    Open(scenario);
    return link_->Connect(CamModType::CamModPowerShot, camera);
  }
  RemoteFuncType Start(RM mode = RM::ReleaseModeOnlyToPC, RK kind = RK::ReleaseDataKingTakeBothThumbAndPic,
                       bool probe = false, const QString& cache = QString()) {
    return link_->RemoteStart(mode, kind, probe, cache);
  }
  // Processing can queue more notifications, so it loops until the count reaches zero rather than
  // processing once.
  void PumpAll() {
    while (link_->NotifyQueueCount() > 0) link_->ProcessNotifyQueue();
  }
  uint32_t Handles() {
    QLibrary library(sdk::BackendPath(SdkKind::CD));
    auto count = reinterpret_cast<uint32_t (*)()>(library.resolve("SimControlHandleCount"));
    // When the export is missing it returns 9999, so every comparison with a real handle count
    // fails.
    return count ? count() : 9999;
  }
  // The simulator logs each call as "Name(args)". Matching the name together with its "(" keeps
  // one function's calls apart from another's whose name begins the same way.
  QStringList CallsOf(const QString& function) {
    QStringList calls;
    for (const QString& line : control_->Log())
      if (line.startsWith(function + QLatin1Char('('))) calls.append(line);
    return calls;
  }
  static QString Message(const std::function<void()>& f) { return test::ExceptionMessage(f); }

  std::unique_ptr<TShutterlink> link_;
  std::vector<EventCallbackType> events_;
  std::vector<std::pair<RE, AdditionNotifyRemoteEventType>> remote_;
  std::vector<int32_t> progress_;
};

TEST(CdCameraValues, BatteryWordsDataKindsAndCameraSeconds) {
  using S = BatterySourceType;
  using T = BatteryStatusType;
  const struct {
    uint32_t word;
    S source;
    T status;
  } batteries[] = {{0x20000004, S::BatterySourceLitium, T::BatteryStatusWeak},
                   {0x10000006, S::BatterySourceAC, T::BatteryStatusNormal},
                   {0x70000001, S::BatterySourceUnknown, T::BatteryStatusUnknown},
                   {0x50000003, S::BatterySourceAlMN, T::BatteryStatusSafetyLow}};
  // The battery word yields both a source and a status; a word outside the known values gives
  // Unknown for both.
  for (const auto& b : batteries) {
    const BatteryType got = CDBatteryFromWord(b.word);
    EXPECT_EQ(got.BatterySource, b.source) << std::hex << b.word;
    EXPECT_EQ(got.BatteryStatus, b.status) << std::hex << b.word;
  }

  const struct {
    RM mode;
    RK kind;
    uint32_t bits;
  } kinds[] = {{RM::ReleaseModeOnlyToPC, RK::ReleaseDataKindTakeOnlyThumbnail, 1},
               {RM::ReleaseModeOnlyToPC, RK::ReleaseDataKindTakeOnlyPicture, 2},
               {RM::ReleaseModeOnlyToPC, RK::ReleaseDataKingTakeBothThumbAndPic, 3},
               {RM::ReleaseModeBothPCAndCamera, RK::ReleaseDataKindTakeOnlyThumbnail, 5},
               {RM::ReleaseModeBothPCAndCamera, RK::ReleaseDataKindTakeOnlyPicture, 10},
               {RM::ReleaseModeBothPCAndCamera, RK::ReleaseDataKingTakeBothThumbAndPic, 15},
               {RM::ReleaseModeOnlyToCamera, RK::ReleaseDataKindTakeOnlyThumbnail, 4},
               {RM::ReleaseModeOnlyToCamera, RK::ReleaseDataKindTakeOnlyPicture, 8},
               {RM::ReleaseModeOnlyToCamera, RK::ReleaseDataKingTakeBothThumbAndPic, 12}};
  // OnlyToPC gives 1, 2 and 3; OnlyToCamera gives the same bits shifted left by two (4, 8, 12);
  // Both gives the OR of the two (5, 10, 15).
  for (const auto& k : kinds) EXPECT_EQ(CDReleaseDataKind(k.mode, k.kind), k.bits);

  // Summer and winter alike lose only the standard hour of Berlin.
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  // Local 12:00:30 read as if it were UTC, minus the zone's standard 3600 seconds, is the camera
  // value in both July and January, so summer time never adds its hour. A default QTimeZone
  // subtracts nothing.
  for (const QDate date : {QDate(2026, 7, 1), QDate(2026, 1, 15)}) {
    const QDateTime local(date, QTime(12, 0, 30));
    const qint64 naive = QDateTime(date, QTime(12, 0, 30), Qt::UTC).toSecsSinceEpoch();
    EXPECT_EQ(CDCameraSeconds(local, berlin), static_cast<uint32_t>(naive - 3600)) << date.toString().toStdString();
    EXPECT_EQ(CDCameraSeconds(local, QTimeZone()), static_cast<uint32_t>(naive));
  }
}

TEST_F(CdCameraTest, EnumerationListsPowerShotsAndConnectReadsOwnerAndBattery) {
  const CameraConnectedType cameras = Open();
  EXPECT_EQ(cameras.PowerShotCameras, (QStringList{"Canon PowerShot G5", "Canon PowerShot A80"}));
  EXPECT_TRUE(cameras.EOSCameras.isEmpty());
  // Enumeration fills the global CDCameraList that Connect indexes into.
  ASSERT_EQ(CDCameraList().size(), 2u);

  const ConnectInfoType info = link_->Connect(CamModType::CamModPowerShot, 1);
  EXPECT_EQ(info.CameraModel, CamModType::CamModPowerShot);
  EXPECT_EQ(info.CameraModelName, QStringLiteral("Canon PowerShot A80"));
  EXPECT_EQ(info.Battery.BatterySource, BatterySourceType::BatterySourceAC);
  EXPECT_EQ(info.Battery.BatteryStatus, BatteryStatusType::BatteryStatusNormal);
  EXPECT_EQ(link_->GetBodyID(), QString());
  link_->Disconnect();
  // Disconnect releases every SDK handle the connect made.
  EXPECT_EQ(Handles(), 0u);

  const ConnectInfoType g5 = link_->Connect(CamModType::CamModPowerShot, 0);
  EXPECT_EQ(g5.OwnerName, QStringLiteral("Studio"));
  EXPECT_EQ(g5.Battery.BatterySource, BatterySourceType::BatterySourceLitium);
  EXPECT_EQ(g5.Battery.BatteryStatus, BatteryStatusType::BatteryStatusWeak);
  EXPECT_TRUE(link_->RemoteSupported());
  link_->Disconnect();

  // The wrapper's own refusals.
  EXPECT_EQ(Message([&] { link_->Connect(CamModType::CamModPowerShot, -1); }),
            QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. Value must be at least "
                           "zero. Currently ConnectToCamera = -1"));
  // A wrapper used directly checks the index against the list filled by the enumeration above,
  // which holds two cameras.
  TCDSDK cd;
  EXPECT_EQ(Message([&] { cd.Connect(nullptr, 5, 0); }),
            QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. There are only 2 "
                           "PowerShot cameras connected. Currently is parameter ConnectToCamera = 5"));
  // With the global list emptied, the wrapper answers with the hint to enumerate first rather than
  // with an index error.
  CDCameraList().clear();
  EXPECT_EQ(Message([&] { cd.Connect(nullptr, 0, 0); }),
            QStringLiteral("There seems to be no connected PowerShot cameras connected. Have you called the "
                           "EnumerateCameras function before calling Connect?"));
}

TEST_F(CdCameraTest, PowerShotsAndEosCamerasGoToTheirOwnWrappers) {
  const char mixed[] = R"({"cameras": [{"sdk": "cd", "name": "Canon PowerShot G5", "battery": "0x10000006"},
    {"sdk": "eos", "name": "Canon EOS 5D Mark II", "battery": 80},
    {"sdk": "cd", "name": "Canon PowerShot A80"}]})";
  // The EOS backend gets the same scenario through its own SimControl; each backend takes only the
  // cameras of its own SDK.
  LoadEDSDK();
  test::SimControl eos(SdkKind::EDS);
  ASSERT_EQ(eos.Reset(mixed), 0u);
  const CameraConnectedType cameras = Open(mixed);
  EXPECT_EQ(cameras.PowerShotCameras, (QStringList{"Canon PowerShot G5", "Canon PowerShot A80"}));
  EXPECT_EQ(cameras.EOSCameras, QStringList{"Canon EOS 5D Mark II"});
  EXPECT_EQ(link_->Connect(CamModType::CamModPowerShot, 1).CameraModelName, QStringLiteral("Canon PowerShot A80"));
  link_->Disconnect();
  EXPECT_EQ(link_->Connect(CamModType::CamModEOS, 0).CameraModel, CamModType::CamModEOS);
  // Only the PowerShot connect opened a CD source; the EOS connect went through its own wrapper.
  EXPECT_TRUE(CallsOf(QStringLiteral("CDOpenSource")).size() == 1);
  link_->Disconnect();
  link_->CloseCameraEnumeration();
  link_.reset();
  TShutterlink::ResetForTests();
  // Resetting with nullptr clears the EOS backend's scenario before the next test.
  eos.Reset(nullptr);
}

// With the legacy switch on, the PR cameras follow the CD cameras; a camera
// both SDKs see is listed once and connected as a PR camera, and every index
// reaches the right wrapper.
TEST_F(CdCameraTest, CdAndPrCamerasShareOneListAndConnectThroughTheirOwnWrappers) {
  // One camera appears in both SDKs: it is listed once, and connecting to it must not open a CD
  // source.
  const char both[] = R"({"cameras": [{"sdk": "cd", "name": "Canon PowerShot A70"},
    {"sdk": "cd", "name": "Canon PowerShot S5 IS"},
    {"sdk": "pr", "name": "Canon PowerShot S5 IS"},
    {"sdk": "pr", "name": "Canon PowerShot G9"}]})";
  // The environment switch turns the PR listing on; it is removed at the end so later tests see
  // only CD cameras.
  qputenv("REMOTE_LEGACY_PR", "1");
  LoadPRSDK();
  test::SimControl pr(SdkKind::PR);
  ASSERT_EQ(pr.Reset(both), 0u);
  const CameraConnectedType cameras = Open(both);
  EXPECT_EQ(cameras.PowerShotCameras,
            (QStringList{"Canon PowerShot A70", "Canon PowerShot S5 IS", "Canon PowerShot G9"}));
  const struct {
    int index;
    const char* name;
    bool cd;
  } cases[] = {{0, "Canon PowerShot A70", true}, {1, "Canon PowerShot S5 IS", false}, {2, "Canon PowerShot G9", false}};
  for (const auto& c : cases) {
    // Counting CD opens before and after each connect shows which wrapper took that index.
    const qsizetype cdOpens = CallsOf(QStringLiteral("CDOpenSource")).size();
    EXPECT_EQ(link_->Connect(CamModType::CamModPowerShot, c.index).CameraModelName, QLatin1String(c.name)) << c.index;
    EXPECT_EQ(CallsOf(QStringLiteral("CDOpenSource")).size() - cdOpens, c.cd ? 1 : 0) << c.index;
    link_->Disconnect();
  }
  link_->CloseCameraEnumeration();
  link_.reset();
  TShutterlink::ResetForTests();
  pr.Reset(nullptr);
  qunsetenv("REMOTE_LEGACY_PR");
}

TEST_F(CdCameraTest, RemoteStartSelectsDataKindAndFacultyBits) {
  Connect();
  const RemoteFuncType f = Start(RM::ReleaseModeBothPCAndCamera, RK::ReleaseDataKindTakeOnlyPicture);
  EXPECT_TRUE(f.DoSupportZoom && f.DoSupportShootingPara && f.DoSupportViewfinder && f.ReqViewfinderOffWhenShooting &&
              f.DoSupportAfLockUnlock);
  const QStringList select = CallsOf(QStringLiteral("CDSelectReleaseDataKind"));
  ASSERT_EQ(select.size(), 1);
  // BothPCAndCamera with pictures only is 10, by the table in CdCameraValues.
  EXPECT_TRUE(select[0].contains(QStringLiteral(", 10)"))) << select[0].toStdString();
  EXPECT_TRUE(CallsOf(QStringLiteral("CDSetAvValue")).isEmpty());  // no probing asked for
  EXPECT_EQ(link_->RemoteGetNumberOfAvailableShots(), 996);
}

TEST_F(CdCameraTest, ProbingByEnumerationAndByTrialFindTheSameValues) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "by trial" : "by enumeration");
    QByteArray scenario(kG5);
    // Turning the scenario's enumerations off makes the wrapper find supported values by writing
    // each one in turn; the results must match the enumerated ones.
    if (off) scenario.replace("\"cdZoom\"", "\"cdEnumerationsOff\": true, \"cdZoom\"");
    const QString cache = TempPath(off ? QStringLiteral("cache-off") : QStringLiteral("cache-on"));
    progress_.clear();
    Connect(0, scenario.constData());
    const RemoteFuncType f = Start(RM::ReleaseModeOnlyToPC, RK::ReleaseDataKindTakeOnlyPicture, true, cache);
    PumpAll();

    const auto& av = f.RemoteParamSupported.Av;
    for (size_t o = 0; o < av.size(); ++o) EXPECT_EQ(av[o], o == 10 || o == 13 || o == 16 ? 1 : 0) << o;
    EXPECT_EQ(f.RemoteParamSupported.Tv[0], 0);
    EXPECT_EQ(f.RemoteParamSupported.AFMode[0], 1);
    EXPECT_EQ(f.RemoteParamSupported.DriveMode[0], 1);
    EXPECT_EQ(f.RemoteParamSupported.Beep[0], 1);  // no such setting on this camera

    // Trial writes every aperture code in manual mode, then the current value back.
    const QStringList avWrites = CallsOf(QStringLiteral("CDSetAvValue"));
    // In both ways the last aperture write restores 0x28, the camera's current value.
    EXPECT_EQ(avWrites.size(), off ? 41 : 1);
    EXPECT_TRUE(avWrites.last().contains(QStringLiteral(", 0x28)"))) << avWrites.last().toStdString();
    const QStringList log = control_->Log();
    const auto firstAv = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("CDSetAv"); });
    // Shooting mode 4 is set before the first aperture write, and the scenario's mode 1 is the
    // very last call logged.
    EXPECT_TRUE(std::any_of(log.begin(), firstAv, [](const QString& l) {
      return l.startsWith("CDSetShootingMode(") && l.contains(", 0x4)");
    }));
    EXPECT_TRUE(log.last().startsWith("CDSetShootingMode(") && log.last().contains(", 0x1)"))
        << log.last().toStdString();

    // Seventeen steps, then 100 once more; the cache holds what was found.
    ASSERT_EQ(progress_.size(), 16u);
    EXPECT_EQ(progress_.front(), 6);
    EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
    EXPECT_EQ(progress_[14], 100);
    EXPECT_EQ(progress_[15], 100);
    // The cache file name is built from the folder, the camera name and the ordinal of the current
    // shooting mode, so another mode would probe again.
    const auto cached = ReadSupportedParamCache(SupportedParamCacheFileName(
        cache, QStringLiteral("Canon PowerShot G5"), static_cast<int>(CDShootingModeToRemoteFormat(1))));
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(*cached, f.RemoteParamSupported);

    // A second start reads the cache and probes nothing.
    link_->RemoteEnd();
    const int writesBefore = static_cast<int>(CallsOf(QStringLiteral("CDSetAvValue")).size());
    EXPECT_EQ(Start(RM::ReleaseModeOnlyToPC, RK::ReleaseDataKindTakeOnlyPicture, true, cache).RemoteParamSupported,
              f.RemoteParamSupported);
    // The second start added no aperture writes: it read the cache without probing.
    EXPECT_EQ(CallsOf(QStringLiteral("CDSetAvValue")).size(), writesBefore);
    // Each pass ends with a fresh facade, so the trial pass starts from no cached connection.
    link_->Disconnect();
    link_.reset();
    TShutterlink::ResetForTests();
  }
}

TEST_F(CdCameraTest, ParametersReadAndWriteThroughTheFacade) {
  Connect();
  Start();
  RemoteReleaseParametersType p = link_->RemoteGetRemoteParams();
  EXPECT_EQ(p.Av, CanonAvToRemoteFormat(0x28));
  EXPECT_EQ(p.Tv, CanonTvToRemoteFormat(0x40));
  EXPECT_EQ(p.ImageMode, CDShootingModeToRemoteFormat(1));
  EXPECT_EQ(p.ISO, RemoteFormatISOType{});  // not offered: NotUsed
  p.Av = CanonAvToRemoteFormat(0x30);
  link_->RemoteSetRemoteParams(p);
  // A written aperture reads back through the same conversion as the camera code 0x30.
  EXPECT_EQ(link_->RemoteGetRemoteParams().Av, CanonAvToRemoteFormat(0x30));
}

TEST_F(CdCameraTest, ShotsDownloadThumbnailThenPictureInOrder) {
  Connect();
  Start();
  link_->RemoteTakePicture();
  PumpAll();
  ASSERT_EQ(remote_.size(), 2u);
  EXPECT_EQ(remote_[0].first, RE::RemoteEventCallbackReleaseStart);
  EXPECT_EQ(remote_[1].first, RE::RemoteEventCallbackReleaseComplete);
  EXPECT_EQ(remote_[1].second.NumOfEvents, 1);  // two data items: one picture with its thumbnail

  const QString thumb = TempPath(QStringLiteral("a.jpg")), picture = TempPath(QStringLiteral("b.jpg"));
  // Both calls ask for the full picture, yet the first returns the 160x120 thumbnail and the
  // second the 320x200 picture: data comes in release order, whatever is asked for.
  link_->RemoteGetPicture(thumb, PictureTypeType::PictureTypeFull);
  link_->RemoteGetPicture(picture, PictureTypeType::PictureTypeFull);
  EXPECT_EQ(QImage(thumb).size(), QSize(160, 120));
  EXPECT_EQ(QImage(picture).size(), QSize(320, 200));
  // With nothing left to download, a third call raises the SDK error from CDGetReleasedData.
  EXPECT_TRUE(Message([&] {
                link_->RemoteGetPicture(thumb, PictureTypeType::PictureTypeFull);
              }).startsWith(QStringLiteral("CDGetReleasedData errorcode 0x0000008C")));

  // Pictures only: a count of 2 announces two downloads, and two shots give
  // two different pictures in their order.
  link_->RemoteEnd();
  Start(RM::ReleaseModeOnlyToPC, RK::ReleaseDataKindTakeOnlyPicture);
  remote_.clear();
  const uint32_t two = 2;
  // The driver's release callback is fired by hand with a 4-byte count of two, as the camera would
  // send it.
  CdDriver::ReleaseEventCallback(29, &two, 4, 0);
  PumpAll();
  ASSERT_EQ(remote_.size(), 1u);
  EXPECT_EQ(remote_[0].second.NumOfEvents, 2);
  link_->RemoteTakePicture();
  link_->RemoteTakePicture();
  link_->RemoteGetPicture(thumb, PictureTypeType::PictureTypeFull);
  link_->RemoteGetPicture(picture, PictureTypeType::PictureTypeFull);
  const QImage first(thumb), second(picture);
  EXPECT_EQ(first.size(), QSize(320, 200));
  // Two shots give two different pictures, taken in the order they were shot.
  EXPECT_NE(first, second);

  // A file that cannot be made or written answers a file error.
  link_->RemoteTakePicture();
  EXPECT_EQ(Message([&] {
              link_->RemoteGetPicture(TempPath(QStringLiteral("no/such/folder/x.jpg")),
                                      PictureTypeType::PictureTypeFull);
            }),
            QStringLiteral("CDGetReleasedData errorcode 0x00000023, File open error"));
  // Opening /dev/full succeeds, but every write to it fails, which gives the write error rather
  // than the open error.
  if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
    link_->RemoteTakePicture();
    EXPECT_EQ(Message([&] { link_->RemoteGetPicture(QStringLiteral("/dev/full"), PictureTypeType::PictureTypeFull); }),
              QStringLiteral("CDGetReleasedData errorcode 0x00000028, File write error"));
  }
}

TEST_F(CdCameraTest, ZoomAndAFLock) {
  Connect();
  Start();
  // The scenario's cdZoom of [8, 32] gives the maximum optical and maximum zoom positions.
  RemoteZoomCapabilityType zoom = link_->RemoteGetZoomPos();
  EXPECT_EQ(zoom.CurrentZoomPos, 0);
  EXPECT_EQ(zoom.MaxOpticalZoomPos, 8);
  EXPECT_EQ(zoom.MaxZoomPos, 32);
  link_->RemoteSetZoomPos(12);
  EXPECT_EQ(link_->RemoteGetZoomPos().CurrentZoomPos, 12);
  // Position 40 is above the maximum of 32, and the SDK refuses it.
  EXPECT_TRUE(Message([&] { link_->RemoteSetZoomPos(40); }).startsWith(QStringLiteral("CDSetZoomPos errorcode")));
  link_->RemoteAFLock(true);
  link_->RemoteAFLock(false);
  const QStringList locks = CallsOf(QStringLiteral("CDAFLock"));
  ASSERT_EQ(locks.size(), 2);
  // Locking sends 1 and unlocking sends 0, in call order.
  EXPECT_TRUE(locks[0].contains(QStringLiteral(", 1)")));
  EXPECT_TRUE(locks[1].contains(QStringLiteral(", 0)")));
}

TEST_F(CdCameraTest, OwnerNameAndTime) {
  Connect();
  const QString owner31(31, QLatin1Char('a'));
  link_->SetOwnerName(owner31);
  const QStringList writes = CallsOf(QStringLiteral("CDSetDevicePropertyData"));
  ASSERT_EQ(writes.size(), 1);
  // 31 letters go out as a 32-byte write, one byte more than the text.
  EXPECT_TRUE(writes[0].contains(QStringLiteral("0x800000C, 32)"))) << writes[0].toStdString();
  char stored[64] = {};
  uint32_t size = sizeof stored;
  QLibrary library(sdk::BackendPath(SdkKind::CD));
  auto get =
      reinterpret_cast<uint32_t (*)(uint32_t, uint32_t, void*, uint32_t*)>(library.resolve("SimControlGetProperty"));
  // Reading the stored property straight from the simulator shows exactly the 31 bytes, with
  // nothing added.
  ASSERT_EQ(get(0, kCDPropOwnerName, stored, &size), 0u);
  EXPECT_EQ(QByteArray(stored, static_cast<qsizetype>(size)), owner31.toLatin1());
  // Letters the camera would keep changed are refused, and nothing is written.
  EXPECT_TRUE(
      Message([&] { link_->SetOwnerName(QStringLiteral("Фото")); }).contains(QStringLiteral("«Фот» не примет")));
  EXPECT_EQ(CallsOf(QStringLiteral("CDSetDevicePropertyData")).size(), 1);

  // 32 letters are refused by the wrapper's own length check.
  EXPECT_EQ(
      Message([&] { link_->SetOwnerName(QString(32, QLatin1Char('b'))); }),
      QStringLiteral("Имя владельца не записано в камеру: камера принимает имя не длиннее 31 знака. Сократите имя."));
  // With the property write failing, both the owner and the time calls report their own messages
  // instead of the SDK code. The time write therefore uses the same SDK call.
  control_->FailCall("CDSetDevicePropertyData", 0, 0x81);
  EXPECT_EQ(Message([&] { link_->SetOwnerName(QStringLiteral("X")); }),
            QStringLiteral("It is not possible to set owner name in the current connected camera"));
  EXPECT_EQ(Message([&] { link_->SetTimeInCamera(QDateTime::currentDateTime()); }),
            QStringLiteral("It is not possible to set time in the current connected camera"));

  Connect();  // a fresh scenario without the fault
  const QDateTime when(QDate(2026, 7, 1), QTime(9, 30, 15));
  link_->SetTimeInCamera(when);
  // The camera receives the seconds CDCameraSeconds gives for the system time zone.
  EXPECT_EQ(control_->GetProperty(0, kCDPropDateTime), CDCameraSeconds(when, QTimeZone::systemTimeZone()));
}

TEST_F(CdCameraTest, CardListDownloadDeleteAndFormat) {
  Connect();
  // The handle count while connected is the baseline that opening and closing the card collection
  // must return to.
  const uint32_t connected = Handles();
  ImageListType list = link_->OpenCameraCollection(TempPath(QStringLiteral("tmp")), true);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].NameOfImage, QStringLiteral("IMG_0003.JPG"));
  for (const ImageDataType& image : list) EXPECT_EQ(image.Thumbnail.size(), QSize(160, 120));
  EXPECT_FALSE(QFile::exists(TempPath(QStringLiteral("tmp/Thumb.jpg"))));  // never in the shared folder

  const QString file = TempPath(QStringLiteral("card.jpg"));
  link_->GetPicture(1, false, file);
  EXPECT_FALSE(QImage(file).isNull());
  const int calls = static_cast<int>(control_->Log().size());
  // Index 3 is past the three images; both the download and the delete are refused before any SDK
  // call, as the unchanged log size shows.
  EXPECT_EQ(Message([&] { link_->GetPicture(3, false, file); }),
            QStringLiteral("Not valid number of picture to download"));
  EXPECT_EQ(Message([&] { link_->DeletePicture(list, 3); }), QStringLiteral("Not valid number of picture to delete"));
  EXPECT_EQ(control_->Log().size(), calls);  // refused before any SDK call

  // Deleting removes the entry from the caller's list, so later indices shift down by one.
  link_->DeletePicture(list, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].NameOfImage, QStringLiteral("IMG_0002.JPG"));
  EXPECT_EQ(list[1].NameOfImage, QStringLiteral("IMG_0003.JPG"));
  link_->GetPicture(1, false, file);  // the item that moved up is still the right one
  link_->CloseCameraCollection(list);
  EXPECT_TRUE(list.empty());
  // Closing empties the list and releases every handle the collection took.
  EXPECT_EQ(Handles(), connected);

  ImageListType again = link_->OpenCameraCollection(QString(), false);
  ASSERT_EQ(again.size(), 2u);
  // Without the thumbnail flag, entries come back with null thumbnails.
  EXPECT_TRUE(again[0].Thumbnail.isNull());
  link_->CloseCameraCollection(again);
  link_->FormatCameraCard();
  again = link_->OpenCameraCollection(QString(), false);
  // After a format the card lists no images.
  EXPECT_TRUE(again.empty());
  link_->CloseCameraCollection(again);
  EXPECT_EQ(Handles(), connected);
}

// The SDK writes a downloaded picture itself: when the disk takes only part
// of it (a file size limit below the picture), no part of the file is left.
TEST_F(CdCameraTest, APictureTheDiskCannotTakeWholeLeavesNoFile) {
  // The same file-size limit is applied to a remote shot and to a card download; both must report
  // the write error and leave no partial file.
  Connect();
  Start();
  ImageListType list = link_->OpenCameraCollection(QString(), false);
  ASSERT_FALSE(list.empty());
  const struct {
    const char* what;
    std::function<void(const QString&)> download;
  } cases[] = {
      {"a shot", [&](const QString& file) { link_->RemoteGetPicture(file, PictureTypeType::PictureTypeFull); }},
      {"the card", [&](const QString& file) { link_->GetPicture(0, false, file); }},
  };
  link_->RemoteTakePicture();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = TempPath(QStringLiteral("cut.jpg"));
    QString message;
    {
      // Beyond the limit a write fails with EFBIG: the test main, as the
      // program's, ignores the signal.
      rlimit limit{}, before{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
      limit = before;
      limit.rlim_cur = 512;  // below every picture of the camera, thumbnails included
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      // The message is captured before the limit is restored, so the test's own later writes are
      // not limited.
      message = Message([&] { c.download(file); });
      ::setrlimit(RLIMIT_FSIZE, &before);
    }
    EXPECT_TRUE(message.endsWith(QStringLiteral("errorcode 0x00000028, File write error"))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
  }
  link_->CloseCameraCollection(list);
}

// A PowerShot body has none of the extended controls: each is refused after
// the checks before it, and what only asks about them answers as for no body.
TEST_F(CdCameraTest, APowerShotRefusesTheExtendedControls) {
  Connect();
  Start();
  link_->RemoteStartViewfinder(false);
  const std::function<void()> refused[] = {
      [&] { link_->RemotePressShutter(RemoteShutterButtonType::RemoteShutterButtonHalfPressed); },
      [&] { link_->RemoteBULBMode(true); },
      [&] { link_->RemoteGetMovie(QStringLiteral("m"), false); },
      [&] { link_->RemoteGetCFPicture(QStringLiteral("p"), false); },
      [&] { link_->RemoteSetViewfinderDriveLens({}); },
      [&] { link_->RemoteSetViewfinderWhitebalance(1, 1); },
      [&] { link_->RemoteSetViewfinderAutofocusMode({}); },
      [&] { link_->RemoteGetViewfinderAutofocusMode(); },
      [&] { link_->RemoteGetViewfinderAutofocusInfo(); },
      [&] { link_->RemoteSetViewfinderZoom({}); },
      [&] { link_->RemoteSetViewfinderZoomPosition(1, 1); },
      [&] { link_->RemoteSetViewfinderDepthOfFieldPreview(true); },
      [&] { link_->RemoteGetViewfinderDepthOfFieldPreview(); },
  };
  for (size_t i = 0; i < std::size(refused); ++i)
    EXPECT_EQ(Message(refused[i]), QStringLiteral("Not supported by PowerShot cameras")) << i;
  EXPECT_EQ(link_->GetBodyID(), QString());
  // These calls do not throw; each answers as it would with no body connected.
  EXPECT_TRUE(link_->RemoteGetViewfinderImage());
  EXPECT_FALSE(link_->EOSViewfinderTimerActive());
  link_->RemoteStartMovieRecording();  // nothing to record on
  link_->RemoteStopViewfinder();
}

TEST_F(CdCameraTest, ViewfinderFramesComeFromTheSimulatorsThread) {
  Connect();
  Start();
  std::vector<QImage> frames;
  link_->OnViewfinderEvent = [&](const QByteArray& jpeg, const ViewfinderPositionType& m) {
    frames.push_back(QImage::fromData(jpeg, "JPG"));
    // PowerShot frames carry no valid position data.
    EXPECT_FALSE(m.Valid);
  };
  link_->RemoteStartViewfinder(false);
  link_->RemoteSetViewfinderOutput(RemoteViewFinderOutputType::RemoteViewFinderOutputLCD);
  link_->RemoteActivateViewfinderAuto(false);
  // Any SDK call logged after this point would mean the test asked for frames.
  const int callsAtStart = static_cast<int>(control_->Log().size());
  QElapsedTimer clock;
  clock.start();
  while (frames.size() < 3 && clock.elapsed() < 60000) {
    QThread::msleep(5);
    PumpAll();
  }
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].size(), QSize(320, 240));
  EXPECT_NE(frames[0], frames[2]);
  EXPECT_EQ(control_->Log().size(), callsAtStart);  // nothing asked for them: the camera's own thread sent them
  // The LCD output goes out as 1, and the auto functions call with false as 7.
  EXPECT_TRUE(CallsOf(QStringLiteral("CDSelectViewFinderCameraOutput")).last().contains(QStringLiteral(", 1)")));
  EXPECT_TRUE(CallsOf(QStringLiteral("CDActViewfinderAutoFunctions")).last().contains(QStringLiteral(", 7)")));

  // A frame the camera's thread had begun before the stop may still come;
  // an event raised after the stop comes after it, on the same thread.
  link_->RemoteStopViewfinder();
  // Threading is turned on so that events come from the simulator's thread, the same thread that
  // sends frames.
  control_->SetThreaded(true);
  // The barrier fires an unknown event and waits until the facade records it. Because events
  // follow frames on the same thread, reaching it means any frame begun before it has also
  // arrived.
  const auto barrier = [&] {
    const size_t before = events_.size();
    control_->FireEvent(0, 0, 0x0099, 0);
    clock.restart();
    while (events_.size() == before && clock.elapsed() < 60000) {
      QThread::msleep(5);
      PumpAll();
    }
    return events_.size() > before;
  };
  ASSERT_TRUE(barrier());
  const size_t stopped = frames.size();
  // Past the time of the next frame (one every 33 ms), the camera's thread is
  // asked again: no frame came.
  QThread::msleep(50);
  ASSERT_TRUE(barrier());
  // No frame came between the two barriers, 50 ms apart, although one would be due every 33 ms
  // while running.
  EXPECT_EQ(frames.size(), stopped);
}

TEST_F(CdCameraTest, CameraEventsReachTheFacade) {
  Connect();
  control_->FireEvent(0, 0, 3, 0);        // the card gate opened
  control_->FireEvent(0, 0, 0x20001, 4);  // battery weak, a warning
  control_->FireEvent(0, 0, 0x0099, 0);   // unknown: still an event
  const int ownerReads = static_cast<int>(CallsOf(QStringLiteral("CDGetDevicePropertyData")).size());
  control_->FireEvent(0, 0, 5, 0);  // about to shut down: the owner read keeps it awake, no event
  EXPECT_EQ(CallsOf(QStringLiteral("CDGetDevicePropertyData")).size(), ownerReads + 1);
  // A simulator disconnect becomes a Closing event for the lost connection.
  control_->Disconnect(0);
  PumpAll();
  // Events arrive in firing order; the shutdown notice adds none to the list.
  const std::vector<std::pair<EventSeverityType, E>> expected = {
      {EventSeverityType::EventSeverityInfo, E::EventCFGateOpened},
      {EventSeverityType::EventSeverityWarning, E::EventBatteryLevelWeak},
      {EventSeverityType::EventSeverityInfo, E::EventNotUsed},
      {EventSeverityType::EventSeverityClosing, E::EventConnectionDisappeared}};
  ASSERT_EQ(events_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events_[i].Severity, expected[i].first) << i;
    EXPECT_EQ(events_[i].Event, expected[i].second) << i;
  }
}

// Each case fails one SDK call at its nth use and checks that the error names that function and
// that the handle count returns to where it was.
TEST_F(CdCameraTest, AFailingCallLeavesNoHandleBehind) {
  enum class Stage { Enumerate, Connect, Start, Collection, Picture };
  const struct {
    const char* function;
    int nth;
    Stage stage;
  } cases[] = {
      {"CDEnumDeviceNext", 2, Stage::Enumerate},  // counts two, fails the second
      {"CDGetDevicePropertyData", 2, Stage::Connect}, {"CDRegisterEventCallbackFunction", 1, Stage::Connect},
      {"CDGetAvValueCount", 1, Stage::Start},         {"CDEnumTvValueNext", 2, Stage::Start},
      {"CDEnumImageItemNext", 2, Stage::Collection},  {"CDGetThumbnail", 2, Stage::Collection},
      {"CDGetImageData", 1, Stage::Picture},          {"CDGetPicture", 1, Stage::Picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    // Failures during enumeration or connect need a fresh scenario and facade, since the setup
    // would itself reach the failing call.
    const bool early = c.stage == Stage::Enumerate || c.stage == Stage::Connect;
    if (early) {
      ASSERT_EQ(control_->Reset(kG5), 0u);
      control_->SetThreaded(false);
      control_->FailCall(c.function, c.nth, 0x81);
      link_ = std::make_unique<TShutterlink>();
      const QString message = Message([&] {
        link_->OpenCameraEnumeration();
        link_->Connect(CamModType::CamModPowerShot, 0);
      });
      EXPECT_TRUE(message.startsWith(QLatin1String(c.function))) << message.toStdString();
      EXPECT_EQ(Handles(), 0u);
    } else {
      Connect();
      ImageListType list;
      // A download needs an open collection, so it is opened before the fault is armed and counted
      // in the baseline.
      if (c.stage == Stage::Picture) list = link_->OpenCameraCollection(QString(), false);
      const uint32_t before = Handles();
      control_->FailCall(c.function, c.nth, 0x81);
      const QString message = Message([&] {
        // Start runs with probing on, so the aperture count and Tv enumeration are actually
        // called.
        if (c.stage == Stage::Start) Start(RM::ReleaseModeOnlyToPC, RK::ReleaseDataKindTakeOnlyPicture, true);
        if (c.stage == Stage::Collection) list = link_->OpenCameraCollection(QString(), true);
        if (c.stage == Stage::Picture) link_->GetPicture(0, false, TempPath(QStringLiteral("x.jpg")));
      });
      EXPECT_TRUE(message.startsWith(QLatin1String(c.function))) << message.toStdString();
      EXPECT_EQ(Handles(), before);
      link_->CloseCameraCollection(list);
      link_->Disconnect();
      // After the cleanup calls, even the connection's own handles are gone.
      EXPECT_EQ(Handles(), 0u);
    }
    link_.reset();
    TShutterlink::ResetForTests();
  }
}

TEST_F(CdCameraTest, OddValuesFromTheCameraAreHandled) {
  const char odd[] = R"({"cameras": [
    {"sdk": "cd", "name": "Canon PowerShot S1", "cdFaculty": 2, "cdZoom": [40, 10], "cdVolume": [0, 0],
     "owner": "An owner name far longer than the thirty-two characters a camera keeps",
     "properties": {"0x0F": {"type": "string", "value": "xyz"},
                    "AvValue": {"value": 1, "desc": [1, "0x20"]}}}]})";
  const ConnectInfoType info = Connect(0, odd);
  // The long owner name is cut to 32 characters, not refused.
  EXPECT_EQ(info.OwnerName.size(), 32);
  EXPECT_EQ(info.Battery.BatterySource, BatterySourceType::BatterySourceUnknown);
  const RemoteFuncType f = Start(RM::ReleaseModeOnlyToPC, RK::ReleaseDataKindTakeOnlyPicture, true);
  const auto& av = f.RemoteParamSupported.Av;
  EXPECT_EQ(av[10], 1);
  // The description holds 1 and 0x20; only 0x20 maps to an ordinal (10), and the code 1 marks no
  // flag.
  EXPECT_EQ(std::count(av.begin(), av.end(), 1), 1);  // the unknown code marks nothing
  // The current aperture code 1 has no ordinal, so it reads as the default NotUsed.
  EXPECT_EQ(link_->RemoteGetRemoteParams().Av, RemoteFormatAVType{});
  // Zoom values are passed through even when the optical maximum exceeds the overall maximum.
  EXPECT_EQ(link_->RemoteGetZoomPos().MaxOpticalZoomPos, 40);
  const uint32_t before = Handles();
  // The empty volume reported by the scenario's cdVolume makes both listing and formatting fail
  // with the same message, without leaking a handle.
  EXPECT_EQ(Message([&] { link_->OpenCameraCollection(QString(), true); }),
            QStringLiteral("OpenCameraCollection volume error"));
  EXPECT_EQ(Message([&] { link_->FormatCameraCard(); }), QStringLiteral("OpenCameraCollection volume error"));
  EXPECT_EQ(Handles(), before);
  EXPECT_TRUE(Message([&] {
                link_->RemoteGetPicture(TempPath(QStringLiteral("no/such/folder/x.jpg")),
                                        PictureTypeType::PictureTypeFull);
              }).startsWith(QStringLiteral("CDGetReleasedData")));
}

}  // namespace
}  // namespace remote
