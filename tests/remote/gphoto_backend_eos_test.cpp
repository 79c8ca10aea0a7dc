// The real-camera backend's entry points on an EOS body (the loopback camera
// speaking Canon's extension, the real libgphoto2 between): settings in the
// EOS texts both ways, RAW as the wrapper writes it, every shutter-button
// state on the body's remote release, live view's focus, autofocus,
// depth-of-field preview, zoom and histogram, and a connection left quiet
// while idle. Beside it, a body or a generic camera without a control answers
// "not supported" for it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <turbojpeg.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <span>
#include <thread>

#include "gphoto_backend_fixture.h"
#include "ptpip_camera.h"
#include "remote/code_tables.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/sdk/third_stops.h"
#include "sim_fixture.h"

namespace {

// Holds the next JPEG decode at its start, on whatever thread, until opened.
struct DecodeGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false, holding = false, open = false;
};
DecodeGate& Gate() {
  static DecodeGate gate;
  return gate;
}

}  // namespace

// Every decode of this program and of the backend it loads passes here.
extern "C" int tjDecompress2(tjhandle handle, const unsigned char* jpeg, unsigned long size, unsigned char* out,
                             int width, int pitch, int height, int format, int flags) {
  static const auto decode =
      reinterpret_cast<int (*)(tjhandle, const unsigned char*, unsigned long, unsigned char*, int, int, int, int, int)>(
          dlsym(RTLD_NEXT, "tjDecompress2"));
  {
    DecodeGate& gate = Gate();
    std::unique_lock<std::mutex> lock(gate.mutex);
    if (gate.armed) {
      gate.armed = false;
      gate.holding = true;
      gate.changed.notify_all();
      gate.changed.wait(lock, [&] { return gate.open; });
      gate.holding = false;
    }
  }
  return decode(handle, jpeg, size, out, width, pitch, height, format, flags);
}

