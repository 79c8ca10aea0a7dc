/*
 * Drives the plastic-correction window: tool buttons and gauges set `PlasticEditorModel` settings,
 * and mouse events on the view are passed to the model, which edits the view's bitmap and returns
 * dirty rectangles to repaint. `ReadGauges` is the single path from the controls into
 * `model_->Settings`, and most steps call it first. Two 50 ms timers share the work:
 * `FUpdateTimer` repaints whatever the model reports each tick, and `FTmrUpdate` is restarted on
 * every gauge release and acts once, rebuilding params, mask and brush. Saving hands the edited
 * bitmap back to the host project.
 */
#include "retouch/ui/form_plastic_editor.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/caption_height.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/user_texts.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"
#include "retouch/crop_frame_layer.h"
#include "retouch/form_editor_model.h"
#include "retouch/ui/crop_frame_view.h"
#include "retouch/ui/editor_side_panel.h"

namespace idsnap::retouch {

namespace {

const QString kCaption = QStringLiteral("Пластическая коррекция");
const QString kAskReset = QStringLiteral("Отменить все последние действия?");
const QString kAskSave = QStringLiteral("Фотография была изменена. Сохранить изменения?");
// The site page for the video lesson, turned into a full address by `texts::SitePage`.
const QString kPageVideo = QStringLiteral("plastic-correction-video.php");
constexpr int kPreviewSide = 200;
constexpr int kTimerInterval = 50;

const auto Button = NamedButton;
const auto Label = NamedLabel;

// Captions are stored with CRLF breaks, and Qt widgets expect LF.
QString Shown(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

struct ToolButtonInfo {
  PlasticTool tool;
  const char* name;
  const char* caption;
};
// Each button's group id is the tool's value, which `PressedTool` turns back into a tool; cells go
// two per row, in order.
constexpr ToolButtonInfo kToolButtons[6] = {
    {PlasticTool::ZoomDown, "BrushPlastZoomDOWN", "Пластика\r\nувеличение"},
    {PlasticTool::ZoomUp, "BrushPlastZoomUP", "Пластика\r\nуменьшение"},
    {PlasticTool::RotateLeft, "BrushPlastRotateLeft", "Скручивание\r\nвлево"},
    {PlasticTool::RotateRight, "BrushPlastRotateRight", "Скручивание\r\nвправо"},
    {PlasticTool::Warp, "BrushPlastic", "Деформация"},
    {PlasticTool::Restore, "Undos", "Кисть отмены"},
};

PlasticButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return PlasticButton::Left;
  if (b == Qt::RightButton) return PlasticButton::Right;
  // Any button other than left or right, including extra mouse buttons, is treated as middle.
  return PlasticButton::Middle;
}

}  // namespace

TFormPlasticEditor::TFormPlasticEditor(EditorHost& host, QWidget* parent)
    : QDialog(parent), host_(host), source_(host.IdsnapProject()) {
  setObjectName(kFormPlasticEditorName);
  setWindowTitle(kCaption);
  BuildControls();
  // The model edits the view's own bitmap, so changes it makes show up once `Changed` is called on
  // the view. `model_` has to exist before `LoadSettings`, because `ReadGauges` writes into it.
  // `FUpdateTimer`, started in `BuildControls`, can only fire from the event loop, after this
  // point.
  model_ = std::make_unique<PlasticEditorModel>(FDstImg->Bitmap());
  model_->ProgramFolder = Paths::ProgramDir();
  // Added after `BuildControls`; `UpdateIdsnapLayer` then brings it to the front so the
  // photo-frame layer never covers the brush circle.
  FBrushLayer = FDstImg->Layers().Add<TBrushLayer>();
  FDstImg->SetTag(kViewTagFrameZoom);
  LoadSettings();
  UpdateIdsnapLayer();
  UpdateMask();
}

TFormPlasticEditor::~TFormPlasticEditor() {
  // Timers are stopped first so no tick reaches the model while settings are being saved.
  FUpdateTimer->stop();
  FTmrUpdate->stop();
  SaveSettings();
}

void TFormPlasticEditor::BuildControls() {
  const EditorFrame frame = BuildEditorFrame(this, FrameButton::With, QStringLiteral("DstImg"));
  zoomBar_ = frame.Zoom;
  FDstImg = frame.View;
  QWidget* panel = frame.Panel;
  QVBoxLayout* right = frame.Right;
  FButtonReset = Button(QStringLiteral("ButtonReset"), QStringLiteral("Сбросить все"), panel);
  FButtonReset->setEnabled(false);
  right->addWidget(FButtonReset);

  auto* tools = new QGridLayout;
  toolGroup_ = new QButtonGroup(this);
  toolGroup_->setExclusive(true);
  for (int i = 0; i < 6; ++i) {
    const ToolButtonInfo& info = kToolButtons[i];
    auto* b = new QToolButton(panel);
    b->setObjectName(QLatin1String(info.name));
    b->setText(Shown(QString::fromUtf8(info.caption)));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(120, 44);
    KeepCaptionHeight(b);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolButtons_[size_t(i)] = b;
    toolGroup_->addButton(b, int(info.tool));
    // Six buttons in a 3×2 grid: index 4 goes to row 2, column 0.
    tools->addWidget(b, i / 2, i % 2);
    connect(b, &QToolButton::clicked, this, [this, tool = info.tool] { SelectTool(tool); });
  }
  // Default tool until `LoadSettings` checks the remembered one.
  ToolButton(PlasticTool::Warp)->setChecked(true);
  right->addLayout(tools);

  panelParams_ = new QWidget(panel);
  panelParams_->setObjectName(QStringLiteral("PanelParams"));
  auto* params = new QVBoxLayout(panelParams_);
  params->setContentsMargins(0, 0, 0, 0);
  auto gauge = [&](QWidget* owner, QVBoxLayout* box, const QString& name, const QString& caption, int min, int max,
                   int value) {
    // The caption label is named after the gauge, e.g. "LabelGaugeBrushSize".
    box->addWidget(Label(QStringLiteral("Label") + name, caption, owner));
    auto* g = new Gauge(owner);
    g->setObjectName(name);
    g->SetRange(min, max);
    g->SetProgress(value);
    g->setFixedHeight(18);
    box->addWidget(g);
    // Each release restarts the 50 ms timer, so several quick releases lead to a single rebuild.
    connect(g, &Gauge::Released, this, [this] { FTmrUpdate->start(); });
    return g;
  };
  using S = PlasticEditorSettings;
  FGaugeBrushSize = gauge(panelParams_, params, QStringLiteral("GaugeBrushSize"), QStringLiteral("Размер кисти:"),
                          S::kMinSize, S::kMaxSize, S::kDefaultSize);
  FGaugeHardness = gauge(panelParams_, params, QStringLiteral("GaugeHardness"), QStringLiteral("Мягкость:"),
                         S::kMinHardness, S::kMaxHardness, S::kDefaultHardness);
  FGaugeOpacity = gauge(panelParams_, params, QStringLiteral("GaugeOpacity"), QStringLiteral("Нажим:"), S::kMinOpacity,
                        S::kMaxOpacity, S::kDefaultOpacity);
  FPanelEffective = new QWidget(panelParams_);
  FPanelEffective->setObjectName(QStringLiteral("PanelEffective"));
  auto* effective = new QVBoxLayout(FPanelEffective);
  effective->setContentsMargins(0, 0, 0, 0);
  FGaugeEffective = gauge(FPanelEffective, effective, QStringLiteral("GaugeEffective"), QStringLiteral("Сила эффекта:"),
                          S::kMinEffect, S::kMaxEffect, S::kDefaultEffect);
  params->addWidget(FPanelEffective);
  right->addWidget(panelParams_);

  const EditorSideTail tail = BuildEditorSideTail(panel, right, QStringLiteral("Видеоурок по пластической коррекции"));
  panelMask_ = tail.PanelMask;
  FImgMask = tail.ImgMask;
  FWhatThis = tail.WhatThis;
  FPlana = tail.Plana;
  FButtonVideo = tail.ButtonVideo;
  FButtonSave = tail.ButtonSave;
  FButtonCancelLevels = tail.ButtonCancelLevels;

  FUpdateTimer = MakeWindowTimer(this, QStringLiteral("UpdateTimer"), kTimerInterval, [this] { UpdateTimerTimer(); });
  FTmrUpdate = MakeWindowTimer(this, QStringLiteral("tmrUpdate"), kTimerInterval, [this] { TmrUpdateTimer(); });

  ConnectZoomBar(
      zoomBar_, this,
      {[this] { return Zoom(); }, [this](double zoom, int mode) { SetZoom(zoom, mode); }, [this] { FitToWindow(); }});
  connect(zoomBar_.ButtonPhotoLayer, &QPushButton::toggled, this, [this](bool on) {
    if (FIdsnapLayer) FIdsnapLayer->SetVisible(on);
  });
  connect(FButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
  connect(FButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(FButtonCancelLevels, &QPushButton::clicked, this, [this] { reject(); });
  connect(FButtonVideo, &QPushButton::clicked, this, [] {
    const QString page = texts::SitePage(kPageVideo);
    if (!page.isEmpty()) OpenPageOrTellAddress(QUrl(page));
  });
  connect(FDstImg, &LayeredImageView::MouseDown, this, [this](const LayerMouseEvent& e, Layer*) { ImageMouseDown(e); });
  connect(FDstImg, &LayeredImageView::MouseMove, this, [this](const LayerMouseEvent& e, Layer*) { ImageMouseMove(e); });
  connect(FDstImg, &LayeredImageView::MouseUp, this, [this](const LayerMouseEvent& e, Layer*) { ImageMouseUp(e); });
  FUpdateTimer->start();
}

// ---- Settings --------------------------------------------------------------------

void TFormPlasticEditor::LoadSettings() {
  LoadFormPlacement(kCompanyName, kProductName, this, wsMaximized);
  const PlasticEditorSettings s = LoadPlasticEditorSettings(SettingsStore::Instance());
  zoomBar_.ButtonPhotoLayer->setChecked(s.showFrame);
  FGaugeBrushSize->SetProgress(s.size);
  FGaugeHardness->SetProgress(s.hardness);
  FGaugeOpacity->SetProgress(s.opacity);
  FGaugeEffective->SetProgress(s.effect);
  ToolButton(s.tool)->setChecked(true);
  // Copies the loaded gauge values and tool into the model, because `SetProgress` alone does not
  // reach it.
  ReadGauges();
}

void TFormPlasticEditor::SaveSettings() {
  SaveFormPlacement(kCompanyName, kProductName, this);
  ReadGauges();
  // Starts from the model's settings after `ReadGauges`, so everything saved matches the controls
  // at closing; only the photo-layer toggle is kept outside the model.
  PlasticEditorSettings s = model_->Settings;
  s.showFrame = zoomBar_.ButtonPhotoLayer->isChecked();
  SavePlasticEditorSettings(SettingsStore::Instance(), s);
}

void TFormPlasticEditor::ReadGauges() {
  PlasticEditorSettings& s = model_->Settings;
  s.size = FGaugeBrushSize->Progress();
  s.hardness = FGaugeHardness->Progress();
  s.opacity = FGaugeOpacity->Progress();
  s.effect = FGaugeEffective->Progress();
  s.tool = PressedTool();
}

// ---- Tools -----------------------------------------------------------------------

PlasticTool TFormPlasticEditor::PressedTool() const {
  const int id = toolGroup_->checkedId();
  // Ids outside 1..6, such as -1 when no button is checked, fall back to Warp.
  return id >= 1 && id <= 6 ? PlasticTool(id) : PlasticTool::Warp;
}

void TFormPlasticEditor::ApplyStartParams() {
  ReadGauges();
  // Loads the original photo into the model through the settings just read; `OpenPlasticEditor`
  // calls this before the window is shown.
  model_->ApplyStartParams(source_.Picture());
  FDstImg->Changed();
  UpdateParams();
}

void TFormPlasticEditor::SelectTool(PlasticTool tool) {
  ToolButton(tool)->setChecked(true);
  if (tool == PlasticTool::Restore)
    UpdateMask();
  else
    UpdateBrush();
  UpdateParams();
}

void TFormPlasticEditor::UpdateMask() {
  ReadGauges();
  model_->UpdateMask();
  const int size = model_->Settings.size;
  // The brush circle is drawn in view pixels, so its radius is the brush size times the zoom: size
  // 50 at zoom 0.5 gives 25.
  FBrushLayer->SetRadius(Round(size * Zoom()));
  QImage preview(kPreviewSide, kPreviewSide, QImage::Format_ARGB32);
  preview.fill(Qt::white);
  {
    QPainter p(&preview);
    const Bitmap32& tip = model_->RestoreTip();
    p.drawImage(QPointF((kPreviewSide - tip.Width()) / 2.0, (kPreviewSide - tip.Height()) / 2.0), tip.Image());
  }
  // The tip is centred on a 200×200 white square and the middle `shown`×`shown` part is cut out.
  // Size 60 cuts from (70,70), and the panel is 80 high. Size 300 keeps the whole square, and the
  // panel is 320 high.
  const int shown = std::min(size, kPreviewSide);
  FImgMask->setPixmap(
      QPixmap::fromImage(preview.copy((kPreviewSide - shown) / 2, (kPreviewSide - shown) / 2, shown, shown)));
  FImgMask->setFixedSize(shown, shown);
  panelMask_->setFixedHeight(size + 20);
}

void TFormPlasticEditor::UpdateBrush() {
  ReadGauges();
  model_->UpdateBrush();
  FBrushLayer->SetRadius(Round(model_->Settings.size * Zoom()));
}

void TFormPlasticEditor::UpdateParams() {
  // Paints are held back while several widgets change, so the panel switches in one repaint.
  setUpdatesEnabled(false);
  ReadGauges();
  const PlasticTool tool = model_->Settings.tool;
  const bool restore = tool == PlasticTool::Restore;
  FPanelEffective->setVisible(!restore);
  // The Restore brush has no effect-strength gauge, so its panel is shorter: 176 instead of 234.
  panelParams_->setFixedHeight(restore ? 88 * 2 : 117 * 2);
  const PlasticToolTexts texts = PlasticTexts(tool);
  FWhatThis->setText(Shown(texts.whatThis));
  FPlana->setText(Shown(texts.plana));
  // The model decides whether the current settings need the continuous update timer; while
  // stopped, tick repaints stop too.
  if (model_->UpdateParams())
    FUpdateTimer->start();
  else
    FUpdateTimer->stop();
  FDstImg->Changed();
  setUpdatesEnabled(true);
}

void TFormPlasticEditor::TmrUpdateTimer() {
  // Stopped first so this timer acts once per restart, as a debounce for gauge releases.
  FTmrUpdate->stop();
  UpdateParams();
  UpdateMask();
  // The Restore tool's brush comes from the mask just rebuilt, so only the other tools rebuild the
  // deform brush.
  if (PressedTool() != PlasticTool::Restore) UpdateBrush();
}

void TFormPlasticEditor::UpdateTimerTimer() {
  const QRect r = model_->UpdateTimerTick();
  // Only the region the model reports is repainted; an empty rectangle means nothing changed this
  // tick.
  if (!r.isEmpty()) FDstImg->Changed(r);
}

// ---- Zoom ------------------------------------------------------------------------

double TFormPlasticEditor::Zoom() const { return FDstImg->Scale(); }

void TFormPlasticEditor::SetZoom(double zoom, int mode) {
  ApplyZoom(*FDstImg, zoom, mode);
  ZoomChanged();
}

void TFormPlasticEditor::FitToWindow() {
  if (const auto z = FitZoom(*FDstImg)) SetZoom(*z, 1);
}

void TFormPlasticEditor::ZoomChanged() {
  ShowZoom(zoomBar_, *FDstImg);
  // The radius is taken from the gauge directly, so it follows the slider even before the next
  // `ReadGauges`.
  FBrushLayer->SetRadius(Round(FGaugeBrushSize->Progress() * Zoom()));
  FDstImg->viewport()->update();
}

void TFormPlasticEditor::UpdateIdsnapLayer() {
  FIdsnapLayer = retouch::UpdateIdsnapLayer(*FDstImg, host_.IdsnapProject().Croper(), FIdsnapLayer,
                                            zoomBar_.ButtonPhotoLayer->isChecked(), [this] { ZoomChanged(); });
  // Rebuilding the photo layer may place it over the brush layer, so the brush is raised again.
  FDstImg->Layers().BringToFront(FBrushLayer);
}

// ---- Window events ---------------------------------------------------------------

void TFormPlasticEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The frame layer is rebuilt on every show to match the current crop; the full rebuild of
  // params, mask and brush runs only on the first show.
  UpdateIdsnapLayer();
  if (shown_) return;
  shown_ = true;
  TmrUpdateTimer();
}

void TFormPlasticEditor::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Returning to the window recomputes params, mask and brush, e.g. after another window had
  // focus.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_) TmrUpdateTimer();
}

void TFormPlasticEditor::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (shown_) UpdateIdsnapLayer();
}

