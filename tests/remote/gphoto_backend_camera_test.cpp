// The real-camera backend's entry points over the real libgphoto2, against
// the loopback PTP/IP camera (a generic PTP camera's vocabulary): settings
// through the mapping table, a shot announced and downloaded whole, the
// shutter at the body, live view, a transfer cut short and the cable pulled,
// and connecting again.
#include <gtest/gtest.h>

#include <QFile>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "gphoto_backend_fixture.h"
#include "ptpip_camera.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/sdk_loader.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using namespace remote::eds;
using idsnap::test::PtpIpCamera;
namespace ptp = idsnap::test::ptp;

class GphotoBackendCameraTest : public test::GphotoBackendFixture {
 protected:
  // Downloads an announced item into `path` as the wrapper does.
  EdsError Download(EdsDirectoryItemRef item, const QString& path) {
    EdsDirectoryItemInfo info{};
    if (const EdsError e = REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info)) return e;
    EdsStreamRef stream = nullptr;
    if (const EdsError e = REMOTE_EDS(EdsCreateFileStream)(QFile::encodeName(path).constData(), kFileCreateAlways,
                                                           kAccessWrite, &stream))
      return e;
    const EdsError e = REMOTE_EDS(EdsDownload)(item, info.size, stream);
    const EdsError released = REMOTE_EDS(EdsRelease)(stream);
    return e ? e : released;
  }
};

TEST_F(GphotoBackendCameraTest, SettingsGoThroughTheMappingTableBothWays) {
  camera_->RemoveProperty(ptp::kFocusMode);
  ASSERT_EQ(Connect(), 0u);
  EXPECT_EQ(Read(kPropAv), 0x30u);   // f/5.6
  EXPECT_EQ(Read(kPropTv), 0x70u);   // 1/125
  EXPECT_EQ(Read(kPropISO), 0x48u);  // 100
  EXPECT_EQ(Read(kPropWhiteBalance), 0u);
  EXPECT_EQ(Read(kPropAEMode), 3u);  // manual
  EXPECT_EQ(Read(kPropExposureCompensation), 0u);
  EXPECT_EQ(Desc(kPropAv), (std::vector<int32_t>{0x20, 0x28, 0x30, 0x38, 0x40}));
  EXPECT_EQ(Desc(kPropExposureCompensation), (std::vector<int32_t>{0xF8, 0xFB, 0xFD, 0, 3, 5, 8}));
  // Named values too, whatever language the desktop speaks: auto, daylight, tungsten, flash.
  EXPECT_EQ(Desc(kPropWhiteBalance), (std::vector<int32_t>{0, 1, 3, 5}));
  ASSERT_EQ(Write(kPropWhiteBalance, 3), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kWhiteBalance).current, 6);

  ASSERT_EQ(Write(kPropAv, 0x38), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kFNumber).current, 800);
  ASSERT_EQ(Write(kPropExposureCompensation, 0xFB), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kExposureBiasCompensation).current, -667);
  // A value the camera does not offer is refused and changes nothing.
  EXPECT_NE(Write(kPropAv, 0x50), 0u);
  EXPECT_EQ(camera_->GetProperty(ptp::kFNumber).current, 800);
  // What the camera cannot set has no values, so the window disables it.
  EXPECT_TRUE(Desc(kPropAFMode).empty());
  EXPECT_EQ(Read(kPropAFMode), 0x80000000u | kErrPropertyUnavailable);
}

TEST_F(GphotoBackendCameraTest, ShotsFromTheProgramAndTheBodyAreAnnouncedAndDownloadedWhole) {
  ASSERT_EQ(Connect(), 0u);
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandPressShutterButton, 0x10003), 0u);  // without AF
  ASSERT_TRUE(heard.WaitFor([&] { return heard.items.size() == 1; }));
  camera_->PressShutter();
  ASSERT_TRUE(heard.WaitFor([&] { return heard.items.size() == 2; }));
  for (int i = 0; i < 2; ++i) {
    const QString path = TempPath(QStringLiteral("shot%1.jpg").arg(i));
    EXPECT_EQ(Download(heard.items[i], path), 0u);
    EXPECT_EQ(idsnap::test::FileBytes(path), picture_);
    EXPECT_EQ(REMOTE_EDS(EdsDownloadComplete)(heard.items[i]), 0u);
    REMOTE_EDS(EdsRelease)(heard.items[i]);
  }
}

TEST_F(GphotoBackendCameraTest, TheCardIsWalkedFromTheCameraDownToItsFiles) {
  camera_->AddPicture(QStringLiteral("IMG_0000.JPG"), picture_);
  ASSERT_EQ(Connect(), 0u);
  // Depth first: the names of every file below a reference.
  std::function<void(EdsBaseRef, QStringList*)> walk = [&](EdsBaseRef ref, QStringList* names) {
    EdsUInt32 count = 0;
    ASSERT_EQ(REMOTE_EDS(EdsGetChildCount)(ref, &count), 0u);
    for (EdsUInt32 i = 0; i < count; ++i) {
      EdsBaseRef child = nullptr;
      ASSERT_EQ(REMOTE_EDS(EdsGetChildAtIndex)(ref, static_cast<EdsInt32>(i), &child), 0u);
      EdsDirectoryItemInfo info{};
      if (REMOTE_EDS(EdsGetDirectoryItemInfo)(child, &info) == 0 && !info.isFolder) {
        names->append(QString::fromLatin1(info.szFileName));
        EXPECT_EQ(info.size, static_cast<EdsUInt64>(picture_.size()));
      } else {
        walk(child, names);
      }
      REMOTE_EDS(EdsRelease)(child);
    }
    EdsBaseRef none = nullptr;
    EXPECT_EQ(REMOTE_EDS(EdsGetChildAtIndex)(ref, static_cast<EdsInt32>(count), &none), kErrInvalidIndex);
  };
  QStringList names;
  walk(camera, &names);
  EXPECT_EQ(names, QStringList{QStringLiteral("IMG_0000.JPG")});
}