namespace remote {
namespace {

using namespace remote::eds;
using idsnap::test::Personality;
using idsnap::test::PtpIpCamera;
namespace ptp = idsnap::test::ptp;

// A mid-grey picture, as a camera pointed at a grey card sends it.
QByteArray GreyFrame() {
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(QColor(128, 128, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 90);
  return bytes;
}

// Whether the backend's thread, found by its name, is blocked in a futex
// wait (its wait between steps; a camera's answer is awaited in poll).
bool BackendThreadWaits() {
  const QString tasks = QStringLiteral("/proc/self/task");
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "idsnap-gphoto") continue;
    QFile call(tasks + QLatin1Char('/') + tid + QStringLiteral("/syscall"));  // its number first, when blocked
    return call.open(QIODevice::ReadOnly) && call.readAll().split(' ').value(0) == QByteArray::number(SYS_futex);
  }
  return false;
}

// Checks `done` until it holds, for at most a minute.
template <typename P>
bool WaitFor(P done) {
  for (int i = 0; i < 12000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class GphotoBackendEosTest : public test::GphotoBackendFixture {
 protected:
  Personality Kind() const override { return Personality::kEos; }
  void Prepare(PtpIpCamera& camera) override { camera.SetLiveViewFrames({GreyFrame()}); }

  EdsError Press(EdsInt32 state) { return REMOTE_EDS(EdsSendCommand)(camera, kCommandPressShutterButton, state); }
  // The parameter lists of the requests with `code` since `from`.
  std::vector<std::vector<uint32_t>> Sent(uint16_t code, size_t from = 0) {
    std::vector<std::vector<uint32_t>> sent;
    const auto requests = camera_->Requests();
    for (size_t i = from; i < requests.size(); ++i)
      if (requests[i].code == code) sent.push_back(requests[i].params);
    return sent;
  }
  std::vector<uint32_t> FirstParams(uint16_t code, size_t from = 0) {
    std::vector<uint32_t> firsts;
    for (const auto& params : Sent(code, from)) firsts.push_back(params.empty() ? 0 : params[0]);
    return firsts;
  }
  bool Downloads(EdsDirectoryItemRef item, const QString& path) {
    EdsDirectoryItemInfo info{};
    EdsStreamRef stream = nullptr;
    if (REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info) ||
        REMOTE_EDS(EdsCreateFileStream)(QFile::encodeName(path).constData(), kFileCreateAlways, kAccessWrite, &stream))
      return false;
    const EdsError e = REMOTE_EDS(EdsDownload)(item, info.size, stream);
    return REMOTE_EDS(EdsRelease)(stream) == 0 && e == 0 && idsnap::test::FileBytes(path) == picture_;
  }
  // Turns live view on and waits for a frame in `evf`.
  EdsError LiveFrame(EdsStreamRef* stream, EdsEvfImageRef* evf) {
    REMOTE_EDS(EdsCreateMemoryStream)(0, stream);
    REMOTE_EDS(EdsCreateEvfImageRef)(*stream, evf);
    if (const EdsError e = Write(kPropEvfOutputDevice, 2)) return e;
    EdsError e = kErrObjectNotReady;
    for (int i = 0; i < 3000 && e == kErrObjectNotReady; ++i) {
      e = REMOTE_EDS(EdsDownloadEvfImage)(camera, *evf);
      if (e == kErrObjectNotReady) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return e;
  }
  // Turns live view on and waits for a frame, let go at once.
  EdsError LiveViewRuns() {
    EdsStreamRef stream = nullptr;
    EdsEvfImageRef evf = nullptr;
    const EdsError e = LiveFrame(&stream, &evf);
    REMOTE_EDS(EdsRelease)(evf);
    REMOTE_EDS(EdsRelease)(stream);
    return e;
  }
};

TEST_F(GphotoBackendEosTest, SettingsGoBothWaysInTheEosTexts) {
  ASSERT_EQ(Connect(), 0u);
  EXPECT_EQ(Read(kPropAv), 0x30u);  // 5.6
  EXPECT_EQ(Read(kPropTv), 0x68u);  // 1/60
  EXPECT_EQ(Read(kPropISO), 0x48u);
  EXPECT_EQ(Read(kPropAEMode), 3u);
  EXPECT_EQ(Read(kPropWhiteBalance), 0u);
  EXPECT_EQ(Read(kPropImageQuality), 0x0013FF0Fu);  // large fine JPEG
  EXPECT_EQ(Desc(kPropWhiteBalance), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Desc(kPropDriveMode), (std::vector<int32_t>{0, 1, 16, 17}));

  ASSERT_EQ(Write(kPropWhiteBalance, 10), 0u);  // PC-1
  EXPECT_EQ(camera_->GetProperty(ptp::kEosWhiteBalance).current, 10);
  ASSERT_EQ(Write(kPropTv, 0x70), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kEosShutterSpeed).current, 0x70);
  // RAW alone, as the wrapper writes it for a newer camera, and read back.
  const uint32_t raw = RemoteFormatToEdsImageQuality(RemoteFormatQualityType::RemoteFormatQualityRAW, {}, {}, {}, true);
  ASSERT_EQ(Write(kPropImageQuality, raw), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kEosImageFormat).current, 0x0C00);
  EXPECT_EQ(EdsImageQualityToRemoteFormat(Read(kPropImageQuality), true).CompQuality,
            RemoteFormatQualityType::RemoteFormatQualityRAW);
  // Every image format of the body in the installed library's naming, read
  // by its meaning, and one with a second picture written back.
  EXPECT_EQ(Desc(kPropImageQuality), (std::vector<int32_t>{0x0013FF0F, 0x0012FF0F, 0x0113FF0F, 0x0112FF0F, 0x0213FF0F,
                                                           0x0212FF0F, 0x00640F0F, 0x00640013}));
  ASSERT_EQ(Write(kPropImageQuality, 0x00640013), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kEosImageFormat).current, 0x0C03);
  EXPECT_EQ(Read(kPropImageQuality), 0x00640013u);
}

