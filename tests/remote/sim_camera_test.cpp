// The simulated camera as the wrappers see it: through the loader's bound
// tables, started by the test control.
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "remote/cam_defines.h"
#include "remote/sdk/cd_api.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/pr_api.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using sdk::SdkKind;

// Four cameras across the three SDKs. The EDS backend serves only the two EOS ones, and the CD and
// PR backends each see one camera. On the first camera, "desc" lists the values the property
// offers, "accepts" restricts which writes succeed without listing them, and "readback" maps a
// written value to the value later reads return. kPropAEMode (0x400 in the call log) has four
// listed values.
const char kTwoEos[] = R"({"cameras": [
  {"sdk": "eos", "name": "Canon EOS 5D", "owner": "Studio", "battery": 49, "subtype": 1,
   "properties": {"0x400": {"type": "uint32", "value": 1, "desc": [0, 1, 2, 3]},
                  "0x100": {"type": "uint32", "value": "0x00130000", "readback": {"0x02130000": "0x00130000"}},
                  "0x106": {"type": "int32", "value": 0, "accepts": [0, 1, 2]}}},
  {"sdk": "eos", "name": "Canon EOS 40D"},
  {"sdk": "cd", "name": "PowerShot G7", "battery": 536870918, "cdFaculty": 7},
  {"sdk": "pr", "name": "PowerShot G9", "owner": "Front desk"}
]})";

class SimCameraTest : public test::SimBackendTest {
 protected:
  void SetUp() override {
    // This fixture also starts only the EDS backend; the PowerShot fixture adds the other two.
    TempDirTest::SetUp();
    StartBackend(sdk::SdkKind::EDS);
  }
  void TearDown() override {
    StopBackend();
    // Tests here point REMOTE_SIM_SCENARIO at their own files, so it is set back for the next
    // test.
    test::UseSimulatedBackends();
    TempDirTest::TearDown();
  }

  // Starts the SDK with the scenario and opens a session on camera `index`,
  // after `beforeSession` had the camera.
  EdsCameraRef OpenCamera(const char* scenario, int index = 0,
                          const std::function<void(EdsCameraRef)>& beforeSession = {}) {
    // The ref obtained through the list stays usable after the list is released, which the later
    // calls depend on.
    EXPECT_EQ(control_->Reset(scenario), 0u);
    EXPECT_EQ(REMOTE_EDS(EdsInitializeSDK)(), 0u);
    EdsCameraListRef list = nullptr;
    EXPECT_EQ(REMOTE_EDS(EdsGetCameraList)(&list), 0u);
    EdsCameraRef camera = nullptr;
    EXPECT_EQ(REMOTE_EDS(EdsGetChildAtIndex)(list, index, &camera), 0u);
    EXPECT_EQ(REMOTE_EDS(EdsRelease)(list), 0u);
    // The hook runs after the camera ref exists but before the session opens, so handlers can be
    // installed before anything the session starts.
    if (beforeSession) beforeSession(camera);
    EXPECT_EQ(REMOTE_EDS(EdsOpenSession)(camera), 0u);
    return camera;
  }
  static uint32_t Read32(EdsCameraRef camera, EdsPropertyID id, EdsError* error = nullptr) {
    // The value keeps its 0 start only if the backend writes nothing, so it means something only
    // when the error is 0.
    uint32_t value = 0;
    const EdsError e = REMOTE_EDS(EdsGetPropertyData)(camera, id, 0, sizeof value, &value);
    if (error) *error = e;
    return value;
  }
  static EdsError Write32(EdsCameraRef camera, EdsPropertyID id, uint32_t value) {
    return REMOTE_EDS(EdsSetPropertyData)(camera, id, 0, sizeof value, &value);
  }
};

