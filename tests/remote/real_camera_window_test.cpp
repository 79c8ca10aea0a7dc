// The camera program's window over the real-camera backend and the real
// camera library, against the loopback PTP/IP camera: connecting, the
// shooting parameters both ways, a shot downloaded into the photo folder, live
// view, a connection lost mid-transfer and connecting again, a full photo
// disk that holds a shot while the card keeps its copy.
#include <fcntl.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>

#include "fakes.h"
#include "ptpip_camera.h"
#include "real_camera_window_fixture.h"
#include "remote/eds_camera.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/shutterlink.h"
#include "remote/ui/form_remote.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/ui/message_box_presenter.h"
#include "remote/ui/remote_image_browser.h"
#include "short_writes.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using idsnap::test::PtpIpCamera;
namespace ptp = idsnap::test::ptp;

class RealCameraWindowTest : public test::RealCameraWindowFixture {
 protected:
  // The window reads the camera's settings once, on a timer after connecting;
  // until then a list shows its first item, not the camera's value.
  bool SettingsRead() const {
    return QTest::qWaitFor([&] { return !form->TimerUpdateSettings.isActive(); }, 60000);
  }
  // Clicks "Сделать снимок" and lets the window's timers fetch what arrives.
  void Shoot() { QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton); }
  QStringList Photos() const { return QDir(photos_).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST_F(RealCameraWindowTest, ConnectsAndTheParametersGoBothWays) {
  Connect();
  ASSERT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(form->StatusText(), QStringLiteral("Камера подключена"));
  EXPECT_TRUE(camera_.SessionOpen());

  // The camera's ISO values, read after connecting with its current one.
  QStringList shown;
  for (int i = 0; i < form->ComboBoxISO->count(); ++i) shown << form->ComboBoxISO->itemText(i);
  for (const char* iso : {"100", "200", "400", "800"}) EXPECT_TRUE(shown.contains(QLatin1String(iso))) << iso;
  EXPECT_TRUE(form->ComboBoxISO->isEnabled());
  ASSERT_TRUE(SettingsRead());
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("100"));
  EXPECT_EQ(form->ComboBoxAv->currentText(), QStringLiteral("5.6"));

  // The controls to the camera, which is busy the first time: that value is
  // written again.
  form->ComboBoxISO->setCurrentIndex(form->ComboBoxISO->findText(QStringLiteral("400")));
  form->ComboBoxAv->setCurrentIndex(form->ComboBoxAv->findText(QStringLiteral("8.0")));
  const size_t before = camera_.Requests().size();
  camera_.FailNext(ptp::kSetDevicePropValue, ptp::kDeviceBusy);
  form->ButtonSetCameraSettings->click();
  EXPECT_TRUE(prompts_.messages.empty()) << "taken values are not told";
  EXPECT_EQ(camera_.GetProperty(ptp::kExposureIndex).current, 400);
  EXPECT_EQ(camera_.GetProperty(ptp::kFNumber).current, 800);
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("400"));
  EXPECT_EQ(form->ComboBoxAv->currentText(), QStringLiteral("8.0"));
  std::vector<PtpIpCamera::Request> sets;
  const std::vector<PtpIpCamera::Request> requests = camera_.Requests();
  for (size_t i = before; i < requests.size(); ++i)
    if (requests[i].code == ptp::kSetDevicePropValue) sets.push_back(requests[i]);
  ASSERT_GE(sets.size(), 2u);
  EXPECT_EQ(sets[1].params, sets[0].params);
  EXPECT_EQ(sets[1].data, sets[0].data);

  // Turned at the camera: read back into the controls. The camera library
  // keeps what it read for up to two seconds unless the camera announces a
  // change, which this turn does not: the notice is repeated until a read
  // reaches the camera.
  PtpIpCamera::Property iso = camera_.GetProperty(ptp::kExposureIndex);
  iso.current = 800;
  camera_.SetProperty(ptp::kExposureIndex, iso);
  QElapsedTimer clock;
  clock.start();
  do {
    form->Shutterlink.OnRemoteEvent(RemoteEventCallbackType::RemoteEventCallbackChangedByUI, {});
  } while (form->ComboBoxISO->currentText() != QStringLiteral("800") && clock.elapsed() < 60000 &&
           (QTest::qWait(250), true));
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("800"));

  // Disconnecting closes the camera's session.
  Connect();
  EXPECT_FALSE(Connected());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !camera_.SessionOpen(); }, 60000));
}

