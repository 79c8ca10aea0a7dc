// The background page of the processing page ("Замена фона на фото"): three
// gauges, the full-fill box, the dropper, the manual correction button, five
// colour swatches and the colour button, the presets with their save
// button, the history buttons and "Применить" / "Отмена". It is the
// background manager's form and applies its own controls through it.
#pragma once

#include <QFrame>
#include <QWidget>
#include <array>
#include <functional>

#include "photo/background_params_manager.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;

namespace idsnap {

class Gauge;

// The Tag of the page's gauges: the background manager applies them.
inline constexpr int kBackgroundGaugeTag = 2;

// The swatches' colours, in order.
inline constexpr std::array<TColor, 5> kBackgroundSwatches = {
    0xFFFFFF,  // white
    0xE6E6E6,  // 230, 230, 230
    0xF5E1CD,  // 205, 225, 245
    0xDC965A,  // 90, 150, 220
    0x3C3CDC,  // 220, 60, 60
};

// A colour swatch: a filled square that reports a press. It paints its
// colour itself, since the skins' transparent backgrounds outrank a palette.
class ColorShape : public QFrame {
  Q_OBJECT
 public:
  explicit ColorShape(TColor color, QWidget* parent = nullptr);
  ColorShape(const QColor& color, QSize size, QWidget* parent = nullptr);
  TColor BrushColor() const { return color_; }

 signals:
  void Pressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor color_;
};

class BackgroundPanel : public QWidget, public BackgroundParamsForm {
  Q_OBJECT
 public:
  explicit BackgroundPanel(QWidget* parent = nullptr);

  void SetManager(TBackgroundParamsManager* manager) { manager_ = manager; }
  // Refills the preset box from the manager and selects the active preset.
  void FillPresets();

  // Shows the rendered document photo (the main window's cropped view).
  std::function<void(const Bitmap32*)> OnShowCroppedPhoto;

  // BackgroundParamsForm
  BackgroundParamsFormState ReadControls() const override;
  void WriteControls(const BackgroundParamsFormState& state) override;
  void SelectPreset(int32_t index) override;
  void SetHistoryButtons(bool undoEnabled, bool redoEnabled) override;
  void ShowCroppedPhoto(const Bitmap32* photo) override;

  // The colour button's colour: the new colour.
  TColor ButtonBgColorValue() const { return FNewColor; }
  // The dropper's Tag: the replace colour.
  TColor DropperTag() const { return FReplaceColor; }
  bool DropperDown() const;
  // A pixel picked from the cropped photo while the dropper is down: it
  // becomes the replace colour, the dropper is released and the change
  // applied.
  void PickColor(TColor color);

  Gauge* GaugeStepColor = nullptr;
  Gauge* GaugeStepTone = nullptr;
  Gauge* GaugeDepthBg = nullptr;
  QCheckBox* CheckBoxAutoBg = nullptr;
  QToolButton* ButtonBgDropper = nullptr;
  QPushButton* ButtonEditBackground = nullptr;
  std::array<ColorShape*, 5> ShapeColor{};
  QPushButton* ButtonBgColor = nullptr;
  QComboBox* ComboBoxPresetsBg = nullptr;
  QToolButton* ButtonSaveAutoBg = nullptr;
  QPushButton* ButtonResetBg = nullptr;
  QPushButton* ButtonUndoBg = nullptr;
  QPushButton* ButtonRedoBg = nullptr;
  QPushButton* ButtonSaveBg = nullptr;
  QPushButton* ButtonCancelBg = nullptr;

 signals:
  void ApplyClicked();
  void CancelClicked();
  // The dropper went down or up: the cropped view shows its cursor.
  void DropperToggled(bool down);

 private:
  void Apply(ChangeSender sender);
  void SetNewColor(TColor color);
  void ShapeClick(int index);
  void ColorClick();
  void PresetChanged();
  void SaveClick();

  TBackgroundParamsManager* manager_ = nullptr;
  TColor FNewColor = TBackgroundParams::kNewColor;
  TColor FReplaceColor = TBackgroundParams::kReplaceColor;
  // True while the page writes its own controls: their handlers do nothing.
  bool updating_ = false;
};

}  // namespace idsnap