TEST_F(SimCameraTest, NoScenarioMeansNoCamerasAndABadOneFailsTheStart) {
  // A null scenario leaves the simulator with no cameras at all.
  ASSERT_EQ(control_->Reset(nullptr), 0u);
  ASSERT_EQ(REMOTE_EDS(EdsInitializeSDK)(), 0u);
  EdsCameraListRef list = nullptr;
  ASSERT_EQ(REMOTE_EDS(EdsGetCameraList)(&list), 0u);
  EdsUInt32 count = 99;
  EXPECT_EQ(REMOTE_EDS(EdsGetChildCount)(list, &count), 0u);
  EXPECT_EQ(count, 0u);
  EdsCameraRef camera = nullptr;
  // Index 0 of an empty list is refused with 0x63 rather than returning a null camera.
  EXPECT_EQ(REMOTE_EDS(EdsGetChildAtIndex)(list, 0, &camera), 0x63u);

  const QString big = TempPath(QStringLiteral("big.jpg"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is one byte past 64 MiB and is resized without writing data, for the
    // picture-too-large case.
    ASSERT_TRUE(f.resize((qint64(64) << 20) + 1));  // sparse
  }
  const struct {
    const char* name;
    QByteArray text;
  } bad[] = {
      {"not JSON", "{\"cameras\": ["},
      {"unknown key", R"({"cameras": [{"sdk": "eos", "name": "X", "colour": 1}]})"},
      {"impossible value", R"({"cameras": [{"sdk": "eos", "name": "X", "battery": -1}]})"},
      {"unknown SDK", R"({"cameras": [{"sdk": "nikon", "name": "X"}]})"},
      {"missing picture file", R"({"cameras": [{"sdk": "eos", "name": "X", "picture": "no-such.jpg"}]})"},
      {"picture too large", R"({"cameras": [{"sdk": "eos", "name": "X", "picture": ")" + big.toUtf8() + R"("}]})"},
      {"picture of no end", R"({"cameras": [{"sdk": "eos", "name": "X", "picture": "/dev/zero"}]})"},
      {"number beyond 64 bits", R"({"cameras": [{"sdk": "eos", "name": "X", "battery": 1e300}]})"},
      {"fault of no entry",
       R"({"cameras": [{"sdk": "eos", "name": "X", "faults": [{"function": "CDRelease", "code": 1}]}]})"},
  };
  for (const auto& b : bad) {
    const QString file = TempPath(QStringLiteral("bad.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b.text);
    f.close();
    // Each bad text is tried twice: from a file named by the variable when EdsInitializeSDK
    // starts, and handed straight to Reset. Both paths give 0x2.
    qputenv("REMOTE_SIM_SCENARIO", QFile::encodeName(file));
    EXPECT_EQ(REMOTE_EDS(EdsInitializeSDK)(), 0x2u) << b.name;
    EXPECT_EQ(control_->Reset(b.text.constData()), 0x2u) << b.name;
  }
}

TEST_F(SimCameraTest, ShippedScenarioDescribesAnEos5D) {
  qputenv("REMOTE_SIM_SCENARIO", QFile::encodeName(QStringLiteral(IDSNAP_SOURCE_DIR "/data/remote/eos-5d.json")));
  // Reset(nullptr) only clears the earlier scenario. EdsInitializeSDK then reads the file the
  // variable names; with no variable set it finds no cameras, as in the test above.
  ASSERT_EQ(control_->Reset(nullptr), 0u);
  ASSERT_EQ(REMOTE_EDS(EdsInitializeSDK)(), 0u);
  EdsCameraListRef list = nullptr;
  ASSERT_EQ(REMOTE_EDS(EdsGetCameraList)(&list), 0u);
  EdsCameraRef camera = nullptr;
  ASSERT_EQ(REMOTE_EDS(EdsGetChildAtIndex)(list, 0, &camera), 0u);
  EdsDeviceInfo info;
  ASSERT_EQ(REMOTE_EDS(EdsGetDeviceInfo)(camera, &info), 0u);
  EXPECT_STREQ(info.szDeviceDescription, "Canon EOS 5D Mark II");
  EXPECT_EQ(info.deviceSubType, 1u);
  ASSERT_EQ(REMOTE_EDS(EdsOpenSession)(camera), 0u);
  // Battery level and device description come from the shipped file, not from this test.
  EXPECT_EQ(Read32(camera, eds::kPropBatteryLevel), 80u);
  EdsPropertyDesc desc;
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertyDesc)(camera, eds::kPropTv, &desc), 0u);
  EXPECT_EQ(desc.numElements, 7);
  EXPECT_EQ(desc.propDesc[0], 0x0C);
}

TEST_F(SimCameraTest, SessionsPropertiesTrialsAndReadback) {
  EdsCameraRef camera = OpenCamera(kTwoEos);
  EdsDeviceInfo info;
  ASSERT_EQ(REMOTE_EDS(EdsGetDeviceInfo)(camera, &info), 0u);
  EXPECT_STREQ(info.szDeviceDescription, "Canon EOS 5D");

  char owner[256];
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, eds::kPropOwnerName, 0, sizeof owner, owner), 0u);
  EXPECT_STREQ(owner, "Studio");
  EdsDataType type = 0;
  EdsUInt32 size = 0;
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertySize)(camera, eds::kPropOwnerName, 0, &type, &size), 0u);
  EXPECT_EQ(type, 2u);  // text
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertySize)(camera, eds::kPropDateTime, 0, &type, &size), 0u);
  EXPECT_EQ(type, 23u);  // time: seven 32-bit values
  EXPECT_EQ(size, 28u);
  // The date is written as seven 32-bit values, the 28 bytes the size query reported.
  const uint32_t when[7] = {2026, 12, 13, 21, 45, 0, 0};
  EXPECT_EQ(REMOTE_EDS(EdsSetPropertyData)(camera, eds::kPropDateTime, 0, sizeof when, when), 0u);
  // The same data given as 4 bytes is refused with the wrong-length code 0x64, the code a 2-byte
  // read gets below.
  EXPECT_EQ(REMOTE_EDS(EdsSetPropertyData)(camera, eds::kPropDateTime, 0, 4, when), 0x64u);
  EXPECT_EQ(Read32(camera, eds::kPropBatteryLevel), 49u);

  // The value list, trial writes the camera refuses, and an older body's readback.
  EdsPropertyDesc desc;
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertyDesc)(camera, eds::kPropAEMode, &desc), 0u);
  EXPECT_EQ(desc.numElements, 4);
  EXPECT_EQ(Write32(camera, eds::kPropAEMode, 2), 0u);
  EXPECT_EQ(Read32(camera, eds::kPropAEMode), 2u);
  // 9 is not among the listed values 0 to 3, so the write fails. The call-log test shows that it
  // fails with 0x86.
  EXPECT_NE(Write32(camera, eds::kPropAEMode, 9), 0u);
  EXPECT_EQ(Write32(camera, eds::kPropWhiteBalance, 2), 0u);
  EXPECT_NE(Write32(camera, eds::kPropWhiteBalance, 8), 0u);
  // Readback stores 0x02130000 as 0x00130000, so the read differs from what was written.
  EXPECT_EQ(Write32(camera, eds::kPropImageQuality, 0x02130000), 0u);
  EXPECT_EQ(Read32(camera, eds::kPropImageQuality), 0x00130000u);

  // Handles, pointers and lengths are checked.
  EdsError error = 0;
  // An invented handle gives 0x61, a null buffer 0x62, a 2-byte buffer 0x64 and an unknown
  // property id 0x50.
  Read32(reinterpret_cast<EdsCameraRef>(uintptr_t{0x42}), eds::kPropAEMode, &error);
  EXPECT_EQ(error, 0x61u);
  EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, eds::kPropAEMode, 0, 4, nullptr), 0x62u);
  uint16_t small = 0;
  EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, eds::kPropAEMode, 0, sizeof small, &small), 0x64u);
  EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, 0x999, 0, 4, &small), 0x50u);

  // A second session on an open camera is refused with 0x201E. After closing, the same camera
  // answers 0x2003 to property reads.
  EXPECT_EQ(REMOTE_EDS(EdsOpenSession)(camera), 0x201Eu);
  EXPECT_EQ(REMOTE_EDS(EdsCloseSession)(camera), 0u);
  Read32(camera, eds::kPropAEMode, &error);
  EXPECT_EQ(error, 0x2003u);  // no session
}

