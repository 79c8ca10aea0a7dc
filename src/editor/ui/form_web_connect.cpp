/*
 * Builds the web camera's device dialog: a device list and a video-format list, each with its
 * label, above "Подключиться" and a cancel button. The camera window fills both public lists;
 * choosing another device emits DeviceChanged so that the format list can be refilled for it.
 * "Подключиться" emits ConnectPressed while the dialog is still open and only then closes it with
 * OK, so listeners can still read both choices. Cancel closes with Cancel and emits nothing. Any
 * change of either list's current index reruns UpdateButtons, and that includes the changes made
 * when a list is filled or cleared.
 */
#include "editor/ui/form_web_connect.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/user_texts.h"

namespace idsnap {

TFormWebConnect::TFormWebConnect(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormWebConnect"));
  setWindowTitle(kWebConnectCaption);
  setFixedSize(kClientWidth, kClientHeight);

  labelDevice_ = new QLabel(QStringLiteral("Устройство:"), this);
  labelDevice_->setObjectName(QStringLiteral("LabelDevice"));
  ComboBoxDevice = new QComboBox(this);
  ComboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
  labelFormats_ = new QLabel(QStringLiteral("Формат видео:"), this);
  labelFormats_->setObjectName(QStringLiteral("LabelFormats"));
  ComboBoxFormats = new QComboBox(this);
  ComboBoxFormats->setObjectName(QStringLiteral("ComboBoxFormats"));
  labelDevice_->setBuddy(ComboBoxDevice);
  labelFormats_->setBuddy(ComboBoxFormats);
  ButtonSave = new QPushButton(QStringLiteral("Подключиться"), this);
  ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  // As the default button it is the one that Enter presses, but only while UpdateButtons has it
  // enabled.
  ButtonSave->setDefault(true);
  ButtonCancel = new QPushButton(texts::ButtonCancel, this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));

  auto* fields = new QGridLayout;
  fields->addWidget(labelDevice_, 0, 0);
  fields->addWidget(ComboBoxDevice, 0, 1);
  fields->addWidget(labelFormats_, 1, 0);
  fields->addWidget(ComboBoxFormats, 1, 1);
  fields->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // DeviceChanged is emitted first, so a handler that refills the format list does so before
  // UpdateButtons looks at that list's count and selection.
  connect(ComboBoxDevice, &QComboBox::currentIndexChanged, this, [this] {
    emit DeviceChanged();
    UpdateButtons();
  });
  connect(ComboBoxFormats, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
  // ConnectPressed comes before Close, so its receivers read ComboBoxDevice and ComboBoxFormats
  // while the dialog still shows the user's choice.
  connect(ButtonSave, &QPushButton::clicked, this, [this] {
    emit ConnectPressed();
    Close(MsgResult::OK);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
  // Both lists start empty, so the connect button starts disabled.
  UpdateButtons();
}

void TFormWebConnect::UpdateButtons() {
  // A list can hold entries and still have no selection (index -1), so both the count and the
  // index are checked. A device with no formats keeps the button off.
  ButtonSave->setEnabled(ComboBoxDevice->count() > 0 && ComboBoxDevice->currentIndex() >= 0 &&
                         ComboBoxFormats->count() > 0 && ComboBoxFormats->currentIndex() >= 0);
}

}  // namespace idsnap
