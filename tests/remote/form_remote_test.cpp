// The camera program's window over the simulated camera: connecting, camera
// events, the shutter buttons, shooting into the browser and sending.
#include "remote/ui/form_remote.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "fakes.h"
#include "foundation/exit_writes.h"
#include "foundation/settings_store.h"
#include "foundation/ui/skin_manager.h"
#include "remote/cd_camera.h"
#include "remote/remote_log.h"
#include "remote/remote_params_model.h"
#include "remote/remote_settings.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/sdk/sim/sim_picture.h"
#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_select_camera.h"
#include "remote/ui/form_view_finder.h"
#include "remote/ui/form_view_finder_eos.h"
#include "remote/ui/live_view_picture.h"
#include "remote/ui/message_box_presenter.h"
#include "remote/ui/remote_image_browser.h"
#include "short_writes.h"
#include "sim_fixture.h"
#include "small_screen.h"

namespace remote {
namespace {

using RE = RemoteEventCallbackType;

constexpr uint32_t kPropIso = 0x402;

// Runs the event loop until `done` holds or `ms` have passed; whether it held.
template <typename Pred>
bool WaitFor(Pred done, int ms) {
  // Polls in 20 ms steps with QTest::qWait, which keeps serving timers and queued signals between
  // checks, so a 60000 ms limit is paid in full only when the condition never holds.
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QTest::qWait(20);
  // The predicate is evaluated once more after the loop, so a condition that becomes true just as
  // the time runs out still counts as met.
  return done();
}

// Answers `dialog` from its own loop once it is on screen. A set delay could
// run out before that, in the wait window's loop, and leave the dialog open.
void AnswerWhenShown(QDialog* dialog, std::function<void()> answer) {
  // The poll timer is a child of the dialog, so it goes away with the dialog even when the dialog
  // is never shown. Polling every 10 ms means the answer comes from inside the dialog's own loop,
  // whenever it starts.
  auto* poll = new QTimer(dialog);
  QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, answer = std::move(answer)] {
    // Ticks before the dialog is on screen do nothing, which is what makes the wait independent of
    // how long the wait window takes to open it.
    if (!dialog->isVisible()) return;
    // The timer is stopped and its deletion queued before `answer` runs, so the answer runs once
    // even if it closes the dialog or spins the event loop.
    poll->stop();
    poll->deleteLater();
    answer();
  });
  poll->start(10);
}

// The shipped EOS camera with every property it offers, renamed and with
// small pictures; one camera per name.
QByteArray Scenario(const QStringList& names, int battery = 80) {
  // IDSNAP_SOURCE_DIR is pasted in front of the relative path as a string literal; only the first
  // camera of the shipped file is used as the template.
  QFile shipped(QStringLiteral(IDSNAP_SOURCE_DIR "/data/remote/eos-5d.json"));
  // EXPECT, not ASSERT: gtest's fatal assertions return from the function and so need a void
  // return type, while this one returns the scenario bytes.
  EXPECT_TRUE(shipped.open(QIODevice::ReadOnly));
  QJsonObject camera = QJsonDocument::fromJson(shipped.readAll()).object().value("cameras").toArray().at(0).toObject();
  // The battery level and both sizes override the shipped values; the tests read the battery back
  // through the charger bar and the picture size through the downloaded files.
  camera["battery"] = battery;
  camera["pictureSize"] = QJsonArray{640, 400};
  camera["frameSize"] = QJsonArray{320, 200};
  QJsonArray cameras;
  // The same object is renamed and appended once per name, so the cameras differ only in name; an
  // empty list gives a scenario with no cameras at all.
  for (const QString& name : names) {
    camera["name"] = name;
    cameras.append(camera);
  }
  // The result is the JSON text that `Open` hands to the simulator control's `Reset`.
  return QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson();
}

// Each test gets its own temp program, data, config and tmp folders, the three backend files
// installed there, the EDS backend loaded and a fresh simulator control. The recorder members
// below replace prompts, desktop opening, process launching and the clock for the whole life of
// the window.
class FormRemoteTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Switched on first, before any backend file is installed or loaded below.
    test::UseSimulatedBackends();
    // The program folder sits under the temp dir; the help and skins tests expect `program/Help`
    // and `program/Skins` beside it.
    program_ = TempPath(QStringLiteral("program/Remote"));
    ASSERT_TRUE(QDir().mkpath(program_));
    // The override lives until TearDown resets it, which happens before the base class removes the
    // temp dir.
    paths_ =
        std::make_unique<idsnap::PathsOverride>(program_, TempPath(QStringLiteral("appdata")),
                                                TempPath(QStringLiteral("config")), TempPath(QStringLiteral("tmp")));
    // All three backend kinds are installed so the CD and PR tests only need to load theirs; a
    // failed ASSERT here stops the test before its body runs.
    for (auto kind : {sdk::SdkKind::CD, sdk::SdkKind::PR, sdk::SdkKind::EDS})
      ASSERT_TRUE(test::InstallBackend(test::BuiltBackendDir(), sdk::BackendFileName(kind)));
    // Only the EDS backend is loaded here; the PowerShot tests call LoadCDSDK or LoadPRSDK
    // themselves.
    LoadEDSDK();
    control_ = std::make_unique<test::SimControl>(sdk::SdkKind::EDS);
    // TShutterlink has state that outlives a window, so it is reset at both ends of every test to
    // keep one test's leftovers out of the next.
    TShutterlink::ResetForTests();
    // The photo folder is not created here; `Open` writes its path into the window's photo folder
    // field.
    photos_ = TempPath(QStringLiteral("photos"));
  }
  void TearDown() override {
    // Boxes are closed while the window still exists, because CloseBoxes finds them through the
    // window's presenter and returns at once without a window.
    CloseBoxes();
    // Teardown runs in the reverse order of SetUp: the window first, then the shared shutter
    // state, the simulator scenario, the loaders and the path override.
    form.reset();
    TShutterlink::ResetForTests();
    control_->Reset(nullptr);
    control_.reset();
    sdk::ResetLoadersForTests();
    paths_.reset();
    TempDirTest::TearDown();
  }
  void Open(const QByteArray& scenario, const QStringList& arguments = {}) {
    // `Reset` returns 0 when the simulator accepts the scenario. Not threaded, so the tests can
    // check the window right after each click; only the pulled-cable test switches threading back
    // on to deliver the shutdown from the camera's thread.
    ASSERT_EQ(control_->Reset(scenario.constData()), 0u);
    control_->SetThreaded(false);
    // `arguments` is the window's command line; the startup test passes an editor path and a
    // numeric token this way.
    form = std::make_unique<TFormRemote>(arguments);
    form->show();
    // Set after construction, so it overrides whatever photo folder the stored settings held.
    form->EditPCDirectory->setText(photos_);
    QApplication::processEvents();
  }
  // Clicks "Подключить камеру": the wait window runs the connection.
  void Connect() {
    QTest::mouseClick(form->ButtonConnection, Qt::LeftButton);
    QApplication::processEvents();
  }
  void Pump() {
    while (form->Shutterlink.NotifyQueueCount() > 0) form->Shutterlink.ProcessNotifyQueue();
  }
  // One shot downloaded and listed.
  void Shoot() {
    // The click queues the camera's notifications and Pump delivers them; the two timer slots are
    // then called directly, so the download and the listing happen without waiting for either
    // timer.
    QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
    Pump();
    form->TimerReceivePicturesTimer();
    form->TimerFileListTimer();
  }
  void CloseBoxes() {
    if (!form) return;
    // processEvents lets each close take effect before the presenter is asked for its open box
    // again.
    while (QMessageBox* box = form->Presenter().OpenBox()) {
      box->close();
      QApplication::processEvents();
    }
  }
  QStringList ErrorBoxes() const {
    QStringList texts;
    // Reads the prompts recorder's log, so error messages are counted whether or not a box ever
    // appeared on screen.
    for (const auto& m : prompts_.messages)
      if (m.flags.icon == idsnap::MsgIcon::Error) texts << m.text;
    return texts;
  }

  // These members are built before SetUp and destroyed after TearDown, so the recorders stay in
  // place until the window has gone.
  idsnap::test::ScopedPrompts prompts_;
  idsnap::test::ScopedDesktop desktop_;
  idsnap::test::ScopedProcessLauncher launcher_;
  // A fixed clock makes the photo file names predictable: the shooting tests expect a name built
  // from this clock's reading.
  idsnap::test::ScopedClock clock_{QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))};
  QString program_, photos_;
  std::unique_ptr<idsnap::PathsOverride> paths_;
  std::unique_ptr<test::SimControl> control_;
  std::unique_ptr<TFormRemote> form;
};