TEST_F(SimCameraTest, InjectedFaultReachesTheCheckWithItsText) {
  EdsCameraRef camera = OpenCamera(kTwoEos);
  // The count 2 arms only the second matching call after this point, so the first read passes.
  ASSERT_EQ(control_->FailCall("EdsGetPropertyData", 2, 0x00010081), 0u);
  uint32_t first = 0;
  EXPECT_NO_THROW(
      EDSDKCheck(REMOTE_EDS(EdsGetPropertyData)(camera, eds::kPropAEMode, 0, 4, &first), QStringLiteral("first")));
  try {
    uint32_t v = 0;
    EDSDKCheck(REMOTE_EDS(EdsGetPropertyData)(camera, eds::kPropAEMode, 0, 4, &v),
               QStringLiteral("EdsGetPropertyData, kEdsPropID_AEMode"));
    FAIL() << "no error";
  } catch (const ECamException& e) {
    // The check's text is the caller's label, then the code in eight hex digits, then the code's
    // description.
    EXPECT_EQ(e.Message(), QStringLiteral("EdsGetPropertyData, kEdsPropID_AEMode errorcode 0x00010081, Device busy"));
  }
  uint32_t v = 0;
  EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, eds::kPropAEMode, 0, 4, &v), 0u);  // only the second

  // A count of 0 fails every call, as the three refused writes below show.
  ASSERT_EQ(control_->FailCall("EdsSetPropertyData", 0, 0x81), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Write32(camera, eds::kPropAEMode, 1), 0x81u);
  // FailCall refuses an entry name the backend does not have.
  EXPECT_NE(control_->FailCall("NoSuchEntry", 0, 1), 0u);
}

