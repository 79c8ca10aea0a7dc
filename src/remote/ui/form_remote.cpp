/*
 * The main window of the camera remote program. It builds its widgets in code, sends every signal
 * through Guarded so that any exception ends in AppException's message box, and hands the shooting
 * session to session_, which receives Shutterlink and a set of hooks back into this window.
 * Connecting runs ButtonConnectionClick, then ButtonStartRemoteProcessClick, ConnectToCamera and
 * session_.StartReleasePic. Shots reach session_.TakePicFiles, and TimerFileList moves them into
 * ImageBrowser and the preview. The flags mConnToCamera, sessionActive_, mCamerasEnumerated,
 * closed_ and settingsSaved_ are shared by the connect, disconnect and close paths, and closeEvent
 * runs before the destructor, which repeats only what is still undone.
 */
#include "remote/ui/form_remote.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/exit_writes.h"
#include "foundation/failure_texts.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/screen_info.h"
#include "foundation/settings_store.h"
#include "foundation/temp_manager.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "imaging/picture_files.h"
#include "remote/camera_event_texts.h"
#include "remote/photo_send.h"
#include "remote/remote_command_line.h"
#include "remote/remote_settings.h"
#include "remote/remote_texts.h"
#include "remote/sdk/eds_api.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/ui/form_about.h"
#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_picture_style.h"
#include "remote/ui/form_select_camera.h"
#include "remote/ui/form_whitebalance_shift.h"
#include "remote/ui/message_box_presenter.h"
#include "remote/ui/params_dialogs.h"
#include "remote/ui/remote_app.h"
#include "remote/ui/remote_image_browser.h"
#include "remote/ui/wait_dialog.h"

#ifndef IDSNAP_REMOTE_VERSION
// Used when the build gives no version. GetVersionText needs four dot-separated parts, so this
// default shows as "0.0.0 " followed by texts::Build and "0".
#define IDSNAP_REMOTE_VERSION "0.0.0.0"
#endif

namespace remote {

namespace {

// References bound once to shared texts. kCompany and kProduct also key the stored window
// placement and the skin manager's settings.
const QString& kCompany = idsnap::kCompanyName;
const QString& kProduct = texts::ProgramName;
const QString& kConnect = texts::ConnectCamera;
const QString& kDisconnect = texts::DisconnectCamera;
const QString& kNoCamera = texts::CameraNotConnected;
const QString& kConnected = texts::CameraConnected;
const QString& kDisconnected = texts::CameraDisconnected;
// Captions of the AF lock button; "&" marks the keyboard mnemonic. ButtonLockAFClick swaps between
// the two as the lock state flips.
const QString kLockAF = QStringLiteral("&Lock AF");
const QString kUnlockAF = QStringLiteral("Un&lock AF");

// A twelve-digit timestamp for log lines: two-digit year, then month, day, hour, minute and
// second, with no separators.
QString Stamp() { return idsnap::Clock::Current().Now().toString(QStringLiteral("yyMMddHHmmss")); }

// The editor's folder: the camera program lives in its "Remote/".
QString ParentFolder() {
  // Going one level up from the program folder and adding a trailing slash gives the base that
  // "Skins/" and "Help/index.html" are appended to.
  QDir dir(idsnap::Paths::ProgramDir());
  dir.cdUp();
  return idsnap::WithTrailingSlash(dir.absolutePath());
}

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and stored in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// A named push button with a caption, parented to the given widget so Qt deletes it with that
// parent.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QPushButton(caption, parent), name);
}

}  // namespace

// A widget that paints its current picture itself instead of holding it in a label.
PhotoPreview::PhotoPreview(QWidget* parent) : QWidget(parent) {}

// Stores the image and schedules a repaint; nothing is drawn until the next paint event.
void PhotoPreview::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PhotoPreview::paintEvent(QPaintEvent*) {
  // A null picture paints nothing and leaves the widget's background showing.
  if (picture_.isNull()) return;
  QPainter painter(this);
  // The whole photo within the view, never enlarged; draft quality.
  QSize size = picture_.size();
  // Only a picture larger than the view is shrunk, keeping its aspect ratio. A 4000x3000 photo in
  // an 800x500 view becomes 666x500; a 300x200 photo keeps its own size.
  if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
  // Centres the picture. In the 800x500 example the 666x500 image starts at x = (800-666)/2 = 67,
  // y = 0.
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawImage(target, picture_);
}

// Builds the callbacks the release session uses to reach this window. It runs in session_'s
// initializer, before the constructor body, so the lambdas only capture this. Widgets such as
// formSettings_ exist only after the body has run, so no hook may fire before then.
ReleaseSessionHooks TFormRemote::MakeSessionHooks() {
  ReleaseSessionHooks hooks;
  hooks.Log = [this](const QString& text) { Log(text); };
  hooks.Status = [this](const QString& text) { SetStatus(text); };
  hooks.EnableButtons = [this](bool value, bool keep) { EnableButtons(value, keep); };
  // A camera that cannot zoom loses the zoom label and slider in the settings form and the
  // live-view finder's slider. A camera without shooting parameters loses the release-parameters
  // tab.
  hooks.CapabilitiesKnown = [this](const RemoteFuncType& capability) {
    if (!capability.DoSupportZoom) {
      formSettings_->LabelZoom->hide();
      formSettings_->TrackBarZoom->hide();
      if (liveView_) liveView_->FormViewFinder().TrackBarZoom->hide();
    }
    if (!capability.DoSupportShootingPara) PageControl->setTabVisible(PageControl->indexOf(TabSheetRelParams), false);
  };
  // The session ended on its own: the button returns to "connect" and sessionActive_ is cleared
  // through SetConnectionButton.
  hooks.ReleaseEnded = [this] { SetConnectionButton(false); };
  hooks.Initvar = [this] { Initvar(); };
  // The thumbnail is loaded from the path the session wrote. A load failure is only logged, and
  // the previous pixmap stays in Image.
  hooks.ThumbnailReceived = [this](const QString& path) {
    const idsnap::PictureLoadResult loaded = idsnap::LoadPictureToBitmap32({path, -1, -1, false});
    if (!loaded.Ok()) {
      Log(QStringLiteral("There is a problem with the thumbnail picture. Error = ") + loaded.error);
      return;
    }
    Image->setPixmap(QPixmap::fromImage(loaded.bitmap.Image()));
  };
  hooks.SetProgress = [this](int value) { ProgressBar->setValue(value); };
  // Re-reading the camera settings keeps the settings panel in step with changes made on the
  // camera.
  hooks.CameraSettingsChanged = [this] { ButtonGetCamSetClick(); };
  // The shot is not taken inside the session's callback. TimerTakePicture fires after its 100 ms
  // interval, and TimerTakePictureTimer stops it before taking the picture.
  hooks.StartTakePictureTimer = [this] { TimerTakePicture.start(); };
  // A failed download ends the whole session through the same path as a camera that closed.
  hooks.DownloadFailed = [this] { CloseFaultedSession(); };
  hooks.HeldShotsChanged = [this](int count) { ShowHeldShots(count); };
  // Logs the current and maximum zoom, then closes the live-view finder for cameras whose
  // capability says the viewfinder must be off while shooting.
  hooks.TakingPicture = [this] {
    Log(QStringLiteral("Takes a remote pic. Zoom = ") + QString::number(formSettings_->TrackBarZoom->value()) +
        QStringLiteral(", maxZoom = ") + QString::number(formSettings_->TrackBarZoom->maximum()));
    // Some PowerShot cameras cannot keep live view while shooting.
    if (session_.mCameraCapability.ReqViewfinderOffWhenShooting && liveView_ && liveView_->FormViewFinder().isVisible())
      liveView_->FormViewFinder().reject();
  };
  return hooks;
}

