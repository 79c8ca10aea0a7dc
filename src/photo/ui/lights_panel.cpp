/*
 * Builds the shadows page and links its controls to the lights manager. A gauge release, a tick
 * change or the reset sends the form to the manager through Apply, tagged with what sent it.
 * Choosing a preset makes the manager select it, call PhotoParamsToForm and then apply it. The
 * manager writes the controls back through WriteControls and SelectPreset, which run under the
 * updating_ flag so the handlers they trigger return early instead of applying again. Calls to the
 * manager are skipped while it is null.
 */
#include "photo/ui/lights_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "foundation/ui/gauge.h"
#include "foundation/ui/small_dialogs.h"
#include "photo/ui/adjust_rows.h"

namespace idsnap {

namespace {

// Writing the page's own controls: their handlers stay quiet meanwhile.
class Updating {
 public:
  // Saves the previous value and restores it instead of clearing it, so guards nest: the guard
  // inside WriteControls, run within ResetClick's guard, leaves updating_ true until the outer
  // guard ends.
  explicit Updating(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Updating() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

LightsPanel::LightsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LightsPanel"));
  auto* outer = new QVBoxLayout(this);
  QVBoxLayout* box = AddSettingsColumn(this, outer);
  auto* title = new QLabel(QStringLiteral("Коррекция теней"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  box->addWidget(title, 0, Qt::AlignHCenter);

  // Each gauge gets the given range and the tag kLightsGaugeTag, and reports to the manager only
  // on its Released signal.
  auto gauge = [this](QWidget* group, QGridLayout* grid, int row, const char* name, const QString& caption,
                      LightsRange range) {
    auto* g = new Gauge(group);
    g->setObjectName(QLatin1String(name));
    g->SetRange(range.min, range.max);
    g->SetTag(kLightsGaugeTag);
    connect(g, &Gauge::Released, this, [this] { Apply(ChangeSender::Gauge); });
    grid->addWidget(new QLabel(caption, group), row, 0);
    grid->addWidget(g, row, 1);
    return g;
  };
  auto* shadows = new QGroupBox(QStringLiteral("Настройки теней:"), this);
  auto* shadowsGrid = new QGridLayout(shadows);
  shadowsGrid->setColumnStretch(1, 1);
  GaugeLightenDarkAreas =
      gauge(shadows, shadowsGrid, 0, "GaugeLightenDarkAreas", QStringLiteral("Осветление:"), kLightenRange);
  GaugeDimmingLightAreas =
      gauge(shadows, shadowsGrid, 1, "GaugeDimmingLightAreas", QStringLiteral("Затемнение:"), kDimmingRange);
  GaugeDetailing = gauge(shadows, shadowsGrid, 2, "GaugeDetailing", QStringLiteral("Детализация:"), kDetailingRange);
  box->addWidget(shadows);

  auto* more = new QGroupBox(QStringLiteral("Дополнительно:"), this);
  auto* moreGrid = new QGridLayout(more);
  moreGrid->setColumnStretch(1, 1);
  GaugeLightSaturation =
      gauge(more, moreGrid, 0, "GaugeLightSaturation", QStringLiteral("Насыщенность:"), kLightSaturationRange);
  GaugeRealism = gauge(more, moreGrid, 1, "GaugeRealism", QStringLiteral("Реалистичность:"), kRealismRange);
  GaugeDepthOfProcessing = gauge(more, moreGrid, 2, "GaugeDepthOfProcessing", QStringLiteral("Глубина:"), kDepthRange);
  CheckBoxContrastEnhancement = new QCheckBox(QStringLiteral("Усиление контраста"), more);
  CheckBoxContrastEnhancement->setObjectName(QStringLiteral("CheckBoxContrastEnhancement"));
  moreGrid->addWidget(CheckBoxContrastEnhancement, 3, 0, 1, 2);
  // Toggling the box applies at once; when WriteControls sets the box, the guard makes this
  // handler a no-op.
  connect(CheckBoxContrastEnhancement, &QCheckBox::toggled, this, [this] { Apply(ChangeSender::CheckBox); });
  box->addWidget(more);

  auto* presets = new QGroupBox(QStringLiteral("Пресеты:"), this);
  auto* presetRow = new QHBoxLayout(presets);
  ComboBoxLightsPresets = new QComboBox(presets);
  ComboBoxLightsPresets->setObjectName(QStringLiteral("ComboBoxLightsPresets"));
  presetRow->addWidget(ComboBoxLightsPresets, 1);
  ButtonSaveLightsPreset = new QToolButton(presets);
  ButtonSaveLightsPreset->setObjectName(QStringLiteral("ButtonSaveLightsPreset"));
  ButtonSaveLightsPreset->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  ButtonSaveLightsPreset->setToolTip(QStringLiteral("Сохранить настройки"));
  presetRow->addWidget(ButtonSaveLightsPreset);
  // Kept for the maker's own use: hidden from users.
  ButtonDebugLightPresetEdit = new QPushButton(QStringLiteral("Изменить имя пресета"), presets);
  ButtonDebugLightPresetEdit->setObjectName(QStringLiteral("ButtonDebugLightPresetEdit"));
  ButtonDebugLightPresetEdit->hide();
  ButtonDebugLightPresetDel = new QPushButton(QStringLiteral("Удалить пресет"), presets);
  ButtonDebugLightPresetDel->setObjectName(QStringLiteral("ButtonDebugLightPresetDel"));
  ButtonDebugLightPresetDel->hide();
  presetRow->addWidget(ButtonDebugLightPresetEdit);
  presetRow->addWidget(ButtonDebugLightPresetDel);
  box->addWidget(presets);
  // Index changes made by FillPresets or SelectPreset are filtered out by the guard, so only the
  // user's choice reaches PresetChanged.
  connect(ComboBoxLightsPresets, &QComboBox::currentIndexChanged, this, [this] { PresetChanged(); });
  connect(ButtonSaveLightsPreset, &QToolButton::clicked, this, [this] { SaveClick(); });
  connect(ButtonDebugLightPresetEdit, &QPushButton::clicked, this, [this] { RenameClick(); });
  connect(ButtonDebugLightPresetDel, &QPushButton::clicked, this, [this] { DeleteClick(); });

  // Reset goes through ResetClick; undo and redo are forwarded to the manager only when one is
  // set.
  const HistoryRow history = AddHistoryRow(this, box, "ButtonLightsReset", "ButtonLightsUndo", "ButtonLightsRedo");
  ButtonLightsReset = history.reset;
  ButtonLightsUndo = history.undo;
  ButtonLightsRedo = history.redo;
  connect(ButtonLightsReset, &QPushButton::clicked, this, [this] { ResetClick(); });
  connect(ButtonLightsUndo, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->Undo();
  });
  connect(ButtonLightsRedo, &QPushButton::clicked, this, [this] {
    if (manager_) manager_->Redo();
  });
  box->addStretch(1);

  const EndRow end = AddEndRow(this, outer, "ButtonApplyLight", "ButtonCancelLight");
  ButtonApplyLight = end.apply;
  ButtonCancelLight = end.cancel;
  connect(ButtonApplyLight, &QPushButton::clicked, this, &LightsPanel::ApplyClicked);
  connect(ButtonCancelLight, &QPushButton::clicked, this, &LightsPanel::CancelClicked);

  // Starts from a default-constructed state; no manager is set yet, so nothing is applied.
  const Updating updating(updating_);
  WriteControls({});
}

PhotoLightParamsFormState LightsPanel::ReadControls() const {
  PhotoLightParamsFormState s;
  s.LightenDarkAreas = GaugeLightenDarkAreas->Progress();
  s.DimmingLightAreas = GaugeDimmingLightAreas->Progress();
  s.Detailing = GaugeDetailing->Progress();
  s.Saturation = GaugeLightSaturation->Progress();
  s.Realism = GaugeRealism->Progress();
  s.DepthOfProcessing = GaugeDepthOfProcessing->Progress();
  s.ContrastEnhancement = CheckBoxContrastEnhancement->isChecked();
  return s;
}

void LightsPanel::WriteControls(const PhotoLightParamsFormState& s) {
  // The guard keeps the checkbox's toggled handler, and any gauge signal fired by SetProgress,
  // from applying values the manager is itself writing.
  const Updating updating(updating_);
  GaugeLightenDarkAreas->SetProgress(s.LightenDarkAreas);
  GaugeDimmingLightAreas->SetProgress(s.DimmingLightAreas);
  GaugeDetailing->SetProgress(s.Detailing);
  GaugeLightSaturation->SetProgress(s.Saturation);
  GaugeRealism->SetProgress(s.Realism);
  GaugeDepthOfProcessing->SetProgress(s.DepthOfProcessing);
  CheckBoxContrastEnhancement->setChecked(s.ContrastEnhancement);
}

void LightsPanel::SelectPreset(int32_t index) {
  // Guarded so that moving the box to the manager's choice does not call SelectParams again
  // through PresetChanged.
  const Updating updating(updating_);
  ComboBoxLightsPresets->setCurrentIndex(index);
}

void LightsPanel::SetHistoryButtons(bool undoEnabled, bool redoEnabled) {
  ButtonLightsUndo->setEnabled(undoEnabled);
  ButtonLightsRedo->setEnabled(redoEnabled);
}

void LightsPanel::ShowCroppedPhoto(const Bitmap32* photo) {
  if (OnShowCroppedPhoto) OnShowCroppedPhoto(photo);
}

void LightsPanel::FillPresets() {
  if (!manager_) return;
  QStringList names;
  manager_->GetParamsNames(names);
  // clear and addItems change the current index; the guard stops each of those changes from
  // selecting a preset.
  const Updating updating(updating_);
  ComboBoxLightsPresets->clear();
  ComboBoxLightsPresets->addItems(names);
  ComboBoxLightsPresets->setCurrentIndex(manager_->GetActiveParamsIndex());
}

void LightsPanel::Apply(ChangeSender sender) {
  // Dropped while the page writes its own controls or has no manager; otherwise the manager gets
  // the change with its sender, for example ChangeSender::Gauge after a gauge release.
  if (updating_ || !manager_) return;
  manager_->FormToPhotoParams(sender);
}

void LightsPanel::ResetClick() {
  {
    const Updating updating(updating_);
    WriteControls({});
  }
  Apply(ChangeSender::ResetButton);
}

void LightsPanel::PresetChanged() {
  if (updating_ || !manager_) return;
  // The order is fixed: the box's index is selected first, then PhotoParamsToForm runs, then
  // FormToPhotoParams tagged PresetCombo.
  manager_->SelectParams(ComboBoxLightsPresets->currentIndex());
  manager_->PhotoParamsToForm();
  manager_->FormToPhotoParams(ChangeSender::PresetCombo);
}

void LightsPanel::SaveClick() {
  if (!manager_) return;
  // Copied so the check callback captures the manager pointer itself rather than this.
  TPhotoLightParamsManager* manager = manager_;
  // The dialog checks each typed name with PresetCheckName; an empty optional means it was
  // cancelled, and nothing is saved.
  const std::optional<QString> name =
      ShowSavePresetDialog([manager](const QString& text) { return manager->PresetCheckName(text); });
  if (!name) return;
  manager->SaveActiveParams(*name);
  // Refilled so the saved name is listed and the active preset is selected.
  FillPresets();
}

void LightsPanel::RenameClick() {
  if (!manager_) return;
  // Asked without a name check, unlike SaveClick.
  const std::optional<QString> name = ShowSavePresetDialog();
  if (!name) return;
  // The new name comes first, and the box's current text, the preset being renamed, comes second.
  manager_->RenamePreset(*name, ComboBoxLightsPresets->currentText());
  FillPresets();
}

void LightsPanel::DeleteClick() {
  if (!manager_) return;
  // Deletes by the shown name without a confirmation, then refills the box.
  manager_->DeletePresetLow(ComboBoxLightsPresets->currentText());
  FillPresets();
}

}  // namespace idsnap