// A value the camera does not take is told by name, after "Установить" and
// before a shot, and the list shows the camera's value; a setting the user
// left alone says nothing.
TEST_F(RealCameraWindowTest, ASettingTheCameraRefusesIsToldAndTheCamerasValueShown) {
  Connect();
  ASSERT_TRUE(Connected()) << ErrorBoxes().join('\n').toStdString();
  ASSERT_TRUE(SettingsRead());
  ASSERT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("100"));
  auto warnings = [&] {
    QStringList texts;
    for (const auto& m : prompts_.messages)
      if (m.flags.icon == idsnap::MsgIcon::Warning) texts << m.text;
    return texts;
  };
  camera_.RefuseWrites(ptp::kExposureIndex, ptp::kInvalidDevicePropValue);
  form->ComboBoxISO->setCurrentIndex(form->ComboBoxISO->findText(QStringLiteral("400")));
  form->ComboBoxAv->setCurrentIndex(form->ComboBoxAv->findText(QStringLiteral("8.0")));
  form->ButtonSetCameraSettings->click();
  ASSERT_EQ(warnings().size(), 1);
  EXPECT_EQ(warnings()[0], QStringLiteral("Камера не приняла выбранные значения настроек: ISO. Показаны значения, "
                                          "установленные в камере."));
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("100"));
  EXPECT_EQ(form->ComboBoxAv->currentText(), QStringLiteral("8.0"));
  EXPECT_EQ(camera_.GetProperty(ptp::kFNumber).current, 800);

  // Nothing changed since: applying again is silent though the camera still refuses.
  form->ButtonSetCameraSettings->click();
  EXPECT_EQ(warnings().size(), 1);

  // A shot from the main window applies the controls first and tells the same.
  form->ComboBoxISO->setCurrentIndex(form->ComboBoxISO->findText(QStringLiteral("400")));
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  ASSERT_EQ(QApplication::activeWindow(), form.get());
  Shoot();
  ASSERT_EQ(warnings().size(), 2);
  EXPECT_TRUE(warnings()[1].contains(QStringLiteral(": ISO."))) << warnings()[1].toStdString();
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("100"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ImageBrowser->Count() == 1; }, 60000)) << "the shot is taken";
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
}

TEST_F(RealCameraWindowTest, ShotsFromTheWindowAndTheBodyAreSavedUnderTheProgramsNames) {
  Connect();
  ASSERT_TRUE(Connected()) << ErrorBoxes().join('\n').toStdString();
  Shoot();
  const QString photo = photos_ + QStringLiteral("/261214090507.jpg");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ImageBrowser->Count() == 1; }, 60000))
      << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(form->ImageBrowser->FileName(0), photo);
  EXPECT_EQ(idsnap::test::FileBytes(photo), picture_);
  // Shot to the computer: the card keeps no copy once the picture is saved.
  const std::vector<uint16_t> codes = camera_.RequestCodes();
  const auto shot = std::find(codes.begin(), codes.end(), ptp::kInitiateCapture);
  const auto fetched = std::find(shot, codes.end(), ptp::kGetObject);
  EXPECT_NE(std::find(fetched, codes.end(), ptp::kDeleteObject), codes.end());
  EXPECT_TRUE(camera_.Files().empty());

  // The shutter pressed at the body: the picture comes the same road, under
  // the next free name of the same second.
  camera_.PressShutter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ImageBrowser->Count() == 2; }, 60000))
      << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(form->ImageBrowser->FileName(1), photos_ + QStringLiteral("/261214090507_1.jpg"));
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(1)), picture_);
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
}

