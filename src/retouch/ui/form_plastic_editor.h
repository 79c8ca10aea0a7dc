// The window "Пластическая коррекция": warp, zoom and twirl brushes and the
// restore brush over the project's photo, thin over PlasticEditorModel.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "retouch/brush_layer.h"
#include "retouch/editor_host.h"
#include "retouch/plastic_editor_model.h"
#include "retouch/source_hand_back.h"
#include "retouch/ui/editor_view_wiring.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;

namespace idsnap {
class Gauge;
class LayeredImageView;
struct LayerMouseEvent;
}  // namespace idsnap

namespace idsnap::retouch {

class TIdsnapRectLayer;

class TFormPlasticEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPlasticEditor(EditorHost& host, QWidget* parent = nullptr);
  ~TFormPlasticEditor() override;

  // After the view and Src hold the photo: the field, the maps, the tool.
  void ApplyStartParams();
  // A tool button: its maps (or the restore tip) and its parameters.
  void SelectTool(PlasticTool tool);
  PlasticTool PressedTool() const;
  // The gauges' timer and the zoom-and-twirl timer, as they fire.
  void TmrUpdateTimer();
  void UpdateTimerTimer();
  void UpdateParams();
  void UpdateMask();
  void UpdateBrush();
  void ButtonResetClick();
  // False when the window stays open with the result (the project's photo
  // changed meanwhile).
  bool ButtonSaveClick();
  void SetZoom(double zoom, int mode);
  double Zoom() const;
  void FitToWindow();

  bool Modified() const { return model_->Modified(); }
  PlasticEditorModel& EditorModel() { return *model_; }
  LayeredImageView* DstImg() const { return FDstImg; }
  QToolButton* ToolButton(PlasticTool tool) const { return toolButtons_[size_t(int(tool) - 1)]; }
  Gauge* GaugeBrushSize() const { return FGaugeBrushSize; }
  Gauge* GaugeHardness() const { return FGaugeHardness; }
  Gauge* GaugeOpacity() const { return FGaugeOpacity; }
  Gauge* GaugeEffective() const { return FGaugeEffective; }
  QWidget* PanelEffective() const { return FPanelEffective; }
  QLabel* ImgMask() const { return FImgMask; }
  QLabel* WhatThis() const { return FWhatThis; }
  QLabel* Plana() const { return FPlana; }
  QPushButton* ButtonReset() const { return FButtonReset; }
  QPushButton* ButtonSave() const { return FButtonSave; }
  QPushButton* ButtonCancelLevels() const { return FButtonCancelLevels; }
  QPushButton* ButtonVideo() const { return FButtonVideo; }
  QPushButton* ButtonPhotoLayer() const { return zoomBar_.ButtonPhotoLayer; }
  QTimer* UpdateTimer() const { return FUpdateTimer; }
  QTimer* TmrUpdate() const { return FTmrUpdate; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LoadSettings();
  void SaveSettings();
  void ReadGauges();
  void ZoomChanged();
  void UpdateIdsnapLayer();
  void ImageMouseDown(const LayerMouseEvent& event);
  void ImageMouseMove(const LayerMouseEvent& event);
  void ImageMouseUp(const LayerMouseEvent& event);
  bool ApplyChanges();

  EditorHost& host_;
  SourceCopy source_;  // the photo as it was when the window opened
  LayeredImageView* FDstImg = nullptr;
  std::unique_ptr<PlasticEditorModel> model_;  // over the view's picture
  ZoomBar zoomBar_;
  QPushButton* FButtonReset = nullptr;
  std::array<QToolButton*, 6> toolButtons_{};
  QButtonGroup* toolGroup_ = nullptr;
  Gauge* FGaugeBrushSize = nullptr;
  Gauge* FGaugeHardness = nullptr;
  Gauge* FGaugeOpacity = nullptr;
  Gauge* FGaugeEffective = nullptr;
  QWidget* panelParams_ = nullptr;
  QWidget* FPanelEffective = nullptr;
  QWidget* panelMask_ = nullptr;
  QLabel* FImgMask = nullptr;
  QLabel* FWhatThis = nullptr;
  QLabel* FPlana = nullptr;
  QPushButton* FButtonSave = nullptr;
  QPushButton* FButtonCancelLevels = nullptr;
  QPushButton* FButtonVideo = nullptr;
  QTimer* FUpdateTimer = nullptr;
  QTimer* FTmrUpdate = nullptr;
  TBrushLayer* FBrushLayer = nullptr;        // owned by the view's layers
  TIdsnapRectLayer* FIdsnapLayer = nullptr;  // owned by the view's layers
  bool shown_ = false;
};

// BtnPlasticClick: the window over the project's photo, modal, freed after.
void OpenPlasticEditor(EditorHost& host, QWidget* parent);

}  // namespace idsnap::retouch
