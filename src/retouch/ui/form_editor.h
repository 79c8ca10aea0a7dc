// The retouch window "Ретушь фотографий": nine brush tools on the project's
// source photo, zoom and scroll, stroke undo and redo, and "Применить" that
// writes the result back into the project.
#pragma once

#include <QDialog>
#include <QPoint>
#include <array>
#include <memory>

#include "retouch/actions_editor.h"
#include "retouch/brush_engine.h"
#include "retouch/brush_layer.h"
#include "retouch/editor_host.h"
#include "retouch/form_editor_model.h"
#include "retouch/source_hand_back.h"
#include "retouch/stroke_painter.h"
#include "retouch/ui/editor_view_wiring.h"

class QAbstractButton;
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
class Layer;
}  // namespace idsnap

namespace idsnap::retouch {

class TIdsnapRectLayer;

class TFormEditor : public QDialog, private ActionsOwner {
  Q_OBJECT
 public:
  // The view shows a copy of the project's source photo, drawn opaque, with
  // the nearest-pixel resampler unless `linearResampler`.
  TFormEditor(EditorHost& host, bool linearResampler, QWidget* parent = nullptr);
  // Saves the window's values.
  ~TFormEditor() override;

  // The crop frame over the view; on its first call it is created, and while
  // the view is in its first mode it is zoomed onto.
  void UpdateIdsnapLayer();

  // The tool buttons' selection: opacity from the tool's default, then the settings.
  void SelectTool(RetouchTool tool);
  RetouchTool PressedTool() const;
  // Applies the tool pressed, its brush and texts.
  void UpdateSettings();
  // The tip and its preview from size and softness.
  void UpdateMask();
  // Zoom as the zoom bar's buttons do it.
  void SetZoom(double zoom, int mode);
  void FitToWindow();
  double Zoom() const;
  // "Применить" and the title bar's close. False when the window stays open
  // with the result (the project's photo changed meanwhile).
  bool ButtonSaveClick();
  bool Modified() const { return FModified; }

  // Controls by their names, for tests and the screenshot tool.
  LayeredImageView* Image32() const { return FImage32; }
  QToolButton* ToolButton(RetouchTool tool) const { return toolButtons_[size_t(int(tool) - 1)]; }
  Gauge* GaugeBrushSize() const { return FGaugeBrushSize; }
  Gauge* GaugeHardness() const { return FGaugeHardness; }
  Gauge* GaugeOpacity() const { return FGaugeOpacity; }
  QPushButton* Coloras() const { return FColoras; }
  QWidget* ColorPanel() const { return colorPanel_; }
  QLabel* ImgMask() const { return FImgMask; }
  QLabel* WhatThis() const { return FWhatThis; }
  QLabel* Plana() const { return FPlana; }
  QPushButton* ButtonUndo() const { return FButtonUndo; }
  QPushButton* ButtonRedo() const { return FButtonRedo; }
  QPushButton* ButtonReset() const { return FButtonReset; }
  QPushButton* ButtonSave() const { return FButtonSave; }
  QPushButton* ButtonCancelLevels() const { return FButtonCancelLevels; }
  QPushButton* ButtonVideo() const { return FButtonVideo; }
  QPushButton* Scale100Button() const { return zoomBar_.Scale100Button; }
  QPushButton* FitButton() const { return zoomBar_.FitButton; }
  QPushButton* ButtonPhotoLayer() const { return zoomBar_.ButtonPhotoLayer; }
  QPushButton* ScaleDownButton() const { return zoomBar_.ScaleDownButton; }
  QPushButton* ScaleUpButton() const { return zoomBar_.ScaleUpButton; }
  QSlider* ScaleTrackBar() const { return zoomBar_.ScaleTrackBar; }
  QLabel* LabelScale() const { return zoomBar_.LabelScale; }
  QTimer* TmrUpdate() const { return FTmrUpdate; }
  TBrushLayer* BrushLayer() const { return FBrushLayer; }
  TIdsnapRectLayer* IdsnapLayer() const { return FIdsnapLayer; }
  const Bitmap32& BrushTip() const { return FMask; }
  TActionsEditor& ActionsEditor() { return *FActionsEditor; }
  uint32_t BrushColor() const { return brushColor_; }
  TCloneStampBrush& CloneStamp() { return BrushCloneStamp; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ActionsOwner
  Kind OwnerKind() const override { return Kind::Retouch; }
  Bitmap32& EditedPicture() override;
  void SetHistoryButtons(bool undo, bool redo, bool reset) override;
  void EditedPictureRebuilt() override;

  void BuildControls();
  void LoadSettings();
  void SaveSettings();
  void Activated();
  void TimerTick();
  void ZoomChanged();
  void ButtonResetClick();
  void ColorasClick();
  void ButtonVideoClick();
  void ImageMouseDown(const LayerMouseEvent& event);
  void ImageMouseMove(const LayerMouseEvent& event);
  void ImageMouseUp(const LayerMouseEvent& event);
  QPoint ToPicture(QPointF bitmapPoint) const;
  bool ApplyChanges();

  EditorHost& host_;
  QString programFolder_;

  LayeredImageView* FImage32 = nullptr;
  ZoomBar zoomBar_;
  QPushButton* FButtonUndo = nullptr;
  QPushButton* FButtonRedo = nullptr;
  QPushButton* FButtonReset = nullptr;
  std::array<QToolButton*, 9> toolButtons_{};
  QButtonGroup* toolGroup_ = nullptr;
  Gauge* FGaugeBrushSize = nullptr;
  Gauge* FGaugeHardness = nullptr;
  Gauge* FGaugeOpacity = nullptr;
  QWidget* colorPanel_ = nullptr;
  QPushButton* FColoras = nullptr;
  QWidget* panelMask_ = nullptr;
  QLabel* FImgMask = nullptr;
  QLabel* FWhatThis = nullptr;
  QLabel* FPlana = nullptr;
  QPushButton* FButtonSave = nullptr;
  QPushButton* FButtonCancelLevels = nullptr;
  QPushButton* FButtonVideo = nullptr;
  QTimer* FTmrUpdate = nullptr;

  TPixelCombineEvent FBlendFunc = &DefaultBrushBlend;
  TGTBrush* cur = nullptr;
  TPaintBrush b01;
  TPatternBrush b02;
  TBlurBrush b04;
  TSharpenBrush b05;
  TBurnBrush b06;
  TContrastBrush b07;
  TRetouchingBrush b08;
  TGradientBrush b10;
  TSaturationBrush b11;
  TCloneStampBrush BrushCloneStamp;
  int32_t DefaultOpacityStamp = 255;
  int32_t DefaultOpacityBrush = 255;
  TBrushLayer* FBrushLayer = nullptr;  // owned by the view's layers
  Bitmap32 FMask;
  QImage preview_;
  uint32_t FLastChanged = 0;
  bool FBreak = false;
  bool painting_ = false;  // the painting mouse handlers are on
  bool FModified = false;
  bool shown_ = false;
  uint32_t brushColor_ = 0xFFFFFF;  // $00BBGGRR
  std::unique_ptr<TActionsEditor> FActionsEditor;
  std::unique_ptr<StrokePainter> painter_;
  SourceCopy source_;                        // the photo as it was when the window opened
  BitmapSource projectSource_;               // reads source_
  TIdsnapRectLayer* FIdsnapLayer = nullptr;  // owned by the view's layers
};

// ButtonEditor3Click: the window over the project's photo, modal, freed after.
void OpenRetouchEditor(EditorHost& host, bool linearResampler, QWidget* parent);

}  // namespace idsnap::retouch
