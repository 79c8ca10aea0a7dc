// Newer PowerShots (PR-SDK): the dataset and device-list readers on good and
// broken bytes, and the wrapper through the facade (legacy switch on) on the
// simulated camera: what it asks the SDK (the call log), what it makes of the
// answers, and the camera objects it leaves behind (none).
#include "remote/pr_camera.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

#include "remote/code_tables.h"
#include "remote/drivers/cd_driver.h"
#include "remote/sdk/sim/ptp_writer.h"
#include "remote/shutterlink.h"
#include "remote/supported_param_cache.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using sdk::SdkKind;
using sim::PtpDeviceInfoBytes;
using sim::PtpDevicePropDescBytes;
using sim::PtpWriter;

// Returns the text of whatever exception f throws, so tests can compare the wrapper's messages
// word for word.
QString Message(const std::function<void()>& f) { return test::ExceptionMessage(f); }

// The readers take raw byte pointers; this views the QByteArray's own storage, so it is only
// usable while b lives and stays unchanged.
const uint8_t* Bytes(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// ---------------------------------------------------------------------------
// The readers.

TEST(PtpDatasetTest, DeviceInfoReadsEveryFieldAndEveryShortPrefixIsRefused) {
  // A well-formed DeviceInfo with two operations, two properties, a model and a serial; the
  // remaining checked fields (version 100, vendor 0x0B, "Canon", one image format) come from
  // PtpDeviceInfoBytes itself.
  const QByteArray good =
      PtpDeviceInfoBytes({0x9008, 0x900B}, {0xD006, 0xD02A}, QStringLiteral("PowerShot G9"), QStringLiteral("usb:1"));
  const PtpDeviceInfo info = ParsePtpDeviceInfo(Bytes(good), static_cast<size_t>(good.size()));
  EXPECT_EQ(info.StandardVersion, 100);
  EXPECT_EQ(info.VendorExtensionID, 0x0Bu);
  EXPECT_EQ(info.VendorExtensionDesc, QStringLiteral("Canon"));
  EXPECT_EQ(info.OperationsSupported, (QList<uint16_t>{0x9008, 0x900B}));
  EXPECT_EQ(info.DevicePropertiesSupported, (QList<uint16_t>{0xD006, 0xD02A}));
  EXPECT_EQ(info.ImageFormats, (QList<uint16_t>{0x3801}));
  EXPECT_EQ(info.Model, QStringLiteral("PowerShot G9"));
  EXPECT_EQ(info.SerialNumber, QStringLiteral("usb:1"));
  // With the second argument false only the operation list counts, so the zoom property among the
  // supported properties does not yet turn zoom on.
  const CameraDeviceInfoType operations = CapabilitiesOf(info, false);
  EXPECT_TRUE(operations.RemoteSupported && operations.ViewfinderSupported);
  EXPECT_FALSE(operations.AfLockUnlockSupported || operations.ZoomSupported);
  // Quality needs both of its properties.
  const CameraDeviceInfoType all = CapabilitiesOf(info, true);
  // Once properties are counted, zoom follows from its property being in the list.
  EXPECT_TRUE(all.ZoomSupported);
  EXPECT_FALSE(all.CompQualitySupported);

  // The last string ends the dataset, so every shorter prefix lacks something.
  for (qsizetype n = 0; n < good.size(); ++n)
    EXPECT_THROW(ParsePtpDeviceInfo(Bytes(good), static_cast<size_t>(n)), ECamException) << n;
}

// Two datasets that read well until a field promises more than the buffer holds: an operations
// count of 0x7FFFFFFF padded with 64 zero bytes, so the count and not a merely short buffer must
// fail, and a string whose length byte says 200 characters but has one after it.
TEST(PtpDatasetTest, LyingDeviceInfoCountsAndStringsAreRefused) {
  QByteArray hugeCount =
      PtpWriter().U16(100).U32(11).U16(100).String(QStringLiteral("C")).U16(0).U32(0x7FFFFFFF).bytes();
  hugeCount.append(64, '\0');
  const QByteArray stringPastEnd = PtpWriter().U16(100).U32(11).U16(100).U8(200).U16('C').bytes();
  for (const QByteArray& bytes : {hugeCount, stringPastEnd}) {
    // Both must fail with the same prefix, whatever detail follows it.
    const QString message = Message([&] { ParsePtpDeviceInfo(Bytes(bytes), static_cast<size_t>(bytes.size())); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The camera sent a malformed DeviceInfo dataset")))
        << message.toStdString();
  }
}

TEST(PtpDatasetTest, DevicePropDescForms) {
  // Enumeration form: current value 0x48 among three allowed values, each two bytes wide as the
  // last parser argument says.
  const PtpDevicePropDesc e = [] {
    const QByteArray b = PtpDevicePropDescBytes(0xD01C, 2, 0x48, {0, 0x48, 0x50});
    return ParsePtpDevicePropDesc(Bytes(b), static_cast<size_t>(b.size()), 2);
  }();
  EXPECT_EQ(e.PropertyCode, 0xD01C);
  EXPECT_EQ(e.CurrentValue, 0x48u);
  EXPECT_EQ(e.Form, PtpForm::Enumeration);
  EXPECT_EQ(e.Values, (QList<uint32_t>{0, 0x48, 0x50}));
  // Range form built from the minimum, maximum and step triple {0, 12, 1}; every truncated prefix
  // of it must throw, as with DeviceInfo.
  const QByteArray rangeBytes = PtpDevicePropDescBytes(0xD02A, 2, 3, {}, {0, 12, 1});
  const PtpDevicePropDesc r = ParsePtpDevicePropDesc(Bytes(rangeBytes), static_cast<size_t>(rangeBytes.size()), 2);
  EXPECT_EQ(r.Form, PtpForm::Range);
  EXPECT_EQ(r.RangeMaximum, 12u);
  for (qsizetype n = 0; n < rangeBytes.size(); ++n)
    EXPECT_THROW(ParsePtpDevicePropDesc(Bytes(rangeBytes), static_cast<size_t>(n), 2), ECamException) << n;

  // Each entry is a broken DevicePropDesc and the value width the parser is told to expect: an
  // enumeration count of 0xFFFF with one byte after it, values written four bytes wide but read as
  // one, a form byte the reader does not know, and a type field it does not take as an integer.
  const struct {
    const char* what;
    QByteArray bytes;
    int width;
  } bad[] = {
      {"count past the end", PtpWriter().U16(0xD008).U16(0x0002).U8(1).U8(0).U8(0).U8(2).U16(0xFFFF).U8(1).bytes(), 1},
      {"values of another width", PtpDevicePropDescBytes(0xD008, 4, 0, {1, 2}), 1},
      {"unknown form", PtpWriter().U16(0xD008).U16(0x0002).U8(1).U8(0).U8(0).U8(7).bytes(), 1},
      {"not an integer type", PtpWriter().U16(0xD033).U16(0xFFFF).U8(1).bytes(), 1},
  };
  // Only the shared prefix is checked, so each case may add its own detail after it.
  for (const auto& c : bad)
    EXPECT_TRUE(Message([&] {
                  ParsePtpDevicePropDesc(Bytes(c.bytes), static_cast<size_t>(c.bytes.size()), c.width);
                }).startsWith(QStringLiteral("The camera sent a malformed DevicePropDesc dataset")))
        << c.what;
}

TEST(PtpDatasetTest, DeviceListCountsAndNamesStayInsideTheBytes) {
  // Room for the header and exactly two entries, all zero, so each copied name keeps a zero
  // terminator after its last character.
  std::vector<uint8_t> bytes(offsetof(prDeviceList, DeviceInfo) + 2 * sizeof(prDeviceInfoTable), 0);
  auto* list = reinterpret_cast<prDeviceList*>(bytes.data());
  list->NumList = 2;
  const std::u16string names[] = {u"PowerShot G9", u"PowerShot S5 IS"};
  // Copies only the characters; the terminators are the zeros already in the buffer.
  for (int i = 0; i < 2; ++i) std::copy(names[i].begin(), names[i].end(), list->DeviceInfo[i].ModelName);
  list->DeviceInfo[1].ModelID = 7;
  // Entries keep the list's order, so index 1 is the S5 IS with the ModelID set above.
  const std::vector<PRCameraEntry> entries = ParsePRDeviceList(bytes.data(), bytes.size());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].ModelName, QStringLiteral("PowerShot S5 IS"));
  EXPECT_EQ(entries[1].Device.ModelID, 7u);

  const QString malformed = QStringLiteral("The PowerShot device list is malformed");
  // One byte short: the count still says two, but the second entry no longer fits whole.
  EXPECT_EQ(Message([&] { ParsePRDeviceList(bytes.data(), bytes.size() - 1); }), malformed);  // two do not fit
  // Three bytes are refused as well, far less than the list needs.
  EXPECT_EQ(Message([&] { ParsePRDeviceList(bytes.data(), 3); }), malformed);
  // Filling the first name to the end of its field leaves no terminator inside it, which is
  // refused even at the full length.
  std::fill(std::begin(list->DeviceInfo[0].ModelName), std::end(list->DeviceInfo[0].ModelName), u'X');
  EXPECT_EQ(Message([&] { ParsePRDeviceList(bytes.data(), bytes.size()); }), malformed);
}

TEST(PtpDatasetTest, PowerShotListKeepsCdCamerasFirstAndSharedNamesOnce) {
  // Each case gives the older-SDK names, the PR-SDK names, the merged result and the indices of
  // older names that survive. Traced on the second case: the older "G9" matches a PR name and
  // leaves, "A70" at index 0 stays in front, and the PR names follow, giving {A70, G9, S5} and
  // kept {0}.
  const struct {
    QStringList cd, pr, merged;
    std::vector<int> kept;
  } cases[] = {
      {{}, {"G9", "S5"}, {"G9", "S5"}, {}},
      {{"A70", "G9"}, {"G9", "S5"}, {"A70", "G9", "S5"}, {0}},
      {{"G9", "A70"}, {"G9"}, {"A70", "G9"}, {1}},
      {{"A70", "A70"}, {"A70"}, {"A70"}, {}},  // every equal name leaves
      {{"A70"}, {}, {"A70"}, {0}},
  };
  for (const auto& c : cases) {
    QStringList list = c.cd;
    // MergePowerShotNames edits list in place and returns the kept indices; both results are
    // checked.
    EXPECT_EQ(MergePowerShotNames(list, c.pr), c.kept) << c.cd.join(',').toStdString();
    EXPECT_EQ(list, c.merged) << c.cd.join(',').toStdString();
  }
}

// ---------------------------------------------------------------------------
// Through the facade on the simulated camera.

int32_t ModeCode(RemoteFormatShootingModeType mode) { return RemoteFormatToPRShootingMode(mode); }
// The aperture used for manual mode; the scenario lists its Canon code among the allowed values
// and the manual test sets it.
constexpr RemoteFormatAVType kManualAv = RemoteFormatAVType::RemoteFormatAV5_6;

// Two PR cameras; the first has release control, live view, zoom and the
// properties the tests read and write.
QByteArray Scenario(const QString& picture, const QString& firstExtra = QString()) {
  // These codes go into the property JSON through the numbered placeholders below.
  const int program = ModeCode(RemoteFormatShootingModeType::RemoteFormatShootingModeProgram);
  const int manual = ModeCode(RemoteFormatShootingModeType::RemoteFormatShootingModeManual);
  // Placeholders fill in two passes: arg(picture, firstExtra) takes %1 and %2, then each single
  // arg takes the lowest number left, so %3 (in both places) is program, %4 manual and %5 the
  // Canon code of kManualAv. firstExtra carries its own leading comma, so the empty default leaves
  // the JSON valid.
  return QStringLiteral(R"({"cameras": [
    {"sdk": "pr", "name": "Canon PowerShot G9", "owner": "Studio", "battery": 536870914, "firmware": "0x01020300",
     "bodyId": "0x1234ABCD", "prOperations": [36872, 36875, 36884], "frameSize": [160, 120], "frameIntervalMs": 5,
     "picture": "%1" %2,
     "properties": {
       "0xD008": {"type": "uint32", "value": 0, "desc": [0, 1, 2]},
       "0xD006": {"type": "uint32", "value": 2, "desc": [2, 3, 5]},
       "0xD007": {"type": "uint32", "value": 1, "desc": [1, 2]},
       "0xD00C": {"type": "uint32", "value": %3, "desc": [%3, %4]},
       "0xD01D": {"type": "uint32", "value": 40, "desc": [32, 40, %5]},
       "0xD01E": {"type": "uint32", "value": 96, "desc": [96, 104]},
       "0xD00E": {"type": "uint32", "value": 0, "desc": [0, 1, 2]},
       "0xD009": {"type": "uint32", "value": 0, "desc": [0, 20, 100]},
       "0xD029": {"type": "uint32", "value": 0},
       "0xD02A": {"type": "uint32", "value": 3, "range": [0, 12, 1]},
       "0xD03D": {"type": "uint32", "value": 255},
       "0xD034": {"type": "uint32", "value": 0},
       "0xD036": {"type": "uint32", "value": 1}}},
    {"sdk": "pr", "name": "Canon PowerShot S5 IS"}]})")
      .arg(picture, firstExtra)
      .arg(program)
      .arg(manual)
      .arg(RemoteFormatToCanonAv(kManualAv))
      .toUtf8();
}