TEST_F(GphotoBackendEosTest, EveryShutterStateGoesToTheRemoteRelease) {
  ASSERT_EQ(Connect(), 0u);
  using Params = std::vector<std::vector<uint32_t>>;
  // Each shot arrives and is saved whole, as the window fetches it at once.
  auto arrives = [&](size_t n) {
    if (!heard.WaitForItems(n)) return false;
    EdsDirectoryItemRef item = heard.items[n - 1];
    const bool saved = Downloads(item, TempPath(QStringLiteral("shot%1.jpg").arg(n)));
    EXPECT_EQ(REMOTE_EDS(EdsDownloadComplete)(item), 0u);
    REMOTE_EDS(EdsRelease)(item);
    return saved;
  };
  // The shot with AF: libgphoto2's trigger half-presses with AF, then completely.
  size_t from = camera_->Requests().size();
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandTakePicture, 0), 0u);
  EXPECT_EQ(FirstParams(ptp::kEosRemoteReleaseOn, from), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Sent(ptp::kEosRemoteReleaseOn, from).front(), (std::vector<uint32_t>{1, 0}));
  EXPECT_TRUE(arrives(1));
  EXPECT_EQ(camera_->HeldButtons(), 0u);

  // Without AF: completely at once, without AF; off lets go of it.
  from = camera_->Requests().size();
  ASSERT_EQ(Press(0x10003), 0u);
  ASSERT_EQ(Press(0), 0u);
  EXPECT_EQ(Sent(ptp::kEosRemoteReleaseOn, from), (Params{{3, 1}}));
  EXPECT_EQ(Sent(ptp::kEosRemoteReleaseOff, from), (Params{{3}}));
  EXPECT_EQ(camera_->HeldButtons(), 0u);
  EXPECT_TRUE(arrives(2));

  // Halfway focuses; halfway without AF does not; neither shoots, and off
  // lets go of the half press alone.
  for (const auto& [state, mf] : {std::pair{1, 0u}, std::pair{0x10001, 1u}}) {
    from = camera_->Requests().size();
    ASSERT_EQ(Press(state), 0u) << state;
    EXPECT_EQ(camera_->HeldButtons(), 1u) << state;
    ASSERT_EQ(Press(0), 0u) << state;
    EXPECT_EQ(Sent(ptp::kEosRemoteReleaseOn, from), (Params{{1, mf}})) << state;
    EXPECT_EQ(Sent(ptp::kEosRemoteReleaseOff, from), (Params{{1}})) << state;
    EXPECT_EQ(camera_->HeldButtons(), 0u) << state;
  }
  // Halfway, then completely with AF, then off: the trigger let go already.
  ASSERT_EQ(Press(1), 0u);
  ASSERT_EQ(Press(3), 0u);
  ASSERT_EQ(Press(0), 0u);
  EXPECT_EQ(camera_->HeldButtons(), 0u);
  EXPECT_TRUE(arrives(3));

  camera_->PressShutter();
  EXPECT_TRUE(arrives(4));
  EXPECT_EQ(heard.items.size(), 4u);
}

// A press the body refuses says so in Russian, and the next one goes.
TEST_F(GphotoBackendEosTest, ARefusedPressIsToldAndTheNextOneGoes) {
  ASSERT_EQ(Connect(), 0u);
  camera_->FailNext(ptp::kEosRemoteReleaseOn, ptp::kDeviceBusy);
  const EdsError refused = Press(1);
  ASSERT_NE(refused, 0u);
  EXPECT_TRUE(sdk::BackendAdvice(refused).startsWith(QStringLiteral("Камера не приняла нажатие кнопки спуска")))
      << sdk::BackendAdvice(refused).toStdString();
  EXPECT_EQ(camera_->HeldButtons(), 0u);
  EXPECT_EQ(Press(0), 0u);  // nothing is held: nothing to let go
  EXPECT_EQ(Press(1), 0u);
  EXPECT_EQ(Press(0), 0u);
  EXPECT_EQ(camera_->HeldButtons(), 0u);
}

