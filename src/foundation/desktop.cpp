#include "foundation/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class QtDesktop final : public Desktop {
 public:
  bool Open(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
  bool ShowInFolder(const QString& path) override { return ShowItemsOverDBus(QDBusConnection::sessionBus(), path); }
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

Desktop& Desktop::Current() { return gDesktopSlot.Current(); }

Desktop* Desktop::Install(Desktop* desktop) { return gDesktopSlot.Install(desktop); }

}  // namespace idsnap
