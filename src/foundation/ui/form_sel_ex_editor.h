// The outside editor choice window "Внешний редактор": the path of the
// program, typed or browsed for.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace idsnap {

// A chosen file that cannot be started as a program; %1 is its path.
inline const QString kMsgNotAProgram =
    QStringLiteral("Файл %1 нельзя запустить как программу. Выберите файл программы-редактора.");

class TFormSelExEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSelExEditor(QWidget* parent = nullptr);

  QLineEdit* EditPath = nullptr;
  QPushButton* ButtonBrowse = nullptr;
  QPushButton* ButtonSave = nullptr;    // "Сохранить": accepted
  QPushButton* ButtonCancel = nullptr;  // "Отмена"

  // The program chooser: an executable file goes into the box; any other
  // pick is refused with a message and the box stays as it was.
  void ButtonBrowseClick();
};

}  // namespace idsnap