// A camera that lists a folder named "/" inside a folder, which libgphoto2
// finds to be that folder again, and a chain of folders deeper than any
// card's: the card's walk ends, and every picture a card can hold is listed
// once.
TEST_F(RealCameraWindowTest, TheCardWalkEndsOnAFolderListedAsItselfAndOnEndlessDepth) {
  camera_.AddPicture(QStringLiteral("IMG_0001.JPG"), picture_);
  camera_.AddFolder(QStringLiteral("/"), 1);  // in DCIM
  uint32_t deep = camera_.AddFolder(QStringLiteral("DEEP"), 0);
  for (int i = 0; i < 40; ++i) deep = camera_.AddFolder(QStringLiteral("DEEP"), deep);
  camera_.AddPicture(QStringLiteral("IMG_0002.JPG"), picture_);
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  ImageListType images = form->Shutterlink.OpenCameraCollection(TempPath(QStringLiteral("collection")), false);
  QStringList names;
  for (const ImageDataType& image : images) names << image.NameOfImage;
  EXPECT_EQ(names, (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG")}));
  form->Shutterlink.CloseCameraCollection(images);
  EXPECT_TRUE(Errors().isEmpty()) << Errors().toStdString();
}

TEST_F(RealCameraWindowTest, LiveViewShowsTheCamerasFrames) {
  Connect();
  ASSERT_TRUE(Connected()) << ErrorBoxes().join('\n').toStdString();
  ASSERT_TRUE(form->ButtonLiveView->isEnabled());
  form->ComboBoxViewfinderThread->setCurrentIndex(0);
  TFormViewFinderEOS& window = form->LiveView().FormViewFinderEOS();
  bool shown = false, painted = false;
  QStringList enabled;
  QTimer::singleShot(0, [&] {
    shown = window.isVisible();
    painted = QTest::qWaitFor([&] { return window.Sx > 0; }, 60000);
    for (QWidget* w :
         std::vector<QWidget*>{window.ButtonNear3, window.ButtonNear2, window.ButtonNear1, window.ButtonFar1,
                               window.ButtonFar2, window.ButtonFar3, window.ComboBoxAutofocus, window.ButtonAutofocus,
                               window.ComboBoxZoom, window.CheckBoxDofp, window.ButtonTakePic})
      if (w->isEnabled()) enabled << w->objectName();
    form->LiveView().CloseWindows();
  });
  form->ItemLiveView->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(painted) << "a frame of the camera's stream reached the window";
  // A plain PTP camera has no lens drive, focus modes, zoom or depth-of-field preview.
  EXPECT_EQ(enabled, QStringList{QStringLiteral("ButtonTakePic")});
  EXPECT_EQ(camera_.GetProperty(ptp::kEnabledStreams).current, 1);
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
}

// A transfer that breaks off or is garbled: the user is told, no file is left, and the
// camera connects again and shoots.
TEST_F(RealCameraWindowTest, ATransferCutStalledOrGarbledLeavesNoFileAndTheCameraConnectsAgain) {
  const struct {
    const char* what;
    std::function<void(PtpIpCamera&)> inject;
  } cases[] = {
      {"connection lost mid-transfer", [](PtpIpCamera& c) { c.DropNext(ptp::kGetObject, 20000); }},
      {"camera silent beyond the time-out", [](PtpIpCamera& c) { c.StallNext(ptp::kGetObject, 4000); }},
      {"an answer shorter than its own header",
       [](PtpIpCamera& c) {
         c.RawAnswerNext(ptp::kGetObject,
                         [](const PtpIpCamera::Request&) { return QByteArray::fromHex("0400000009000000"); });
       }},
  };
  Connect();
  ASSERT_TRUE(Connected()) << ErrorBoxes().join('\n').toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList photos = Photos();
    const int shown = form->ImageBrowser->Count();
    const qsizetype told = ErrorBoxes().size();
    c.inject(camera_);
    Shoot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ErrorBoxes().size() > told; }, 60000)) << "the user is told";
    // The failed call, then in Russian what to do.
    const QString box = ErrorBoxes().last();
    EXPECT_TRUE(box.startsWith(QStringLiteral("EdsDownload"))) << box.toStdString();
    EXPECT_TRUE(box.section(QLatin1Char('\n'), 1).contains(QStringLiteral("подключите"))) << box.toStdString();
    EXPECT_TRUE(box.section(QLatin1Char('\n'), 1).contains(QStringLiteral("остался на карте камеры")))
        << box.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Connected(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == QStringLiteral("Камера отключена"); }, 60000))
        << form->StatusText().toStdString();
    EXPECT_EQ(Photos(), photos);
    EXPECT_EQ(form->ImageBrowser->Count(), shown);

    // Connecting opens a new session and shooting works.
    const int connections = camera_.Connections();
    Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Connected(); }, 60000)) << ErrorBoxes().join('\n').toStdString();
    EXPECT_GT(camera_.Connections(), connections);
    Shoot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ImageBrowser->Count() == shown + 1; }, 60000))
        << ErrorBoxes().join('\n').toStdString();
    EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(shown)), picture_);
  }
}