// Settings saved before `Open` must show up in the new window, and the page that is current when
// the window is destroyed must be written back.
TEST_F(FormRemoteTest, StartsFromItsStoredValuesAndTheCallersCommandLine) {
  idsnap::SettingsStore& store = idsnap::SettingsStore::Instance();
  RemoteSettings stored;
  stored.EditPCDirectory = TempPath(QStringLiteral("stored"));
  stored.EditEditor = QStringLiteral("/usr/bin/gimp");
  stored.PageSettings = 1;
  stored.ComboBoxTransferMode = 1;
  stored.CheckBoxDebug = true;
  ASSERT_TRUE(SaveRemoteSettings(store, stored));
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  // The stored page index 1 must make the settings page the current one.
  EXPECT_EQ(form->PageControlMain->currentWidget(), form->PageSettings);
  EXPECT_EQ(form->EditEditor->text(), QStringLiteral("/usr/bin/gimp"));
  EXPECT_TRUE(form->EditEditor->isEnabled());
  // With no token on the command line, FNDHandle stays 0.
  EXPECT_EQ(form->FNDHandle, 0);
  EXPECT_EQ(form->ComboBoxTransferMode->currentIndex(), 1);
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Подключить камеру"));
  EXPECT_EQ(form->LabelCameraName->text(), QStringLiteral("Камера не подключена"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Tetherio"));
  EXPECT_TRUE(form->LabelVersion->text().startsWith(QStringLiteral("Remote version ")));
  EXPECT_TRUE(form->LabelVersion->text().contains(QStringLiteral(" Сборка:")));
  // Debug stored on: the start is logged with the system's version.
  QFile log(RemoteDataFolder() + QStringLiteral("log.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral(":Remote template version ") + form->GetVersionText() +
                            QStringLiteral(" started\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("Kernel: ") + QSysInfo::kernelType()));

  // Values written back at the end, the page included.
  form->PageControlMain->setCurrentIndex(0);
  // Destroying the window writes its values back; page 0, chosen just before, must be what is
  // stored now.
  form.reset();
  EXPECT_EQ(LoadRemoteSettings(store).PageSettings, 0);

  // Started by the editor: its path, disabled, and its token.
  const QString editor = QCoreApplication::applicationFilePath();
  // A second window built without `Open`: the first argument is read as the editor path and the
  // second is parsed into FNDHandle.
  form = std::make_unique<TFormRemote>(QStringList{editor, QStringLiteral("12345")});
  EXPECT_EQ(form->EditEditor->text(), editor);
  EXPECT_FALSE(form->EditEditor->isEnabled());
  EXPECT_EQ(form->FNDHandle, 12345);
}

TEST_F(FormRemoteTest, ConnectsToTheSimulatedCameraAndDisconnects) {
  // The battery is set to 49; the test expects the charger bar to show 2 for it.
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}, 49));
  EXPECT_FALSE(form->ButtonSetTime->isEnabled());
  EXPECT_FALSE(form->ButtonLiveView->isEnabled());
  Connect();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(form->StatusText(), QStringLiteral("Камера подключена"));
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Отключить камеру"));
  EXPECT_EQ(form->LabelCameraName->text(), QStringLiteral("Canon EOS 5D Mark II"));
  EXPECT_EQ(form->ProgressBarCharger->value(), 2) << "battery weak";
  // The body ID and owner name come unchanged from the shipped camera file, since Scenario leaves
  // those fields alone.
  EXPECT_EQ(form->LabelBodyIDValue->text(), QStringLiteral("0420301234"));
  EXPECT_EQ(form->EditOwnerName->text(), QStringLiteral("Studio"));
  EXPECT_TRUE(form->ButtonTakePic->isEnabled());
  EXPECT_TRUE(form->ItemTakePic->isEnabled());
  // isVisibleTo is used because it reports whether the button would show with the window,
  // whichever page is current.
  EXPECT_TRUE(form->ButtonTakePicNoAF->isVisibleTo(form.get()));
  EXPECT_FALSE(form->ComboBoxTransferMode->isEnabled());
  EXPECT_FALSE(form->CheckBoxProbeRemoteParameters->isEnabled());
  EXPECT_FALSE(form->PanelSettings->isHidden());
  EXPECT_TRUE(form->PanelSettingsHide->isHidden());
  EXPECT_TRUE(form->ButtonLiveView->isEnabled()) << "the EOS viewfinder button is enabled and visible";
  EXPECT_TRUE(form->Session().mReleaseProcessActive);
  EXPECT_TRUE(form->mConnToCamera);

  // A second click on the same button disconnects.
  Connect();
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Подключить камеру"));
  EXPECT_EQ(form->StatusText(), QStringLiteral("Камера отключена"));
  EXPECT_EQ(form->LabelCameraName->text(), QStringLiteral("Камера не подключена"));
  EXPECT_EQ(form->ProgressBarCharger->value(), 0);
  EXPECT_FALSE(form->ButtonTakePic->isEnabled());
  EXPECT_TRUE(form->PanelSettings->isHidden());
  EXPECT_FALSE(form->PanelSettingsHide->isHidden());
  EXPECT_TRUE(form->ComboBoxTransferMode->isEnabled());
  EXPECT_FALSE(form->mConnToCamera);
  // The enumeration flag is cleared as well, so the next connect enumerates the cameras again.
  EXPECT_FALSE(form->mCamerasEnumerated);
}

// A desktop that adds keyboard accelerators rewrites button captions; what a
// click on the connection button does must not hang on its caption.
TEST_F(FormRemoteTest, TheConnectionButtonsCaptionDoesNotDecideWhatAClickDoes) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  // The '&' is added the way an accelerator-adding desktop would; the click must still connect.
  form->ButtonConnection->setText(QStringLiteral("&Подключить камеру"));
  Connect();
  ASSERT_TRUE(form->mConnToCamera) << ErrorBoxes().join('\n').toStdString();
  // The same goes for the disconnect caption; afterwards the window writes its plain caption back.
  form->ButtonConnection->setText(QStringLiteral("Отключить &камеру"));
  Connect();
  EXPECT_FALSE(form->mConnToCamera);
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Подключить камеру"));
}

TEST_F(FormRemoteTest, ClosingWhileConnectedEndsReleaseAndTheEnumeration) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  ASSERT_TRUE(form->Session().mCameraIsActive);
  // A half press leaves the shutter held, which enables the Off button; closing must end that
  // release and the enumeration without raising an error.
  form->ButtonShutterHalfPressed->click();
  ASSERT_TRUE(form->ButtonShutterOff->isEnabled());
  form->close();
  EXPECT_FALSE(form->Session().mCameraIsActive);
  EXPECT_FALSE(form->mConnToCamera);
  EXPECT_FALSE(form->mCamerasEnumerated);
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
}

