/*
 * Tests the program's small modal windows and the helpers that show them: yes/no answers
 * remembered in an INI file, the progress window that runs a job, the confirm, yes/no, final-save,
 * edit, preset-name and full-screen windows, and the outside editor chooser. Most tests swap the
 * windows for ScopedPrompts, which records each request and returns queued answers, and
 * ScopedDesktop, which records open and show-in-folder requests. The other tests build a form
 * directly and click its buttons. ModalsIniTest plants and reads the INI bytes itself, so each
 * case starts from a known file and can prove that nothing was rewritten.
 */
#include "foundation/ui/small_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "fakes.h"
#include "foundation/paths.h"
#include "foundation/ui/form_sel_ex_editor.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/user_texts.h"
#include "log_lines.h"
#include "short_writes.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::ScopedDesktop;
using test::ScopedPrompts;

// Qt Test is not linked into the suites: a key press as it would send it.
void KeyClick(QWidget* widget, Qt::Key key) {
  // Only a press is sent, with no release; sendEvent delivers it synchronously, so the caller can
  // check the result on the next line.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// The two bytes FF FE are the UTF-16 little-endian byte order mark; after them come the in-memory
// bytes of the code units, two per unit.
QByteArray Utf16WithMark(const QString& text) {
  return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Gives the tests raw byte access to the file at ModalsIniPath, so a case can plant exact bytes
// and compare them afterwards.
class ModalsIniTest : public test::TempDirTest {
 protected:
  void WriteIni(const QByteArray& bytes) {
    // The parent folder is created first because opening for writing fails when it is missing; an
    // ASSERT here returns only from this helper.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ModalsIniPath()).path()));
    QFile file(ModalsIniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray ReadIni() {
    QFile file(ModalsIniPath());
    // "<missing>" lets comparisons tell a file that was never created from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
};

// The cases show that ResetSheet reads key Id2 and that the key must match whole: Id1 and Id22 do
// not answer it.
TEST_F(ModalsIniTest, StoredAnswersAnswerWithoutAWindow) {
  EXPECT_TRUE(ModalsIniPath().endsWith("/Orvel Software/Idsnap/Modals.ini"));
  struct Case {
    const char* name;
    QByteArray ini;
    MsgResult result;  // Cancel: the window was asked (and closed)
  };
  // Only the values 1 (Yes) and 2 (No) answer. Section and key names match regardless of case,
  // blanks around "=" are ignored, and a key under a later section does not count.
  const Case cases[] = {
      {"1 is Yes", "[Dialogs]\r\nId2=1\r\n", MsgResult::Yes},
      {"2 is No", "[Dialogs]\r\nId2=2\r\n", MsgResult::No},
      {"case and blanks as the system reads them", "[dialogs]\nID2 = 1\n", MsgResult::Yes},
      {"another value asks", "[Dialogs]\r\nId2=3\r\n", MsgResult::Cancel},
      {"another question's key asks", "[Dialogs]\r\nId1=1\r\nId22=1\r\n", MsgResult::Cancel},
      {"another section asks", "[Other]\r\nId2=1\r\n", MsgResult::Cancel},
      {"a later section does not leak", "[Dialogs]\r\n[Other]\r\nId2=1\r\n", MsgResult::Cancel},
      {"UTF-16 file", Utf16WithMark("[Dialogs]\r\nId2=2\r\n"), MsgResult::No},
      {"garbage asks", QByteArray("\x00\x01\x02[Dial", 8), MsgResult::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.ini);
    ScopedPrompts prompts;
    EXPECT_EQ(AskYesNo(texts::AskResetSheet, ModalQuestion::ResetSheet), c.result);
    // The fake records a question only when no stored answer applied, so a Cancel case shows
    // exactly one window and a stored answer shows none.
    EXPECT_EQ(prompts.yesNoQuestions.size(), c.result == MsgResult::Cancel ? 1u : 0u);
    // Comparing whole bytes also covers the UTF-16 and garbage files, which must come back
    // unchanged.
    EXPECT_EQ(ReadIni(), c.ini) << "reading never writes";
  }
}

TEST_F(ModalsIniTest, OnlyATickedYesIsRemembered) {
  ScopedPrompts prompts;
  // Each queued pair is an answer plus the state of the remember box, taken one per shown
  // question: No ticked is not stored, Yes unticked is not stored, and Yes ticked is stored for
  // question 4.
  prompts.yesNoAnswers = {{MsgResult::No, true}, {MsgResult::Yes, false}, {MsgResult::Yes, true}};
  EXPECT_EQ(AskYesNo(texts::AskAutoPlaceBlocks, 4), MsgResult::No);
  EXPECT_EQ(ReadIni(), "<missing>") << "No is never remembered";
  EXPECT_EQ(AskYesNo(texts::AskAutoPlaceBlocks, 4), MsgResult::Yes);
  EXPECT_EQ(ReadIni(), "<missing>") << "not ticked";
  EXPECT_EQ(AskYesNo(texts::AskAutoPlaceBlocks, 4), MsgResult::Yes);
  EXPECT_EQ(AskYesNo(texts::AskAutoPlaceBlocks, 4), MsgResult::Yes);
  EXPECT_EQ(prompts.yesNoQuestions.size(), 3u) << "the fourth call was answered from the file";
  EXPECT_EQ(prompts.yesNoQuestions[0], texts::AskAutoPlaceBlocks);
  // RememberedAnswer exposes the same lookup; a question with no entry gives None.
  EXPECT_EQ(RememberedAnswer(4), MsgResult::Yes);
  EXPECT_EQ(RememberedAnswer(3), MsgResult::None);
}

TEST_F(ModalsIniTest, RememberingKeepsTheRestOfTheFile) {
  WriteIni("; user notes\r\n[Dialogs]\r\nId1=2\r\n\r\n[Window]\r\nLeft=10\r\n");
  ScopedPrompts prompts;
  prompts.yesNoAnswers = {{MsgResult::Yes, true}, {MsgResult::Yes, true}};
  AskYesNo(texts::AskDisableTemplate, 3);
  // The new Id3=1 goes at the end of the Dialogs section, before its blank line, and the notes and
  // the other section keep their bytes.
  EXPECT_EQ(ReadIni(), "; user notes\r\n[Dialogs]\r\nId1=2\r\nId3=1\r\n\r\n[Window]\r\nLeft=10\r\n");

  // The second queued ticked Yes is spent on this file of 300 KB of 'x'; the file keeps its size,
  // so the answer is not merged into it.
  WriteIni(QByteArray(300 * 1024, 'x'));
  AskYesNo(texts::AskDisableTemplate, 3);
  EXPECT_EQ(ReadIni().size(), 300 * 1024) << "a file that is not ours is left alone";
}

// A ticked Yes that a disk with no byte free or a read-only one does not
// take: the answer holds now, the file stays as it was, the question comes
// again next time, and the program's log says which answer was lost and why.
TEST_F(ModalsIniTest, AnAnswerTheDiskDoesNotTakeIsLogged) {
  for (const auto& [how, kind] : test::kDiskRefusals) {
    SCOPED_TRACE(test::Describe(how));
    const QString root = TempPath(QString::fromStdString("disk-" + std::to_string(int(how))));
    // Each refusal kind gets its own small filesystem under a fresh root; the test skips when one
    // cannot be mounted.
    test::SmallTmpfs disk(root, 256);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // The small disk's root is passed as the second location, so the INI written below lives on
    // that disk.
    PathsOverride paths(TempPath("program"), root + "/", TempPath("config"), TempPath("tmp"));
    WriteIni("[Dialogs]\r\nId1=2\r\n");
    ScopedPrompts prompts;
    prompts.yesNoAnswers = {{MsgResult::Yes, true}, {MsgResult::Yes, false}};
    test::LogLines log;
    {
      // The refusal lasts only for this scope, so the file can be read and checked after it.
      test::RefusingDisk refusing(disk, root, how);
      ASSERT_TRUE(refusing.ok());
      EXPECT_EQ(AskYesNo(texts::AskDisableTemplate, 3), MsgResult::Yes);
    }
    EXPECT_EQ(ReadIni(), "[Dialogs]\r\nId1=2\r\n");
    // Exactly one log line names the file and the question number, and no message box is shown to
    // the user.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains(ModalsIniPath())) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].contains("question 3")) << log.lines[0].toStdString();
    EXPECT_TRUE(prompts.messages.empty());
    // The second queued answer is an unticked Yes, so the window appears again and the question
    // count reaches 2.
    EXPECT_EQ(AskYesNo(texts::AskDisableTemplate, 3), MsgResult::Yes);
    EXPECT_EQ(prompts.yesNoQuestions.size(), 2u) << "asked again";
  }
}

// Clicks Cancel once the job has reached `at`, as a user would.
struct CancellingJob {
  explicit CancellingJob(int cancelAt) : at(cancelAt) {}
  int at;
  std::vector<int> positions;
  // Stays -1 until the job runs; it then holds the milliseconds since `shown` was started.
  qint64 startedAfterMs = -1;
  // The test starts this before ShowModalEx, so `startedAfterMs` measures the window's start
  // delay.
  QElapsedTimer shown;

  // Steps 0, 10, ... 100 and stops once the host has a modal result. It records the bar's value
  // when the host is a TFormProgress, else the requested position. The click is queued with a zero
  // timer, so it runs inside ProcessMessages in the same step; with at = 30 the loop stops after
  // recording 0, 10, 20, 30.
  void operator()(ProgressHost& host) {
    startedAfterMs = shown.elapsed();
    auto* form = dynamic_cast<TFormProgress*>(&host);
    for (int position = 0; position <= 100 && host.ModalResult() == MsgResult::None; position += 10) {
      host.SetPosition(position);
      positions.push_back(form ? form->ProgressBar->value() : position);
      if (position == at && form) QTimer::singleShot(0, form->ButtonCancel, &QPushButton::click);
      host.ProcessMessages();
    }
    // A run that nobody cancelled ends with OK, which ShowModalEx then returns.
    if (host.ModalResult() == MsgResult::None) host.SetModalResult(MsgResult::OK);
  }
};

TEST(ProgressWindow, JobStartsAfterTheDelayAndStopsOnCancel) {
  TFormProgress form;
  // A safety timer aborts the window after kHangMs, so a job that never returns cannot stall the
  // suite.
  QTimer::singleShot(test::kHangMs, &form, [&] { form.SetModalResult(MsgResult::Abort); });  // never hang the suite
  CancellingJob job(30);
  job.shown.start();
  const MsgResult result = form.ShowModalEx("Печать блоков", "Подготовка...", [&](ProgressHost& h) { job(h); });
  EXPECT_EQ(result, MsgResult::Cancel);
  EXPECT_EQ(job.positions, (std::vector<int>{0, 10, 20, 30})) << "the job saw the cancel and stopped";
  // The bound is 90% of kStartDelayMs, allowing early timer firing.
  EXPECT_GE(job.startedAfterMs, TFormProgress::kStartDelayMs * 9 / 10) << "coarse timers may fire 5% early";
  EXPECT_EQ(form.windowTitle(), "Печать блоков");
  EXPECT_FALSE(form.isVisible());

  TFormProgress finished;
  // -1 matches no position, so this job runs to 100 and ends with OK.
  CancellingJob uncancelled(-1);
  EXPECT_EQ(finished.ShowModalEx("c", "t", [&](ProgressHost& h) { uncancelled(h); }), MsgResult::OK);
  EXPECT_EQ(uncancelled.positions.back(), 100);
  EXPECT_EQ(finished.ProgressBar->value(), 100);
}

// An empty job gives None, shows no window and records no progress.
TEST(ProgressWindow, NoJobNoWindowAndTheSeamRunsJobsAtOnce) {
  ScopedPrompts prompts;
  EXPECT_EQ(ShowProgress("c", "t", ProgressJob()), MsgResult::None);
  EXPECT_TRUE(prompts.progresses.empty());
  TFormProgress form;
  EXPECT_EQ(form.ShowModalEx("c", "t", ProgressJob()), MsgResult::None);
  EXPECT_FALSE(form.isVisible());

  // The fake reports Cancel after two positions, so it records 0 and 10 and the job stops there.
  prompts.progressCancelAfter = 2;
  CancellingJob job(-1);
  EXPECT_EQ(ShowProgress("Печать", "Идет печать", [&](ProgressHost& h) { job(h); }), MsgResult::Cancel);
  ASSERT_EQ(prompts.progresses.size(), 1u);
  EXPECT_EQ(prompts.progresses[0].positions, (std::vector<int>{0, 10}));
  EXPECT_EQ(prompts.progresses[0].caption, "Печать");
}

TEST(SmallDialogs, ConfirmHidesBlankButtonsAndAnswersByButton) {
  TFormConfirm form;
  // Setup takes a caption, the text and three button captions; " " counts as blank and hides
  // Button3.
  form.Setup(texts::ProgramName, "Исправить?", texts::ButtonFixMarkup, texts::ButtonIgnore, " ");
  form.show();
  EXPECT_TRUE(form.Button1->isVisible());
  EXPECT_TRUE(form.Button2->isVisible());
  EXPECT_FALSE(form.Button3->isVisible()) << "a blank caption hides its button";
  EXPECT_EQ(form.Button2->text(), texts::ButtonIgnore);
  form.Button2->click();
  EXPECT_EQ(form.result(), static_cast<int>(MsgResult::No));
  EXPECT_FALSE(form.isVisible());

  TFormYesNo yesNo;
  yesNo.show();
  // Escape gives No, while closing the window any other way gives Cancel.
  KeyClick(&yesNo, Qt::Key_Escape);
  EXPECT_EQ(yesNo.result(), static_cast<int>(MsgResult::No)) << "Esc is No";
  yesNo.show();
  yesNo.close();
  EXPECT_EQ(yesNo.result(), static_cast<int>(MsgResult::Cancel)) << "closing otherwise is Cancel";

  ScopedPrompts prompts;
  prompts.confirmAnswers = {MsgResult::Yes};
  EXPECT_EQ(ShowConfirmDialog("Idsnap", "Вопрос", "Да", "Нет", ""), MsgResult::Yes);
  ASSERT_EQ(prompts.confirms.size(), 1u);
  EXPECT_EQ(prompts.confirms[0].yes, "Да");
}

TEST(SmallDialogs, FinalSaveOpensTheFileOrItsFolder) {
  ScopedPrompts prompts;
  ScopedDesktop desktop;
  // The answers are used in order, one per call: open the file, show it in its folder twice (the
  // second time the folder view fails), then close the window.
  prompts.finalSaveAnswers = {FinalSaveChoice::OpenFile, FinalSaveChoice::OpenFolder, FinalSaveChoice::OpenFolder,
                              FinalSaveChoice::Closed};
  const QString path = "/photos/Иванов 35x45.jpg";
  EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::OK);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0].toLocalFile(), path);
  EXPECT_TRUE(desktop.shownInFolder.empty());

  // A file manager that takes the file shows it selected; none: its folder.
  EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::OK);
  EXPECT_EQ(desktop.shownInFolder, std::vector<QString>{path});
  EXPECT_EQ(desktop.opened.size(), 1u);
  // When show-in-folder fails, the parent folder is opened instead: "/photos/Иванов 35x45.jpg"
  // gives "/photos".
  desktop.showInFolderResult = false;
  EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::OK);
  EXPECT_EQ(desktop.shownInFolder, std::vector<QString>({path, path}));
  ASSERT_EQ(desktop.opened.size(), 2u);
  EXPECT_EQ(desktop.opened[1].toLocalFile(), "/photos");

  // Closing the window gives Cancel and asks nothing of the desktop.
  EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::Cancel);
  EXPECT_EQ(desktop.opened.size(), 2u);
  EXPECT_EQ(desktop.shownInFolder.size(), 2u);
  EXPECT_TRUE(prompts.messages.empty());

  // A desktop that opens nothing: each button says once where the file is,
  // instead of doing nothing.
  desktop.result = false;
  desktop.showInFolderResult = false;
  prompts.finalSaveAnswers = {FinalSaveChoice::OpenFile, FinalSaveChoice::OpenFolder};
  EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::OK);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.startsWith(kMsgSavedFileNotOpened));
  EXPECT_TRUE(prompts.messages[0].text.endsWith("\n" + path)) << prompts.messages[0].text.toStdString();
  EXPECT_EQ(ShowFinalSaveDialog(path), MsgResult::OK);
  ASSERT_EQ(prompts.messages.size(), 2u);
  const QString folderText = prompts.messages[1].text;
  EXPECT_TRUE(folderText.startsWith(kMsgSavedFolderNotOpened.arg("Иванов 35x45.jpg"))) << folderText.toStdString();
  EXPECT_TRUE(folderText.endsWith("\n/photos")) << folderText.toStdString();
  EXPECT_EQ(desktop.opened.back().toLocalFile(), "/photos");

  TFormFinalSave form;
  // The window's title is the program name; the folder button sets Choice and accepts with OK.
  EXPECT_EQ(form.windowTitle(), texts::ProgramName);
  form.show();
  form.ButtonOpenFolder->click();
  EXPECT_EQ(form.Choice(), FinalSaveChoice::OpenFolder);
  EXPECT_EQ(form.result(), static_cast<int>(MsgResult::OK));
}