// session_ receives Shutterlink and the hooks in the initializer list. By the language's rules,
// members are built in declaration order, so Shutterlink must already exist when session_ is
// constructed.
TFormRemote::TFormRemote(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent),
      arguments_(arguments),
      presenter_(std::make_unique<QtMessageBoxPresenter>(this)),
      session_(Shutterlink, MakeSessionHooks()) {
  setObjectName(QStringLiteral("FormRemote"));
  // The window and then the menus are built before WireHandlers, which connects to widgets and
  // actions they create.
  BuildWindow();
  BuildMenus();

  // The session writes each received thumbnail to this fixed file in the temporary folder, and
  // ThumbnailReceived reads it back.
  session_.thumbnailPath_ = idsnap::TempManager().TempPath() + QStringLiteral("thumbnail.jpg");

  // FormCreate.
  formSettings_ = new TFormSettings(this);
  PageControlMain->setCurrentIndex(0);
  // Exceptions the application object catches are routed to AppException for as long as this
  // window lives; the destructor removes the handler again.
  if (auto* app = qobject_cast<RemoteApp*>(QCoreApplication::instance()))
    app->SetExceptionHandler([this](const idsnap::CaughtException& e) { AppException(e); });
  // Settings load first because the Debug check box they restore decides whether the log file
  // opens and whether Log writes anything.
  LoadParams();
  if (CheckBoxDebug->isChecked()) mLogFile.Open(GetLogFileName());
  // Two blank lines set this run's entries apart in the log file.
  Log(QString());
  Log(QString());
  Log(QStringLiteral("Remote template version ") + GetVersionText() + QStringLiteral(" started"));
  Log(QStringLiteral("Date and time=") +
      idsnap::Clock::Current().Now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
  LogOSVersion();
  mConnToCamera = false;
  SetStatus(QString());
  // The message thread shows queued camera-event messages through presenter_, which is created
  // earlier in the initializer list.
  mMessageThread = std::make_unique<TMessageThread>(*presenter_);
  ButtonLockAF->setText(kLockAF);
  // Initvar shows the settings panel, then EnableButtons(false, false) hides it again behind
  // PanelSettingsHide. The window therefore starts with camera controls disabled and "camera not
  // connected" showing.
  Initvar();
  EnableButtons(false, false);
  PageControl->setCurrentIndex(0);
  LabelVersion->setText(QStringLiteral("Remote version ") + GetVersionText());
  mCamerasEnumerated = false;
  setWindowTitle(texts::ProgramName);
  // The skin manager reads its skin from the "Skins/" folder beside the program's parent folder
  // and saves its choice when the window closes.
  skinComponent_ = new idsnap::SkinComponent(this);
  appSkinManager_ =
      std::make_unique<idsnap::TAppSkinManager>(kCompany, skinComponent_, kProduct, ParentFolder() + "Skins/");
  appSkinManager_->LoadSkin();
  skinComponent_->SetActive(true);

  // Timers start only after wiring, so their first timeouts reach the handlers. The receive timer
  // ticks every 100 ms and the file-list timer every 500 ms; TimerUpdateSettings starts on connect
  // and TimerTakePicture through a hook.
  WireHandlers();
  TimerReceivePictures.start();
  TimerFileList.start();
  UpdateComponents();
}

// FormClose is guarded because no exception may leave a destructor; if closeEvent already ran it,
// closed_ makes this call do nothing. The viewfinder callback is cleared and the live-view windows
// deleted before the other members go.
TFormRemote::~TFormRemote() {
  // FormDestroy.
  Guarded([this] { FormClose(); });
  // The live-view windows go before the facade they call.
  Shutterlink.OnViewfinderEvent = nullptr;
  liveView_.reset();
  // Logging still works here, because the log file is closed only a few steps later.
  Log(QStringLiteral("Enters TForm_Remote.FormDestroy"));
  // Saved (and its refusals told) as the window closed; else here.
  if (!settingsSaved_) SaveParams();
  // The log is closed before the message thread ends. While a message box is open, Terminate waits
  // for it to be closed.
  mLogFile.Close();
  // A box still open keeps the end waiting until the user closes it.
  mMessageThread->Terminate();
  // The settings and the skin are saved here only when SaveSettingsAtClose never ran, for example
  // if the window was destroyed without being closed.
  if (!settingsSaved_) appSkinManager_->SaveSkin();
  // Removes the exception handler so the application no longer calls into this window once it is
  // gone.
  if (auto* app = qobject_cast<RemoteApp*>(QCoreApplication::instance())) app->SetExceptionHandler(nullptr);
}

// Attaches dialogs created elsewhere; any of them may be null. The white-balance-shift and
// picture-style dialogs are filled from params_ as soon as they are attached.
void TFormRemote::SetForms(TFormSelectCamera* selectCamera, TFormWhitebalanceShift* whitebalanceShift,
                           TFormPictureStyle* pictureStyle) {
  formSelectCamera_ = selectCamera;
  formWhitebalanceShift_ = whitebalanceShift;
  formPictureStyle_ = pictureStyle;
  if (formWhitebalanceShift_) ShowInWhitebalanceShiftDialog(*formWhitebalanceShift_, params_);
  if (formPictureStyle_) ShowInPictureStyleDialog(*formPictureStyle_, params_);
}

// Created on first use with this window as parent, so Qt deletes it with the window.
TFormSelectCamera* TFormRemote::FormSelectCamera() {
  if (!formSelectCamera_) formSelectCamera_ = new TFormSelectCamera(this);
  return formSelectCamera_;
}

// The top row holds the camera icon, the camera name and the connect button. Below it sit a
// fixed-width tab widget (photos, settings) and the client area (preview, progress, shot buttons,
// folders, send). A hidden tab widget holds controls the code still drives, and the status bar
// carries a hand-placed battery gauge.
void TFormRemote::BuildWindow() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* root = new QVBoxLayout(central);

  PanelTop = Named(new QWidget(central), "PanelTop");
  auto* top = new QHBoxLayout(PanelTop);
  ImageDevice = Named(new QLabel(PanelTop), "ImageDevice");
  ImageDevice->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  LabelCameraName = Named(new QLabel(kNoCamera, PanelTop), "LabelCameraName");
  ButtonConnection = Button(PanelTop, "ButtonConnection", kConnect);
  top->addWidget(ImageDevice);
  top->addWidget(LabelCameraName, 1);
  top->addWidget(ButtonConnection);
  root->addWidget(PanelTop);

  auto* body = new QHBoxLayout;
  root->addLayout(body, 1);

  PageControlMain = Named(new QTabWidget(central), "PageControlMain");
  // A fixed width leaves the stretch factor of 1 on PanelClient as the only part that grows with
  // the window.
  PageControlMain->setFixedWidth(300);
  PageFotos = Named(new QWidget, "PageFotos");
  auto* fotos = new QVBoxLayout(PageFotos);
  ImageBrowser = Named(new RemoteImageBrowser(PageFotos), "ImageBrowser");
  // Shown only while ImageBrowser is empty; UpdateComponents keeps it in step.
  LabelEmpty = Named(new QLabel(QStringLiteral("(пусто)"), PageFotos), "LabelEmpty");
  LabelEmpty->setAlignment(Qt::AlignCenter);
  ButtonDelete = Button(PageFotos, "ButtonDelete", QStringLiteral("Удалить фото"));
  fotos->addWidget(LabelEmpty);
  fotos->addWidget(ImageBrowser, 1);
  fotos->addWidget(ButtonDelete);
  PageControlMain->addTab(PageFotos, QStringLiteral("Фотографии"));
  PageSettings = Named(new QWidget, "PageSettings");
  auto* settings = new QVBoxLayout(PageSettings);
  PanelSettings = Named(new QWidget(PageSettings), "PanelSettings");
  BuildSettingsPanel();
  // PanelSettingsHide takes PanelSettings' place while no camera is connected. EnableButtons shows
  // exactly one of the two, and both have stretch 1 so whichever is visible fills the page.
  PanelSettingsHide = Named(new QWidget(PageSettings), "PanelSettingsHide");
  auto* hide = new QVBoxLayout(PanelSettingsHide);
  PanelInfo = Named(new QWidget(PanelSettingsHide), "PanelInfo");
  auto* info = new QVBoxLayout(PanelInfo);
  Image2 = Named(new QLabel(PanelInfo), "Image2");
  Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  Image2->setAlignment(Qt::AlignCenter);
  // EnableButtons copies LabelCameraName's text here, so this label shows "not connected" or the
  // model name.
  LabelSettingsHide = Named(new QLabel(kNoCamera, PanelInfo), "LabelSettingsHide");
  LabelSettingsHide->setAlignment(Qt::AlignCenter);
  info->addWidget(Image2);
  info->addWidget(LabelSettingsHide);
  // PanelInfo stays centred in the page it fills.
  hide->addStretch(1);
  hide->addWidget(PanelInfo, 0, Qt::AlignCenter);
  hide->addStretch(1);
  settings->addWidget(PanelSettings, 1);
  settings->addWidget(PanelSettingsHide, 1);
  PageControlMain->addTab(PageSettings, QStringLiteral("Настройки"));
  body->addWidget(PageControlMain);

  PanelClient = Named(new QWidget(central), "PanelClient");
  auto* client = new QVBoxLayout(PanelClient);
  auto* view = new QWidget(PanelClient);
  auto* viewLayout = new QGridLayout(view);
  // The preview and PanelEmpty share grid cell 0,0, so the label lies over the empty preview;
  // UpdateComponents shows it only while Image32 reports it is empty.
  Image32 = Named(new PhotoPreview(view), "Image32");
  Image32->setMinimumSize(320, 240);
  PanelEmpty = Named(new QLabel(QStringLiteral("Нет фотографии для просмотра"), view), "PanelEmpty");
  PanelEmpty->setAlignment(Qt::AlignCenter);
  viewLayout->addWidget(Image32, 0, 0);
  // Kept centred over the empty view.
  viewLayout->addWidget(PanelEmpty, 0, 0, Qt::AlignCenter);
  client->addWidget(view, 1);
  ProgressBar = Named(new QProgressBar(PanelClient), "ProgressBar");
  // The value is a percentage. ShowProgress hides the bar at 0 and at 100, so it is visible only
  // while a transfer is under way.
  ProgressBar->setRange(0, 100);
  ProgressBar->hide();
  client->addWidget(ProgressBar);
  PanelButtons = Named(new QWidget(PanelClient), "PanelButtons");
  auto* buttons = new QHBoxLayout(PanelButtons);
  ButtonTakePic = Button(PanelButtons, "ButtonTakePic", QStringLiteral("Сделать снимок"));
  ButtonTakePicNoAF = Button(PanelButtons, "ButtonTakePicNoAF", QStringLiteral("Сделать снимок без AF"));
  ButtonLiveView = Button(PanelButtons, "ButtonLiveView", QStringLiteral("Режим LiveView"));
  buttons->addWidget(ButtonTakePic);
  buttons->addWidget(ButtonTakePicNoAF);
  buttons->addWidget(ButtonLiveView);
  // Shown while shots the photo disk did not take are held.
  ButtonSaveHeld = Button(PanelButtons, "ButtonSaveHeld", texts::SaveHeldAgain);
  ButtonSaveHeldElsewhere = Button(PanelButtons, "ButtonSaveHeldElsewhere", texts::SaveHeldElsewhere);
  // Both start hidden; ShowHeldShots shows them while the session holds at least one shot.
  ButtonSaveHeld->hide();
  ButtonSaveHeldElsewhere->hide();
  buttons->addWidget(ButtonSaveHeld);
  buttons->addWidget(ButtonSaveHeldElsewhere);
  buttons->addStretch(1);
  client->addWidget(PanelButtons);

  auto* folders = new QWidget(PanelClient);
  auto* grid = new QGridLayout(folders);
  EditPCDirectory = Named(new QLineEdit(folders), "EditPCDirectory");
  ButtonPCDirectory = Named(new QToolButton(folders), "ButtonPCDirectory");
  ButtonPCDirectory->setText(QStringLiteral("..."));
  EditEditor = Named(new QLineEdit(folders), "EditEditor");
  ButtonEditor = Named(new QToolButton(folders), "ButtonEditor");
  ButtonEditor->setText(QStringLiteral("..."));
  ComboBoxTransferMode = Named(new QComboBox(folders), "ComboBoxTransferMode");
  // The item index is cast to ReleaseModeType when a session starts, so the order of these items
  // must follow that enum.
  ComboBoxTransferMode->addItems({QStringLiteral("Только на компьютер"), QStringLiteral("На комьютер и камеру")});
  ComboBoxTransferMode->setCurrentIndex(0);
  ButtonSend = Button(folders, "ButtonSend", QStringLiteral("Отправить\nв редактор"));
  ButtonSend->setMinimumHeight(48);
  grid->addWidget(new QLabel(QStringLiteral("Папка для сохранения:"), folders), 0, 0);
  grid->addWidget(EditPCDirectory, 0, 1);
  grid->addWidget(ButtonPCDirectory, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Путь к внешнему редактору:"), folders), 1, 0);
  grid->addWidget(EditEditor, 1, 1);
  grid->addWidget(ButtonEditor, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Режим сохранения:"), folders), 2, 0);
  grid->addWidget(ComboBoxTransferMode, 2, 1);
  // The send button spans all three rows of the last column.
  grid->addWidget(ButtonSend, 0, 3, 3, 1);
  client->addWidget(folders);
  body->addWidget(PanelClient, 1);

  // Controls the code drives and reads, on pages never shown.
  PageControl = Named(new QTabWidget(central), "PageControl");
  // Being hidden, this tab widget keeps every control on its pages off screen, which is why
  // EnableButtons tests isHidden instead of isVisible.
  PageControl->hide();
  TabSheetRemote = Named(new QWidget, "TabSheetRemote");
  TabSheetRelParams = Named(new QWidget, "TabSheetRelParams");
  TabSheetAbout = Named(new QWidget, "TabSheetAbout");
  PageControl->addTab(TabSheetRemote, QStringLiteral("Remote"));
  PageControl->addTab(TabSheetRelParams, QStringLiteral("Release parameters"));
  PageControl->addTab(TabSheetAbout, QStringLiteral("About"));
  auto* remote = new QVBoxLayout(TabSheetRemote);
  ComboBoxViewfinderThread = Named(new QComboBox(TabSheetRemote), "ComboBoxViewfinderThread");
  // The selected index is saved and restored by SaveParams and LoadParams and locked while a
  // session runs.
  ComboBoxViewfinderThread->addItems({QStringLiteral("Canon"), QStringLiteral("TShutterlink")});
  ComboBoxViewfinderThread->setCurrentIndex(0);
  ButtonViewFinder = Button(TabSheetRemote, "ButtonViewFinder", QStringLiteral("Viewfinder"));
  ButtonViewfinderEOS = Button(TabSheetRemote, "ButtonViewfinderEOS", QStringLiteral("EOS viewfinder"));
  ButtonLockAF = Button(TabSheetRemote, "ButtonLockAF", kLockAF);
  ButtonShutterOff = Button(TabSheetRemote, "ButtonShutterOff", QStringLiteral("Shutter off"));
  ButtonShutterHalfPressed = Button(TabSheetRemote, "ButtonShutterHalfPressed", QStringLiteral("Half pressed"));
  ButtonShutterComplete = Button(TabSheetRemote, "ButtonShutterComplete", QStringLiteral("Completely pressed"));
  ButtonShutterHalfPressedNonAF =
      Button(TabSheetRemote, "ButtonShutterHalfPressedNonAF", QStringLiteral("Half pressed non-AF"));
  ButtonShutterCompleteNonAF =
      Button(TabSheetRemote, "ButtonShutterCompleteNonAF", QStringLiteral("Completely pressed non-AF"));
  // The order must follow RemoteShutterButtonType: WireHandlers casts each index to that enum, and
  // ShutterButtonClick applies ShutterButtonStates by the same index.
  shutterButtons_ = {ButtonShutterOff, ButtonShutterHalfPressed, ButtonShutterComplete, ButtonShutterHalfPressedNonAF,
                     ButtonShutterCompleteNonAF};
  ButtonSettings = Button(TabSheetRemote, "ButtonSettings", QStringLiteral("Settings"));
  ButtonSetTime = Button(TabSheetRemote, "ButtonSetTime", QStringLiteral("Set time"));
  ButtonFormatCard = Button(TabSheetRemote, "ButtonFormatCard", QStringLiteral("Format card"));
  CheckBoxOnlySupportedParam =
      Named(new QCheckBox(QStringLiteral("Only supported parameters"), TabSheetRemote), "CheckBoxOnlySupportedParam");
  // These defaults stand only until LoadParams sets the stored values.
  CheckBoxOnlySupportedParam->setChecked(true);
  CheckBoxProbeRemoteParameters =
      Named(new QCheckBox(QStringLiteral("Probe remote parameters"), TabSheetRemote), "CheckBoxProbeRemoteParameters");
  CheckBoxProbeRemoteParameters->setChecked(true);
  CheckBoxDebug = Named(new QCheckBox(QStringLiteral("Debug"), TabSheetRemote), "CheckBoxDebug");
  EditOwnerName = Named(new QLineEdit(TabSheetRemote), "EditOwnerName");
  ButtonSetOwnerName = Button(TabSheetRemote, "ButtonSetOwnerName", QStringLiteral("Set owner name"));
  for (QWidget* w : std::initializer_list<QWidget*>{
           ComboBoxViewfinderThread, ButtonViewFinder, ButtonViewfinderEOS, ButtonLockAF, ButtonShutterOff,
           ButtonShutterHalfPressed, ButtonShutterComplete, ButtonShutterHalfPressedNonAF, ButtonShutterCompleteNonAF,
           ButtonSettings, ButtonSetTime, ButtonFormatCard, CheckBoxOnlySupportedParam, CheckBoxProbeRemoteParameters,
           CheckBoxDebug, EditOwnerName, ButtonSetOwnerName})
    remote->addWidget(w);
  auto* relParams = new QVBoxLayout(TabSheetRelParams);
  ButtonSaveParameters = Button(TabSheetRelParams, "ButtonSaveParameters", QStringLiteral("Save parameters to file"));
  ButtonLoadParameters = Button(TabSheetRelParams, "ButtonLoadParameters", QStringLiteral("Load parameters from file"));
  ButtonSetCameraSettings = Button(TabSheetRelParams, "ButtonSetCameraSettings", QStringLiteral("Set camera settings"));
  ButtonGetCamSet = Button(TabSheetRelParams, "ButtonGetCamSet", QStringLiteral("Get camera settings"));
  for (QWidget* w : {ButtonSaveParameters, ButtonLoadParameters, ButtonSetCameraSettings, ButtonGetCamSet})
    relParams->addWidget(w);
  auto* about = new QVBoxLayout(TabSheetAbout);
  LabelVersion = Named(new QLabel(TabSheetAbout), "LabelVersion");
  LabelBodyIDValue = Named(new QLabel(TabSheetAbout), "LabelBodyIDValue");
  Image = Named(new QLabel(TabSheetAbout), "Image");
  about->addWidget(LabelVersion);
  about->addWidget(LabelBodyIDValue);
  about->addWidget(Image);

  // The status bar's one text, with the battery level kept at its right edge.
  QStatusBar* status = statusBar();
  status->setObjectName(QStringLiteral("StatusBar"));
  status->setSizeGripEnabled(false);
  status->setMinimumHeight(24);
  // The label and the gauge are children of the status bar but not in its layout, so showMessage
  // text cannot move them. FormResize places them, and the event filter installed below repeats
  // that on every status-bar resize.
  LabelCharger = Named(new QLabel(QStringLiteral("Уровень заряда:"), status), "LabelCharger");
  LabelCharger->adjustSize();
  ProgressBarCharger = Named(new QProgressBar(status), "ProgressBarCharger");
  // Three levels match ConnectToCamera's mapping: normal 3, weak 2, safety-low 1. Zero means no
  // camera.
  ProgressBarCharger->setRange(0, 3);
  ProgressBarCharger->setValue(0);
  ProgressBarCharger->setTextVisible(false);
  ProgressBarCharger->resize(100, 16);
  status->installEventFilter(this);

  // Timers.
  TimerTakePicture.setInterval(100);
  TimerReceivePictures.setInterval(100);
  TimerFileList.setInterval(500);
  TimerUpdateSettings.setInterval(100);
  resize(960, 640);
}

// Builds the camera, skin and help menus. The skin items carry a tag that is used as the skin
// index.
void TFormRemote::BuildMenus() {
  MenuCamera = menuBar()->addMenu(QStringLiteral("Камера"));
  MenuCamera->setObjectName(QStringLiteral("MenuCamera"));
  // With the default empty key sequence, an item gets no shortcut.
  auto item = [](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    return action;
  };
  ItemConnect = item(MenuCamera, "ItemConnect", QStringLiteral("Подключить / отключить"));
  ItemTakePic = item(MenuCamera, "ItemTakePic", QStringLiteral("Сделать снимок"), QKeySequence(Qt::CTRL | Qt::Key_S));
  ItemTakePicNoAF = item(MenuCamera, "ItemTakePicNoAF", QStringLiteral("Сделать снимок без AF"));
  ItemLiveView = item(MenuCamera, "ItemLiveView", QStringLiteral("Режим LiveView"), QKeySequence(Qt::CTRL | Qt::Key_L));
  ItemSend = item(MenuCamera, "ItemSend", QStringLiteral("Отправить в редактор..."));
  MenuCamera->addSeparator();
  ItemClose = item(MenuCamera, "ItemClose", QStringLiteral("Выход"));

  MenuSkins = menuBar()->addMenu(QStringLiteral("Стиль"));
  MenuSkins->setObjectName(QStringLiteral("MenuSkins"));
  auto* group = new QActionGroup(this);
  // One checkable action per entry in kSkinMenuItems, all in one exclusive group, so checking one
  // unchecks the others. Each action's data holds the entry's tag, which WireHandlers passes to
  // SetSkinIndex and MenuSkinsClick compares with the current index.
  for (size_t i = 0; i < idsnap::kSkinMenuItems.size(); ++i) {
    const idsnap::SkinMenuItem& skin = idsnap::kSkinMenuItems[i];
    QAction* action = MenuSkins->addAction(QString::fromUtf8(skin.caption));
    action->setObjectName(QStringLiteral("ItemSkin%1").arg(i + 1));
    action->setCheckable(true);
    action->setData(skin.tag);
    group->addAction(action);
    ItemSkins[i] = action;
  }

  MenuHelp = menuBar()->addMenu(QStringLiteral("Справка"));
  MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
  ItemHelp = item(MenuHelp, "ItemHelp", QStringLiteral("Справка"), QKeySequence(Qt::Key_F1));
  ItemSite = item(MenuHelp, "ItemSite", QStringLiteral("Сайт программы"));
  ItemVideo = item(MenuHelp, "ItemVideo", QStringLiteral("Видеоучебник"));
  ItemSupport = item(MenuHelp, "ItemSupport", QStringLiteral("Техническая поддержка"));
  ItemSendError = item(MenuHelp, "ItemSendError", QStringLiteral("Сообщить об ошибке"));
  MenuHelp->addSeparator();
  ItemAbout = item(MenuHelp, "ItemAbout", QStringLiteral("О программе"));
}

// Any exception from the handler, of any type, is caught and passed to AppException, so it ends in
// an error box instead of leaving a Qt slot.
void TFormRemote::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    AppException(idsnap::DescribeCurrentException());
  }
}