// "Только на компьютер" on a full photo disk, with a body that keeps its shots
// on its card: the shot is held in memory and the card keeps its copy, the
// only one on a disk; closing asks with "Нет" the answer of Enter and Escape;
// once the disk takes the shot whole, the card's copy goes.
TEST_F(RealCameraWindowTest, AShotTheFullDiskHeldStaysOnTheCardUntilItIsSaved) {
  idsnap::test::SmallTmpfs disk(photos_, 600);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  ASSERT_EQ(form->ComboBoxTransferMode->currentText(), QStringLiteral("Только на компьютер"));
  Connect();
  ASSERT_TRUE(Connected()) << Errors().toStdString();
  idsnap::test::FillLeaving(photos_, 56 * 1024);
  ASSERT_LT(QStorageInfo(photos_).bytesAvailable(), picture_.size());

  camera_.PressShutter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Session().HeldShotCount() == 1; }, 60000)) << Errors().toStdString();
  ASSERT_EQ(ErrorBoxes().size(), 1) << Errors().toStdString();
  EXPECT_TRUE(ErrorBoxes()[0].contains(QStringLiteral("нет свободного места"))) << Errors().toStdString();
  EXPECT_EQ(camera_.Files().size(), 1u) << "the card keeps the copy of a shot held in memory";
  const std::vector<uint16_t> codes = camera_.RequestCodes();
  EXPECT_EQ(std::find(codes.begin(), codes.end(), ptp::kDeleteObject), codes.end());

  // Enter answers the question's default, and Escape its escape: both keep the window.
  const QString question =
      QStringLiteral("Снимки, не записанные на диск (1), пропадут при закрытии программы. Закрыть программу?");
  EXPECT_FALSE(form->close());
  ASSERT_EQ(prompts_.messages.back().text, question);
  EXPECT_EQ(idsnap::MsgDefaultResult(prompts_.messages.back().flags), idsnap::MsgResult::No);
  idsnap::Prompts* scripted = idsnap::Prompts::Install(nullptr);  // the real box
  QString asked;
  QTimer::singleShot(0, [&] {
    QMessageBox* box = nullptr;
    QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; },
                    60000);
    if (!box) return;
    asked = box->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_FALSE(form->close());
  idsnap::Prompts::Install(scripted);
  EXPECT_EQ(asked, question);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(camera_.Files().size(), 1u);

  ASSERT_TRUE(QFile::remove(QDir(photos_).filePath(QStringLiteral("filler"))));
  QTest::mouseClick(form->ButtonSaveHeld, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ImageBrowser->Count() == 1; }, 60000)) << Errors().toStdString();
  EXPECT_EQ(idsnap::test::FileBytes(form->ImageBrowser->FileName(0)), picture_);
  EXPECT_EQ(form->Session().HeldShotCount(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return camera_.Files().empty(); }, 60000)) << "saved whole, the card's copy goes";
  EXPECT_EQ(ErrorBoxes().size(), 1) << Errors().toStdString();
}

TEST_F(RealCameraWindowTest, APulledCableDisconnectsTheWindowAndPluggedBackItConnects) {
  Connect();
  ASSERT_TRUE(Connected()) << ErrorBoxes().join('\n').toStdString();
  camera_.Unplug();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Connected(); }, 60000)) << "the lost link ends the session";
  EXPECT_FALSE(form->ButtonTakePic->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == QStringLiteral("Камера отключена"); }, 60000))
      << form->StatusText().toStdString();

  camera_.PlugIn();
  Connect();
  ASSERT_TRUE(Connected()) << ErrorBoxes().join('\n').toStdString();
  Shoot();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ImageBrowser->Count() == 1; }, 60000))
      << ErrorBoxes().join('\n').toStdString();
}

}  // namespace
}  // namespace remote