// Shots the body keeps in its memory for the computer: libgphoto2 takes each
// off the body at its event, and the body lets it go. Presses at the body in
// a quick burst, the program downloading only once all have been reported:
// every file is saved whole, in the order taken.
TEST_F(GphotoBackendEosTest, ABurstKeptInTheBodysMemoryIsSavedWholeAndInOrder) {
  const std::vector<PtpIpCamera::Burst> bursts = PtpIpCamera::QuickBursts(picture_);
  ASSERT_EQ(Connect(), 0u);
  ASSERT_EQ(Write(kPropSaveTo, kSaveToHost), 0u);
  ASSERT_EQ(camera_->GetProperty(ptp::kEosCaptureDestination).current, ptp::kEosToHost);
  camera_->NumberShots(true);
  int shot = 0;
  for (const auto& burst : bursts) {
    SCOPED_TRACE(burst.presses);
    heard.items.clear();
    camera_->SetCaptureShots(burst.files);
    camera_->PressShutter(burst.presses, burst.gap);
    const size_t files = burst.files.size() * static_cast<size_t>(burst.presses);
    ASSERT_TRUE(heard.WaitForItems(files)) << heard.items.size();
    std::vector<QByteArray> saved, taken;
    for (size_t i = 0; i < files; ++i) {
      const QString path = TempPath(QStringLiteral("burst%1_%2").arg(shot).arg(i));
      EdsDirectoryItemInfo info{};
      EdsStreamRef stream = nullptr;
      EXPECT_EQ(REMOTE_EDS(EdsGetDirectoryItemInfo)(heard.items[i], &info), 0u) << i;
      ASSERT_EQ(REMOTE_EDS(EdsCreateFileStream)(QFile::encodeName(path).constData(), kFileCreateAlways, kAccessWrite,
                                                &stream),
                0u);
      EXPECT_EQ(REMOTE_EDS(EdsDownload)(heard.items[i], info.size, stream), 0u) << i << " " << info.szFileName;
      REMOTE_EDS(EdsRelease)(stream);
      EXPECT_EQ(REMOTE_EDS(EdsDownloadComplete)(heard.items[i]), 0u);
      REMOTE_EDS(EdsRelease)(heard.items[i]);
      saved.push_back(idsnap::test::FileBytes(path));
      taken.push_back(PtpIpCamera::Numbered(burst.files[i % burst.files.size()].bytes,
                                            shot + 1 + static_cast<int>(i / burst.files.size())));
    }
    EXPECT_TRUE(saved == taken) << "every file whole, in the order taken";
    EXPECT_TRUE(camera_->Files().empty()) << "the body let each go once the computer had it";
    shot += burst.presses;
  }
  heard.items.clear();
}

// A press the body took is one shot though libgphoto2 reports it failed (the
// event fetch after it fails): it is not pressed again, nothing stays held,
// and the shot arrives.
TEST_F(GphotoBackendEosTest, APressTheBodyTookIsOneShotThoughLibgphotoReportsItFailed) {
  ASSERT_EQ(Connect(), 0u);
  ASSERT_EQ(Write(kPropSaveTo, kSaveToHost), 0u);
  const size_t from = camera_->Requests().size();
  camera_->FailNextAfter(ptp::kEosRemoteReleaseOn, ptp::kEosGetEvent, ptp::kGeneralError);
  EXPECT_EQ(Press(0x10003), 0u);  // completely, without AF
  EXPECT_EQ(Press(0), 0u);
  EXPECT_EQ(Sent(ptp::kEosRemoteReleaseOn, from), (std::vector<std::vector<uint32_t>>{{3, 1}}));
  EXPECT_EQ(camera_->HeldButtons(), 0u);
  ASSERT_TRUE(heard.WaitForItems(1));
  EXPECT_TRUE(Downloads(heard.items[0], TempPath(QStringLiteral("shot.jpg"))));
  EXPECT_EQ(REMOTE_EDS(EdsDownloadComplete)(heard.items[0]), 0u);
  REMOTE_EDS(EdsRelease)(heard.items[0]);
  heard.items.clear();
}

// A busy body refuses the full press of the shot with AF: the half press
// libgphoto2 made before it is let go, the user reads why, and the next shot
// goes.
TEST_F(GphotoBackendEosTest, ARefusedShotLetsGoOfItsHalfPress) {
  ASSERT_EQ(Connect(), 0u);
  camera_->FailNextAfter(ptp::kEosRemoteReleaseOn, ptp::kEosRemoteReleaseOn, ptp::kDeviceBusy);
  const EdsError refused = REMOTE_EDS(EdsSendCommand)(camera, kCommandTakePicture, 0);
  ASSERT_NE(refused, 0u);
  EXPECT_TRUE(sdk::BackendAdvice(refused).startsWith(QStringLiteral("Камера не приняла нажатие кнопки спуска")))
      << sdk::BackendAdvice(refused).toStdString();
  EXPECT_EQ(camera_->HeldButtons(), 0u);
  EXPECT_TRUE(camera_->Files().empty()) << "no shot";
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandTakePicture, 0), 0u);
  EXPECT_TRUE(heard.WaitForItems(1));
  EXPECT_EQ(camera_->HeldButtons(), 0u);
}