// The settings folder's disk refuses as the program closes (no byte free, or
// read-only): the changed photo folder is told lost with the cause while the
// window is still up; trying again once the disk takes writes keeps it.
TEST_F(FormRemoteTest, SettingsTheDiskRefusesAtTheCloseAreToldWhileTheWindowIsUp) {
  // Every refusal kind is tried twice: once leaving at the question and once trying again after
  // the disk has been made writable.
  for (const auto& [how, failure] : idsnap::test::kDiskRefusals) {
    for (const bool retry : {false, true}) {
      SCOPED_TRACE(idsnap::test::Describe(how) + (retry ? ", tried again" : ", left"));
      const QString config = TempPath(QStringLiteral("config"));
      // A tiny filesystem is placed at the config folder; where one cannot be made, the test is
      // skipped with the reason.
      idsnap::test::SmallTmpfs disk(config, 256);
      if (!disk.ok()) GTEST_SKIP() << disk.why();
      Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
      const QString changed = TempPath(QStringLiteral("changed photos/"));
      form->EditPCDirectory->setText(changed);
      // From here on the config disk refuses writes in the way `how` describes.
      auto refusing = std::make_unique<idsnap::test::RefusingDisk>(disk, config, how);
      ASSERT_TRUE(refusing->ok());
      prompts_.confirms.clear();
      bool upWhenAsked = false;
      // Records whether the window is still up when asked. When retrying, it lifts the refusal and
      // queues a Yes for the first question only, so the second save attempt succeeds and no
      // further question follows.
      prompts_.onConfirm = [&](const idsnap::ConfirmRequest&) {
        upWhenAsked = form->isVisible();
        if (!retry || prompts_.confirms.size() > 1) return;  // left: "Выйти"
        refusing.reset();
        prompts_.confirmAnswers.push_back(idsnap::MsgResult::Yes);
      };
      form->close();
      // Exactly one question in both branches: leaving ends at that question, and retrying
      // succeeds on the second attempt.
      ASSERT_EQ(prompts_.confirms.size(), 1u);
      EXPECT_TRUE(upWhenAsked);
      const QString question = prompts_.confirms[0].text;
      EXPECT_TRUE(question.contains(idsnap::kWhatSettings + ": " + idsnap::WriteFailureCause(failure)))
          << question.toStdString();
      // The message count is taken before the window is destroyed, to prove the window's
      // destruction tells nothing more.
      const size_t told = prompts_.messages.size();
      form.reset();
      prompts_.onConfirm = nullptr;
      EXPECT_EQ(prompts_.messages.size(), told) << "nothing told after the window has gone";
      // The refusal is lifted before rereading, so the reread sees what reached the disk.
      refusing.reset();
      idsnap::SettingsStore reread(config);
      // The changed folder must survive only when the user chose to try again.
      EXPECT_EQ(LoadRemoteSettings(reread).EditPCDirectory == changed, retry);
    }
  }
}

TEST_F(FormRemoteTest, TheEntryModelHasNoShotWithoutAutofocus) {
  // A scenario whose single camera is the entry model, for which the window must hide the shot
  // without autofocus.
  Open(Scenario({QStringLiteral("Canon EOS 1000D")}));
  Connect();
  ASSERT_EQ(form->StatusText(), QStringLiteral("Камера подключена"));
  EXPECT_FALSE(form->ButtonTakePicNoAF->isVisibleTo(form.get()));
}