// Each test gets a temporary directory, the simulated PR backend in threaded mode and a facade
// built afresh by Open.
class PrCameraTest : public test::SimBackendTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The legacy switch is set before the backend starts and before any facade enumerates; the
    // first test unsets it itself to see the PR-SDK left out.
    qputenv("REMOTE_LEGACY_PR", "1");
    // Every shot is this file: 250001 bytes, three chunks and a last one of 0.
    picture_.resize(250001);
    // A fixed seed makes the bytes the same on every run.
    QRandomGenerator random(31);
    for (char& c : picture_) c = static_cast<char>(random.bounded(256));
    pictureFile_ = TempPath(QStringLiteral("shot.bin"));
    QFile f(pictureFile_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(picture_);
    f.close();
    // The scenario names pictureFile_ as the picture the camera serves, so the file is written
    // before the backend starts.
    StartBackend(sdk::SdkKind::PR);
    // Threaded: the simulated camera raises its callbacks from its own thread, which the shot and
    // live-view tests rely on.
    control_->SetThreaded(true);
    // Clears what TShutterlink keeps between instances, so an earlier test cannot carry state into
    // this one.
    TShutterlink::ResetForTests();
  }
  void TearDown() override {
    // The facade goes first, while the backend it calls into is still running; ResetForTests then
    // clears what it left behind.
    link_.reset();
    TShutterlink::ResetForTests();
    StopBackend();
    // Unset even when a test already unset it; qunsetenv on an absent variable is harmless.
    qunsetenv("REMOTE_LEGACY_PR");
    TempDirTest::TearDown();
  }

  // A fresh facade on the scenario, its cameras enumerated.
  CameraConnectedType Open(const QByteArray& scenario) {
    // Reset loads the scenario into the simulator and returns 0 on success; anything else fails
    // the test without stopping it.
    EXPECT_EQ(control_->Reset(scenario.constData()), 0u);
    link_ = std::make_unique<TShutterlink>();
    // The handlers only record what arrives, so tests compare the recorded sequences afterwards.
    link_->OnRemoteEvent = [this](RemoteEventCallbackType e, const AdditionNotifyRemoteEventType&) {
      remote_.push_back(e);
    };
    link_->OnRemoteProbeParamEvent = [this](int32_t percent) { probe_.push_back(percent); };
    link_->OnRemoteTakePictureEvent = [this](int32_t percent) { transfer_.push_back(percent); };
    // Enumerates the cameras and returns what the facade lists; the index passed to Connect counts
    // within the PowerShot part of this list.
    return link_->OpenCameraEnumeration();
  }
  // Connects to the first camera, the G9, and starts remote mode for pictures to the computer;
  // probe turns on parameter probing, whose cache goes to cacheDir.
  void ConnectAndStart(bool probe = false, const QString& cacheDir = QString()) {
    Open(Scenario(pictureFile_));
    link_->Connect(CamModType::CamModPowerShot, 0);
    link_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture, probe,
                       cacheDir);
  }
  // Processing may queue further notifications, so it loops until the count reads zero rather than
  // processing once.
  void PumpAll() {
    while (link_->NotifyQueueCount() > 0) link_->ProcessNotifyQueue();
  }
  // Polls every 2 ms for up to 60 seconds and returns false on timeout, so callers can ASSERT on
  // it.
  static bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > 60000) return false;
      QThread::msleep(2);
    }
    return true;
  }
  // Asks the simulated backend how many camera objects remain open; 999 when the function cannot
  // be resolved, so a missing symbol fails a check against 0 instead of passing it.
  uint32_t CameraObjects() {
    auto f =
        reinterpret_cast<uint32_t (*)()>(QLibrary(sdk::BackendPath(SdkKind::PR)).resolve("SimControlPRCameraObjects"));
    return f ? f() : 999;
  }
  // Call-log entries that begin with the function name and an opening parenthesis, so a name that
  // only prefixes another does not match.
  QStringList LogOf(const char* function) {
    return control_->Log().filter(QRegularExpression(QStringLiteral("^") + QLatin1String(function) + "\\("));
  }

  // Replaced on each Open and reset in TearDown before StopBackend.
  std::unique_ptr<TShutterlink> link_;
  QByteArray picture_;
  QString pictureFile_;
  // Recorded payloads in arrival order: remote events, probing percentages and transfer
  // percentages.
  std::vector<RemoteEventCallbackType> remote_;
  std::vector<int32_t> probe_, transfer_;
};

