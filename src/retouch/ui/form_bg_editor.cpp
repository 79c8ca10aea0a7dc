/*
 * Implements the modal background editor. It shows the cropped photo with an editable background
 * layer and a brush-ring layer over it. Mouse strokes go through a StrokePainter into the layer's
 * bitmap and are recorded by a TActionsEditor, which drives undo, redo and reset. Gauge and tool
 * changes only start a 50 ms timer; its tick rebuilds the tip, preview, colour and hints. Applying
 * writes the layer back into the project and refreshes the host's cropped view.
 */
#include "retouch/ui/form_bg_editor.h"

#include <QButtonGroup>
#include <QCloseEvent>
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
#include "foundation/layers.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/caption_height.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/user_texts.h"
#include "photo/idsnap_project.h"
#include "retouch/form_editor_model.h"
#include "retouch/ui/editor_side_panel.h"

namespace idsnap::retouch {

namespace {

const QString kCaption = QStringLiteral("Ручная коррекция фона");
const QString kAskReset = QStringLiteral("Отменить все последние действия?");
const QString kAskSave = QStringLiteral("Фон был изменен. Сохранить изменения?");
const QString kPageVideo = QStringLiteral("tube01.php");
constexpr int kPreviewSide = 200;
constexpr int kTimerInterval = 50;

const auto Label = NamedLabel;

// Drops the \r of Windows line breaks from the captions in the table below.
QString Shown(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

struct BgToolInfo {
  const char* name;
  const char* caption;
  const char* whatThis;
  const char* plana;
};
// Index 0 describes the paint tool and index 1 the erase tool; every lookup picks the index with
// the same Erase test.
constexpr BgToolInfo kTools[2] = {
    {"Brush01", "Кисть \r\nокраски", "Для окрашивания фона:",
     "Используйте кисть окраски для\r\nзакрашивания деталей нужным цветом.\r\nПриближайте фото для большей "
     "точности."},
    {"Undos", "Кисть \r\nотмены", "Для восстановления исходного:",
     "Проведите кистью отмены для возврата\r\nнужных фрагментов фотографии\r\nк исходному виду."},
};

}  // namespace

// Order matters here: the view and gauges must exist before the photo, layers, painter and
// settings use them.
TFormBgEditor::TFormBgEditor(EditorHost& host, QWidget* parent)
    : QDialog(parent), host_(host), programFolder_(Paths::ProgramDir()) {
  setObjectName(kFormBgEditorName);
  setWindowTitle(kCaption);
  BuildControls();
  TIdsnapProject& project = host_.IdsnapProject();
  Bitmap32 photo = project.Croper().DstBitmap();
  if (!photo.Empty()) {
    // Sets every pixel's alpha byte to full, so the photo shows opaque whatever alpha the croper
    // left.
    for (int y = 0; y < photo.Height(); ++y) {
      uint32_t* row = photo.ScanLine(y);
      for (int x = 0; x < photo.Width(); ++x) row[x] |= 0xFF000000u;
    }
  }
  photo.DrawMode = dmOpaque;
  FImage32->SetBitmap(std::move(photo));

  // The editor's owner is this window, through its ActionsOwner side.
  FActionsEditor = std::make_unique<TActionsEditor>(static_cast<ActionsOwner&>(*this));
  const Bitmap32* background = project.Effects().BackgroundParams.BackgroundBitmap();
  // Rebuilds start from the automatic background, or from a transparent picture.
  FActionsEditor->SetSrcBitmap(background && !background->Empty() ? background : nullptr);
  // Layers are drawn in the order added: the background over the photo, then the brush ring.
  FBackgroundLayer = FImage32->Layers().Add<BitmapLayer>();
  FBackgroundLayer->SetScaled(true);
  FBrushLayer = FImage32->Layers().Add<TBrushLayer>();
  // Placing the layer: the view picture's bounds with a transparent picture,
  // or the background picture at its own bounds.
  const Bitmap32& view = FImage32->Bitmap();
  FBackgroundLayer->SetBitmap(StartBackgroundLayer(project, QSize(view.Width(), view.Height())));
  const Bitmap32& layer = FBackgroundLayer->Bitmap();
  FBackgroundLayer->SetLocation(QRectF(0, 0, layer.Width(), layer.Height()));
  // The painter draws into the layer's own bitmap and reports each stroke to the actions editor.
  painter_ = std::make_unique<StrokePainter>(FBackgroundLayer->Bitmap(), *FActionsEditor);
  // Setting up the layers counts as no change, so closing right away asks nothing.
  FModified = false;
  // Settings come before UpdateMask because the tip is built from the restored gauge values.
  LoadSettings();
  UpdateMask();
}

TFormBgEditor::~TFormBgEditor() {
  // Stops the timer first so no tick runs during teardown.
  FTmrUpdate->stop();
  SaveSettings();
}

void TFormBgEditor::BuildControls() {
  const EditorFrame frame = BuildEditorFrame(this, FrameButton::Without, QStringLiteral("Image32"));
  zoomBar_ = frame.Zoom;
  FImage32 = frame.View;
  QWidget* panel = frame.Panel;
  QVBoxLayout* right = frame.Right;
  const HistoryButtons history = BuildHistoryRow(panel, right);
  FButtonUndo = history.Undo;
  FButtonRedo = history.Redo;
  FButtonReset = history.Reset;

  auto* tools = new QHBoxLayout;
  toolGroup_ = new QButtonGroup(this);
  toolGroup_->setExclusive(true);
  for (int i = 0; i < 2; ++i) {
    auto* b = new QToolButton(panel);
    b->setObjectName(QLatin1String(kTools[i].name));
    b->setText(Shown(QString::fromUtf8(kTools[i].caption)));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(120, 44);
    KeepCaptionHeight(b);
    toolButtons_[size_t(i)] = b;
    // Group ids are 1 and 2; PressedTool reads id 2 as Erase.
    toolGroup_->addButton(b, i + 1);
    tools->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, tool = BgTool(i + 1)] { SelectTool(tool); });
  }
  // The default choice; LoadSettings may check the other button.
  toolButtons_[0]->setChecked(true);
  right->addLayout(tools);