TEST_F(FormRemoteTest, TwoCamerasOfferTheChoiceAndCancellingConnectsNothing) {
  // Two cameras make the window ask which to use; the answer is given from the selection dialog's
  // own loop.
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II"), QStringLiteral("Canon EOS 40D")}));
  TFormSelectCamera* choice = form->FormSelectCamera();
  QStringList offered;
  AnswerWhenShown(choice, [&] {
    for (int i = 0; i < choice->ComboBoxCameras->count(); ++i) offered << choice->ComboBoxCameras->itemText(i);
    choice->reject();
  });
  Connect();
  EXPECT_EQ(offered, (QStringList{QStringLiteral("Canon EOS 5D Mark II"), QStringLiteral("Canon EOS 40D")}));
  // Cancelling the choice must produce exactly one error box and leave the window disconnected.
  ASSERT_EQ(ErrorBoxes().size(), 1);
  EXPECT_TRUE(ErrorBoxes()[0].contains(QStringLiteral("No camera is connected"))) << ErrorBoxes()[0].toStdString();
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Подключить камеру"));
  EXPECT_FALSE(form->mConnToCamera);

  // Choosing the second connects it.
  AnswerWhenShown(choice, [&] {
    choice->ComboBoxCameras->setCurrentIndex(1);
    choice->BitBtnOk->click();
  });
  Connect();
  // Still one: the successful second connect adds no error box to the one left from the cancel.
  EXPECT_EQ(ErrorBoxes().size(), 1) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(form->LabelCameraName->text(), QStringLiteral("Canon EOS 40D"));
}

TEST_F(FormRemoteTest, NoCameraFoundIsReported) {
  // A scenario with an empty camera list, so enumeration finds nothing.
  Open(QByteArray(R"({"cameras": []})"));
  Connect();
  // The box says what to check: cable, PTP mode, another program holding the camera, permissions.
  ASSERT_EQ(ErrorBoxes().size(), 1);
  const QString box = ErrorBoxes().first();
  EXPECT_TRUE(box.startsWith(QStringLiteral("Не удалось найти камеру для подключения.\n"))) << box.toStdString();
  for (const char* check : {"кабель", "PTP", "gvfs-gphoto2-volume-monitor", "udev", "plugdev"})
    EXPECT_TRUE(box.contains(QString::fromUtf8(check))) << check;
  EXPECT_EQ(form->StatusText(), QStringLiteral("Неудачное подключение к камере"));
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Подключить камеру"));
}

TEST_F(FormRemoteTest, InfoEventsAreOnlyLoggedWarningsQueueOneBoxAtATime) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  // An info event must open no box at all.
  form->ShutterlinkEvent({EventSeverityType::EventSeverityInfo, EventEnumType::EventDialChanged});
  QApplication::processEvents();
  EXPECT_EQ(form->Presenter().OpenBox(), nullptr);
  form->ShutterlinkEvent({EventSeverityType::EventSeverityWarning, EventEnumType::EventBatteryLevelWeak});
  // A warning followed by a closing event: the first gets a box and the second waits in the
  // message thread's queue.
  form->ShutterlinkEvent({EventSeverityType::EventSeverityClosing, EventEnumType::EventConnectionDisappeared});
  QApplication::processEvents();
  QMessageBox* box = form->Presenter().OpenBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QStringLiteral("Camera event-Battery level weak"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Camera warning event"));
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  // The box is not modal, so the window stays usable while it is open.
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(form->MessageThread().QueuedCount(), 1) << "the second waits";
  // The gap starts as the box closes: timed from before, it is no longer than measured.
  QElapsedTimer sinceClosed;
  sinceClosed.start();
  box->close();
  // Waits up to 60 s for the queued box to be both created and visible.
  ASSERT_TRUE(WaitFor([&] { return form->Presenter().OpenBox() && form->Presenter().OpenBox()->isVisible(); }, 60000));
  EXPECT_GE(sinceClosed.elapsed(), TMessageThread::kGapMs) << "the next waits a second after the last closed";
  EXPECT_EQ(form->Presenter().OpenBox()->windowTitle(), QStringLiteral("Camera shutdown event"));
}

TEST_F(FormRemoteTest, ShutterButtonsFollowTheirTable) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  // The five buttons in the order of the table's rows and columns.
  QPushButton* buttons[] = {form->ButtonShutterOff, form->ButtonShutterHalfPressed, form->ButtonShutterComplete,
                            form->ButtonShutterHalfPressedNonAF, form->ButtonShutterCompleteNonAF};
  // Row r lists which buttons are enabled after button r is clicked. For example, after a half
  // press (row 1) Off, Complete and Complete-without-AF are enabled, while both half presses are
  // disabled.
  const bool table[5][5] = {{false, true, true, true, true},
                            {true, false, true, false, true},
                            {true, false, false, false, false},
                            {true, false, true, false, true},
                            {true, false, false, false, false}};
  // Off needs a pressed button first, so the rows run from the last.
  for (int row = 4; row >= 0; --row) {
    // Enabled by hand first, so each row's click works whatever the previous row left disabled.
    buttons[row]->setEnabled(true);
    buttons[row]->click();
    for (int b = 0; b < 5; ++b) EXPECT_EQ(buttons[b]->isEnabled(), table[row][b]) << "row " << row << " button " << b;
  }
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
}

