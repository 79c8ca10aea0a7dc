// "Отправить в редактор": to the calling editor through a real socket, or to
// the outside editor as its one argument.
#include "remote/photo_send.h"

#include <QFile>
#include <QtTest/QTest>
#include <future>

#include "fakes.h"
#include "handover/handover.h"
#include "test_support.h"

namespace remote {
namespace {

// XDG_RUNTIME_DIR points at an owner-only folder inside the temp dir, so handover sockets stay
// there; TearDown puts the old value back. The editor file is created empty so that it exists on
// disk.
class PhotoSendTest : public idsnap::test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    runtime_ = TempPath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime_));
    QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
    QFile f(editor_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", oldRuntime_);
    TempDirTest::TearDown();
  }
  SendOutcome SendWhilePumping(int32_t token) {
    // The send runs on another thread while this thread pumps events. The handover server lives on
    // this thread and can accept and answer only while its event loop runs.
    auto sent = std::async(std::launch::async, [&] { return SendPhotoToEditor(token, editor_, photo_); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(5);
    return sent.get();
  }

  QString runtime_;
  QByteArray oldRuntime_;
  QString editor_ = TempPath(QStringLiteral("editor"));
  QString photo_ = TempPath(QStringLiteral("photos/261214090507.jpg"));
};

TEST_F(PhotoSendTest, ToTheCallerOrTheOutsideEditor) {
  ASSERT_TRUE(QDir().mkpath(TempPath(QStringLiteral("photos"))));
  {
    QFile f(photo_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Records program starts instead of making them; `result` sets the success that each start
  // reports.
  idsnap::test::ScopedProcessLauncher launcher;
  // A missing photo gives Nothing. An empty editor path, or an editor file that is not there,
  // gives EditorMissing even with a caller token. None of these start anything.
  EXPECT_EQ(SendPhotoToEditor(0, editor_, TempPath(QStringLiteral("missing.jpg"))), SendOutcome::Nothing);
  EXPECT_EQ(SendPhotoToEditor(0, QString(), photo_), SendOutcome::EditorMissing);
  EXPECT_EQ(SendPhotoToEditor(77, TempPath(QStringLiteral("gone")), photo_), SendOutcome::EditorMissing);
  EXPECT_TRUE(launcher.started.empty());

  // Without a caller: the outside editor with the photo as its one argument.
  EXPECT_EQ(SendPhotoToEditor(0, editor_, photo_), SendOutcome::EditorStarted);
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0].program, editor_);
  EXPECT_EQ(launcher.started[0].arguments, QStringList{photo_});
  // The editor starts in the photo's own folder.
  EXPECT_EQ(launcher.started[0].workingFolder, TempPath(QStringLiteral("photos")));
  launcher.result = false;
  // A launch that reports failure gives StartFailed. That attempt is still recorded, which is why
  // the count later reads 2.
  EXPECT_EQ(SendPhotoToEditor(0, editor_, photo_), SendOutcome::StartFailed);

  // With a caller that is gone: reported, nothing started.
  EXPECT_EQ(SendPhotoToEditor(77, editor_, photo_), SendOutcome::HandoverFailed);
  // With a caller listening: handed over and answered.
  QStringList received;
  idsnap::handover::HandoverServer server(
      [&](const idsnap::handover::HandoverFrame& frame) { received << frame.text; });
  ASSERT_EQ(server.Listen(77), idsnap::handover::HandoverServer::ListenResult::Listening);
  EXPECT_EQ(SendWhilePumping(77), SendOutcome::HandedOver);
  // The server receives the photo's path as the frame text, and no third start is recorded.
  EXPECT_EQ(received, QStringList{photo_});
  EXPECT_EQ(launcher.started.size(), 2u);
}

}  // namespace
}  // namespace remote
