// Opening a file, folder or web page with the desktop's handler. Tests
// install a recording double (ScopedDesktop in tests/support/fakes.h).
#pragma once

#include <QUrl>

namespace idsnap {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // True when the desktop accepted the request.
  virtual bool Open(const QUrl& url) = 0;

  // The installed instance, else the production one (made on first use).
  static Desktop& Current();
  // Installs `desktop` (nullptr: back to production); returns the previous
  // installed one. The caller keeps ownership.
  static Desktop* Install(Desktop* desktop);
};

}  // namespace idsnap
