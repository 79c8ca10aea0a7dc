// The clothes replacement window "Замена одежды": a costume from the
// library over the project's source photo, moved, sized, turned and
// coloured, with undo, then composited into the photo by "Применить".
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "retouch/casting_params.h"
#include "retouch/costume_files.h"
#include "retouch/editor_host.h"
#include "retouch/source_hand_back.h"
#include "retouch/ui/editor_view_wiring.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;

namespace idsnap {
class Gauge;
class Layer;
class LayeredImageView;
struct LayerMouseEvent;
class TsVnDecimalSpinEdit;
}  // namespace idsnap

namespace idsnap::retouch {

class TIdsnapRectLayer;
class TImageLayer;
class TVnRubberbandLayer;

class TFormCasting : public QDialog, private CastingWindow {
  Q_OBJECT
 public:
  // The view shows a copy of the project's source photo, drawn opaque, with
  // the nearest-pixel resampler unless `linearResampler`. The catalogue
  // reads the program folder's and `appDataPath`'s clothes folders.
  TFormCasting(EditorHost& host, const QString& appDataPath, bool linearResampler, QWidget* parent = nullptr);
  ~TFormCasting() override;

  // Loads the costume of a thumbnail path into the costume layer.
  void SetCasting(const QString& FileName);
  void UpdateCasting();
  void UpdateIdsnapLayer();
  // Shows the category's costumes in the viewer.
  void SelectCategory(const QString& name);
  // "Выбрать одежду" (or a double click): the viewer's selected costume.
  void ChooseSelected();
  void SetZoom(double zoom, int mode);
  void FitToWindow();
  double Zoom() const;
  // False when the window stays open with the result (the project's photo
  // changed meanwhile).
  bool ButtonSaveClick();
  bool Modified() const { return FModified; }

  TImageLayer* CastingLayer() const { return FCastingLayer; }
  TVnRubberbandLayer* RBLayer() const { return FRBLayer; }
  Layer* Selection() const { return FSelection; }
  TCastingParamsManager& CastingParamsManager() { return *manager_; }
  // The state shown.
  TCastingParams& CastingParams() override { return FCastingParams; }
  const QString& CastingFile() const { return FCastingFile; }

  // Controls by their names, for tests and the screenshot tool.
  LayeredImageView* Image32() const { return FImage32; }
  QComboBox* ComboBoxCasting() const { return FComboBoxCasting; }
  QListWidget* ViewerCasting() const { return FViewerCasting; }
  Gauge* GaugeBrightness() const { return gauges_[0]; }
  Gauge* GaugeContrast() const { return gauges_[1]; }
  Gauge* GaugeSaturation() const { return gauges_[2]; }
  Gauge* GaugeIntensityR() const { return gauges_[3]; }
  Gauge* GaugeIntensityG() const { return gauges_[4]; }
  Gauge* GaugeIntensityB() const { return gauges_[5]; }
  TsVnDecimalSpinEdit* EditAngle() const { return FEditAngle; }
  QSlider* TrackBarAngle() const { return FTrackBarAngle; }
  QTimer* TimerUpdate() const { return FTimerUpdate; }
  // The minus (plus false) or plus shape of the colour tagged 1, 2, 3.
  QPushButton* Shape(int tag, bool plus) const { return shapes_[size_t((tag - 1) * 2 + (plus ? 1 : 0))]; }
  QPushButton* SelectButton() const { return selectButton_; }
  QPushButton* ButtonDelCasting() const { return FButtonDelCasting; }
  QPushButton* ButtonUndo() const { return FButtonUndo; }
  QPushButton* ButtonRedo() const { return FButtonRedo; }
  QPushButton* ButtonReset() const { return FButtonReset; }
  QPushButton* ButtonSave() const { return FButtonSave; }
  QPushButton* ButtonCancelLevels() const { return FButtonCancelLevels; }
  QPushButton* ButtonVideo() const { return FButtonVideo; }
  QPushButton* FitButton() const { return zoomBar_.FitButton; }
  QPushButton* ButtonPhotoLayer() const { return zoomBar_.ButtonPhotoLayer; }
  QSlider* ScaleTrackBar() const { return zoomBar_.ScaleTrackBar; }
  QLabel* LabelScale() const { return zoomBar_.LabelScale; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // CastingWindow
  void ApplyCastingParams(const TCastingParams& params) override;
  void ShowCastingParams(const TCastingParams& params) override;
  TCastingParams ReadCastingParams() const override;
  void EnableCastingControls(bool undo, bool redo, bool reset, bool costume) override;
  bool HasCostume() const override;

  void BuildControls();
  void LoadSettings();
  void SaveSettings();
  void SetSelection(Layer* layer);
  void FreeCastingLayer();
  void ZoomChanged();
  void ButtonResetClick();
  void ButtonDelCastingClick();
  void ShapeClick(int tag, bool plus);
  void TimerUpdateTick();
  void ImageMouseDown(const LayerMouseEvent& event, Layer* layer);
  void ImageMouseMove(const LayerMouseEvent& event);
  void ImageMouseUp(const LayerMouseEvent& event);
  bool ApplyChanges();

  EditorHost& host_;
  QString appDataPath_;
  SourceCopy source_;  // the photo as it was when the window opened

  LayeredImageView* FImage32 = nullptr;
  ZoomBar zoomBar_;
  QPushButton* FButtonUndo = nullptr;
  QPushButton* FButtonRedo = nullptr;
  QPushButton* FButtonReset = nullptr;
  QComboBox* FComboBoxCasting = nullptr;
  QListWidget* FViewerCasting = nullptr;
  std::array<Gauge*, 6> gauges_{};
  std::array<QLabel*, 6> gaugeLabels_{};
  std::array<QPushButton*, 6> shapes_{};
  TsVnDecimalSpinEdit* FEditAngle = nullptr;
  QSlider* FTrackBarAngle = nullptr;
  QPushButton* selectButton_ = nullptr;
  QPushButton* FButtonDelCasting = nullptr;
  QPushButton* FButtonSave = nullptr;
  QPushButton* FButtonCancelLevels = nullptr;
  QPushButton* FButtonVideo = nullptr;
  QTimer* FTimerUpdate = nullptr;

  Layer* FSelection = nullptr;
  TVnRubberbandLayer* FRBLayer = nullptr;  // owned by the view's layers
  TIdsnapRectLayer* FIdsnapLayer = nullptr;
  bool FModified = false;
  bool FMovingLayer = false;
  bool shown_ = false;
  QString FCastingFile;
  QString shownCostume_;  // the costume the layer holds
  TImageLayer* FCastingLayer = nullptr;
  TCastingParams FCastingParams;
  std::unique_ptr<TCastingParamsManager> manager_;
  CostumeCache costumes_;
};

// ButtonEditor5Click: the window over the project's photo, fitted, modal,
// freed after.
void OpenClothesEditor(EditorHost& host, const QString& appDataPath, bool linearResampler, QWidget* parent);

}  // namespace idsnap::retouch