// Connects the widgets, timers and camera callbacks to their handlers. The helper "on" wraps each
// handler in Guarded; connections made with connect directly are guarded by hand or not at all.
void TFormRemote::WireHandlers() {
  auto on = [this](auto* sender, auto signal, std::function<void()> handler) {
    connect(sender, signal, this, [this, handler] { Guarded(handler); });
  };
  on(ButtonConnection, &QPushButton::clicked, [this] { ButtonConnectionClick(); });
  // The menu item connects or disconnects directly, without the wait dialog that
  // ButtonConnectionClick shows before connecting.
  on(ItemConnect, &QAction::triggered, [this] { ButtonStartRemoteProcessClick(); });
  on(ButtonTakePic, &QPushButton::clicked, [this] { ButtonTakePicClick(); });
  on(ButtonSaveHeld, &QPushButton::clicked, [this] { SaveHeldShots(EditPCDirectory->text()); });
  // An empty folder from the chooser means the user cancelled, and nothing is saved.
  on(ButtonSaveHeldElsewhere, &QPushButton::clicked, [this] {
    const QString folder = idsnap::Prompts::Current().ChooseFolder(QString(), EditPCDirectory->text());
    if (!folder.isEmpty()) SaveHeldShots(folder);
  });
  on(ItemTakePic, &QAction::triggered, [this] { ButtonTakePicClick(); });
  on(ButtonTakePicNoAF, &QPushButton::clicked, [this] { ButtonTakePicNoAFClick(); });
  on(ItemTakePicNoAF, &QAction::triggered, [this] { ButtonTakePicNoAFClick(); });
  on(ButtonLiveView, &QPushButton::clicked, [this] { ButtonLiveViewClick(); });
  on(ItemLiveView, &QAction::triggered, [this] { ButtonLiveViewClick(); });
  on(ButtonViewFinder, &QPushButton::clicked, [this] { ButtonViewFinderClick(); });
  on(ButtonViewfinderEOS, &QPushButton::clicked, [this] { ButtonViewfinderEOSClick(); });
  on(ButtonGetCamSet, &QPushButton::clicked, [this] { ButtonGetCamSetClick(); });
  on(ButtonSetCameraSettings, &QPushButton::clicked, [this] { ButtonSetCameraSettingsClick(); });
  on(ButtonSettings, &QPushButton::clicked, [this] { ButtonSettingsClick(); });
  on(ButtonLoadParameters, &QPushButton::clicked, [this] { ButtonLoadParametersClick(); });
  on(ButtonSaveParameters, &QPushButton::clicked, [this] { ButtonSaveParametersClick(); });
  on(ButtonPictureStyle, &QPushButton::clicked, [this] { ButtonPictureStyleClick(); });
  on(ButtonWhiteBalanceShift, &QPushButton::clicked, [this] { ButtonWhiteBalanceShiftClick(); });
  on(ComboBoxQuality, &QComboBox::currentIndexChanged, [this] { ComboBoxQualityChange(); });
  on(ComboBoxWhiteBalance, &QComboBox::currentIndexChanged, [this] { ComboBoxWhiteBalanceChange(); });
  on(formSettings_->TrackBarZoom, &QSlider::valueChanged, [this] { TrackBarZoomChange(); });
  on(&TimerUpdateSettings, &QTimer::timeout, [this] { TimerUpdateSettingsTimer(); });
  // Changing tabs runs the show handler of the page that became current; other pages do nothing.
  connect(PageControlMain, &QTabWidget::currentChanged, this, [this](int index) {
    Guarded([this, index] {
      if (PageControlMain->widget(index) == PageSettings)
        PageSettingsShow();
      else if (PageControlMain->widget(index) == PageFotos)
        PageFotosShow();
    });
  });
  on(ButtonSend, &QPushButton::clicked, [this] { ButtonSendClick(); });
  on(ItemSend, &QAction::triggered, [this] { ButtonSendClick(); });
  on(ButtonDelete, &QPushButton::clicked, [this] { ButtonDeleteClick(); });
  on(ItemClose, &QAction::triggered, [this] { close(); });
  on(ButtonSetTime, &QPushButton::clicked, [this] { ButtonSetTimeClick(); });
  on(ButtonSetOwnerName, &QPushButton::clicked, [this] { ButtonSetOwnerNameClick(); });
  on(ButtonFormatCard, &QPushButton::clicked, [this] { ButtonFormatCardClick(); });
  on(ButtonLockAF, &QPushButton::clicked, [this] { ButtonLockAFClick(); });
  // The loop index becomes the button type, which relies on the order of shutterButtons_.
  for (int i = 0; i < kShutterButtons; ++i)
    on(shutterButtons_[i], &QPushButton::clicked,
       [this, i] { ShutterButtonClick(static_cast<RemoteShutterButtonType>(i)); });
  // Toggling Debug opens or closes the log. LoadParams blocks this signal while it restores the
  // stored state, so no message box appears then.
  connect(CheckBoxDebug, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBoxDebugClick(); }); });
  // Before the menu opens, the check marks are synced with the skin manager's current index. This
  // handler and the skin actions below are not wrapped in Guarded.
  connect(MenuSkins, &QMenu::aboutToShow, this, [this] { MenuSkinsClick(); });
  for (QAction* skin : ItemSkins)
    connect(skin, &QAction::triggered, this, [this, skin] { appSkinManager_->SetSkinIndex(skin->data().toInt()); });
  on(ItemHelp, &QAction::triggered, [this] { ItemHelpClick(); });
  // Help links open a site page. When SitePage returns an empty URL, nothing is opened.
  auto page = [this](QAction* action, const QString& file) {
    connect(action, &QAction::triggered, this, [file] {
      const QString url = idsnap::texts::SitePage(file);
      if (!url.isEmpty()) idsnap::ShellOpen(url);
    });
  };
  page(ItemSite, texts::ProductPage);
  page(ItemVideo, QStringLiteral("remote-video.php"));
  page(ItemSupport, idsnap::texts::PageSupport);
  page(ItemSendError, idsnap::texts::PageSupport);
  connect(ItemAbout, &QAction::triggered, this, [this] {
    TFormAbout about(this);
    about.exec();
  });
  connect(ButtonPCDirectory, &QToolButton::clicked, this, [this] {
    const QString folder = idsnap::Prompts::Current().ChooseFolder(QString(), EditPCDirectory->text());
    if (!folder.isEmpty()) EditPCDirectory->setText(folder);
  });
  // Only the first chosen file becomes the editor path; a cancelled dialog leaves the field
  // unchanged.
  connect(ButtonEditor, &QToolButton::clicked, this, [this] {
    idsnap::FileRequest request;
    request.fileName = EditEditor->text();
    const idsnap::FileChoice choice = idsnap::Prompts::Current().OpenFiles(request);
    if (choice.accepted && !choice.files.isEmpty()) EditEditor->setText(choice.files.first());
  });
  connect(ImageBrowser, &RemoteImageBrowser::ImageSelect, this,
          [this](int index) { Guarded([this, index] { ImageBrowserImageSelect(index); }); });
  connect(&TimerTakePicture, &QTimer::timeout, this, [this] { Guarded([this] { TimerTakePictureTimer(); }); });
  connect(&TimerReceivePictures, &QTimer::timeout, this, [this] { Guarded([this] { TimerReceivePicturesTimer(); }); });
  connect(&TimerFileList, &QTimer::timeout, this, [this] { Guarded([this] { TimerFileListTimer(); }); });

  // Camera callbacks. Only OnRemoteEvent is wrapped in Guarded; it captures by reference because e
  // and data live only for the length of the call. Picture events are accepted and ignored.
  Shutterlink.OnEvent = [this](const EventCallbackType& e) { ShutterlinkEvent(e); };
  Shutterlink.OnGetPictureEvent = [](int32_t) {};
  Shutterlink.OnRemoteEvent = [this](RemoteEventCallbackType e, const AdditionNotifyRemoteEventType& data) {
    Guarded([&] { session_.ShutterlinkRemoteEvent(e, data); });
  };
  Shutterlink.OnRemoteTakePictureEvent = [this](int32_t p) { ShutterlinkRemoteTakePictureEvent(p); };
  Shutterlink.OnRemoteGetPictureEvent = [this](int32_t p) { ShutterlinkRemoteGetPictureEvent(p); };
  Shutterlink.OnRemoteProbeParamEvent = [this](int32_t p) { ShutterlinkRemoteProbeParamEvent(p); };
}

