#include "foundation/desktop.h"

#include <QDesktopServices>

#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

class QtDesktop final : public Desktop {
 public:
  bool Open(const QUrl& url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

SeamSlot<Desktop, QtDesktop> gSlot;

}  // namespace

Desktop& Desktop::Current() { return gSlot.Current(); }

Desktop* Desktop::Install(Desktop* desktop) { return gSlot.Install(desktop); }

}  // namespace idsnap
