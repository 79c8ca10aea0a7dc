// "Подключение...": the web camera window's device dialog, the device and one
// of its video formats. The camera window fills both lists and connects.
#pragma once

#include "foundation/ui/small_dialogs.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace idsnap {

inline const QString kWebConnectCaption = QStringLiteral("Подключение...");

class TFormWebConnect : public ModalForm {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 428;
  static constexpr int kClientHeight = 138;

  explicit TFormWebConnect(QWidget* parent = nullptr);

  // "Подключиться" only with entries and a selection in both lists.
  void UpdateButtons();

  QLabel* labelDevice_;
  QComboBox* ComboBoxDevice;
  QLabel* labelFormats_;
  QComboBox* ComboBoxFormats;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;

 signals:
  // Another device was chosen: its formats are wanted.
  void DeviceChanged();
  // "Подключиться", before the dialog closes with OK.
  void ConnectPressed();
};

}  // namespace idsnap