TEST_F(PrCameraTest, ListedBehindTheLegacySwitchAndConnectedByIndex) {
  // With the switch on, the two PR cameras are listed in scenario order.
  const CameraConnectedType cameras = Open(Scenario(pictureFile_));
  EXPECT_EQ(cameras.PowerShotCameras,
            (QStringList{QStringLiteral("Canon PowerShot G9"), QStringLiteral("Canon PowerShot S5 IS")}));
  // Index 1 is the second PR camera.
  const ConnectInfoType info = link_->Connect(CamModType::CamModPowerShot, 1);
  EXPECT_EQ(info.CameraModel, CamModType::CamModPowerShot);
  EXPECT_EQ(info.CameraModelName, QStringLiteral("Canon PowerShot S5 IS"));
  link_->Disconnect();
  // Disconnect must release the SDK's camera object.
  EXPECT_EQ(CameraObjects(), 0u);

  const ConnectInfoType first = link_->Connect(CamModType::CamModPowerShot, 0);
  EXPECT_EQ(first.OwnerName, QStringLiteral("Studio"));
  // 536870914 is 0x20000002: the top bits give the source, and the low value 2 reads as a weak
  // status.
  EXPECT_EQ(first.Battery.BatterySource, BatterySourceType::BatterySourceLitium);  // 0x2 in the top bits
  EXPECT_EQ(first.Battery.BatteryStatus, BatteryStatusType::BatteryStatusWeak);
  EXPECT_EQ(link_->GetBodyID(), QString());  // the facade gives PowerShots none
  // The PR wrapper itself still gives the body ID, as the number from the scenario.
  EXPECT_EQ(link_->PRSDK().GetBodyID(), 0x1234ABCDu);
  // The firmware string is built from the hex digits of the scenario's "0x01020300".
  EXPECT_EQ(link_->PRSDK().GetFirmwareVersion(), QStringLiteral("Firmware version 01020300"));
  EXPECT_TRUE(link_->RemoteSupported());
  link_->Disconnect();
  link_->CloseCameraEnumeration();

  // Switch off: the PR-SDK is never asked and a PowerShot index connects nothing.
  qunsetenv("REMOTE_LEGACY_PR");
  // Reopened with the switch off: no PowerShots are listed.
  EXPECT_TRUE(Open(Scenario(pictureFile_)).PowerShotCameras.isEmpty());
  EXPECT_EQ(link_->Connect(CamModType::CamModPowerShot, 0).CameraModel, CamModType::CamModNone);
  // PR_GetDeviceList is not called at all with the switch off.
  EXPECT_TRUE(LogOf("PR_GetDeviceList").isEmpty());
}

