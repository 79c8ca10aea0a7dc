// The web camera window over a drawn capture: the device dialog, the live
// picture and the still, saving and handing the still to the workflow, and
// what a missing or failing camera shows. One smoke test runs Qt Multimedia.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>

#include "editor/ui/form_web_camera.h"
#include "editor/ui/form_web_connect.h"
#include "fake_v4l2.h"
#include "fake_video_capture.h"
#include "foundation/application_settings.h"
#include "foundation/clock.h"
#include "foundation/settings_store.h"
#include "main_window_fixture.h"
#include "small_screen.h"

namespace idsnap::test {
namespace {

// Runs `step` on the modal window of type W that the next call opens.
template <typename W>
void OnModal(std::function<void(W&)> step) {
  QTimer::singleShot(0, [step] {
    auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
    ASSERT_TRUE(window) << "no modal " << W::staticMetaObject.className();
    step(*window);
  });
}

QStringList Items(QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

class WebCameraTest : public MainWindowTest {
 protected:
  // The main window's road, unless a test scripts OpenFile's answer.
  class Host : public WebCameraHost {
   public:
    explicit Host(WebCameraTest& test) : test_(test) {}
    OpenFileResult OpenWebPhoto(const QString& fileName) override {
      opened.push_back(fileName);
      return answer ? *answer : test_.form->OpenFile(fileName);
    }
    QString WebFolder() override { return folder.isEmpty() ? test_.Ctx().AppDirectory() + "Web/" : folder; }
    TLogManager* WebLog() override { return test_.form->LogManager(); }

    std::optional<OpenFileResult> answer;
    QString folder;
    std::vector<QString> opened;

   private:
    WebCameraTest& test_;
  };

  std::unique_ptr<TFormWebCamera> NewWindow() {
    auto window = std::make_unique<TFormWebCamera>(MakeVideoCapture(), host, form.get());
    window->show();
    Settle();
    return window;
  }
  // Opens the device dialog, lets `inDialog` look at it and change it, then
  // presses "Подключиться" when `connect`, else "Отмена".
  void InDeviceDialog(TFormWebCamera& window, const std::function<void(TFormWebConnect&)>& inDialog,
                      bool connect = true) {
    bool seen = false;
    OnModal<TFormWebConnect>([&](TFormWebConnect& dialog) {
      seen = true;
      if (inDialog) inDialog(dialog);
      (connect ? dialog.ButtonSave : dialog.ButtonCancel)->click();
    });
    window.ButtonConnection->click();
    EXPECT_TRUE(seen);
    Settle();
  }
  // Connected to the first camera's first format.
  std::unique_ptr<TFormWebCamera> ConnectedWindow() {
    auto window = NewWindow();
    InDeviceDialog(*window, {});
    EXPECT_TRUE(window->Capture().Connected());
    return window;
  }

  ScopedFakeVideoCapture capture;
  ScopedFakeV4l2 v4l2;  // no devices unless a test adds them: the machine's are never touched
  Host host{*this};
};

// The item follows the camera program's; without any camera the window
// tells so and closes, and its opening is in the journal all the same.
TEST_F(WebCameraTest, MenuItemFollowsTheCameraProgramAndNoCameraIsReported) {
  QMenu* file = form->menuBar()->actions().front()->menu();
  ASSERT_TRUE(file);
  const QList<QAction*> items = file->actions();
  const auto canon =
      std::find_if(items.begin(), items.end(), [](QAction* a) { return a->objectName() == "ItemCanon"; });
  ASSERT_NE(canon, items.end());
  ASSERT_NE(canon + 1, items.end());
  EXPECT_EQ((*(canon + 1))->objectName(), "ItemWebCamera");
  EXPECT_EQ((*(canon + 1))->text(), "Управление веб-камерой");

  ScopedFakeVideoCapture none([](FakeVideoCapture& c) { c.devices.clear(); });
  (*(canon + 1))->trigger();  // a shown window would block here
  EXPECT_EQ(none.made, 1);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgNoWebCamera);
  EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Information);
  ASSERT_EQ(Journal(LogKind::WebCamera).size(), 1u);
  EXPECT_EQ(Journal(LogKind::WebCamera)[0].Msg, "Запущено окно управления веб-камерами");
}

// A camera that goes away while the window is open: the connect button says
// so and closes the window.
TEST_F(WebCameraTest, CameraGoneBeforeConnectingClosesTheWindow) {
  auto window = NewWindow();
  capture.last->devices.clear();
  window->ButtonConnection->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgNoWebCamera);
  EXPECT_FALSE(window->isVisible());
}

