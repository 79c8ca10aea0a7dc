#include "foundation/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <atomic>

namespace idsnap {

namespace {

bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Qt's override cursors form a stack, which gives the nesting.
class QtBusyCursor final : public BusyCursorBackend {
 public:
  void Begin() override {
    if (HaveGui()) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  void End() override {
    if (HaveGui()) QGuiApplication::restoreOverrideCursor();
  }
};

std::atomic<BusyCursorBackend*> gInstalled{nullptr};

}  // namespace

BusyCursorBackend& BusyCursorBackend::Current() {
  if (BusyCursorBackend* b = gInstalled.load()) return *b;
  static QtBusyCursor production;
  return production;
}

BusyCursorBackend* BusyCursorBackend::Install(BusyCursorBackend* backend) { return gInstalled.exchange(backend); }

}  // namespace idsnap
