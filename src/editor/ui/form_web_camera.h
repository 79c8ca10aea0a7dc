// "Управление веб-камерой": connects a video input through its device dialog,
// shows the live picture, takes a still, saves it anywhere or hands it to the
// workflow. The capture is the window's own (see video_capture.h).
#pragma once

#include <QImage>
#include <QPointer>
#include <memory>

#include "editor/open_file.h"
#include "editor/video_capture.h"
#include "editor/video_source.h"
#include "foundation/failure_texts.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/user_texts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace idsnap {

class TFormWebConnect;
class TLogManager;

inline const QString kWebCameraCaption = QStringLiteral("Управление веб-камерой");
inline const QString kWebCameraNotConnected = QStringLiteral("Камера не подключена");
inline const QString kWebCameraConnect = QStringLiteral("Подключить камеру");
inline const QString kWebCameraDisconnect = QStringLiteral("Отключить камеру");
inline const QString kWebCameraTake = QStringLiteral("Снимок");
inline const QString kWebCameraRetake = QStringLiteral("Переснять");
// The hidden source panel's signal label.
inline const QString kWebCameraSignal = QStringLiteral("Signal");
inline const QString kWebCameraNoSignal = QStringLiteral("No Signal");
inline const QString kMsgNoWebCamera =
    QStringLiteral("Не удалось найти камеру, возможно она отключена или не установлена.");
inline const QString& kMsgWebCameraWriteFailed = texts::MsgCannotWriteToFolder;
inline const QString kMsgWebCameraNoFolder =
    QStringLiteral("Папка программы для снимков недоступна. Сохраните снимок кнопкой \"Сохранить\" в другую папку.");
// A connected camera failed or was unplugged; the reason follows on a new line.
inline const QString kMsgWebCameraFailed = QStringLiteral("Камера перестала отвечать и отключена.");
inline const QString kMsgWebCameraNoFrame = QStringLiteral("Камера не передала изображение, снимок не сделан.");
// The device refused to switch its video input (%1); %2 the input it kept,
// on a line of its own when the device says which.
inline const QString kMsgWebCameraInputRefused =
    QStringLiteral("Не удалось переключить видеоустройство на вход \"%1\": возможно, оно занято другой программой.");
inline const QString kMsgWebCameraInputKept = QStringLiteral("Устройство осталось на входе \"%1\".");
// The name the save dialog proposes.
inline const QString kWebCameraSaveName = QStringLiteral("WebCamera");
// The program key's values written when the device dialog closes.
inline const QString kLastCameraName = QStringLiteral("LastCameraName");
inline const QString kLastFormatName = QStringLiteral("LastFormatName");

// What the window needs of the main window.
class WebCameraHost {
 public:
  virtual ~WebCameraHost() = default;
  // The photo road's OpenFile.
  virtual OpenFileResult OpenWebPhoto(const QString& fileName) = 0;
  // The data folder's "Web/" (with "/"); empty without a data folder.
  virtual QString WebFolder() = 0;
  virtual TLogManager* WebLog() = 0;
};

// Writes the still in the format of the file's extension, whole or not at
// all; kind None on success.
SaveFailure WriteWebStill(const QImage& still, const QString& fileName);

// The still, fitted into the view and centred.
class WebStillView : public QWidget {
  Q_OBJECT
 public:
  explicit WebStillView(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

class TFormWebCamera : public ModalForm {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 784;
  static constexpr int kClientHeight = 502;

  TFormWebCamera(std::unique_ptr<VideoCapture> capture, WebCameraHost& host, QWidget* parent = nullptr);
  ~TFormWebCamera() override;

  // False, after the message that no camera is there, when the capture has
  // no video input; the window is then closed.
  bool FindDevices();

  void ButtonConnectionClick();
  // The hidden toggle that connects (down) or disconnects (up).
  void ButtonConnectClick(bool down);
  // Lists the formats of the device chosen in the device dialog, and its
  // video sources in the hidden source panel.
  void ShowVideoFormats();
  // The hidden source panel: the source chosen in ComboBox2, the channel
  // typed in Edit3 (0 when not a number).
  void ComboBox2Change();
  void Edit3Change();
  void ButtonTakeClick();
  void ButtonSaveClick();
  void ButtonSendPhotoClick();
  void UpdateComponents();

  bool StillShown() const;
  VideoCapture& Capture() { return *capture_; }
  // The device dialog while it is open, else null.
  TFormWebConnect* FormWebConnect() const { return formWebConnect_; }

  QWidget* PanelTop;
  QLabel* ImageDevice;
  QLabel* LabelCameraName;
  QPushButton* ButtonConnection;
  QWidget* ImageEnView;  // the live view
  QLabel* ImageCamera;   // centred in the live view while disconnected
  WebStillView* ImageEnPreview;
  QWidget* panelBottom_;
  QPushButton* ButtonTake;
  QPushButton* ButtonSendPhoto;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;
  QPushButton* ButtonConnect;  // hidden
  // The hidden source panel.
  QWidget* PanelHideRight;
  QComboBox* ComboBox2;
  QLineEdit* Edit3;
  QSpinBox* UpDown1;  // Edit3's up-down
  QLabel* Label10;
  QLineEdit* Edit4;  // the device's instance among devices of its name

  QString LastSaveFile;
  QString LastCameraName;
  QString LastFormatName;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowConnection(bool connected, const QString& deviceName = QString());
  void CenterImageCamera();
  // The device of the source panel, by its name and Edit4's instance.
  VideoSource OpenSource() const;
  void ShowSignal(SourceSignal signal);
  void CaptureFailed(const QString& error);
  // The still into `file`; false after the write error's message.
  bool WriteStill(const QString& file);

  std::unique_ptr<VideoCapture> capture_;
  WebCameraHost& host_;
  QPointer<QWidget> captureView_;
  TFormWebConnect* formWebConnect_ = nullptr;
  QString sourceDevice_;  // the device whose sources the panel lists
};

}  // namespace idsnap