// The dialog lists the cameras and the chosen one's formats; connecting
// shows the device and enables the still; the button disconnects again.
TEST_F(WebCameraTest, DeviceDialogListsCamerasAndFormatsAndConnects) {
  auto window = NewWindow();
  EXPECT_EQ(window->windowTitle(), "Управление веб-камерой");
  EXPECT_EQ(window->LabelCameraName->text(), "Камера не подключена");
  EXPECT_EQ(window->ButtonConnection->text(), "Подключить камеру");
  EXPECT_FALSE(window->ButtonTake->isEnabled());
  EXPECT_TRUE(window->ImageCamera->isVisible());

  InDeviceDialog(*window, [&](TFormWebConnect& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Подключение...");
    EXPECT_EQ(Items(dialog.ComboBoxDevice), QStringList({"USB Camera", "Integrated Webcam"}));
    EXPECT_EQ(dialog.ComboBoxDevice->currentIndex(), 0);  // nothing remembered: the first
    EXPECT_EQ(Items(dialog.ComboBoxFormats), QStringList({"YUYV 640x480", "Jpeg 1280x720"}));
    EXPECT_EQ(dialog.ComboBoxFormats->currentIndex(), 0);
    EXPECT_TRUE(dialog.ButtonSave->isEnabled());
    dialog.ComboBoxDevice->setCurrentIndex(1);
    EXPECT_EQ(Items(dialog.ComboBoxFormats), QStringList({"NV12 320x240", "YUYV 800x600", "Jpeg 1920x1080"}));
    dialog.ComboBoxFormats->setCurrentIndex(1);
  });
  FakeVideoCapture& fake = *capture.last;
  ASSERT_EQ(fake.connects.size(), 1u);
  EXPECT_EQ(fake.connects[0], std::make_pair(1, 1));
  EXPECT_EQ(window->LabelCameraName->text(), "Integrated Webcam");
  EXPECT_EQ(window->ButtonConnection->text(), "Отключить камеру");
  EXPECT_TRUE(window->ButtonTake->isEnabled());
  EXPECT_EQ(window->ButtonTake->text(), "Снимок");
  EXPECT_FALSE(window->ButtonSave->isEnabled());
  EXPECT_FALSE(window->ButtonSendPhoto->isEnabled());
  EXPECT_FALSE(window->ImageCamera->isVisible());
  EXPECT_EQ(ReadProductString(kLastCameraName), "Integrated Webcam");
  EXPECT_EQ(ReadProductString(kLastFormatName), "YUYV 800x600");

  window->ButtonConnection->click();  // disconnects, no dialog
  EXPECT_FALSE(fake.Connected());
  EXPECT_EQ(window->LabelCameraName->text(), "Камера не подключена");
  EXPECT_EQ(window->ButtonConnection->text(), "Подключить камеру");
  EXPECT_FALSE(window->ButtonTake->isEnabled());
  EXPECT_TRUE(window->ImageCamera->isVisible());

  // Cancelling connects nothing; the choice is still written.
  InDeviceDialog(
      *window,
      [](TFormWebConnect& dialog) {
        EXPECT_EQ(dialog.ComboBoxDevice->currentIndex(), 1);  // remembered within the window
        EXPECT_EQ(dialog.ComboBoxFormats->currentText(), "YUYV 800x600");
        dialog.ComboBoxDevice->setCurrentIndex(0);
        EXPECT_EQ(dialog.ComboBoxFormats->currentText(), "YUYV 640x480");  // not that camera's: the first
      },
      false);
  EXPECT_FALSE(fake.Connected());
  EXPECT_EQ(fake.connects.size(), 1u);
  EXPECT_EQ(ReadProductString(kLastCameraName), "USB Camera");

  // A new window remembers nothing of the last one.
  window.reset();
  window = NewWindow();
  InDeviceDialog(
      *window, [](TFormWebConnect& dialog) { EXPECT_EQ(dialog.ComboBoxDevice->currentIndex(), 0); }, false);
}

