// The picture-style dialog: a style and its four settings; the monochrome
// group is kept but not shown.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

namespace remote {

class TFormPictureStyle : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPictureStyle(QWidget* parent = nullptr);

  // Item index = PictureStyleNumberType ordinal.
  QComboBox* ComboBoxPictureStyle;
  QGroupBox* GroupBoxStyle;       // "Настройки стиля:"
  QSpinBox* SpinEditContrast;     // -4 … 4
  QSpinBox* SpinEditSharpness;    // 0 … 7
  QSpinBox* SpinEditSaturation;   // -4 … 4
  QSpinBox* SpinEditColorTone;    // -4 … 4
  QGroupBox* GroupBoxMonochrome;  // hidden
  QCheckBox* CheckBoxMonochrome;
  QComboBox* ComboBoxMonochromeFilter;  // index = MonochromeFilterType ordinal
  QComboBox* ComboBoxMonochromeTone;    // index = MonochromeToneType ordinal
  QPushButton* ButtonOk;

  // Filter and tone apply to a monochrome picture, saturation and colour
  // tone to a colour one.
  void CheckBoxMonochromeClick();
};

}  // namespace remote
