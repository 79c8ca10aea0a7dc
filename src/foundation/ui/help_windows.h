// The static help windows of the markup page: "Подробнее..." about the
// automatically extended background and "Проверка правильности разметки"
// with the rules of a good markup. Each shows a text, a picture from the
// program folder's "Res/Samples/" (left out when the file is missing) and
// one button that closes it.
#pragma once

#include <QList>
#include <QString>

#include "foundation/prompts.h"
#include "foundation/ui/small_dialogs.h"

class QLabel;
class QPushButton;

namespace idsnap {

// Shows the window modally through the Prompts seam.
void ShowHelpWindow(HelpWindow window);

// Paths::ProgramDir() + "Res/Samples/" + "InfoLayout.jpg" or "Instruction.jpg".
QString HelpPicturePath(HelpWindow window);

class TFormInfoLayout : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormInfoLayout(QWidget* parent = nullptr);

  QLabel* LabelTitle;
  QLabel* ImageExample;  // hidden when the picture is missing
  QLabel* LabelText;
  QPushButton* ButtonClose;
};

class TFormInstruction : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormInstruction(QWidget* parent = nullptr);

  QLabel* LabelTitle;
  QList<QLabel*> LabelRules;  // the six numbered rules, in order
  QLabel* ImageExample;       // hidden when the picture is missing
  QPushButton* ButtonOk;
};

}  // namespace idsnap