TEST(SmallDialogs, EditFormMasksPasswordsAndStaysOpenWhileRefused) {
  TEditForm form;
  form.Prepare(texts::PasswordRequest, texts::PasswordFunctionLocked, "abc", true);
  EXPECT_EQ(form.TextEdit->displayText(), QString(3, QChar(0x2022)));
  bool accept = false;
  // OK closes the window only once OnCheck accepts the text; a refused click leaves it open.
  form.OnCheck = [&](const QString& text) { return accept && text == "abc"; };
  form.show();
  form.ButtonOk->click();
  EXPECT_TRUE(form.isVisible()) << "refused: the window stays";
  accept = true;
  form.ButtonOk->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), static_cast<int>(MsgResult::OK));

  ScopedPrompts prompts;
  prompts.editAnswers = {QString("wrong"), QString("right")};
  // Of the two queued answers, the refused "wrong" is not returned and the accepted "right" is.
  EXPECT_EQ(ShowEditForm("t", "m", "", true, [](const QString& t) { return t == "right"; }), QString("right"));
  EXPECT_TRUE(prompts.edits[0].isPassword);
}

// The password prompt of every locked command masked with the style's "●"
// under each skin; the mask is "•" with no skin and under every skin, the
// skin applied to the application as the program does it, the window made
// over a skinned owner.
TEST(SmallDialogs, EditFormMasksWithABulletUnderEverySkin) {
  // Skins change the application style, so the previous style name is kept to be restored
  // afterwards.
  const QString previousStyle = QApplication::style()->name();
  // A fresh owner and form are built on each call, so every check sees the style that is current
  // at creation.
  const auto masked = [] {
    QWidget owner;
    TEditForm form(&owner);
    form.Prepare(texts::PasswordRequest, texts::PasswordFunctionLocked, "abc", true);
    form.show();
    return form.TextEdit->displayText();
  };
  // Three U+2022 bullets, one for each letter of "abc".
  const QString bullets(3, QChar(0x2022));
  EXPECT_EQ(masked(), bullets) << "no skin";
  {
    SkinComponent skins;
    skins.SetSkinDirectory(QStringLiteral(IDSNAP_SOURCE_DIR "/data/skins/"));
    skins.SetActive(true);
    // Every name from SkinNames is applied in turn, and each must be accepted.
    for (const QString& name : TAppSkinManager::SkinNames()) {
      ASSERT_TRUE(skins.SetSkinName(name));
      EXPECT_EQ(masked(), bullets) << name.toStdString();
    }
    skins.SetActive(false);
  }
  // Restoring the saved style shows the mask is still bullets once the skin is gone.
  QApplication::setStyle(QStyleFactory::create(previousStyle));
  EXPECT_EQ(masked(), bullets) << "the skin taken away again";
}