TEST_F(GphotoBackendEosTest, LiveViewFocusAndZoomReachTheBodyAndTheHistogramCounts) {
  ASSERT_EQ(Connect(), 0u);
  EdsStreamRef stream = nullptr;
  EdsEvfImageRef evf = nullptr;
  ASSERT_EQ(LiveFrame(&stream, &evf), 0u);

  // The histogram of a grey frame: every pixel near the middle level.
  std::vector<uint32_t> levels(1024);
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfHistogram, 0, 4096, levels.data()), 0u);
  uint32_t bright = 0, middle = 0;
  for (int level = 0; level < 256; ++level) {
    bright += levels[level * 4];
    if (level >= 120 && level <= 136) middle += levels[level * 4];
  }
  EXPECT_GT(bright, 0u);
  EXPECT_EQ(middle, bright);
  // libgphoto2 reports no zoom frame, so none is given.
  int32_t rect[4] = {};
  EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfZoomRect, 0, sizeof rect, rect), kErrPropertyUnavailable);
  REMOTE_EDS(EdsRelease)(evf);
  REMOTE_EDS(EdsRelease)(stream);

  // Asking whether the body drives the lens moves nothing.
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDriveLensEvf, 0), 0u);
  EXPECT_TRUE(FirstParams(ptp::kEosDriveLens).empty());
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDriveLensEvf, 0x8002), 0u);  // far, two
  EXPECT_EQ(FirstParams(ptp::kEosDriveLens), (std::vector<uint32_t>{0x8002}));
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDriveLensEvf, 1), 0u);  // near, one
  EXPECT_EQ(FirstParams(ptp::kEosDriveLens), (std::vector<uint32_t>{0x8002, 1}));
  ASSERT_EQ(Write(kPropEvfZoom, 5), 0u);
  EXPECT_EQ(FirstParams(ptp::kEosZoom), (std::vector<uint32_t>{5}));
  EXPECT_EQ(Read(kPropEvfZoom), 5u);
  const int32_t point[2] = {100, 50};
  ASSERT_EQ(REMOTE_EDS(EdsSetPropertyData)(camera, kPropEvfZoomPosition, 0, sizeof point, point), 0u);
  EXPECT_EQ(Sent(ptp::kEosZoomPosition), (std::vector<std::vector<uint32_t>>{{100, 50}}));

  // Autofocus: focusing is the body's AF drive, letting go its cancel.
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDoEvfAf, 1), 0u);
  EXPECT_EQ(Sent(ptp::kEosDoAf).size(), 1u);
  EXPECT_TRUE(Sent(ptp::kEosAfCancel).empty());
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDoEvfAf, 0), 0u);
  EXPECT_EQ(Sent(ptp::kEosAfCancel).size(), 1u);
  EXPECT_EQ(Sent(ptp::kEosDoAf).size(), 1u);
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDoEvfAf, 2), kErrInvalidParameter);

  // Depth-of-field preview: written to the body, and read from it.
  EdsDataType type = 0;
  EdsUInt32 size = 0;
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertySize)(camera, kPropEvfDepthOfFieldPreview, 0, &type, &size), 0u);
  EXPECT_EQ(Read(kPropEvfDepthOfFieldPreview), 0u);
  ASSERT_EQ(Write(kPropEvfDepthOfFieldPreview, 1), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kEosDepthOfFieldPreview).current, 1);
  EXPECT_EQ(Write(kPropEvfDepthOfFieldPreview, 2), 0x86u);
  EXPECT_EQ(camera_->GetProperty(ptp::kEosDepthOfFieldPreview).current, 1);
  ASSERT_EQ(Write(kPropEvfDepthOfFieldPreview, 0), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kEosDepthOfFieldPreview).current, 0);
  // Pressed at the body: the next event fetch brings it.
  PtpIpCamera::Property dof = camera_->GetProperty(ptp::kEosDepthOfFieldPreview);
  dof.current = 1;
  camera_->SetProperty(ptp::kEosDepthOfFieldPreview, dof);
  uint32_t read = 0;
  for (int i = 0; i < 3000 && (read = Read(kPropEvfDepthOfFieldPreview)) != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read, 1u);
}

