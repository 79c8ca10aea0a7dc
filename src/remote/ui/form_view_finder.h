// "Режим LiveView для PowerShot": the PowerShot camera's live view, its
// output, the automatic exposure, focus and white balance, the zoom and the
// two shutter buttons. Frames come either painted directly by the main
// window or from the mailbox, which a 30 ms timer empties.
#pragma once

#include <QDialog>
#include <QTimer>

class QComboBox;
class QPushButton;
class QSlider;

namespace remote {

class TShutterlink;
class LiveViewController;
class LiveViewPicture;

class TFormViewFinder : public QDialog {
  Q_OBJECT
 public:
  // Output modes, in the list's order.
  static QStringList ViewFinderModeItems();

  TFormViewFinder(TShutterlink& link, LiveViewController& liveView, QWidget* parent = nullptr);

  // Shows a frame stretched over the picture.
  void ShowPicture(const QImage& picture);

  // Handlers.
  void FormShow();
  void FormClose();
  void ButtonSetAEClick();
  void ButtonTakePicClick();
  void ButtonTakePicNoAFClick();
  void ComboBoxViewFinderModeChange();
  void TimerUpdateViewfinderTimer();
  void TrackBarZoomChange();

  QComboBox* ComboBoxViewFinderMode;
  LiveViewPicture* Image;
  QPushButton* ButtonSetAE;
  QPushButton* ButtonTakePic;
  QPushButton* ButtonTakePicNoAF;
  QPushButton* ButtonExit;
  QSlider* TrackBarZoom;
  QTimer TimerUpdateViewfinder;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TShutterlink& link_;
  LiveViewController& liveView_;
  bool running_ = false;
};

}  // namespace remote