bool TFormPlasticEditor::eventFilter(QObject* watched, QEvent* event) {
  if (WheelZooms(zoomBar_, *FDstImg, watched, event)) return true;
  // When the view is resized while set to fit, it is refitted, and the event still goes on to the
  // base filter.
  if (shown_ && ResizedWhileFitted(*FDstImg, watched, event)) FitToWindow();
  return QDialog::eventFilter(watched, event);
}

void TFormPlasticEditor::closeEvent(QCloseEvent* event) {
  // The save question is asked only when there are unsaved edits and the window is visible; when
  // the helper reports the close settled, the base handler is skipped.
  if (SettleCloseQuestion(*event, model_->Modified() && isVisible(), kAskSave, [this] { return ButtonSaveClick(); }))
    return;
  QDialog::closeEvent(event);
}

// ---- Mouse -----------------------------------------------------------------------

namespace {
// Floors instead of truncating, so -0.5 becomes -1, not 0, and points left of or above the picture
// never fold onto its edge.
QPoint ToPicture(QPointF p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); }
}  // namespace

void TFormPlasticEditor::ImageMouseDown(const LayerMouseEvent& event) {
  const QPoint point = ToPicture(event.bitmap);
  if (PressedTool() == PlasticTool::Restore) {
    // Restore paints back from the original photo, so it needs `source_` as the reference.
    const QRect r = model_->RestorePress(ButtonOf(event.button), point, source_.Picture());
    if (!r.isEmpty()) FDstImg->Changed(r);
    return;
  }
  model_->DeformPress(ButtonOf(event.button), point, event.doubleClick);
}