// The hidden source panel follows the device the dialog shows: its inputs
// with the current one selected, the signal, the tuner's channel; a device
// without inputs leaves it empty. Edit4 picks among devices of one name.
TEST_F(WebCameraTest, HiddenSourcePanelListsTheDevicesInputsAndTunes) {
  v4l2.devices = {
      {.card = "USB Camera",
       .inputs = {{"Television", true}, {"Composite", false, V4L2_IN_ST_NO_SIGNAL}},
       .current = 1,
       .signal = 0xFFFF},
      {.card = "Integrated Webcam"},
  };
  FakeV4l2::Device& card = v4l2.devices[0];
  auto window = NewWindow();
  EXPECT_TRUE(window->PanelHideRight->isHidden());
  EXPECT_EQ(window->Edit4->text(), "0");
  InDeviceDialog(
      *window,
      [&](TFormWebConnect& dialog) {
        EXPECT_EQ(Items(window->ComboBox2), QStringList({"Television", "Composite"}));
        EXPECT_EQ(window->ComboBox2->currentIndex(), 1);
        EXPECT_EQ(window->Label10->text(), "No Signal");
        EXPECT_EQ(window->Label10->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(window->LabelCameraName->text(), "Камера не подключена") << "disconnected again";
        EXPECT_EQ(v4l2.open, 0);

        window->ComboBox2->setCurrentIndex(0);
        EXPECT_EQ(card.current, 0);
        EXPECT_EQ(window->Label10->text(), "Signal");
        EXPECT_EQ(window->Label10->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x00));
        window->Edit3->setText("21");
        EXPECT_EQ(card.frequency, 7540000u);
        window->UpDown1->setValue(1);
        EXPECT_EQ(window->Edit3->text(), "1");
        EXPECT_EQ(card.frequency, 796000u);
        card.frequency.reset();
        window->Edit3->setText("канал");  // channel 0: nothing to tune
        EXPECT_FALSE(card.frequency.has_value());

        dialog.ComboBoxDevice->setCurrentIndex(1);
        EXPECT_EQ(window->ComboBox2->count(), 0);
        EXPECT_EQ(window->Label10->text(), "");
        window->Edit4->setText("1");  // a second "USB Camera" is not there
        dialog.ComboBoxDevice->setCurrentIndex(0);
        EXPECT_EQ(window->ComboBox2->count(), 0);
        EXPECT_EQ(window->Label10->text(), "");
        window->Edit4->setText("один");  // not a number: the first
        dialog.ComboBoxDevice->setCurrentIndex(1);
        dialog.ComboBoxDevice->setCurrentIndex(0);
        EXPECT_EQ(window->ComboBox2->count(), 2);
      },
      false);
  EXPECT_TRUE(window->PanelHideRight->isHidden());
  EXPECT_EQ(v4l2.open, 0);
}