TEST_F(PrCameraTest, ConnectMessagesCountTheOldPowerShotsFirst) {
  ASSERT_EQ(control_->Reset(Scenario(pictureFile_).constData()), 0u);
  // The wrapper without the facade, so the index arithmetic of Connect shows in its messages.
  TPRSDK pr;
  pr.InitCommunications();
  // One CD camera in the list before the two PR cameras.
  QStringList list{QStringLiteral("Canon PowerShot A70")};
  // EnumerateCameras appends the two PR names after the one older name already in the list.
  pr.EnumerateCameras(list);
  EXPECT_EQ(list.size(), 3);
  // Index 0 belongs to the older camera, so it is refused with a message naming how many older
  // ones there are.
  EXPECT_EQ(Message([&] { pr.Connect(nullptr, 0, 0); }),
            QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect (PR). Value must be at "
                           "least zero. Currently ConnectToCamera = 0 and1 old Powershot cameras connected"));
  // With one older and two PR cameras, the PR indices are 1 and 2; 3 is past them.
  EXPECT_EQ(Message([&] { pr.Connect(nullptr, 3, 0); }),
            QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect (PR). There are only 2 "
                           "new PowerShot cameras connected. Currently is parameter ConnectToCamera = 3 and1 old "
                           "Powershot cameras connected"));
  // A callback that answers 0 to every event, enough for Connect to accept it.
  auto ignore = [](prHandle, prContext, void*) -> prResponse { return 0; };
  // Index 2, less the one older camera, is the second PR camera.
  EXPECT_EQ(pr.Connect(ignore, 2, 0).CameraModelName, QStringLiteral("Canon PowerShot S5 IS"));
  pr.Disconnect();

  // An empty scenario: enumeration finds no PR camera, and Connect says so instead of giving an
  // index error.
  ASSERT_EQ(control_->Reset(R"({"cameras": []})"), 0u);
  QStringList none;
  pr.EnumerateCameras(none);
  EXPECT_EQ(Message([&] { pr.Connect(ignore, 0, 0); }),
            QStringLiteral("There seems to be no connected PowerShot cameras (newer than S80) connected. Have you "
                           "called the EnumerateCameras function before calling Connect?"));
  EXPECT_EQ(CameraObjects(), 0u);
  // This test built its own TPRSDK, so the shared state is cleared here as well as in TearDown.
  TShutterlink::ResetForTests();
}

TEST_F(PrCameraTest, EveryFailedConnectLeavesNoCameraObject) {
  // Each entry makes the nth call of one SDK function fail, covering failures at several points of
  // Connect.
  const struct {
    const char* function;
    int nth;
  } faults[] = {
      {"PR_ConnectCamera", 1},      {"PR_GetDevicePropValue", 1},  // the owner
      {"PR_GetDevicePropValue", 3},                                // the battery status
      {"PR_SetEventCallBack", 1},   {"PR_GetDeviceInfo", 1},
  };
  for (const auto& f : faults) {
    Open(Scenario(pictureFile_));
    // The nth call of that function fails with 0x2003, which the message must quote as eight hex
    // digits.
    control_->FailCall(f.function, f.nth, 0x2003);
    EXPECT_TRUE(Message([&] {
                  link_->Connect(CamModType::CamModPowerShot, 0);
                }).startsWith(QLatin1String(f.function) + QStringLiteral(" errorcode 0x00002003")))
        << f.function;
    // A failure part way through must still release the camera object Connect had opened.
    EXPECT_EQ(CameraObjects(), 0u) << f.function << " " << f.nth;
    // Nothing is left connected: the next try succeeds.
    EXPECT_EQ(link_->Connect(CamModType::CamModPowerShot, 0).CameraModel, CamModType::CamModPowerShot);
    link_->Disconnect();
    EXPECT_EQ(CameraObjects(), 0u);
    // Closing the enumeration lets the next round's Open start over on a reset scenario.
    link_->CloseCameraEnumeration();
  }
}

