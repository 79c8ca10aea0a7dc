// The window "Ручная коррекция фона": a transparent layer over the cropped
// photo holds the replacement background; one brush paints the background
// colour into it, the other erases it back to the photo.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "retouch/actions_editor.h"
#include "retouch/bg_editor_model.h"
#include "retouch/brush_engine.h"
#include "retouch/brush_layer.h"
#include "retouch/editor_host.h"
#include "retouch/stroke_painter.h"
#include "retouch/ui/editor_view_wiring.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;

namespace idsnap {
class BitmapLayer;
class Gauge;
class LayeredImageView;
struct LayerMouseEvent;
}  // namespace idsnap

namespace idsnap::retouch {

class TFormBgEditor : public QDialog, private ActionsOwner {
  Q_OBJECT
 public:
  // The view shows a copy of the project's cropped photo, drawn opaque.
  explicit TFormBgEditor(EditorHost& host, QWidget* parent = nullptr);
  ~TFormBgEditor() override;

  void SelectTool(BgTool tool);
  BgTool PressedTool() const;
  void UpdateSettings();
  void UpdateMask();
  void SetZoom(double zoom, int mode);
  double Zoom() const;
  void FitToWindow();
  // "Применить" and the title bar's close.
  void ButtonSaveClick();
  bool Modified() const { return FModified; }

  LayeredImageView* Image32() const { return FImage32; }
  BitmapLayer* BackgroundLayer() const { return FBackgroundLayer; }
  QToolButton* Brush01() const { return toolButtons_[0]; }
  QToolButton* Undos() const { return toolButtons_[1]; }
  Gauge* GaugeBrushSize() const { return FGaugeBrushSize; }
  Gauge* GaugeHardness() const { return FGaugeHardness; }
  QLabel* ImgMask() const { return FImgMask; }
  QLabel* WhatThis() const { return FWhatThis; }
  QLabel* Plana() const { return FPlana; }
  QPushButton* ButtonUndo() const { return FButtonUndo; }
  QPushButton* ButtonRedo() const { return FButtonRedo; }
  QPushButton* ButtonReset() const { return FButtonReset; }
  QPushButton* ButtonSave() const { return FButtonSave; }
  QPushButton* ButtonCancelLevels() const { return FButtonCancelLevels; }
  QPushButton* ButtonVideo() const { return FButtonVideo; }
  QPushButton* FitButton() const { return zoomBar_.FitButton; }
  QTimer* TmrUpdate() const { return FTmrUpdate; }
  TActionsEditor& ActionsEditor() { return *FActionsEditor; }
  const Bitmap32& BrushTip() const { return FMask; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ActionsOwner
  Kind OwnerKind() const override { return Kind::Background; }
  Bitmap32& EditedPicture() override;
  void SetHistoryButtons(bool undo, bool redo, bool reset) override;
  void EditedPictureRebuilt() override;

  void BuildControls();
  void LoadSettings();
  void SaveSettings();
  void Activated();
  void TimerTick();
  void ZoomChanged();
  void ImageMouseDown(const LayerMouseEvent& event);
  void ImageMouseMove(const LayerMouseEvent& event);
  void ImageMouseUp(const LayerMouseEvent& event);
  void ApplyChanges();

  EditorHost& host_;
  QString programFolder_;
  LayeredImageView* FImage32 = nullptr;
  ZoomBar zoomBar_;
  QPushButton* FButtonUndo = nullptr;
  QPushButton* FButtonRedo = nullptr;
  QPushButton* FButtonReset = nullptr;
  std::array<QToolButton*, 2> toolButtons_{};
  QButtonGroup* toolGroup_ = nullptr;
  Gauge* FGaugeBrushSize = nullptr;
  Gauge* FGaugeHardness = nullptr;
  QWidget* panelMask_ = nullptr;
  QLabel* FImgMask = nullptr;
  QLabel* FWhatThis = nullptr;
  QLabel* FPlana = nullptr;
  QPushButton* FButtonSave = nullptr;
  QPushButton* FButtonCancelLevels = nullptr;
  QPushButton* FButtonVideo = nullptr;
  QTimer* FTmrUpdate = nullptr;

  TGTBrush* cur = nullptr;
  TPaintLayerBrush b01;
  TBrushLayer* FBrushLayer = nullptr;       // owned by the view's layers
  BitmapLayer* FBackgroundLayer = nullptr;  // owned by the view's layers
  Bitmap32 FMask;
  bool FModified = false;
  bool shown_ = false;
  std::unique_ptr<TActionsEditor> FActionsEditor;
  std::unique_ptr<StrokePainter> painter_;
};

// ButtonEditBackgroundClick: the window over the cropped photo, its paint
// tool pressed and the view fitted; modal, freed after.
void OpenBgEditor(EditorHost& host, QWidget* parent);

}  // namespace idsnap::retouch
