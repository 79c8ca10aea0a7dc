// The real camera library opened directly on the loopback PTP/IP camera in a
// given personality: the camera started with a picture on its card, one to
// shoot and live-view frames; the library's settings kept in the test's
// folder and its texts untranslated; the camera opened, read and written
// through the library's own calls.
#pragma once

#include <fcntl.h>
#include <gphoto2/gphoto2.h>
#include <unistd.h>

#include "ptpip_camera.h"
#include "test_support.h"

namespace idsnap::test {

class GphotoLibraryFixture : public TempDirTest {
 protected:
  explicit GphotoLibraryFixture(Personality personality = Personality::kGeneric) : camera_(personality) {}

  void SetUp() override {
    TempDirTest::SetUp();
    // The library keeps its settings under $HOME/.gphoto.
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", TempRoot().toUtf8());
    // The texts compared below are libgphoto2's own, untranslated.
    gp_init_localedir("/dev/null");
    picture_ = FileBytes(TestPicture(QStringLiteral("rocket.jpg")));
    ASSERT_FALSE(picture_.isEmpty());
    camera_.AddPicture(QStringLiteral("IMG_0000.JPG"), picture_);
    camera_.SetCaptureShots({{QStringLiteral("JPG"), ptp::kFormatExifJpeg, picture_}});
    camera_.SetLiveViewFrames({picture_.left(4000), picture_.left(5000)});
    ASSERT_TRUE(camera_.Start());
    context_ = gp_context_new();
  }
  void TearDown() override {
    Close();
    gp_context_unref(context_);
    camera_.Stop();
    qputenv("HOME", oldHome_);
    TempDirTest::TearDown();
  }

  int Open() {
    Close();
    gp_camera_new(&gp_);
    CameraAbilitiesList* abilities = nullptr;
    gp_abilities_list_new(&abilities);
    gp_abilities_list_load(abilities, context_);
    CameraAbilities a;
    const int model = gp_abilities_list_lookup_model(abilities, "PTP/IP Camera");
    if (model < 0 || gp_abilities_list_get_abilities(abilities, model, &a) < 0) return GP_ERROR_MODEL_NOT_FOUND;
    gp_abilities_list_free(abilities);
    gp_camera_set_abilities(gp_, a);
    GPPortInfoList* ports = nullptr;
    gp_port_info_list_new(&ports);
    gp_port_info_list_load(ports);
    const int port = gp_port_info_list_lookup_path(ports, camera_.Address().toUtf8().constData());
    GPPortInfo info;
    if (port < 0 || gp_port_info_list_get_info(ports, port, &info) < 0) return GP_ERROR_UNKNOWN_PORT;
    gp_camera_set_port_info(gp_, info);
    gp_port_info_list_free(ports);
    return gp_camera_init(gp_, context_);
  }
  void Close() {
    if (!gp_) return;
    gp_camera_exit(gp_, context_);
    gp_camera_unref(gp_);
    gp_ = nullptr;
    // The library's exit closes descriptor 0 as well as its sockets; keep 0
    // taken so the next exit cannot close a descriptor of someone else.
    if (::fcntl(0, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
  }

  QString Setting(const char* name) {
    CameraWidget* widget = nullptr;
    if (gp_camera_get_single_config(gp_, name, &widget, context_) < GP_OK) return QStringLiteral("<none>");
    const char* value = nullptr;
    gp_widget_get_value(widget, &value);
    const QString text = QString::fromUtf8(value ? value : "");
    gp_widget_free(widget);
    return text;
  }
  int SetSetting(const char* name, const char* value) {
    CameraWidget* widget = nullptr;
    int r = gp_camera_get_single_config(gp_, name, &widget, context_);
    if (r < GP_OK) return r;
    r = gp_widget_set_value(widget, value);
    if (r >= GP_OK) r = gp_camera_set_single_config(gp_, name, widget, context_);
    gp_widget_free(widget);
    return r;
  }

  // One live-view frame, or empty with the library's error in `result`.
  QByteArray Preview(int* result) {
    CameraFile* file = nullptr;
    gp_file_new(&file);
    *result = gp_camera_capture_preview(gp_, file, context_);
    QByteArray bytes;
    const char* data = nullptr;
    unsigned long size = 0;
    if (*result >= GP_OK && gp_file_get_data_and_size(file, &data, &size) >= GP_OK)
      bytes = QByteArray(data, static_cast<qsizetype>(size));
    gp_file_unref(file);
    return bytes;
  }

  PtpIpCamera camera_;
  Camera* gp_ = nullptr;
  GPContext* context_ = nullptr;
  QByteArray picture_, oldHome_;
};

}  // namespace idsnap::test
