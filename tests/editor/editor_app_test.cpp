/*
 * Checks the guard the application wraps around event delivery. DeliverGuarded runs a callable and
 * returns false when it throws, after building report lines: App, Ver, Screen, Class and Message,
 * then any lines from the global report source. The lines go to a sink: a callback, stderr when
 * none is given, or ShowExceptionReport, which opens a modal report window. Slots is the receiver
 * whose queued calls are delivered through that guard. Tests that set the global report source
 * clear it before asserting, so a failure cannot leave it set for later tests.
 */
#include "editor/ui/editor_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "fakes.h"
#include "foundation/exception.h"
#include "foundation/ui/form_exception.h"
#include "foundation/user_texts.h"
#include "test_support.h"

namespace idsnap {
namespace {

// A receiver whose slot raises what it is told to, and one that counts.
class Slots : public QObject {
  Q_OBJECT
 public:
  // Called by the Raise slot; each case stores the throw it needs here.
  std::function<void()> raise;
  int calls = 0;

 public slots:
  void Raise() { raise(); }
  void Count() { ++calls; }
};

// Runs the queued calls of `receiver` the way the application hands events
// over: through the guard the application's notify() uses.
bool DeliverQueued(Slots& receiver, std::vector<QStringList>& reports) {
  // Only this receiver's queued meta-calls are delivered; events of other objects stay queued.
  return DeliverGuarded(
      [&] {
        QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
        return true;
      },
      [&](const QStringList& lines) { reports.push_back(lines); });
}

TEST(EditorAppTest, ExceptionFromASlotIsReportedAndTheProgramGoesOn) {
  test::ScopedScreenInfo screen(QSize(1600, 900), 96);
  struct Case {
    std::function<void()> raise;
    QString className, message;
  };
  // Three kinds of throw: the program's Exception reports its own class name, a standard exception
  // its type name, and anything else Class: Unknown with an empty message.
  const Case cases[] = {
      {[] { throw Exception("EConvertError", "'abc' is not a valid integer value"); }, "EConvertError",
       "'abc' is not a valid integer value"},
      {[] { throw std::out_of_range("index 7"); }, "std::out_of_range", "index 7"},
      {[] { throw 42; }, "Unknown", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className.toStdString());
    Slots receiver;
    receiver.raise = c.raise;
    std::vector<QStringList> reports;
    QMetaObject::invokeMethod(&receiver, "Raise", Qt::QueuedConnection);
    EXPECT_FALSE(DeliverQueued(receiver, reports));
    ASSERT_EQ(reports.size(), 1u);
    // A callback sink gets the five fixed lines with no caption; the screen line comes from the
    // ScopedScreenInfo above.
    EXPECT_EQ(reports[0], (QStringList{"App: Idsnap", "Ver: 8.25", "Screen: 1600x900", "Class: " + c.className,
                                       "Message: " + c.message}));

    // The next event is handled as usual.
    QMetaObject::invokeMethod(&receiver, "Count", Qt::QueuedConnection);
    // After a report, delivery works as usual: true is returned, the counting slot ran once and no
    // report was added.
    EXPECT_TRUE(DeliverQueued(receiver, reports));
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(reports.size(), 1u);
  }
}

TEST(EditorAppTest, ReportGoesToStderrWithTheWindowsLines) {
  // With no sink the report goes to stderr: a caption, the five fixed lines and then the source's
  // two lines, eight in all.
  SetExceptionReportSource([](QStringList& lines) {
    lines << "Format: Паспорт РФ"
          << "Page: PageFormat, PageSrcImage";
  });
  ::testing::internal::CaptureStderr();
  DeliverGuarded([]() -> bool { throw Exception("EAccessViolation", "Access violation at address 0"); });
  const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
  // The source is cleared before any assertion can end the test early.
  SetExceptionReportSource(nullptr);
  const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 8) << err.toStdString();
  EXPECT_EQ(lines[0], kExceptionCaption);
  EXPECT_EQ(lines[4], "Class: EAccessViolation");
  EXPECT_EQ(lines[5], "Message: Access violation at address 0");
  EXPECT_EQ(lines[6], "Format: Паспорт РФ");
  EXPECT_EQ(lines[7], "Page: PageFormat, PageSrcImage");
}

// A source that fails stops the report at the failure: the lines it
// gathered before stay.
TEST(EditorAppTest, ASourceThatFailsEndsTheReportWhereItIs) {
  SetExceptionReportSource([](QStringList& lines) {
    lines << "Format: Паспорт РФ"
          << "PhotoPath: /photos/a.jpg";
    throw std::runtime_error("window is gone");
  });
  std::vector<QStringList> reports;
  DeliverGuarded([]() -> bool { throw Exception("EInvalidOperation", "x"); },
                 [&](const QStringList& lines) { reports.push_back(lines); });
  SetExceptionReportSource(nullptr);
  ASSERT_EQ(reports.size(), 1u);
  // Five fixed lines plus the two the source added before it threw; the source's own exception
  // does not replace the report.
  ASSERT_EQ(reports[0].size(), 7);
  EXPECT_EQ(reports[0][4], "Message: x");
  EXPECT_EQ(reports[0].last(), "PhotoPath: /photos/a.jpg");
}

// A slot that throws opens the report window modally; a throw while it is
// open goes to stderr; after closing it, events are handled as usual.
TEST(EditorAppTest, ThrowingSlotOpensTheReportWindow) {
  test::ScopedScreenInfo screen(QSize(1280, 1024), 96);
  test::ScopedDesktop desktop;
  texts::SiteUrlOverride site("http://example.invalid/");
  Slots receiver;
  receiver.raise = [] { throw Exception("EZeroDivide", "Division by zero"); };
  QStringList memo;
  QString nested;
  bool supportEnabled = false;
  // The report window is modal, so this zero-delay timer runs inside its event loop and inspects
  // and closes the window from there.
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<TFormException*>(QApplication::activeModalWidget());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Обнаружена ошибка");
    EXPECT_FALSE(window->MemoException->isReadOnly());
    memo = window->MemoException->toPlainText().split('\n');
    supportEnabled = window->ButtonSupport->isEnabled();
    // The support button opens the site override's support.php page through the desktop service
    // and leaves the window open.
    window->ButtonSupport->click();
    EXPECT_TRUE(window->isVisible());
    ::testing::internal::CaptureStderr();
    // A second exception while the window is open goes to stderr instead of a second window, and
    // the open window stays the active modal one.
    DeliverGuarded([]() -> bool { throw std::logic_error("second"); }, ShowExceptionReport);
    nested = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    window->ButtonCancel->click();
  });
  QMetaObject::invokeMethod(&receiver, "Raise", Qt::QueuedConnection);
  // DeliverGuarded returns only after the window is cancelled, and returns false for the caught
  // exception.
  EXPECT_FALSE(DeliverGuarded(
      [&] {
        QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
        return true;
      },
      ShowExceptionReport));
  ASSERT_GE(memo.size(), 5);
  EXPECT_EQ(memo.mid(0, 5), (QStringList{"App: Idsnap", "Ver: 8.25", "Screen: 1280x1024", "Class: EZeroDivide",
                                         "Message: Division by zero"}));
  EXPECT_TRUE(supportEnabled);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0].toString(), "http://example.invalid/support.php");
  EXPECT_TRUE(nested.contains("Message: second")) << nested.toStdString();

  // Once the window is closed, queued calls are delivered as usual.
  QMetaObject::invokeMethod(&receiver, "Count", Qt::QueuedConnection);
  QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
  EXPECT_EQ(receiver.calls, 1);
}

TEST(EditorAppTest, ReportWindowWithoutASiteHasNoSupportButton) {
  // With an empty site the support button is disabled, and a line break inside a report line
  // becomes a space in the memo.
  texts::SiteUrlOverride site("");
  TFormException window;
  window.LoadException({"App: Idsnap", "Message: a\nb"});
  EXPECT_FALSE(window.ButtonSupport->isEnabled());
  EXPECT_EQ(window.MemoException->toPlainText(), "App: Idsnap\nMessage: a b");
}

}  // namespace
}  // namespace idsnap

#include "editor_app_test.moc"