TEST(SmallDialogs, PresetNameNeedsANonBlankFreeName) {
  ScopedPrompts prompts;
  TFormSavePreset form;
  EXPECT_EQ(form.EditName->text(), texts::DefaultPresetName);
  EXPECT_TRUE(form.ButtonSave->isEnabled());
  // Save is enabled only for a name with a non-blank character.
  form.EditName->setText("   ");
  EXPECT_FALSE(form.ButtonSave->isEnabled()) << "blanks only";
  form.EditName->setText("Яркий");
  // OnCheckName returning true means the name is taken: the click then shows PresetExists and the
  // window stays open.
  form.OnCheckName = [](const QString& name) { return name == "Яркий"; };
  form.show();
  form.ButtonSave->click();
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, texts::PresetExists);
  form.EditName->setText("Мягкий");
  form.ButtonSave->click();
  EXPECT_EQ(form.result(), static_cast<int>(MsgResult::OK));

  // The helper moves past the taken name and the blank one and returns the first free name; the
  // last request was seeded with the default name.
  prompts.presetAnswers = {QString("Яркий"), QString(" "), QString("Новый")};
  EXPECT_EQ(ShowSavePresetDialog([](const QString& n) { return n == "Яркий"; }), QString("Новый"));
  EXPECT_EQ(prompts.presetRequests.back(), texts::DefaultPresetName);
}

