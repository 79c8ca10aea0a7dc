// The static help windows: on the markup page "Подробнее..." about the
// automatically extended background and "Проверка правильности разметки"
// with the rules of a good markup, each with a picture from the program
// folder's "Res/Samples/" (left out when the file is missing); from the
// toolbar the advice on taking document photos at home. Each has one button
// that closes it.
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

// Paths::ProgramDir() + "Res/Samples/" + "InfoLayout.jpg" or "Instruction.jpg";
// empty for the home advice, which has none.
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

// "Освещение", "Фон" and "Качество снимка", each a heading over its advice.
class TFormHomeInstruction : public ModalForm {
  Q_OBJECT
 public:
  explicit TFormHomeInstruction(QWidget* parent = nullptr);

  QLabel* LabelTitle;
  QList<QLabel*> LabelHeadings;  // the three sections, in order
  QList<QLabel*> LabelTexts;
  QPushButton* ButtonOk;
};

}  // namespace idsnap
