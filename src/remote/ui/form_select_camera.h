// The choice of camera when more than one is connected.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace remote {

class TFormSelectCamera : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSelectCamera(QWidget* parent = nullptr);

  QLabel* Label;
  QComboBox* ComboBoxCameras;  // filled by whoever shows the form
  QPushButton* BitBtnOk;       // accepts
};

}  // namespace remote
