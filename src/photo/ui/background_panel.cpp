#include "photo/ui/background_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "foundation/prompts.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/small_dialogs.h"
#include "photo/background_layer.h"
#include "photo/ui/adjust_rows.h"

namespace idsnap {

namespace {

// Writing the page's own controls: their handlers stay quiet meanwhile.
class Updating {
 public:
  explicit Updating(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Updating() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& c) { return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16); }

// A square of the colour with a thin frame, for the colour button.
QPixmap ColorChip(TColor color) {
  QPixmap chip(16, 16);
  chip.fill(ToQColor(color));
  QPainter painter(&chip);
  painter.setPen(Qt::darkGray);
  painter.drawRect(0, 0, 15, 15);
  return chip;
}

}  // namespace

ColorShape::ColorShape(TColor color, QWidget* parent) : ColorShape(ToQColor(color), QSize(24, 24), parent) {}

ColorShape::ColorShape(const QColor& color, QSize size, QWidget* parent) : QFrame(parent), color_(FromQColor(color)) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
}

void ColorShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(color_));
  painter.setPen(QColor(Qt::darkGray));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorShape::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit Pressed();
  QFrame::mousePressEvent(event);
}

BackgroundPanel::BackgroundPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BackgroundPanel"));
  auto* outer = new QVBoxLayout(this);
  QVBoxLayout* box = AddSettingsColumn(this, outer);
  auto* title = new QLabel(QStringLiteral("Замена фона на фото"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  box->addWidget(title, 0, Qt::AlignHCenter);

  auto* settings = new QGroupBox(QStringLiteral("Настройки:"), this);
  auto* grid = new QGridLayout(settings);
  grid->setColumnStretch(1, 1);
  auto gauge = [this, settings, grid](int row, const char* name, const QString& caption, BackgroundRange range) {
    auto* g = new Gauge(settings);
    g->setObjectName(QLatin1String(name));
    g->SetRange(range.min, range.max);
    g->SetTag(kBackgroundGaugeTag);
    connect(g, &Gauge::Released, this, [this] { Apply(ChangeSender::Gauge); });
    grid->addWidget(new QLabel(caption, settings), row, 0);
    grid->addWidget(g, row, 1);
    return g;
  };
  GaugeStepColor = gauge(0, "GaugeStepColor", QStringLiteral("Порог по цвету:"), kStepColorRange);
  GaugeStepTone = gauge(1, "GaugeStepTone", QStringLiteral("Порог по оттенку:"), kStepToneRange);
  GaugeDepthBg = gauge(2, "GaugeDepthBg", QStringLiteral("Граница:"), kDepthBorderRange);
  CheckBoxAutoBg = new QCheckBox(QStringLiteral("Сплошная заливка"), settings);
  CheckBoxAutoBg->setObjectName(QStringLiteral("CheckBoxAutoBg"));
  grid->addWidget(CheckBoxAutoBg, 3, 0, 1, 2);
  connect(CheckBoxAutoBg, &QCheckBox::toggled, this, [this] { Apply(ChangeSender::CheckBox); });
  auto* tools = new QHBoxLayout();
  ButtonBgDropper = new QToolButton(settings);
  ButtonBgDropper->setObjectName(QStringLiteral("ButtonBgDropper"));
  ButtonBgDropper->setCheckable(true);
  ButtonBgDropper->setText(QStringLiteral("Пипетка"));
  ButtonBgDropper->setToolTip(QStringLiteral("Выбрать цвет для замены фона"));
  connect(ButtonBgDropper, &QToolButton::toggled, this, &BackgroundPanel::DropperToggled);
  ButtonEditBackground = new QPushButton(QStringLiteral("Ручная коррекция фона"), settings);
  ButtonEditBackground->setObjectName(QStringLiteral("ButtonEditBackground"));
  tools->addWidget(ButtonBgDropper);
  tools->addWidget(ButtonEditBackground, 1);
  grid->addLayout(tools, 4, 0, 1, 2);
  box->addWidget(settings);

  auto* colours = new QGroupBox(QStringLiteral("Цвет фона:"), this);
  auto* colourRow = new QHBoxLayout(colours);
  for (size_t i = 0; i < ShapeColor.size(); ++i) {
    auto* shape = new ColorShape(kBackgroundSwatches[i], colours);
    shape->setObjectName(QStringLiteral("ShapeColor%1").arg(i + 1));
    connect(shape, &ColorShape::Pressed, this, [this, i] { ShapeClick(int(i)); });
    ShapeColor[i] = shape;
    colourRow->addWidget(shape);
  }
  ButtonBgColor = new QPushButton(QStringLiteral("Выбрать цвет"), colours);
  ButtonBgColor->setObjectName(QStringLiteral("ButtonBgColor"));
  colourRow->addWidget(ButtonBgColor, 1);
  connect(ButtonBgColor, &QPushButton::clicked, this, [this] { ColorClick(); });
  box->addWidget(colours);

  auto* presets = new QGroupBox(QStringLiteral("Пресеты:"), this);
  auto* presetRow = new QHBoxLayout(presets);
  ComboBoxPresetsBg = new QComboBox(presets);
  ComboBoxPresetsBg->setObjectName(QStringLiteral("ComboBoxPresetsBg"));
  presetRow->addWidget(ComboBoxPresetsBg, 1);
  ButtonSaveAutoBg = new QToolButton(presets);
  ButtonSaveAutoBg->setObjectName(QStringLiteral("ButtonSaveAutoBg"));
  ButtonSaveAutoBg->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  ButtonSaveAutoBg->setToolTip(QStringLiteral("Сохранить настройки"));
  presetRow->addWidget(ButtonSaveAutoBg);
  box->addWidget(presets);
  connect(ComboBoxPresetsBg, &QComboBox::currentIndexChanged, this, [this] { PresetChanged(); });
  connect(ButtonSaveAutoBg, &QToolButton::clicked, this, [this] { SaveClick(); });

  const HistoryRow history = AddHistoryRow(this, box, "ButtonResetBg", "ButtonUndoBg", "ButtonRedoBg");
  ButtonResetBg = history.reset;
  ButtonUndoBg = history.undo;
  ButtonRedoBg = history.redo;
  connect(ButtonResetBg, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->Clear();
  });
  connect(ButtonUndoBg, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->Undo();
  });
  connect(ButtonRedoBg, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->Redo();
  });
  box->addStretch(1);

  const EndRow end = AddEndRow(this, outer, "ButtonSaveBg", "ButtonCancelBg");
  ButtonSaveBg = end.apply;
  ButtonCancelBg = end.cancel;
  connect(ButtonSaveBg, &QPushButton::clicked, this, &BackgroundPanel::ApplyClicked);
  connect(ButtonCancelBg, &QPushButton::clicked, this, &BackgroundPanel::CancelClicked);

  WriteControls({});
}

