// A test build of the camera program whose main() plays the user on the
// simulated camera: connect, "Сделать снимок", select the photo that arrives,
// "Отправить в редактор". When the program has ended it writes its exit code,
// and the step it stopped at, to the file named by REMOTE_PLAYER_DONE.
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "fakes.h"
#include "foundation/file_size_limit.h"
#include "foundation/numeric_locale.h"
#include "remote/ui/form_remote.h"
#include "remote/ui/remote_app.h"
#include "remote/ui/remote_image_browser.h"
#include "remote/ui/remote_program.h"

namespace {

QString step = QStringLiteral("start");
bool failed = false;

// The first failure is the one reported.
void Fail(const QString& why) {
  if (failed) return;
  failed = true;
  step = why;
  QCoreApplication::exit(3);
}

void Play(remote::TFormRemote& form) {
  step = QStringLiteral("connect");
  form.ButtonConnection->click();
  if (failed) return;
  if (form.StatusText() != QStringLiteral("Камера подключена"))
    return Fail(QStringLiteral("connect: ") + form.StatusText());
  step = QStringLiteral("shoot");
  form.ButtonTakePic->click();
  // Wait for the photo to arrive in the browser, then send it.
  auto* poll = new QTimer(&form);
  auto waited = std::make_shared<QElapsedTimer>();
  waited->start();
  QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, waited] {
    if (form.ImageBrowser->Count() == 0) {
      if (waited->elapsed() > 60000) {
        poll->stop();
        Fail(QStringLiteral("no photo arrived"));
      }
      return;
    }
    poll->stop();
    step = QStringLiteral("send");
    form.ImageBrowser->Select(0);
    form.ImageBrowserImageSelect(0);  // as the user's click does
    form.ButtonSend->click();
    // Handed over: the window closed and the program ends.
    if (form.isVisible()) Fail(QStringLiteral("send: ") + form.StatusText());
  });
  poll->start(50);
}

}  // namespace

// The player reads every message instead of waiting in front of it: an
// error ends the play.
class PlayerPrompts : public idsnap::test::ScopedPrompts {
 public:
  idsnap::MsgResult ShowMessageBox(const QString& text, idsnap::MsgFlags flags) override {
    if (flags.icon == idsnap::MsgIcon::Error) Fail(step + QStringLiteral(": ") + text);
    return ScopedPrompts::ShowMessageBox(text, flags);
  }
};

int main(int argc, char** argv) {
  remote::RemoteApp app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  idsnap::FailWritesPastTheFileSizeLimit();
  PlayerPrompts prompts;
  // The test ends a player that does not finish.
  QFile pid(qEnvironmentVariable("REMOTE_PLAYER_DONE") + QStringLiteral(".pid"));
  if (pid.open(QIODevice::WriteOnly)) pid.write(QByteArray::number(QCoreApplication::applicationPid()));
  pid.close();
  const int result = remote::RunRemoteProgram(app, Play);
  QFile done(qEnvironmentVariable("REMOTE_PLAYER_DONE"));
  if (done.open(QIODevice::WriteOnly)) done.write(QStringLiteral("exit=%1 step=%2\n").arg(result).arg(step).toUtf8());
  return result;
}
