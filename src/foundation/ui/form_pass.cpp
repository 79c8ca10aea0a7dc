/*
 * Builds the password dialog: three masked fields in a group box, with OK and Cancel. The
 * constructor asks IsPasswordSet once; without a password it hides the old-password row, rewords
 * the labels and then fixes the window to its size hint. Each text change calls UpdateOk, which
 * enables OK only when every shown field is filled. OkClick compares the two new entries, passes
 * old and new to ChangePassword, shows a message for each outcome and accepts only on success.
 */
#include "foundation/ui/form_pass.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/pass_lock.h"
#include "foundation/prompts.h"
#include "foundation/ui/small_dialogs.h"

namespace idsnap {

namespace {

QLineEdit* PasswordEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  SetPasswordMask(edit);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMinimumWidth(180);
  return edit;
}

// One labelled line without margins; the label's fixed width of 140 lines the three fields up
// under each other.
QWidget* Row(QLabel* label, QLineEdit* edit, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  label->setMinimumWidth(140);
  layout->addWidget(label);
  layout->addWidget(edit, 1);
  return row;
}

}  // namespace

TFormPass::TFormPass(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormPass"));
  setWindowTitle(QStringLiteral("Изменение пароля"));
  auto* main = new QVBoxLayout(this);
  GroupBox = new QGroupBox(QStringLiteral("Заполните поля:"), this);
  auto* fields = new QVBoxLayout(GroupBox);
  EditPass1 = PasswordEdit("EditPass1", GroupBox);
  EditPass2 = PasswordEdit("EditPass2", GroupBox);
  EditPass3 = PasswordEdit("EditPass3", GroupBox);
  LabelPass2 = new QLabel(QStringLiteral("Новый пароль:"), GroupBox);
  LabelPass3 = new QLabel(QStringLiteral("Новый пароль еще раз:"), GroupBox);
  RowPass1 = Row(new QLabel(QStringLiteral("Старый пароль:"), GroupBox), EditPass1, GroupBox);
  fields->addWidget(RowPass1);
  fields->addWidget(Row(LabelPass2, EditPass2, GroupBox));
  fields->addWidget(Row(LabelPass3, EditPass3, GroupBox));
  main->addWidget(GroupBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonOk = new QPushButton(QStringLiteral("OK"), this);
  ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
  ButtonOk->setDefault(true);
  // Starts disabled because all fields are empty and no textChanged has fired yet.
  ButtonOk->setEnabled(false);
  ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addWidget(ButtonOk);
  buttons->addWidget(ButtonCancel);
  main->addLayout(buttons);

  if (!IsPasswordSet()) {
    // Nothing to confirm: the old row goes and the window is shorter by it.
    RowPass1->hide();
    LabelPass2->setText(QStringLiteral("Пароль:"));
    LabelPass3->setText(QStringLiteral("Пароль еще раз:"));
  }
  // Taken after the old row is hidden, so that row adds no height; the window cannot be resized
  // afterwards.
  setFixedSize(sizeHint());

  for (QLineEdit* edit : {EditPass1, EditPass2, EditPass3})
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(ButtonOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormPass::UpdateOk() {
  // A hidden old row counts as filled, so without a password only the two new fields decide.
  // Example: old row shown, old field empty, both new fields filled, and OK stays disabled.
  const bool oldFilled = RowPass1->isHidden() || !EditPass1->text().isEmpty();
  ButtonOk->setEnabled(oldFilled && !EditPass2->text().isEmpty() && !EditPass3->text().isEmpty());
}

void TFormPass::OkClick() {
  Prompts& prompts = Prompts::Current();
  if (EditPass2->text() != EditPass3->text()) {
    prompts.ShowMessageBox(kMsgPasswordsDiffer, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  // With the old row hidden, EditPass1 is never typed into and its empty text goes to
  // ChangePassword. A false answer is reported as a wrong password and the window stays open.
  if (!ChangePassword(EditPass1->text(), EditPass2->text())) {
    prompts.ShowMessageBox(kMsgWrongPassword, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  prompts.ShowMessageBox(kMsgPasswordSet, {MsgButtons::OK, MsgIcon::Information});
  accept();
}

}  // namespace idsnap
