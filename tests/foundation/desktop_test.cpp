/*
 * Tests ShowItemsOverDBus, which asks a file manager over a given D-Bus connection to show one
 * file and returns whether it answered. PrivateBus starts a dbus-daemon with a generated config,
 * which gives an empty private session bus. One connection plays the client. A second one
 * registers RecordingFileManager under the file manager's well-known name and object path. The
 * recorder runs on its own thread and stores the URI list of each ShowItems call, so the test can
 * check what was sent and that success depends on a reply.
 */
#include "foundation/desktop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "test_support.h"

namespace idsnap {
namespace {

// The bus name and object path the call is sent to.
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// A file manager that only records what it is asked to show. The bus calls
// it on its own thread, so the test's blocking call gets its answer.
class RecordingFileManager : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  // Returns false for anything but ShowItems on the file-manager interface, so the bus treats
  // those messages as unhandled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kFileManager || message.member() != QLatin1String("ShowItems")) return false;
    {
      QMutexLocker lock(&mutex_);
      // The first argument is the list of URIs. The lock is needed because this runs on the
      // manager's thread while the test reads from its own.
      shown_ << message.arguments().value(0).toStringList();
    }
    // Without this reply the client's blocking call would get no answer.
    connection.send(message.createReply());
    return true;
  }
  // Returns a copy taken under the lock.
  QStringList Shown() const {
    QMutexLocker lock(&mutex_);
    return shown_;
  }

 private:
  mutable QMutex mutex_;
  QStringList shown_;
};

// A private message bus with nothing on it: no services to start, so the
// desktop's real file manager is never reached.
class PrivateBus {
 public:
  // Any failure along the way leaves the address empty, and the test checks for that.
  explicit PrivateBus(const QString& folder) {
    const QString config = folder + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    // A session-type bus listening on a unix socket in the given folder, with EXTERNAL
    // authentication and a policy that lets any client send, own names and eavesdrop.
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=" +
        folder.toUtf8() +
        "</listen><auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    // --nofork keeps the daemon as this process's child, so kill reaches it. --print-address
    // writes the bus address on standard output.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(test::kHangMs)) return;
    // Waits until a whole line is available or a wait times out.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(test::kHangMs)) {
    }
    // Trimmed to drop the line's newline.
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  const QString& Address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

class DesktopTest : public test::TempDirTest {};

TEST_F(DesktopTest, WithoutABusNoFileManagerTakesTheFile) {
  // No socket exists at this path, so the named connection is never connected.
  const QDBusConnection none =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=") + TempPath("no-bus"), QStringLiteral("idsnap-none"));
  EXPECT_FALSE(none.isConnected());
  EXPECT_FALSE(ShowItemsOverDBus(none, TempPath("photo.jpg")));
  // Releases the connection name so it can be used again.
  QDBusConnection::disconnectFromBus(QStringLiteral("idsnap-none"));
}

TEST_F(DesktopTest, TheFileManagerGetsTheFilesUriAndOnlyItsAnswerCounts) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
    GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
  PrivateBus bus(TempRoot());
  ASSERT_FALSE(bus.Address().isEmpty());
  QDBusConnection client = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("idsnap-client"));
  QDBusConnection server = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("idsnap-server"));
  ASSERT_TRUE(client.isConnected());
  ASSERT_TRUE(server.isConnected());
  // The Cyrillic letters and the space check that the path is sent as a percent-encoded file URI.
  const QString photo = TempPath("Иванов 35x45.jpg");

  // With no owner of the file-manager name, the call gets no answer and returns false.
  EXPECT_FALSE(ShowItemsOverDBus(client, photo)) << "no file manager on the bus";

  // Calls reach an object on its own thread: this one answers while the
  // test's thread waits for the answer.
  QThread managerThread;
  managerThread.start();
  RecordingFileManager manager;
  manager.moveToThread(&managerThread);
  ASSERT_TRUE(server.registerVirtualObject(kFileManagerPath, &manager));
  ASSERT_TRUE(server.registerService(kFileManager));
  EXPECT_TRUE(ShowItemsOverDBus(client, photo));
  // Exactly one URI, in QUrl::fromLocalFile form.
  EXPECT_EQ(manager.Shown(), QStringList{QUrl::fromLocalFile(photo).toString()});
  // An empty path returns false, and no call reaches the manager: its count stays at one.
  EXPECT_FALSE(ShowItemsOverDBus(client, QString()));
  EXPECT_EQ(manager.Shown().size(), 1);

  // Unregisters before the manager's thread stops, then drops both named connections.
  server.unregisterObject(kFileManagerPath);
  server.unregisterService(kFileManager);
  managerThread.quit();
  managerThread.wait();
  QDBusConnection::disconnectFromBus(QStringLiteral("idsnap-client"));
  QDBusConnection::disconnectFromBus(QStringLiteral("idsnap-server"));
}

}  // namespace
}  // namespace idsnap
