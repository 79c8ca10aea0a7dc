/*
 * Tests the TFormPass password dialog and the prompt helpers. With no stored password the form
 * hides the old-password row and asks for the new one twice. OK is enabled once the required
 * fields are filled. A mismatch or a wrong old password shows a message and keeps the form open.
 * Success stores the hash, shows a confirmation and accepts the dialog. ShowPassword asks only
 * when a password is set and keeps prompting until the right answer or a cancel. AllowPassFunction
 * decides per function from a stored string. ScopedPrompts records messages and supplies scripted
 * answers.
 */
#include "foundation/ui/form_pass.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fakes.h"
#include "foundation/pass_lock.h"
#include "test_support.h"

namespace idsnap {
namespace {

using FormPassTest = test::TempDirTest;

// Cyrillic has no key codes for QTest, so the text is set as a paste would.
void Type(QLineEdit* edit, const QString& text) {
  // Selecting everything first makes the insert replace the whole field.
  edit->selectAll();
  edit->insert(text);
}

TEST_F(FormPassTest, CreatingAPasswordShowsTwoFields) {
  test::ScopedPrompts prompts;
  TFormPass form;
  form.show();
  EXPECT_EQ(form.windowTitle(), "Изменение пароля");
  EXPECT_TRUE(form.RowPass1->isHidden());
  EXPECT_EQ(form.LabelPass2->text(), "Пароль:");
  EXPECT_EQ(form.LabelPass3->text(), "Пароль еще раз:");
  EXPECT_EQ(form.EditPass2->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(form.ButtonOk->isEnabled());
  for (QLineEdit* edit : {form.EditPass1, form.EditPass2, form.EditPass3}) {
    edit->setText("abc");
    // Every field shows one bullet per character.
    EXPECT_EQ(edit->displayText(), QString(3, QChar(0x2022))) << edit->objectName().toStdString();
    edit->clear();
  }
  EXPECT_FALSE(form.ButtonOk->isEnabled());
  Type(form.EditPass2, "пароль");
  EXPECT_FALSE(form.ButtonOk->isEnabled());
  // OK only needs both fields filled. Whether they match is checked on the click.
  Type(form.EditPass3, "парол");
  ASSERT_TRUE(form.ButtonOk->isEnabled());

  form.ButtonOk->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgPasswordsDiffer);
  EXPECT_TRUE(form.isVisible());
  // Nothing is stored after a mismatch.
  EXPECT_FALSE(IsPasswordSet());

  Type(form.EditPass3, "пароль");
  form.ButtonOk->click();
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[1].text, kMsgPasswordSet);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(IsPasswordSet());
  EXPECT_TRUE(PasswordMatches("пароль"));
}

TEST_F(FormPassTest, ChangingNeedsTheOldPassword) {
  // An empty old password sets the first one.
  ASSERT_TRUE(ChangePassword("", "old"));
  // Kept to show that a failed change leaves the stored hash untouched.
  const QString stored = LoadPasswordHash();
  test::ScopedPrompts prompts;
  TFormPass form;
  form.show();
  EXPECT_FALSE(form.RowPass1->isHidden());
  EXPECT_EQ(form.LabelPass2->text(), "Новый пароль:");
  Type(form.EditPass2, "new");
  Type(form.EditPass3, "new");
  EXPECT_FALSE(form.ButtonOk->isEnabled());  // the old one is still empty
  Type(form.EditPass1, "wrong");
  ASSERT_TRUE(form.ButtonOk->isEnabled());
  form.ButtonOk->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgWrongPassword);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(LoadPasswordHash(), stored);

  Type(form.EditPass1, "old");
  form.ButtonOk->click();
  EXPECT_EQ(prompts.messages.back().text, kMsgPasswordSet);
  EXPECT_TRUE(PasswordMatches("new"));
  EXPECT_FALSE(PasswordMatches("old"));
}

TEST_F(FormPassTest, ShowPasswordAsksOnlyWhenOneIsSet) {
  test::ScopedPrompts prompts;
  // With no password set, access is granted without any prompt.
  EXPECT_TRUE(ShowPassword());
  EXPECT_EQ(prompts.CallCount(), 0);

  ASSERT_TRUE(ChangePassword("", "secret"));
  // A wrong answer shows the message and the prompt stays for the next one.
  prompts.editAnswers = {QString("wrong"), QString("secret")};
  EXPECT_TRUE(ShowPassword());
  ASSERT_EQ(prompts.edits.size(), 1u);
  EXPECT_EQ(prompts.edits[0].title, "Запрос пароля");
  EXPECT_EQ(prompts.edits[0].message, "Данная функция закрыта паролем. Введите пароль:");
  EXPECT_TRUE(prompts.edits[0].isPassword);
  EXPECT_TRUE(prompts.edits[0].text.isEmpty());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Введенный пароль неверен.");
  EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Information);

  // Wrong, then cancelled: refused.
  prompts.editAnswers = {QString("wrong"), std::nullopt};
  EXPECT_FALSE(ShowPassword());

  // An open function runs without asking.
  StorePassFunctions("E0000000");
  const size_t asked = prompts.edits.size();
  // With this stored string, function 2 runs without a prompt, while function 1 asks once and is
  // refused here.
  EXPECT_TRUE(AllowPassFunction(2));
  EXPECT_EQ(prompts.edits.size(), asked);
  EXPECT_FALSE(AllowPassFunction(1));
  EXPECT_EQ(prompts.edits.size(), asked + 1);
}

}  // namespace
}  // namespace idsnap
