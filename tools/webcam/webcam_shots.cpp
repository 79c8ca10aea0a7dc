// Pictures of the web camera window over a drawn capture:
//   idsnap_webcam_shots [<folder>]   (the current folder by default)
// The window with no camera connected, the device dialog, the hidden source
// panel shown for the picture (a capture card with a tuner and a second input,
// faked at the video device calls), the live picture and a still. Settings go
// to a temporary folder. Prints the path of every
// file written; exits non-zero when one fails.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "editor/ui/form_web_camera.h"
#include "editor/ui/form_web_connect.h"
#include "fake_v4l2.h"
#include "fake_video_capture.h"
#include "foundation/numeric_locale.h"
#include "foundation/paths.h"

using namespace idsnap;

namespace {

bool Save(QWidget& window, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  if (!window.grab().save(path)) {
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
  }
  QTextStream(stdout) << path << "\n";
  return true;
}

// Lets the drawn live picture run for a moment.
void Run(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ShotHost : public WebCameraHost {
 public:
  QString web;
  OpenFileResult OpenWebPhoto(const QString&) override { return OpenFileResult::Nothing; }
  QString WebFolder() override { return web; }
  TLogManager* WebLog() override { return nullptr; }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  QTemporaryDir scratch;
  if (!scratch.isValid()) return 1;
  for (const char* sub : {"program", "appdata", "config", "tmp"}) QDir(scratch.path()).mkpath(QString::fromLatin1(sub));
  PathsOverride paths(scratch.filePath(QStringLiteral("program")), scratch.filePath(QStringLiteral("appdata")),
                      scratch.filePath(QStringLiteral("config")), scratch.filePath(QStringLiteral("tmp")));
  // The first camera's card: a television input on a tuner with a signal
  // and a composite input; the machine's own devices are never touched.
  test::ScopedFakeV4l2 v4l2;
  v4l2.devices = {
      {.card = QStringLiteral("USB Camera"),
       .inputs = {{QStringLiteral("Television"), true}, {QStringLiteral("Composite"), false, V4L2_IN_ST_NO_SIGNAL}},
       .current = 1,
       .signal = 0xFFFF},
      {.card = QStringLiteral("Integrated Webcam")}};
  ShotHost host;
  host.web = scratch.filePath(QStringLiteral("appdata")) + QStringLiteral("/Web/");
  bool ok = true;

  TFormWebCamera window(std::make_unique<test::FakeVideoCapture>(), host);
  window.show();
  Run(100);
  ok &= Save(window, dir, QStringLiteral("web_camera_disconnected.png"));

  // The dialog is modal: it is pictured from inside its own loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TFormWebConnect*>(QApplication::activeModalWidget());
    if (!dialog) {
      ok = false;
      return;
    }
    // The source panel stays hidden in the program: shown here only for the
    // picture, over the window's right side.
    dialog->ComboBoxDevice->setCurrentIndex(0);
    window.ComboBox2->setCurrentIndex(0);
    window.Edit3->setText(QStringLiteral("21"));
    window.PanelHideRight->adjustSize();
    window.PanelHideRight->move(window.width() - window.PanelHideRight->width() - 8, 48);
    window.PanelHideRight->show();
    window.PanelHideRight->raise();
    Run(100);
    ok &= Save(window, dir, QStringLiteral("web_camera_source_panel.png"));
    window.PanelHideRight->hide();
    dialog->ComboBoxDevice->setCurrentIndex(1);
    dialog->ComboBoxFormats->setCurrentIndex(1);
    Run(100);
    ok &= Save(*dialog, dir, QStringLiteral("web_camera_connect.png"));
    dialog->ButtonSave->click();
  });
  window.ButtonConnection->click();
  Run(500);
  ok &= Save(window, dir, QStringLiteral("web_camera_live.png"));

  window.ButtonTake->click();
  Run(100);
  ok &= Save(window, dir, QStringLiteral("web_camera_still.png"));
  return ok ? 0 : 1;
}
