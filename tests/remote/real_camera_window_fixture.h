// The camera program's window over the real-camera backend and the real
// camera library, against the loopback PTP/IP camera in a given personality:
// a fresh program folder and photo folder, the backend installed, the camera
// started with a picture to shoot and to show in live view, and the window
// open. Torn down so the next test starts from the simulated backends.
#pragma once

#include <fcntl.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>

#include "fakes.h"
#include "ptpip_camera.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/shutterlink.h"
#include "remote/ui/form_remote.h"
#include "remote/ui/message_box_presenter.h"
#include "sim_fixture.h"

namespace remote::test {

class RealCameraWindowFixture : public idsnap::test::TempDirTest {
 protected:
  explicit RealCameraWindowFixture(idsnap::test::Personality personality = idsnap::test::Personality::kGeneric)
      : camera_(personality) {}

  void SetUp() override {
    TempDirTest::SetUp();
    qunsetenv("REMOTE_SIM_SCENARIO");  // the real backend is the one loaded
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(TempPath(QStringLiteral("tmp"))));  // the library's settings
    program_ = TempPath(QStringLiteral("program/Remote"));
    ASSERT_TRUE(QDir().mkpath(program_));
    paths_ =
        std::make_unique<idsnap::PathsOverride>(program_, TempPath(QStringLiteral("appdata")),
                                                TempPath(QStringLiteral("config")), TempPath(QStringLiteral("tmp")));
    ASSERT_TRUE(InstallBackend(BuiltProgramDir(), sdk::BackendFileName(sdk::SdkKind::EDS)));

    picture_ = idsnap::test::FileBytes(idsnap::test::TestPicture(QStringLiteral("rocket.jpg")));
    ASSERT_FALSE(picture_.isEmpty());
    camera_.SetCaptureShots({{QStringLiteral("JPG"), idsnap::test::ptp::kFormatExifJpeg, picture_}});
    camera_.SetLiveViewFrames({picture_});
    ASSERT_TRUE(camera_.Start());
    qputenv("IDSNAP_GPHOTO_PTPIP", camera_.Address().toUtf8());

    LoadEDSDK();
    TShutterlink::ResetForTests();
    photos_ = TempPath(QStringLiteral("photos"));
    form = std::make_unique<TFormRemote>(QStringList{});
    form->show();
    form->EditPCDirectory->setText(photos_);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (form)
      while (QMessageBox* box = form->Presenter().OpenBox()) {
        box->close();
        QApplication::processEvents();
      }
    form.reset();
    TShutterlink::ResetForTests();
    sdk::ResetLoadersForTests();
    paths_.reset();
    camera_.Stop();
    qunsetenv("IDSNAP_GPHOTO_PTPIP");
    qputenv("HOME", savedHome_);
    UseSimulatedBackends();
    // The camera library's exit closes descriptor 0 besides its sockets:
    // keep 0 taken so the next test's descriptors are safe from it.
    if (::fcntl(0, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
    TempDirTest::TearDown();
  }

  // Clicks "Подключить камеру" / "Отключить камеру".
  void Connect() {
    QTest::mouseClick(form->ButtonConnection, Qt::LeftButton);
    QApplication::processEvents();
  }
  bool Connected() const { return form->ButtonConnection->text() == QStringLiteral("Отключить камеру"); }
  QStringList ErrorBoxes() const {
    QStringList texts;
    for (const auto& m : prompts_.messages)
      if (m.flags.icon == idsnap::MsgIcon::Error) texts << m.text;
    return texts;
  }
  QString Errors() const { return ErrorBoxes().join(QLatin1Char('\n')); }

  idsnap::test::ScopedPrompts prompts_;
  idsnap::test::ScopedDesktop desktop_;
  idsnap::test::ScopedProcessLauncher launcher_;
  idsnap::test::ScopedClock clock_{QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))};
  idsnap::test::PtpIpCamera camera_;
  QByteArray picture_, savedHome_;
  QString program_, photos_;
  std::unique_ptr<idsnap::PathsOverride> paths_;
  std::unique_ptr<TFormRemote> form;
};

}  // namespace remote::test