// Idle, each step of the backend asks the body for its events and nothing
// else, and its thread sleeps between the steps, at the pace a body bears;
// live view fetches one frame ahead and no more until it is taken, and a
// shot at the body still arrives. Only conditions are waited for: a busy
// machine can only stretch the steps, never crowd them.
TEST_F(GphotoBackendEosTest, AnIdleConnectionIsQuietAndLiveViewKeepsItsPace) {
  ASSERT_EQ(Connect(), 0u);
  auto fetches = [&](size_t from) { return Sent(ptp::kEosGetEvent, from).size(); };
  // Once the body has told what it had, the backend's thread sleeps between
  // its steps: seen asleep after one event fetch and again after a later one.
  size_t asleepAfter = SIZE_MAX;
  ASSERT_TRUE(WaitFor([&] {
    const size_t fetched = fetches(0);
    if (!BackendThreadWaits() || fetches(0) != fetched) return false;
    if (asleepAfter != SIZE_MAX && fetched > asleepAfter) return true;
    asleepAfter = fetched;
    return false;
  })) << "the backend's thread was never found asleep between two event fetches";
  // Each step asks for the events once; libgphoto2 tells the body to stay
  // on with each ask, and nothing else goes.
  const size_t from = camera_->Requests().size();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return fetches(from) >= 6; }));
  const auto sixFetches = std::chrono::steady_clock::now() - start;
  // Counted in one copy of the requests: the backend goes on asking meanwhile.
  const auto requests = camera_->Requests();
  size_t asked = 0, keptOn = 0;
  for (size_t i = from; i < requests.size(); ++i) {
    asked += requests[i].code == ptp::kEosGetEvent;
    keptOn += requests[i].code == ptp::kEosKeepDeviceOn;
  }
  EXPECT_LE(keptOn, asked + 1);
  EXPECT_EQ(requests.size() - from, asked + keptOn) << "nothing but event fetches while idle";
  // Each step waits its pace after the last: six fetches span at least four.
  EXPECT_GE(sixFetches, 4 * std::chrono::milliseconds(200));

  // Live view: a frame comes after each one taken, and none is fetched
  // beyond the one waiting, however long it waits.
  EdsStreamRef stream = nullptr;
  EdsEvfImageRef evf = nullptr;
  ASSERT_EQ(LiveFrame(&stream, &evf), 0u);
  for (int taken = 2; taken <= 6; ++taken) {
    ASSERT_TRUE(WaitFor([&] { return REMOTE_EDS(EdsDownloadEvfImage)(camera, evf) == 0; })) << taken;
    const size_t waiting = camera_->Requests().size();
    ASSERT_TRUE(WaitFor([&] { return fetches(waiting) >= 2; }));
    EXPECT_LE(Sent(ptp::kEosGetViewFinderData).size(), static_cast<size_t>(taken + 1)) << "one frame ahead at most";
  }
  REMOTE_EDS(EdsRelease)(evf);
  REMOTE_EDS(EdsRelease)(stream);
  // A shot at the body still arrives.
  camera_->PressShutter();
  EXPECT_TRUE(heard.WaitForItems(1));
}

