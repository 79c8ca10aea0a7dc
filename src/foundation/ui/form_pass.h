// The password window: sets the password when none is set (two fields) or
// changes it (old password, then the new one twice).
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace idsnap {

inline const QString kMsgPasswordsDiffer = QStringLiteral("Новый пароль не совпадает.");
inline const QString kMsgPasswordSet = QStringLiteral("Новый пароль успешно установлен.");

class TFormPass : public QDialog {
  Q_OBJECT
 public:
  // Reads whether a password is set to choose its form.
  explicit TFormPass(QWidget* parent = nullptr);

  QGroupBox* GroupBox = nullptr;
  QWidget* RowPass1 = nullptr;  // hidden while no password is set
  QLabel* LabelPass2 = nullptr;
  QLabel* LabelPass3 = nullptr;
  QLineEdit* EditPass1 = nullptr;
  QLineEdit* EditPass2 = nullptr;
  QLineEdit* EditPass3 = nullptr;
  QPushButton* ButtonOk = nullptr;
  QPushButton* ButtonCancel = nullptr;

 private:
  void UpdateOk();
  void OkClick();
};

}  // namespace idsnap
