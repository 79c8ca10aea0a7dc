// The editor's side of the camera program: the menu item that starts it and
// the photos it hands over through the local socket.
#include <sys/stat.h>

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <future>

#include "handover/handover.h"
#include "main_window_fixture.h"

namespace idsnap::test {
namespace {

// The editor's runtime folder is the test's own (0700), set before the
// window makes its server.
class CameraHandoverTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    qputenv("XDG_RUNTIME_DIR", oldRuntime_);
  }
  // Sends as the camera program does, from another thread, and runs the
  // window's loop until the reply came.
  handover::SendResult Send(uint32_t dwData, const QString& text) {
    const int32_t token = Ctx().HandoverToken;
    auto sent = std::async(std::launch::async,
                           [token, dwData, text] { return handover::SendHandover(token, dwData, text, 3000); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(5);
    return sent.get();
  }
  QString MakeCameraProgram(QFile::Permissions permissions) {
    const QString folder = TempPath(QStringLiteral("program/Remote"));
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile program(folder + QStringLiteral("/remote"));
    EXPECT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(permissions);
    return program.fileName();
  }

  QTemporaryDir runtime_;
  QByteArray oldRuntime_;
};

TEST_F(CameraHandoverTest, MenuItemStartsTheCameraProgramWithPathAndToken) {
  QMenu* file = form->menuBar()->findChildren<QMenu*>().first();
  QStringList captions;
  for (QAction* a : file->actions()) captions << a->text();
  const qsizetype open = captions.indexOf(QStringLiteral("Открыть фото"));
  ASSERT_GE(open, 0);
  EXPECT_EQ(captions.value(open + 1), QStringLiteral("Недавние файлы"));
  EXPECT_EQ(captions.value(open + 2), QStringLiteral("Управление  фотокамерой"));
  QAction* item = Child<QAction>("ItemCanon");
  ASSERT_TRUE(item);

  ScopedProcessLauncher launcher;
  EXPECT_FALSE(item->isEnabled());  // no camera program
  const QString program = MakeCameraProgram(QFile::ReadOwner | QFile::WriteOwner);
  emit file->aboutToShow();
  EXPECT_FALSE(item->isEnabled());  // not executable
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  emit file->aboutToShow();
  ASSERT_TRUE(item->isEnabled());
  QFile::remove(program);
  item->trigger();  // gone since the menu opened: nothing at all
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_TRUE(Journal(LogKind::CameraProgramStart).empty());
  MakeCameraProgram(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  launcher.result = false;
  item->trigger();
  EXPECT_TRUE(Journal(LogKind::CameraProgramStart).empty()) << "journalled a start that failed";
  launcher.result = true;
  item->trigger();
  ASSERT_EQ(launcher.started.size(), 2u);
  const auto& start = launcher.started.back();
  EXPECT_EQ(start.program, QFileInfo(program).absoluteFilePath());
  EXPECT_EQ(start.arguments,
            (QStringList{QCoreApplication::applicationFilePath(), QString::number(Ctx().HandoverToken)}));
  EXPECT_EQ(start.workingFolder, QFileInfo(program).absolutePath());
  EXPECT_GE(Ctx().HandoverToken, 1);
  const auto records = Journal(LogKind::CameraProgramStart);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Msg, QStringLiteral("Запущена программа управления камерами Canon"));
}

TEST_F(CameraHandoverTest, AHandedOverPhotoOpensAndOthersChangeNothing) {
  // Not a photo path, a missing file, a FIFO: answered, ignored.
  EXPECT_EQ(Send(2, photo), handover::SendResult::Delivered);
  EXPECT_EQ(Send(handover::kPhotoPath, TempPath(QStringLiteral("missing.jpg"))), handover::SendResult::Delivered);
  const QString fifo = TempPath(QStringLiteral("pipe.jpg"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(Send(handover::kPhotoPath, fifo), handover::SendResult::Delivered);
  EXPECT_TRUE(Project().SrcBitmap().Empty());
  EXPECT_TRUE(Journal(LogKind::CameraPhoto).empty());

  EXPECT_EQ(Send(handover::kPhotoPath, photo), handover::SendResult::Delivered);
  EXPECT_FALSE(Project().SrcBitmap().Empty());
  const auto records = Journal(LogKind::CameraPhoto);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Msg, QStringLiteral("Получена фотография из программы управления камерами Canon"));
  EXPECT_TRUE(form->StatusPanel(0)->text().contains(QFileInfo(photo).fileName()))
      << form->StatusPanel(0)->text().toStdString();
}

}  // namespace
}  // namespace idsnap::test
