/*
 * Builds a camera-choice dialog with a prompt, an empty camera list and an OK button that accepts;
 * filling the list and reading the choice are left to the caller.
 */
#include "remote/ui/form_select_camera.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace remote {

TFormSelectCamera::TFormSelectCamera(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSelectCamera"));
  setWindowTitle(QStringLiteral("Выбор камеры"));
  // CustomizeWindowHint clears the default title-bar buttons, so only the title and the close
  // button remain.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Label = new QLabel(QStringLiteral("Выберите камеру для подключения:"), this);
  Label->setObjectName(QStringLiteral("Label1"));
  ComboBoxCameras = new QComboBox(this);
  ComboBoxCameras->setObjectName(QStringLiteral("ComboBoxCameras"));
  ComboBoxCameras->setMinimumWidth(260);
  BitBtnOk = new QPushButton(QStringLiteral("OK"), this);
  BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
  // As the default button, OK is also pressed when the user hits Enter.
  BitBtnOk->setDefault(true);
  connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnOk);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(Label);
  layout->addWidget(ComboBoxCameras);
  layout->addSpacing(8);
  layout->addLayout(buttons);
}

}  // namespace remote
