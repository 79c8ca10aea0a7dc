// The outside editor choice window "Внешний редактор": the path of the
// program, typed or browsed for.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace idsnap {

class TFormSelExEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSelExEditor(QWidget* parent = nullptr);

  QLineEdit* EditPath = nullptr;
  QPushButton* ButtonBrowse = nullptr;
  QPushButton* ButtonSave = nullptr;    // "Сохранить": accepted
  QPushButton* ButtonCancel = nullptr;  // "Отмена"

  // The program chooser: any executable file; its choice goes into the box.
  void ButtonBrowseClick();
};

}  // namespace idsnap
