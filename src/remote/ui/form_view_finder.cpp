/*
 * Runs the PowerShot live-view dialog, whose showing and hiding start and stop the viewfinder.
 * Showing it (not a window-system show) starts the viewfinder through the LiveViewController, then
 * starts a 30 ms timer that paints the newest frame taken from the controller's mailbox; hiding it
 * stops both once. The mode combo sends an output choice to the camera through the TShutterlink
 * and then locks until the next showing. The shutter and zoom controls hand their work to the
 * controller's host, so they take the same path as the main window's own controls.
 */
#include "remote/ui/form_view_finder.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "remote/shutterlink.h"
#include "remote/ui/live_view_controller.h"
#include "remote/ui/live_view_picture.h"

namespace remote {

QStringList TFormViewFinder::ViewFinderModeItems() {
  return {QStringLiteral("Viewfinder off on camera"), QStringLiteral("Viewfinder to video out"),
          QStringLiteral("Viewfinder to LCD")};
}

TFormViewFinder::TFormViewFinder(TShutterlink& link, LiveViewController& liveView, QWidget* parent)
    : QDialog(parent), link_(link), liveView_(liveView) {
  setObjectName(QStringLiteral("FormViewFinder"));
  setWindowTitle(QStringLiteral("Режим LiveView для PowerShot"));
  setModal(true);

  ComboBoxViewFinderMode = new QComboBox(this);
  ComboBoxViewFinderMode->setObjectName(QStringLiteral("ComboBoxViewFinderMode"));
  ComboBoxViewFinderMode->addItems(ViewFinderModeItems());  // FormCreate
  Image = new LiveViewPicture(true, this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setMinimumSize(320, 240);
  ButtonSetAE = new QPushButton(QStringLiteral("Установить AE, AF и WB"), this);
  ButtonTakePic = new QPushButton(QStringLiteral("Сделать снимок"), this);
  ButtonTakePicNoAF = new QPushButton(QStringLiteral("Сделать снимок без AF"), this);
  ButtonExit = new QPushButton(QStringLiteral("Выйти из LiveView"), this);
  TrackBarZoom = new QSlider(Qt::Horizontal, this);
  TrackBarZoom->setObjectName(QStringLiteral("TrackBarZoom"));

  auto* controls = new QHBoxLayout;
  controls->addWidget(ComboBoxViewFinderMode);
  controls->addWidget(ButtonSetAE);
  controls->addWidget(new QLabel(QStringLiteral("Zoom"), this));
  controls->addWidget(TrackBarZoom, 1);
  auto* shoot = new QHBoxLayout;
  shoot->addWidget(ButtonTakePic);
  shoot->addWidget(ButtonTakePicNoAF);
  shoot->addStretch(1);
  shoot->addWidget(ButtonExit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Image, 1);
  layout->addLayout(controls);
  layout->addLayout(shoot);
  resize(660, 600);

  // At 30 ms the mailbox is polled about 33 times a second; any frames that arrive between two
  // polls are not drawn one by one.
  TimerUpdateViewfinder.setInterval(30);
  connect(&TimerUpdateViewfinder, &QTimer::timeout, this, [this] { TimerUpdateViewfinderTimer(); });
  // activated fires only on a user's choice, so filling the list or setCurrentIndex sends nothing
  // to the camera.
  connect(ComboBoxViewFinderMode, &QComboBox::activated, this, [this] { ComboBoxViewFinderModeChange(); });
  connect(ButtonSetAE, &QPushButton::clicked, this, [this] { ButtonSetAEClick(); });
  connect(ButtonTakePic, &QPushButton::clicked, this, [this] { ButtonTakePicClick(); });
  connect(ButtonTakePicNoAF, &QPushButton::clicked, this, [this] { ButtonTakePicNoAFClick(); });
  // Exit rejects, which hides the dialog; hideEvent then runs FormClose and the viewfinder stops.
  connect(ButtonExit, &QPushButton::clicked, this, &QDialog::reject);
  connect(TrackBarZoom, &QSlider::valueChanged, this, [this] { TrackBarZoomChange(); });
}

void TFormViewFinder::ShowPicture(const QImage& picture) {
  // A null image is skipped, so the last good frame stays on screen.
  if (!picture.isNull()) Image->SetBitmap(picture);
}

void TFormViewFinder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimized window is
  // restored, so only a show made by the program starts the viewfinder.
  if (!event->spontaneous()) FormShow();
}

void TFormViewFinder::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) FormClose();
}

void TFormViewFinder::FormShow() {
  // The mode combo is enabled again each time the dialog is shown, because a change in the
  // previous showing disabled it.
  ComboBoxViewFinderMode->setEnabled(true);
  liveView_.StartViewfinder(false);
  running_ = true;
  TimerUpdateViewfinder.start();
}

void TFormViewFinder::FormClose() {
  // running_ makes the stop happen once per start, even if FormClose is reached a second time.
  if (!running_) return;
  running_ = false;
  TimerUpdateViewfinder.stop();
  liveView_.StopViewfinder();
}

void TFormViewFinder::TimerUpdateViewfinderTimer() {
  // If Take yields nothing (no new frame since the last tick), nothing is painted and the picture
  // keeps its last frame.
  if (auto frame = liveView_.Mailbox().Take()) ShowPicture(frame->picture);
}

void TFormViewFinder::ComboBoxViewFinderModeChange() {
  static constexpr RemoteViewFinderOutputType kOutputs[] = {RemoteViewFinderOutputType::RemoteViewFinderOutputOff,
                                                            RemoteViewFinderOutputType::RemoteViewFinderOutputVideo,
                                                            RemoteViewFinderOutputType::RemoteViewFinderOutputLCD};
  const int index = ComboBoxViewFinderMode->currentIndex();
  // The index is checked against the three-entry table: an empty combo gives -1, and any fourth
  // item would go past kOutputs.
  if (index < 0 || index > 2) return;
  link_.RemoteSetViewfinderOutput(kOutputs[index]);
  // Once per showing: the camera may not take a second change.
  ComboBoxViewFinderMode->setEnabled(false);
}

void TFormViewFinder::ButtonSetAEClick() { link_.RemoteActivateViewfinderAuto(false); }

// Clicking the main window's button means the shot runs through that button's own handler, exactly
// as if it had been pressed there.
void TFormViewFinder::ButtonTakePicClick() { liveView_.Host().PressTakePicture(); }

void TFormViewFinder::ButtonTakePicNoAFClick() { liveView_.Host().PressTakePictureNoAF(); }

// The host mirrors this value onto the settings slider and, when release mode runs and zoom is
// supported, sends it to the camera.
void TFormViewFinder::TrackBarZoomChange() { liveView_.Host().ZoomTrackBarChanged(TrackBarZoom->value()); }

}  // namespace remote