struct StateLog {
  // The handler may run on the backend's thread, so events are appended under the mutex.
  std::mutex mutex;
  std::vector<uint32_t> events;
  // The promise lets the test wait for shutdown rather than polling.
  std::promise<void> shutdown;
};

EdsError OnState(EdsStateEvent event, EdsUInt32, void* context) {
  auto* log = static_cast<StateLog*>(context);
  std::lock_guard<std::mutex> lock(log->mutex);
  log->events.push_back(event);
  if (event == eds::kStateEventShutdown) log->shutdown.set_value();
  return 0;
}

TEST_F(SimCameraTest, DisconnectRaisesShutdownAndLaterCallsAnswerDisconnected) {
  EdsCameraRef camera = OpenCamera(kTwoEos, 1);
  StateLog log;
  ASSERT_EQ(REMOTE_EDS(EdsSetCameraStateEventHandler)(camera, eds::kStateEventAll, OnState, &log), 0u);
  // Pulling camera 1 fires shutdown to its handler, which may happen on another thread, so the
  // test waits on the promise.
  ASSERT_EQ(control_->Disconnect(1), 0u);
  ASSERT_EQ(log.shutdown.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  EdsError error = 0;
  Read32(camera, eds::kPropBatteryLevel, &error);
  // After the disconnect, both reads and closing the session answer 0xC1.
  EXPECT_EQ(error, 0xC1u);
  EXPECT_EQ(REMOTE_EDS(EdsCloseSession)(camera), 0xC1u);
  EdsCameraListRef list = nullptr;
  ASSERT_EQ(REMOTE_EDS(EdsGetCameraList)(&list), 0u);
  EdsUInt32 count = 0;
  ASSERT_EQ(REMOTE_EDS(EdsGetChildCount)(list, &count), 0u);
  EXPECT_EQ(count, 1u);  // the other camera is still there
}

TEST_F(SimCameraTest, ScriptedCableIsPulledAtItsTime) {
  // The script's clock starts with the session: the handler is there before it.
  StateLog log;
  // The script fires the state event at 150 ms and the disconnect at 200 ms. The disconnect
  // reaches the handler as the shutdown event, the second entry.
  OpenCamera(
      R"({"cameras": [{"sdk": "eos", "name": "A", "script": [{"atMs": 150, "event": "state", "code": "0x303"},
                                                             {"atMs": 200, "event": "disconnect"}]}]})",
      0, [&](EdsCameraRef camera) {
        ASSERT_EQ(REMOTE_EDS(EdsSetCameraStateEventHandler)(camera, eds::kStateEventAll, OnState, &log), 0u);
      });
  ASSERT_EQ(log.shutdown.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The lock is taken because the backend thread may still be inside the handler when the promise
  // is fulfilled.
  std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_EQ(log.events, (std::vector<uint32_t>{0x303, 0x301}));
}

// A property handler that reads the property it was told about: the
// backend must call it without holding its lock.
struct Reentry {
  EdsCameraRef camera = nullptr;
  // These fields are atomic because the handler writes them on the backend's thread while the test
  // thread reads them.
  std::atomic<uint32_t> value{0};
  // The error starts nonzero, so a handler that never ran cannot look like a successful read.
  std::atomic<EdsError> error{0xFFFF};
  // The thread id is read only after the future is ready, which orders it after the handler's
  // write.
  std::thread::id thread;
  std::promise<void> done;
};

EdsError OnProperty(EdsPropertyEvent event, EdsPropertyID property, EdsUInt32, void* context) {
  auto* r = static_cast<Reentry*>(context);
  uint32_t value = 0;
  // Reading from inside the handler is what would deadlock if the backend still held its lock
  // while calling out.
  r->error = REMOTE_EDS(EdsGetPropertyData)(r->camera, property, 0, sizeof value, &value);
  r->value = value;
  r->thread = std::this_thread::get_id();
  r->done.set_value();
  return 0;
}

