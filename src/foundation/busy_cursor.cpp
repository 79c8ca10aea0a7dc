#include "foundation/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

#include "foundation/seam_slot.h"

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

SeamSlot<BusyCursorBackend, QtBusyCursor> gBusyCursorSlot;

}  // namespace

BusyCursorBackend& BusyCursorBackend::Current() { return gBusyCursorSlot.Current(); }

BusyCursorBackend* BusyCursorBackend::Install(BusyCursorBackend* backend) { return gBusyCursorSlot.Install(backend); }

}  // namespace idsnap