TEST_F(FormRemoteTest, AShotArrivesInTheBrowserAndIsPreviewed) {
  // A 320x240 screen at 96 dpi, so the preview must be scaled down to fit it.
  idsnap::test::ScopedScreenInfo screen(QSize(320, 240), 96);
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  // Turning debug on must tell the user where the log file will be.
  form->CheckBoxDebug->setChecked(true);  // the log opens
  ASSERT_FALSE(prompts_.messages.empty());
  EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Debug is enabled. The logfile (%1) will be created")
                                               .arg(RemoteDataFolder() + QStringLiteral("log.txt")));
  Connect();
  // Before any shot, the browser shows its empty label and Send is disabled.
  EXPECT_TRUE(form->LabelEmpty->isVisibleTo(form.get()));
  EXPECT_FALSE(form->ButtonSend->isEnabled());
  Shoot();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  // The expected name is built from the fixed clock's reading.
  const QString photo = photos_ + QStringLiteral("/261214090507.jpg");
  ASSERT_EQ(form->ImageBrowser->Count(), 1);
  EXPECT_EQ(form->ImageBrowser->FileName(0), photo);
  EXPECT_FALSE(form->LabelEmpty->isVisibleTo(form.get()));
  EXPECT_TRUE(form->ButtonTakePic->isEnabled()) << "enabled again after the shot";
  // A shot is listed in the browser but not previewed until the user selects it.
  EXPECT_TRUE(form->Image32->Empty());

  // The user clicks the thumbnail.
  QListWidget* view = form->ImageBrowser->View();
  // Clicks the centre of the first item, the way a user picks the thumbnail.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(0)).center());
  QApplication::processEvents();
  EXPECT_EQ(form->ImageBrowser->Selected(), 0);
  EXPECT_FALSE(form->Image32->Empty());
  // The preview is scaled to the 320-pixel-wide screen set above.
  EXPECT_LE(form->Image32->Picture().width(), 320) << "within the screen";
  EXPECT_FALSE(form->PanelEmpty->isVisibleTo(form.get()));
  EXPECT_TRUE(form->ButtonSend->isEnabled());
  EXPECT_TRUE(form->ItemSend->isEnabled());
  EXPECT_TRUE(form->ButtonDelete->isEnabled());

  // A name listed again is not shown twice.
  form->Session().TakePicFiles << photo;
  form->TimerFileListTimer();
  EXPECT_EQ(form->ImageBrowser->Count(), 1);

  QFile log(RemoteDataFolder() + QStringLiteral("log.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Takes a remote pic. Zoom = 0, maxZoom = ")));
  EXPECT_TRUE(text.contains(QStringLiteral("Remote capabaility DoSupportViewfinder = -1")));
  EXPECT_TRUE(text.contains(QStringLiteral("Shutterlink.Connect. Para1=CamModEOS, Para2=0")));

  // Deleting asks; Yes removes the file and the thumbnail.
  prompts_.messageAnswers = {idsnap::MsgResult::Yes};
  form->ButtonDelete->click();
  EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Удалить выбранную фотографию с компьютера?"));
  EXPECT_FALSE(QFile::exists(photo));
  EXPECT_EQ(form->ImageBrowser->Count(), 0);
  EXPECT_TRUE(form->Image32->Empty());
  EXPECT_FALSE(form->ButtonSend->isEnabled());
}

// The refusal names its cause, and the status no longer tells of the last
// shot: no shot is on its way.
TEST_F(FormRemoteTest, AnUnusablePhotoFolderStopsTheShot) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  // The receive timer is stopped so that the first shot stays pending and its status text stays
  // up.
  form->TimerReceivePictures.stop();
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  ASSERT_EQ(form->StatusText(), QStringLiteral("Получение снимка..."));
  // A plain file named "file" makes "file/photos" impossible to create.
  QFile blocker(TempPath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  const QString folder = TempPath(QStringLiteral("file/photos"));
  form->EditPCDirectory->setText(folder);
  // A second shot while the first is pending, now with a folder that cannot be made: it must be
  // refused and the status put back to the connected text.
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  EXPECT_EQ(ErrorBoxes().join('\n').toStdString(),
            (QStringLiteral("Папки для снимков «") + folder +
             QStringLiteral("» нет, и создать её не удалось. Проверьте, подключён ли диск "
                            "и верно ли указан путь, или выберите другую папку для "
                            "снимков, затем сделайте снимок."))
                .toStdString());
  EXPECT_EQ(form->StatusText().toStdString(), "Камера подключена");
  EXPECT_TRUE(form->ButtonTakePic->isEnabled());
}

// Without AF as with it: a picture that could not be saved is not taken.
TEST_F(FormRemoteTest, AnUnusablePhotoFolderStopsTheShotWithoutAutofocus) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  ASSERT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  QFile blocker(TempPath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  // A read-only folder is the second kind of unusable folder; each folder in the list is tried in
  // turn.
  const QString readOnly = TempPath(QStringLiteral("read-only"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther));
  QStringList folders{TempPath(QStringLiteral("file/photos"))};
  // A process running as root can write into the read-only folder anyway, so that case is only
  // tried for other users.
  if (::geteuid() != 0) folders << readOnly;  // root writes there all the same
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    // The simulator's call log is counted before the click; an unchanged count afterwards proves
    // no shutter command reached the camera.
    const qsizetype sent = control_->Log().filter(QStringLiteral("EdsSendCommand(")).size();
    const qsizetype told = ErrorBoxes().size();
    form->EditPCDirectory->setText(folder);
    form->ButtonTakePicNoAF->click();
    ASSERT_EQ(ErrorBoxes().size(), told + 1);
    EXPECT_TRUE(ErrorBoxes().last().startsWith(
        folder == readOnly ? QStringLiteral("В папку для снимков «") + folder + QStringLiteral("» нельзя записывать")
                           : QStringLiteral("Папки для снимков «") + folder + QStringLiteral("» нет")))
        << ErrorBoxes().last().toStdString();
    EXPECT_EQ(form->StatusText().toStdString(), "Камера подключена");
    EXPECT_EQ(control_->Log().filter(QStringLiteral("EdsSendCommand(")).size(), sent) << "no press, no release";
    EXPECT_TRUE(form->ButtonTakePicNoAF->isEnabled());
  }
  // Write permission is restored so the temp dir can be removed.
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A shot before any camera is connected says what to do.
TEST_F(FormRemoteTest, AShotWithoutACameraAsksToConnectOne) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  // Before connecting, the shot button is enabled, so a click is possible and must explain what to
  // do.
  ASSERT_TRUE(form->ButtonTakePic->isEnabled());
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  EXPECT_EQ(ErrorBoxes(), QStringList{QStringLiteral("Camera not in remote mode\n"
                                                     "Камера не подключена. Нажмите «Подключить камеру».")});
}

TEST_F(FormRemoteTest, APulledCableClosesTheSessionAndTheCameraConnectsAfresh) {
  const QByteArray scenario = Scenario({QStringLiteral("Canon EOS 5D Mark II")});
  Open(scenario);
  Connect();
  Shoot();
  ASSERT_EQ(form->ImageBrowser->Count(), 1);
  // The camera's settings are read once after connecting; the cable goes after that.
  ASSERT_TRUE(WaitFor([&] { return !form->TimerUpdateSettings.isActive(); }, 60000));
  control_->SetThreaded(true);  // the shutdown comes from the camera's thread
  // Camera 0 of the scenario is unplugged.
  control_->Disconnect(0);
  // The shutdown event arrives from the camera's thread, so the test polls until it has closed the
  // session.
  ASSERT_TRUE(WaitFor([&] { return !form->mConnToCamera; }, 60000)) << "the shutdown event closes the session";
  EXPECT_FALSE(form->mCamerasEnumerated);
  EXPECT_FALSE(form->Session().mReleaseProcessActive);
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Подключить камеру"));
  EXPECT_FALSE(form->ButtonTakePic->isEnabled());
  EXPECT_TRUE(form->ComboBoxTransferMode->isEnabled());
  // Gives any leftover queued events time to run; none of them may put a shooting text back in the
  // status.
  QTest::qWait(100);  // nothing left in the queue brings back a shooting text
  EXPECT_EQ(form->StatusText(), QStringLiteral("Камера отключена"));
  EXPECT_FALSE(form->ProgressBar->isVisible());

  // Plugged in again: connecting enumerates and opens a new session.
  ASSERT_EQ(control_->Reset(scenario.constData()), 0u);
  control_->SetThreaded(false);
  Connect();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Отключить камеру"));
  Shoot();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  // Two photos: the one taken before the cable was pulled is still listed next to the new one.
  EXPECT_EQ(form->ImageBrowser->Count(), 2);
}

