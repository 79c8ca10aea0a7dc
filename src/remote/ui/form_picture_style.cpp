/*
 * Builds the picture style dialog from a style list, a group of four numeric style settings, and a
 * monochrome group, then an OK button that only accepts. The monochrome group is created hidden.
 * Its check box still sets which controls are enabled through CheckBoxMonochromeClick, which runs
 * once at the end of the constructor and again on each toggle. The dialog holds no values beyond
 * those of its controls.
 */
#include "remote/ui/form_picture_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace remote {

namespace {

// Every spin box starts at 0, which lies inside each range used here (-4 to 4 and 0 to 7).
QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(0);
  return spin;
}

}  // namespace

TFormPictureStyle::TFormPictureStyle(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormPictureStyle"));
  setWindowTitle(QStringLiteral("Стиль фото"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  ComboBoxPictureStyle = new QComboBox(this);
  ComboBoxPictureStyle->setObjectName(QStringLiteral("ComboBoxPictureStyle"));
  // The list order sets the indices: Standard is 0, Monochrome is 5 and Auto is 12.
  ComboBoxPictureStyle->addItems({QStringLiteral("Standard"), QStringLiteral("Portrait"), QStringLiteral("Landscape"),
                                  QStringLiteral("Neutral"), QStringLiteral("Faithful"), QStringLiteral("Monochrome"),
                                  QStringLiteral("User1"), QStringLiteral("User2"), QStringLiteral("User3"),
                                  QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3"),
                                  QStringLiteral("Auto")});
  auto* styleRow = new QFormLayout;
  styleRow->addRow(QStringLiteral("Выбрать стиль:"), ComboBoxPictureStyle);

  GroupBoxStyle = new QGroupBox(QStringLiteral("Настройки стиля:"), this);
  GroupBoxStyle->setObjectName(QStringLiteral("GroupBoxStyle"));
  SpinEditContrast = MakeSpin(GroupBoxStyle, QStringLiteral("SpinEditContrast"), -4, 4);
  // Sharpness alone has no negative values: 0 to 7, against -4 to 4 for the other three.
  SpinEditSharpness = MakeSpin(GroupBoxStyle, QStringLiteral("SpinEditSharpness"), 0, 7);
  SpinEditSaturation = MakeSpin(GroupBoxStyle, QStringLiteral("SpinEditSaturation"), -4, 4);
  SpinEditColorTone = MakeSpin(GroupBoxStyle, QStringLiteral("SpinEditColorTone"), -4, 4);
  auto* settings = new QFormLayout(GroupBoxStyle);
  settings->addRow(QStringLiteral("Контрастность:"), SpinEditContrast);
  settings->addRow(QStringLiteral("Резкость:"), SpinEditSharpness);
  settings->addRow(QStringLiteral("Насыщенность:"), SpinEditSaturation);
  settings->addRow(QStringLiteral("Цветовой тон:"), SpinEditColorTone);

  GroupBoxMonochrome = new QGroupBox(this);
  GroupBoxMonochrome->setObjectName(QStringLiteral("GroupBoxMonochrome"));
  CheckBoxMonochrome = new QCheckBox(QStringLiteral("Enable monochrome"), GroupBoxMonochrome);
  CheckBoxMonochrome->setObjectName(QStringLiteral("CheckBoxMonochrome"));
  ComboBoxMonochromeFilter = new QComboBox(GroupBoxMonochrome);
  ComboBoxMonochromeFilter->setObjectName(QStringLiteral("ComboBoxMonochromeFilter"));
  // The filter and tone lists both start at None, index 0.
  ComboBoxMonochromeFilter->addItems({QStringLiteral("None"), QStringLiteral("Yellow"), QStringLiteral("Orange"),
                                      QStringLiteral("Red"), QStringLiteral("Green")});
  ComboBoxMonochromeTone = new QComboBox(GroupBoxMonochrome);
  ComboBoxMonochromeTone->setObjectName(QStringLiteral("ComboBoxMonochromeTone"));
  ComboBoxMonochromeTone->addItems({QStringLiteral("None"), QStringLiteral("Sepia"), QStringLiteral("Blue"),
                                    QStringLiteral("Violet"), QStringLiteral("Green")});
  auto* mono = new QFormLayout(GroupBoxMonochrome);
  mono->addRow(CheckBoxMonochrome);
  mono->addRow(QStringLiteral("Monochrome filter:"), ComboBoxMonochromeFilter);
  mono->addRow(QStringLiteral("Monochrome tone:"), ComboBoxMonochromeTone);
  // Hidden at construction, so setVisible(true) is needed before the monochrome controls can be
  // reached.
  GroupBoxMonochrome->setVisible(false);
  // toggled fires on every change of state, including setChecked from code, not only on clicks.
  connect(CheckBoxMonochrome, &QCheckBox::toggled, this, [this] { CheckBoxMonochromeClick(); });

  ButtonOk = new QPushButton(QStringLiteral("OK"), this);
  ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
  ButtonOk->setDefault(true);
  connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonOk);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(styleRow);
  layout->addWidget(GroupBoxStyle);
  layout->addWidget(GroupBoxMonochrome);
  layout->addLayout(buttons);
  // Run once so the enabled states match the unchecked box from the start: the filter and tone
  // lists are disabled, and saturation and colour tone are enabled.
  CheckBoxMonochromeClick();
}

// Monochrome and the colour settings exclude each other. Checked enables filter and tone and
// disables saturation and colour tone, and unchecked reverses all four. Contrast and sharpness are
// left as they are.
void TFormPictureStyle::CheckBoxMonochromeClick() {
  const bool monochrome = CheckBoxMonochrome->isChecked();
  ComboBoxMonochromeFilter->setEnabled(monochrome);
  ComboBoxMonochromeTone->setEnabled(monochrome);
  SpinEditSaturation->setEnabled(!monochrome);
  SpinEditColorTone->setEnabled(!monochrome);
}

}  // namespace remote