TEST_F(SimCameraTest, CallbacksMayCallBackInFromEitherThread) {
  for (bool threaded : {false, true}) {
    Reentry r;
    r.camera = OpenCamera(kTwoEos);
    control_->SetThreaded(threaded);
    ASSERT_EQ(REMOTE_EDS(EdsSetPropertyEventHandler)(r.camera, eds::kPropertyEventAll, OnProperty, &r), 0u);
    // Writing AEMode fires the property event that runs OnProperty.
    ASSERT_EQ(Write32(r.camera, eds::kPropAEMode, 3), 0u);
    // The test thread keeps calling while the handler runs on the backend's thread.
    for (int i = 0; threaded && i < 200; ++i) EXPECT_EQ(Read32(r.camera, eds::kPropAEMode), 3u);
    ASSERT_EQ(r.done.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(r.error.load(), 0u);
    EXPECT_EQ(r.value.load(), 3u);
    // The handler runs on the test thread exactly when threading is off.
    EXPECT_EQ(r.thread == std::this_thread::get_id(), !threaded);
    // Reset before the handler's state goes out of scope.
    control_->Reset(nullptr);
  }
}

TEST_F(SimCameraTest, CallLogRecordsNameArgumentsAndResult) {
  EdsCameraRef camera = OpenCamera(kTwoEos);
  // The write is refused (9 is not a listed value), and the log line ends with the result
  // 0x00000086.
  Write32(camera, eds::kPropAEMode, 9);
  const QStringList log = control_->Log();
  ASSERT_GE(log.size(), 6);
  // Each entry is "Name(arguments) = result", with the result in eight hex digits, in call order
  // from EdsInitializeSDK on.
  EXPECT_EQ(log[0], QStringLiteral("EdsInitializeSDK() = 0x00000000"));
  EXPECT_TRUE(log[1].startsWith(QStringLiteral("EdsGetCameraList("))) << log[1].toStdString();
  EXPECT_TRUE(log.last().startsWith(QStringLiteral("EdsSetPropertyData("))) << log.last().toStdString();
  EXPECT_TRUE(log.last().contains(QStringLiteral(", 0x400, 4, 0x9) = 0x00000086"))) << log.last().toStdString();
  // OpenCamera opened one session, so exactly one OpenSession entry appears.
  EXPECT_EQ(log.filter(QStringLiteral("EdsOpenSession(")).size(), 1);
}

TEST_F(SimCameraTest, PowerShotBackendsServeTheirCameras) {
  LoadCDSDK();
  LoadPRSDK();
  // Each control drives the backend of its own SDK. Given the same scenario, each serves only the
  // cameras with its own "sdk".
  test::SimControl cdControl(SdkKind::CD);
  test::SimControl prControl(SdkKind::PR);
  ASSERT_EQ(cdControl.Reset(kTwoEos), 0u);
  ASSERT_EQ(prControl.Reset(kTwoEos), 0u);

  // CD: enumeration, source, faculty, disconnect.
  cdVersionInfo version{40, 7, 3, {}};
  ASSERT_EQ(REMOTE_CD(CDStartSDK)(&version, 0), 0u);
  cdHEnum devices = nullptr;
  ASSERT_EQ(REMOTE_CD(CDEnumDeviceReset)(1, &devices), 0u);
  cdUInt32 count = 0;
  ASSERT_EQ(REMOTE_CD(CDGetDeviceCount)(devices, &count), 0u);
  ASSERT_EQ(count, 1u);
  cdSourceInfo info;
  ASSERT_EQ(REMOTE_CD(CDEnumDeviceNext)(devices, &info), 0u);
  EXPECT_STREQ(info.NameInOS, "PowerShot G7");
  ASSERT_EQ(REMOTE_CD(CDEnumDeviceRelease)(devices), 0u);
  cdHSource source = nullptr;
  ASSERT_EQ(REMOTE_CD(CDOpenSource)(&info, &source), 0u);
  cdUInt32 faculty = 0;
  ASSERT_EQ(REMOTE_CD(CDGetReleaseControlFaculty)(source, &faculty), 0u);
  EXPECT_EQ(faculty, 7u);
  // A null output pointer is refused with 0x62, as in the EOS backend.
  EXPECT_EQ(REMOTE_CD(CDGetReleaseControlFaculty)(source, nullptr), 0x62u);
  cdVersionInfo shortVersion{12, 7, 3, {}};
  EXPECT_EQ(REMOTE_CD(CDStartSDK)(&shortVersion, 0), 0x64u);
  ASSERT_EQ(cdControl.Disconnect(0), 0u);
  // After the disconnect, calls on the old source answer 0xC1.
  EXPECT_EQ(REMOTE_CD(CDGetReleaseControlFaculty)(source, &faculty), 0xC1u);

  // PR: the device list asks for room first, then the camera's properties.
  ASSERT_EQ(REMOTE_PR(PR_StartSDK)(), 0u);
  prUInt32 size = 4;
  // The buffer is far larger than a one-camera list needs, so the second call must fit.
  std::vector<char> buffer(110604);
  auto* list = reinterpret_cast<prDeviceList*>(buffer.data());
  // A size of 4 is too small, so the call answers 0x63 and the caller retries with room.
  EXPECT_EQ(REMOTE_PR(PR_GetDeviceList)(&size, list), 0x63u);
  size = static_cast<prUInt32>(buffer.size());
  ASSERT_EQ(REMOTE_PR(PR_GetDeviceList)(&size, list), 0u);
  ASSERT_EQ(list->NumList, 1u);
  EXPECT_EQ(QString::fromUtf16(list->DeviceInfo[0].ModelName), QStringLiteral("PowerShot G9"));
  prHandle camera = 0;
  ASSERT_EQ(REMOTE_PR(PR_CreateCameraObject)(&list->DeviceInfo[0], &camera), 0u);
  ASSERT_EQ(REMOTE_PR(PR_ConnectCamera)(camera), 0u);
  char owner[260];
  prUInt32 ownerSize = sizeof owner;
  ASSERT_EQ(REMOTE_PR(PR_GetDevicePropValue)(camera, 0xD033, &ownerSize, owner), 0u);
  EXPECT_STREQ(owner, "Front desk");
  ASSERT_EQ(prControl.Disconnect(0), 0u);
  // The PR backend answers 0x2019 for a camera that has gone away, and 0x22 for a handle it never
  // gave out.
  EXPECT_EQ(REMOTE_PR(PR_GetDevicePropValue)(camera, 0xD033, &ownerSize, owner), 0x2019u);
  EXPECT_EQ(REMOTE_PR(PR_ConnectCamera)(camera + 1), 0x22u);

  // Both controls are locals, so their scenarios are cleared here rather than in TearDown.
  cdControl.Reset(nullptr);
  prControl.Reset(nullptr);
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

// The first CD camera lists values for AvValue and the image-format pairs and has one
// release-camera setting. The second turns enumerations off and accepts two Av values. The PR
// camera declares two operations, one property with listed values and one with a range given as
// minimum, maximum and step.
const char kPowerShots[] = R"({"cameras": [
  {"sdk": "cd", "name": "PowerShot G7", "owner": "Studio", "battery": "0x20000006",
   "properties": {"AvValue": {"value": "0x20", "desc": ["0x20", "0x23", "0x25"]},
                  "ImageFormatAttribute": {"value": "0x30000", "desc": ["0x30000", "0x30001"]}},
   "cdRelCamSettings": {"0x08000008": {"type": "int32", "value": 0, "desc": [-1, 0, 1]}}},
  {"sdk": "cd", "name": "PowerShot A620", "cdEnumerationsOff": true,
   "properties": {"AvValue": {"value": "0x20", "accepts": ["0x20", "0x28"]}}},
  {"sdk": "pr", "name": "PowerShot G9", "prOperations": ["0x9008", "0x900B"],
   "properties": {"0xD01C": {"value": "0x48", "desc": [0, "0x48", "0x50"]},
                  "0xD02A": {"value": 3, "range": [0, 14, 1]}}}
]})";

