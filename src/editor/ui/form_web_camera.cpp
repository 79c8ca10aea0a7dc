/*
 * Runs a modal capture window: the user connects a device, watches its live picture, takes a
 * still, then saves it or hands it to the main window to open. The top button opens a
 * TFormWebConnect dialog listing devices and formats. While that dialog runs, formWebConnect_
 * points to it so ShowVideoFormats and ButtonConnectClick can read its choices. The real
 * connection is switched by clicking the hidden checkable ButtonConnect, whose checked state
 * mirrors the connection. ButtonTakeClick puts a grabbed frame into a WebStillView laid over the
 * live view. Capture errors come back queued through CaptureFailed.
 */
#include "editor/ui/form_web_camera.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "editor/ui/form_web_connect.h"
#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/prompts.h"
#include "foundation/ui/form_placement.h"
#include "foundation/utils.h"
#include "imaging/picture_files.h"
#include "journal/log_manager.h"

namespace idsnap {

namespace {

// A web camera on its stand, drawn at `size` pixels.
QPixmap WebCameraPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The picture is drawn in a 64 by 64 design space scaled to the requested size, so 32 gives half
  // scale and 128 double.
  p.scale(size / 64.0, size / 64.0);
  p.setPen(QPen(QColor(0x40, 0x40, 0x48), 2));
  p.setBrush(QColor(0xE8, 0xE8, 0xEC));
  QPainterPath stand;
  stand.moveTo(24, 46);
  stand.lineTo(40, 46);
  stand.lineTo(46, 58);
  stand.lineTo(18, 58);
  stand.closeSubpath();
  p.drawPath(stand);
  p.drawEllipse(QPointF(32, 26), 22, 22);
  p.setBrush(QColor(0x30, 0x30, 0x38));
  p.drawEllipse(QPointF(32, 26), 11, 11);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x70, 0xA0, 0xE0));
  p.drawEllipse(QPointF(32, 26), 5, 5);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(29, 23), 2, 2);
  p.setBrush(QColor(0xE0, 0x30, 0x30));
  p.drawEllipse(QPointF(46, 12), 2.5, 2.5);
  return pixmap;
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

SaveFailure WriteWebStill(const QImage& still, const QString& fileName) {
  SaveFailure failure;
  // Success is reported back as a failure whose kind is WriteFailure::None, which is what
  // WriteStill checks.
  SavePrintBitmap32ToFile(Bitmap32(still), fileName, -1, &failure);
  return failure;
}

// paintEvent fills the whole widget itself, so Qt can skip clearing the background first.
WebStillView::WebStillView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void WebStillView::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void WebStillView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The dark fill is done before the early return, so an empty or zero-sized view is still
  // painted.
  p.fillRect(rect(), palette().color(QPalette::Dark));
  if (picture_.isNull() || width() <= 0 || height() <= 0) return;
  // Unlike the recent-file thumbnails, the still may be enlarged to fill the view. Example:
  // 640x480 in an 800x300 view becomes 400x300 and starts 200 pixels from the left.
  const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, picture_);
}