void TFormPlasticEditor::ImageMouseMove(const LayerMouseEvent& event) {
  // The brush circle follows the cursor in view coordinates, while the model gets picture
  // coordinates.
  FBrushLayer->SetCenter(QPoint(int(std::floor(event.control.x())), int(std::floor(event.control.y()))));
  const QPoint point = ToPicture(event.bitmap);
  QRect r;
  if (PressedTool() == PlasticTool::Restore)
    r = model_->RestoreMove(bool(event.buttons & Qt::LeftButton), point);
  else
    r = model_->DeformMove(bool(event.buttons & (Qt::LeftButton | Qt::RightButton)), point);
  if (!r.isEmpty()) FDstImg->Changed(r);
}

void TFormPlasticEditor::ImageMouseUp(const LayerMouseEvent&) {
  if (PressedTool() == PlasticTool::Restore) {
    model_->RestoreRelease();
    // The cursor the Restore stroke changed is set back when the stroke ends.
    FDstImg->SetViewCursor(Qt::ArrowCursor);
    return;
  }
  model_->DeformRelease();
  // Reset is enabled only after a deformation that left the model modified; `ButtonResetClick`
  // disables it again.
  if (model_->Modified()) FButtonReset->setEnabled(true);
}

// ---- Reset and apply -------------------------------------------------------------

