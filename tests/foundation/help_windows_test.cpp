/*
 * Checks the help windows: their texts and single button, the picture each may take from the
 * samples folder, and how a request to show one travels. LabelTexts collects the non-empty label
 * texts, so failures print what a window holds. HelpPictures runs in a temporary directory, where
 * the picture is first missing, then broken, then copied from the built program folder. A
 * ScopedPrompts only records which windows were asked for. The real Prompts shows them modally, so
 * its test closes each window with a polling timer.
 */
#include "foundation/ui/help_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "fakes.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The built program's folder comes from a compile-time definition. The copy step below takes the
// real help pictures from there.
const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");

// The visible texts of the window's labels, in creation order.
QStringList LabelTexts(const QWidget& form) {
  QStringList texts;
  for (const QLabel* label : form.findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts.append(label->text());
  return texts;
}

TEST(HelpWindows, InfoLayoutShowsItsTextsAndClosesOnItsButton) {
  TFormInfoLayout form;
  EXPECT_EQ(form.windowTitle(), "Подробнее...");
  const QStringList texts = LabelTexts(form);
  EXPECT_TRUE(texts.contains("Автоматическое расширение фотографии")) << texts.join('|').toStdString();
  EXPECT_TRUE(form.LabelText->text().contains("расширен автоматически"));
  EXPECT_TRUE(form.LabelText->text().contains("заменить фотографию"));
  EXPECT_EQ(form.ButtonClose->text(), "Закрыть");
  // Exactly one button, which closes the window with Cancel.
  EXPECT_EQ(form.findChildren<QPushButton*>().size(), 1);

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kHangMs));
  QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), static_cast<int>(MsgResult::Cancel));
}

TEST(HelpWindows, InstructionShowsSixNumberedRulesAndACyrillicOk) {
  TFormInstruction form;
  EXPECT_EQ(form.windowTitle(), "Проверка правильности разметки");
  const QStringList texts = LabelTexts(form);
  EXPECT_TRUE(texts.contains("Рекомендации по правильной разметке фото.")) << texts.join('|').toStdString();
  // Six rules, each paired with a number label named LabelNumberN whose text is N followed by a
  // point.
  ASSERT_EQ(form.LabelRules.size(), 6);
  for (int i = 0; i < 6; ++i) {
    const QString number = QString::number(i + 1);
    auto* numberLabel = form.findChild<QLabel*>("LabelNumber" + number);
    ASSERT_NE(numberLabel, nullptr) << i;
    EXPECT_EQ(numberLabel->text(), number + ".");
    EXPECT_EQ(form.LabelRules[i]->objectName(), "LabelRule" + number);
  }
  // A word of each rule, in the order the rules are given.
  const char* keys[] = {"Глаза", "шеи", "Рамка", "макушки", "1–3 мм", "детских"};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(form.LabelRules[i]->text().contains(QString::fromUtf8(keys[i]))) << i;
  EXPECT_EQ(form.ButtonOk->text(), QString::fromUtf8("\xD0\x9E\xD0\x9A")) << "Cyrillic О and К, not Latin";
  EXPECT_EQ(form.findChildren<QPushButton*>().size(), 1);

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kHangMs));
  QTest::keyClick(&form, Qt::Key_Return);  // the default button
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), static_cast<int>(MsgResult::OK));
}

// The home advice: three headed sections in order, the focal length named,
// and one "OK" that closes it.
TEST(HelpWindows, HomeInstructionShowsItsThreeSections) {
  TFormHomeInstruction form;
  EXPECT_FALSE(form.windowTitle().isEmpty());
  ASSERT_EQ(form.LabelHeadings.size(), 3);
  EXPECT_EQ(form.LabelHeadings[0]->text(), "Освещение");
  EXPECT_EQ(form.LabelHeadings[1]->text(), "Фон");
  EXPECT_EQ(form.LabelHeadings[2]->text(), "Качество снимка");
  EXPECT_TRUE(form.LabelTexts[1]->text().contains("белым"));
  EXPECT_TRUE(form.LabelTexts[2]->text().contains("от 50 до 100 мм"));
  EXPECT_EQ(form.ButtonOk->text(), "OK");
  EXPECT_EQ(form.findChildren<QPushButton*>().size(), 1);
  // The home advice has no picture path, so it never looks for a picture.
  EXPECT_TRUE(HelpPicturePath(HelpWindow::HomeInstruction).isEmpty());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kHangMs));
  form.ButtonOk->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), static_cast<int>(MsgResult::OK));
}