// The window takes ownership of the capture; the host is held by reference and has to outlive the
// window.
TFormWebCamera::TFormWebCamera(std::unique_ptr<VideoCapture> capture, WebCameraHost& host, QWidget* parent)
    : ModalForm(parent), capture_(std::move(capture)), host_(host) {
  setObjectName(QStringLiteral("FormWebCamera"));
  setWindowTitle(kWebCameraCaption);
  resize(kClientWidth, kClientHeight);

  PanelTop = new QWidget(this);
  PanelTop->setObjectName(QStringLiteral("PanelTop"));
  ImageDevice = new QLabel(PanelTop);
  ImageDevice->setObjectName(QStringLiteral("ImageDevice"));
  ImageDevice->setPixmap(WebCameraPicture(32));
  LabelCameraName = new QLabel(kWebCameraNotConnected, PanelTop);
  LabelCameraName->setObjectName(QStringLiteral("LabelCameraName"));
  ButtonConnection = MakeButton(QStringLiteral("ButtonConnection"), kWebCameraConnect, PanelTop);
  auto* top = new QHBoxLayout(PanelTop);
  top->setContentsMargins(6, 4, 6, 4);
  top->addWidget(ImageDevice);
  top->addWidget(LabelCameraName, 1);
  top->addWidget(ButtonConnection);

  auto* client = new QWidget(this);
  ImageEnView = new QWidget(client);
  ImageEnView->setObjectName(QStringLiteral("ImageEnView"));
  ImageEnView->setAutoFillBackground(true);
  // The capture may supply no view widget; every later use of captureView_ is guarded for null.
  captureView_ = capture_->CreateView(ImageEnView);
  auto* live = new QVBoxLayout(ImageEnView);
  live->setContentsMargins(0, 0, 0, 0);
  if (captureView_) live->addWidget(captureView_);
  // The camera placeholder is not in any layout; CenterImageCamera places it by hand.
  ImageCamera = new QLabel(ImageEnView);
  ImageCamera->setObjectName(QStringLiteral("ImageCamera"));
  ImageCamera->setPixmap(WebCameraPicture(128));
  ImageCamera->adjustSize();
  // Watches the live area's resizes so the placeholder stays centred.
  ImageEnView->installEventFilter(this);
  ImageEnPreview = new WebStillView(client);
  ImageEnPreview->setObjectName(QStringLiteral("ImageEnPreview"));
  // Both fill the client area; the still covers the live picture.
  auto* stack = new QGridLayout(client);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(ImageEnView, 0, 0);
  stack->addWidget(ImageEnPreview, 0, 0);
  // The still starts hidden; being hidden is what StillShown reads as having no still.
  ImageEnPreview->hide();

  panelBottom_ = new QWidget(this);
  panelBottom_->setObjectName(QStringLiteral("PanelBottom"));
  ButtonTake = MakeButton(QStringLiteral("ButtonTake"), kWebCameraTake, panelBottom_);
  ButtonSendPhoto = MakeButton(QStringLiteral("ButtonSendPhoto"), QStringLiteral("Открыть"), panelBottom_);
  ButtonSave = MakeButton(QStringLiteral("ButtonSave"), QStringLiteral("Сохранить"), panelBottom_);
  ButtonCancel = MakeButton(QStringLiteral("ButtonCancel"), texts::ButtonClose, panelBottom_);
  // A hidden checkable button parented to the window. Its clicked(bool) passes the new checked
  // state, which ButtonConnectClick treats as connect or disconnect.
  ButtonConnect = MakeButton(QStringLiteral("ButtonConnect"), QStringLiteral("Connect"), this);
  ButtonConnect->setCheckable(true);
  ButtonConnect->hide();
  auto* bottom = new QHBoxLayout(panelBottom_);
  bottom->setContentsMargins(6, 4, 6, 4);
  bottom->addWidget(ButtonTake);
  bottom->addStretch(1);
  bottom->addWidget(ButtonSendPhoto);
  bottom->addWidget(ButtonSave);
  bottom->addWidget(ButtonCancel);

  // The source panel stays hidden: its controls follow the device the
  // dialog lists, for the rare capture card with several sources.
  PanelHideRight = new QWidget(this);
  PanelHideRight->setObjectName(QStringLiteral("PanelHideRight"));
  auto* source = new QGroupBox(QStringLiteral(" Source "), PanelHideRight);
  ComboBox2 = new QComboBox(source);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  Edit3 = new QLineEdit(QStringLiteral("0"), source);
  Edit3->setObjectName(QStringLiteral("Edit3"));
  UpDown1 = new QSpinBox(source);
  UpDown1->setObjectName(QStringLiteral("UpDown1"));
  UpDown1->setRange(0, 69);
  Label10 = new QLabel(source);
  Label10->setObjectName(QStringLiteral("Label10"));
  Edit4 = new QLineEdit(QStringLiteral("0"), source);
  Edit4->setObjectName(QStringLiteral("Edit4"));
  auto* sourceGrid = new QGridLayout(source);
  sourceGrid->addWidget(ComboBox2, 0, 0, 1, 2);
  sourceGrid->addWidget(Edit3, 1, 0);
  sourceGrid->addWidget(UpDown1, 1, 1);
  sourceGrid->addWidget(Label10, 2, 0, 1, 2);
  sourceGrid->addWidget(Edit4, 3, 0, 1, 2);
  (new QVBoxLayout(PanelHideRight))->addWidget(source);
  PanelHideRight->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PanelTop);
  layout->addWidget(client, 1);
  layout->addWidget(panelBottom_);

  connect(ButtonConnection, &QPushButton::clicked, this, [this] { ButtonConnectionClick(); });
  connect(ButtonConnect, &QPushButton::clicked, this, [this](bool down) { ButtonConnectClick(down); });
  connect(ButtonTake, &QPushButton::clicked, this, [this] { ButtonTakeClick(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(ButtonSendPhoto, &QPushButton::clicked, this, [this] { ButtonSendPhotoClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
  connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
  // Turning the spin box rewrites Edit3, whose textChanged then runs Edit3Change.
  connect(UpDown1, &QSpinBox::valueChanged, this, [this](int value) { Edit3->setText(QString::number(value)); });
  // The capture may report from inside one of its own calls: the window
  // answers once that call is over.
  capture_->SetErrorHandler([this](const QString& error) {
    // Because the window is the context object, Qt drops the queued call if the window has already
    // been destroyed.
    QMetaObject::invokeMethod(
        this, [this, error] { CaptureFailed(error); }, Qt::QueuedConnection);
  });

  LoadFormPlacement(kCompanyName, kProductName, this);
  // The window always opens in the not-connected state with no still.
  ShowConnection(false);
  UpdateComponents();
}

TFormWebCamera::~TFormWebCamera() {
  SaveFormPlacement(kCompanyName, kProductName, this);
  // The handler is cleared first so the capture cannot post failures to a window being taken
  // apart.
  capture_->SetErrorHandler({});
  // Its session still points at the view, a child of this window that goes
  // later.
  capture_.reset();
}

bool TFormWebCamera::FindDevices() {
  // With at least one input nothing is shown. Otherwise the user is told and the window closes
  // with Cancel.
  if (!capture_->VideoInputs().isEmpty()) return true;
  Prompts::Current().ShowMessageBox(kMsgNoWebCamera, {MsgButtons::OK, MsgIcon::Information});
  Close(MsgResult::Cancel);
  return false;
}

bool TFormWebCamera::StillShown() const { return !ImageEnPreview->isHidden(); }

void TFormWebCamera::UpdateComponents() {
  const QImage& still = ImageEnPreview->Picture();
  // A still only counts when the preview is shown and holds a non-empty picture; this gates Open
  // and Save.
  const bool hasStill = StillShown() && still.width() > 0 && still.height() > 0;
  ButtonTake->setEnabled(capture_->Connected());
  ButtonSendPhoto->setEnabled(hasStill);
  ButtonSave->setEnabled(hasStill);
  // The take button doubles as retake: while a still is shown, pressing it hides the still again.
  ButtonTake->setText(StillShown() ? kWebCameraRetake : kWebCameraTake);
}

void TFormWebCamera::ShowConnection(bool connected, const QString& deviceName) {
  // When not connected the device name argument is ignored.
  LabelCameraName->setText(connected ? deviceName : kWebCameraNotConnected);
  ButtonConnection->setText(connected ? kWebCameraDisconnect : kWebCameraConnect);
  const QStyle::StandardPixmap fallback = connected ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay;
  ButtonConnection->setIcon(
      QIcon::fromTheme(connected ? QStringLiteral("media-playback-stop") : QStringLiteral("camera-web"),
                       style()->standardIcon(fallback)));
  if (captureView_) captureView_->setVisible(connected);
  // The placeholder picture shows exactly while the live view is hidden.
  ImageCamera->setVisible(!connected);
  ImageEnView->update();
}

void TFormWebCamera::CenterImageCamera() {
  ImageCamera->move((ImageEnView->width() - ImageCamera->width()) / 2,
                    (ImageEnView->height() - ImageCamera->height()) / 2);
  ImageCamera->raise();
}

bool TFormWebCamera::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ImageEnView && event->type() == QEvent::Resize) CenterImageCamera();
  // The event always goes on to the base handler; the filter only observes.
  return ModalForm::eventFilter(watched, event);
}

void TFormWebCamera::ButtonConnectionClick() {
  // When connected, the top button disconnects: clicking the checked hidden button unchecks it and
  // runs ButtonConnectClick(false).
  if (ButtonConnect->isChecked()) {
    ButtonConnect->click();
    return;
  }
  const QStringList devices = capture_->VideoInputs();
  if (devices.isEmpty()) {
    FindDevices();
    return;
  }
  TFormWebConnect dialog(this);
  // The dialog lives on the stack, so this pointer is valid only until exec returns and is reset
  // to null at the end of this method.
  formWebConnect_ = &dialog;
  dialog.ComboBoxDevice->addItems(devices);
  // Within one opening of this window the last choice is offered again.
  dialog.ComboBoxDevice->setCurrentIndex(LastCameraName.isEmpty() ? -1 : devices.indexOf(LastCameraName));
  connect(&dialog, &TFormWebConnect::DeviceChanged, this, [this] { ShowVideoFormats(); });
  connect(&dialog, &TFormWebConnect::ConnectPressed, this, [this] {
    if (!ButtonConnect->isChecked()) ButtonConnect->click();
  });
  // Runs once by hand for the preselected device, since the DeviceChanged connection was made
  // after the index was set.
  ShowVideoFormats();
  dialog.UpdateButtons();
  dialog.exec();
  // The choices are kept however the dialog was closed, both for this window and in the product
  // settings.
  LastCameraName = dialog.ComboBoxDevice->currentText();
  LastFormatName = dialog.ComboBoxFormats->currentText();
  WriteProductString(LastCameraName, kLastCameraName);
  WriteProductString(LastFormatName, kLastFormatName);
  formWebConnect_ = nullptr;
}

void TFormWebCamera::ShowVideoFormats() {
  // Only meaningful while the connect dialog is open.
  if (!formWebConnect_) return;
  QComboBox* devices = formWebConnect_->ComboBoxDevice;
  QComboBox* formats = formWebConnect_->ComboBoxFormats;
  if (devices->currentIndex() < 0 && devices->count() > 0) {
    // Selecting sends DeviceChanged, which comes back here.
    devices->setCurrentIndex(0);
    return;
  }
  if (devices->currentIndex() < 0) return;
  // Stored for OpenSource, which the source controls also use later.
  sourceDevice_ = devices->currentText();
  // Connected for the listing, as a capture must be to tell its sources.
  const bool connectsForTheList = !capture_->Connected();
  {
    // The braces bound the source's lifetime, so it ends before the connection display is put back
    // below.
    VideoSource source = OpenSource();
    if (connectsForTheList) ShowConnection(true, sourceDevice_);
    formats->clear();
    for (const VideoFormat& format : capture_->VideoFormats(devices->currentIndex()))
      formats->addItem(VideoFormatCaption(format));
    const int remembered = LastFormatName.isEmpty() ? -1 : formats->findText(LastFormatName);
    // Uses the remembered format if the list has it, otherwise the first one; with no formats the
    // index stays unset.
    formats->setCurrentIndex(remembered >= 0 ? remembered : 0);
    // The device's video sources, the current one selected.
    const QSignalBlocker quiet(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(source.Inputs());
    // No inputs means no selection and an Unknown signal, which ShowSignal shows as blank text.
    ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? source.CurrentInput() : -1);
    ShowSignal(ComboBox2->count() > 0 ? source.Signal() : SourceSignal::Unknown);
  }
  // Only undoes the display if it was switched on just for the listing.
  if (connectsForTheList) ShowConnection(false);
  formWebConnect_->UpdateButtons();
}

VideoSource TFormWebCamera::OpenSource() const {
  bool ok = false;
  const int instance = Edit4->text().trimmed().toInt(&ok);
  // An empty or non-numeric instance field means instance 0.
  return VideoSource(sourceDevice_, ok ? instance : 0);
}

void TFormWebCamera::ShowSignal(SourceSignal signal) {
  Label10->setText(signal == SourceSignal::Signal     ? kWebCameraSignal
                   : signal == SourceSignal::NoSignal ? kWebCameraNoSignal
                                                      : QString());
  QPalette palette = Label10->palette();
  // Green only for a signal; both no signal and unknown are red, and unknown has no text anyway.
  palette.setColor(QPalette::WindowText, signal == SourceSignal::Signal ? QColor(0x00, 0x80, 0x00) : QColor(Qt::red));
  Label10->setPalette(palette);
}

void TFormWebCamera::ComboBox2Change() {
  const int wanted = ComboBox2->currentIndex();
  // Ignores the -1 index that a cleared list reports.
  if (wanted < 0) return;
  QString refused;
  {
    VideoSource source = OpenSource();
    if (!source.SelectInput(wanted)) {
      // A busy device keeps its input: the list shows the one it holds.
      const int held = source.CurrentInput();
      refused = kMsgWebCameraInputRefused.arg(ComboBox2->itemText(wanted));
      // The kept input is named only if its index is a valid row in the list.
      if (held >= 0 && held < ComboBox2->count())
        refused += u'\n' + kMsgWebCameraInputKept.arg(ComboBox2->itemText(held));
      // Reverting the selection with signals blocked keeps the revert from calling this method
      // again.
      const QSignalBlocker quiet(ComboBox2);
      ComboBox2->setCurrentIndex(held < ComboBox2->count() ? held : -1);
    }
    ShowSignal(source.Signal());
  }
  // The warning waits until the block has ended and the source has gone out of scope.
  if (!refused.isEmpty()) Prompts::Current().ShowMessageBox(refused, {MsgButtons::OK, MsgIcon::Warning});
}

void TFormWebCamera::Edit3Change() {
  // The channel is only sent when the device has listed inputs.
  if (ComboBox2->count() == 0) return;
  bool ok = false;
  const int channel = Edit3->text().trimmed().toInt(&ok);
  VideoSource source = OpenSource();
  // Unparsable text sends channel 0.
  source.SetChannel(ok ? channel : 0);
  ShowSignal(source.Signal());
}

void TFormWebCamera::ButtonConnectClick(bool down) {
  QString failure;
  {
    // The busy cursor is scoped to the block, so it is gone before any failure message appears.
    BusyCursor busy;
    if (!down) {
      capture_->Disconnect();
      ShowConnection(false);
    } else if (!capture_->Connected()) {
      // Without the connect dialog open, both indices are -1 and the name is taken from the
      // capture's own list.
      const int input = formWebConnect_ ? formWebConnect_->ComboBoxDevice->currentIndex() : -1;
      const int format = formWebConnect_ ? formWebConnect_->ComboBoxFormats->currentIndex() : -1;
      if (capture_->Connect(input, format, &failure)) {
        ShowConnection(true, formWebConnect_ ? formWebConnect_->ComboBoxDevice->currentText()
                                             : capture_->VideoInputs().value(input));
      } else {
        // Unchecks the hidden button so its state again matches the lack of a connection.
        ButtonConnect->setChecked(false);
        ShowConnection(false);
        // Makes sure a failed connect always shows a message, even when the capture gives no
        // reason.
        if (failure.isEmpty()) failure = QStringLiteral("Connect failed");
      }
    }
    UpdateComponents();
  }
  if (!failure.isEmpty())
    Prompts::Current().ShowMessageBox(kMsgWebCameraFailed + u'\n' + failure, {MsgButtons::OK, MsgIcon::Warning});
}

void TFormWebCamera::CaptureFailed(const QString& error) {
  capture_->Disconnect();
  // setChecked does not emit clicked, so this does not rerun ButtonConnectClick.
  ButtonConnect->setChecked(false);
  ShowConnection(false);
  UpdateComponents();
  Prompts::Current().ShowMessageBox(kMsgWebCameraFailed + u'\n' + error, {MsgButtons::OK, MsgIcon::Warning});
}

void TFormWebCamera::ButtonTakeClick() {
  // A new still or a retake makes the last saved file stale, so sending writes a fresh file.
  LastSaveFile.clear();
  bool noFrame = false;
  {
    BusyCursor busy;
    if (StillShown()) {
      ImageEnPreview->hide();
    } else {
      const QImage frame = capture_->GrabFrame();
      // A null or empty frame is reported after the busy cursor is gone, and the live view stays.
      if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0) {
        noFrame = true;
      } else {
        // Stored as 32-bit RGB, which is the form both saving paths receive.
        ImageEnPreview->SetPicture(frame.convertToFormat(QImage::Format_RGB32));
        ImageEnPreview->show();
        // Raises the still above the live view, since the two share one grid cell.
        ImageEnPreview->raise();
      }
    }
    UpdateComponents();
  }
  if (noFrame) Prompts::Current().ShowMessageBox(kMsgWebCameraNoFrame, {MsgButtons::OK, MsgIcon::Warning});
}

// Shows any write failure itself and only tells the caller whether the write succeeded.
bool TFormWebCamera::WriteStill(const QString& file) {
  const SaveFailure failure = WriteWebStill(ImageEnPreview->Picture(), file);
  if (failure.kind == WriteFailure::None) return true;
  ShowWriteFailed(file, failure);
  return false;
}

void TFormWebCamera::ButtonSaveClick() {
  FileRequest request = SaveImageDialogRequest(0);
  request.fileName = kWebCameraSaveName;
  const FileChoice choice = Prompts::Current().SaveFile(request);
  if (!choice.accepted || choice.files.isEmpty()) return;
  QString file = choice.files.first();
  // With no suffix typed, the default suffix of the chosen filter's type is added. An unrecognised
  // filter gives a negative type, which is clamped to 0.
  if (QFileInfo(file).suffix().isEmpty())
    file +=
        QLatin1Char('.') + SaveImageDialogRequest(std::max(0, SaveImageTypeOf(choice.selectedFilter))).defaultSuffix;
  // Only a successful save is remembered, and ButtonSendPhotoClick reuses that file.
  if (WriteStill(file)) LastSaveFile = file;
}

void TFormWebCamera::ButtonSendPhotoClick() {
  const QImage& still = ImageEnPreview->Picture();
  // The same test as hasStill in UpdateComponents, so a call with no still does nothing.
  if (!StillShown() || still.width() <= 0 || still.height() <= 0) return;
  QString file;
  {
    BusyCursor busy;
    file = LastSaveFile;
    // Reuses the last saved file while it still exists. Otherwise it makes a new file named from
    // today's date in the host's web folder.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
      const QString folder = host_.WebFolder();
      // A fixed date pattern: a locale's short date may hold "/".
      const QString name = Clock::Current().Now().date().toString(QStringLiteral("dd.MM.yyyy"));
      // Creates the folder and any missing parents before the name is chosen.
      if (!folder.isEmpty()) QDir().mkpath(folder);
      file = folder.isEmpty() ? QString() : GetUniqueFileName(folder, name, QStringLiteral(".jpg"));
    }
  }
  // An empty host folder leaves no file name, so it is reported as a write failure.
  if (file.isEmpty()) {
    Prompts::Current().ShowMessageBox(kMsgWebCameraWriteFailed + u'\n' + kMsgWebCameraNoFolder,
                                      {MsgButtons::OK, MsgIcon::Error});
    return;
  }
  // WriteStill shows its own error; the window then goes on only if the file exists.
  WriteStill(file);
  if (!QFileInfo::exists(file)) return;
  // The photo is logged only when the host supplies a log.
  if (TLogManager* log = host_.WebLog()) log->AddRecord(LogKind::WebCameraPhoto, LogText::PhotoFromWebCamera());
  // Closes only when the host reports the photo loaded; otherwise the window stays open with the
  // still.
  if (host_.OpenWebPhoto(file) == OpenFileResult::Loaded) Close(MsgResult::OK);
}

}  // namespace idsnap