TEST(SmallDialogs, FullScreenFitsThePictureAndAnyKeyCloses) {
  // The picture is scaled to fit while keeping its shape, then centred. 400x200 in 800x600 scales
  // by min(2, 3) = 2 to 800x400 at top 100; 100x400 scales by min(8, 1.5) = 1.5 to 150x600 at left
  // 325.
  const QRectF fit = TFormFullScreen::FitRect(QSize(400, 200), QSize(800, 600));
  EXPECT_EQ(fit, QRectF(0, 100, 800, 400));
  EXPECT_EQ(TFormFullScreen::FitRect(QSize(100, 400), QSize(800, 600)), QRectF(325, 0, 150, 600));

  // In an 80x80 window the 40x20 picture scales to 80x40 at top 20, so row 5 is the black
  // background and row 40 is the picture.
  QImage picture(40, 20, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  TFormFullScreen form(picture);
  form.setWindowState(Qt::WindowNoState);
  form.resize(80, 80);
  form.show();
  const QImage shot = form.grab().toImage();
  EXPECT_EQ(shot.pixelColor(40, 5), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(40, 40), QColor(Qt::white));
  KeyClick(&form, Qt::Key_Space);
  EXPECT_FALSE(form.isVisible());

  ScopedPrompts prompts;
  // The fake records the picture and counts the about window, without showing either.
  ShowFullScreenPicture(picture);
  ShowAboutDialog();
  ASSERT_EQ(prompts.fullScreenPictures.size(), 1u);
  EXPECT_EQ(prompts.fullScreenPictures[0].size(), QSize(40, 20)) << "the caller's picture";
  EXPECT_EQ(prompts.aboutShown, 1);
}

// The outside editor's chooser takes a program and refuses, with a message
// naming it, a file that cannot be started; the box keeps its path then.
class OutsideEditorChoiceTest : public test::TempDirTest {};

TEST_F(OutsideEditorChoiceTest, ANonExecutablePickIsRefusedWithAMessage) {
  const QString program = TempPath("editor.sh"), picture = TempPath("photo.jpg");
  for (const QString& path : {program, picture}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
  }
  // Only the script gets the owner's execute bit, so the picture stands for a file that cannot be
  // started.
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ScopedPrompts prompts;
  TFormSelExEditor form;
  form.EditPath->setText("/usr/bin/old-editor");

  // Picking the picture is refused with a message naming it, and the box keeps its old path;
  // picking the script replaces the path with no new message.
  prompts.fileAnswers = {FileChoice{true, {picture}, {}}};
  form.ButtonBrowseClick();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgNotAProgram.arg(picture));
  EXPECT_EQ(form.EditPath->text(), "/usr/bin/old-editor");

  prompts.fileAnswers = {FileChoice{true, {program}, {}}};
  form.ButtonBrowseClick();
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(form.EditPath->text(), program);
}

}  // namespace
}  // namespace idsnap
