// End to end: the editor starts the camera program from its program folder;
// a test build of that program plays the user on the simulated camera
// (connect, shoot, select, send), and the editor opens the photo it hands over.
#include <signal.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "main_window_fixture.h"

namespace idsnap::test {
namespace {

// Environment values set for the child and put back afterwards.
// Runs the event loop until `done` holds or `ms` have passed; whether it held.
template <typename Pred>
bool WaitFor(Pred done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QTest::qWait(20);
  return done();
}

class ScopedEnvironment {
 public:
  void Set(const char* name, const QString& value) {
    saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    qputenv(name, QFile::encodeName(value));
  }
  ~ScopedEnvironment() { Restore(); }
  void Restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->was)
        qputenv(it->name, it->value);
      else
        qunsetenv(it->name);
    }
    saved_.clear();
  }

 private:
  struct Saved {
    const char* name;
    bool was;
    QByteArray value;
  };
  std::vector<Saved> saved_;
};

class CameraProgramEndToEndTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.Set("XDG_RUNTIME_DIR", runtime_.path());
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    env_.Restore();
  }

  QTemporaryDir runtime_;
  ScopedEnvironment env_;
};

TEST_F(CameraProgramEndToEndTest, TheCameraProgramShootsAndTheEditorOpensThePhoto) {
  // The program folder's "Remote/": the playing camera program and the camera backends.
  const QString remote = TempPath(QStringLiteral("program/Remote"));
  ASSERT_TRUE(QDir().mkpath(remote));
  ASSERT_TRUE(QFile::copy(QStringLiteral(IDSNAP_REMOTE_PLAYER), remote + QStringLiteral("/remote")));
  QFile::setPermissions(remote + QStringLiteral("/remote"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The simulated backends live in "Remote/sim/", loaded since REMOTE_SIM_SCENARIO is set.
  ASSERT_TRUE(QDir().mkpath(remote + QStringLiteral("/sim")));
  for (const char* backend : {"libCDSDK.so", "libPRSDK.so", "libEDSDK.so"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(IDSNAP_REMOTE_BACKEND_DIR "/") + QLatin1String(backend),
                            remote + QStringLiteral("/sim/") + QLatin1String(backend)))
        << backend;

  // The simulated camera, and the child's home and data folders in this test's folder.
  // The shipped EOS camera with small pictures.
  const QString scenario = TempPath(QStringLiteral("camera.json"));
  {
    QFile shipped(QStringLiteral(IDSNAP_SOURCE_DIR "/data/remote/eos-5d.json"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonArray cameras = root.value("cameras").toArray();
    QJsonObject camera = cameras.at(0).toObject();
    camera["pictureSize"] = QJsonArray{640, 400};
    cameras[0] = camera;
    root["cameras"] = cameras;
    QFile f(scenario);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(root).toJson());
  }
  const QString home = TempPath(QStringLiteral("home"));
  const QString done = TempPath(QStringLiteral("done.txt"));
  ASSERT_TRUE(QDir().mkpath(home));
  QAction* item = Child<QAction>("ItemCanon");
  ASSERT_TRUE(item);
  {
    ScopedEnvironment child;
    child.Set("REMOTE_SIM_SCENARIO", scenario);
    child.Set("REMOTE_PLAYER_DONE", done);
    child.Set("HOME", home);
    child.Set("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    child.Set("XDG_DATA_HOME", home + QStringLiteral("/data"));
    child.Set("XDG_CACHE_HOME", home + QStringLiteral("/cache"));
    child.Set("TMPDIR", home + QStringLiteral("/tmp"));
    QDir().mkpath(home + QStringLiteral("/tmp"));
    QMenu* file = form->menuBar()->findChildren<QMenu*>().first();
    emit file->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  }
  ASSERT_EQ(Journal(LogKind::CameraProgramStart).size(), 1u);

  // The editor runs its loop while the camera program works and hands over.
  // Longer than the player's own wait for its photo, which it reports.
  if (!WaitFor([&] { return QFile::exists(done); }, 120000)) {
    // A player that did not finish is ended here, so it holds nothing open.
    QFile pid(done + QStringLiteral(".pid"));
    if (pid.open(QIODevice::ReadOnly)) ::kill(static_cast<pid_t>(pid.readAll().toLongLong()), SIGKILL);
    FAIL() << "the camera program did not finish";
  }
  QFile result(done);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(result.readAll()).trimmed(), QStringLiteral("exit=0 step=send"));

  const auto received = Journal(LogKind::CameraPhoto);
  ASSERT_EQ(received.size(), 1u);
  // The photo opens from the loop once the camera program has its answer.
  ASSERT_TRUE(WaitFor([&] { return !Project().SrcBitmap().Empty(); }, 60000));
  EXPECT_EQ(Project().SrcBitmap().Image().size(), QSize(640, 400));
  // The photo lies in the child's Documents folder, named after the moment it was asked for.
  const QStringList photos = QDir(home + QStringLiteral("/Documents")).entryList({QStringLiteral("*.jpg")});
  ASSERT_EQ(photos.size(), 1) << photos.join(' ').toStdString();
  EXPECT_TRUE(form->StatusPanel(0)->text().contains(photos[0])) << form->StatusPanel(0)->text().toStdString();
  // Its values went to the child's own config folder.
  EXPECT_TRUE(QDir(home + QStringLiteral("/config/Orvel Software")).exists());
}

}  // namespace
}  // namespace idsnap::test