  auto gauge = [&](const QString& name, const QString& caption, int min, int max, int value) {
    right->addWidget(Label(QStringLiteral("Label") + name, caption, panel));
    auto* g = new Gauge(panel);
    g->setObjectName(name);
    g->SetRange(min, max);
    g->SetProgress(value);
    g->setFixedHeight(18);
    right->addWidget(g);
    // Releasing a gauge only restarts the timer; the tip is rebuilt on its tick.
    connect(g, &Gauge::Released, this, [this] { FTmrUpdate->start(); });
    return g;
  };
  using S = BgEditorSettings;
  FGaugeBrushSize = gauge(QStringLiteral("GaugeBrushSize"), QStringLiteral("Размер кисти:"), S::kMinSize, S::kMaxSize,
                          S::kDefaultSize);
  FGaugeHardness =
      gauge(QStringLiteral("GaugeHardness"), QStringLiteral("Мягкость:"), 0, S::kMaxHardness, S::kDefaultHardness);

  const EditorSideTail tail = BuildEditorSideTail(panel, right, QStringLiteral("Видеоурок по замене фона"));
  panelMask_ = tail.PanelMask;
  FImgMask = tail.ImgMask;
  FWhatThis = tail.WhatThis;
  FPlana = tail.Plana;
  FButtonVideo = tail.ButtonVideo;
  FButtonSave = tail.ButtonSave;
  FButtonCancelLevels = tail.ButtonCancelLevels;

  // Each start() restarts the 50 ms wait and TimerTick stops the timer, so quick changes end in a
  // single UpdateMask.
  FTmrUpdate = MakeWindowTimer(this, QStringLiteral("tmrUpdate"), kTimerInterval, [this] { TimerTick(); });

