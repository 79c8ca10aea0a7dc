/*
 * Runs the EOS live-view dialog: the picture with an optional histogram, lens and focus controls,
 * white-balance picking, rotation and the two shutter buttons. Only the live-view page of the tab
 * widget can be seen; a second, unreachable page holds the zoom and preview controls, the lock
 * buttons, the white point and the metadata labels that UpdateVFPositionLabels fills. Showing the
 * dialog starts the viewfinder and reads from the camera which controls it offers, and hiding it
 * stops the viewfinder once. SetPaintedGeometry records how the last frame was scaled, offset and
 * rotated, so a click in pick mode can be mapped back to a frame point and sent as the white
 * point. The window's placement is loaded at construction and saved at destruction.
 */
#include "remote/ui/form_view_finder_eos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/prompts.h"
#include "foundation/ui/form_placement.h"
#include "remote/remote_texts.h"
#include "remote/shutterlink.h"
#include "remote/sleeper.h"
#include "remote/ui/live_view_controller.h"
#include "remote/ui/live_view_picture.h"

namespace remote {

namespace {

// This is the height of the histogram picture; its width is fixed at 256 below.
constexpr int kHistogramHeight = 128;

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

QStringList TFormViewFinderEOS::AutofocusItems() {
  // The base list: its first entry becomes manual focus, the next three are autofocus modes.
  QStringList items{QStringLiteral("-"), QStringLiteral("Quick mode"), QStringLiteral("Live mode"),
                    QStringLiteral("Face live mode"), QStringLiteral("Live mode multi")};
  // For example, entry 1 becomes texts::Autofocus + " Quick mode", while entry 4 keeps its bare
  // text. Indexes are cast to and from RemoteViewFinderAFModeType, so this order must not change.
  items[0] = texts::ManualFocus;
  for (int i = 1; i <= 3; ++i) items[i] = texts::Autofocus + QLatin1Char(' ') + items[i];
  return items;
}

// Indexes are cast straight to RemoteViewFinderZoomType in ComboBoxZoomChange and ZoomFit, so the
// order must match that type.
QStringList TFormViewFinderEOS::ZoomItems() {
  return {QStringLiteral("Fit"), QStringLiteral("x5"), QStringLiteral("x10")};
}

// Indexes are cast to HistogramChannel in Channel, with index 0 being Bright.
QStringList TFormViewFinderEOS::HistogramItems() {
  return {QStringLiteral("Канал: Яркость"), QStringLiteral("Канал: Красный"), QStringLiteral("Канал: Зелёный"),
          QStringLiteral("Канал: Синий")};
}

TFormViewFinderEOS::TFormViewFinderEOS(TShutterlink& link, LiveViewController& liveView, QWidget* parent)
    : QDialog(parent), link_(link), liveView_(liveView) {
  setObjectName(QStringLiteral("FormViewFinderEOS"));
  setWindowTitle(QStringLiteral("Режим LiveView"));
  setModal(true);

  // The live-view page: the picture and, beside it, the histogram.
  PageControl = new QTabWidget(this);
  // With the tab bar hidden, the user cannot reach the second page; its widgets still hold state
  // that the rest of the form reads.
  PageControl->tabBar()->hide();
  auto* liveViewPage = new QWidget;
  ImageLCD = new LiveViewPicture(false, liveViewPage);
  ImageLCD->setObjectName(QStringLiteral("ImageLCD"));
  ImageLCD->setMinimumSize(160, 120);
  ImageLCD->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  PanelHistogram = new QWidget(liveViewPage);
  PanelHistogram->setObjectName(QStringLiteral("PanelHistogram"));
  ImageHistogram = new LiveViewPicture(false, PanelHistogram);
  ImageHistogram->setObjectName(QStringLiteral("ImageHistogram"));
  ImageHistogram->setFixedSize(256, kHistogramHeight);
  QImage histogram(256, kHistogramHeight, QImage::Format_RGB32);
  // The histogram picture stays black until something paints a histogram over it.
  histogram.fill(Qt::black);
  ImageHistogram->SetBitmap(histogram);
  ComboBoxHistogram = new QComboBox(PanelHistogram);
  ComboBoxHistogram->setObjectName(QStringLiteral("ComboBoxHistogram"));
  auto* histogramLayout = new QVBoxLayout(PanelHistogram);
  histogramLayout->setContentsMargins(0, 0, 0, 0);
  histogramLayout->addWidget(ComboBoxHistogram);
  histogramLayout->addWidget(ImageHistogram);
  histogramLayout->addStretch(1);
  auto* liveViewLayout = new QHBoxLayout(liveViewPage);
  liveViewLayout->setContentsMargins(0, 0, 0, 0);
  liveViewLayout->addWidget(ImageLCD, 1);
  liveViewLayout->addWidget(PanelHistogram);
  PageControl->addTab(liveViewPage, QStringLiteral("LiveView"));

  // The hidden page.
  auto* settingsPage = new QWidget;
  ComboBoxZoom = new QComboBox(settingsPage);
  ComboBoxZoom->setObjectName(QStringLiteral("ComboBoxZoom"));
  CheckBoxDofp = new QCheckBox(QStringLiteral("DOF preview"), settingsPage);
  CheckBoxDofp->setObjectName(QStringLiteral("CheckBoxDofp"));
  CheckBoxHistogram = new QCheckBox(QStringLiteral("Histogram"), settingsPage);
  CheckBoxHistogram->setObjectName(QStringLiteral("CheckBoxHistogram"));
  // The histogram starts on, which matches the panel being visible.
  CheckBoxHistogram->setChecked(true);
  ButtonPerformViewfinderAFLock =
      Button(QStringLiteral("ButtonPerformViewfinderAFLock"), QStringLiteral("AF lock"), settingsPage);
  ButtonPerformViewfinderAFUnlock =
      Button(QStringLiteral("ButtonPerformViewfinderAFUnlock"), QStringLiteral("AF unlock"), settingsPage);
  // The lock and unlock buttons swap their enabled state, so only one of them is enabled at a
  // time; unlock starts disabled because nothing is locked yet.
  ButtonPerformViewfinderAFUnlock->setEnabled(false);
  ButtonSetWhite = Button(QStringLiteral("ButtonSetWhite"), QStringLiteral("Set white"), settingsPage);
  EditWhiteX = new QLineEdit(settingsPage);
  EditWhiteY = new QLineEdit(settingsPage);
  auto* settingsLayout = new QFormLayout(settingsPage);
  settingsLayout->addRow(QStringLiteral("Zoom"), ComboBoxZoom);
  settingsLayout->addRow(CheckBoxDofp);
  settingsLayout->addRow(CheckBoxHistogram);
  settingsLayout->addRow(ButtonPerformViewfinderAFLock, ButtonPerformViewfinderAFUnlock);
  settingsLayout->addRow(ButtonSetWhite);
  settingsLayout->addRow(QStringLiteral("X"), EditWhiteX);
  settingsLayout->addRow(QStringLiteral("Y"), EditWhiteY);
  // Each label pointer is set through its address; UpdateVFPositionLabels gives the labels their
  // text later.
  for (QLabel** label : {&LabelZoomPositionX, &LabelZoomPositionY, &LabelZoomRectPointX, &LabelZoomRectPointY,
                         &LabelZoomRectWidth, &LabelZoomRectHeight, &LabelImagePositionX, &LabelImagePositionY,
                         &LabelCoordSystemWidth, &LabelCoordSystemHeight}) {
    *label = new QLabel(settingsPage);
    settingsLayout->addRow(*label);
  }
  PageControl->addTab(settingsPage, QStringLiteral("Settings"));
  PageControl->setCurrentIndex(0);

  // The bottom panel.
  PanelBottom = new QWidget(this);
  PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
  ComboBoxAutofocus = new QComboBox(PanelBottom);
  ComboBoxAutofocus->setObjectName(QStringLiteral("ComboBoxAutofocus"));
  ButtonAutofocus = Button(QStringLiteral("ButtonAutofocus"), QStringLiteral("Фокус"), PanelBottom);
  ButtonNear3 = Button(QStringLiteral("ButtonNear3"), QStringLiteral("<<<"), PanelBottom);
  ButtonNear2 = Button(QStringLiteral("ButtonNear2"), QStringLiteral("<<"), PanelBottom);
  ButtonNear1 = Button(QStringLiteral("ButtonNear1"), QStringLiteral("<"), PanelBottom);
  ButtonFar1 = Button(QStringLiteral("ButtonFar1"), QStringLiteral(">"), PanelBottom);
  ButtonFar2 = Button(QStringLiteral("ButtonFar2"), QStringLiteral(">>"), PanelBottom);
  ButtonFar3 = Button(QStringLiteral("ButtonFar3"), QStringLiteral(">>>"), PanelBottom);
  ButtonSetWhitebalance =
      Button(QStringLiteral("ButtonSetWhitebalance"), QStringLiteral("Установить баланс белого"), PanelBottom);
  // The button is checkable so that SetDownWhiteBalance can show whether pick mode is on.
  ButtonSetWhitebalance->setCheckable(true);
  BtnRotateLeft = Button(QStringLiteral("BtnRotateLeft"), QStringLiteral("↶"), PanelBottom);
  BtnRotateRight = Button(QStringLiteral("BtnRotateRight"), QStringLiteral("↷"), PanelBottom);
  CheckBoxLCD = new QCheckBox(QStringLiteral("Вкл. экран"), PanelBottom);
  CheckBoxLCD->setObjectName(QStringLiteral("CheckBoxLCD"));
  ButtonTakePic = Button(QStringLiteral("ButtonTakePic"), QStringLiteral("Сделать снимок"), PanelBottom);
  ButtonTakePicNoAF = Button(QStringLiteral("ButtonTakePicNoAF"), QStringLiteral("Сделать снимок без AF"), PanelBottom);
  // Every control keeps the width its caption needs in the current skin. The
  // focus controls and the shooting controls make two rows, each centred, so
  // the window stays narrower than a 1366-pixel screen.
  PanelBottomLayout = new QVBoxLayout(PanelBottom);
  PanelBottomLayout->setContentsMargins(0, 0, 0, 0);
  PanelBottomLayout->setSpacing(2);
  for (const std::vector<QWidget*>& controls : BottomRows()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addStretch(1);
    for (QWidget* w : controls) {
      // A fixed horizontal policy keeps each control at the width of its size hint, and the
      // stretches on both sides centre the row.
      w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
      row->addWidget(w);
    }
    row->addStretch(1);
    PanelBottomLayout->addLayout(row);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl, 1);
  layout->addWidget(PanelBottom);

  // FormCreate.
  RotateVal = 0;
  ComboBoxAutofocus->addItems(AutofocusItems());
  ComboBoxZoom->addItems(ZoomItems());
  ComboBoxHistogram->addItems(HistogramItems());
  resize(1000, 660);  // within the room of a 1366 x 768 screen
  // The placement is loaded after resize, so a saved geometry overrides the default size.
  idsnap::LoadFormPlacement(idsnap::kCompanyName, texts::ProgramName, this);

  // On each resize the picture is reset to black at its new size, until the next frame arrives.
  ImageLCD->OnResize = [this] { PanelLiveViewResize(); };
  ImageLCD->OnMouseDown = [this](QPoint p, Qt::MouseButton b) { ImageLCDMouseDown(b, p.x(), p.y()); };
  connect(ButtonNear1, &QPushButton::clicked, this, [this] { ButtonNear1Click(); });
  connect(ButtonNear2, &QPushButton::clicked, this, [this] { ButtonNear2Click(); });
  connect(ButtonNear3, &QPushButton::clicked, this, [this] { ButtonNear3Click(); });
  connect(ButtonFar1, &QPushButton::clicked, this, [this] { ButtonFar1Click(); });
  connect(ButtonFar2, &QPushButton::clicked, this, [this] { ButtonFar2Click(); });
  connect(ButtonFar3, &QPushButton::clicked, this, [this] { ButtonFar3Click(); });
  // Focus runs when this button is pressed; the autofocus combo has no connection of its own, so
  // choosing an entry only sets the mode to use.
  connect(ButtonAutofocus, &QPushButton::clicked, this, [this] { ComboBoxAutofocusChange(); });
  connect(ButtonPerformViewfinderAFLock, &QPushButton::clicked, this, [this] { ButtonPerformViewfinderAFLockClick(); });
  connect(ButtonPerformViewfinderAFUnlock, &QPushButton::clicked, this,
          [this] { ButtonPerformViewfinderAFUnlockClick(); });
  connect(ButtonSetWhite, &QPushButton::clicked, this, [this] { ButtonSetWhiteClick(); });
  connect(ButtonSetWhitebalance, &QPushButton::clicked, this, [this] { ButtonSetWhitebalanceClick(); });
  connect(ButtonTakePic, &QPushButton::clicked, this, [this] { ButtonTakePicClick(); });
  connect(ButtonTakePicNoAF, &QPushButton::clicked, this, [this] { ButtonTakePicNoAFClick(); });
  connect(BtnRotateLeft, &QPushButton::clicked, this, [this] { BtnRotateLeftClick(); });
  connect(BtnRotateRight, &QPushButton::clicked, this, [this] { BtnRotateRightClick(); });
  // clicked, unlike toggled, fires only on user action, so setChecked in FormShow sends nothing to
  // the camera.
  connect(CheckBoxLCD, &QCheckBox::clicked, this, [this] { CheckBoxLCDClick(); });
  connect(CheckBoxDofp, &QCheckBox::clicked, this, [this] { CheckBoxDofpClick(); });
  connect(CheckBoxHistogram, &QCheckBox::clicked, this, [this] { CheckBoxHistogramClick(); });
  connect(ComboBoxZoom, &QComboBox::activated, this, [this] { ComboBoxZoomChange(); });
}

// The two bottom rows, left to right: the focus controls, then white balance, rotation, screen and
// shutter controls.
std::vector<std::vector<QWidget*>> TFormViewFinderEOS::BottomRows() const {
  return {
      {ComboBoxAutofocus, ButtonAutofocus, ButtonNear3, ButtonNear2, ButtonNear1, ButtonFar1, ButtonFar2, ButtonFar3},
      {ButtonSetWhitebalance, BtnRotateLeft, BtnRotateRight, CheckBoxLCD, ButtonTakePic, ButtonTakePicNoAF}};
}

TFormViewFinderEOS::~TFormViewFinderEOS() { idsnap::SaveFormPlacement(idsnap::kCompanyName, texts::ProgramName, this); }

void TFormViewFinderEOS::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormViewFinderEOS::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) FormClose();
}