// A frame's histogram is counted without the backend's lock: while its
// decode is held, a setting is read and the frame's own size too.
TEST_F(GphotoBackendEosTest, AHistogramBeingCountedHoldsUpNoOtherCall) {
  ASSERT_EQ(Connect(), 0u);
  EdsStreamRef stream = nullptr;
  EdsEvfImageRef evf = nullptr;
  ASSERT_EQ(LiveFrame(&stream, &evf), 0u);
  DecodeGate& gate = Gate();
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.armed = true;
    gate.open = false;
  }
  std::vector<uint32_t> levels(1024);
  EdsError counted = 0xFFFF;
  std::thread counting(
      [&] { counted = REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfHistogram, 0, 4096, levels.data()); });
  bool held = false;
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    held = gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.holding; });
  }
  EXPECT_TRUE(held) << "the histogram's decode started";

  std::mutex mutex;
  std::condition_variable answered;
  uint32_t av = 0;
  int32_t frameSize[2] = {};
  bool done = false;
  std::thread other([&] {
    const uint32_t read = Read(kPropAv);
    REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfCoordinateSystem, 0, sizeof frameSize, frameSize);
    std::lock_guard<std::mutex> lock(mutex);
    av = read;
    done = true;
    answered.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(answered.wait_for(lock, std::chrono::seconds(60), [&] { return done; }))
        << "another call went on while the histogram was counted";
  }
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.armed = false;
    gate.open = true;
  }
  gate.changed.notify_all();
  counting.join();
  other.join();
  EXPECT_EQ(av, 0x30u);
  EXPECT_EQ(frameSize[0], 320);
  EXPECT_EQ(counted, 0u);
  EXPECT_EQ(std::accumulate(levels.begin(), levels.end(), 0ull), 4ull * 40 * 30) << "each channel counts every pixel";
  REMOTE_EDS(EdsRelease)(evf);
  REMOTE_EDS(EdsRelease)(stream);
}

// An EOS body without the AF drive and the depth-of-field preview.
class GphotoBackendEosWithoutAfTest : public GphotoBackendEosTest {
 protected:
  void Prepare(PtpIpCamera& camera) override {
    GphotoBackendEosTest::Prepare(camera);
    camera.RemoveOperation(ptp::kEosDoAf);
    camera.RemoveOperation(ptp::kEosAfCancel);
    camera.RemoveProperty(ptp::kEosDepthOfFieldPreview);
  }
};

TEST_F(GphotoBackendEosWithoutAfTest, AutofocusAndDepthOfFieldAreNotSupported) {
  ASSERT_EQ(Connect(), 0u);
  ASSERT_EQ(LiveViewRuns(), 0u);
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDoEvfAf, 0), kErrNotSupported);  // asked only
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDoEvfAf, 1), kErrNotSupported);
  EdsDataType type = 0;
  EdsUInt32 size = 0;
  EXPECT_EQ(REMOTE_EDS(EdsGetPropertySize)(camera, kPropEvfDepthOfFieldPreview, 0, &type, &size),
            kErrPropertyUnavailable);
  EXPECT_EQ(Write(kPropEvfDepthOfFieldPreview, 1), kErrNotSupported);
  // The lens drive still goes.
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDriveLensEvf, 1), 0u);
}

// The owner and the body's serial number come from the body's own
// properties, and the owner goes back to it.
TEST_F(GphotoBackendEosTest, OwnerAndBodyIdAreTheBodysOwn) {
  ASSERT_EQ(Connect(), 0u);
  char text[256] = {};
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, kPropOwnerName, 0, sizeof text, text), 0u);
  EXPECT_STREQ(text, "Studio Owner");
  const char owner[] = "Ivanov";
  ASSERT_EQ(REMOTE_EDS(EdsSetPropertyData)(camera, kPropOwnerName, 0, sizeof owner, owner), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kEosOwner).text, QByteArray("Ivanov"));
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertyData)(camera, kPropBodyID, 0, sizeof text, text), 0u);
  EXPECT_STREQ(text, "083021004711");
}

// An EOS body set to half stops: every value it offers is in the lists the
// wrapper reads, and every value of those lists, written as the wrapper
// writes it (the third stops the body's list reads them as), lands on the
// body's own code.
class GphotoBackendHalfStopEosTest : public GphotoBackendEosTest {
 protected:
  static constexpr int64_t kApertures[] = {0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C, 0x40};      // f/4 to f/11
  static constexpr int64_t kCompensations[] = {0xF4, 0xF8, 0xFC, 0x00, 0x04, 0x08, 0x0C};  // -1.5 to +1.5
  void Prepare(PtpIpCamera& camera) override {
    GphotoBackendEosTest::Prepare(camera);
    camera.SetProperty(ptp::kEosAperture, {ptp::kUint16, true, {std::begin(kApertures), std::end(kApertures)}, 0x34});
    camera.SetProperty(ptp::kEosExposureCompensation,
                       {ptp::kUint8, true, {std::begin(kCompensations), std::end(kCompensations)}, 0x04});
  }
};

