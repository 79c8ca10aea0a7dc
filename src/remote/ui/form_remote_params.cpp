// The main window's shooting-parameter controls and its side of live view.
// The lists, texts and record mapping are the model's (remote_params_model.h);
// here the widgets are copied to and from its view and the camera is asked.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/utils.h"
#include "remote/remote_log.h"
#include "remote/remote_texts.h"
#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_picture_style.h"
#include "remote/ui/form_remote.h"
#include "remote/ui/form_whitebalance_shift.h"
#include "remote/ui/params_dialogs.h"

namespace remote {

namespace {

using Kind = RemoteParamKind;

}  // namespace

// The combo lambda captures row by reference, so combos and hand-placed rows share one running
// index: six combos take rows 0–5, the Kelvin field row 6, the white-balance button row 7, the
// next four combos rows 8–11 and the picture-style button row 12.
void TFormRemote::BuildSettingsPanel() {
  auto* grid = new QGridLayout(PanelSettings);
  int row = 0;
  auto combo = [&](QLabel*& label, QComboBox*& box, const char* labelName, const char* boxName, const QString& text) {
    label = new QLabel(text, PanelSettings);
    label->setObjectName(QLatin1String(labelName));
    box = new QComboBox(PanelSettings);
    box->setObjectName(QLatin1String(boxName));
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    ++row;
  };
  combo(LabelQuality, ComboBoxQuality, "LabelQuality", "ComboBoxQuality", QStringLiteral("Качество:"));
  combo(LabelSize, ComboBoxSize, "LabelSize", "ComboBoxSize", QStringLiteral("Размер:"));
  combo(LabelTv, ComboBoxTv, "LabelTv", "ComboBoxTv", QStringLiteral("Экспозиция:"));
  combo(LabelAv, ComboBoxAv, "LabelAv", "ComboBoxAv", QStringLiteral("Диафрагма:"));
  combo(LabelISO, ComboBoxISO, "LabelISO", "ComboBoxISO", QStringLiteral("ISO:"));
  combo(LabelWhiteBalance, ComboBoxWhiteBalance, "LabelWhiteBalance", "ComboBoxWhiteBalance",
        QStringLiteral("Баланс белого:"));
  LabelWhiteBalanceKelvin = new QLabel(QStringLiteral("Цвет. температура:"), PanelSettings);
  LabelWhiteBalanceKelvin->setObjectName(QStringLiteral("LabelWhiteBalanceKelvin"));
  EditWhiteBalanceKelvin = new QLineEdit(PanelSettings);
  EditWhiteBalanceKelvin->setObjectName(QStringLiteral("EditWhiteBalanceKelvin"));
  // Only integers get in; an emptied field reads as 0, which is never written.
  EditWhiteBalanceKelvin->setValidator(new QIntValidator(0, 100000, EditWhiteBalanceKelvin));
  grid->addWidget(LabelWhiteBalanceKelvin, row, 0);
  grid->addWidget(EditWhiteBalanceKelvin, row, 1);
  ++row;
  ButtonWhiteBalanceShift = new QPushButton(QStringLiteral("Установить баланс белого"), PanelSettings);
  ButtonWhiteBalanceShift->setObjectName(QStringLiteral("ButtonWhiteBalanceShift"));
  grid->addWidget(ButtonWhiteBalanceShift, row++, 0, 1, 2);
  combo(LabelAFMode, ComboBoxAFMode, "LabelAFMode", "ComboBoxAFMode", QStringLiteral("Режим фокуса:"));
  combo(LabelMeteringMode, ComboBoxMeteringMode, "LabelMeteringMode", "ComboBoxMeteringMode",
        QStringLiteral("Режим замера:"));
  combo(LabelDriveMode, ComboBoxDriveMode, "LabelDriveMode", "ComboBoxDriveMode", QStringLiteral("Режим съемки:"));
  combo(LabelColorSpace, ComboBoxColorSpace, "LabelColorSpace", "ComboBoxColorSpace",
        QStringLiteral("Цветовой профиль:"));
  ButtonPictureStyle = new QPushButton(QStringLiteral("Выбрать стиль фото"), PanelSettings);
  ButtonPictureStyle->setObjectName(QStringLiteral("ButtonPictureStyle"));
  grid->addWidget(ButtonPictureStyle, row++, 0, 1, 2);
  // The stretch goes on the empty row after the last control (row 13), so spare height collects
  // below the controls and does not spread them apart.
  grid->setRowStretch(row, 1);
  for (QComboBox* box : {ComboBoxQuality, ComboBoxSize, ComboBoxTv, ComboBoxAv, ComboBoxISO, ComboBoxWhiteBalance,
                         ComboBoxAFMode, ComboBoxMeteringMode, ComboBoxDriveMode, ComboBoxColorSpace})
    box->setEnabled(false);
  // The Kelvin field and the two buttons become enabled only in ShowParamControls, from the flags
  // the model puts in params_.
  EditWhiteBalanceKelvin->setEnabled(false);
  ButtonWhiteBalanceShift->setEnabled(false);
  ButtonPictureStyle->setEnabled(false);
  // "Авто" until a camera fills the lists; the dialogs do not exist yet.
  remote::UpdateSettings(params_);
  // Only the main-window combos are shown here; the Kelvin field and both buttons keep the
  // disabled state set above.
  for (Kind kind : MainWindowParams()) ShowParamControl(ParamComboBox(kind), params_[kind]);
}

// Maps each main-window parameter kind to its combo. Any other kind returns nullptr, and the
// caller passes that value on unchanged.
QComboBox* TFormRemote::ParamComboBox(RemoteParamKind kind) const {
  switch (kind) {
    case Kind::CompQuality:
      return ComboBoxQuality;
    case Kind::ImageSize:
      return ComboBoxSize;
    case Kind::DriveMode:
      return ComboBoxDriveMode;
    case Kind::MLWeiMode:
      return ComboBoxMeteringMode;
    case Kind::AFMode:
      return ComboBoxAFMode;
    case Kind::WhiteBalanceSetting:
      return ComboBoxWhiteBalance;
    case Kind::ColorSpace:
      return ComboBoxColorSpace;
    case Kind::ISO:
      return ComboBoxISO;
    case Kind::AV:
      return ComboBoxAv;
    case Kind::TV:
      return ComboBoxTv;
    default:
      return nullptr;
  }
}

TFormWhitebalanceShift* TFormRemote::FormWhitebalanceShift() {
  // The dialog is made on first use and filled from params_ at once. ShowParamControls skips it
  // while it does not exist, so this is where it gets its current values.
  if (!formWhitebalanceShift_) {
    formWhitebalanceShift_ = new TFormWhitebalanceShift(this);
    ShowInWhitebalanceShiftDialog(*formWhitebalanceShift_, params_);
  }
  return formWhitebalanceShift_;
}

TFormPictureStyle* TFormRemote::FormPictureStyle() {
  // This works the same way as FormWhitebalanceShift: the dialog is made lazily, filled from
  // params_ when made, and owned by this form as its Qt parent.
  if (!formPictureStyle_) {
    formPictureStyle_ = new TFormPictureStyle(this);
    ShowInPictureStyleDialog(*formPictureStyle_, params_);
  }
  return formPictureStyle_;
}

// Copies every widget's state into params_: the main combos, the settings dialog, any sub-dialogs
// that exist, and the Kelvin text. Each model call below is preceded by this, so the model works
// on what the user sees now.
void TFormRemote::ReadParamControls() {
  for (Kind kind : MainWindowParams()) ReadParamControl(ParamComboBox(kind), params_[kind]);
  ReadSettingsDialog(*formSettings_, params_);
  // Dialogs not made yet hold nothing new; they are filled when made.
  if (formWhitebalanceShift_) ReadWhitebalanceShiftDialog(*formWhitebalanceShift_, params_);
  if (formPictureStyle_) ReadPictureStyleDialog(*formPictureStyle_, params_);
  // The Kelvin value is kept as raw text; the validator lets only integers in.
  params_.whiteBalanceKelvin = EditWhiteBalanceKelvin->text();
}

// The reverse of ReadParamControls: params_ is written back onto every widget, and the enabled
// state of the Kelvin field and the two buttons comes from the model's flags.
void TFormRemote::ShowParamControls() {
  for (Kind kind : MainWindowParams()) ShowParamControl(ParamComboBox(kind), params_[kind]);
  ShowInSettingsDialog(*formSettings_, params_);
  if (formWhitebalanceShift_) ShowInWhitebalanceShiftDialog(*formWhitebalanceShift_, params_);
  if (formPictureStyle_) ShowInPictureStyleDialog(*formPictureStyle_, params_);
  {
    // The blocker stops any handler connected to the field from running while params_ is being
    // written out.
    const QSignalBlocker quiet(EditWhiteBalanceKelvin);
    EditWhiteBalanceKelvin->setText(params_.whiteBalanceKelvin);
  }
  EditWhiteBalanceKelvin->setEnabled(params_.whiteBalanceKelvinEnabled);
  ButtonWhiteBalanceShift->setEnabled(params_.whiteBalanceShiftEnabled);
  ButtonPictureStyle->setEnabled(params_.pictureStyleEnabled);
}

void TFormRemote::FillParameterLists() {
  // The lists are rebuilt from the camera's capability first. The controls are read next, so the
  // user's current choices are in params_ when the model fills from the new lists, and then
  // everything is shown.
  const RemoteReleaseAvailParametersType& supported = session_.mCameraCapability.RemoteParamSupported;
  mCameraRemoteParam = BuildParameterLists(mCurrentCamera, supported, session_.mCameraCapability.OwnValueTexts);
  ReadParamControls();
  remote::FillParameterLists(params_, mCameraRemoteParam, supported, ButtonTakePic->isEnabled());
  ShowParamControls();
}

// The same order of read, model and show applies here, this time with values the camera reported.
void TFormRemote::ShowRemoteParams(const RemoteReleaseParametersType& Params) {
  ReadParamControls();
  remote::ShowRemoteParams(params_, mCameraRemoteParam, Params);
  ShowParamControls();
}

// Builds the record to send to the camera from the widgets' current state.
RemoteReleaseParametersType TFormRemote::ReadRemoteParams() {
  ReadParamControls();
  return remote::ReadRemoteParams(params_, mCameraRemoteParam);
}

// Unlike ShowParamControls, this refreshes only the main combos and leaves the dialogs, the Kelvin
// text and the buttons as they are.
void TFormRemote::UpdateSettings() {
  ReadParamControls();
  remote::UpdateSettings(params_);
  for (Kind kind : MainWindowParams()) ShowParamControl(ParamComboBox(kind), params_[kind]);
}

void TFormRemote::ComboBoxQualityChange() {
  ReadParamControls();
  remote::ComboBoxQualityChange(params_, mCameraRemoteParam);
  // All controls are shown again after the model reacts to the quality choice, so anything it
  // changed in params_ becomes visible.
  ShowParamControls();
}

void TFormRemote::ComboBoxWhiteBalanceChange() {
  ReadParamControls();
  remote::ComboBoxWhiteBalanceChange(params_, mCameraRemoteParam);
  // Only the Kelvin field's enabled state follows the white-balance choice; no other widget is
  // redrawn.
  EditWhiteBalanceKelvin->setEnabled(params_.whiteBalanceKelvinEnabled);
}

namespace {

void LogLines(TFormRemote& form, const RemoteReleaseParametersType& params) {
  for (const QString& line : LogRemoteParams(params)) form.Log(line);
}

}  // namespace

void TFormRemote::ShowCameraParams(const RemoteReleaseParametersType& params) {
  // Order matters here. The camera's values go into the controls first, then both change handlers
  // recompute their dependent state from those values, and lastRead_ records what the camera held
  // so that RefusedParamNames can compare against it later.
  Log(QStringLiteral("Sets remote parameters to dialogue"));
  LogLines(*this, params);
  ShowRemoteParams(params);
  ComboBoxWhiteBalanceChange();
  ComboBoxQualityChange();
  lastRead_ = params;
}

void TFormRemote::ButtonGetCamSetClick() {
  // The body's lists first (a lens may have changed): its values read on them.
  if (Shutterlink.RemoteReadStopLists(session_.mCameraCapability)) FillParameterLists();
  ShowCameraParams(Shutterlink.RemoteGetRemoteParams());
  // The zoom range and position are read only from a body that reports zoom support.
  if (session_.mCameraCapability.DoSupportZoom) {
    const ZoomBarState bar = ZoomBarFromCapability(Shutterlink.RemoteGetZoomPos());
    // The settings slider and the PowerShot viewfinder slider get the same range. Without the
    // blocker, the viewfinder slider's valueChanged would run through ZoomTrackBarChanged and send
    // the position straight back to the camera.
    for (QSlider* track : {formSettings_->TrackBarZoom, LiveView().FormViewFinder().TrackBarZoom}) {
      const QSignalBlocker quiet(track);
      track->setMaximum(bar.maximum);
      track->setValue(bar.position);
      track->setTickInterval(bar.tickInterval);
    }
    // The label gets the text that ZoomBarFromCapability made, not just the bare number.
    formSettings_->LabelZoomPos->setText(bar.label);
  }
}

void TFormRemote::ButtonSetCameraSettingsClick() {
  LiveViewController& live = LiveView();
  // Both states are read before StopViewfinder, so the restart below reopens the same kind of
  // window that was running before the write.
  const bool running = live.ViewFinderEnabled();
  const bool eosWindow = live.FormViewFinderEOS().isVisible();
  if (running) live.StopViewfinder();
  const RemoteReleaseParametersType params = ReadRemoteParams();
  Log(QStringLiteral("Sets remote parameters"));
  LogLines(*this, params);
  Shutterlink.RemoteSetRemoteParams(params);
  // A camera refuses a value without a word (the writes ignore refusals):
  // the controls show what it holds, and a setting the user changed that it
  // did not take is told.
  const RemoteReleaseParametersType camera = Shutterlink.RemoteGetRemoteParams();
  // This must run before ShowCameraParams, which replaces lastRead_ with the camera's values.
  const QStringList refused = RefusedParamNames(lastRead_, params, camera);
  ShowCameraParams(camera);
  // The viewfinder restarts before the warning appears, so live view is running again while the
  // message is on screen.
  if (running) live.StartViewfinder(eosWindow);
  if (!refused.isEmpty())
    idsnap::ShowMessageBox(texts::CameraKeptItsValues.arg(refused.join(QStringLiteral(", "))),
                           {idsnap::MsgButtons::OK, idsnap::MsgIcon::Warning});
}

void TFormRemote::ButtonSettingsClick() {
  // Only an accepted dialog sends anything; the write reads the dialog's widgets through
  // ReadParamControls.
  if (formSettings_->exec() == QDialog::Accepted) ButtonSetCameraSettingsClick();
}

QString TFormRemote::RemoteParamFileName() const {
  // The model name stays, except what would leave the folder.
  QString model = mCameraInfo.CameraModelName;
  // For example, a model name "A/B" gives the file name "A_B RemoteParamFile.dta" inside
  // RemoteDataFolder().
  model.replace(QLatin1Char('/'), QLatin1Char('_'));
  model.replace(QChar(u'\0'), QLatin1Char('_'));
  return RemoteDataFolder() + model + QStringLiteral(" RemoteParamFile.dta");
}

void TFormRemote::ButtonLoadParametersClick() {
  // The file is loaded into the camera, and then the camera's lists and values are read back into
  // the controls.
  Shutterlink.RemoteLoadCameraRemoteParams(RemoteParamFileName());
  ButtonGetCamSetClick();
}

void TFormRemote::ButtonSaveParametersClick() {
  // The controls are sent to the camera first, so the file saved from the camera holds what the
  // window now shows. mkpath creates the folder if it is missing.
  ButtonSetCameraSettingsClick();
  QDir().mkpath(RemoteDataFolder());
  Shutterlink.RemoteSaveCameraRemoteParams(RemoteParamFileName());
}

// The camera is asked only while release mode runs: before a connection the
// shutter button is enabled too, and any camera call could only fail.
void TFormRemote::PageSettingsShow() {
  if (ButtonTakePic->isEnabled() && session_.mReleaseProcessActive)
    ButtonGetCamSetClick();
  else
    FillParameterLists();
}

void TFormRemote::PageFotosShow() {
  // Leaving for the photo page sends the settings to the camera, but only while release mode runs.
  if (ButtonTakePic->isEnabled() && session_.mReleaseProcessActive) ButtonSetCameraSettingsClick();
}

void TFormRemote::TimerUpdateSettingsTimer() {
  // The timer stops itself, so each start produces exactly one refresh.
  TimerUpdateSettings.stop();
  PageSettingsShow();
}

void TFormRemote::TrackBarZoomChange() {
  // The settings slider is the source of the position. The label and the viewfinder slider copy
  // it, and the viewfinder slider's signals are blocked so it does not call back into
  // ZoomTrackBarChanged.
  const int position = formSettings_->TrackBarZoom->value();
  formSettings_->LabelZoomPos->setText(QString::number(position));
  QSlider* finderZoom = LiveView().FormViewFinder().TrackBarZoom;
  {
    const QSignalBlocker quiet(finderZoom);
    finderZoom->setValue(position);
  }
  // The camera is told only while release mode runs on a body with zoom; otherwise only the
  // widgets move.
  if (session_.mReleaseProcessActive && session_.mCameraCapability.DoSupportZoom)
    Shutterlink.RemoteSetZoomPos(position);
}

// The dialog is created and filled on first use, then runs modally.
void TFormRemote::ButtonPictureStyleClick() { FormPictureStyle()->exec(); }

void TFormRemote::ButtonWhiteBalanceShiftClick() { FormWhitebalanceShift()->exec(); }

// --- Live view -------------------------------------------------------------------

LiveViewController& TFormRemote::LiveView() {
  // The controller is made on first use. Every call through LiveView(), including the zoom update
  // in ButtonGetCamSetClick, can be the one that creates it.
  if (!liveView_) {
    liveView_ = std::make_unique<LiveViewController>(Shutterlink, *this, this);
    // May run on an SDK thread; the controller touches no widget there.
    Shutterlink.OnViewfinderEvent = [this](const QByteArray& j, const ViewfinderPositionType& m) {
      liveView_->ShutterlinkViewfinderEvent(j, m);
    };
    // This is decided once, when the controller is made: the viewfinder's zoom slider is hidden if
    // release mode runs on a body without zoom.
    if (session_.mReleaseProcessActive && !session_.mCameraCapability.DoSupportZoom)
      liveView_->FormViewFinder().TrackBarZoom->hide();
  }
  return *liveView_;
}

void TFormRemote::ButtonLiveViewClick() { LiveView().ButtonLiveViewClick(); }

void TFormRemote::ButtonViewFinderClick() { LiveView().ButtonViewFinderClick(); }

void TFormRemote::ButtonViewfinderEOSClick() { LiveView().ButtonViewfinderEOSClick(); }

void TFormRemote::UpdateVFPicOnEOSForm(const QImage& JPG, const ViewfinderPositionType& Metadata) {
  LiveView().UpdateVFPicOnEOSForm(JPG, Metadata);
}

int TFormRemote::ViewfinderThreadIndex() const { return ComboBoxViewfinderThread->currentIndex(); }

// Uses the same write path, including stopping and restarting a running viewfinder and warning
// about refused values.
void TFormRemote::ApplyRemoteParamsBeforeLiveView() { ButtonSetCameraSettingsClick(); }

bool TFormRemote::ViewfinderEOSButtonAvailable() const {
  // isHidden is used instead of isVisible because isVisible also depends on whether the parent
  // windows are shown.
  return ButtonViewfinderEOS->isEnabled() && !ButtonViewfinderEOS->isHidden();
}

bool TFormRemote::ViewFinderButtonAvailable() const {
  return ButtonViewFinder->isEnabled() && !ButtonViewFinder->isHidden();
}

// click() does nothing on a disabled button; otherwise it emits clicked, so the shutter's own
// handler does the work.
void TFormRemote::PressTakePicture() { ButtonTakePic->click(); }

void TFormRemote::PressTakePictureNoAF() { ButtonTakePicNoAF->click(); }

bool TFormRemote::TakePictureNoAFVisible() const { return !ButtonTakePicNoAF->isHidden(); }

void TFormRemote::ZoomTrackBarChanged(int position) {
  {
    // The settings slider is set quietly before TrackBarZoomChange reads it back, so that one
    // function handles both sliders, the label and the camera.
    const QSignalBlocker quiet(formSettings_->TrackBarZoom);
    formSettings_->TrackBarZoom->setValue(position);
  }
  TrackBarZoomChange();
}

}  // namespace remote