TEST_F(FormRemoteTest, AFailedDownloadClosesTheSessionSoConnectingOpensANewOne) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  // The receive timer is stopped so the download happens only when the test calls the slot below.
  form->TimerReceivePictures.stop();
  QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  Pump();
  // Makes the simulator's download call fail with the given error code.
  control_->FailCall("EdsDownload", 1, 0xC1);
  // ExceptionMessage captures the message the slot throws; it must begin with the name of the
  // failing call.
  EXPECT_TRUE(
      test::ExceptionMessage([&] { form->TimerReceivePicturesTimer(); }).startsWith(QStringLiteral("EdsDownload")));
  EXPECT_FALSE(form->mConnToCamera);
  EXPECT_FALSE(form->mCamerasEnumerated);
  // The download's leftover notifications must be dropped together with the session.
  EXPECT_EQ(form->Shutterlink.NotifyQueueCount(), 0) << "the download's progress is dropped with the session";
  EXPECT_EQ(form->StatusText(), QStringLiteral("Камера отключена"));
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Подключить камеру"));

  // Opened sessions are counted before reconnecting, to prove the next connect opens a session of
  // its own.
  const qsizetype opened = control_->Log().filter(QStringLiteral("EdsOpenSession(")).size();
  // Camera 0 is plugged back in.
  control_->Reconnect(0);  // the lost connection also pulled the cable
  Connect();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(control_->Log().filter(QStringLiteral("EdsOpenSession(")).size(), opened + 1) << "a session of its own";
  EXPECT_EQ(form->ButtonConnection->text(), QStringLiteral("Отключить камеру"));
}

TEST_F(FormRemoteTest, ShootingWithoutAutofocusAppliesTheControlsFirst) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  // The window is made active, and the test checks that it is, before the shot without autofocus
  // is clicked.
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  ASSERT_EQ(QApplication::activeWindow(), form.get());
  // ISO 400 is chosen in the window; the test expects the camera property to read 0x58 after the
  // shot without autofocus, with no separate click to apply the settings.
  form->ComboBoxISO->setCurrentIndex(form->ComboBoxISO->findText(QStringLiteral("400")));
  form->ButtonTakePicNoAF->click();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(control_->GetProperty(0, kPropIso), 0x58u);
}

TEST_F(FormRemoteTest, ReleaseCompleteOfTwoFetchesOnTwoTicksAndReleaseAtTheCameraShoots) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  ASSERT_TRUE(form->Session().mReleaseProcessActive);
  QDir().mkpath(photos_);
  // The camera's own release: the window shoots 100 ms later.
  form->Session().ShutterlinkRemoteEvent(RE::RemoteEventCallbackCamReleaseOn, {});
  EXPECT_TRUE(form->TimerTakePicture.isActive());
  EXPECT_EQ(form->TimerTakePicture.interval(), 100);
  // The timer fires, the shot is downloaded and listed, and the timer is left stopped.
  ASSERT_TRUE(WaitFor([&] { return form->ImageBrowser->Count() == 1; }, 60000));
  EXPECT_FALSE(form->TimerTakePicture.isActive());

  // Two announced at once: one download per tick of the receive timer.
  form->TimerReceivePictures.stop();
  AdditionNotifyRemoteEventType two;
  two.NumOfEvents = 2;
  // Two shots are taken through Shutterlink directly, and then one release-complete event
  // announces both of them.
  form->Shutterlink.RemoteTakePicture();
  form->Shutterlink.RemoteTakePicture();
  form->Session().ShutterlinkRemoteEvent(RE::RemoteEventCallbackReleaseComplete, two);
  // Each tick downloads one picture: one file after the first tick and two after the second.
  form->TimerReceivePicturesTimer();
  EXPECT_EQ(form->Session().TakePicFiles.size(), 1);
  form->TimerReceivePicturesTimer();
  EXPECT_EQ(form->Session().TakePicFiles.size(), 2);
}

TEST_F(FormRemoteTest, SendingWithoutAnEditorAsksAndAFailedHandOverStaysOpen) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  Shoot();
  form->ImageBrowser->Select(0);
  // Selecting through the browser does not call the window's slot here, so the test calls it
  // directly, as the user's click would.
  form->ImageBrowserImageSelect(0);  // as the user's click does
  form->EditEditor->clear();
  // The question about the missing editor is answered No, so nothing is launched.
  prompts_.messageAnswers = {idsnap::MsgResult::No};
  form->ButtonSend->click();
  EXPECT_EQ(prompts_.messages.back().text,
            QStringLiteral("Необходимо указать путь к внешнему редактору, сделать это сейчас?"));
  EXPECT_TRUE(launcher_.started.empty());

  // An outside editor gets the photo as its one argument.
  form->EditEditor->setText(QCoreApplication::applicationFilePath());
  form->ButtonSend->click();
  ASSERT_EQ(launcher_.started.size(), 1u);
  EXPECT_EQ(launcher_.started[0].arguments, QStringList{form->ImageBrowser->FileName(0)});

  // A caller that does not answer: said so, the window stays.
  QTemporaryDir runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  form->FNDHandle = 4242;
  form->ButtonSend->click();
  // The variable is restored right after the click, so later tests see the environment as it was.
  qputenv("XDG_RUNTIME_DIR", oldRuntime);
  EXPECT_EQ(form->StatusText(), QStringLiteral("Не удалось передать фотографию в редактор"));
  EXPECT_TRUE(form->isVisible());
}

