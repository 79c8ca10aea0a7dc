// The camera settings dialog: the shooting parameters that do not fit on the
// main window's settings page. The main window fills and reads the controls
// and connects the zoom bar to its zoom handler.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace remote {

class TFormSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSettings(QWidget* parent = nullptr);

  QGroupBox* GroupBoxMain;  // "Основные настройки:"
  QComboBox* ComboBoxFlash;
  QComboBox* ComboBoxExpComp;
  QComboBox* ComboBoxFlashComp;
  QComboBox* ComboBoxImageMode;

  QGroupBox* GroupBoxExtra;  // "Дополнительные настройки:"
  QLabel* LabelZoom;
  QSlider* TrackBarZoom;
  QLabel* LabelZoomPos;
  QComboBox* ComboBoxAFDistance;
  QComboBox* ComboBoxAFFocusingPoint;
  QComboBox* ComboBoxPhotoEffect;
  QComboBox* ComboBoxContrast;
  QComboBox* ComboBoxSizePic2;
  QComboBox* ComboBoxQualityPic2;
  QComboBox* ComboBoxColorGain;
  QComboBox* ComboBoxSharpness;
  QCheckBox* CheckBoxBeep;
  QCheckBox* CheckBoxAFLight;

  QPushButton* ButtonApply;   // "Применить": accepts
  QPushButton* ButtonCancel;  // "Отмена": rejects
};

}  // namespace remote
