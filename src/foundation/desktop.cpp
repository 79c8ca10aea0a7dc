#include "foundation/desktop.h"

#include <QDesktopServices>
#include <atomic>

namespace idsnap {

namespace {

class QtDesktop final : public Desktop {
 public:
  bool Open(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

std::atomic<Desktop*> gInstalled{nullptr};

}  // namespace

Desktop& Desktop::Current() {
  if (Desktop* d = gInstalled.load()) return *d;
  static QtDesktop production;
  return production;
}

Desktop* Desktop::Install(Desktop* desktop) { return gInstalled.exchange(desktop); }

}  // namespace idsnap