class PowerShotSimTest : public SimCameraTest {
 protected:
  void SetUp() override {
    SimCameraTest::SetUp();
    // The CD and PR SDKs are loaded on top of the EDS backend that the base fixture started.
    LoadCDSDK();
    LoadPRSDK();
    cd_ = std::make_unique<test::SimControl>(SdkKind::CD);
    pr_ = std::make_unique<test::SimControl>(SdkKind::PR);
    ASSERT_EQ(cd_->Reset(kPowerShots), 0u);
    ASSERT_EQ(pr_->Reset(kPowerShots), 0u);
  }
  void TearDown() override {
    // The scenarios are cleared before the controls are destroyed, then the base fixture stops the
    // EDS backend.
    cd_->Reset(nullptr);
    pr_->Reset(nullptr);
    cd_.reset();
    pr_.reset();
    SimCameraTest::TearDown();
  }
  static cdHSource OpenCD(int index) {
    cdVersionInfo version{40, 7, 3, {}};
    EXPECT_EQ(REMOTE_CD(CDStartSDK)(&version, 0), 0u);
    cdHEnum devices = nullptr;
    EXPECT_EQ(REMOTE_CD(CDEnumDeviceReset)(1, &devices), 0u);
    cdSourceInfo info{};
    // Next is called index + 1 times, so info ends on the camera at that index.
    for (int i = 0; i <= index; ++i) EXPECT_EQ(REMOTE_CD(CDEnumDeviceNext)(devices, &info), 0u);
    EXPECT_EQ(REMOTE_CD(CDEnumDeviceRelease)(devices), 0u);
    cdHSource source = nullptr;
    EXPECT_EQ(REMOTE_CD(CDOpenSource)(&info, &source), 0u);
    return source;
  }
  std::unique_ptr<test::SimControl> cd_, pr_;
};