TEST_F(PrCameraTest, MalformedDatasetsFromTheCameraRaiseAndReleaseTheCamera) {
  const struct {
    const char* fault;
    bool atConnect;  // else at the probing remote start
  } cases[] = {{"infoTruncated", true},  {"infoStringPastEnd", true}, {"infoHugeCount", true},
               {"descTruncated", false}, {"descHugeCount", false},    {"descWrongWidth", false}};
  for (const auto& c : cases) {
    // The fault name travels in the scenario's extra field, and the simulator corrupts the named
    // dataset.
    Open(Scenario(pictureFile_, QStringLiteral(R"(, "prDatasetFault": "%1")").arg(QLatin1String(c.fault))));
    QString message;
    if (c.atConnect) {
      message = Message([&] { link_->Connect(CamModType::CamModPowerShot, 0); });
      // A failure at connect leaves no camera object open.
      EXPECT_EQ(CameraObjects(), 0u) << c.fault;
    } else {
      // Descriptor faults show only when probing reads the property descriptions, so connect
      // succeeds first.
      link_->Connect(CamModType::CamModPowerShot, 0);
      message = Message([&] {
        link_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture,
                           true, QString());
      });
      // Disconnect after the failed start, so the next round begins with nothing connected.
      link_->Disconnect();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("The camera sent a malformed")))
        << c.fault << " " << message.toStdString();
    link_->CloseCameraEnumeration();
  }
  // Faults in the device list show at enumeration itself, so Open, which expects success, is not
  // used.
  for (const char* fault : {"listHugeCount", "listUnterminatedName"}) {
    ASSERT_EQ(
        control_->Reset(Scenario(pictureFile_, QStringLiteral(R"(, "prDatasetFault": "%1")").arg(QLatin1String(fault)))
                            .constData()),
        0u);
    // A fresh facade on the reset scenario, enumerated by hand so the exception can be caught.
    link_ = std::make_unique<TShutterlink>();
    EXPECT_EQ(Message([&] { link_->OpenCameraEnumeration(); }),
              QStringLiteral("The PowerShot device list is malformed"))
        << fault;
  }
}

TEST_F(PrCameraTest, ProbingReportsEachOfTwentyOneStepsAndMarksTheListedValues) {
  const QString cache = TempPath(QStringLiteral("cache"));
  ConnectAndStart(true, cache);
  PumpAll();
  std::vector<int32_t> expected;
  // Percent for step s is s/21*100 rounded to nearest: step 1 gives 4.76, so 5; step 10 gives
  // 47.6, so 48; step 21 gives 100.
  for (int step = 1; step <= 21; ++step) expected.push_back(static_cast<int32_t>(std::nearbyint(step / 21.0 * 100.0)));
  EXPECT_EQ(probe_, expected);

  // The probe writes its record to a file named from the cache directory, the model name and index
  // 0, and it is read back from there.
  const auto record =
      ReadSupportedParamCache(SupportedParamCacheFileName(cache, QStringLiteral("Canon PowerShot G9"), 0));
  ASSERT_TRUE(record);
  const RemoteReleaseAvailParametersType& a = *record;
  EXPECT_TRUE(a.CompQuality[static_cast<int>(RemoteFormatQualityType::RemoteFormatQualityRAW)]);  // format 2
  EXPECT_TRUE(a.DriveMode[static_cast<int>(RemoteFormatDriveModeType::RemoteFormatDriveMode10SecSelfTimer)]);
  EXPECT_TRUE(a.DriveMode[static_cast<int>(RemoteFormatDriveModeType::RemoteFormatDriveMode2SecSelfTimer)]);
  EXPECT_TRUE(a.ImageMode[static_cast<int>(RemoteFormatShootingModeType::RemoteFormatShootingModeManual)]);
  // Canon aperture code 40 from the scenario's value list must be marked; entry 0 must not.
  EXPECT_TRUE(a.Av[static_cast<int>(CanonAvToRemoteFormat(40))]);
  EXPECT_FALSE(a.Av[0]);
  // Parameters the camera does not have, and the fixed ones, offer no choice.
  for (ByteBool none : {a.Beep[0], a.ISO[0], a.WhiteBalanceSetting[0], a.ColorSpace[0], a.AFMode[0]})
    EXPECT_EQ(none, 1);
  // The transfer mode of "picture to the computer", and program mode at the end.
  EXPECT_EQ(control_->GetProperty(0, 0xD029), 2u);
  // Compared as signed, since mode codes come from RemoteFormatToPRShootingMode as int32_t.
  EXPECT_EQ(static_cast<int32_t>(control_->GetProperty(0, 0xD00C)),
            ModeCode(RemoteFormatShootingModeType::RemoteFormatShootingModeProgram));
  // RemoteEnd first, since remote mode is already running; the refusal comes from RemoteStart with
  // release to both.
  EXPECT_EQ(Message([&] {
              link_->RemoteEnd();
              link_->RemoteStart(ReleaseModeType::ReleaseModeBothPCAndCamera,
                                 ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture, false, QString());
            }),
            QStringLiteral("Release to both camera and PC does not work for the connected camera"));
  // Every other mode and kind: 1 thumbnail, 2 picture, 3 both; times four to the card.
  struct Case {
    ReleaseModeType mode;
    ReleaseDataKindType kind;
    uint32_t code;
  };
  // Each case restarts remote mode so the transfer mode is written anew; to the card with picture
  // only is 2 × 4 = 8.
  for (const Case& c :
       {Case{ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKindTakeOnlyThumbnail, 1},
        Case{ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic, 3},
        Case{ReleaseModeType::ReleaseModeOnlyToCamera, ReleaseDataKindType::ReleaseDataKindTakeOnlyThumbnail, 4},
        Case{ReleaseModeType::ReleaseModeOnlyToCamera, ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture, 8},
        Case{ReleaseModeType::ReleaseModeOnlyToCamera, ReleaseDataKindType::ReleaseDataKingTakeBothThumbAndPic, 12}}) {
    // Ends the running session, including the one left from before the loop.
    link_->RemoteEnd();
    link_->RemoteStart(c.mode, c.kind, false, QString());
    EXPECT_EQ(control_->GetProperty(0, 0xD029), c.code);
  }
}