void TFormViewFinderEOS::FormShow() {
  // The no-AF button in this dialog is shown or hidden to match the main window's no-AF button.
  ButtonTakePicNoAF->setVisible(liveView_.Host().TakePictureNoAFVisible());
  liveView_.StartViewfinder(true);
  running_ = true;
  // The camera is asked for its controls after the viewfinder has started, and its answer decides
  // which lens, focus, zoom and preview controls can be used.
  EnableCameraControls(link_.RemoteGetViewfinderControls());
  // The camera's autofocus mode is used directly as the combo index, which relies on the order of
  // AutofocusItems.
  ComboBoxAutofocus->setCurrentIndex(static_cast<int>(link_.RemoteGetViewfinderAutofocusMode()));
  // The combo is only set to Fit here; setCurrentIndex does not emit activated, so no zoom change
  // goes to the camera.
  ComboBoxZoom->setCurrentIndex(static_cast<int>(RemoteViewFinderZoomType::RemoteViewFinderZoomFit));
  // A body without the preview has no state of it to read.
  CheckBoxDofp->setChecked(CheckBoxDofp->isEnabled() && link_.RemoteGetViewfinderDepthOfFieldPreview());
  ComboBoxHistogram->setCurrentIndex(static_cast<int>(HistogramChannel::Bright));
  // A window shown again always starts outside pick mode, with the cursor restored.
  LeavePickMode();
}