BackgroundParamsFormState BackgroundPanel::ReadControls() const {
  BackgroundParamsFormState s;
  s.NewColor = FNewColor;
  s.ReplaceColor = FReplaceColor;
  s.FullFill = CheckBoxAutoBg->isChecked();
  s.StepColor = GaugeStepColor->Progress();
  s.StepTone = GaugeStepTone->Progress();
  s.DepthBorder = GaugeDepthBg->Progress();
  return s;
}

void BackgroundPanel::WriteControls(const BackgroundParamsFormState& s) {
  const Updating updating(updating_);
  SetNewColor(s.NewColor);
  FReplaceColor = s.ReplaceColor;
  CheckBoxAutoBg->setChecked(s.FullFill);
  GaugeStepColor->SetProgress(s.StepColor);
  GaugeStepTone->SetProgress(s.StepTone);
  GaugeDepthBg->SetProgress(s.DepthBorder);
}

void BackgroundPanel::SelectPreset(int32_t index) {
  const Updating updating(updating_);
  ComboBoxPresetsBg->setCurrentIndex(index);
}

void BackgroundPanel::SetHistoryButtons(bool undoEnabled, bool redoEnabled) {
  ButtonUndoBg->setEnabled(undoEnabled);
  ButtonRedoBg->setEnabled(redoEnabled);
}

void BackgroundPanel::ShowCroppedPhoto(const Bitmap32* photo) {
  if (OnShowCroppedPhoto) OnShowCroppedPhoto(photo);
}

bool BackgroundPanel::DropperDown() const { return ButtonBgDropper->isChecked(); }

void BackgroundPanel::PickColor(TColor color) {
  FReplaceColor = color;
  ButtonBgDropper->setChecked(false);
  Apply(ChangeSender::Dropper);
}

void BackgroundPanel::FillPresets() {
  if (!manager_) return;
  QStringList names;
  manager_->GetParamsNames(names);
  const Updating updating(updating_);
  ComboBoxPresetsBg->clear();
  ComboBoxPresetsBg->addItems(names);
  ComboBoxPresetsBg->setCurrentIndex(manager_->GetActiveParamsIndex());
}

void BackgroundPanel::Apply(ChangeSender sender) {
  if (updating_ || !manager_) return;
  manager_->FormToBackgroundParams(sender);
}

void BackgroundPanel::SetNewColor(TColor color) {
  FNewColor = color;
  ButtonBgColor->setIcon(ColorChip(color));
}

void BackgroundPanel::ShapeClick(int index) {
  SetNewColor(ShapeColor[size_t(index)]->BrushColor());
  Apply(ChangeSender::ColorShape);
}

void BackgroundPanel::ColorClick() {
  const std::optional<QColor> chosen = Prompts::Current().ChooseColor(ToQColor(FNewColor));
  if (!chosen) return;
  SetNewColor(FromQColor(*chosen));
  Apply(ChangeSender::ColorButton);
}

void BackgroundPanel::PresetChanged() {
  if (updating_ || !manager_) return;
  manager_->SelectParams(ComboBoxPresetsBg->currentIndex());
  manager_->BackgroundParamsToForm();
  manager_->FormToBackgroundParams(ChangeSender::PresetCombo);
}

void BackgroundPanel::SaveClick() {
  if (!manager_) return;
  const std::optional<QString> name = ShowSavePresetDialog();
  if (!name) return;
  manager_->SaveActiveParams(*name);
  FillPresets();
}

}  // namespace idsnap
