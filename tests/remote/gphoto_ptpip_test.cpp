// The real camera library against the loopback PTP/IP camera: proves the
// emulator speaks what the library expects before the program is put on it.
#include <fcntl.h>
#include <gphoto2/gphoto2.h>

#include <functional>

#include "gphoto_library_fixture.h"
#include "ptpip_camera.h"
#include "test_support.h"

namespace {

using idsnap::test::PtpIpCamera;
namespace ptp = idsnap::test::ptp;

class GphotoPtpIpTest : public idsnap::test::GphotoLibraryFixture {
 protected:
  // The file's bytes, or the library's error as text.
  QByteArray Download(const char* folder, const char* name, int* result = nullptr) {
    CameraFile* file = nullptr;
    gp_file_new(&file);
    const int r = gp_camera_file_get(gp_, folder, name, GP_FILE_TYPE_NORMAL, file, context_);
    if (result) *result = r;
    QByteArray bytes;
    const char* data = nullptr;
    unsigned long size = 0;
    if (r >= GP_OK && gp_file_get_data_and_size(file, &data, &size) >= GP_OK) bytes = QByteArray(data, size);
    gp_file_unref(file);
    return bytes;
  }

  static constexpr const char* kFolder = "/store_00010001/DCIM/100EMUL";
};

TEST_F(GphotoPtpIpTest, ConnectsListsAndDownloadsAPicture) {
  ASSERT_EQ(Open(), GP_OK);
  EXPECT_EQ(camera_.Connections(), 1);
  EXPECT_TRUE(camera_.SessionOpen());

  CameraList* list = nullptr;
  gp_list_new(&list);
  ASSERT_EQ(gp_camera_folder_list_files(gp_, kFolder, list, context_), GP_OK);
  ASSERT_EQ(gp_list_count(list), 1);
  const char* name = nullptr;
  gp_list_get_name(list, 0, &name);
  EXPECT_STREQ(name, "IMG_0000.JPG");
  gp_list_free(list);

  EXPECT_EQ(Download(kFolder, "IMG_0000.JPG"), picture_);
}

TEST_F(GphotoPtpIpTest, CaptureStoresOnTheCardAndAnnouncesThePicture) {
  ASSERT_EQ(Open(), GP_OK);
  CameraFilePath path;
  ASSERT_EQ(gp_camera_capture(gp_, GP_CAPTURE_IMAGE, &path, context_), GP_OK);
  EXPECT_STREQ(path.folder, kFolder);
  EXPECT_STREQ(path.name, "IMG_0001.JPG");
  EXPECT_EQ(Download(path.folder, path.name), picture_);
  EXPECT_EQ(camera_.Files().back(), QStringLiteral("DCIM/100EMUL/IMG_0001.JPG"));
}

TEST_F(GphotoPtpIpTest, SettingsReadAndWriteTheCameraProperties) {
  ASSERT_EQ(Open(), GP_OK);
  EXPECT_EQ(Setting("iso"), QStringLiteral("100"));
  EXPECT_EQ(Setting("f-number"), QStringLiteral("f/5.6"));
  EXPECT_EQ(Setting("whitebalance"), QStringLiteral("Automatic"));

  ASSERT_EQ(SetSetting("iso", "400"), GP_OK);
  ASSERT_EQ(SetSetting("f-number", "f/8"), GP_OK);
  EXPECT_EQ(camera_.GetProperty(ptp::kExposureIndex).current, 400);
  EXPECT_EQ(camera_.GetProperty(ptp::kFNumber).current, 800);
  EXPECT_EQ(Setting("iso"), QStringLiteral("400"));

  // A value the camera refuses leaves it as it was.
  camera_.FailNext(ptp::kSetDevicePropValue, ptp::kDeviceBusy);
  EXPECT_LT(SetSetting("iso", "800"), GP_OK);
  EXPECT_EQ(camera_.GetProperty(ptp::kExposureIndex).current, 400);
}

TEST_F(GphotoPtpIpTest, PreviewEnablesTheStreamAndReturnsFramesInTurn) {
  ASSERT_EQ(Open(), GP_OK);
  for (const QByteArray& expected : {picture_.left(4000), picture_.left(5000), picture_.left(4000)}) {
    int r = 0;
    const QByteArray frame = Preview(&r);
    ASSERT_EQ(r, GP_OK);
    EXPECT_EQ(frame, expected);
  }
  EXPECT_EQ(camera_.GetProperty(ptp::kEnabledStreams).current, 1);
}

// What the backend builds on: a refusal leaves the connection usable; a
// dropped connection or a stall beyond the library's time-out fails the call,
// and the camera can be connected again.
TEST_F(GphotoPtpIpTest, FaultsFailTheCallAndTheCameraStaysConnectable) {
  struct Case {
    const char* what;
    std::function<void(PtpIpCamera&)> inject;
    bool reconnect;  // whether the connection is lost
  } cases[] = {
      {"refused", [](PtpIpCamera& c) { c.FailNext(ptp::kGetObject, ptp::kAccessDenied); }, false},
      {"dropped mid-transfer", [](PtpIpCamera& c) { c.DropNext(ptp::kGetObject, 10000); }, true},
      {"stalled", [](PtpIpCamera& c) { c.StallNext(ptp::kGetObject, 4000); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Open(), GP_OK);
    c.inject(camera_);
    int result = GP_OK;
    EXPECT_TRUE(Download(kFolder, "IMG_0000.JPG", &result).isEmpty());
    EXPECT_LT(result, GP_OK);
    if (c.reconnect) {
      ASSERT_EQ(Open(), GP_OK);
    }
    EXPECT_EQ(Download(kFolder, "IMG_0000.JPG"), picture_);
  }
}

TEST_F(GphotoPtpIpTest, ARefusedHandshakeFailsOnlyThatConnection) {
  camera_.RefuseNextConnection(1);
  EXPECT_LT(Open(), GP_OK);
  EXPECT_EQ(Open(), GP_OK);
  EXPECT_EQ(camera_.Connections(), 1);
}

}  // namespace