void TFormViewFinderEOS::EnableCameraControls(const ViewfinderControlsType& controls) {
  for (QWidget* w : {ButtonNear3, ButtonNear2, ButtonNear1, ButtonFar1, ButtonFar2, ButtonFar3})
    w->setEnabled(controls.DriveLens);
  // ComboBoxAutofocusChange reads focusModes_ to decide whether the combo's index is sent to the
  // camera.
  focusModes_ = controls.AutofocusMode;
  ComboBoxAutofocus->setEnabled(controls.AutofocusMode);
  ButtonAutofocus->setEnabled(controls.Autofocus);
  ComboBoxZoom->setEnabled(controls.Zoom);
  CheckBoxDofp->setEnabled(controls.DepthOfFieldPreview);
}

void TFormViewFinderEOS::FormClose() {
  // running_ makes the stop happen once per start.
  if (!running_) return;
  running_ = false;
  liveView_.StopViewfinder();
}

void TFormViewFinderEOS::PanelLiveViewResize() {
  QImage bitmap(ImageLCD->size(), QImage::Format_RGB32);
  bitmap.fill(Qt::black);
  ImageLCD->SetBitmap(std::move(bitmap));
}

void TFormViewFinderEOS::DriveLens(RemoteViewFinderDriveLensType drive) {
  // Index 0 is manual focus, so driving the lens shows manual focus in the combo; no handler runs
  // on this change.
  ComboBoxAutofocus->setCurrentIndex(0);
  link_.RemoteSetViewfinderDriveLens(drive);
}

