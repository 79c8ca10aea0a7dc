/*
 * Builds and runs the clothes-replacement dialog over a copy of the project's photo. The view's
 * layers are the photo, an optional costume image layer and a rubber-band layer that moves, sizes
 * and turns whichever costume is selected. Each control commits through
 * manager_->FormToCastingParams(). The manager is built over this window as its CastingWindow, and
 * the window answers through ApplyCastingParams, ShowCastingParams, ReadCastingParams,
 * EnableCastingControls and HasCostume. "Применить" draws the costume's bitmap into the picture,
 * hands it back to the project and removes the layer. The window's placement, the photo-layer
 * toggle and the chosen category are kept between sessions.
 */
#include "retouch/ui/form_casting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/failure_texts.h"
#include "foundation/numerics.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"
#include "imaging/photo_params_render.h"
#include "imaging/picture_files.h"
#include "journal/log_manager.h"
#include "photo/idsnap_project.h"
#include "retouch/actions_editor.h"
#include "retouch/bitmap_layers.h"
#include "retouch/costume_layer.h"
#include "retouch/crop_frame_layer.h"
#include "retouch/form_editor_model.h"
#include "retouch/ui/crop_frame_view.h"
#include "retouch/ui/editor_side_panel.h"

namespace idsnap::retouch {

namespace {

const QString kCaption = QStringLiteral("Замена одежды");
const QString kMsgBadCostume =
    QStringLiteral("Не удалось загрузить файлы костюмов. Возможно они имеют неверный формат или были удалены.");
const QString kAskReset = QStringLiteral("Отменить все последние действия?");
const QString kAskSave = QStringLiteral("Фотография была изменена. Сохранить изменения?");
const QString kPageVideo = QStringLiteral("tube02.php");
// Category the catalogue opens on the first show when the saved settings chose none.
const QString kMaleCategory = QStringLiteral("Мужская штатская");
// The layer's file name: a name that never exists, so it never reads a file.
const QString kNoFile = QStringLiteral("???");
// Delay in milliseconds after the last angle edit before it is committed. QTimer::start restarts a
// running timer, so typing "1", "2", "5" within 200 ms gives one commit of 125.
constexpr int kTimerInterval = 200;
constexpr int kThumbSide = 120;
// Gauges run from 0 to 100 and start at the middle, 50. Each "+" or "−" shape moves its gauge by
// 10, so one plus click on a fresh gauge gives 60.
constexpr int kGaugeMax = 100, kGaugeStart = 50, kShapeStep = 10;
// Item data role that carries a thumbnail's full file path; the item's text is only the caption.
constexpr int kPathRole = Qt::UserRole + 1;

const auto Button = NamedButton;
const auto Label = NamedLabel;

// FloatRect stores edges, not a size: QRectF(10, 20, 30, 40) becomes {10, 20, 40, 60}, and
// ToQRectF turns it back into a 30 by 40 box at (10, 20).
FloatRect ToFloatRect(const QRectF& r) {
  return FloatRect{float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
}

QRectF ToQRectF(const FloatRect& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); }

// A thumbnail for the viewer; an empty icon when it cannot be read.
QIcon ThumbIcon(const QString& path) {
  // The loader is asked for the thumbnail size, and the result is scaled again with
  // KeepAspectRatio so the longer side is 120. For example, 240×360 becomes 80×120.
  PictureLoadRequest request;
  request.source = path;
  request.width = kThumbSide;
  request.height = kThumbSide;
  PictureLoadResult loaded = LoadPictureToBitmap32(request);
  if (!loaded.Ok()) return QIcon();
  return QIcon(QPixmap::fromImage(
      loaded.bitmap.Image().scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace

// source_ keeps the project's photo as it was at opening; ApplyChanges checks against it before
// handing the result back.
TFormCasting::TFormCasting(EditorHost& host, const QString& appDataPath, bool linearResampler, QWidget* parent)
    : QDialog(parent), host_(host), appDataPath_(appDataPath), source_(host.IdsnapProject()) {
  setObjectName(kFormCastingName);
  setWindowTitle(kCaption);
  // BuildControls must come first: it creates FImage32 and every widget used below.
  BuildControls();

  Bitmap32 photo = source_.Picture();
  photo.DrawMode = dmOpaque;
  photo.Resampler = linearResampler ? ResamplerKind::Linear : ResamplerKind::Draft;
  FImage32->SetBitmap(std::move(photo));
  FImage32->SetTag(kViewTagFrameZoom);

  // The rubber band stays hidden until SetSelection gives it a positioned layer to carry.
  FRBLayer = FImage32->Layers().Add<TVnRubberbandLayer>();
  FRBLayer->Marker() = LoadMarker();
  FRBLayer->SetHandles(RubberbandLayer::Handle::Center | RubberbandLayer::Handle::Sides |
                       RubberbandLayer::Handle::Corners | RubberbandLayer::Handle::Frame);
  FRBLayer->SetVisible(false);
  // Every proposed band rectangle goes through CastingBandResize, which receives it by reference
  // and may change it before it is used.
  FRBLayer->OnResizing = [](RubberbandLayer&, const QRectF& old, QRectF& proposed, RubberbandLayer::DragState state,
                            Qt::KeyboardModifiers modifiers) { CastingBandResize(old, proposed, state, modifiers); };

  // The cast is needed because CastingWindow is a private base; the conversion is only accessible
  // inside the class.
  manager_ = std::make_unique<TCastingParamsManager>(static_cast<CastingWindow&>(*this));
  QStringList categories;
  TActionsEditor::GetCastingCategorys(appDataPath_, categories);
  FComboBoxCasting->addItems(categories);
  // addItems makes the first category current. Setting -1 undoes that, so LoadSettings or the
  // first showEvent chooses which category is shown.
  FComboBoxCasting->setCurrentIndex(-1);
  LoadSettings();
  manager_->UpdateComponents();
  // Cleared last, so the window opens unmodified whatever the setup calls above did.
  FModified = false;
}

TFormCasting::~TFormCasting() {
  // Stopping the timer keeps a pending angle commit from firing while the window is torn down.
  // Settings are saved on every close, including "Отмена".
  FTimerUpdate->stop();
  SaveSettings();
}

void TFormCasting::BuildControls() {
  const EditorFrame frame = BuildEditorFrame(this, FrameButton::With, QStringLiteral("Image32"));
  zoomBar_ = frame.Zoom;
  FImage32 = frame.View;
  QWidget* panel = frame.Panel;
  QVBoxLayout* right = frame.Right;

  const HistoryButtons history = BuildHistoryRow(panel, right);
  FButtonUndo = history.Undo;
  FButtonRedo = history.Redo;
  FButtonReset = history.Reset;

  FComboBoxCasting = new QComboBox(panel);
  FComboBoxCasting->setObjectName(QStringLiteral("ComboBoxCasting"));
  right->addWidget(FComboBoxCasting);
  FViewerCasting = new QListWidget(panel);
  FViewerCasting->setObjectName(QStringLiteral("ViewerCasting"));
  FViewerCasting->setViewMode(QListView::IconMode);
  FViewerCasting->setIconSize(QSize(kThumbSide, kThumbSide));
  FViewerCasting->setResizeMode(QListView::Adjust);
  FViewerCasting->setMovement(QListView::Static);
  FViewerCasting->setTextElideMode(Qt::ElideLeft);
  // Low enough for "Применить" and "Отмена" to stay on a 768-pixel screen; it grows with the window.
  FViewerCasting->setMinimumHeight(120);
  right->addWidget(FViewerCasting, 1);
  auto* chooseRow = new QHBoxLayout;
  selectButton_ = Button(QStringLiteral("sBitBtn1"), QStringLiteral("Выбрать одежду"), panel);
  FButtonDelCasting = Button(QStringLiteral("ButtonDelCasting"), QStringLiteral("Убрать"), panel);
  chooseRow->addWidget(selectButton_);
  chooseRow->addWidget(FButtonDelCasting);
  right->addLayout(chooseRow);

  // The order of names fixes the gauge indices: 0–2 are brightness, contrast and saturation, 3–5
  // are R, G and B. ShowCastingParams and ReadCastingParams use the same order.
  const std::array<const char*, 6> names = {"GaugeBrightness", "GaugeContrast",   "GaugeSaturation",
                                            "GaugeIntensityR", "GaugeIntensityG", "GaugeIntensityB"};
  const std::array<QString, 6> captions = {
      QStringLiteral("Яркость:"), QStringLiteral("Контраст:"), QStringLiteral("Насыщенность:"),
      QStringLiteral("R:"),       QStringLiteral("G:"),        QStringLiteral("B:")};
  // Each gauge is watched by eventFilter for right-click reset and double-click swallowing, and
  // commits its value to the manager on Released.
  auto makeGauge = [&](int i) {
    gaugeLabels_[size_t(i)] =
        Label(QStringLiteral("Label") + QLatin1String(names[size_t(i)]), captions[size_t(i)], panel);
    auto* g = new Gauge(panel);
    g->setObjectName(QLatin1String(names[size_t(i)]));
    g->SetRange(0, kGaugeMax);
    g->SetProgress(kGaugeStart);
    g->setFixedHeight(18);
    g->installEventFilter(this);
    connect(g, &Gauge::Released, this, [this] { manager_->FormToCastingParams(); });
    gauges_[size_t(i)] = g;
  };
  right->addWidget(Label(QStringLiteral("LabelMain"), QStringLiteral("Основные настройки:"), panel));
  for (int i = 0; i < 3; ++i) {
    makeGauge(i);
    right->addWidget(gaugeLabels_[size_t(i)]);
    right->addWidget(gauges_[size_t(i)]);
  }

  right->addWidget(Label(QStringLiteral("LabelAngle"), QStringLiteral("Поворот:"), panel));
  auto* angleRow = new QHBoxLayout;
  FEditAngle = new TsVnDecimalSpinEdit(panel);
  FEditAngle->setObjectName(QStringLiteral("EditAngle"));
  FEditAngle->SetDecimalPlaces(1);
  FEditAngle->SetIncrement(1.0L);
  FEditAngle->SetMinValue(-360.0L);
  FEditAngle->SetMaxValue(360.0L);
  FEditAngle->SetValue(0.0L);
  // The slider is a coarse ±10 control with the opposite sign to the angle edit, which allows
  // ±360: slider position 3 shows angle −3.
  FTrackBarAngle = new QSlider(Qt::Horizontal, panel);
  FTrackBarAngle->setObjectName(QStringLiteral("TrackBarAngle"));
  FTrackBarAngle->setRange(-10, 10);
  FTrackBarAngle->installEventFilter(this);
  angleRow->addWidget(FEditAngle);
  angleRow->addWidget(FTrackBarAngle, 1);
  right->addLayout(angleRow);

  right->addWidget(Label(QStringLiteral("LabelColors"), QStringLiteral("Коррекция цветов:"), panel));
  const std::array<const char*, 3> colours = {"R", "G", "B"};
  for (int i = 3; i < 6; ++i) {
    makeGauge(i);
    // Colour tags are 1 for R, 2 for G and 3 for B. For example, gauge 4 gets tag 2, and its minus
    // and plus shapes land in shapes_[2] and shapes_[3].
    const int tag = i - 2;
    auto* row = new QHBoxLayout;
    row->addWidget(gaugeLabels_[size_t(i)]);
    for (bool plus : {false, true}) {
      auto* shape =
          Button(QStringLiteral("ShapeIntensity%1%2").arg(QLatin1String(colours[size_t(tag - 1)])).arg(plus ? 2 : 1),
                 plus ? QStringLiteral("+") : QStringLiteral("−"), panel);
      shape->setProperty("tag", tag);
      shape->setFixedSize(22, 18);
      connect(shape, &QPushButton::clicked, this, [this, tag, plus] { ShapeClick(tag, plus); });
      shapes_[size_t((tag - 1) * 2 + (plus ? 1 : 0))] = shape;
    }
    row->addWidget(shapes_[size_t((tag - 1) * 2)]);
    row->addWidget(gauges_[size_t(i)], 1);
    row->addWidget(shapes_[size_t((tag - 1) * 2 + 1)]);
    right->addLayout(row);
  }

  FButtonVideo = Button(QStringLiteral("ButtonVideo"), QStringLiteral("Видеоурок по замене одежды"), panel);
  right->addWidget(FButtonVideo);
  auto* closeRow = new QHBoxLayout;
  FButtonSave = Button(QStringLiteral("ButtonSave"), QStringLiteral("Применить"), panel);
  FButtonCancelLevels = Button(QStringLiteral("ButtonCancelLevels"), QStringLiteral("Отмена"), panel);
  closeRow->addWidget(FButtonSave);
  closeRow->addWidget(FButtonCancelLevels);
  right->addLayout(closeRow);

  FTimerUpdate = MakeWindowTimer(this, QStringLiteral("TimerUpdate"), kTimerInterval, [this] { TimerUpdateTick(); });

  ConnectZoomBar(
      zoomBar_, this,
      {[this] { return Zoom(); }, [this](double zoom, int mode) { SetZoom(zoom, mode); }, [this] { FitToWindow(); }});
  // FIdsnapLayer is null until UpdateIdsnapLayer first runs in showEvent, so toggling before that
  // does nothing.
  connect(zoomBar_.ButtonPhotoLayer, &QPushButton::toggled, this, [this](bool on) {
    if (FIdsnapLayer) FIdsnapLayer->SetVisible(on);
  });
  connect(FButtonUndo, &QPushButton::clicked, this, [this] { manager_->Undo(); });
  connect(FButtonRedo, &QPushButton::clicked, this, [this] { manager_->Redo(); });
  connect(FButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
  connect(FComboBoxCasting, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    SelectCategory(name);
    FViewerCasting->setFocus();
  });
  connect(FViewerCasting, &QListWidget::itemDoubleClicked, this, [this] { ChooseSelected(); });
  connect(selectButton_, &QPushButton::clicked, this, [this] { ChooseSelected(); });
  connect(FButtonDelCasting, &QPushButton::clicked, this, [this] { ButtonDelCastingClick(); });
  // The edit's signals are blocked so moving the slider does not start the angle timer. The commit
  // happens on the slider's mouse release in eventFilter.
  connect(FTrackBarAngle, &QSlider::valueChanged, this, [this](int position) {
    const QSignalBlocker detached(FEditAngle);
    FEditAngle->SetValue(-position);
  });
  // Each edit change restarts the timer, so only the last of quick changes is committed, by
  // TimerUpdateTick.
  connect(FEditAngle, &TsBaseSpinEdit::Change, this, [this] { FTimerUpdate->start(); });
  connect(FButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  connect(FButtonCancelLevels, &QPushButton::clicked, this, [this] { reject(); });
  // When no page address is configured, the button does nothing.
  connect(FButtonVideo, &QPushButton::clicked, this, [] {
    const QString page = texts::SitePage(kPageVideo);
    if (!page.isEmpty()) OpenPageOrTellAddress(QUrl(page));
  });

  // Only mouse-down uses the layer under the cursor, to decide whether the costume was clicked.
  connect(FImage32, &LayeredImageView::MouseDown, this,
          [this](const LayerMouseEvent& e, Layer* layer) { ImageMouseDown(e, layer); });
  connect(FImage32, &LayeredImageView::MouseMove, this,
          [this](const LayerMouseEvent& e, Layer*) { ImageMouseMove(e); });
  connect(FImage32, &LayeredImageView::MouseUp, this, [this](const LayerMouseEvent& e, Layer*) { ImageMouseUp(e); });
}

// ---- Settings --------------------------------------------------------------------

void TFormCasting::LoadSettings() {
  // Without a saved placement, the window opens maximized.
  LoadFormPlacement(kCompanyName, kProductName, this, wsMaximized);
  const FormCastingSettings s = LoadFormCastingSettings(SettingsStore::Instance());
  zoomBar_.ButtonPhotoLayer->setChecked(s.showFrame);
  // A saved category is restored only if it is non-empty and still listed; otherwise the combo
  // stays at −1 for showEvent.
  if (const int i = FComboBoxCasting->findText(s.folder); !s.folder.isEmpty() && i >= 0)
    FComboBoxCasting->setCurrentIndex(i);
}

void TFormCasting::SaveSettings() {
  SaveFormPlacement(kCompanyName, kProductName, this);
  SaveFormCastingSettings(SettingsStore::Instance(),
                          {zoomBar_.ButtonPhotoLayer->isChecked(), FComboBoxCasting->currentText()});
}

// ---- Catalogue -------------------------------------------------------------------

void TFormCasting::SelectCategory(const QString& name) {
  // Creating an item with the viewer as parent appends it to the list.
  FViewerCasting->clear();
  for (const CastingThumb& thumb : TActionsEditor::SelectCastingCategory(appDataPath_, name)) {
    auto* item = new QListWidgetItem(ThumbIcon(thumb.path), thumb.caption, FViewerCasting);
    item->setData(kPathRole, thumb.path);
    item->setToolTip(thumb.caption);
  }
  // The first costume is preselected, so "Выбрать одежду" works at once after a category change.
  if (FViewerCasting->count() > 0) FViewerCasting->setCurrentRow(0);
}

void TFormCasting::ChooseSelected() {
  const QListWidgetItem* item = FViewerCasting->currentItem();
  if (!item) return;
  // ReadCastingParams reports FCastingFile as FileName, so the chosen path reaches the manager
  // through it.
  FCastingFile = item->data(kPathRole).toString();
  manager_->FormToCastingParams();
}

void TFormCasting::ButtonDelCastingClick() {
  // An empty FileName is what ApplyCastingParams takes as "remove the costume layer".
  FCastingFile.clear();
  manager_->FormToCastingParams();
}

// ---- The costume layer -----------------------------------------------------------------

void TFormCasting::SetCasting(const QString& FileName) {
  // A path that is not an existing file is ignored, leaving the layer, FCastingFile and
  // shownCostume_ untouched.
  if (!QFileInfo(FileName).isFile()) return;
  Bitmap32 costume = costumes_.Load(FileName);
  if (costume.Empty()) {
    // The costume shown stays the chosen one, so the history and later
    // changes do not name the damaged one again.
    FCastingFile = shownCostume_;
    Prompts::Current().ShowMessageBox(kMsgBadCostume, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // An existing layer only swaps its bitmap, keeping its location and angle.
  if (FCastingLayer) {
    FCastingLayer->SetSourceBitmapEconomMemory(std::move(costume));
  } else {
    const Bitmap32& photo = FImage32->Bitmap();
    FCastingLayer = FImage32->Layers().Add<TImageLayer>();
    FImage32->Layers().Move(FCastingLayer, FImage32->Layers().IndexOf(FRBLayer));
    FCastingLayer->SetCalcCrop(false);
    FCastingLayer->SetFileName(kNoFile);
    FCastingLayer->SetCalcCrop(true);
    FCastingLayer->SetIsClipart(true);
    FCastingLayer->SetLocation(QRectF(0, 0, photo.Width(), photo.Height()));
    // The size is read before the bitmap is moved into the layer, because it is needed afterwards
    // for CostumePlacement.
    const int w = costume.Width(), h = costume.Height();
    FCastingLayer->SetSourceBitmapEconomMemory(std::move(costume));
    FCastingLayer->RepaintBitmap();
    FCastingLayer->SetLocation(CostumePlacement(photo.Width(), photo.Height(), w, h));
    FCastingLayer->SetIsClipart(false);
    FCastingLayer->SetAutoCrop(false);
  }
  // Sx and Sy are the box size divided by the bitmap size: a 300-wide box over a 600-pixel bitmap
  // gives 0.5. The empty check avoids dividing by zero.
  const Bitmap32& b = FCastingLayer->Bitmap();
  if (!b.Empty()) {
    const QRectF l = FCastingLayer->Location();
    FCastingLayer->Sx = l.width() / b.Width();
    FCastingLayer->Sy = l.height() / b.Height();
  }
  // Both are set so that later calls see this costume as the one shown.
  FCastingFile = FileName;
  shownCostume_ = FileName;
  SetSelection(FCastingLayer);
}

void TFormCasting::ApplyCastingParams(const TCastingParams& params) {
  if (!params.FileName.isEmpty()) {
    // Captured before SetCasting, which replaces shownCostume_ and may create the layer.
    const bool hadLayer = FCastingLayer != nullptr;
    const bool newCostume = params.FileName != shownCostume_;
    SetCasting(params.FileName);
    if (FCastingLayer) {
      FCastingLayer->SetAngle(params.Angle);
      QRectF location = ToQRectF(params.Location);
      if (location.width() > 0 && location.height() > 0) {
        // Another costume takes the box of the one before with its own aspect.
        const Bitmap32& source = FCastingLayer->SourceBitmap();
        // A refit only when a layer existed before, the file differs from the one shown then, and
        // SetCasting took it. A failed load leaves shownCostume_ unequal to FileName. The first
        // costume or a failed swap keeps the stored box as it is.
        if (hadLayer && newCostume && params.FileName == shownCostume_ && !source.Empty())
          location = FitAspect(location, source.Width(), source.Height());
        FCastingLayer->SetLocation(location);
      }
      // RepaintBitmap comes before ApplyToBitmap, so the colour settings work on the layer's
      // freshly repainted bitmap. BitmapChanged then reports the change.
      FCastingLayer->RepaintBitmap();
      ApplyToBitmap(params.PhotoParams, &FCastingLayer->Bitmap());
      FCastingLayer->BitmapChanged();
      SetSelection(FCastingLayer);
    }
  } else {
    FreeCastingLayer();
  }
  // Any applied state counts as an edit, including removing the costume.
  FModified = true;
}

void TFormCasting::FreeCastingLayer() {
  // The selection is cleared first so the rubber band no longer refers to the layer when it is
  // removed.
  SetSelection(nullptr);
  if (FCastingLayer) FImage32->Layers().Remove(FCastingLayer);
  FCastingLayer = nullptr;
  // Cleared so a later costume is not mistaken for the one just removed.
  shownCostume_.clear();
}

void TFormCasting::SetSelection(Layer* layer) {
  FSelection = layer;
  // A null or non-positioned layer hides the band. A positioned one is attached and the band is
  // brought to the front so its handles are drawn over everything.
  auto* positioned = dynamic_cast<PositionedLayer*>(layer);
  FRBLayer->SetChildLayer(positioned);
  FRBLayer->SetVisible(positioned != nullptr);
  if (positioned) FImage32->Layers().BringToFront(FRBLayer);
}

void TFormCasting::UpdateCasting() { FCastingParams.ApplyToForm(*this); }

void TFormCasting::ShowCastingParams(const TCastingParams& params) {
  {
    // Both signals are blocked so showing a state neither starts the angle timer nor writes the
    // slider back into the edit.
    const QSignalBlocker a(FTrackBarAngle), b(FEditAngle);
    // The slider rounds and negates the angle, and QSlider clamps to its range: angle 12.6 shows
    // −13, angle 45 shows −10.
    FTrackBarAngle->setValue(-Round(params.Angle));
    FEditAngle->SetValue(params.Angle);
  }
  const TPhotoParams& p = params.PhotoParams;
  const std::array<int32_t, 6> values = {p.Brightness, p.Contrast,   p.Saturation,
                                         p.IntensityR, p.IntensityG, p.IntensityB};
  for (size_t i = 0; i < 6; ++i) gauges_[i]->SetProgress(values[i]);
}

TCastingParams TFormCasting::ReadCastingParams() const {
  TCastingParams params;
  params.Angle = float(FEditAngle->Value());
  params.FileName = FCastingFile;
  // Without a costume layer, Location stays at its default.
  if (FCastingLayer) params.Location = ToFloatRect(FCastingLayer->Location());
  TPhotoParams& p = params.PhotoParams;
  p.Brightness = gauges_[0]->Progress();
  p.Contrast = gauges_[1]->Progress();
  p.Saturation = gauges_[2]->Progress();
  p.IntensityR = gauges_[3]->Progress();
  p.IntensityG = gauges_[4]->Progress();
  p.IntensityB = gauges_[5]->Progress();
  return params;
}

bool TFormCasting::HasCostume() const { return FCastingLayer && !FCastingLayer->Bitmap().Empty(); }

void TFormCasting::EnableCastingControls(bool undo, bool redo, bool reset, bool costume) {
  FButtonUndo->setEnabled(undo);
  FButtonRedo->setEnabled(redo);
  FButtonReset->setEnabled(reset);
  // Without a costume, every adjustment control is disabled; the history buttons follow their own
  // flags.
  for (Gauge* g : gauges_) g->setEnabled(costume);
  for (QLabel* l : gaugeLabels_) l->setEnabled(costume);
  for (QPushButton* s : shapes_) s->setEnabled(costume);
  FTrackBarAngle->setEnabled(costume);
  FEditAngle->setEnabled(costume);
  FButtonDelCasting->setEnabled(costume);
}

// ---- Controls --------------------------------------------------------------------

void TFormCasting::ShapeClick(int tag, bool plus) {
  // tag + 2 maps a colour tag to its gauge: tag 1 (R) is gauges_[3]. A minus click on 50 gives 40.
  Gauge* g = gauges_[size_t(2 + tag)];
  g->SetProgress(g->Progress() + (plus ? kShapeStep : -kShapeStep));
  manager_->FormToCastingParams();
}

void TFormCasting::TimerUpdateTick() {
  // Stopping it makes each tick one-shot until the edit changes again.
  FTimerUpdate->stop();
  {
    // Blocking the slider keeps its valueChanged from writing the rounded value back into the
    // edit: 7.5 moves the slider to −8 but stays 7.5.
    const QSignalBlocker detached(FTrackBarAngle);
    FTrackBarAngle->setValue(-Round(double(FEditAngle->Value())));
  }
  manager_->FormToCastingParams();
}

void TFormCasting::ButtonResetClick() {
  // Anything but "Yes" leaves the costume and history as they are.
  if (Prompts::Current().ShowMessageBox(kAskReset, {MsgButtons::YesNo, MsgIcon::Question}) != MsgResult::Yes) return;
  // The removal is committed first; then the history base is cleared and UpdateComponents
  // refreshes the controls.
  FCastingFile.clear();
  manager_->FormToCastingParams();
  manager_->HistoryBase().Clear();
  manager_->UpdateComponents();
}

bool TFormCasting::eventFilter(QObject* watched, QEvent* event) {
  // Wheel zoom takes precedence over every other handling. A resize of the view while it is fitted
  // refits it, but only after the first show.
  if (WheelZooms(zoomBar_, *FImage32, watched, event)) return true;
  if (shown_ && ResizedWhileFitted(*FImage32, watched, event)) FitToWindow();
  const bool gauge = std::find(gauges_.begin(), gauges_.end(), watched) != gauges_.end();
  // Disabled gauges and the slider are left to the default handling.
  if ((gauge || watched == FTrackBarAngle) && qobject_cast<QWidget*>(watched)->isEnabled()) {
    // Double clicks on these controls are swallowed.
    if (event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      if (gauge) {
        auto* g = static_cast<Gauge*>(watched);
        // Right click returns a gauge to the middle (100 / 2 = 50) or the slider to 0. Returning
        // false lets the press still reach the widget.
        g->SetProgress(g->MaxValue() / 2);
      } else {
        FTrackBarAngle->setValue(0);
      }
      return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched == FTrackBarAngle) {
      const bool handled = QDialog::eventFilter(watched, event);
      // Deferred with a zero timer so the commit runs after the slider has finished handling its
      // own release.
      QTimer::singleShot(0, this, [this] { manager_->FormToCastingParams(); });
      return handled;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- The view's mouse ------------------------------------------------------------

void TFormCasting::ImageMouseDown(const LayerMouseEvent& event, Layer* layer) {
  FMovingLayer = false;
  // Only a left click on the costume layer itself selects it; clicking elsewhere keeps the current
  // selection.
  if (event.button == Qt::LeftButton && layer && layer == FCastingLayer) SetSelection(FCastingLayer);
}

void TFormCasting::ImageMouseMove(const LayerMouseEvent& event) {
  // Set only while the left button drives a rubber-band drag.
  if ((event.buttons & Qt::LeftButton) && FRBLayer->Draging()) FMovingLayer = true;
}

void TFormCasting::ImageMouseUp(const LayerMouseEvent&) {
  // A click without a drag adds no history step.
  if (!FMovingLayer) return;
  FMovingLayer = false;
  manager_->FormToCastingParams();
}

// ---- Zoom ------------------------------------------------------------------------

double TFormCasting::Zoom() const { return FImage32->Scale(); }

void TFormCasting::SetZoom(double zoom, int mode) {
  ApplyZoom(*FImage32, zoom, mode);
  ZoomChanged();
}

void TFormCasting::FitToWindow() {
  // FitZoom can return nothing, and then the zoom is left unchanged.
  if (const auto z = FitZoom(*FImage32)) SetZoom(*z, 1);
}

void TFormCasting::ZoomChanged() {
  ShowZoom(zoomBar_, *FImage32);
  FImage32->viewport()->update();
}

void TFormCasting::UpdateIdsnapLayer() {
  // The helper may return a different layer than it was given, so the field is replaced. The
  // layer's visibility follows the photo-layer toggle.
  FIdsnapLayer = retouch::UpdateIdsnapLayer(*FImage32, host_.IdsnapProject().Croper(), FIdsnapLayer,
                                            zoomBar_.ButtonPhotoLayer->isChecked(), [this] { ZoomChanged(); });
}

// ---- Window events ---------------------------------------------------------------

void TFormCasting::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The setup below runs on the first show only.
  if (shown_) return;
  shown_ = true;
  if (FComboBoxCasting->count() > 0 && FComboBoxCasting->currentIndex() < 0) {
    const int male = FComboBoxCasting->findText(kMaleCategory);
    // If neither the settings nor the constructor picked a category, the male category is used, or
    // the first one if it is absent.
    FComboBoxCasting->setCurrentIndex(male >= 0 ? male : 0);
  }
  UpdateIdsnapLayer();
  manager_->BeginCastingParams();
}

void TFormCasting::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!shown_) return;
  // Refits only when the view's tag is 1; before the first show, nothing is refitted.
  if (FImage32->Tag() == 1) FitToWindow();
  UpdateIdsnapLayer();
}

void TFormCasting::keyPressEvent(QKeyEvent* event) {
  // Undo and redo shortcuts press the history buttons and stop there.
  if (PressHistoryShortcut(*event, FButtonUndo, FButtonRedo)) return;
  QDialog::keyPressEvent(event);
}

void TFormCasting::closeEvent(QCloseEvent* event) {
  // Asks about saving only when modified and visible. When SettleCloseQuestion settles the event
  // itself, the dialog's own close handling is skipped.
  if (SettleCloseQuestion(*event, FModified && isVisible(), kAskSave, [this] { return ButtonSaveClick(); })) return;
  QDialog::closeEvent(event);
}

// ---- Applying --------------------------------------------------------------------

bool TFormCasting::ApplyChanges() {
  // Asked before the costume is drawn in and the window freezes: a refusal
  // leaves the picture and the costume as they are.
  if (!ConfirmHandBack(host_.IdsnapProject(), source_)) return false;
  // The busy cursor lasts until the function returns, including the early return above.
  BusyCursor busy;
  // Repaints stay off while the picture is composited and the layer removed.
  setUpdatesEnabled(false);
  Bitmap32& picture = FImage32->Bitmap();
  if (FCastingLayer && !FCastingLayer->Bitmap().Empty()) {
    const QRectF l = FCastingLayer->Location();
    // QRect from two points includes both corners, hence the −1. A location from 10.4 to 109.6
    // becomes pixels 10 to 109, 100 wide.
    const QRect target(QPoint(Round(l.left()), Round(l.top())), QPoint(Round(l.right()) - 1, Round(l.bottom()) - 1));
    QPainter painter(&picture.Image());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // SourceOver lets the costume's transparent pixels show the photo through.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(target, FCastingLayer->Bitmap().Image());
  }
  HandBack(host_, source_, picture, LogKind::Edit,
           LogText::PhotoEdited(host_.EditorButtonCaption(EditorButton::Clothes)));
  // The layer is removed and FModified cleared, so closing afterwards asks nothing.
  FreeCastingLayer();
  FImage32->Changed();
  FModified = false;
  setUpdatesEnabled(true);
  return true;
}

bool TFormCasting::ButtonSaveClick() {
  // Unmodified windows just close. A refused hand-back keeps the window open with its result and
  // returns false.
  if (FModified && !ApplyChanges()) return false;
  accept();
  return true;
}

void OpenClothesEditor(EditorHost& host, const QString& appDataPath, bool linearResampler, QWidget* parent) {
  // The form lives on the stack, so it is freed when ExecFitted returns after the modal run, which
  // fits the view through the callback.
  TFormCasting form(host, appDataPath, linearResampler, parent);
  ExecFitted(form, [&form] { form.FitToWindow(); });
}

}  // namespace idsnap::retouch