// Only the two windows that have pictures are built here. Any other value gets the instruction
// window.
std::unique_ptr<QWidget> MakeForm(HelpWindow window) {
  if (window == HelpWindow::InfoLayout) return std::make_unique<TFormInfoLayout>();
  return std::make_unique<TFormInstruction>();
}

class HelpPictures : public test::TempDirTest {};

TEST_F(HelpPictures, ShownWhenThereAndLeftOutWhenMissingOrBroken) {
  for (HelpWindow window : {HelpWindow::InfoLayout, HelpWindow::Instruction}) {
    SCOPED_TRACE(static_cast<int>(window));
    const QString path = HelpPicturePath(window);
    EXPECT_TRUE(path.startsWith(Paths::ProgramDir() + "Res/Samples/")) << path.toStdString();
    // Shown and painted, so a window without its picture is laid out too.
    auto pictureShown = [window] {
      const std::unique_ptr<QWidget> form = MakeForm(window);
      form->show();
      form->grab();
      const auto* picture = form->findChild<QLabel*>("ImageExample");
      // Reports the pixmap size only when the label exists, is visible and holds a picture.
      // Otherwise it returns an invalid QSize, which the checks read as not shown.
      return picture && picture->isVisible() && !picture->pixmap().isNull() ? picture->pixmap().size() : QSize();
    };

    EXPECT_EQ(pictureShown(), QSize()) << "missing";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    {
      QFile broken(path);
      ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
      // A few bytes that do not make a picture, at the path the window reads.
      broken.write("\xFF\xD8 not a picture");
    }
    EXPECT_EQ(pictureShown(), QSize()) << "broken";

    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(kBuiltProgramDir + "Res/Samples/" + QFileInfo(path).fileName(), path))
        << "the build makes the picture";
    // The real picture is shown at its own size.
    EXPECT_EQ(pictureShown(), QImage(path).size()) << "made for the window, so shown unscaled";
  }
}

TEST(HelpWindows, RoutineAsksThePrompts) {
  // Recording prompts take the requests, so no window opens and their order is kept.
  test::ScopedPrompts prompts;
  ShowHelpWindow(HelpWindow::Instruction);
  ShowHelpWindow(HelpWindow::InfoLayout);
  EXPECT_EQ(prompts.helpWindows, (std::vector<HelpWindow>{HelpWindow::Instruction, HelpWindow::InfoLayout}));
  EXPECT_EQ(prompts.CallCount(), 2);
}

// The production seam shows the asked window modally: the first visible help
// window is noted and closed with its button.
TEST_F(HelpPictures, ProductionSeamShowsTheAskedWindow) {
  const std::pair<HelpWindow, const char*> cases[] = {{HelpWindow::InfoLayout, "FormInfoLayout"},
                                                      {HelpWindow::Instruction, "FormInstruction"},
                                                      {HelpWindow::HomeInstruction, "FormHomeInstruction"}};
  for (const auto& [window, name] : cases) {
    QString shown;
    // Polls every 10 ms from inside the modal loop that ShowHelp runs. Once a visible modal form
    // turns up, it is named, the timer stops, and the form is closed with its only button or with
    // Cancel, which lets ShowHelp return.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<ModalForm*>(w);
        if (!form || !form->isVisible()) continue;
        shown = form->objectName();
        timer.stop();
        const QList<QPushButton*> buttons = form->findChildren<QPushButton*>();
        if (buttons.size() == 1)
          buttons.front()->click();
        else
          form->Close(MsgResult::Cancel);
        return;
      }
    });
    timer.start();
    Prompts::Current().ShowHelp(window);
    EXPECT_EQ(shown, name);
  }
}

}  // namespace
}  // namespace idsnap