void TFormViewFinderEOS::ButtonNear1Click() {
  DriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensNear1);
}
void TFormViewFinderEOS::ButtonNear2Click() {
  DriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensNear2);
}
void TFormViewFinderEOS::ButtonNear3Click() {
  DriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensNear3);
}
void TFormViewFinderEOS::ButtonFar1Click() { DriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensFar1); }
void TFormViewFinderEOS::ButtonFar2Click() { DriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensFar2); }
void TFormViewFinderEOS::ButtonFar3Click() { DriveLens(RemoteViewFinderDriveLensType::RemoteViewFinderDriveLensFar3); }

void TFormViewFinderEOS::ComboBoxAutofocusChange() {
  // A body without focus modes focuses in the mode set on it.
  const int index = ComboBoxAutofocus->currentIndex();
  // When the body has focus modes, index 0 (manual focus) or -1 (empty list) ends here without
  // focusing. When it has none, the index is ignored.
  if (focusModes_ && index <= 0) return;
  // An existing lock is released first, so the mode change and the new lock start from an unlocked
  // state.
  if (ButtonPerformViewfinderAFUnlock->isEnabled()) ButtonPerformViewfinderAFUnlockClick();
  if (focusModes_) link_.RemoteSetViewfinderAutofocusMode(static_cast<RemoteViewFinderAFModeType>(index));
  ButtonPerformViewfinderAFLockClick();
}

