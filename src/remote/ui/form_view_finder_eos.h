// "Режим LiveView": the EOS camera's live view. The main window paints the
// frames into ImageLCD and ImageHistogram and leaves here where it put the
// picture, so a click can pick the white point in frame pixels. Focus,
// autofocus lock, white balance, turning, the camera's screen and the
// shutter buttons act on the camera through the facade; zoom, depth of field
// and the histogram switch sit on a second, hidden page. What the body does
// not offer is greyed out when the window opens.
#pragma once

#include <QDialog>
#include <QPoint>
#include <vector>

#include "remote/cam_defines.h"
#include "remote/viewfinder_picture.h"

class QCheckBox;
class QComboBox;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace remote {

class TShutterlink;
class LiveViewController;
class LiveViewPicture;

class TFormViewFinderEOS : public QDialog {
  Q_OBJECT
 public:
  // The lists' items in order; the focus modes by RemoteViewFinderAFModeType ordinal.
  static QStringList AutofocusItems();
  static QStringList ZoomItems();
  static QStringList HistogramItems();

  TFormViewFinderEOS(TShutterlink& link, LiveViewController& liveView, QWidget* parent = nullptr);
  ~TFormViewFinderEOS() override;  // FormDestroy

  // The bottom panel's two rows of controls, each left to right.
  std::vector<std::vector<QWidget*>> BottomRows() const;

  // Handlers.
  void FormShow();
  void FormClose();
  void PanelLiveViewResize();
  void ButtonNear1Click();
  void ButtonNear2Click();
  void ButtonNear3Click();
  void ButtonFar1Click();
  void ButtonFar2Click();
  void ButtonFar3Click();
  void ComboBoxAutofocusChange();  // the "Фокус" button
  void ButtonPerformViewfinderAFLockClick();
  void ButtonPerformViewfinderAFUnlockClick();
  void ButtonSetWhiteClick();
  void ButtonSetWhitebalanceClick();
  void ItemSelectWhiteClick();
  void ImageLCDMouseDown(Qt::MouseButton button, int X, int Y);
  void ButtonTakePicClick();
  void ButtonTakePicNoAFClick();
  void BtnRotateLeftClick();
  void BtnRotateRightClick();
  void CheckBoxLCDClick();
  void CheckBoxDofpClick();
  void CheckBoxHistogramClick();
  void ComboBoxZoomChange();

  void UpdateVFPositionLabels(const ViewfinderPositionType& Metadata);
  void SetDownWhiteBalance(bool Down);

  // What the painter reads and leaves.
  bool ZoomFit() const;
  bool HistogramOn() const;
  HistogramChannel Channel() const;
  // Where the last frame (of unturned size `frame`, turned by RotateVal) was painted.
  void SetPaintedGeometry(const LiveViewFit& fit, QSize frame);
  bool PickMode() const { return pickMode_; }

  QPoint mPopupPosition;
  ViewfinderPositionType mVFPosition;
  TPicRect mVFSize;
  int32_t RotateVal = 0;
  float Sx = 0;
  float Sy = 0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;

  QTabWidget* PageControl;
  LiveViewPicture* ImageLCD;
  QWidget* PanelHistogram;
  LiveViewPicture* ImageHistogram;
  QComboBox* ComboBoxHistogram;
  QWidget* PanelBottom;
  QVBoxLayout* PanelBottomLayout;
  QComboBox* ComboBoxAutofocus;
  QPushButton* ButtonAutofocus;
  QPushButton* ButtonNear3;
  QPushButton* ButtonNear2;
  QPushButton* ButtonNear1;
  QPushButton* ButtonFar1;
  QPushButton* ButtonFar2;
  QPushButton* ButtonFar3;
  QPushButton* ButtonSetWhitebalance;
  QPushButton* BtnRotateLeft;
  QPushButton* BtnRotateRight;
  QCheckBox* CheckBoxLCD;
  QPushButton* ButtonTakePic;
  QPushButton* ButtonTakePicNoAF;
  // The hidden page.
  QComboBox* ComboBoxZoom;
  QCheckBox* CheckBoxDofp;
  QCheckBox* CheckBoxHistogram;
  QPushButton* ButtonPerformViewfinderAFLock;
  QPushButton* ButtonPerformViewfinderAFUnlock;
  QPushButton* ButtonSetWhite;
  QLineEdit* EditWhiteX;
  QLineEdit* EditWhiteY;
  QLabel* LabelZoomPositionX;
  QLabel* LabelZoomPositionY;
  QLabel* LabelZoomRectPointX;
  QLabel* LabelZoomRectPointY;
  QLabel* LabelZoomRectWidth;
  QLabel* LabelZoomRectHeight;
  QLabel* LabelImagePositionX;
  QLabel* LabelImagePositionY;
  QLabel* LabelCoordSystemWidth;
  QLabel* LabelCoordSystemHeight;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void DriveLens(RemoteViewFinderDriveLensType drive);
  // Greys out what the connected body does not offer.
  void EnableCameraControls(const ViewfinderControlsType& controls);
  void LeavePickMode();
  void ShootAfterUnlock();

  TShutterlink& link_;
  LiveViewController& liveView_;
  bool running_ = false;
  bool pickMode_ = false;
  bool focusModes_ = false;  // the body offers live-view focus modes
  QSize paintedFrame_;
  int32_t paintedRotateVal_ = 0;
};

}  // namespace remote