TEST_F(PowerShotSimTest, CDPropertiesSettingsAndValueFamilies) {
  cdHSource source = OpenCD(0);
  // The device property enumeration leads to the owner name and the battery word.
  cdHEnum props = nullptr;
  ASSERT_EQ(REMOTE_CD(CDEnumDevicePropertyReset)(source, 0, &props), 0u);
  cdDevicePropertyStruct prop{};
  QList<cdUInt32> ids;
  while (REMOTE_CD(CDEnumDevicePropertyNext)(props, &prop) == 0) ids.append(prop.DevPropID);
  EXPECT_TRUE(ids.contains(0x0800000Cu) && ids.contains(0x0Fu));
  ASSERT_EQ(REMOTE_CD(CDEnumDevicePropertyRelease)(props), 0u);
  char owner[32];
  cdUInt32 size = sizeof owner;
  ASSERT_EQ(REMOTE_CD(CDGetDevicePropertyData)(source, 0x0800000C, &size, owner, 0), 0u);
  EXPECT_STREQ(owner, "Studio");
  uint32_t battery = 0;
  size = 2;
  // The 4-byte battery word does not fit in 2 bytes, so the first read is refused with 0x64.
  EXPECT_EQ(REMOTE_CD(CDGetDevicePropertyData)(source, 0x0F, &size, &battery, 0), 0x64u);
  size = 4;
  ASSERT_EQ(REMOTE_CD(CDGetDevicePropertyData)(source, 0x0F, &size, &battery, 0), 0u);
  EXPECT_EQ(battery, 0x20000006u);

  // A signed one-byte release-camera setting: listed, written at its width.
  cdHEnum levels = nullptr;
  ASSERT_EQ(REMOTE_CD(CDEnumRelCamSettingDataReset)(source, 0x08000008, &levels), 0u);
  cdUInt32 count = 0;
  ASSERT_EQ(REMOTE_CD(CDGetRelCamSettingDataCount)(levels, &count), 0u);
  EXPECT_EQ(count, 3u);
  int8_t level = 0;
  // Each value is read at width 1, and the first listed value is -1.
  ASSERT_EQ(REMOTE_CD(CDEnumRelCamSettingDataNext)(levels, 1, &level), 0u);
  EXPECT_EQ(level, -1);
  ASSERT_EQ(REMOTE_CD(CDEnumRelCamSettingDataRelease)(levels), 0u);
  EXPECT_EQ(REMOTE_CD(CDSetRelCamSettingData)(source, 0x08000008, 1, &level), 0u);
  // Writing at width 2 is refused with 0x64, and the listed-out value 2 is refused with 0x86.
  EXPECT_EQ(REMOTE_CD(CDSetRelCamSettingData)(source, 0x08000008, 2, &level), 0x64u);
  int8_t two = 2;
  EXPECT_EQ(REMOTE_CD(CDSetRelCamSettingData)(source, 0x08000008, 1, &two), 0x86u);
  int8_t back = 0;
  size = 1;
  // The refused writes left the stored value at -1.
  ASSERT_EQ(REMOTE_CD(CDGetRelCamSettingData)(source, 0x08000008, &size, &back), 0u);
  EXPECT_EQ(back, -1);

  // A value family and the image-format pairs.
  cdHEnum avs = nullptr;
  ASSERT_EQ(REMOTE_CD(CDEnumAvValueReset)(source, &avs), 0u);
  cdUInt32 av = 0;
  QList<cdUInt32> listed;
  while (REMOTE_CD(CDEnumAvValueNext)(avs, &av) == 0) listed.append(av);
  EXPECT_EQ(listed, (QList<cdUInt32>{0x20, 0x23, 0x25}));
  ASSERT_EQ(REMOTE_CD(CDEnumAvValueRelease)(avs), 0u);
  // A released enumeration handle is refused with 0x61 on a second release.
  EXPECT_EQ(REMOTE_CD(CDEnumAvValueRelease)(avs), 0x61u);
  cdHEnum formats = nullptr;
  ASSERT_EQ(REMOTE_CD(CDEnumImageFormatAttributeReset)(source, &formats), 0u);
  cdUInt32 quality = 0, imageSize = 0;
  // The second pair is 0x30001, split into quality 3 from the upper half and size 1 from the lower
  // 16 bits.
  ASSERT_EQ(REMOTE_CD(CDEnumImageFormatAttributeNext)(formats, &quality, &imageSize), 0u);
  ASSERT_EQ(REMOTE_CD(CDEnumImageFormatAttributeNext)(formats, &quality, &imageSize), 0u);
  EXPECT_EQ(quality, 3u);
  EXPECT_EQ(imageSize, 1u);
  EXPECT_EQ(REMOTE_CD(CDEnumTvValueReset)(source, &formats), 0x07u);  // no such family on this camera
}