// After a lock, only unlock is enabled. ShootAfterUnlock and ComboBoxAutofocusChange use that
// enabled state as the sign that a lock is active.
void TFormViewFinderEOS::ButtonPerformViewfinderAFLockClick() {
  link_.RemoteActivateViewfinderAuto(true);
  ButtonPerformViewfinderAFLock->setEnabled(false);
  ButtonPerformViewfinderAFUnlock->setEnabled(true);
}

void TFormViewFinderEOS::ButtonPerformViewfinderAFUnlockClick() {
  link_.RemoteActivateViewfinderAuto(false);
  ButtonPerformViewfinderAFLock->setEnabled(true);
  ButtonPerformViewfinderAFUnlock->setEnabled(false);
}

void TFormViewFinderEOS::ButtonSetWhiteClick() {
  // This sends the last picked point; EditWhiteX and EditWhiteY only show it and are not read
  // here.
  link_.RemoteSetViewfinderWhitebalance(mPopupPosition.x(), mPopupPosition.y());
}

void TFormViewFinderEOS::ButtonSetWhitebalanceClick() {
  // A second press while picking leaves pick mode without sending anything.
  if (pickMode_) {
    LeavePickMode();
    return;
  }
  pickMode_ = true;
  SetDownWhiteBalance(true);
  ImageLCD->setCursor(Qt::CrossCursor);
  // The message box appears after pick mode is on, with the cross cursor already set.
  idsnap::Prompts::Current().ShowMessageBox(texts::PickWhiteBalance,
                                            {idsnap::MsgButtons::OK, idsnap::MsgIcon::Information});
}

