#include "foundation/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <memory>
#include <utility>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

// The freedesktop opener; it exits 3 or 4 when it finds no program for the
// file, which QDesktopServices never hears of.
const QString kOpener = QStringLiteral("xdg-open");

// Starts the opener on `target` (a path or an address, as one argument) and
// tells `done` from the event loop whether it found a program.
void StartOpener(const QString& target, const std::function<void(bool opened)>& done) {
  // Without a parent: an opener that waits for the program it started may
  // outlive every window, and must not be killed with them.
  auto* opener = new QProcess;
  opener->setProgram(kOpener);
  opener->setArguments({target});
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  auto answered = std::make_shared<bool>(false);
  auto answer = [opener, done, answered](bool opened) {
    if (std::exchange(*answered, true)) return;
    opener->deleteLater();
    if (done) done(opened);
  };
  QObject::connect(opener, &QProcess::finished, opener, [answer](int code, QProcess::ExitStatus status) {
    answer(status == QProcess::NormalExit && code == 0);
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [answer](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) answer(false);
  });
  opener->start();
}

class QtDesktop final : public Desktop {
 public:
  bool Open(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
  bool ShowInFolder(const QString& path) override { return ShowItemsOverDBus(QDBusConnection::sessionBus(), path); }
  void OpenLocal(const QString& path, const std::function<void(bool opened)>& done) override {
    StartOpener(QFileInfo(path).absoluteFilePath(), done);
  }
  void OpenAddress(const QUrl& url, const std::function<void(bool opened)>& done) override {
    if (url.isLocalFile()) return OpenLocal(url.toLocalFile(), done);
    if (!url.isValid() || url.isEmpty()) {
      if (done) done(false);
      return;
    }
    StartOpener(url.toString(QUrl::FullyEncoded), done);
  }
};

SeamSlot<Desktop, QtDesktop> gDesktopSlot;

}  // namespace

bool ShowItemsOverDBus(const QDBusConnection& bus, const QString& path) {
  if (path.isEmpty() || !bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
  // A file manager that does not answer soon is as good as none: the folder
  // opens instead.
  const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kShowItemsTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

void Desktop::OpenLocal(const QString& path, const std::function<void(bool opened)>& done) {
  const bool opened = Open(QUrl::fromLocalFile(path));
  if (done) done(opened);
}

void Desktop::OpenAddress(const QUrl& url, const std::function<void(bool opened)>& done) {
  const bool opened = Open(url);
  if (done) done(opened);
}

Desktop& Desktop::Current() { return gDesktopSlot.Current(); }

Desktop* Desktop::Install(Desktop* desktop) { return gDesktopSlot.Install(desktop); }

}  // namespace idsnap