  ConnectZoomBar(
      zoomBar_, this,
      {[this] { return Zoom(); }, [this](double zoom, int mode) { SetZoom(zoom, mode); }, [this] { FitToWindow(); }});
  connect(FButtonUndo, &QPushButton::clicked, this, [this] {
    // The history is checked again, so a stale enabled button does nothing.
    if (FActionsEditor->History().UndoEnabled()) FActionsEditor->Undo();
  });
  connect(FButtonRedo, &QPushButton::clicked, this, [this] {
    if (FActionsEditor->History().RedoEnabled()) FActionsEditor->Redo();
  });
  connect(FButtonReset, &QPushButton::clicked, this, [this] {
    if (Prompts::Current().ShowMessageBox(kAskReset, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
    FActionsEditor->Reset();
  });
  connect(FButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(FButtonCancelLevels, &QPushButton::clicked, this, [this] { reject(); });
  connect(FButtonVideo, &QPushButton::clicked, this, [] {
    const QString page = texts::SitePage(kPageVideo);
    // An empty page address opens nothing.
    if (!page.isEmpty()) OpenPageOrTellAddress(QUrl(page));
  });
  connect(FImage32, &LayeredImageView::MouseDown, this,
          [this](const LayerMouseEvent& e, Layer*) { ImageMouseDown(e); });
  connect(FImage32, &LayeredImageView::MouseMove, this,
          [this](const LayerMouseEvent& e, Layer*) { ImageMouseMove(e); });
  connect(FImage32, &LayeredImageView::MouseUp, this, [this](const LayerMouseEvent& e, Layer*) { ImageMouseUp(e); });
}

// ---- Settings and tools ----------------------------------------------------------

void TFormBgEditor::LoadSettings() {
  LoadFormPlacement(kCompanyName, kProductName, this, wsMaximized);
  const BgEditorSettings s = LoadBgEditorSettings(SettingsStore::Instance());
  FGaugeBrushSize->SetProgress(s.size);
  FGaugeHardness->SetProgress(s.hardness);
  // A saved Erase checks the second button; anything else checks the first.
  toolButtons_[s.tool == BgTool::Erase ? 1 : 0]->setChecked(true);
  UpdateSettings();
}

void TFormBgEditor::SaveSettings() {
  SaveFormPlacement(kCompanyName, kProductName, this);
  BgEditorSettings s;
  s.size = FGaugeBrushSize->Progress();
  s.hardness = FGaugeHardness->Progress();
  s.tool = PressedTool();
  SaveBgEditorSettings(SettingsStore::Instance(), s);
}

BgTool TFormBgEditor::PressedTool() const { return toolGroup_->checkedId() == 2 ? BgTool::Erase : BgTool::Paint; }

void TFormBgEditor::SelectTool(BgTool tool) {
  toolButtons_[tool == BgTool::Erase ? 1 : 0]->setChecked(true);
  // Every tool button only starts the timer: the tip and the brush follow.
  FTmrUpdate->start();
}

void TFormBgEditor::UpdateSettings() {
  const BgTool tool = PressedTool();
  // One brush serves both tools; the tool decides its colour through BgToolColor.
  b01.SetColor(BgToolColor(tool, host_.IdsnapProject().Effects().BackgroundParams.NewColor));
  cur = &b01;
  const BgToolInfo& info = kTools[tool == BgTool::Erase ? 1 : 0];
  FWhatThis->setText(Shown(QString::fromUtf8(info.whatThis)));
  FPlana->setText(Shown(QString::fromUtf8(info.plana)));
}

void TFormBgEditor::TimerTick() {
  FTmrUpdate->stop();
  UpdateMask();
}

void TFormBgEditor::UpdateMask() {
  const int size = FGaugeBrushSize->Progress();
  // The ring is in screen pixels: size 40 at zoom 1.5 gives a radius of Round(20 × 1.5) = 30.
  FBrushLayer->SetRadius(Round(size / 2.0 * Zoom()));
  FMask = BuildBrushTip(size, FGaugeHardness->Progress(), programFolder_);
  QImage preview(kPreviewSide, kPreviewSide, QImage::Format_ARGB32);
  preview.fill(Qt::white);
  {
    QPainter p(&preview);
    // The tip is centred on the 200-pixel preview; a larger tip is clipped.
    p.drawImage(QPointF((kPreviewSide - size) / 2.0, (kPreviewSide - size) / 2.0), FMask.Image());
  }
  // Only the tip's area is shown. For example, size 50 crops 50×50 at (75, 75), and size 300 shows
  // all 200×200.
  const int shown = std::min(size, kPreviewSide);
  FImgMask->setPixmap(
      QPixmap::fromImage(preview.copy((kPreviewSide - shown) / 2, (kPreviewSide - shown) / 2, shown, shown)));
  FImgMask->setFixedSize(shown, shown);
  UpdateSettings();
}

// ---- Zoom ------------------------------------------------------------------------

double TFormBgEditor::Zoom() const { return FImage32->Scale(); }

void TFormBgEditor::SetZoom(double zoom, int mode) {
  ApplyZoom(*FImage32, zoom, mode);
  ZoomChanged();
}

void TFormBgEditor::FitToWindow() {
  // Without a picture the zoom and mode stay as they are.
  if (const auto z = FitZoom(*FImage32)) SetZoom(*z, 1);
}

void TFormBgEditor::ZoomChanged() {
  ShowZoom(zoomBar_, *FImage32);
  // The ring follows the zoom so it matches the tip on screen.
  FBrushLayer->SetRadius(Round(FGaugeBrushSize->Progress() / 2.0 * Zoom()));
  FImage32->viewport()->update();
}

// ---- Window events ---------------------------------------------------------------

void TFormBgEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Everything below runs on the first show only.
  if (shown_) return;
  shown_ = true;
  // Only then are the components updated and the ring raised above any layers added since.
  FActionsEditor->UpdateComponents();
  FImage32->Layers().BringToFront(FBrushLayer);
  Activated();
}

void TFormBgEditor::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The shown_ guard ignores activations before the first show.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_) Activated();
}

void TFormBgEditor::Activated() {
  UpdateSettings();
  TimerTick();
}