void TFormViewFinderEOS::ItemSelectWhiteClick() { ButtonSetWhitebalanceClick(); }

void TFormViewFinderEOS::LeavePickMode() {
  pickMode_ = false;
  SetDownWhiteBalance(false);
  ImageLCD->unsetCursor();
}

void TFormViewFinderEOS::ImageLCDMouseDown(Qt::MouseButton, int X, int Y) {
  // Nothing painted yet: there is no frame point under the mouse.
  if (!pickMode_ || Sx == 0 || Sy == 0) return;
  // For example, with Sx 2 and OffsetX 40, a click at X 140 gives (140 − 40) / 2 = 50 in the
  // painted frame. The rotation undone is the one in effect when the frame was painted, not the
  // current RotateVal.
  const QPointF turned((X - OffsetX) / static_cast<double>(Sx), (Y - OffsetY) / static_cast<double>(Sy));
  const QPointF frame = UnturnFramePoint(turned, paintedFrame_, paintedRotateVal_);
  // The frame point is rounded to whole pixels before it is shown and sent.
  mPopupPosition = QPoint(idsnap::Round(frame.x()), idsnap::Round(frame.y()));
  EditWhiteX->setText(QString::number(mPopupPosition.x()));
  EditWhiteY->setText(QString::number(mPopupPosition.y()));
  ButtonSetWhiteClick();
  // Each pick ends pick mode, so every new point takes another press of the button.
  LeavePickMode();
}

void TFormViewFinderEOS::ShootAfterUnlock() {
  // The unlock and the pause happen only while a focus lock is active; otherwise the shot starts
  // at once.
  if (!ButtonPerformViewfinderAFUnlock->isEnabled()) return;
  ButtonPerformViewfinderAFUnlockClick();
  CurrentSleeper().Sleep(100);  // the camera lets go of the focus
}

void TFormViewFinderEOS::ButtonTakePicClick() {
  ShootAfterUnlock();
  liveView_.Host().PressTakePicture();
}

void TFormViewFinderEOS::ButtonTakePicNoAFClick() {
  ShootAfterUnlock();
  liveView_.Host().PressTakePictureNoAF();
}

// Steps of 90 within −270..270. From −270, one more left step gives 0, not −360; likewise, right
// from 270 gives 0. Mixing directions passes through 0 without wrapping.
void TFormViewFinderEOS::BtnRotateLeftClick() { RotateVal = RotateVal - 90 <= -360 ? 0 : RotateVal - 90; }

void TFormViewFinderEOS::BtnRotateRightClick() { RotateVal = RotateVal + 90 >= 360 ? 0 : RotateVal + 90; }

void TFormViewFinderEOS::CheckBoxLCDClick() {
  // Checked sends the picture to the camera's LCD, unchecked turns the output off.
  link_.RemoteSetViewfinderOutput(CheckBoxLCD->isChecked() ? RemoteViewFinderOutputType::RemoteViewFinderOutputLCD
                                                           : RemoteViewFinderOutputType::RemoteViewFinderOutputOff);
}