void TFormPlasticEditor::ButtonResetClick() {
  // Returns at once when there is nothing to reset.
  if (!FButtonReset->isEnabled()) return;
  if (Prompts::Current().ShowMessageBox(kAskReset, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  // Gauges are read first so the model rebuilds with the settings now on screen.
  ReadGauges();
  model_->ResetAll(source_.Picture());
  UpdateParams();
  FButtonReset->setEnabled(false);
}

bool TFormPlasticEditor::ApplyChanges() {
  // Asked before the window freezes: the question must be seen over it.
  if (!ConfirmHandBack(host_.IdsnapProject(), source_)) return false;
  BusyCursor busy;
  setUpdatesEnabled(false);
  HandBack(host_, source_, FDstImg->Bitmap(), LogKind::Edit,
           LogText::PhotoEdited(host_.EditorButtonCaption(EditorButton::Plastic)));
  FDstImg->Changed();
  // Cleared after hand-back so closing no longer asks to save.
  model_->SetModified(false);
  setUpdatesEnabled(true);
  return true;
}

bool TFormPlasticEditor::ButtonSaveClick() {
  // An unmodified photo is accepted without a hand-back. When the hand-back is refused, it returns
  // false and the window stays open; `closeEvent` relies on this result.
  if (model_->Modified() && !ApplyChanges()) return false;
  accept();
  return true;
}

void OpenPlasticEditor(EditorHost& host, QWidget* parent) {
  TFormPlasticEditor form(host, parent);
  // Called before `exec`, so the source photo is loaded before the first show runs
  // `TmrUpdateTimer`.
  form.ApplyStartParams();
  form.exec();
}

}  // namespace idsnap::retouch