TEST_F(PrCameraTest, ShootingParametersSelfTimerAndProgramMode) {
  ConnectAndStart();
  // Program mode: aperture and shutter speed are not read.
  RemoteReleaseParametersType p = link_->RemoteGetRemoteParams();
  // Matches the scenario's current mode value, the program code.
  EXPECT_EQ(p.ImageMode, RemoteFormatShootingModeType::RemoteFormatShootingModeProgram);
  EXPECT_EQ(p.Av, RemoteFormatAVType::RemoteFormatAVNotUsed);
  EXPECT_EQ(p.Tv, RemoteFormatTVType::RemoteFormatTVNotUsed);
  // The quality comes from the property's value 2 through the same mapping the wrapper uses.
  EXPECT_EQ(p.CompQuality, PRQualityToRemoteFormat(2));

  const struct {
    RemoteFormatDriveModeType drive;
    uint32_t delay;
  } timers[] = {{RemoteFormatDriveModeType::RemoteFormatDriveMode2SecSelfTimer, 20},
                {RemoteFormatDriveModeType::RemoteFormatDriveMode10SecSelfTimer, 100}};
  for (const auto& t : timers) {
    RemoteReleaseParametersType set;
    set.DriveMode = t.drive;
    // Only writes made by this call are inspected, by counting log entries before it.
    const qsizetype before = LogOf("PR_SetDevicePropValue").size();
    link_->RemoteSetRemoteParams(set);
    const QStringList writes = LogOf("PR_SetDevicePropValue").mid(before);
    // Drive mode and delay are two writes, in that order, and nothing else is written.
    ASSERT_EQ(writes.size(), 2) << writes.join('\n').toStdString();
    EXPECT_TRUE(writes[0].contains(QStringLiteral("0xD00E, 1)"))) << writes[0].toStdString();
    EXPECT_TRUE(writes[1].contains(QStringLiteral("0xD009, 2)"))) << writes[1].toStdString();
    // Both self-timers write drive value 2; only the delay, 20 or 100, tells them apart, and
    // reading back yields the same drive mode.
    EXPECT_EQ(control_->GetProperty(0, 0xD00E), 2u);
    EXPECT_EQ(control_->GetProperty(0, 0xD009), t.delay);
    EXPECT_EQ(link_->RemoteGetRemoteParams().DriveMode, t.drive);
  }

  RemoteReleaseParametersType manual;
  manual.ImageMode = RemoteFormatShootingModeType::RemoteFormatShootingModeManual;
  manual.Av = kManualAv;
  manual.CompQuality = RemoteFormatQualityType::RemoteFormatQualityRAW;
  // Mode, aperture and quality set in one call.
  link_->RemoteSetRemoteParams(manual);
  p = link_->RemoteGetRemoteParams();
  EXPECT_EQ(p.Av, kManualAv);
  // Tv was never set; 96 is the scenario's current value, now read because the mode is manual.
  EXPECT_EQ(p.Tv, CanonTvToRemoteFormat(96));
  EXPECT_EQ(p.CompQuality, RemoteFormatQualityType::RemoteFormatQualityRAW);
}

TEST_F(PrCameraTest, ZoomRangeAndTheOpticalLimit) {
  ConnectAndStart();
  const struct {
    uint32_t limit;
    int32_t optical;
  } cases[] = {{255, 12}, {10, 9}, {1, 0}};
  for (const auto& c : cases) {
    // The limit changes in the simulator between reads; the position 3 and the maximum 12 stay as
    // the scenario set them.
    control_->SetProperty(0, 0xD03D, c.limit);
    const RemoteZoomCapabilityType zoom = link_->RemoteGetZoomPos();
    EXPECT_EQ(zoom.CurrentZoomPos, 3);
    EXPECT_EQ(zoom.MaxZoomPos, 12);
    EXPECT_EQ(zoom.MaxOpticalZoomPos, c.optical) << c.limit;
  }
  link_->RemoteSetZoomPos(7);
  EXPECT_EQ(control_->GetProperty(0, 0xD02A), 7u);
  // 13 is past the range maximum of 12; the error carries the name of the SDK call that refused
  // it.
  EXPECT_TRUE(Message([&] { link_->RemoteSetZoomPos(13); }).startsWith(QStringLiteral("PR_SetDevicePropValue")));
}