void TFormViewFinderEOS::CheckBoxDofpClick() {
  link_.RemoteSetViewfinderDepthOfFieldPreview(CheckBoxDofp->isChecked());
}

// This only shows or hides the panel; the histogram channel and the camera are not touched.
void TFormViewFinderEOS::CheckBoxHistogramClick() { PanelHistogram->setVisible(CheckBoxHistogram->isChecked()); }

void TFormViewFinderEOS::ComboBoxZoomChange() {
  const int index = ComboBoxZoom->currentIndex();
  // An empty list gives -1, and nothing is sent.
  if (index < 0) return;
  link_.RemoteSetViewfinderZoom(static_cast<RemoteViewFinderZoomType>(index));
}

void TFormViewFinderEOS::UpdateVFPositionLabels(const ViewfinderPositionType& Metadata) {
  // The metadata is kept in mVFPosition, and the table pairs each label with its caption and value
  // so that one loop fills all ten labels.
  mVFPosition = Metadata;
  const struct {
    QLabel* label;
    const char* caption;
    int32_t value;
  } rows[] = {{LabelZoomPositionX, "ZoomPosition.X: ", Metadata.ZoomPosition.X},
              {LabelZoomPositionY, "ZoomPosition.Y: ", Metadata.ZoomPosition.Y},
              {LabelZoomRectPointX, "ZoomRect.Point.X: ", Metadata.ZoomRect.Point.X},
              {LabelZoomRectPointY, "ZoomRect.Point.Y: ", Metadata.ZoomRect.Point.Y},
              {LabelZoomRectWidth, "ZoomRect.Rect.Width: ", Metadata.ZoomRect.Rect.Width},
              {LabelZoomRectHeight, "ZoomRect.Rect.Height: ", Metadata.ZoomRect.Rect.Height},
              {LabelImagePositionX, "ImagePosition.X: ", Metadata.ImagePosition.X},
              {LabelImagePositionY, "ImagePosition.Y: ", Metadata.ImagePosition.Y},
              {LabelCoordSystemWidth, "CoordSystem.Width: ", Metadata.CoordSystem.Width},
              {LabelCoordSystemHeight, "CoordSystem.Height: ", Metadata.CoordSystem.Height}};
  for (const auto& row : rows) row.label->setText(QLatin1String(row.caption) + QString::number(row.value));
}

void TFormViewFinderEOS::SetDownWhiteBalance(bool Down) {
  ButtonSetWhitebalance->setChecked(Down);
  // update asks for a repaint so the checked look shows at once.
  ButtonSetWhitebalance->update();
}

bool TFormViewFinderEOS::ZoomFit() const {
  // This reports the combo's current choice, which the user or FormShow set, and not a state
  // confirmed by the camera.
  return ComboBoxZoom->currentIndex() == static_cast<int>(RemoteViewFinderZoomType::RemoteViewFinderZoomFit);
}

bool TFormViewFinderEOS::HistogramOn() const { return CheckBoxHistogram->isChecked(); }

HistogramChannel TFormViewFinderEOS::Channel() const {
  // Both -1 (empty list) and 0 give Bright; any other index is cast straight to the channel type.
  return ComboBoxHistogram->currentIndex() <= 0 ? HistogramChannel::Bright
                                                : static_cast<HistogramChannel>(ComboBoxHistogram->currentIndex());
}

void TFormViewFinderEOS::SetPaintedGeometry(const LiveViewFit& fit, QSize frame) {
  // This stores the scale, offsets, frame size and rotation of the last painted frame.
  // ImageLCDMouseDown needs all of them, and picking stays off while Sx or Sy is 0.
  Sx = fit.Sx;
  Sy = fit.Sy;
  OffsetX = fit.OffsetX;
  OffsetY = fit.OffsetY;
  paintedFrame_ = frame;
  paintedRotateVal_ = RotateVal;
}

}  // namespace remote