TEST_F(GphotoBackendHalfStopEosTest, EveryValueOfTheBodyIsListedAndWrittenAsTheBodysCode) {
  ASSERT_EQ(Connect(), 0u);
  EXPECT_EQ(Read(kPropAv), 0x34u);                    // f/6.7
  EXPECT_EQ(Read(kPropExposureCompensation), 0x04u);  // +0.5

  // Each listed value, written as the wrapper writes it, lands on the body's own code.
  auto writtenBack = [&](EdsPropertyID property, uint16_t own, StopScale scale, auto shown, auto written,
                         std::span<const int64_t> offered) {
    const std::vector<int32_t> listed = Desc(property);
    ASSERT_EQ(listed.size(), offered.size()) << property;
    const std::vector<int32_t> thirds = ThirdStopsOf(scale, listed);
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i], offered[i]) << property << " " << i;
      const auto value = shown(thirds[i]);
      ASSERT_NE(value, decltype(value){}) << property << " " << i;
      ASSERT_EQ(Write(property, static_cast<uint32_t>(written(value))), 0u) << property << " " << i;
      EXPECT_EQ(camera_->GetProperty(own).current, offered[i]) << property << " " << i;
    }
  };
  writtenBack(kPropAv, ptp::kEosAperture, StopScale::Aperture, CanonAvToRemoteFormat, RemoteFormatToCanonAv,
              kApertures);
  writtenBack(kPropExposureCompensation, ptp::kEosExposureCompensation, StopScale::ExposureCompensation,
              EdsExposureCompToRemoteFormat, RemoteFormatToEdsExposureComp, kCompensations);

  // Two values a stop apart tell the half stop by the one only it has.
  camera_->SetProperty(ptp::kEosAperture, {ptp::kUint16, true, {0x30, 0x34}, 0x34});
  for (int i = 0; i < 3000 && Desc(kPropAv).size() != 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(Desc(kPropAv), (std::vector<int32_t>{0x30, 0x34}));
  EXPECT_EQ(Read(kPropAv), 0x34u);
}

// A generic PTP camera has no remote release, lens drive or zoom.
class GphotoBackendGenericLiveViewTest : public GphotoBackendEosTest {
 protected:
  Personality Kind() const override { return Personality::kGeneric; }
};

TEST_F(GphotoBackendGenericLiveViewTest, WhatTheCameraCannotDoIsNotSupported) {
  ASSERT_EQ(Connect(), 0u);
  ASSERT_EQ(LiveViewRuns(), 0u);
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDriveLensEvf, 0x8001), kErrNotSupported);
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDriveLensEvf, 0), kErrNotSupported);  // asked only
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandDoEvfAf, 0), kErrNotSupported);
  EdsDataType type = 0;
  EdsUInt32 size = 0;
  for (EdsPropertyID offered : {kPropEvfZoom, kPropEvfDepthOfFieldPreview, kPropEvfAFMode})
    EXPECT_EQ(REMOTE_EDS(EdsGetPropertySize)(camera, offered, 0, &type, &size), kErrPropertyUnavailable) << offered;
  EXPECT_EQ(Write(kPropEvfZoom, 5), kErrNotSupported);
  EXPECT_EQ(Write(kPropEvfDepthOfFieldPreview, 1), kErrNotSupported);
  EXPECT_EQ(Press(1), kErrNotSupported);
  EXPECT_EQ(Press(0), 0u);  // nothing held, nothing to let go
  // Its shots still go: completely pressed releases.
  ASSERT_EQ(Press(0x10003), 0u);
  EXPECT_TRUE(heard.WaitForItems(1));
}

// A camera whose libgphoto2 has no such press answers "not supported", and
// the user reads why and what to do.
TEST_F(GphotoBackendGenericLiveViewTest, APressLibgphotoHasNoneOfIsRefusedInRussian) {
  ASSERT_EQ(Connect(), 0u);
  for (EdsInt32 state : {1, 0x10001}) {
    EXPECT_EQ(Press(state), kErrNotSupported) << state;
    EXPECT_TRUE(sdk::BackendAdvice(kErrNotSupported)
                    .startsWith(QStringLiteral("Камера не приняла нажатие кнопки спуска: libgphoto2")))
        << state;
  }
}

}  // namespace
}  // namespace remote