// --- Settings, log, version ---------------------------------------------------

void TFormRemote::LoadParams() {
  // The window placement is restored outside the try block, so a failure there is not swallowed by
  // its catch.
  idsnap::SettingsStore& store = idsnap::SettingsStore::Instance();
  idsnap::LoadFormPlacement(store, kCompany, kProduct, this);
  try {
    const RemoteSettings s = LoadRemoteSettings(store);
    // Signals are blocked so that setting the check box does not run CheckBoxDebugClick and its
    // message box.
    CheckBoxDebug->blockSignals(true);
    CheckBoxDebug->setChecked(s.CheckBoxDebug);
    CheckBoxDebug->blockSignals(false);
    EditPCDirectory->setText(s.EditPCDirectory);
    EditEditor->setText(s.EditEditor);
    // A stored index outside the combo's range, such as 5 for a two-item list, is ignored and the
    // current item stays.
    if (s.ComboBoxTransferMode >= 0 && s.ComboBoxTransferMode < ComboBoxTransferMode->count())
      ComboBoxTransferMode->setCurrentIndex(s.ComboBoxTransferMode);
    if (s.ComboBoxViewfinderThread >= 0 && s.ComboBoxViewfinderThread < ComboBoxViewfinderThread->count())
      ComboBoxViewfinderThread->setCurrentIndex(s.ComboBoxViewfinderThread);
    CheckBoxOnlySupportedParam->setChecked(s.CheckBoxOnlySupportedParam);
    CheckBoxProbeRemoteParameters->setChecked(s.CheckBoxProbeRemoteParameters);
    if (s.PageSettings >= 0 && s.PageSettings < PageControlMain->count())
      PageControlMain->setCurrentIndex(s.PageSettings);
    // When the program is started by a calling editor, the command line fixes the editor path,
    // locks the editor fields, and keeps the handle that ButtonSendClick hands photos to.
    FNDHandle = 0;
    const RemoteCommandLine caller = ParseRemoteCommandLine(arguments_);
    if (caller.HasCaller()) {
      EditEditor->setText(caller.editorPath_);
      EditEditor->setEnabled(false);
      ButtonEditor->setEnabled(false);
      FNDHandle = caller.FNDHandle;
    }
  } catch (...) {
    // Settings that cannot be read keep their defaults.
  }
}