TEST_F(PowerShotSimTest, CDEnumerationsOffLeaveTrialWrites) {
  cdHSource source = OpenCD(1);
  cdHEnum avs = nullptr;
  // With enumerations off, the Av family cannot be listed. Writes are still checked against
  // "accepts": 0x28 passes, 0x23 fails.
  EXPECT_NE(REMOTE_CD(CDEnumAvValueReset)(source, &avs), 0u);
  EXPECT_EQ(REMOTE_CD(CDSetAvValue)(source, 0x28), 0u);
  EXPECT_NE(REMOTE_CD(CDSetAvValue)(source, 0x23), 0u);
  cdUInt32 av = 0;
  ASSERT_EQ(REMOTE_CD(CDGetAvValue)(source, &av), 0u);
  EXPECT_EQ(av, 0x28u);
}

uint32_t Le(const QByteArray& b, int at, int width) {
  uint32_t v = 0;
  // Reads `width` bytes little-endian from offset `at`; the caller keeps the read inside the
  // buffer.
  for (int i = 0; i < width; ++i) v |= uint32_t{static_cast<uint8_t>(b[at + i])} << (8 * i);
  return v;
}

TEST_F(PowerShotSimTest, PRDeviceInfoAndPropertyDescriptionsArePtpDatasets) {
  ASSERT_EQ(REMOTE_PR(PR_StartSDK)(), 0u);
  std::vector<char> buffer(110604);
  auto* list = reinterpret_cast<prDeviceList*>(buffer.data());
  prUInt32 size = static_cast<prUInt32>(buffer.size());
  ASSERT_EQ(REMOTE_PR(PR_GetDeviceList)(&size, list), 0u);
  prHandle camera = 0;
  ASSERT_EQ(REMOTE_PR(PR_CreateCameraObject)(&list->DeviceInfo[0], &camera), 0u);
  ASSERT_EQ(REMOTE_PR(PR_ConnectCamera)(camera), 0u);

  QByteArray info(1 << 20, '\0');
  prUInt32 infoSize = 8;
  // An 8-byte room is too small, so the call answers 0x63.
  EXPECT_EQ(REMOTE_PR(PR_GetDeviceInfo)(camera, &infoSize, info.data()), 0x63u);  // too small: asks for room
  infoSize = static_cast<prUInt32>(info.size());
  ASSERT_EQ(REMOTE_PR(PR_GetDeviceInfo)(camera, &infoSize, info.data()), 0u);
  // version 2, vendor 4, vendor version 2, description "Canon" (1 + 6 * 2), functional mode 2
  int at = 2 + 4 + 2 + 1 + 12 + 2;
  // The operations list is a PTP array: a 32-bit count (2), then one 16-bit code per operation.
  ASSERT_EQ(Le(info, at, 4), 2u);
  EXPECT_EQ(Le(info, at + 4, 2), 0x9008u);
  EXPECT_EQ(Le(info, at + 6, 2), 0x900Bu);

  QByteArray desc(1 << 20, '\0');
  prUInt32 descSize = static_cast<prUInt32>(desc.size());
  ASSERT_EQ(REMOTE_PR(PR_GetDevicePropDesc)(camera, 0xD01C, &descSize, desc.data()), 0u);
  // code 2, type 2, get/set 1, default 2, current 2, form 1, count 2, values of 2 bytes
  EXPECT_EQ(Le(desc, 0, 2), 0xD01Cu);
  EXPECT_EQ(Le(desc, 7, 2), 0x48u);
  EXPECT_EQ(static_cast<uint8_t>(desc[9]), 2);  // enumeration form
  EXPECT_EQ(Le(desc, 10, 2), 3u);
  EXPECT_EQ(Le(desc, 16, 2), 0x50u);
  ASSERT_EQ(REMOTE_PR(PR_GetDevicePropDesc)(camera, 0xD02A, &descSize, desc.data()), 0u);
  EXPECT_EQ(static_cast<uint8_t>(desc[9]), 1);  // range form
  // In range form the minimum sits at offset 10 and the maximum at 12, so 14 is read from there.
  EXPECT_EQ(Le(desc, 12, 2), 14u);              // maximum
  // A property the scenario does not define gives 0x200A.
  EXPECT_EQ(REMOTE_PR(PR_GetDevicePropDesc)(camera, 0xD0FF, &descSize, desc.data()), 0x200Au);
}

}  // namespace
}  // namespace remote