// A device busy with another program refuses to switch its input: the list
// goes back to the input it holds, with that input's signal, and the user is
// told; once free, the same choice switches it.
TEST_F(WebCameraTest, ARefusedInputSwitchKeepsTheHeldInputAndSaysSo) {
  v4l2.devices = {{.card = "USB Camera",
                   .inputs = {{"Television", true}, {"Composite", false, V4L2_IN_ST_NO_SIGNAL}},
                   .current = 1,
                   .signal = 0xFFFF,
                   .busy = true}};
  FakeV4l2::Device& card = v4l2.devices[0];
  auto window = NewWindow();
  InDeviceDialog(
      *window,
      [&](TFormWebConnect&) {
        ASSERT_EQ(window->ComboBox2->currentIndex(), 1);
        window->ComboBox2->setCurrentIndex(0);
        EXPECT_EQ(card.current, 1);
        EXPECT_EQ(window->ComboBox2->currentIndex(), 1);
        EXPECT_EQ(window->Label10->text(), "No Signal");
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text,
                  "Не удалось переключить видеоустройство на вход \"Television\": возможно, оно занято другой "
                  "программой.\nУстройство осталось на входе \"Composite\".");
        EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Warning);
        EXPECT_EQ(v4l2.open, 0);

        card.busy = false;
        window->ComboBox2->setCurrentIndex(0);
        EXPECT_EQ(card.current, 0);
        EXPECT_EQ(window->Label10->text(), "Signal");
        EXPECT_EQ(prompts.messages.size(), 1u);
      },
      false);
}

// A camera without formats leaves nothing to connect.
TEST_F(WebCameraTest, CameraWithoutFormatsCannotBeConnected) {
  ScopedFakeVideoCapture bare([](FakeVideoCapture& c) { c.devices = {{"Bare", {}}}; });
  auto window = NewWindow();
  InDeviceDialog(
      *window,
      [](TFormWebConnect& dialog) {
        EXPECT_EQ(dialog.ComboBoxFormats->count(), 0);
        EXPECT_FALSE(dialog.ButtonSave->isEnabled());
      },
      false);
  EXPECT_TRUE(bare.last->connects.empty());
}

// Three presses: a still, the live picture again, a new still.
TEST_F(WebCameraTest, TakePressesAlternateBetweenStillAndLivePicture) {
  auto window = ConnectedWindow();
  window->ButtonTake->click();
  ASSERT_TRUE(window->StillShown());
  const QImage first = window->ImageEnPreview->Picture();
  EXPECT_EQ(first.size(), QSize(640, 480));
  EXPECT_EQ(window->ButtonTake->text(), "Переснять");
  EXPECT_TRUE(window->ButtonSave->isEnabled());
  EXPECT_TRUE(window->ButtonSendPhoto->isEnabled());

  window->ButtonTake->click();
  EXPECT_FALSE(window->StillShown());
  EXPECT_EQ(window->ButtonTake->text(), "Снимок");
  EXPECT_FALSE(window->ButtonSave->isEnabled());
  EXPECT_FALSE(window->ButtonSendPhoto->isEnabled());

  window->ButtonTake->click();
  ASSERT_TRUE(window->StillShown());
  EXPECT_NE(window->ImageEnPreview->Picture(), first);  // a later frame
  EXPECT_TRUE(prompts.messages.empty());
}

// "Сохранить" proposes "WebCamera" in the main window's picture types and
// writes the still there; "Открыть" then opens that very file.
TEST_F(WebCameraTest, SavedStillIsTheFileThatOpens) {
  auto window = ConnectedWindow();
  window->ButtonTake->click();
  const QString saved = TempPath("x.png");
  prompts.fileAnswers.push_back({true, {saved}, QString()});
  window->ButtonSaveClick();
  ASSERT_EQ(prompts.choosers.size(), 1u);
  const FileRequest& request = prompts.choosers[0].request;
  EXPECT_EQ(prompts.choosers[0].kind, FakePrompts::ChooserKind::Save);
  EXPECT_EQ(request.fileName, "WebCamera");
  EXPECT_EQ(request.filter, SaveImageDialogRequest(0).filter);
  const QImage written(saved);
  EXPECT_EQ(written.size(), QSize(640, 480));
  EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), window->ImageEnPreview->Picture());
  EXPECT_EQ(window->LastSaveFile, saved);
  EXPECT_TRUE(Journal(LogKind::WebCameraPhoto).empty());

  window->ButtonSendPhotoClick();
  ASSERT_EQ(host.opened, std::vector<QString>{saved});
  EXPECT_EQ(Project().SrcFile(), saved);
  EXPECT_EQ(window->result(), int(MsgResult::OK));
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(Journal(LogKind::WebCameraPhoto).size(), 1u);
  EXPECT_EQ(Journal(LogKind::WebCameraPhoto)[0].Msg, "Получена фотография из окна управления веб-камерами");
  EXPECT_TRUE(QDir(Ctx().AppDirectory() + "Web").isEmpty());
}

