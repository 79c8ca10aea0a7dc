// The camera program's headless rules: its command line, the texts of camera
// events, the shutter-button table, photo names and the message-box queue.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtTest/QTest>
#include <thread>

#include "remote/camera_event_texts.h"
#include "remote/message_thread.h"
#include "remote/photo_names.h"
#include "remote/remote_command_line.h"
#include "test_support.h"

namespace remote {
namespace {

using idsnap::test::TempDirTest;

// Each case runs in its own temp directory.
class RemoteCommandLineTest : public TempDirTest {};

TEST_F(RemoteCommandLineTest, TakesOnlyAnExecutableFileAndAPlainToken) {
  const QString editor = TempPath(QStringLiteral("idsnap"));
  const QString plain = TempPath(QStringLiteral("notes.txt"));
  for (const QString& path : {editor, plain}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Only the editor gets the owner execute bit; the plain file keeps the permissions it was
  // created with.
  QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A numeric token up to 2147483647 becomes the handle. A non-number or 2147483648, one past the
  // int32 maximum, gives 0 while the editor stays. A non-executable file, a folder or a missing
  // path rejects the editor and drops the handle with it.
  const struct {
    QStringList arguments;
    QString editorPath;
    int32_t handle;
  } cases[] = {
      {{}, {}, 0},
      {{editor, QStringLiteral("12345")}, editor, 12345},
      {{editor, QStringLiteral("abc")}, editor, 0},
      {{editor, QStringLiteral("2147483648")}, editor, 0},
      {{editor}, editor, 0},
      {{plain, QStringLiteral("12345")}, {}, 0},
      {{TempRoot(), QStringLiteral("12345")}, {}, 0},  // a folder is executable too
      {{TempPath(QStringLiteral("missing")), QStringLiteral("12345")}, {}, 0},
  };
  for (const auto& c : cases) {
    const RemoteCommandLine line = ParseRemoteCommandLine(c.arguments);
    EXPECT_EQ(line.editorPath_, c.editorPath) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(line.FNDHandle, c.handle) << c.arguments.join(' ').toStdString();
    // HasCaller is true exactly when an editor path was accepted.
    EXPECT_EQ(line.HasCaller(), !c.editorPath.isEmpty());
  }
}

TEST(CameraEventTexts, InfoIsOnlyLoggedOthersQueueAWarningBox) {
  // Info events are only logged, so no box is returned.
  EXPECT_FALSE(CameraEventMessage({EventSeverityType::EventSeverityInfo, EventEnumType::EventBatteryLevelWeak}));

  // Warnings return a box whose caption is "Camera event-" followed by the event's description.
  const auto weak = CameraEventMessage({EventSeverityType::EventSeverityWarning, EventEnumType::EventBatteryLevelWeak});
  ASSERT_TRUE(weak);
  EXPECT_EQ(weak->Caption, QStringLiteral("Camera event-Battery level weak"));
  EXPECT_EQ(weak->MessageText, QStringLiteral("Camera warning event"));
  EXPECT_EQ(weak->Style, 48);
  EXPECT_FALSE(weak->Critical);

  // Closing events get their own message text.
  const auto gone =
      CameraEventMessage({EventSeverityType::EventSeverityClosing, EventEnumType::EventConnectionDisappeared});
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->Caption, QStringLiteral("Camera event-Camera connection disappeared"));
  EXPECT_EQ(gone->MessageText, QStringLiteral("Camera shutdown event"));

  // With severity NotUsed a box still comes back, but its caption has only the prefix and its text
  // is empty.
  const auto bare =
      CameraEventMessage({EventSeverityType::EventSeverityNotUsed, EventEnumType::EventRemoteNewSupportedParameters});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->Caption, QStringLiteral("Camera event-"));
  EXPECT_TRUE(bare->MessageText.isEmpty());
  // The description is looked up from the event alone, with no severity.
  EXPECT_EQ(CameraEventDescription(EventEnumType::EventUnkonwnCommandReceived),
            QStringLiteral("Unknown command received"));
}

TEST(ShutterButtons, EnabledStatesAfterEachPress) {
  using B = RemoteShutterButtonType;
  const struct {
    B pressed;
    std::array<bool, 5> states;  // Off, Half, Complete, Half non-AF, Complete non-AF
  } table[] = {
      {B::RemoteShutterButtonOff, {false, true, true, true, true}},
      {B::RemoteShutterButtonHalfPressed, {true, false, true, false, true}},
      {B::RemoteShutterButtonCompletelyPressed, {true, false, false, false, false}},
      {B::RemoteShutterButtonHalfPressedNonAF, {true, false, true, false, true}},
      {B::RemoteShutterButtonCompletelyPressedNonAF, {true, false, false, false, false}},
  };
  // In every row the pressed button's own entry is false, and after any half press both half
  // buttons are disabled.
  for (const auto& row : table) EXPECT_EQ(ShutterButtonStates(row.pressed), row.states) << int(row.pressed);
}

class PhotoNamesTest : public TempDirTest {};

TEST_F(PhotoNamesTest, StampThenFirstFreeNumberWithinOneSecond) {
  const QString folder = TempPath(QStringLiteral("photos"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // The stamp is two-digit year, then month, day, hour, minute and second, each two digits, as the
  // expected names show.
  const QDateTime at(QDate(2026, 12, 14), QTime(9, 5, 7));
  QStringList names;
  // Each name is created as a file, so the next call finds it taken and adds _1, then _2.
  for (int i = 0; i < 3; ++i) {
    names << NextPhotoName(folder, at);
    QFile f(names.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(names,
            (QStringList{folder + QStringLiteral("/261214090507.jpg"), folder + QStringLiteral("/261214090507_1.jpg"),
                         folder + QStringLiteral("/261214090507_2.jpg")}));

  // A folder text ending in "/" doubles it; the photo still lands in that folder.
  const QString doubled = NextPhotoName(folder + QLatin1Char('/'), at.addSecs(1));
  // One second later the stamp is free again, so no suffix is added.
  EXPECT_EQ(doubled, folder + QStringLiteral("//261214090508.jpg"));
  QFile f(doubled);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The doubled separator resolves to the same folder.
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/261214090508.jpg")));
}

// Only data that is no JPEG takes the item's extension; a taken name counts on.
TEST_F(PhotoNamesTest, KeepCameraExtensionRenamesOnlyWhatIsNoJpeg) {
  const QString folder = TempPath(QStringLiteral("keep"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const struct {
    QByteArray data;
    const char* item;
    const char* kept;
  } cases[] = {
      {QByteArray("\xFF\xD8\xFF\xE0", 4), "IMG_0001.CR2", "a.jpg"},
      {QByteArray("II*\0", 4), "IMG_0001.CR2", "a.CR2"},
      {QByteArray("II*\0", 4), "IMG_0001.JPG", "a.jpg"},
      {QByteArray("II*\0", 4), "", "a.jpg"},
      {QByteArray("II*\0", 4), "IMG_0002.CR2", "a_1.CR2"},  // "a.CR2" is taken by now
      {QByteArray(), "IMG_0003.CR2", "a_2.CR2"},            // empty data is no JPEG either
  };
  // Each case writes a.jpg afresh. Renamed files are left behind, so later cases find a.CR2 and
  // then a_1.CR2 taken.
  for (const auto& c : cases) {
    const QString path = folder + QStringLiteral("/a.jpg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.data);
    f.close();
    EXPECT_EQ(KeepCameraExtension(path, QLatin1String(c.item)), folder + QLatin1Char('/') + QLatin1String(c.kept))
        << c.item;
    // When a rename happened, the original a.jpg is gone.
    if (QLatin1String(c.kept) != QLatin1String("a.jpg")) {
      EXPECT_FALSE(QFile::exists(path));
    }
    QFile::remove(path);
  }
}

// Records each box; the test closes them.
class FakePresenter : public MessageBoxPresenter {
 public:
  // One shown box: its message, the clock time when shown and the callback that closes it.
  struct Shown {
    MessageQueueElementType message;
    qint64 at;
    std::function<void()> close;
  };
  // Nothing is closed here; the test calls the stored callback to act as the user.
  void Show(const MessageQueueElementType& message, std::function<void()> closed) override {
    shown.push_back({message, clock.elapsed(), std::move(closed)});
  }
  std::vector<Shown> shown;
  // Started by each test before the thread can show a box.
  QElapsedTimer clock;
};

// Runs the event loop in 5 ms waits until done holds or ms milliseconds pass, then checks done
// once more, so a success at the deadline still counts.
bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QTest::qWait(5);
  return done();
}

TEST(MessageThread, OneBoxAtATimeAtLeastASecondAfterTheLastClosed) {
  FakePresenter boxes;
  boxes.clock.start();
  TMessageThread thread(boxes);
  // Camera events may arrive from another thread.
  std::thread producer([&] {
    for (int i = 1; i <= 3; ++i) thread.AddMessage({QStringLiteral("box %1").arg(i), QStringLiteral("title"), 48});
  });
  // Joined first, so all three messages are queued before any box shows.
  producer.join();
  ASSERT_TRUE(PumpUntil([&] { return boxes.shown.size() == 1; }));
  // A further 50 ms with the first box open must not bring a second one.
  QTest::qWait(50);
  EXPECT_EQ(boxes.shown.size(), 1u) << "a second box opened while the first was open";
  std::vector<qint64> closedAt;
  for (size_t i = 0; i < 3; ++i) {
    // Box i shows only after box i - 1 was closed.
    ASSERT_TRUE(PumpUntil([&] { return boxes.shown.size() == i + 1; }));
    if (i > 0) {
      // The gap from the last close to this show must reach kGapMs, less 20 ms for timer slack.
      EXPECT_GE(boxes.shown[i].at - closedAt.back(), TMessageThread::kGapMs - 20);
    }
    EXPECT_EQ(boxes.shown[i].message.Caption, QStringLiteral("box %1").arg(i + 1));
    // Taken just before closing, so the measured gap is no longer than the real one.
    closedAt.push_back(boxes.clock.elapsed());
    boxes.shown[i].close();
  }
  EXPECT_EQ(thread.QueuedCount(), 0);
}

TEST(MessageThread, ShutdownWaitsForTheOpenBoxAndDropsTheRest) {
  FakePresenter boxes;
  boxes.clock.start();
  TMessageThread thread(boxes);
  thread.AddMessage({QStringLiteral("first"), {}, 48});
  thread.AddMessage({QStringLiteral("second"), {}, 48});
  ASSERT_TRUE(PumpUntil([&] { return boxes.shown.size() == 1; }));
  // Timed from before the close is set off, so the wait is no longer than measured.
  QElapsedTimer waited;
  waited.start();
  // A timer closes the open box 200 ms later.
  QTimer::singleShot(200, [&] { boxes.shown[0].close(); });
  // Terminate returns only once the open box is closed.
  thread.Terminate();
  // 150 rather than 200 leaves room for timer slack.
  EXPECT_GE(waited.elapsed(), 150);
  EXPECT_FALSE(thread.BoxOpen());
  // A message added after Terminate is dropped.
  thread.AddMessage({QStringLiteral("late"), {}, 48});
  // This wait is longer than the one-second gap, so a kept message would have shown by now.
  QTest::qWait(1200);
  EXPECT_EQ(boxes.shown.size(), 1u);
  // The queued "second" message was dropped as well.
  EXPECT_EQ(thread.QueuedCount(), 0);
}

}  // namespace
}  // namespace remote
