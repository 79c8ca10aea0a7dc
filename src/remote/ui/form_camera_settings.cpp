/*
 * Builds the camera settings dialog from two group boxes stacked vertically, followed by a
 * right-aligned Apply/Cancel row. Every list starts empty and the zoom slider starts with the
 * single value 0, so whatever knows the camera's values must fill the controls after construction.
 * Each control gets an object name equal to its member name, so it can be found by name. Apply
 * accepts and Cancel rejects, and neither one reads or writes a setting itself.
 */
#include "remote/ui/form_camera_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace remote {

namespace {

// Shared by all twelve lists. The 180 px minimum width keeps an empty list from shrinking before
// it is filled.
QComboBox* MakeList(QWidget* parent, const QString& name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setMinimumWidth(180);
  return box;
}

}  // namespace

TFormSettings::TFormSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSettings"));
  setWindowTitle(QStringLiteral("Настройки камеры"));
  // Leaves only the close button in the title bar, the same flags as dialog_parts::kDialogFlags.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  GroupBoxMain = new QGroupBox(QStringLiteral("Основные настройки:"), this);
  GroupBoxMain->setObjectName(QStringLiteral("GroupBoxMain"));
  ComboBoxFlash = MakeList(GroupBoxMain, QStringLiteral("ComboBoxFlash"));
  ComboBoxExpComp = MakeList(GroupBoxMain, QStringLiteral("ComboBoxExpComp"));
  ComboBoxFlashComp = MakeList(GroupBoxMain, QStringLiteral("ComboBoxFlashComp"));
  ComboBoxImageMode = MakeList(GroupBoxMain, QStringLiteral("ComboBoxImageMode"));
  auto* main = new QFormLayout(GroupBoxMain);
  main->addRow(QStringLiteral("Flash:"), ComboBoxFlash);
  main->addRow(QStringLiteral("Exposure Compensation:"), ComboBoxExpComp);
  main->addRow(QStringLiteral("Flash Compensation:"), ComboBoxFlashComp);
  main->addRow(QStringLiteral("Image mode:"), ComboBoxImageMode);

  GroupBoxExtra = new QGroupBox(QStringLiteral("Дополнительные настройки:"), this);
  GroupBoxExtra->setObjectName(QStringLiteral("GroupBoxExtra"));
  LabelZoom = new QLabel(QStringLiteral("Zoom:"), GroupBoxExtra);
  LabelZoom->setObjectName(QStringLiteral("LabelZoom"));
  TrackBarZoom = new QSlider(Qt::Horizontal, GroupBoxExtra);
  TrackBarZoom->setObjectName(QStringLiteral("TrackBarZoom"));
  // The range 0 to 0 leaves the slider unmovable until a real zoom range is set.
  TrackBarZoom->setRange(0, 0);
  // Starts at "0" to match the slider's only value. The 32 px minimum leaves room for wider
  // position numbers.
  LabelZoomPos = new QLabel(QStringLiteral("0"), GroupBoxExtra);
  LabelZoomPos->setObjectName(QStringLiteral("LabelZoomPos"));
  LabelZoomPos->setMinimumWidth(32);
  auto* zoom = new QHBoxLayout;
  zoom->addWidget(TrackBarZoom, 1);
  zoom->addWidget(LabelZoomPos);
  ComboBoxAFDistance = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxAFDistance"));
  ComboBoxAFFocusingPoint = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxAFFocusingPoint"));
  ComboBoxPhotoEffect = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxPhotoEffect"));
  ComboBoxContrast = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxContrast"));
  ComboBoxSizePic2 = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxSizePic2"));
  ComboBoxQualityPic2 = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxQualityPic2"));
  ComboBoxColorGain = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxColorGain"));
  ComboBoxSharpness = MakeList(GroupBoxExtra, QStringLiteral("ComboBoxSharpness"));
  // The ampersands make C and A keyboard mnemonics for the two check boxes.
  CheckBoxBeep = new QCheckBox(QStringLiteral("&Camera beep"), GroupBoxExtra);
  CheckBoxBeep->setObjectName(QStringLiteral("CheckBoxBeep"));
  CheckBoxAFLight = new QCheckBox(QStringLiteral("&AF assist lamp"), GroupBoxExtra);
  CheckBoxAFLight->setObjectName(QStringLiteral("CheckBoxAFLight"));
  auto* extra = new QFormLayout(GroupBoxExtra);
  // Passing the label widget rather than a string makes the named LabelZoom member the row's
  // label. The field is the slider-and-position row built above.
  extra->addRow(LabelZoom, zoom);
  extra->addRow(QStringLiteral("Range of search for AF:"), ComboBoxAFDistance);
  extra->addRow(QStringLiteral("AF Focusing Point:"), ComboBoxAFFocusingPoint);
  extra->addRow(QStringLiteral("Photo Effect:"), ComboBoxPhotoEffect);
  extra->addRow(QStringLiteral("Contrast:"), ComboBoxContrast);
  extra->addRow(QStringLiteral("Size pic 2 RAW:"), ComboBoxSizePic2);
  extra->addRow(QStringLiteral("Quality pic 2 RAW:"), ComboBoxQualityPic2);
  extra->addRow(QStringLiteral("Color Gain:"), ComboBoxColorGain);
  extra->addRow(QStringLiteral("Sharpness:"), ComboBoxSharpness);
  extra->addRow(CheckBoxBeep);
  extra->addRow(CheckBoxAFLight);

  ButtonApply = new QPushButton(QStringLiteral("Применить"), this);
  ButtonApply->setObjectName(QStringLiteral("ButtonApply"));
  // The default button, so Enter applies.
  ButtonApply->setDefault(true);
  ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  connect(ButtonApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonApply);
  buttons->addWidget(ButtonCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBoxMain);
  layout->addWidget(GroupBoxExtra);
  layout->addLayout(buttons);
}

}  // namespace remote