TEST_F(PrCameraTest, AShotIsAnnouncedFromTheCameraThreadAndDownloadsInChunks) {
  ConnectAndStart();
  // Returns without waiting; the shot's arrival is seen only through the announcement.
  link_->RemoteTakePicture();
  // The record is kept before the shot is announced, so the announcement is
  // what to wait for.
  ASSERT_TRUE(WaitFor([&] {
    PumpAll();
    return !remote_.empty();
  }));
  // Exactly one event: the release completion.
  ASSERT_EQ(remote_, std::vector<RemoteEventCallbackType>{RemoteEventCallbackType::RemoteEventCallbackReleaseComplete});
  ASSERT_EQ(link_->PRTakenPictureCount(), 1);

  // No thumbnail was asked for: a thumbnail request takes nothing, the picture waits.
  const QString thumbnail = TempPath(QStringLiteral("thumbnail.jpg"));
  // The session asked for pictures only, so there is no thumbnail to fetch and the picture stays
  // counted.
  link_->RemoteGetPicture(thumbnail, PictureTypeType::PictureTypeThumbnail);
  EXPECT_FALSE(QFileInfo::exists(thumbnail));
  EXPECT_EQ(link_->PRTakenPictureCount(), 1);

  // A longer file of an older picture is overwritten, not patched.
  const QString file = TempPath(QStringLiteral("IMG_0001.JPG"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 400000 bytes, longer than the 250001-byte picture; any stale bytes beyond it would fail the
    // comparison.
    old.write(QByteArray(400000, 'x'));
  }
  link_->RemoteGetPicture(file, PictureTypeType::PictureTypeFull);
  QFile got(file);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  // Compared byte for byte with the file the simulator served.
  EXPECT_TRUE(got.readAll() == picture_);
  // A downloaded picture leaves the count.
  EXPECT_EQ(link_->PRTakenPictureCount(), 0);
  PumpAll();
  // Progress is bytes so far over 250001, cut down to a whole percent: 100000 gives 39.9998, so
  // 39; 200000 gives 79; 250001 gives 100, and the closing empty chunk reports 100 again.
  EXPECT_EQ(transfer_, (std::vector<int32_t>{39, 79, 100, 100}));
  const QStringList fetch = LogOf("PR_RC_GetReleasedData");
  ASSERT_EQ(fetch.size(), 1);
  // A single PR_RC_GetReleasedData entry is logged for the whole download, with 100000 as its last
  // argument.
  EXPECT_TRUE(fetch[0].contains(QStringLiteral(", 0x100, 0xC008, 100000)"))) << fetch[0].toStdString();

  // The count is now zero, so a second download is refused.
  EXPECT_EQ(Message([&] { link_->RemoteGetPicture(file, PictureTypeType::PictureTypeFull); }),
            QStringLiteral("There are no pictures to download"));
}

TEST_F(PrCameraTest, AChunkLongerThanItsBlockIsRefused) {
  // The simulator is told to send a chunk longer than the block it was asked for.
  Open(Scenario(pictureFile_, QStringLiteral(R"(, "prDatasetFault": "chunkTooLong")")));
  link_->Connect(CamModType::CamModPowerShot, 0);
  link_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType::ReleaseDataKindTakeOnlyPicture, false,
                     QString());
  link_->RemoteTakePicture();
  // Waits on the count rather than the event, since nothing pumps the queue here.
  ASSERT_TRUE(WaitFor([&] { return link_->PRTakenPictureCount() == 1; }));
  const QString file = TempPath(QStringLiteral("IMG_0001.JPG"));
  EXPECT_EQ(Message([&] { link_->RemoteGetPicture(file, PictureTypeType::PictureTypeFull); }),
            QStringLiteral("The camera sent a picture chunk longer than asked for"));
  // A refused chunk leaves no file created.
  EXPECT_FALSE(QFileInfo::exists(file));
}