TEST_F(FormRemoteTest, HelpSkinsAndTheStatusBarLayout) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  // Help opens index.html from the Help folder beside the program folder.
  form->ItemHelp->trigger();
  ASSERT_EQ(desktop_.opened.size(), 1u);
  EXPECT_EQ(desktop_.opened[0].toLocalFile(), TempPath(QStringLiteral("program/Help/index.html")));
  EXPECT_EQ(form->AppSkinManager().SkinFolder(), TempPath(QStringLiteral("program/Skins/")));
  QStringList skins;
  for (QAction* a : form->ItemSkins) skins << a->text();
  // The second skin item's text and its data value 4 are checked; MenuSkinsClick must then leave
  // the first item checked.
  EXPECT_EQ(skins.value(1), QStringLiteral("Стиль Windows 7"));
  EXPECT_EQ(form->ItemSkins[1]->data().toInt(), 4);
  form->MenuSkinsClick();
  EXPECT_TRUE(form->ItemSkins[0]->isChecked());

  // After a resize, the charger bar sits 28 px from the status bar's right edge and its label 8 px
  // to the left of the bar. For example, with a status bar 900 px wide and a bar 100 px wide, the
  // bar's x is 772.
  form->resize(900, 600);
  QApplication::processEvents();
  QStatusBar* status = form->statusBar();
  EXPECT_EQ(form->ProgressBarCharger->x(), status->width() - form->ProgressBarCharger->width() - 28);
  EXPECT_EQ(form->LabelCharger->x(), form->ProgressBarCharger->x() - form->LabelCharger->width() - 8);
}

// --- Shooting parameters and live view --------------------------------------------

TEST_F(FormRemoteTest, ParameterListsFollowTheCameraAndValuesGoBothWays) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  ASSERT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  // Supported only: the camera's ISO values, not all 25.
  const RemoteReleaseAvailParametersType& supported = form->Session().mCameraCapability.RemoteParamSupported;
  // The expected ISO list is built from the same supported-parameter data the window got from the
  // camera, so the combo must list exactly those texts.
  const QStringList iso = ListTexts(BuildParameterLists(AvailRemoteCamerasType::ConnectedCameraParameters, supported),
                                    RemoteParamKind::ISO);
  QStringList shown;
  for (int i = 0; i < form->ComboBoxISO->count(); ++i) shown << form->ComboBoxISO->itemText(i);
  EXPECT_EQ(shown, iso);
  EXPECT_TRUE(shown.contains(QStringLiteral("400")));
  EXPECT_LT(shown.size(), 25);
  EXPECT_TRUE(form->ComboBoxISO->isEnabled());

  // The timer after connecting reads the camera: 0x48 is ISO 100 (also the
  // list's first item, shown before the read).
  ASSERT_TRUE(WaitFor([&] { return !form->TimerUpdateSettings.isActive(); }, 60000));
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("100"));

  // The controls to the camera.
  form->ComboBoxISO->setCurrentIndex(form->ComboBoxISO->findText(QStringLiteral("400")));
  form->ButtonSetCameraSettings->click();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(control_->GetProperty(0, kPropIso), 0x58u);

  // Changed at the camera: read back into the controls.
  control_->SetProperty(0, kPropIso, 0x60);
  form->Shutterlink.OnRemoteEvent(RE::RemoteEventCallbackChangedByUI, {});
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("800"));

  // Saved to the model's file and loaded back into the camera.
  form->ButtonSaveParameters->click();
  const QString file = RemoteDataFolder() + QStringLiteral("Canon EOS 5D Mark II RemoteParamFile.dta");
  EXPECT_EQ(form->RemoteParamFileName(), file);
  EXPECT_TRUE(QFileInfo::exists(file));
  control_->SetProperty(0, kPropIso, 0x48);
  form->ButtonLoadParameters->click();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(control_->GetProperty(0, kPropIso), 0x60u);
  EXPECT_EQ(form->ComboBoxISO->currentText(), QStringLiteral("800"));
}

TEST_F(FormRemoteTest, AllValuesOfferEveryTextAndFlashSixStaysSix) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  // Unchecking the supported-only box before connecting makes the window offer every value: 25 ISO
  // texts and 59 Tv texts.
  form->CheckBoxOnlySupportedParam->setChecked(false);
  Connect();
  ASSERT_EQ(form->mCurrentCamera, AvailRemoteCamerasType::AllParameters);
  EXPECT_EQ(form->ComboBoxISO->count(), 25);
  EXPECT_EQ(form->ComboBoxTv->count(), 59);
  // Two flash values share "auto+red eye": the item goes by ordinal.
  RemoteReleaseParametersType params = form->ReadRemoteParams();
  // Flash value 6 must show as item 5, and reading the controls back must give 6 again, not the
  // other value that has the same text.
  params.StrobeSetting = static_cast<decltype(params.StrobeSetting)>(6);
  form->ShowRemoteParams(params);
  EXPECT_EQ(form->FormSettings()->ComboBoxFlash->currentIndex(), 5);
  EXPECT_EQ(static_cast<int>(form->ReadRemoteParams().StrobeSetting), 6);
}

TEST_F(FormRemoteTest, LiveViewOpensTheEosWindowWithAFrame) {
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  Connect();
  ASSERT_TRUE(form->ButtonLiveView->isEnabled());
  // Without a thread model: the request, no window.
  form->ComboBoxViewfinderThread->setCurrentIndex(-1);
  form->ButtonLiveView->click();
  ASSERT_FALSE(prompts_.messages.empty());
  EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Пожалуйста выберите модель управления для LiveView"));
  EXPECT_FALSE(form->LiveView().ViewFinderEnabled());

  form->ComboBoxViewfinderThread->setCurrentIndex(0);
  TFormViewFinderEOS& window = form->LiveView().FormViewFinderEOS();
  bool shown = false, painted = false;
  // The single shot runs once the event loop turns, while the trigger below is still running. It
  // checks that the window is up, waits for a frame (Sx becomes positive) and closes the windows
  // so the trigger can return.
  QTimer::singleShot(0, [&] {
    shown = window.isVisible();
    painted = WaitFor([&] { return window.Sx > 0; }, 60000);
    form->LiveView().CloseWindows();
  });
  form->ItemLiveView->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(painted) << "a simulated frame reached the window";
  EXPECT_FALSE(form->LiveView().ViewFinderEnabled());
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
}

