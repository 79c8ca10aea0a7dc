/*
 * Tests the seams through which the program reaches dialogs, the desktop, child processes, the
 * clock, the screen and the cursor. Each Scoped fake installs itself as the current implementation
 * for its lifetime and gives back the previous one when it ends, so a test can script answers and
 * read what was asked. ProcessRunKeepsItsLimits and the ProductionSeams tests use the real
 * implementations instead: real child processes, the application's override cursor stack, and a
 * real QMessageBox that a timer presses.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "fakes.h"
#include "foundation/busy_cursor.h"
#include "foundation/clock.h"
#include "foundation/process_launcher.h"
#include "foundation/screen_info.h"
#include "foundation/utils.h"

namespace idsnap {
namespace {

using test::FakePrompts;
using test::ScopedBusyCursor;
using test::ScopedClock;
using test::ScopedDesktop;
using test::ScopedProcessLauncher;
using test::ScopedPrompts;
using test::ScopedScreenInfo;

// Takes the list by value and returns a sorted copy, so button texts compare regardless of the
// order the box lays them out in.
QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

TEST(Seams, ShowMessageBoxAsksTheInstalledPrompts) {
  ScopedPrompts prompts;
  // The script answers only the first box; after that, each box gets its default button.
  prompts.messageAnswers = {MsgResult::Cancel};
  // The third field names the default button, which answers No here once the script is used up.
  const MsgFlags question{MsgButtons::YesNoCancel, MsgIcon::Question, 2};

  EXPECT_EQ(ShowMessageBox("Сохранить подготовленную фотографию?", question), MsgResult::Cancel);
  EXPECT_EQ(ShowMessageBox("Снова?", question), MsgResult::No) << "script used up: the default button answers";
  // The one-argument call passes default MsgFlags, whose answer is OK.
  EXPECT_EQ(ShowMessageBox("Готово"), MsgResult::OK);

  ASSERT_EQ(prompts.messages.size(), 3u);
  EXPECT_EQ(prompts.messages[0].text, "Сохранить подготовленную фотографию?");
  EXPECT_EQ(prompts.messages[0].flags, question);
  EXPECT_EQ(prompts.messages[2].flags, MsgFlags{});
}

TEST(Seams, ChoosersAreScriptedAndCancelWhenTheScriptEnds) {
  ScopedPrompts prompts;
  prompts.fileAnswers = {FileChoice{true, {"/photos/a.jpg"}, "JPEG (*.jpg)"}};
  prompts.inputAnswers = {QString("Новый пресет")};

  FileRequest save;
  save.caption = "Сохранить";
  save.defaultSuffix = "jpg";
  Prompts& p = Prompts::Current();
  // The only file answer is used by this open, so the save that follows finds the script empty and
  // is not accepted.
  EXPECT_EQ(p.OpenFiles(FileRequest()).files, QStringList{"/photos/a.jpg"});
  EXPECT_FALSE(p.SaveFile(save).accepted);
  EXPECT_EQ(p.InputText("Пресет", "Имя:", ""), QString("Новый пресет"));
  // The input script is used up, so the second InputText returns nullopt, and the folder chooser
  // returns an empty path.
  EXPECT_FALSE(p.InputText("Пресет", "Имя:", "").has_value());
  EXPECT_EQ(p.ChooseFolder("Папка", "/home"), "");

  // Two chooser entries are recorded, the save request second with its suffix; CallCount counts
  // all five calls.
  ASSERT_EQ(prompts.choosers.size(), 2u);
  EXPECT_EQ(prompts.choosers[1].kind, FakePrompts::ChooserKind::Save);
  EXPECT_EQ(prompts.choosers[1].request.defaultSuffix, "jpg");
  EXPECT_EQ(prompts.CallCount(), 5);
}

TEST(Seams, InstallersNestAndRestore) {
  ScopedPrompts outer;
  {
    // While inner lives it receives every message, and outer sees none of them.
    ScopedPrompts inner;
    ShowMessageBox("inner");
    EXPECT_EQ(inner.messages.size(), 1u);
  }
  // Once inner ends, outer is current again.
  ShowMessageBox("outer");
  ASSERT_EQ(outer.messages.size(), 1u);
  EXPECT_EQ(outer.messages[0].text, "outer");
}

TEST(Seams, ShellOpenSendsAddressesAsTheyAreAndPathsAsFiles) {
  ScopedDesktop desktop;
  // An address with a scheme is sent as it is, a bare www address gets http, and an absolute path
  // becomes a local-file URL with its space and non-ASCII letters intact. An empty string returns
  // false and reaches nothing.
  EXPECT_TRUE(ShellOpen("https://example.org/help?a=1&b=2"));
  EXPECT_TRUE(ShellOpen("www.example.org"));
  EXPECT_TRUE(ShellOpen("/home/user/Фото 1.jpg"));
  EXPECT_FALSE(ShellOpen(""));
  ASSERT_EQ(desktop.opened.size(), 3u);
  EXPECT_EQ(desktop.opened[0].toString(), "https://example.org/help?a=1&b=2");
  EXPECT_EQ(desktop.opened[1].toString(), "http://www.example.org");
  EXPECT_TRUE(desktop.opened[2].isLocalFile());
  EXPECT_EQ(desktop.opened[2].toLocalFile(), "/home/user/Фото 1.jpg");

  // A refusal is told: where the file is, or which address to open by hand.
  ScopedPrompts prompts;
  // When the desktop refuses, ShellOpen still returns true and tells the user instead; each
  // message ends with a newline and the path or address.
  desktop.result = false;
  EXPECT_TRUE(ShellOpen("/missing"));
  EXPECT_TRUE(ShellOpen("https://example.org/help"));
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_TRUE(prompts.messages[0].text.endsWith("\n/missing")) << prompts.messages[0].text.toStdString();
  EXPECT_TRUE(prompts.messages[1].text.endsWith("\nhttps://example.org/help"))
      << prompts.messages[1].text.toStdString();
}

TEST(Seams, ShellOpenWithParamsPassesOneArgumentInTheProgramsFolder) {
  ScopedProcessLauncher launcher;
  // The path, quotes and space included, arrives as one argument with no shell quoting, and the
  // working folder is the program's own folder.
  EXPECT_TRUE(ShellOpenWithParams("/opt/editors/bin/gimp", "/photos/my \"best\" photo.jpg"));
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0].program, "/opt/editors/bin/gimp");
  EXPECT_EQ(launcher.started[0].arguments, QStringList{"/photos/my \"best\" photo.jpg"}) << "no shell quoting";
  EXPECT_EQ(launcher.started[0].workingFolder, "/opt/editors/bin");
}

// A program run to its end under the run's limits: its output, its exit
// code, and how it ended when a limit stopped it. The heap limit is the
// child's own (its shell reports it); time and output limits kill it.
TEST(Seams, ProcessRunKeepsItsLimits) {
  // The production launcher, not a fake: these runs start real programs.
  ProcessLauncher& production = ProcessLauncher::Current();
  // Every run feeds "input bytes" on standard input and sets a 300 MiB heap limit (300 << 20 =
  // 314572800 bytes); output is capped at 1 MiB unless a smaller cap is passed.
  const auto run = [&](const QStringList& command, int timeoutMs = 10000, qint64 maxOutput = 1 << 20) {
    ProcessRun r;
    r.program = command.front();
    r.arguments = command.mid(1);
    r.input = "input bytes";
    r.timeoutMs = timeoutMs;
    r.memoryBytes = qint64(300) << 20;
    r.maxOutputBytes = maxOutput;
    return production.Run(r);
  };
  ProcessResult r = run({"/bin/cat"});
  EXPECT_EQ(r.end, ProcessEnd::Exited);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "input bytes");
  r = run({"/bin/sh", "-c", "echo reason >&2; exit 3"});
  EXPECT_EQ(r.end, ProcessEnd::Exited);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.errors, "reason\n");
#ifndef IDSNAP_SANITIZED
  // ulimit -d prints the data limit in KiB: 314572800 / 1024 = 307200. The check is left out when
  // IDSNAP_SANITIZED is defined.
  r = run({"/bin/sh", "-c", "ulimit -d"});
  EXPECT_EQ(r.output.trimmed(), QByteArray::number(300 * 1024));
#endif
  QElapsedTimer timer;
  timer.start();
  // A 300 ms limit against a 20 s sleep; the elapsed check below shows the child was killed.
  EXPECT_EQ(run({"/bin/sleep", "20"}, 300).end, ProcessEnd::TimedOut);
  EXPECT_LT(timer.elapsed(), 15000);  // killed, not slept out (20 s)
  // The shell sends itself SIGSEGV, which is reported as Crashed.
  EXPECT_EQ(run({"/bin/sh", "-c", "kill -SEGV $$"}).end, ProcessEnd::Crashed);

  // With a processor limit, work beyond it is a time-out (not the system's
  // kill, which would read as a crash), and waiting costs none of it.
  ProcessRun busy;
  busy.program = "/bin/sh";
  busy.arguments = {"-c", "while :; do :; done"};
  // With a 60 s wall limit, only the 300 ms processor limit can end the busy loop, so TimedOut
  // here comes from that limit.
  busy.cpuMs = 300;
  busy.timeoutMs = 60000;
  timer.restart();
  EXPECT_EQ(production.Run(busy).end, ProcessEnd::TimedOut);
  EXPECT_LT(timer.elapsed(), 30000);
  // The same limits, but sleeping spends almost no processor time, so the run exits normally after
  // about a second.
  ProcessRun idle = busy;
  idle.arguments = {"-c", "sleep 1; echo done"};
  const ProcessResult slept = production.Run(idle);
  EXPECT_EQ(slept.end, ProcessEnd::Exited);
  EXPECT_EQ(slept.output, "done\n");
  // yes writes without end; passing the 4096-byte cap ends the run as OutputTooLarge.
  EXPECT_EQ(run({"/usr/bin/yes"}, 10000, 4096).end, ProcessEnd::OutputTooLarge);
  EXPECT_EQ(run({"/no/such/program"}).end, ProcessEnd::FailedToStart);
}

TEST(Seams, ClockStandsWhereTheTestPutsIt) {
  const QDateTime moment(QDate(2023, 12, 31), QTime(23, 59, 59));
  ScopedClock clock(moment);
  EXPECT_EQ(Clock::Current().Now(), moment);
  // Advancing 1000 ms from 23:59:59 on the last day of a year crosses into the next day and the
  // next year.
  clock.Advance(1000);
  EXPECT_EQ(Clock::Current().Now().date(), QDate(2024, 1, 1));
}

TEST(Seams, ScreenInfoIsFixedUnderTestAndSaneInProduction) {
  {
    ScopedScreenInfo screen(QSize(1366, 768), 120);
    EXPECT_EQ(ScreenInfo::Current().ScreenSize(), QSize(1366, 768));
    EXPECT_EQ(ScreenInfo::Current().Dpi(), 120);
  }
  // Once the fake ends, the real screen info must give a positive width and DPI.
  EXPECT_GT(ScreenInfo::Current().ScreenSize().width(), 0);
  EXPECT_GT(ScreenInfo::Current().Dpi(), 0);
}

TEST(Seams, BusyCursorNestsAndEndsOnException) {
  ScopedBusyCursor cursor;
  try {
    BusyCursor outer;
    {
      BusyCursor inner;
      // depth counts the BusyCursor objects currently alive.
      EXPECT_EQ(cursor.depth, 2);
    }
    EXPECT_EQ(cursor.depth, 1);
    throw std::runtime_error("long operation failed");
  } catch (const std::runtime_error&) {
  }
  // Unwinding the exception ended outer as well; maxDepth and begins show that two cursors were
  // started and that they nested.
  EXPECT_EQ(cursor.depth, 0);
  EXPECT_EQ(cursor.maxDepth, 2);
  EXPECT_EQ(cursor.begins, 2);
}

TEST(ProductionSeams, BusyCursorStacksOverrideCursors) {
  // The test needs an empty override stack to start from, or the null check at the end would mean
  // nothing.
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    BusyCursor outer;
    BusyCursor inner;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  // Each BusyCursor pushed one override and popped it when it ended, so the stack is empty again.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Presses `button` on the first message box that shows up, noting what it
// looked like. Gives up (and closes whatever box there is) after ~5 s so a
// failure cannot hang the run.
struct BoxPresser {
  QString title;
  QStringList buttons;
  QString defaultText;
  QMessageBox::StandardButton button;
  // Counts 10 ms ticks that found no box, so 500 of them give the time limit.
  int ticks = 0;
  QTimer timer;

  // The timer is started at construction, so its ticks run inside the modal loop of the box that
  // is shown afterwards.
  explicit BoxPresser(QMessageBox::StandardButton b) : button(b) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
    timer.start();
  }

  // Acts on the first visible QMessageBox: it records the title, the button texts and the default,
  // stops the timer so it cannot fire again, then clicks the wanted button, or closes the box with
  // done(0) when it has none.
  void Tick() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      title = box->windowTitle();
      for (QAbstractButton* b : box->buttons()) buttons.append(b->text());
      if (box->defaultButton()) defaultText = box->defaultButton()->text();
      timer.stop();
      if (QAbstractButton* b = box->button(button))
        b->click();
      else
        box->done(0);
      return;
    }
    if (++ticks > 500) timer.stop();
  }
};

TEST(ProductionSeams, MessageBoxTakesTheActiveWindowsCaption) {
  QWidget window;
  window.setWindowTitle("Idsnap - фото.jpg");
  window.show();
  window.activateWindow();
  // The box takes its caption from the active window, so the test makes sure this window is active
  // before showing the box.
  QApplication::setActiveWindow(&window);
  ASSERT_EQ(QApplication::activeWindow(), &window);

  BoxPresser presser(QMessageBox::No);
  const MsgResult result =
      Prompts::Current().ShowMessageBox("Удалить?", {MsgButtons::YesNoCancel, MsgIcon::Question, 2});
  EXPECT_EQ(result, MsgResult::No);
  EXPECT_EQ(presser.title, "Idsnap - фото.jpg");
  EXPECT_EQ(Sorted(presser.buttons), Sorted({"Да", "Нет", "Отмена"}));
  // Default index 2 of YesNoCancel gives the translated No button as the default.
  EXPECT_EQ(presser.defaultText, "Нет");
}

}  // namespace
}  // namespace idsnap
