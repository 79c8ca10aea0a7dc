#include "remote/ui/form_select_camera.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "remote/ui/dialog_parts.h"

namespace remote {

TFormSelectCamera::TFormSelectCamera(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSelectCamera"));
  setWindowTitle(QStringLiteral("Выбор камеры"));
  setWindowFlags(dialog_parts::kDialogFlags);
  Label = new QLabel(QStringLiteral("Выберите камеру для подключения:"), this);
  Label->setObjectName(QStringLiteral("Label1"));
  ComboBoxCameras = new QComboBox(this);
  ComboBoxCameras->setObjectName(QStringLiteral("ComboBoxCameras"));
  ComboBoxCameras->setMinimumWidth(260);
  BitBtnOk = dialog_parts::CloseButton(this, QStringLiteral("BitBtnOk"), QStringLiteral("OK"), true, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(Label);
  layout->addWidget(ComboBoxCameras);
  layout->addSpacing(8);
  layout->addLayout(dialog_parts::ButtonRow({BitBtnOk}));
}

}  // namespace remote
