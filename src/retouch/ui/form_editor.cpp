/*
 * The retouch dialog lets the user paint over a copy of the project's photo with nine brush tools
 * and then hand the result back to the project. BuildControls wires the tool buttons, three
 * gauges, colour button, zoom bar and history buttons; the view's mouse signals reach
 * ImageMouseDown/Move/Up, which pass the brush chosen by UpdateSettings (held in cur) to
 * StrokePainter. TActionsEditor keeps the strokes for undo, redo and reset and calls back through
 * the ActionsOwner overrides to enable buttons and redraw. The update timer holds UpdateMask back
 * until the gauges rest, and UpdateMask ends in UpdateSettings. Settings load in the constructor
 * and save in the destructor, and FModified decides whether closing asks to save.
 */
#include "retouch/ui/form_editor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColor>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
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
#include "retouch/ui/crop_frame_view.h"
#include "retouch/ui/editor_side_panel.h"

namespace idsnap::retouch {

namespace {

const QString kCaption = QStringLiteral("Ретушь фотографий");
const QString kMsgPickSource = QStringLiteral(
    "Для начала необходимо выбрать область на фотографии.\r\nНажмите клавишу ALT и щелкните мышью в нужной точке.");
const QString kAskReset = QStringLiteral("Отменить все последние действия?");
const QString kAskSave = QStringLiteral("Фотография была изменена. Сохранить изменения?");
// Page name handed to texts::SitePage by ButtonVideoClick.
const QString kPageVideo = QStringLiteral("tube05.php");
// Side in pixels of the square preview image the brush tip is drawn into.
constexpr int kPreviewSide = 200;
// Update timer period in milliseconds; each tick only checks whether kTipDelay has passed.
constexpr int kTimerInterval = 50;
constexpr uint32_t kTipDelay = 450;

// Short aliases used by BuildControls.
const auto Button = NamedButton;
const auto Label = NamedLabel;

// Captions break lines with "\r\n"; a widget shows "\n".
QString Shown(const QString& text) {
  // Works on a copy because QString::replace changes the string it is called on.
  QString s = text;
  return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

TFormEditor::TFormEditor(EditorHost& host, bool linearResampler, QWidget* parent)
    : QDialog(parent), host_(host), programFolder_(Paths::ProgramDir()), source_(host.IdsnapProject()) {
  setObjectName(kFormEditorName);
  setWindowTitle(kCaption);
  BuildControls();

  // The photo, drawn opaque, in the view.
  Bitmap32 photo = source_.Picture();
  photo.DrawMode = dmOpaque;
  photo.Resampler = linearResampler ? ResamplerKind::Linear : ResamplerKind::Draft;
  FImage32->SetBitmap(std::move(photo));

  // Lets b08's long calculations keep processing events and stop early when FBreak is set;
  // ImageMouseDown clears FBreak before each stroke.
  b08.OnCalc = [this] {
    QApplication::processEvents();
    return !FBreak;
  };
  // The brush circle layer is owned by the view's layer list; UpdateIdsnapLayer later keeps it
  // above the crop frame.
  FBrushLayer = FImage32->Layers().Add<TBrushLayer>();
  // The actions editor gets the unchanged source picture and talks back through the ActionsOwner
  // overrides; the stroke painter paints into the view's own bitmap and reports to it.
  FActionsEditor = std::make_unique<TActionsEditor>(static_cast<ActionsOwner&>(*this));
  FActionsEditor->SetSrcBitmap(&source_.Picture());
  painter_ = std::make_unique<StrokePainter>(FImage32->Bitmap(), *FActionsEditor);
  // projectSource_ reads the untouched source_ picture; the Restore brush b02 samples from it.
  projectSource_.Reset(&source_.Picture());
  FImage32->SetTag(kViewTagFrameZoom);
  // Loading settings fills the gauges, so UpdateMask then builds the tip from the saved size and
  // softness.
  LoadSettings();
  UpdateMask();
  // The window opens unmodified, so closing without a stroke asks nothing.
  FModified = false;
}

TFormEditor::~TFormEditor() {
  // Stopped first so no tick runs while the window is torn down; the settings are saved after.
  FTmrUpdate->stop();
  SaveSettings();
}

void TFormEditor::BuildControls() {
  const EditorFrame frame = BuildEditorFrame(this, FrameButton::With, QStringLiteral("Image32"));
  zoomBar_ = frame.Zoom;
  FImage32 = frame.View;
  QWidget* panel = frame.Panel;
  QVBoxLayout* right = frame.Right;

  const HistoryButtons history = BuildHistoryRow(panel, right);
  FButtonUndo = history.Undo;
  FButtonRedo = history.Redo;
  FButtonReset = history.Reset;

  auto* tools = new QGridLayout;
  toolGroup_ = new QButtonGroup(this);
  toolGroup_->setExclusive(true);
  for (const RetouchToolInfo& info : RetouchTools()) {
    auto* b = new QToolButton(panel);
    b->setObjectName(info.button);
    b->setText(Shown(info.caption));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(88, 44);
    KeepCaptionHeight(b);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tool values start at 1; the zero-based index lays the buttons out three per row, e.g. tool 5
    // gives index 4, row 1, column 1. The group id is the tool value, which PressedTool reads
    // back.
    const int index = int(info.tool) - 1;
    toolButtons_[size_t(index)] = b;
    toolGroup_->addButton(b, int(info.tool));
    tools->addWidget(b, index / 3, index % 3);
    connect(b, &QToolButton::clicked, this, [this, tool = info.tool] { SelectTool(tool); });
  }
  // Default selection; LoadSettings may check another tool afterwards.
  ToolButton(RetouchTool::Paint)->setChecked(true);
  right->addLayout(tools);

  // Adds a caption and a gauge to the right column; releasing a gauge restarts the update timer,
  // so the tip is rebuilt only after the gauges rest.
  auto gauge = [&](const QString& name, const QString& caption, int min, int max, int value) {
    right->addWidget(Label(QStringLiteral("Label") + name, caption, panel));
    auto* g = new Gauge(panel);
    g->setObjectName(name);
    g->SetRange(min, max);
    g->SetProgress(value);
    g->setFixedHeight(18);
    right->addWidget(g);
    connect(g, &Gauge::Released, this, [this] { FTmrUpdate->start(); });
    return g;
  };
  FGaugeBrushSize = gauge(QStringLiteral("GaugeBrushSize"), QStringLiteral("Размер кисти:"),
                          FormEditorSettings::kMinSize, FormEditorSettings::kMaxSize, FormEditorSettings::kDefaultSize);
  FGaugeHardness = gauge(QStringLiteral("GaugeHardness"), QStringLiteral("Мягкость:"), 0,
                         FormEditorSettings::kMaxHardness, FormEditorSettings::kDefaultHardness);
  // Pressure starts at its maximum until saved settings overwrite it.
  FGaugeOpacity = gauge(QStringLiteral("GaugeOpacity"), QStringLiteral("Нажим:"), FormEditorSettings::kMinOpacity,
                        FormEditorSettings::kMaxOpacity, FormEditorSettings::kMaxOpacity);

  colorPanel_ = new QWidget(panel);
  colorPanel_->setObjectName(QStringLiteral("PanelColor"));
  auto* colorRow = new QHBoxLayout(colorPanel_);
  colorRow->setContentsMargins(0, 0, 0, 0);
  colorRow->addWidget(Label(QStringLiteral("LabelColor"), QStringLiteral("Цвет кисти:"), colorPanel_));
  FColoras = Button(QStringLiteral("Coloras"), QString(), colorPanel_);
  FColoras->setFixedWidth(60);
  FColoras->setMinimumHeight(22);  // a skin may ask for more
  colorRow->addWidget(FColoras);
  colorRow->addStretch(1);
  right->addWidget(colorPanel_);
  connect(FColoras, &QPushButton::clicked, this, [this] { ColorasClick(); });

  const EditorSideTail tail = BuildEditorSideTail(panel, right, QStringLiteral("Видеоурок по ретуши"));
  panelMask_ = tail.PanelMask;
  FImgMask = tail.ImgMask;
  FWhatThis = tail.WhatThis;
  FPlana = tail.Plana;
  FButtonVideo = tail.ButtonVideo;
  FButtonSave = tail.ButtonSave;
  FButtonCancelLevels = tail.ButtonCancelLevels;

  // The timer is created stopped here; SelectTool, the gauges and Activated start it.
  FTmrUpdate = MakeWindowTimer(this, QStringLiteral("tmrUpdate"), kTimerInterval, [this] { TimerTick(); });

  // The zoom bar gets getter, setter and fit callbacks so its buttons and slider work through
  // SetZoom and FitToWindow.
  ConnectZoomBar(
      zoomBar_, this,
      {[this] { return Zoom(); }, [this](double zoom, int mode) { SetZoom(zoom, mode); }, [this] { FitToWindow(); }});
  connect(zoomBar_.ButtonPhotoLayer, &QPushButton::toggled, this, [this](bool on) {
    // The crop frame layer exists only after the first UpdateIdsnapLayer, hence the null check.
    if (FIdsnapLayer) FIdsnapLayer->SetVisible(on);
  });
  connect(FButtonUndo, &QPushButton::clicked, this, [this] {
    // The enabled state is checked again in the history itself, not only through the button.
    if (FActionsEditor->History().UndoEnabled()) FActionsEditor->Undo();
  });
  connect(FButtonRedo, &QPushButton::clicked, this, [this] {
    if (FActionsEditor->History().RedoEnabled()) FActionsEditor->Redo();
  });
  connect(FButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
  connect(FButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(FButtonCancelLevels, &QPushButton::clicked, this, [this] { reject(); });
  connect(FButtonVideo, &QPushButton::clicked, this, [this] { ButtonVideoClick(); });

  // The layer argument is ignored; all painting works in bitmap coordinates from the event.
  connect(FImage32, &LayeredImageView::MouseDown, this,
          [this](const LayerMouseEvent& e, Layer*) { ImageMouseDown(e); });
  connect(FImage32, &LayeredImageView::MouseMove, this,
          [this](const LayerMouseEvent& e, Layer*) { ImageMouseMove(e); });
  connect(FImage32, &LayeredImageView::MouseUp, this, [this](const LayerMouseEvent& e, Layer*) { ImageMouseUp(e); });
}

// ---- Settings --------------------------------------------------------------------

void TFormEditor::LoadSettings() {
  // Restores window placement, with maximized as the fallback state.
  LoadFormPlacement(kCompanyName, kProductName, this, wsMaximized);
  const FormEditorSettings s = LoadFormEditorSettings(SettingsStore::Instance());
  zoomBar_.ButtonPhotoLayer->setChecked(s.showFrame);
  brushColor_ = s.brushColor;
  FGaugeBrushSize->SetProgress(s.size);
  FGaugeHardness->SetProgress(s.hardness);
  FGaugeOpacity->SetProgress(s.opacity);
  // setChecked emits no clicked signal, so SelectTool does not run and UpdateSettings is called
  // explicitly below.
  ToolButton(s.tool)->setChecked(true);
  UpdateSettings();
}

void TFormEditor::SaveSettings() {
  SaveFormPlacement(kCompanyName, kProductName, this);
  FormEditorSettings s;
  // Called from the destructor, so the values stored are those at the moment the window closes.
  s.showFrame = zoomBar_.ButtonPhotoLayer->isChecked();
  s.brushColor = brushColor_;
  s.size = FGaugeBrushSize->Progress();
  s.hardness = FGaugeHardness->Progress();
  s.opacity = FGaugeOpacity->Progress();
  s.tool = PressedTool();
  SaveFormEditorSettings(SettingsStore::Instance(), s);
}

// ---- Tools -----------------------------------------------------------------------

RetouchTool TFormEditor::PressedTool() const {
  const int id = toolGroup_->checkedId();
  // checkedId is -1 when no button is checked; any id outside 1 to 9 falls back to Paint.
  return id >= 1 && id <= 9 ? RetouchTool(id) : RetouchTool::Paint;
}

void TFormEditor::SelectTool(RetouchTool tool) {
  ToolButton(tool)->setChecked(true);
  // Clone stamp and the other tools keep separate remembered pressures; UpdateSettings stores the
  // gauge back into the one that matches the pressed tool, so switching tools restores each side's
  // last value.
  FGaugeOpacity->SetProgress(tool == RetouchTool::CloneStamp ? DefaultOpacityStamp : DefaultOpacityBrush);
  // The clone stamp goes through the timer, so UpdateMask rebuilds the tip before UpdateSettings;
  // the others apply at once.
  if (tool == RetouchTool::CloneStamp)
    FTmrUpdate->start();
  else
    UpdateSettings();
}

void TFormEditor::UpdateSettings() {
  // Several widgets change below; repainting is held until the end.
  setUpdatesEnabled(false);
  // The four effect brushes get their strength and exposure set to 100 on every call.
  b04.SetStrength(100);
  b05.SetStrength(100);
  b06.SetExposure(100);
  b07.SetStrength(100);
  const RetouchTool tool = PressedTool();
  colorPanel_->setVisible(tool == RetouchTool::Paint);
  FColoras->setStyleSheet(QStringLiteral("background: %1").arg(QColor::fromRgb(Color32FromTColor(brushColor_)).name()));
  painting_ = false;
  switch (tool) {
    case RetouchTool::Paint:
      // brushColor_ is kept as $00BBGGRR, so it is converted before reaching the brush and the
      // button background.
      b01.SetColor(Color32FromTColor(brushColor_));
      cur = &b01;
      break;
    case RetouchTool::CloneStamp:
      cur = &BrushCloneStamp;
      break;
    case RetouchTool::Burn:
    case RetouchTool::Dodge:
      // Burn and Dodge share one brush; the flag picks the direction.
      b06.SetBurn(tool == RetouchTool::Burn);
      cur = &b06;
      break;
    case RetouchTool::Blur:
      cur = &b04;
      break;
    case RetouchTool::Sharpen:
      cur = &b05;
      break;
    case RetouchTool::RedEye:
      b11.SetSaturation(kRedEyeSaturation);
      cur = &b11;
      break;
    case RetouchTool::Contrast:
      cur = &b07;
      break;
    // b02's pattern is set to projectSource_ only while a stroke runs; ImageMouseDown sets it and
    // ImageMouseUp clears it.
    case RetouchTool::Restore:
      cur = &b02;
      break;
  }
  const RetouchToolInfo& info = ToolInfo(tool);
  FWhatThis->setText(Shown(info.whatThis));
  FPlana->setText(Shown(info.plana));
  painting_ = true;
  if (tool == RetouchTool::CloneStamp)
    DefaultOpacityStamp = FGaugeOpacity->Progress();
  else
    DefaultOpacityBrush = FGaugeOpacity->Progress();
  setUpdatesEnabled(true);
}

void TFormEditor::TimerTick() {
  // The tip waits until the gauges have rested.
  const uint32_t now = uint32_t(QDateTime::currentMSecsSinceEpoch());
  // Unsigned subtraction gives the right elapsed time even when the truncated millisecond count
  // wraps; the timer keeps ticking every 50 ms until 450 ms have passed.
  if (now - FLastChanged < kTipDelay) return;
  FTmrUpdate->stop();
  UpdateMask();
}

void TFormEditor::UpdateMask() {
  const int size = FGaugeBrushSize->Progress();
  // On-screen radius of the brush circle: size 40 at zoom 1.5 gives 30.
  FBrushLayer->SetRadius(Round(size / 2.0 * Zoom()));
  FMask = BuildBrushTip(size, FGaugeHardness->Progress(), programFolder_);
  // A fresh white 200×200 preview with the tip centred: size 40 is drawn at (80, 80); a tip wider
  // than 200 starts at a negative offset and is clipped.
  preview_ = QImage(kPreviewSide, kPreviewSide, QImage::Format_ARGB32);
  preview_.fill(Qt::white);
  {
    QPainter p(&preview_);
    p.drawImage(QPointF((kPreviewSide - size) / 2.0, (kPreviewSide - size) / 2.0), FMask.Image());
  }
  // The preview shows the tip's left part when the panel is narrower.
  const int shownWidth = std::min(size, FGaugeBrushSize->width());
  const int shownHeight = std::min(size, kPreviewSide);
  FImgMask->setPixmap(QPixmap::fromImage(
      preview_.copy((kPreviewSide - shownWidth) / 2, (kPreviewSide - shownHeight) / 2, shownWidth, shownHeight)));
  FImgMask->setFixedSize(shownWidth, shownHeight);
  // Room for the tip, 6 pixels and the first item of the panel's layout; it uses the full size,
  // not the capped height.
  panelMask_->setFixedHeight(size + 6 + panelMask_->layout()->itemAt(0)->sizeHint().height());
  UpdateSettings();
}

void TFormEditor::ColorasClick() {
  const std::optional<QColor> chosen = Prompts::Current().ChooseColor(QColor::fromRgb(Color32FromTColor(brushColor_)));
  // An empty result means the dialog was cancelled; the colour stays.
  if (!chosen) return;
  brushColor_ = TColorFromColor32(chosen->rgb());
  UpdateSettings();
}

// ---- Zoom ------------------------------------------------------------------------

double TFormEditor::Zoom() const { return FImage32->Scale(); }

void TFormEditor::SetZoom(double zoom, int mode) {
  ApplyZoom(*FImage32, zoom, mode);
  // ZoomChanged updates the bar, rescales the brush circle and repaints.
  ZoomChanged();
}

void TFormEditor::FitToWindow() {
  // FitZoom may give no value; the zoom is then left as it is.
  if (const auto z = FitZoom(*FImage32)) SetZoom(*z, 1);
}

void TFormEditor::ZoomChanged() {
  ShowZoom(zoomBar_, *FImage32);
  FBrushLayer->SetRadius(Round(FGaugeBrushSize->Progress() / 2.0 * Zoom()));
  FImage32->viewport()->update();
}

void TFormEditor::UpdateIdsnapLayer() {
  // Returns the layer it created or updated, kept in FIdsnapLayer; the photo-layer button sets its
  // visibility.
  FIdsnapLayer = retouch::UpdateIdsnapLayer(*FImage32, host_.IdsnapProject().Croper(), FIdsnapLayer,
                                            zoomBar_.ButtonPhotoLayer->isChecked(), [this] { ZoomChanged(); });
  FImage32->Layers().BringToFront(FBrushLayer);
}

// ---- Window events --------------------------------------------------------------------

void TFormEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show updates the history buttons and builds the crop frame, once the view has
  // its real size.
  if (shown_) return;
  shown_ = true;
  FActionsEditor->UpdateComponents();
  UpdateIdsnapLayer();
  Activated();
}

void TFormEditor::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Each later activation, e.g. back from the colour dialog, resets the preview and reschedules
  // the tip.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_) Activated();
}

void TFormEditor::Activated() {
  preview_ = QImage(kPreviewSide, kPreviewSide, QImage::Format_ARGB32);
  preview_.fill(Qt::white);
  UpdateSettings();
  FTmrUpdate->start();
}

void TFormEditor::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!shown_) return;
  // Only when the view's tag is 1 does a resize refit the photo; the crop frame is rebuilt in
  // every case after the first show.
  if (FImage32->Tag() == 1) FitToWindow();
  UpdateIdsnapLayer();
}

bool TFormEditor::eventFilter(QObject* watched, QEvent* event) {
  // A wheel event used for zooming is consumed here.
  if (WheelZooms(zoomBar_, *FImage32, watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}

void TFormEditor::keyPressEvent(QKeyEvent* event) {
  if (PressHistoryShortcut(*event, FButtonUndo, FButtonRedo)) return;
  // Holding Alt with the clone stamp shows a cross as the cue for picking the source point; the
  // key is not passed on to QDialog.
  if (event->key() == Qt::Key_Alt && PressedTool() == RetouchTool::CloneStamp) {
    FImage32->SetViewCursor(Qt::CrossCursor);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormEditor::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Alt && PressedTool() == RetouchTool::CloneStamp) {
    FImage32->SetViewCursor(Qt::ArrowCursor);
    return;
  }
  QDialog::keyReleaseEvent(event);
}

void TFormEditor::closeEvent(QCloseEvent* event) {
  // The question is asked only when there are changes and the window is visible; a true result
  // means the event has been settled and QDialog's handler is skipped.
  if (SettleCloseQuestion(*event, FModified && isVisible(), kAskSave, [this] { return ButtonSaveClick(); })) return;
  QDialog::closeEvent(event);
}

// ---- Painting --------------------------------------------------------------------

QPoint TFormEditor::ToPicture(QPointF p) const { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); }

void TFormEditor::ImageMouseDown(const LayerMouseEvent& event) {
  // A press is ignored without painting enabled, the left button, a brush and a non-empty tip.
  if (!painting_ || event.button != Qt::LeftButton || !cur || FMask.Empty()) return;
  const QPoint point = ToPicture(event.bitmap);
  if (cur == &BrushCloneStamp) {
    // The clone stamp samples the painter's snapshot, not the picture being painted.
    BrushCloneStamp.SetPatternView(&painter_->Snapshot());
    if (event.modifiers & Qt::AltModifier) {
      // Alt-click only sets the source point; no stroke begins, so painter_ stays inactive and the
      // following moves do not paint.
      BrushCloneStamp.SetAltPoint(point.x(), point.y());
      return;
    }
    if (!BrushCloneStamp.IsReady()) {
      Prompts::Current().ShowMessageBox(kMsgPickSource, {MsgButtons::OK, MsgIcon::Information});
      return;
    }
  }
  if (cur == &b02) b02.SetPatternView(&projectSource_);
  FBreak = false;
  // The gauge value is narrowed to a byte for the brush's opacity.
  cur->SetOpacity(uint8_t(FGaugeOpacity->Progress()));
  cur->SetMask(FMask);
  cur->SetBlendFunc(FBlendFunc);
  // Begin returns the touched rectangle; only that part of the view is redrawn.
  const QRect painted = painter_->Begin(*cur, point, FGaugeBrushSize->Progress());
  if (!painted.isEmpty()) FImage32->Changed(painted);
  FModified = true;
}

void TFormEditor::ImageMouseMove(const LayerMouseEvent& event) {
  // The brush circle follows the cursor in view coordinates even when nothing is painted.
  FBrushLayer->SetCenter(QPoint(int(std::floor(event.control.x())), int(std::floor(event.control.y()))));
  // Only a press that began a stroke paints: an Alt-click or a refused press does not.
  if (!painting_ || !(event.buttons & Qt::LeftButton) || !painter_->Active()) return;
  const QRect painted = painter_->Move(ToPicture(event.bitmap));
  if (!painted.isEmpty()) FImage32->Changed(painted);
  FModified = true;
}

void TFormEditor::ImageMouseUp(const LayerMouseEvent& event) {
  if (event.button != Qt::LeftButton) return;
  // Pattern sources are detached after every stroke, so the brushes hold no pointer between
  // strokes.
  BrushCloneStamp.SetPatternView(nullptr);
  b02.SetPatternView(nullptr);
  FImage32->SetViewCursor(Qt::ArrowCursor);
  painter_->End();
}

// ---- History ---------------------------------------------------------------------

Bitmap32& TFormEditor::EditedPicture() { return FImage32->Bitmap(); }

// Called by the actions editor whenever its history changes.
void TFormEditor::SetHistoryButtons(bool undo, bool redo, bool reset) {
  FButtonUndo->setEnabled(undo);
  FButtonRedo->setEnabled(redo);
  FButtonReset->setEnabled(reset);
}

// The actions editor rebuilt the whole picture, so the whole view is redrawn.
void TFormEditor::EditedPictureRebuilt() { FImage32->Changed(); }

void TFormEditor::ButtonResetClick() {
  // Anything but Yes leaves the history as it is.
  if (Prompts::Current().ShowMessageBox(kAskReset, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  FActionsEditor->Reset();
  FImage32->Changed();
}

// ---- Closing ---------------------------------------------------------------------

bool TFormEditor::ApplyChanges() {
  // Asked before the window freezes: the question must be seen over it.
  if (!ConfirmHandBack(host_.IdsnapProject(), source_)) return false;
  BusyCursor busy;
  setUpdatesEnabled(false);
  // The view's bitmap goes back to the project with a journal record naming the retouch button's
  // caption.
  HandBack(host_, source_, FImage32->Bitmap(), LogKind::Edit,
           LogText::PhotoEdited(host_.EditorButtonCaption(EditorButton::Retouch)));
  FImage32->Changed();
  // Cleared so the close question is not asked again.
  FModified = false;
  setUpdatesEnabled(true);
  return true;
}

bool TFormEditor::ButtonSaveClick() {
  // Unmodified work closes at once; a refused hand-back returns false and leaves the window open.
  if (FModified && !ApplyChanges()) return false;
  accept();
  return true;
}

void TFormEditor::ButtonVideoClick() {
  const QString page = texts::SitePage(kPageVideo);
  // An empty page name opens nothing.
  if (!page.isEmpty()) OpenPageOrTellAddress(QUrl(page));
}

void OpenRetouchEditor(EditorHost& host, bool linearResampler, QWidget* parent) {
  // Modal on the stack; the destructor saves the settings after exec returns.
  TFormEditor form(host, linearResampler, parent);
  form.exec();
}

}  // namespace idsnap::retouch
