// The real-camera backend's entry points over the real libgphoto2, against
// the loopback PTP/IP camera in a given personality: the camera started with
// a picture to shoot, the backend loaded from the built program folder and
// initialised, and the PTP/IP camera opened with what its handlers hear kept.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "ptpip_camera.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/sdk_loader.h"
#include "sim_fixture.h"

namespace remote::test {

// What the backend's handlers heard, from its thread.
struct Heard {
  // Guards items and shutdowns: the handlers write them on the backend's thread while the test
  // thread reads them in WaitFor.
  std::mutex mutex;
  // Notified on every event, matching or not, so each waiter re-checks its own condition.
  std::condition_variable changed;
  std::vector<EdsDirectoryItemRef> items;
  int shutdowns = 0;

  // The condition is checked with the mutex held; returns false if it still fails after ms
  // milliseconds (a minute by default).
  template <typename P>
  bool WaitFor(P done, int ms = 60000) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(); });
  }
  // For example, WaitForItems(2) returns once two transfer requests have been heard.
  bool WaitForItems(size_t count, int ms = 60000) {
    return WaitFor([&] { return items.size() >= count; }, ms);
  }
};

// Context is the fixture's Heard, passed in Connect; only transfer requests are kept, but any
// object event wakes the waiters.
inline EdsError OnHeardObject(EdsObjectEvent event, EdsBaseRef ref, void* context) {
  auto* heard = static_cast<Heard*>(context);
  std::lock_guard<std::mutex> lock(heard->mutex);
  if (event == eds::kObjectEventDirItemRequestTransfer) heard->items.push_back(ref);
  heard->changed.notify_all();
  return 0;
}

// Counts shutdown events only; every state event still wakes the waiters.
inline EdsError OnHeardState(EdsStateEvent event, EdsUInt32, void* context) {
  auto* heard = static_cast<Heard*>(context);
  std::lock_guard<std::mutex> lock(heard->mutex);
  if (event == eds::kStateEventShutdown) ++heard->shutdowns;
  heard->changed.notify_all();
  return 0;
}

class GphotoBackendFixture : public idsnap::test::TempDirTest {
 protected:
  // Read once in SetUp, before the camera is built; subclasses override it to pick the camera's
  // personality.
  virtual idsnap::test::Personality Kind() const { return idsnap::test::Personality::kGeneric; }
  // Sets up the camera beyond its shot, before it starts.
  virtual void Prepare(idsnap::test::PtpIpCamera&) {}

  // Order matters: HOME and the camera's address must be set before LoadEDSDK, and the address
  // exists only once the camera has started.
  void SetUp() override {
    TempDirTest::SetUp();
    qunsetenv("REMOTE_SIM_SCENARIO");
    oldHome_ = qgetenv("HOME");
    // libgphoto2 keeps its settings under HOME, so pointing HOME at the temporary root keeps them
    // out of the user's own settings.
    qputenv("HOME", QFile::encodeName(TempRoot()));  // libgphoto2 keeps its settings there
    picture_ = idsnap::test::FileBytes(idsnap::test::TestPicture(QStringLiteral("rocket.jpg")));
    ASSERT_FALSE(picture_.isEmpty());
    camera_ = std::make_unique<idsnap::test::PtpIpCamera>(Kind());
    camera_->SetCaptureShots({{QStringLiteral("JPG"), idsnap::test::ptp::kFormatExifJpeg, picture_}});
    // Runs after the shot is set and before Start, so subclasses can add to the camera.
    Prepare(*camera_);
    ASSERT_TRUE(camera_->Start());
    qputenv("IDSNAP_GPHOTO_PTPIP", camera_->Address().toUtf8());
    paths_ =
        std::make_unique<idsnap::PathsOverride>(BuiltProgramDir(), TempPath(QStringLiteral("appdata")),
                                                TempPath(QStringLiteral("config")), TempPath(QStringLiteral("tmp")));
    LoadEDSDK();
    ASSERT_EQ(REMOTE_EDS(EdsInitializeSDK)(), 0u);
  }
  // Undoes SetUp in reverse: the session is closed before the SDK terminates, and the backend is
  // unloaded before the camera it talks to stops.
  void TearDown() override {
    if (camera) {
      REMOTE_EDS(EdsCloseSession)(camera);
      REMOTE_EDS(EdsRelease)(camera);
    }
    REMOTE_EDS(EdsTerminateSDK)();
    sdk::ResetLoadersForTests();
    paths_.reset();
    if (camera_) camera_->Stop();
    qunsetenv("IDSNAP_GPHOTO_PTPIP");
    qputenv("HOME", oldHome_);
    UseSimulatedBackends();
    TempDirTest::TearDown();
  }

  // Lists the cameras and opens the PTP/IP one (the last listed).
  EdsError Connect() {
    // Dropping any earlier camera lets a test call Connect again.
    if (camera) REMOTE_EDS(EdsRelease)(camera);
    camera = nullptr;
    EdsCameraListRef list = nullptr;
    EdsUInt32 count = 0;
    // Any failure or an empty list gives 0x80, the code the backend returns for a camera not
    // found.
    if (REMOTE_EDS(EdsGetCameraList)(&list) || REMOTE_EDS(EdsGetChildCount)(list, &count) || count == 0) return 0x80;
    REMOTE_EDS(EdsGetChildAtIndex)(list, static_cast<EdsInt32>(count - 1), &camera);
    REMOTE_EDS(EdsRelease)(list);
    // Handlers are set before the session opens, so events raised during the open are heard.
    REMOTE_EDS(EdsSetObjectEventHandler)(camera, eds::kObjectEventAll, OnHeardObject, &heard);
    REMOTE_EDS(EdsSetCameraStateEventHandler)(camera, eds::kStateEventAll, OnHeardState, &heard);
    return REMOTE_EDS(EdsOpenSession)(camera);
  }
  uint32_t Read(EdsPropertyID id) {
    uint32_t value = 0xDEAD;
    const EdsError e = REMOTE_EDS(EdsGetPropertyData)(camera, id, 0, sizeof value, &value);
    // A failure sets the top bit, so error 0x50 reads as 0x80000050 and cannot pass for a value.
    return e ? 0x80000000u | e : value;
  }
  EdsError Write(EdsPropertyID id, uint32_t value) {
    return REMOTE_EDS(EdsSetPropertyData)(camera, id, 0, sizeof value, &value);
  }
  std::vector<int32_t> Desc(EdsPropertyID id) {
    EdsPropertyDesc desc{};
    EXPECT_EQ(REMOTE_EDS(EdsGetPropertyDesc)(camera, id, &desc), 0u);
    return std::vector<int32_t>(desc.propDesc, desc.propDesc + desc.numElements);
  }

  std::unique_ptr<idsnap::test::PtpIpCamera> camera_;
  QByteArray picture_, oldHome_;
  std::unique_ptr<idsnap::PathsOverride> paths_;
  // The SDK's handle to the opened camera, released in Connect and TearDown; camera_ is the
  // loopback camera itself.
  EdsCameraRef camera = nullptr;
  Heard heard;
};

}  // namespace remote::test
