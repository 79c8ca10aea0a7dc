// The camera program's one window: connection, camera events, shooting into
// the photo folder, the browser of downloaded photos and the hand-over to the
// editor. The window is thin: release mode and downloads are ReleaseSession's,
// the message boxes TMessageThread's, the values RemoteSettings', the log
// RemoteLog's and the hand-over SendPhotoToEditor's.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>

#include "foundation/exception_report.h"
#include "remote/cam_defines.h"
#include "remote/message_thread.h"
#include "remote/release_session.h"
#include "remote/remote_log.h"
#include "remote/remote_params_model.h"
#include "remote/shutterlink.h"
#include "remote/ui/live_view_controller.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace idsnap {
class SkinComponent;
class TAppSkinManager;
}  // namespace idsnap

namespace remote {

class QtMessageBoxPresenter;
class RemoteImageBrowser;
class TFormPictureStyle;
class TFormSelectCamera;
class TFormSettings;
class TFormWhitebalanceShift;

// The preview of the selected photo, drawn whole within the view.
class PhotoPreview : public QWidget {
 public:
  explicit PhotoPreview(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  bool Empty() const { return picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

class TFormRemote : public QMainWindow, public LiveViewHost {
  Q_OBJECT
 public:
  // The shutter buttons in the order of their enabled states.
  static constexpr int kShutterButtons = 5;

  // `arguments`: the command line without the program's own name.
  explicit TFormRemote(const QStringList& arguments, QWidget* parent = nullptr);
  ~TFormRemote() override;

  // The forms the program block made after this one; the window shows them.
  void SetForms(TFormSelectCamera* selectCamera, TFormWhitebalanceShift* whitebalanceShift,
                TFormPictureStyle* pictureStyle);

  void Log(const QString& Text);
  void UpdateComponents();
  void LoadParams();
  void SaveParams();

  // Handlers; each raises what fails, the window's wiring hands it to AppException.
  void AppException(const idsnap::CaughtException& e);
  void Initvar();
  void EnableButtons(bool Value, bool KeepTransferMode);
  void ButtonConnectionClick();
  void ButtonStartRemoteProcessClick();
  void ConnectToCamera();
  void Disconnect_from_powershot();
  // A fault ended the session (a failed download, a camera that shut down or
  // lost its connection): release mode ends and the camera is closed as
  // "Отключить камеру" closes it, so the next connection starts afresh.
  void CloseFaultedSession();
  void CheckBoxDebugClick();
  void ShutterlinkEvent(const EventCallbackType& Event);
  void ShutterlinkRemoteGetPictureEvent(int32_t percent);
  void ShutterlinkRemoteTakePictureEvent(int32_t percent);
  void ShutterlinkRemoteProbeParamEvent(int32_t percent);
  void ButtonSetTimeClick();
  void ButtonSetOwnerNameClick();
  void ButtonFormatCardClick();
  void ButtonLockAFClick();
  void ShutterButtonClick(RemoteShutterButtonType pressed);
  void MenuSkinsClick();
  void ItemHelpClick();
  void ButtonTakePicClick();
  void ButtonTakePicNoAFClick();
  // Saves the shots held in memory into `folder`, in order; raises, in
  // Russian, when the disk still refuses one.
  void SaveHeldShots(const QString& folder);
  void TimerTakePictureTimer();
  void TimerReceivePicturesTimer();
  void TimerFileListTimer();
  void ImageBrowserImageSelect(int idx);
  void ButtonDeleteClick();
  void ButtonSendClick();
  void FormResize();

  // Live view.
  void ButtonLiveViewClick();
  void ButtonViewFinderClick();
  void ButtonViewfinderEOSClick();
  void UpdateVFPicOnEOSForm(const QImage& JPG, const ViewfinderPositionType& Metadata);
  // Makes the live-view windows; the program calls it at their place in the
  // form order, anything that needs them before makes them then.
  LiveViewController& LiveView();

  // Shooting parameters.
  void FillParameterLists();
  void ShowRemoteParams(const RemoteReleaseParametersType& Params);
  RemoteReleaseParametersType ReadRemoteParams();
  void UpdateSettings();
  void ButtonGetCamSetClick();
  // The camera's record into the controls, kept as the last read.
  void ShowCameraParams(const RemoteReleaseParametersType& params);
  void ButtonSetCameraSettingsClick();
  void ButtonSettingsClick();
  void ButtonLoadParametersClick();
  void ButtonSaveParametersClick();
  void PageSettingsShow();
  void PageFotosShow();
  void TimerUpdateSettingsTimer();
  void ComboBoxQualityChange();
  void ComboBoxWhiteBalanceChange();
  void TrackBarZoomChange();
  void ButtonPictureStyleClick();
  void ButtonWhiteBalanceShiftClick();
  // "<model> RemoteParamFile.dta" in the camera program's per-user folder.
  QString RemoteParamFileName() const;
  // The main-window combo box of a parameter; null for the dialogs' ones.
  QComboBox* ParamComboBox(RemoteParamKind kind) const;
  const CameraRemoteParamType& CameraRemoteParam() const { return mCameraRemoteParam; }

  // LiveViewHost.
  int ViewfinderThreadIndex() const override;
  void ApplyRemoteParamsBeforeLiveView() override;
  bool ViewfinderEOSButtonAvailable() const override;
  bool ViewFinderButtonAvailable() const override;
  void PressTakePicture() override;
  void PressTakePictureNoAF() override;
  bool TakePictureNoAFVisible() const override;
  void ZoomTrackBarChanged(int position) override;

  QString GetVersionText() const;
  QString GetLogFileName() const;
  void LogOSVersion();
  QString StatusText() const;

  // Controls by name.
  QWidget* PanelTop;
  QLabel* ImageDevice;
  QLabel* LabelCameraName;
  QPushButton* ButtonConnection;
  QTabWidget* PageControlMain;
  QWidget* PageFotos;
  QWidget* PageSettings;
  RemoteImageBrowser* ImageBrowser;
  QLabel* LabelEmpty;
  QPushButton* ButtonDelete;
  QWidget* PanelSettings;
  QLabel* LabelQuality;
  QComboBox* ComboBoxQuality;
  QLabel* LabelSize;
  QComboBox* ComboBoxSize;
  QLabel* LabelDriveMode;
  QComboBox* ComboBoxDriveMode;
  QLabel* LabelMeteringMode;
  QComboBox* ComboBoxMeteringMode;
  QLabel* LabelAFMode;
  QComboBox* ComboBoxAFMode;
  QLabel* LabelWhiteBalance;
  QComboBox* ComboBoxWhiteBalance;
  QLabel* LabelWhiteBalanceKelvin;
  QLineEdit* EditWhiteBalanceKelvin;
  QLabel* LabelColorSpace;
  QComboBox* ComboBoxColorSpace;
  QLabel* LabelISO;
  QComboBox* ComboBoxISO;
  QLabel* LabelAv;
  QComboBox* ComboBoxAv;
  QLabel* LabelTv;
  QComboBox* ComboBoxTv;
  QPushButton* ButtonWhiteBalanceShift;
  QPushButton* ButtonPictureStyle;
  QWidget* PanelSettingsHide;
  QWidget* PanelInfo;
  QLabel* LabelSettingsHide;
  QLabel* Image2;
  QWidget* PanelClient;
  PhotoPreview* Image32;
  QLabel* PanelEmpty;
  QProgressBar* ProgressBar;
  QWidget* PanelButtons;
  QPushButton* ButtonTakePic;
  QPushButton* ButtonTakePicNoAF;
  QPushButton* ButtonSaveHeld;
  QPushButton* ButtonSaveHeldElsewhere;
  QPushButton* ButtonLiveView;
  QLineEdit* EditPCDirectory;
  QToolButton* ButtonPCDirectory;
  QLineEdit* EditEditor;
  QToolButton* ButtonEditor;
  QComboBox* ComboBoxTransferMode;
  QPushButton* ButtonSend;
  QTabWidget* PageControl;
  QWidget* TabSheetRemote;
  QWidget* TabSheetRelParams;
  QWidget* TabSheetAbout;
  QComboBox* ComboBoxViewfinderThread;
  QPushButton* ButtonViewFinder;
  QPushButton* ButtonViewfinderEOS;
  QPushButton* ButtonLockAF;
  QPushButton* ButtonShutterOff;
  QPushButton* ButtonShutterHalfPressed;
  QPushButton* ButtonShutterComplete;
  QPushButton* ButtonShutterHalfPressedNonAF;
  QPushButton* ButtonShutterCompleteNonAF;
  QPushButton* ButtonSettings;
  QPushButton* ButtonSaveParameters;
  QPushButton* ButtonLoadParameters;
  QPushButton* ButtonSetCameraSettings;
  QPushButton* ButtonGetCamSet;
  QPushButton* ButtonSetTime;
  QPushButton* ButtonFormatCard;
  QCheckBox* CheckBoxOnlySupportedParam;
  QCheckBox* CheckBoxProbeRemoteParameters;
  QCheckBox* CheckBoxDebug;
  QLineEdit* EditOwnerName;
  QPushButton* ButtonSetOwnerName;
  QLabel* LabelVersion;
  QLabel* LabelBodyIDValue;
  QLabel* Image;
  QLabel* LabelCharger;
  QProgressBar* ProgressBarCharger;
  // Menus.
  QMenu* MenuCamera;
  QMenu* MenuSkins;
  QMenu* MenuHelp;
  QAction* ItemConnect;
  QAction* ItemTakePic;
  QAction* ItemTakePicNoAF;
  QAction* ItemLiveView;
  QAction* ItemSend;
  QAction* ItemClose;
  std::array<QAction*, 7> ItemSkins{};
  QAction* ItemHelp;
  QAction* ItemSite;
  QAction* ItemVideo;
  QAction* ItemSupport;
  QAction* ItemSendError;
  QAction* ItemAbout;
  // Timers.
  QTimer TimerTakePicture;
  QTimer TimerReceivePictures;
  QTimer TimerFileList;
  QTimer TimerUpdateSettings;
  QTimer Timer1;
  QTimer Timer2;

  TShutterlink Shutterlink;
  ReleaseSession& Session() { return session_; }
  TMessageThread& MessageThread() { return *mMessageThread; }
  QtMessageBoxPresenter& Presenter() { return *presenter_; }
  TFormSettings* FormSettings() const { return formSettings_; }
  TFormWhitebalanceShift* FormWhitebalanceShift();
  TFormPictureStyle* FormPictureStyle();
  TFormSelectCamera* FormSelectCamera();
  idsnap::TAppSkinManager& AppSkinManager() { return *appSkinManager_; }

  // Fields.
  AvailRemoteCamerasType mCurrentCamera = AvailRemoteCamerasType::AllParameters;
  bool mConnToCamera = false;
  ConnectInfoType mCameraInfo;
  bool mCamerasEnumerated = false;
  int32_t FNDHandle = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ReleaseSessionHooks MakeSessionHooks();
  void BuildWindow();
  void BuildMenus();
  void WireHandlers();
  // Runs a handler as an event does: what it raises goes to AppException.
  void Guarded(const std::function<void()>& handler);
  void SetStatus(const QString& text);
  void ShowProgress(const QString& status, int32_t percent);
  void SetConnectionButton(bool connected);
  // The options fixed while a camera is connected.
  void EnableConnectionOptions();
  void TakePicture();
  // The session's check of the photo folder for the folder shown; a refusal
  // leaves the status on the connection, not on a shot.
  void PreparePhotoFolder();
  void ClearPreview();
  QString SelectedFile() const;
  void FormClose();
  void ShowHeldShots(int count);
  // Asks before closing while shots are held in memory only: true to close.
  bool HeldShotsLetClose();
  // Writes the settings; a refusal is told with its cause and can be tried
  // again (after freeing space) before the window goes.
  void SaveSettingsAtClose();
  void BuildSettingsPanel();
  // The parameter controls' states to and from the view.
  void ReadParamControls();
  void ShowParamControls();

  QStringList arguments_;
  RemoteLog mLogFile;
  std::unique_ptr<QtMessageBoxPresenter> presenter_;
  std::unique_ptr<TMessageThread> mMessageThread;
  ReleaseSession session_;
  TFormSettings* formSettings_ = nullptr;
  TFormSelectCamera* formSelectCamera_ = nullptr;
  TFormWhitebalanceShift* formWhitebalanceShift_ = nullptr;
  TFormPictureStyle* formPictureStyle_ = nullptr;
  idsnap::SkinComponent* skinComponent_ = nullptr;
  std::unique_ptr<idsnap::TAppSkinManager> appSkinManager_;
  std::array<QPushButton*, kShutterButtons> shutterButtons_{};
  bool closed_ = false;
  // The settings were written as the window closed (SaveSettingsAtClose).
  bool settingsSaved_ = false;
  // Between a connection and its end; the connection button's caption shows it.
  bool sessionActive_ = false;
  // The focus lock asked for last; ButtonLockAF's caption shows it.
  bool afLocked_ = false;
  CameraRemoteParamType mCameraRemoteParam;
  RemoteParamsView params_;
  // What the camera held when last read; a control differing from it was changed by the user.
  RemoteReleaseParametersType lastRead_;
  // Made after the facade, gone before it.
  std::unique_ptr<LiveViewController> liveView_;
};

}  // namespace remote