// A name typed without extension takes the chosen type's; a new still forgets
// the saved file.
TEST_F(WebCameraTest, SaveAddsTheChosenTypesExtensionAndANewStillForgetsTheFile) {
  auto window = ConnectedWindow();
  window->ButtonTake->click();
  const QString bmp = SaveImageDialogRequest(3).selectedFilter;
  prompts.fileAnswers.push_back({true, {TempPath("still")}, bmp});
  window->ButtonSaveClick();
  EXPECT_EQ(window->LastSaveFile, TempPath("still.bmp"));
  EXPECT_EQ(QImage(TempPath("still.bmp")).size(), QSize(640, 480));
  window->ButtonTake->click();
  EXPECT_TRUE(window->LastSaveFile.isEmpty());

  prompts.fileAnswers.push_back({false, {}, QString()});
  window->ButtonTake->click();
  window->ButtonSaveClick();
  EXPECT_TRUE(window->LastSaveFile.isEmpty());
}

// Without a save the still goes to "Web/" under the day's date, unique; only
// a loaded photo closes the window.
TEST_F(WebCameraTest, UnsavedStillOpensFromTheDatedFileInWeb) {
  ScopedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
  const QString web = Ctx().AppDirectory() + "Web/";
  auto window = ConnectedWindow();
  window->ButtonTake->click();
  window->ButtonSendPhotoClick();
  ASSERT_EQ(host.opened, std::vector<QString>{web + "15.03.2024.jpg"});
  EXPECT_EQ(QImage(web + "15.03.2024.jpg").size(), QSize(640, 480));
  EXPECT_EQ(Project().SrcFile(), web + "15.03.2024.jpg");
  EXPECT_EQ(window->result(), int(MsgResult::OK));

  // The second still of the day; the photo road keeps the current photo.
  host.answer = OpenFileResult::Cancelled;
  window = ConnectedWindow();
  window->ButtonTake->click();
  window->ButtonSendPhotoClick();
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.opened[1], web + "15.03.2024_0.jpg");
  EXPECT_TRUE(QFile::exists(web + "15.03.2024_0.jpg"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Journal(LogKind::WebCameraPhoto).size(), 2u);
}

// A write that fails says why under the fixed text; nothing is opened and the
// journal keeps no photo that is not there.
TEST_F(WebCameraTest, FailedWritesAreReportedAndOpenNothing) {
  auto window = ConnectedWindow();
  window->ButtonTake->click();
  prompts.fileAnswers.push_back({true, {TempPath("missing/x.png")}, QString()});
  window->ButtonSaveClick();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, WriteFailureText(WriteFailure::Unavailable, TempPath("missing/x.png")));
  EXPECT_TRUE(window->LastSaveFile.isEmpty());

  // "Web/" cannot be made under a regular file.
  QFile blocker(TempPath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  host.folder = TempPath("blocker") + "/Web/";
  window->ButtonSendPhotoClick();
  ASSERT_EQ(prompts.messages.size(), 2u);
  const QString still = Clock::Current().Now().date().toString("dd.MM.yyyy") + ".jpg";
  EXPECT_EQ(prompts.messages[1].text, WriteFailureText(WriteFailure::Unavailable, TempPath("blocker/Web/") + still));
  EXPECT_TRUE(host.opened.empty());
  EXPECT_TRUE(Journal(LogKind::WebCameraPhoto).empty());
  EXPECT_TRUE(window->isVisible());

  const SaveFailure unknownType = WriteWebStill(window->ImageEnPreview->Picture(), TempPath("x.xyz"));
  EXPECT_EQ(unknownType.kind, WriteFailure::Other);
  EXPECT_TRUE(unknownType.detail.startsWith("EInvalidGraphic: ")) << "the detail for the log";
  EXPECT_FALSE(QFile::exists(TempPath("x.xyz")));
  // Every type the main window's save writes, not only Qt's own.
  EXPECT_EQ(WriteWebStill(window->ImageEnPreview->Picture(), TempPath("x.gif")).kind, WriteFailure::None);
  EXPECT_TRUE(QFile::exists(TempPath("x.gif")));
}