TEST_F(GphotoBackendCameraTest, LiveViewAnswersNotReadyUntilAFrameWaits) {
  const QByteArray frame = idsnap::test::FileBytes(idsnap::test::TestPicture(QStringLiteral("rocket.jpg")));
  camera_->SetLiveViewFrames({frame});
  ASSERT_EQ(Connect(), 0u);
  EdsStreamRef stream = nullptr;
  EdsEvfImageRef evf = nullptr;
  ASSERT_EQ(REMOTE_EDS(EdsCreateMemoryStream)(0, &stream), 0u);
  ASSERT_EQ(REMOTE_EDS(EdsCreateEvfImageRef)(stream, &evf), 0u);
  EXPECT_EQ(REMOTE_EDS(EdsDownloadEvfImage)(camera, evf), kErrObjectNotReady);  // live view off
  ASSERT_EQ(Write(kPropEvfOutputDevice, 2), 0u);
  EdsError e = kErrObjectNotReady;
  for (int i = 0; i < 3000 && e == kErrObjectNotReady; ++i) {
    e = REMOTE_EDS(EdsDownloadEvfImage)(camera, evf);
    if (e == kErrObjectNotReady) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(e, 0u);
  void* data = nullptr;
  EdsUInt64 length = 0;
  ASSERT_EQ(REMOTE_EDS(EdsGetPointer)(stream, &data), 0u);
  ASSERT_EQ(REMOTE_EDS(EdsGetLength)(stream, &length), 0u);
  EXPECT_EQ(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length)), frame);
  int32_t coordinates[2] = {};
  EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfCoordinateSystem, 0, sizeof coordinates, coordinates), 0u);
  EXPECT_GT(coordinates[0], 0);
  REMOTE_EDS(EdsRelease)(evf);
  REMOTE_EDS(EdsRelease)(stream);
}

TEST_F(GphotoBackendCameraTest, ATransferCutShortLeavesNoFileAndTheCameraConnectsAgain) {
  ASSERT_EQ(Connect(), 0u);
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandTakePicture, 0), 0u);
  ASSERT_TRUE(heard.WaitFor([&] { return heard.items.size() == 1; }));
  camera_->DropNext(ptp::kGetObject, picture_.size() / 2);
  const QString path = TempPath(QStringLiteral("cut.jpg"));
  EXPECT_NE(Download(heard.items[0], path), 0u);
  EXPECT_FALSE(QFile::exists(path));
  // The link is gone: the SDK's shutdown state, and every call says so.
  ASSERT_TRUE(heard.WaitFor([&] { return heard.shutdowns >= 1; }));
  EXPECT_EQ(Read(kPropAv), 0x80000000u | kErrCommDisconnected);
  EXPECT_EQ(REMOTE_EDS(EdsDownloadComplete)(heard.items[0]), 0u);
  REMOTE_EDS(EdsRelease)(heard.items[0]);
  heard.items.clear();
  // Listed and opened afresh, the camera shoots again.
  ASSERT_EQ(Connect(), 0u);
  ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandTakePicture, 0), 0u);
  ASSERT_TRUE(heard.WaitFor([&] { return heard.items.size() == 1; }));
  EXPECT_EQ(Download(heard.items[0], path), 0u);
  EXPECT_EQ(idsnap::test::FileBytes(path), picture_);
  REMOTE_EDS(EdsRelease)(heard.items[0]);
}

// A camera that states a file's size wrong, smaller or larger: the download
// fails and says why in Russian, nothing is saved, and the camera keeps its
// copy, the only whole one.
TEST_F(GphotoBackendCameraTest, AFileNotTheSizeTheCameraStatedIsNotSavedAndStaysOnTheCamera) {
  ASSERT_EQ(Connect(), 0u);
  size_t shots = 0;
  for (const qsizetype by : {qsizetype(-100), qsizetype(100)}) {
    SCOPED_TRACE(by);
    camera_->MisstateSizes(by);
    heard.items.clear();
    ASSERT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandTakePicture, 0), 0u);
    ++shots;
    ASSERT_TRUE(heard.WaitForItems(1));
    const QString path = TempPath(QStringLiteral("misstated.jpg"));
    const EdsError e = Download(heard.items[0], path);
    ASSERT_NE(e, 0u);
    const QString advice = sdk::BackendAdvice(e);
    EXPECT_TRUE(advice.contains(QStringLiteral("остался на карте камеры"))) << advice.toStdString();
    EXPECT_TRUE(advice.startsWith(QStringLiteral("Камера сообщила размер файла"))) << advice.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(REMOTE_EDS(EdsDownloadComplete)(heard.items[0]), 0u);
    REMOTE_EDS(EdsRelease)(heard.items[0]);
    EXPECT_EQ(camera_->Files().size(), shots) << "the camera keeps every copy";
  }
  heard.items.clear();
}

TEST_F(GphotoBackendCameraTest, ACablePulledIsTheShutdownStateAndPluggedBackConnects) {
  ASSERT_EQ(Connect(), 0u);
  camera_->Unplug();
  ASSERT_TRUE(heard.WaitFor([&] { return heard.shutdowns == 1; }));
  EXPECT_EQ(REMOTE_EDS(EdsSendCommand)(camera, kCommandTakePicture, 0), kErrCommDisconnected);
  camera_->PlugIn();
  ASSERT_EQ(Connect(), 0u);
  EXPECT_EQ(Read(kPropAv), 0x30u);
}

}  // namespace
}  // namespace remote