TEST_F(FormRemoteTest, APowerShotCameraChosenInTheWindowConnectsAndShowsLiveView) {
  // The CD backend is loaded and gets its own simulator control; TearDown does not handle that
  // control, so the test resets it itself at the end.
  LoadCDSDK();
  test::SimControl cd(sdk::SdkKind::CD);
  // Faculty bits: zoom, shooting parameters, viewfinder, viewfinder off while shooting, AF lock.
  ASSERT_EQ(cd.Reset(R"({"cameras": [
    {"sdk": "cd", "name": "Canon PowerShot G5", "cdFaculty": "0x4000001F", "cdZoom": [8, 32]},
    {"sdk": "cd", "name": "Canon PowerShot A80", "cdFaculty": "0x4000001F"}]})"),
            0u);
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  TFormSelectCamera* choice = form->FormSelectCamera();
  QStringList offered;
  // OK is clicked without changing the choice, so the first camera offered is the one connected.
  AnswerWhenShown(choice, [&] {
    for (int i = 0; i < choice->ComboBoxCameras->count(); ++i) offered << choice->ComboBoxCameras->itemText(i);
    choice->BitBtnOk->click();
  });
  Connect();
  EXPECT_EQ(offered, (QStringList{QStringLiteral("Canon PowerShot G5"), QStringLiteral("Canon PowerShot A80")}))
      << "PowerShot cameras go first";
  ASSERT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  EXPECT_EQ(form->LabelCameraName->text(), QStringLiteral("Canon PowerShot G5"));
  EXPECT_EQ(form->mCameraInfo.CameraModel, CamModType::CamModPowerShot);
  // The zoom is read with the camera's settings, on the timer after
  // connecting, which a loaded machine may already have run.
  if (form->TimerUpdateSettings.isActive())
    EXPECT_EQ(form->FormSettings()->TrackBarZoom->maximum(), 0) << "zoom read with the camera's settings";
  ASSERT_TRUE(WaitFor([&] { return !form->TimerUpdateSettings.isActive(); }, 60000));
  // The first number of the scenario's cdZoom becomes the zoom maximum, 8 here, on both the
  // settings form and the viewfinder.
  EXPECT_EQ(form->FormSettings()->TrackBarZoom->maximum(), 8);
  EXPECT_EQ(form->LiveView().FormViewFinder().TrackBarZoom->maximum(), 8);

  ASSERT_TRUE(form->ButtonLiveView->isEnabled());
  form->ComboBoxViewfinderThread->setCurrentIndex(0);
  TFormViewFinder& window = form->LiveView().FormViewFinder();
  bool shown = false, painted = false;
  // As in the EOS test, the window is checked from the event loop while the button's click is
  // still running, and the windows are closed so the click can return.
  QTimer::singleShot(0, [&] {
    shown = window.isVisible();
    painted = WaitFor([&] { return !window.Image->Bitmap().isNull(); }, 60000);
    form->LiveView().CloseWindows();
  });
  form->ButtonLiveView->click();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(painted) << "a frame came through the mailbox";
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();

  // The window goes first, then the shared shutter state, and last this test's own CD control.
  form.reset();
  TShutterlink::ResetForTests();
  cd.Reset(nullptr);
}

// A newer PowerShot (PR-SDK) announces each shot's thumbnail and picture:
// three queued shots are three photos, each the camera's picture of its shot.
TEST_F(FormRemoteTest, APowerShotOnThePrSdkSavesEveryQueuedShotAsItsOwnPicture) {
  // The environment variable is set for this test only; the destructor of `unset` clears it on
  // every exit, failed ASSERTs included.
  qputenv("REMOTE_LEGACY_PR", "1");
  struct Unset {
    ~Unset() { qunsetenv("REMOTE_LEGACY_PR"); }
  } unset;
  LoadPRSDK();
  test::SimControl pr(sdk::SdkKind::PR);
  ASSERT_EQ(pr.Reset(R"({"cameras": [{"sdk": "pr", "name": "Canon PowerShot G9", "prOperations": [36872],
      "pictureSize": [320, 200], "properties": {"0xD029": {"type": "uint32", "value": 0}}}]})"),
            0u);
  // Scenario({}) gives the EDS simulator no cameras, so the PR camera is the only one found.
  Open(Scenario({}));
  pr.SetThreaded(false);
  Connect();
  ASSERT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  ASSERT_EQ(form->LabelCameraName->text(), QStringLiteral("Canon PowerShot G9"));
  form->TimerReceivePictures.stop();
  // Three shots with the receive timer stopped; Pump then delivers their notifications without
  // downloading anything.
  for (int shot = 0; shot < 3; ++shot) QTest::mouseClick(form->ButtonTakePic, Qt::LeftButton);
  Pump();
  EXPECT_EQ(form->Session().mPicturesToReceive, 3);
  EXPECT_EQ(form->Shutterlink.PRTakenPictureCount(), 6) << "a thumbnail and a picture record per shot";
  // One download per tick, three ticks for three shots.
  for (int shot = 0; shot < 3; ++shot) form->TimerReceivePicturesTimer();
  EXPECT_TRUE(ErrorBoxes().isEmpty()) << ErrorBoxes().join('\n').toStdString();
  // All three shots are taken at the same clock reading, so the second and third names get the
  // suffixes _1 and _2.
  const QStringList expected{photos_ + QStringLiteral("/261214090507.jpg"),
                             photos_ + QStringLiteral("/261214090507_1.jpg"),
                             photos_ + QStringLiteral("/261214090507_2.jpg")};
  ASSERT_EQ(form->Session().TakePicFiles, expected);
  for (int shot = 0; shot < 3; ++shot) {
    QFile photo(expected[shot]);
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    // Each file must hold the simulator's picture for its own shot, numbered 1 to 3, rather than a
    // copy of one picture.
    EXPECT_TRUE(photo.readAll() == sim::ShotPicture({}, 320, 200, shot + 1, QStringLiteral("PR")))
        << "shot " << shot + 1;
  }
  // The thumbnail is written at 160x120 even though the pictures are 320x200, and every
  // taken-picture record has been used up.
  EXPECT_EQ(QImage(form->Session().thumbnailPath_).size(), QSize(160, 120));
  EXPECT_EQ(form->Shutterlink.PRTakenPictureCount(), 0);

  form.reset();
  TShutterlink::ResetForTests();
  pr.Reset(nullptr);
}

TEST_F(FormRemoteTest, FitsASmallScreen) {
  // A 1366x768 screen at 96 dpi; SmallScreenFaults returns an empty string when the window fits
  // it.
  idsnap::test::ScopedScreenInfo screen(QSize(1366, 768), 96);
  Open(Scenario({QStringLiteral("Canon EOS 5D Mark II")}));
  EXPECT_EQ(idsnap::test::SmallScreenFaults(*form), "");
}

}  // namespace
}  // namespace remote