// Writes the same fields LoadParams reads. Write refusals are not reported here;
// SaveSettingsAtClose collects them.
void TFormRemote::SaveParams() {
  idsnap::SettingsStore& store = idsnap::SettingsStore::Instance();
  idsnap::SaveFormPlacement(store, kCompany, kProduct, this);
  RemoteSettings s;
  s.EditPCDirectory = EditPCDirectory->text();
  s.EditEditor = EditEditor->text();
  s.CheckBoxDebug = CheckBoxDebug->isChecked();
  s.ComboBoxTransferMode = ComboBoxTransferMode->currentIndex();
  s.ComboBoxViewfinderThread = ComboBoxViewfinderThread->currentIndex();
  s.CheckBoxOnlySupportedParam = CheckBoxOnlySupportedParam->isChecked();
  s.CheckBoxProbeRemoteParameters = CheckBoxProbeRemoteParameters->isChecked();
  s.PageSettings = PageControlMain->currentIndex();
  SaveRemoteSettings(store, s);
}

// RemoteDataFolder is joined directly with the file name, as it is in
// ButtonStartRemoteProcessClick, where one trailing character is chopped to get the folder without
// its separator.
QString TFormRemote::GetLogFileName() const { return RemoteDataFolder() + QStringLiteral("log.txt"); }

// Nothing is written while Debug is unchecked, so messages from that time are dropped for good.
void TFormRemote::Log(const QString& Text) {
  if (CheckBoxDebug->isChecked()) mLogFile.Write(Text);
}

void TFormRemote::CheckBoxDebugClick() {
  // The check box can change before the window is shown; the message boxes and the file handling
  // run only once it is visible.
  if (!isVisible()) return;
  const QString path = GetLogFileName();
  if (CheckBoxDebug->isChecked()) {
    idsnap::ShowMessageBox(QStringLiteral("Debug is enabled. The logfile (%1) will be created").arg(path),
                           {idsnap::MsgButtons::OK, idsnap::MsgIcon::Information});
    mLogFile.Open(path);
  } else {
    idsnap::ShowMessageBox(QStringLiteral("Debug is disabled. The logfile (%1) will be removed").arg(path),
                           {idsnap::MsgButtons::OK, idsnap::MsgIcon::Information});
    mLogFile.Close();
    QFile::remove(path);
  }
}

QString TFormRemote::GetVersionText() const {
  const QStringList parts = QStringLiteral(IDSNAP_REMOTE_VERSION).split(QLatin1Char('.'));
  if (parts.size() < 4) return {};
  return parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char(' ') + texts::Build + parts[3];
}

