// Opening a file, folder or web page with the desktop's handler. Tests
// install a recording double (ScopedDesktop in tests/support/fakes.h).
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QDBusConnection;

namespace idsnap {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // True when the desktop accepted the request.
  virtual bool Open(const QUrl& url) = 0;
  // Shows the file selected in the desktop's file manager; true when one
  // took the request (the caller opens the folder otherwise).
  virtual bool ShowInFolder(const QString& path) = 0;
  // Opens a file or folder of this computer with the desktop's program for
  // it. `done` hears whether one took it: in production later, from the
  // event loop, once the opener has ended (it says by its exit status
  // whether it found a program), so the window never waits for it.
  virtual void OpenLocal(const QString& path, const std::function<void(bool opened)>& done);
  // Opens an address (a web page; a file: address as OpenLocal does) with
  // the desktop's program for it; `done` hears as for OpenLocal.
  virtual void OpenAddress(const QUrl& url, const std::function<void(bool opened)>& done);

  // The installed instance, else the production one (made on first use).
  static Desktop& Current();
  // Installs `desktop` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static Desktop* Install(Desktop* desktop);
};

// The freedesktop file-manager interface: ShowItems with the file's URI on
// `bus`, waiting at most kShowItemsTimeoutMs for the answer. False when the
// bus is not connected, no file manager offers the interface, or it answers
// with an error.
inline constexpr int kShowItemsTimeoutMs = 2000;
bool ShowItemsOverDBus(const QDBusConnection& bus, const QString& path);

}  // namespace idsnap