// A camera that refuses to connect, one unplugged while connected and one
// giving empty frames: a message each, the window stays usable.
TEST_F(WebCameraTest, CaptureFailuresGiveMessagesAndLeaveTheWindowUsable) {
  ScopedFakeVideoCapture refusing([](FakeVideoCapture& c) { c.connectError = "Device busy"; });
  auto window = NewWindow();
  InDeviceDialog(*window, {});
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgWebCameraFailed + "\nDevice busy");
  EXPECT_FALSE(window->ButtonConnect->isChecked());
  EXPECT_EQ(window->ButtonConnection->text(), "Подключить камеру");
  EXPECT_FALSE(window->ButtonTake->isEnabled());

  refusing.last->connectError.clear();
  InDeviceDialog(*window, {});
  ASSERT_TRUE(window->ButtonTake->isEnabled());
  refusing.last->Fail("The video input was disconnected");
  Settle();
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[1].text, kMsgWebCameraFailed + "\nThe video input was disconnected");
  EXPECT_EQ(window->LabelCameraName->text(), "Камера не подключена");
  EXPECT_EQ(window->ButtonConnection->text(), "Подключить камеру");
  EXPECT_FALSE(window->ButtonTake->isEnabled());

  InDeviceDialog(*window, {});
  refusing.last->nullFrames = true;
  window->ButtonTake->click();
  ASSERT_EQ(prompts.messages.size(), 3u);
  EXPECT_EQ(prompts.messages[2].text, kMsgWebCameraNoFrame);
  EXPECT_FALSE(window->StillShown());
  EXPECT_FALSE(window->ButtonSave->isEnabled());
}

// The whole road from the menu: connect, take, open; the window's size is
// kept for the next time.
TEST_F(WebCameraTest, MenuCommandRunsTheWindowModallyAndKeepsItsSize) {
  ScopedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
  bool ran = false;
  OnModal<TFormWebCamera>([&](TFormWebCamera& window) {
    ran = true;
    window.resize(700, 450);
    InDeviceDialog(window, {});
    window.ButtonTake->click();
    window.ButtonSendPhoto->click();
  });
  form->ItemWebCameraClick();
  ASSERT_TRUE(ran);
  EXPECT_EQ(Project().SrcFile(), Ctx().AppDirectory() + "Web/15.03.2024.jpg");
  EXPECT_EQ(Journal(LogKind::WebCamera).size(), 1u);
  EXPECT_EQ(Journal(LogKind::WebCameraPhoto).size(), 1u);
  auto again = NewWindow();
  EXPECT_EQ(again->size(), QSize(700, 450));
}

// Qt Multimedia itself: the build machine has no camera, so the command
// reports that and nothing breaks.
TEST_F(WebCameraTest, QtMultimediaWithoutCameraReportsIt) {
  const VideoCaptureMaker fake = InstallVideoCaptureMaker({});
  std::unique_ptr<VideoCapture> real = MakeVideoCapture();
  const bool none = real->VideoInputs().isEmpty();
  real.reset();
  if (!none) {
    InstallVideoCaptureMaker(fake);
    GTEST_SKIP() << "a camera is attached";
  }
  form->ItemWebCameraClick();
  InstallVideoCaptureMaker(fake);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgNoWebCamera);
  EXPECT_EQ(Journal(LogKind::WebCamera).size(), 1u);
}

TEST_F(WebCameraTest, TheWindowAndItsDeviceDialogFitASmallScreen) {
  auto window = NewWindow();
  EXPECT_EQ(SmallScreenFaults(*window), "");
  TFormWebConnect devices;
  EXPECT_EQ(SmallScreenFaults(devices), "");
}

}  // namespace
}  // namespace idsnap::test