// A download the camera breaks off leaves no empty or partial file behind.
TEST_F(PrCameraTest, AFailedDownloadLeavesNoFile) {
  ConnectAndStart();
  link_->RemoteTakePicture();
  ASSERT_TRUE(WaitFor([&] { return link_->PRTakenPictureCount() == 1; }));
  const QString file = TempPath(QStringLiteral("IMG_0001.JPG"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A file already at the target path.
    old.write("older");
  }
  // Only the first fetch fails, with the given code.
  control_->FailCall("PR_RC_GetReleasedData", 1, 0x2003);
  EXPECT_TRUE(Message([&] {
                link_->RemoteGetPicture(file, PictureTypeType::PictureTypeFull);
              }).startsWith(QStringLiteral("PR_RC_GetReleasedData")));
  // Even the file that was there before is gone, so no older picture can pass for the new one.
  EXPECT_FALSE(QFileInfo::exists(file));
}

// A full disk is reported, not taken for a picture.
TEST_F(PrCameraTest, AFullDiskIsReported) {
  // Writing to /dev/full fails for lack of space; where it does not exist the test is skipped.
  if (!QFileInfo(QStringLiteral("/dev/full")).exists()) GTEST_SKIP() << "no /dev/full here";
  ConnectAndStart();
  link_->RemoteTakePicture();
  ASSERT_TRUE(WaitFor([&] { return link_->PRTakenPictureCount() == 1; }));
  // The write failure comes out with the path in the message instead of a picture being counted as
  // downloaded.
  EXPECT_TRUE(Message([&] {
                link_->RemoteGetPicture(QStringLiteral("/dev/full"), PictureTypeType::PictureTypeFull);
              }).startsWith(QStringLiteral("Cannot write file \"/dev/full\".")));
}

TEST_F(PrCameraTest, LiveViewFramesInBothThreadModels) {
  ConnectAndStart();
  // Shared with the handler: a frame of the camera's thread may still be on its way after the stop.
  struct Seen {
    // Atomic because the handler can run on the camera's thread while the test reads these.
    std::atomic<int> frames{0};
    std::atomic<bool> onTestThread{false};
    std::atomic<bool> valid{false};
    // Guards size, the one field that is not atomic.
    std::mutex lock;
    QSize size;
  };
  // Shared ownership keeps the record alive for a late frame even after the test has returned.
  auto seen = std::make_shared<Seen>();
  QThread* const testThread = QThread::currentThread();
  link_->OnViewfinderEvent = [seen, testThread](const QByteArray& jpeg, const ViewfinderPositionType& metadata) {
    // Stays true once any frame has reported valid metadata.
    seen->valid = seen->valid || metadata.Valid;
    // Holds the thread of the latest frame only.
    seen->onTestThread = QThread::currentThread() == testThread;
    std::lock_guard<std::mutex> lock(seen->lock);
    // Only the first frame is decoded; later ones are just counted.
    if (seen->frames++ == 0) seen->size = QImage::fromData(jpeg, "JPEG").size();
  };
  // false: frames go through the notify queue, so PumpAll in the wait delivers them on the test
  // thread.
  link_->RemoteStartViewfinder(false);
  ASSERT_TRUE(WaitFor([&] {
    PumpAll();
    return seen->frames > 0;
  }));
  {
    std::lock_guard<std::mutex> lock(seen->lock);
    EXPECT_EQ(seen->size, QSize(160, 120));
  }
  EXPECT_TRUE(seen->onTestThread);
  link_->RemoteStopViewfinder();

  const int before = seen->frames;
  // true: frames come straight from the camera's thread, so this wait does not pump.
  link_->RemoteStartViewfinder(true);
  // More than two new frames, so the thread flag has been rewritten by this mode's frames.
  ASSERT_TRUE(WaitFor([&] { return seen->frames > before + 2; }));
  link_->RemoteStopViewfinder();
  EXPECT_FALSE(seen->onTestThread);  // the Canon thread model: the handler runs on the camera's thread
  // No frame in either mode carried valid metadata.
  EXPECT_FALSE(seen->valid);
}

TEST_F(PrCameraTest, CameraSettingsAndWhatThisSdkDoesNotOffer) {
  ConnectAndStart();
  // 31 letters, the longest owner name the camera takes.
  link_->SetOwnerName(QString(31, QLatin1Char('a')));
  // The last write is to the owner property.
  EXPECT_TRUE(LogOf("PR_SetDevicePropValue").last().contains(QStringLiteral("0xD033, 260)")));
  // Letters the camera would keep changed are refused, and nothing is written.
  const qsizetype writes = LogOf("PR_SetDevicePropValue").size();
  EXPECT_TRUE(
      Message([&] { link_->SetOwnerName(QStringLiteral("Фото")); }).contains(QStringLiteral("«Фот» не примет")));
  // The refused name led to no write at all.
  EXPECT_EQ(LogOf("PR_SetDevicePropValue").size(), writes);
  // The refusal left the connection's camera info as it was.
  EXPECT_EQ(link_->PRSDK().CameraInfo().CameraModel, CamModType::CamModPowerShot);
  EXPECT_EQ(
      Message([&] { link_->SetOwnerName(QString(32, QLatin1Char('a'))); }),
      QStringLiteral("Имя владельца не записано в камеру: камера принимает имя не длиннее 31 знака. Сократите имя."));
  // When the write fails, the SDK error is replaced by a message saying the camera cannot do it.
  control_->FailCall("PR_SetDevicePropValue", 1, 0x2003);
  EXPECT_EQ(Message([&] { link_->SetOwnerName(QStringLiteral("Studio")); }),
            QStringLiteral("It is not possible to set owner name in the current connected camera"));
  control_->FailCall("PR_SetDevicePropValue", 1, 0x2003);
  EXPECT_EQ(Message([&] { link_->SetTimeInCamera(QDateTime(QDate(2024, 5, 1), QTime(12, 0))); }),
            QStringLiteral("It is not possible to set time in the current connected camera"));
  // The clock's fields as written, whatever the zone.
  link_->SetTimeInCamera(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
  // 1714564800 is the seconds count of those date and time fields taken as UTC, so the result does
  // not depend on the machine's zone.
  EXPECT_EQ(control_->GetProperty(0, 0xD034), 1714564800u);

  link_->RemoteStartViewfinder(false);
  link_->RemoteSetViewfinderOutput(RemoteViewFinderOutputType::RemoteViewFinderOutputOff);
  // Output off is written as value 3 to the property.
  EXPECT_EQ(control_->GetProperty(0, 0xD036), 3u);
  link_->RemoteActivateViewfinderAuto(false);
  // The automatic call issues three PR_RC_DoAeAfAwb calls.
  EXPECT_EQ(LogOf("PR_RC_DoAeAfAwb").size(), 3);
  link_->RemoteStopViewfinder();
  link_->RemoteAFLock(true);
  link_->RemoteAFLock(false);
  // One lock and one unlock, whichever of the two functions each one uses.
  EXPECT_EQ(LogOf("PR_RC_FocusLock").size() + LogOf("PR_RC_FocusUnlock").size(), 2);
  // The wrapper reports a fixed 999 available shots.
  EXPECT_EQ(link_->RemoteGetNumberOfAvailableShots(), 999);

  ImageListType list;
  const struct {
    std::function<void()> call;
    const char* message;
  } unsupported[] = {
      {[&] { link_->FormatCameraCard(); }, "FormatCameraCard is not supported for you camera."},
      {[&] { link_->OpenCameraCollection(TempPath(QStringLiteral("tmp")), true); },
       "OpenCameraCollection is not supported for you camera."},
      {[&] { link_->CloseCameraCollection(list); }, "CloseCameraCollection is not supported for you camera."},
      {[&] { link_->GetPicture(0, false, TempPath(QStringLiteral("x.jpg"))); },
       "GetPicture is not supported for you camera."},
      {[&] { link_->DeletePicture(list, 0); }, "DeletePicture is not supported for you camera."},
  };
  // Each unsupported call throws its own fixed message.
  for (const auto& u : unsupported) EXPECT_EQ(Message(u.call), QLatin1String(u.message));

  // A shutdown warning reaches the camera through the driver: it reads the owner.
  const qsizetype reads = LogOf("PR_GetDevicePropValue").filter(QStringLiteral("0xD033")).size();
  // An empty handler, so the event has a listener to reach.
  link_->OnEvent = [](const EventCallbackType&) {};
  // Event 5 enters through the driver's static callback with the wrapper's instance number, which
  // routes it to this wrapper.
  CdDriver::CDCameraEventCallback(5, nullptr, 0, link_->PRSDK().mInstanceNumber);
  // Exactly one more owner read follows the event.
  EXPECT_EQ(LogOf("PR_GetDevicePropValue").filter(QStringLiteral("0xD033")).size(), reads + 1);
}

}  // namespace
}  // namespace remote
