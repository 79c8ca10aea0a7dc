// The editor's side of the camera program: the menu item that starts it and
// the photos it hands over through the local socket.
#include <sys/stat.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <future>

#include "foundation/ui/layered_image_view.h"
#include "handover/handover.h"
#include "main_window_fixture.h"
#include "retouch/ui/form_editor.h"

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
    const int32_t token = Ctx().handoverToken_;
    auto sent = std::async(std::launch::async,
                           [token, dwData, text] { return handover::SendHandover(token, dwData, text, 3000); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(5);
    return sent.get();
  }
  // Runs the loop until `done` holds (the photo opens after the answer).
  template <typename Pred>
  bool WaitFor(Pred done, int ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QTest::qWait(10);
    return done();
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
            (QStringList{QCoreApplication::applicationFilePath(), QString::number(Ctx().handoverToken_)}));
  EXPECT_EQ(start.workingFolder, QFileInfo(program).absolutePath());
  EXPECT_GE(Ctx().handoverToken_, 1);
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
  ASSERT_TRUE(WaitFor([&] { return !Project().SrcBitmap().Empty(); }));
  const auto records = Journal(LogKind::CameraPhoto);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Msg, QStringLiteral("Получена фотография из программы управления камерами Canon"));
  EXPECT_TRUE(form->StatusPanel(0)->text().contains(QFileInfo(photo).fileName()))
      << form->StatusPanel(0)->text().toStdString();
}

// Photos handed over while the retouch window is open wait for it: the
// camera program is answered at once, the window's "Применить" goes to the
// first photo, and only the newest photo opens once the window has closed.
TEST_F(CameraHandoverTest, APhotoHandedOverUnderTheRetouchWindowOpensAfterIt) {
  OpenAndMark();
  form->ButtonNext2Click();
  ASSERT_EQ(Page(), kPageEditor);
  const Bitmap32 first = Project().SrcBitmap();
  const QString older = TempPath(QStringLiteral("older.jpg"));
  const QString second = TempPath(QStringLiteral("second.jpg"));
  ASSERT_TRUE(QFile::copy(TempPath(QStringLiteral("program/Res/Samples/002.jpg")), older));
  ASSERT_TRUE(QFile::copy(older, second));
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* editor = qobject_cast<retouch::TFormEditor*>(QApplication::activeModalWidget());
    ASSERT_TRUE(editor);
    seen = true;
    EXPECT_EQ(Send(handover::kPhotoPath, older), handover::SendResult::Delivered);
    EXPECT_EQ(Send(handover::kPhotoPath, second), handover::SendResult::Delivered);
    QTest::qWait(300);  // past the retry: the window is still up
    EXPECT_EQ(Project().SrcFile(), photo) << "opened under the retouch window";
    QWidget* viewport = editor->Image32()->viewport();
    const QPointF at = editor->Image32()->BitmapToControl(QPointF(first.Width() / 2, first.Height() / 2));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
    editor->ButtonSave()->click();
    // The stroke went to the first photo.
    EXPECT_EQ(Project().SrcFile(), photo);
    EXPECT_NE(Project().SrcBitmap(), first);
    EXPECT_EQ(Project().SrcBitmap().Width(), first.Width());
    EXPECT_TRUE(Ctx().ModifiedProject);
  });
  prompts.messageAnswers = {MsgResult::No};  // the save question of the edited photo
  Child<QPushButton>("ButtonEditor3")->click();
  ASSERT_TRUE(seen);
  ASSERT_TRUE(WaitFor([&] { return Project().SrcFile() == second; }));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kAskSavePrepared);
  // The journal in order: the two receipts and the edit, then one opening.
  Ctx().LogManager->LoadAllRecords();
  std::vector<std::pair<LogKind, QString>> tail;
  for (const auto& r : Ctx().LogManager->List())
    if (r->IdAction == LogKind::CameraPhoto || r->IdAction == LogKind::Edit || r->IdAction == LogKind::OpenFile)
      tail.emplace_back(r->IdAction, r->Msg);
  ASSERT_GE(tail.size(), 4u);
  tail.erase(tail.begin(), tail.end() - 4);
  EXPECT_EQ(tail[0].first, LogKind::CameraPhoto);
  EXPECT_EQ(tail[1].first, LogKind::CameraPhoto);
  EXPECT_EQ(tail[2].first, LogKind::Edit);
  EXPECT_EQ(tail[3], std::make_pair(LogKind::OpenFile, QStringLiteral("Открытие файла %1.").arg(second)));
  QTest::qWait(300);
  EXPECT_EQ(Project().SrcFile(), second) << "the older photo opened after the newest";
}

// The open dialog was the modal window a camera photo waited for, so the
// photo the user chose in it was replaced 200 ms later: the later choice
// wins, and the user learns where the camera photo is.
TEST_F(CameraHandoverTest, APhotoTheUserOpensMeanwhileWinsOverAWaitingCameraPhoto) {
  const QString camera = TempPath(QStringLiteral("camera.jpg"));
  const QString chosen = TempPath(QStringLiteral("chosen.jpg"));
  ASSERT_TRUE(QFile::copy(TempPath(QStringLiteral("program/Res/Samples/002.jpg")), camera));
  ASSERT_TRUE(QFile::copy(TempPath(QStringLiteral("program/Res/Samples/003.jpg")), chosen));

  // The open dialog as a real modal window: the camera photo arrives while
  // it is up, and chosen.jpg is picked as it closes.
  class DialogPrompts : public FakePrompts {
   public:
    std::function<void()> whileOpen;
    FileChoice OpenFiles(const FileRequest&) override {
      QDialog dialog;
      QTimer::singleShot(0, &dialog, [&] {
        whileOpen();
        dialog.accept();
      });
      dialog.exec();
      return {true, {chosenFile}, {}};
    }
    QString chosenFile;

   private:
    Installed<Prompts> installed_{this};
  } dialogPrompts;
  dialogPrompts.chosenFile = chosen;
  bool seen = false;
  dialogPrompts.whileOpen = [&] {
    ASSERT_TRUE(QApplication::activeModalWidget());
    seen = true;
    EXPECT_EQ(Send(handover::kPhotoPath, camera), handover::SendResult::Delivered);
    QTest::qWait(300);  // past the retry: the dialog still holds it
    EXPECT_TRUE(Project().SrcBitmap().Empty());
  };
  form->ButtonOpenFile2Click(nullptr);
  ASSERT_TRUE(seen);
  QTest::qWait(500);
  EXPECT_EQ(Project().SrcFile(), chosen) << "the waiting camera photo replaced the user's choice";
  ASSERT_EQ(dialogPrompts.messages.size(), 1u);
  EXPECT_EQ(dialogPrompts.messages[0].text, kMsgCameraPhotoNotOpened.arg(camera));
  EXPECT_EQ(dialogPrompts.messages[0].flags.icon, MsgIcon::Information);
  EXPECT_TRUE(QFileInfo::exists(camera)) << "the dropped photo stays on disk";
  const auto opened = Journal(LogKind::OpenFile);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Msg, QStringLiteral("Открытие файла %1.").arg(chosen));

  // A photo handed over afterwards opens as before.
  EXPECT_EQ(Send(handover::kPhotoPath, camera), handover::SendResult::Delivered);
  EXPECT_TRUE(WaitFor([&] { return Project().SrcFile() == camera; }));
  EXPECT_EQ(dialogPrompts.messages.size(), 1u);
}

}  // namespace
}  // namespace idsnap::test