void TFormRemote::LogOSVersion() {
  Log(QStringLiteral("OS-version: ") + QSysInfo::prettyProductName());
  Log(QStringLiteral("Distribution: ") + QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion());
  Log(QStringLiteral("Kernel: ") + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
  Log(QStringLiteral("CPU architecture: ") + QSysInfo::currentCpuArchitecture());
}

void TFormRemote::AppException(const idsnap::CaughtException& e) {
  Log(QStringLiteral("AppException. Exception=") + e.Message);
  // A real camera's failure also says what happened and what to do; so does
  // a call made before any camera is connected.
  const bool unconnected =
      e.Message == QLatin1String("Camera not in remote mode") || e.Message == QLatin1String("No camera is connected");
  const QString advice = unconnected ? texts::ConnectFirst : sdk::BackendAdviceFor(e.Message);
  idsnap::ShowMessageBox(advice.isEmpty() ? e.Message : e.Message + QLatin1Char('\n') + advice,
                         {idsnap::MsgButtons::OK, idsnap::MsgIcon::Error});
}

// The status text is the status bar's current message, so any other showMessage call changes what
// StatusText returns.
QString TFormRemote::StatusText() const { return statusBar()->currentMessage(); }

void TFormRemote::SetStatus(const QString& text) { statusBar()->showMessage(text); }

// --- Connection -----------------------------------------------------------------

void TFormRemote::Initvar() {
  // While a session is active this only logs. Otherwise it re-enables the shot buttons and the
  // no-AF item and shows the settings panel.
  Log(QStringLiteral("Enters Initvar"));
  if (sessionActive_) return;
  ButtonTakePic->setEnabled(true);
  ButtonTakePicNoAF->setEnabled(true);
  ItemTakePicNoAF->setEnabled(true);
  PanelSettingsHide->hide();
  PanelSettings->show();
}

// Value enables or disables every camera command together. When enabling, the camera's
// capabilities then decide the viewfinder and AF-lock buttons, and the live-view button and menu
// items follow the buttons.
void TFormRemote::EnableButtons(bool Value, bool KeepTransferMode) {
  Log(QStringLiteral("Enters TFormRemote.EnableButtons"));
  for (QWidget* w : std::initializer_list<QWidget*>{
           ButtonTakePic, ButtonTakePicNoAF, ButtonGetCamSet, ButtonSetCameraSettings, ButtonViewFinder,
           ButtonViewfinderEOS, ButtonSetTime, ButtonSetOwnerName, ButtonFormatCard, ButtonLockAF, ButtonLoadParameters,
           ButtonSaveParameters, ButtonShutterHalfPressed, ButtonShutterComplete, ButtonShutterHalfPressedNonAF,
           ButtonShutterCompleteNonAF, ButtonSettings})
    w->setEnabled(Value);
  // The shutter-off button is not in the list above: it is disabled with the rest but enabled only
  // by ShutterButtonClick's states.
  if (!Value) ButtonShutterOff->setEnabled(false);
  if (Value) {
    const RemoteFuncType& capability = session_.mCameraCapability;
    if (capability.DoSupportViewfinder) {
      // PowerShot cameras use the plain viewfinder button and EOS cameras the EOS one, which the
      // loop above has already enabled.
      if (mCameraInfo.CameraModel == CamModType::CamModPowerShot) {
        ButtonViewFinder->setEnabled(true);
        ButtonViewfinderEOS->setEnabled(false);
      } else {
        ButtonViewFinder->setEnabled(false);
        ButtonViewfinderEOS->show();
      }
      Log(QStringLiteral("ViewFinder is allowed"));
    } else {
      // Nothing in this method calls show() on ButtonViewFinder or ButtonLockAF; only
      // ButtonViewfinderEOS is shown again, in the EOS branch.
      ButtonViewFinder->hide();
      ButtonViewfinderEOS->hide();
      Log(QStringLiteral("ViewFinder is not allowed"));
    }
    if (capability.DoSupportAfLockUnlock) {
      ButtonLockAF->setEnabled(true);
      Log(QStringLiteral("AFLock is allowed"));
    } else {
      ButtonLockAF->hide();
      Log(QStringLiteral("AFLock is not allowed"));
    }
  }
  // isHidden checks each button's own flag. These buttons sit in the hidden PageControl, so
  // isVisible would be false for them at all times.
  ButtonLiveView->setEnabled((ButtonViewFinder->isEnabled() && !ButtonViewFinder->isHidden()) ||
                             (ButtonViewfinderEOS->isEnabled() && !ButtonViewfinderEOS->isHidden()));
  ItemTakePic->setEnabled(ButtonTakePic->isEnabled());
  ItemTakePicNoAF->setEnabled(ButtonTakePicNoAF->isEnabled());
  ItemLiveView->setEnabled(ButtonLiveView->isEnabled());
  // Shooting passes true, so disabling buttons during a shot neither unlocks the transfer mode nor
  // clears the camera name and battery level.
  if (!KeepTransferMode) {
    ComboBoxTransferMode->setEnabled(!Value);
    if (!Value) {
      LabelCameraName->setText(kNoCamera);
      ProgressBarCharger->setValue(0);
    }
  }
  // Exactly one of the two panels is visible: the settings while a camera is usable, the notice
  // otherwise.
  PanelSettings->setVisible(Value);
  PanelSettingsHide->setVisible(!Value);
  LabelSettingsHide->setText(LabelCameraName->text());
  UpdateComponents();
}

// sessionActive_ is set only here. It decides whether the connection button and
// ButtonStartRemoteProcessClick connect or disconnect.
void TFormRemote::SetConnectionButton(bool connected) {
  sessionActive_ = connected;
  ButtonConnection->setText(connected ? kDisconnect : kConnect);
  ButtonConnection->setIcon(style()->standardIcon(connected ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void TFormRemote::ButtonConnectionClick() {
  // Connecting runs the connect through ShowWaitDialog as its callback; disconnecting runs
  // directly.
  if (!sessionActive_)
    ShowWaitDialog(this, texts::Connecting, texts::PleaseWait + QLatin1Char('\n') + texts::ConnectionMayTake,
                   [this](QObject*) { ButtonStartRemoteProcessClick(); });
  else
    ButtonStartRemoteProcessClick();
}

void TFormRemote::ButtonStartRemoteProcessClick() {
  idsnap::BusyCursor busy;
  Log(QStringLiteral("Enters TForm_Remote.Button_StartRemoteProcessClick"));
  if (!sessionActive_) {
    // The transfer-mode index becomes the release mode, and the connection options are locked
    // until EnableConnectionOptions releases them.
    if (ComboBoxTransferMode->currentIndex() >= 0)
      session_.mReleaseMode = static_cast<ReleaseModeType>(ComboBoxTransferMode->currentIndex());
    CheckBoxOnlySupportedParam->setEnabled(false);
    CheckBoxProbeRemoteParameters->setEnabled(false);
    ComboBoxViewfinderThread->setEnabled(false);
    ConnectToCamera();
    // Only-supported shows the connected camera's parameters; otherwise all parameters are listed.
    mCurrentCamera = CheckBoxOnlySupportedParam->isChecked() ? AvailRemoteCamerasType::ConnectedCameraParameters
                                                             : AvailRemoteCamerasType::AllParameters;
    // Chops the trailing separator, so a folder ending in "Remote/" is passed as "Remote".
    QString cache = RemoteDataFolder();
    cache.chop(1);
    session_.StartReleasePic(CheckBoxProbeRemoteParameters->isChecked(), cache);
    FillParameterLists();
    SetConnectionButton(true);
  } else {
    // Disconnecting closes live view and resets the button and options first.
    // Disconnect_from_powershot and EnableButtons then run whether or not StopReleasePic throws,
    // and its exception is rethrown to Guarded.
    if (liveView_) liveView_->CloseWindows();
    SetConnectionButton(false);
    EnableConnectionOptions();
    try {
      session_.StopReleasePic();
    } catch (...) {
      Disconnect_from_powershot();
      EnableButtons(false, false);
      throw;
    }
    Disconnect_from_powershot();
    EnableButtons(false, false);
  }
}

void TFormRemote::ConnectToCamera() {
  // Does nothing while a camera is connected.
  if (mConnToCamera) return;
  try {
    Log(QStringLiteral("Shutterlink.OpenCameraEnumeration"));
    const CameraConnectedType cameras = Shutterlink.OpenCameraEnumeration();
    mCamerasEnumerated = true;
    // If the enumeration finds no camera, the exception carries the checks for the user, and the
    // catch below logs it and sets the failed status.
    if (cameras.PowerShotCameras.isEmpty() && cameras.EOSCameras.isEmpty())
      throw ECamException(texts::NoCameraFound + QLatin1Char('\n') + texts::NoCameraFoundChecks);
    TFormSelectCamera* choice = FormSelectCamera();
    choice->setResult(QDialog::Accepted);
    choice->ComboBoxCameras->clear();
    bool cancelled = false;
    // PowerShot cameras take precedence.
    const bool powerShot = !cameras.PowerShotCameras.isEmpty();
    const QStringList& names = powerShot ? cameras.PowerShotCameras : cameras.EOSCameras;
    const CamModType model = powerShot ? CamModType::CamModPowerShot : CamModType::CamModEOS;
    const QString modelText = powerShot ? QStringLiteral("CamModPowerShot") : QStringLiteral("CamModEOS");
    // A single camera is connected at index 0 without asking; two or more open the selection
    // dialog, whose combo index becomes the connect index.
    if (names.size() == 1) {
      Log(powerShot ? QStringLiteral("Shutterlink.Connect. Para1=CamModPowerShot Para2=0")
                    : QStringLiteral("Shutterlink.Connect. Para1=CamModEOS, Para2=0"));
      mCameraInfo = Shutterlink.Connect(model, 0);
    } else {
      choice->ComboBoxCameras->addItems(names);
      choice->ComboBoxCameras->setCurrentIndex(0);
      if (choice->exec() == QDialog::Accepted) {
        const int index = choice->ComboBoxCameras->currentIndex();
        Log(QStringLiteral("Shutterlink.Connect. Para1=") + modelText + QStringLiteral(" Para2=") +
            QString::number(index));
        mCameraInfo = Shutterlink.Connect(model, index);
      } else {
        cancelled = true;
      }
    }
    Log(QStringLiteral("CameraInfo.CameraModel     = ") + QString::number(static_cast<int>(mCameraInfo.CameraModel)));
    Log(QStringLiteral("CameraInfo.CameraModelName = ") + mCameraInfo.CameraModelName);
    Log(QStringLiteral("CameraInfo.OwnerName       = ") + mCameraInfo.OwnerName);
    // After a cancelled choice only the log lines run: mConnToCamera stays false and the window is
    // left unchanged.
    if (cancelled) return;
    ProgressBar->setValue(0);
    // Battery states other than these three leave the gauge at its previous value.
    switch (mCameraInfo.Battery.BatteryStatus) {
      case BatteryStatusType::BatteryStatusNormal:
        ProgressBarCharger->setValue(3);
        break;
      case BatteryStatusType::BatteryStatusWeak:
        ProgressBarCharger->setValue(2);
        break;
      case BatteryStatusType::BatteryStatusSafetyLow:
        ProgressBarCharger->setValue(1);
        break;
      default:
        break;
    }
    LabelCameraName->setText(mCameraInfo.CameraModelName);
    // The no-AF button is hidden for this one model name and shown for every other.
    ButtonTakePicNoAF->setVisible(mCameraInfo.CameraModelName != QStringLiteral("Canon EOS 1000D"));
    Log(QStringLiteral("Shutterlink.GetBodyID"));
    LabelBodyIDValue->setText(Shutterlink.GetBodyID());
    Log(QStringLiteral("Updates owner name"));
    EditOwnerName->setText(mCameraInfo.OwnerName);
    SetStatus(kConnected);
    mConnToCamera = true;
    Log(QStringLiteral("Camera model=") + mCameraInfo.CameraModelName);
    Log(QStringLiteral("Camera name=") + mCameraInfo.OwnerName);
    Log(QStringLiteral("Camera connected"));
    // Stopping before starting restarts the interval even when the timer was already running.
    TimerUpdateSettings.stop();
    TimerUpdateSettings.start();
  } catch (...) {
    Log(QStringLiteral("ConnectToCamera. Exception=") + idsnap::DescribeCurrentException().Message);
    SetStatus(texts::ConnectionFailed);
    mConnToCamera = false;
    throw;
  }
}

void TFormRemote::Disconnect_from_powershot() {
  // Without a connection only the status changes; live view and the enumeration are left alone.
  if (!mConnToCamera) {
    SetStatus(texts::AlreadyDisconnected);
    return;
  }
  if (liveView_) liveView_->CloseWindows();
  try {
    // The flag is cleared before Disconnect, so it stays false even if Disconnect throws. In that
    // case mCamerasEnumerated stays true and FormClose later closes the enumeration.
    mConnToCamera = false;
    Shutterlink.Disconnect();
    Shutterlink.CloseCameraEnumeration();
    mCamerasEnumerated = false;
    SetStatus(kDisconnected);
    Log(QStringLiteral("Camera is disconnected"));
  } catch (...) {
    Log(QStringLiteral("Disconnect_from_powershot. Exception=") + idsnap::DescribeCurrentException().Message);
    SetStatus(texts::ConnectionError);
    throw;
  }
}

void TFormRemote::EnableConnectionOptions() {
  ComboBoxTransferMode->setEnabled(true);
  CheckBoxOnlySupportedParam->setEnabled(true);
  CheckBoxProbeRemoteParameters->setEnabled(true);
  ComboBoxViewfinderThread->setEnabled(true);
}

// Ends a session after a fault with no further messages. Each step's failure is logged and
// swallowed, so later steps still run, and the controls end up disconnected.
void TFormRemote::CloseFaultedSession() {
  if (!mConnToCamera) return;
  Log(QStringLiteral("The session ended with a fault"));
  if (liveView_) liveView_->CloseWindows();
  SetConnectionButton(false);
  EnableConnectionOptions();
  // The fault is what the user is told; a dead camera may refuse the rest.
  auto quietly = [this](const std::function<void()>& step) {
    try {
      step();
    } catch (...) {
      Log(QStringLiteral("CloseFaultedSession. Exception=") + idsnap::DescribeCurrentException().Message);
    }
  };
  quietly([this] { session_.StopReleasePic(); });
  quietly([this] { Disconnect_from_powershot(); });
  EnableButtons(false, false);
  ProgressBar->setValue(0);
  ProgressBar->hide();
}

// --- Camera events and small commands ----------------------------------------------

void TFormRemote::ShutterlinkEvent(const EventCallbackType& Event) {
  // Every callback is logged with its severity, event number and a timestamp, whether or not it
  // produces a message.
  Log(QStringLiteral("Callback Severity=") + QString::number(static_cast<int>(Event.Severity)) +
      QStringLiteral("Event =") + QString::number(static_cast<int>(Event.Event)) + QStringLiteral("Time = ") + Stamp());
  if (auto message = CameraEventMessage(Event)) {
    // A real camera that went away also says what happened and what to do.
    if (Event.Severity == EventSeverityType::EventSeverityClosing)
      if (const QString advice = sdk::BackendAdvice(eds::kErrCommDisconnected); !advice.isEmpty())
        message->Caption += QLatin1Char('\n') + advice;
    // The message is queued on the message thread, so the callback returns without waiting for the
    // user.
    mMessageThread->AddMessage(*message);
  }
  // The camera shut down or went away: its session is over. Closed after the
  // queue's tick, since closing the enumeration takes the queue's timer away.
  if (Event.Severity == EventSeverityType::EventSeverityClosing)
    QTimer::singleShot(0, this, [this] { Guarded([this] { CloseFaultedSession(); }); });
}

// The bar shows only strictly between 0 and its maximum: 50 shows it, while 0 and 100 hide it.
void TFormRemote::ShowProgress(const QString& status, int32_t percent) {
  SetStatus(status);
  ProgressBar->setValue(percent);
  ProgressBar->setVisible(percent > 0 && percent < ProgressBar->maximum());
}

void TFormRemote::ShutterlinkRemoteGetPictureEvent(int32_t percent) { ShowProgress(texts::SavingPhoto, percent); }

void TFormRemote::ShutterlinkRemoteTakePictureEvent(int32_t percent) { ShowProgress(kConnected, percent); }

void TFormRemote::ShutterlinkRemoteProbeParamEvent(int32_t percent) {
  // The "%d" placeholder in the text is replaced by the percentage, so 40 puts "40" in its place.
  ShowProgress(QString(texts::ParametersProbed).replace(QStringLiteral("%d"), QString::number(percent)), percent);
}

void TFormRemote::ButtonSetTimeClick() { Shutterlink.SetTimeInCamera(idsnap::Clock::Current().Now()); }

void TFormRemote::ButtonSetOwnerNameClick() { Shutterlink.SetOwnerName(EditOwnerName->text()); }

void TFormRemote::ButtonFormatCardClick() { Shutterlink.FormatCameraCard(); }

void TFormRemote::ButtonLockAFClick() {
  // An unsupported camera throws before the state flips, so the caption and afLocked_ stay as they
  // were.
  if (!session_.mCameraCapability.DoSupportAfLockUnlock) throw ECamException(texts::NoAfLock);
  afLocked_ = !afLocked_;
  ButtonLockAF->setText(afLocked_ ? kUnlockAF : kLockAF);
  Shutterlink.RemoteAFLock(afLocked_);
}

void TFormRemote::ShutterButtonClick(RemoteShutterButtonType pressed) {
  // The shutter is pressed first; if that throws, the button states are left unchanged.
  Shutterlink.RemotePressShutter(pressed);
  const std::array<bool, 5> states = ShutterButtonStates(pressed);
  for (int i = 0; i < kShutterButtons; ++i) shutterButtons_[i]->setEnabled(states[i]);
}

void TFormRemote::MenuSkinsClick() {
  const int index = appSkinManager_->SkinIndex();
  // Checks the item whose tag equals the current skin index and unchecks the rest; if no tag
  // matches, none is checked.
  for (QAction* item : ItemSkins) item->setChecked(item->data().toInt() == index);
}

void TFormRemote::ItemHelpClick() {
  // Help is a local page beside the program's parent folder; OpenOrTellWhere shows
  // kMsgHelpNotOpened when it cannot be opened.
  idsnap::OpenOrTellWhere(ParentFolder() + QStringLiteral("Help/index.html"), idsnap::kMsgHelpNotOpened);
}

// --- Shooting ----------------------------------------------------------------------

void TFormRemote::ButtonTakePicClick() {
  try {
    // From the main window the controls go to the camera first; a live-view
    // window's shutter buttons shoot with what the camera holds.
    if (QApplication::activeWindow() == this && session_.mReleaseProcessActive) ButtonSetCameraSettingsClick();
    Log(QStringLiteral("Enters ButtonTakePicClick"));
    // The folder is checked before any button is disabled, so a folder failure leaves the window
    // as it was.
    PreparePhotoFolder();
    Initvar();
    EnableButtons(false, true);
    SetStatus(texts::TakingPicture);
    try {
      TakePicture();
    } catch (...) {
      EnableButtons(true, true);
      // No shot is on its way.
      SetStatus(session_.mReleaseProcessActive ? kConnected : kDisconnected);
      throw;
    }
    EnableButtons(true, true);
  } catch (...) {
    // Every failure, including one from the folder or the settings, is logged here and then
    // rethrown to Guarded.
    Log(QStringLiteral("Button_TakePicClick Exception=") + idsnap::DescribeCurrentException().Message);
    throw;
  }
}

void TFormRemote::TakePicture() { session_.TakePicture(); }

void TFormRemote::PreparePhotoFolder() {
  // The folder is taken from the edit field each time, so a path typed since the last shot
  // applies.
  session_.photoFolder_ = EditPCDirectory->text();
  try {
    session_.PreparePhotoFolder();
  } catch (...) {
    // No shot is on its way: the last shot's "Получение снимка..." goes (a
    // count of held shots the session showed stays).
    if (StatusText() == texts::TakingPicture) SetStatus(session_.mReleaseProcessActive ? kConnected : kDisconnected);
    throw;
  }
}

void TFormRemote::ButtonTakePicNoAFClick() {
  // A picture that cannot be saved is not taken, as for "Сделать снимок".
  PreparePhotoFolder();
  // The controls go to the camera first, as for "Сделать снимок".
  if (QApplication::activeWindow() == this && session_.mReleaseProcessActive) ButtonSetCameraSettingsClick();
  // The full non-AF press is always followed by shutter off, whether it succeeds or throws, so the
  // shutter is not left pressed.
  try {
    Shutterlink.RemotePressShutter(RemoteShutterButtonType::RemoteShutterButtonCompletelyPressedNonAF);
  } catch (...) {
    Shutterlink.RemotePressShutter(RemoteShutterButtonType::RemoteShutterButtonOff);
    throw;
  }
  Shutterlink.RemotePressShutter(RemoteShutterButtonType::RemoteShutterButtonOff);
}

void TFormRemote::TimerTakePictureTimer() {
  // Stopped first, so each start of the timer takes exactly one picture.
  TimerTakePicture.stop();
  ButtonTakePicClick();
}

void TFormRemote::TimerReceivePicturesTimer() {
  // The folder is read from the edit field on every tick, so a changed path applies to the next
  // received picture.
  session_.photoFolder_ = EditPCDirectory->text();
  session_.TimerReceivePicturesTimer();
}

void TFormRemote::ShowHeldShots(int count) {
  ButtonSaveHeld->setVisible(count > 0);
  ButtonSaveHeldElsewhere->setVisible(count > 0);
}

void TFormRemote::SaveHeldShots(const QString& folder) {
  // The error names how many shots are still held and the folder in native form; Guarded shows it
  // to the user.
  if (!session_.SaveHeldShots(folder))
    throw EInOutError(
        texts::HeldShotsStillNotSaved.arg(session_.HeldShotCount()).arg(QDir::toNativeSeparators(folder)));
}

bool TFormRemote::HeldShotsLetClose() {
  // With no held shots, closing is allowed without asking.
  if (session_.HeldShotCount() == 0) return true;
  // Closing loses them: only a deliberate "Да" does it, never Enter or Escape.
  return idsnap::ShowMessageBox(texts::AskCloseWithHeldShots.arg(session_.HeldShotCount()),
                                {idsnap::MsgButtons::YesNo, idsnap::MsgIcon::Warning, 2}) == idsnap::MsgResult::Yes;
}

void TFormRemote::TimerFileListTimer() {
  // The timer is stopped while the list drains, and Restart's destructor starts it again on every
  // exit, including the early return and an exception.
  TimerFileList.stop();
  struct Restart {
    QTimer& timer;
    ~Restart() { timer.start(); }
  } restart{TimerFileList};
  if (session_.TakePicFiles.isEmpty()) return;
  while (!session_.TakePicFiles.isEmpty()) {
    const QString name = session_.TakePicFiles.first();
    // A name already in the browser is skipped, but it is still removed from the session's list.
    if (ImageBrowser->IndexOf(name) < 0) {
      ImageBrowser->Append(name);
      UpdateComponents();
    }
    session_.TakePicFiles.removeFirst();
  }
  // The current selection is reloaded so the preview and buttons follow the new list.
  ImageBrowserImageSelect(ImageBrowser->Selected());
}

void TFormRemote::ClearPreview() { Image32->SetPicture(QImage()); }

void TFormRemote::ImageBrowserImageSelect(int idx) {
  // An index out of range, including -1 for no selection, clears the preview.
  if (idx < 0 || idx >= ImageBrowser->Count()) {
    ClearPreview();
  } else {
    const QSize screen = idsnap::ScreenInfo::Current().ScreenSize();
    // The camera program leaves the EXIF orientation alone.
    const idsnap::PictureLoadResult loaded =
        idsnap::LoadPictureToBitmap32({ImageBrowser->FileName(idx), screen.width(), screen.height(), false});
    // A failed load gives a null image, which clears the preview.
    QImage picture = loaded.Ok() ? loaded.bitmap.Image() : QImage();
    // A picture larger than the screen is scaled down with fast filtering, keeping its aspect
    // ratio; smaller pictures keep their size.
    if (!picture.isNull() && (picture.width() > screen.width() || picture.height() > screen.height()))
      picture = picture.scaled(screen, Qt::KeepAspectRatio, Qt::FastTransformation);
    Image32->SetPicture(picture);
  }
  UpdateComponents();
}

QString TFormRemote::SelectedFile() const {
  const int selected = ImageBrowser->Selected();
  // With no selection the result is an empty string, which disables sending in UpdateComponents.
  return selected >= 0 ? ImageBrowser->FileName(selected) : QString();
}

void TFormRemote::UpdateComponents() {
  LabelEmpty->setVisible(ImageBrowser->Count() == 0);
  ButtonDelete->setEnabled(ImageBrowser->Selected() >= 0);
  PanelEmpty->setVisible(Image32->Empty());
  const QString selected = SelectedFile();
  // Sending needs a selected file that still exists on disk; the menu item copies the button's
  // state.
  ButtonSend->setEnabled(!selected.isEmpty() && QFileInfo::exists(selected));
  ItemSend->setEnabled(ButtonSend->isEnabled());
}

void TFormRemote::ButtonDeleteClick() {
  const int selected = ImageBrowser->Selected();
  if (selected < 0) return;
  const QString file = ImageBrowser->FileName(selected);
  // A file already gone from disk is dropped from the list without asking; an existing file is
  // deleted only after "Yes".
  if (!QFileInfo::exists(file)) {
    ImageBrowser->Remove(selected);
    ClearPreview();
  } else if (idsnap::ShowMessageBox(texts::AskDeletePhoto, {idsnap::MsgButtons::YesNo, idsnap::MsgIcon::Question}) ==
             idsnap::MsgResult::Yes) {
    QFile::remove(file);
    ImageBrowser->Remove(selected);
    ClearPreview();
  }
  // If an item is still selected after removal, it is loaded into the preview.
  if (ImageBrowser->Selected() >= 0) ImageBrowserImageSelect(ImageBrowser->Selected());
  UpdateComponents();
}

void TFormRemote::ButtonSendClick() {
  const QString photo = SelectedFile();
  // With a calling editor's handle, a successful hand-over closes this window and a refusal is
  // logged and shown in the status bar.
  if (FNDHandle != 0) {
    switch (SendPhotoToEditor(FNDHandle, EditEditor->text(), photo)) {
      case SendOutcome::HandedOver:
        close();
        break;
      case SendOutcome::HandoverFailed:
        Log(QStringLiteral("The editor did not take the photo ") + photo);
        SetStatus(kMsgHandoverFailed);
        break;
      default:
        break;
    }
    return;
  }
  const QString editor = EditEditor->text();
  // A missing or empty editor path first asks whether to choose one. "Yes" clicks the browse
  // button, which runs its file dialog before the send below.
  if (editor.isEmpty() || !QFileInfo::exists(editor)) {
    if (idsnap::ShowMessageBox(texts::AskOutsideEditorPath,
                               {idsnap::MsgButtons::YesNo, idsnap::MsgIcon::Information}) != idsnap::MsgResult::Yes)
      return;
    ButtonEditor->click();
  }
  SendPhotoToEditor(0, EditEditor->text(), photo);
}

// --- Window events -----------------------------------------------------------------

void TFormRemote::showEvent(QShowEvent* event) {
  // Initvar runs on every show, and the battery gauge is placed once the status bar has its size.
  QMainWindow::showEvent(event);
  Initvar();
  FormResize();
}

void TFormRemote::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

bool TFormRemote::eventFilter(QObject* watched, QEvent* event) {
  // Resizes of the status bar alone move the gauge too; the event is still passed on to the base
  // class.
  if (watched == statusBar() && event->type() == QEvent::Resize) FormResize();
  return QMainWindow::eventFilter(watched, event);
}

void TFormRemote::FormResize() {
  QStatusBar* status = statusBar();
  // With a 960-pixel-wide, 24-pixel-high bar and a 100x16 gauge, the gauge goes to x = 960-100-28
  // = 832, y = (24-16)/2 = 4, and the label ends 8 pixels to its left.
  const int barLeft = status->width() - ProgressBarCharger->width() - 28;
  const int top = (status->height() - ProgressBarCharger->height()) / 2;
  ProgressBarCharger->move(barLeft, top);
  LabelCharger->move(barLeft - LabelCharger->width() - 8, (status->height() - LabelCharger->height()) / 2);
}

void TFormRemote::closeEvent(QCloseEvent* event) {
  // If the user keeps held shots, the close is ignored and the window stays open.
  if (!HeldShotsLetClose()) {
    event->ignore();
    return;
  }
  // FormClose runs here, and closed_ keeps the destructor's call from repeating it.
  Guarded([this] { FormClose(); });
  // While the window is still up, so what the disk refuses is told and can
  // be tried again.
  Guarded([this] { SaveSettingsAtClose(); });
  QMainWindow::closeEvent(event);
}

void TFormRemote::SaveSettingsAtClose() {
  idsnap::MakeExitWrites([this] {
    idsnap::SettingsStore& store = idsnap::SettingsStore::Instance();
    // A failure left over from earlier writes is cleared first, so only this attempt's refusals
    // are reported.
    store.TakeWriteFailure();  // only this attempt's refusals
    SaveParams();
    appSkinManager_->SaveSkin();
    idsnap::ExitWrites writes;
    // Only a settings-write failure is collected; MakeExitWrites receives the list of failures.
    if (auto failed = idsnap::TakeSettingsWriteFailure(store, idsnap::kWhatSettings))
      writes.Failures.push_back(*failed);
    return writes;
  });
  // Set after MakeExitWrites returns, so the destructor does not save the settings or the skin a
  // second time.
  settingsSaved_ = true;
}

void TFormRemote::FormClose() {
  // Runs at most once, whether reached from closeEvent or the destructor.
  if (closed_) return;
  closed_ = true;
  Log(QStringLiteral("Enters TForm_Remote.FormClose"));
  if (formPictureStyle_ && formPictureStyle_->isVisible()) formPictureStyle_->close();
  if (liveView_) liveView_->CloseWindows();
  // An active camera gets shutter off (when that button is enabled), then its session is stopped
  // and it is disconnected, in that order.
  if (session_.mCameraIsActive) {
    if (ButtonShutterOff->isEnabled()) ShutterButtonClick(RemoteShutterButtonType::RemoteShutterButtonOff);
    session_.StopReleasePic();
    Disconnect_from_powershot();
  }
  // An enumeration still open, for example after a failed disconnect or a cancelled camera choice,
  // is closed here.
  if (mCamerasEnumerated) {
    Shutterlink.CloseCameraEnumeration();
    mCamerasEnumerated = false;
  }
}

}  // namespace remote
