#include "foundation/ui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace idsnap {

namespace {

// A scroll bar is the panel's own: its wheel always scrolls.
bool TakesValueFromWheel(const QObject* object) {
  if (qobject_cast<const QScrollBar*>(object)) return false;
  return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
         qobject_cast<const QAbstractSlider*>(object);
}

// The nearest scrolled area whose viewport holds `widget`, within its window.
QAbstractScrollArea* AreaAround(const QWidget* widget) {
  for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
    if (area && area->viewport() == w) return area;
  }
  return nullptr;
}

class WheelGuard final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish && TakesValueFromWheel(watched)) {
      // Qt gives the focus to a wheel-focus control before any filter sees
      // the turn, and a focused control takes it; a click or Tab still does.
      auto* control = static_cast<QWidget*>(watched);
      if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (event->type() != QEvent::Wheel || !TakesValueFromWheel(watched)) return false;
    auto* control = static_cast<QWidget*>(watched);
    if (control->hasFocus()) return false;
    QAbstractScrollArea* area = AreaAround(control);
    if (!area) return false;
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    // The panel scrolls; one already at its end hands the turn outwards.
    for (; area; area = AreaAround(area)) {
      QWidget* viewport = area->viewport();
      QWheelEvent turn(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
      turn.setTimestamp(wheel->timestamp());
      QCoreApplication::sendEvent(viewport, &turn);
      if (turn.isAccepted()) break;
    }
    // Taken here: neither the control nor its parents see it again.
    event->accept();
    return true;
  }
};

constexpr const char* kGuardName = "idsnapWheelGuard";

void InstallOnTheApplication() {
  if (QCoreApplication* app = QCoreApplication::instance()) InstallWheelGuard(*app);
}

}  // namespace

void InstallWheelGuard(QCoreApplication& app) {
  if (app.findChild<WheelGuard*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly)) return;
  auto* guard = new WheelGuard(&app);
  guard->setObjectName(QLatin1String(kGuardName));
  app.installEventFilter(guard);
}

}  // namespace idsnap

namespace {
void InstallWheelGuardOnStart() { idsnap::InstallOnTheApplication(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(InstallWheelGuardOnStart)

// What the linker is told to find, so that it takes this file.
extern "C" void idsnap_wheel_guard_linked() {}