bool TFormBgEditor::eventFilter(QObject* watched, QEvent* event) {
  if (WheelZooms(zoomBar_, *FImage32, watched, event)) return true;
  // The resize is not consumed; the base filter still sees it.
  if (shown_ && ResizedWhileFitted(*FImage32, watched, event)) FitToWindow();
  return QDialog::eventFilter(watched, event);
}

void TFormBgEditor::keyPressEvent(QKeyEvent* event) {
  if (PressHistoryShortcut(*event, FButtonUndo, FButtonRedo)) return;
  QDialog::keyPressEvent(event);
}

void TFormBgEditor::closeEvent(QCloseEvent* event) {
  // The question is asked only for a visible window with changes. The save callback always reports
  // success, and ButtonSaveClick accepts the dialog itself.
  if (SettleCloseQuestion(*event, FModified && isVisible(), kAskSave, [this] {
        ButtonSaveClick();
        return true;
      }))
    return;
  QDialog::closeEvent(event);
}

// ---- Painting --------------------------------------------------------------------

namespace {
// Floors, so a point at −0.5 becomes pixel −1 rather than 0 as truncation would give.
QPoint ToPicture(QPointF p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); }
}  // namespace

void TFormBgEditor::ImageMouseDown(const LayerMouseEvent& event) {
  // Only the left button starts a stroke, and only with a brush, a tip and a background bitmap.
  if (event.button != Qt::LeftButton || !cur || FMask.Empty() || FBackgroundLayer->Bitmap().Empty()) return;
  cur->SetOpacity(255);
  cur->SetMask(FMask);
  // Begin returns the changed rectangle, so only that part of the layer is redrawn.
  const QRect painted = painter_->Begin(*cur, ToPicture(event.bitmap), FGaugeBrushSize->Progress());
  if (!painted.isEmpty()) FBackgroundLayer->Changed(QRectF(painted));
  // Any stroke marks the window changed, even one that painted nothing.
  FModified = true;
}

void TFormBgEditor::ImageMouseMove(const LayerMouseEvent& event) {
  // The ring follows the pointer in view coordinates even when no button is held.
  FBrushLayer->SetCenter(QPoint(int(std::floor(event.control.x())), int(std::floor(event.control.y()))));
  // Painting goes on only while a stroke begun by ImageMouseDown is active.
  if (!(event.buttons & Qt::LeftButton) || !painter_->Active()) return;
  const QRect painted = painter_->Move(ToPicture(event.bitmap));
  if (!painted.isEmpty()) FBackgroundLayer->Changed(QRectF(painted));
  FModified = true;
}

void TFormBgEditor::ImageMouseUp(const LayerMouseEvent& event) {
  if (event.button != Qt::LeftButton) return;
  FImage32->SetViewCursor(Qt::ArrowCursor);
  // Ends the stroke whether or not one was active.
  painter_->End();
}

// ---- History and closing ---------------------------------------------------------

Bitmap32& TFormBgEditor::EditedPicture() { return FBackgroundLayer->Bitmap(); }

void TFormBgEditor::SetHistoryButtons(bool undo, bool redo, bool reset) {
  // Each button is enabled or disabled as told, independently of the others.
  FButtonUndo->setEnabled(undo);
  FButtonRedo->setEnabled(redo);
  FButtonReset->setEnabled(reset);
}

// The whole layer is redrawn after the picture is rebuilt.
void TFormBgEditor::EditedPictureRebuilt() { FBackgroundLayer->Changed(); }

void TFormBgEditor::ApplyChanges() {
  BusyCursor busy;
  // Repaints are held off while the project and the host's view are updated.
  setUpdatesEnabled(false);
  TIdsnapProject& project = host_.IdsnapProject();
  ApplyBackgroundLayer(project, FBackgroundLayer->Bitmap());
  if (Bitmap32* final = project.FinalBitmap())
    host_.CroppedView().SetBitmap(*final);
  else
    host_.CroppedView().SetBitmap(Bitmap32());
  host_.PressButtonSaveBg();
  FModified = false;
  setUpdatesEnabled(true);
}

void TFormBgEditor::ButtonSaveClick() {
  // Without changes the project is left as it was and the window just closes.
  if (FModified) ApplyChanges();
  accept();
}

void OpenBgEditor(EditorHost& host, QWidget* parent) {
  TFormBgEditor form(host, parent);
  // The window always opens with the paint tool, whatever tool LoadSettings restored.
  form.SelectTool(BgTool::Paint);
  // The form lives on the stack for the modal run; the lambda captures it by reference only for
  // that time.
  ExecFitted(form, [&form] { form.FitToWindow(); });
}

}  // namespace idsnap::retouch
