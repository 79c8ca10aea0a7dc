#include "foundation/ui/form_placement.h"

#include <QScreen>
#include <QWidget>

#include "foundation/application_settings.h"
#include "foundation/settings_store.h"

namespace idsnap {

namespace {

const QString kWidth = QStringLiteral("_W");
const QString kHeight = QStringLiteral("_H");
const QString kState = QStringLiteral("_WS");

}  // namespace

void SaveFormPlacement(SettingsStore& Store, const QString& Company, const QString& Product, QWidget* Window) {
  if (!Window) return;
  const QString name = Window->objectName();
  if (name.isEmpty()) return;  // the values would belong to no window
  const Qt::WindowStates state = Window->windowState();
  // A full-screen size is the screen's, not a size the user chose.
  if (state & (Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  try {
    const QString key = ProductKeyPath(Company, Product);
    SettingsStore::Batch batch(Store);
    if (state & Qt::WindowMaximized) {
      batch.WriteInteger(key, name + kState, wsMaximized);
    } else {
      batch.WriteInteger(key, name + kWidth, Window->width());
      batch.WriteInteger(key, name + kHeight, Window->height());
      batch.WriteInteger(key, name + kState, wsNormal);
    }
    batch.Commit();
  } catch (...) {
    // Only an allocation fails here (the store never throws), before any write.
  }
}

void SaveFormPlacement(const QString& Company, const QString& Product, QWidget* Window) {
  SaveFormPlacement(SettingsStore::Instance(), Company, Product, Window);
}

void LoadFormPlacement(SettingsStore& Store, const QString& Company, const QString& Product, QWidget* Window,
                       WindowState DefaultState) {
  if (!Window) return;
  int32_t state = DefaultState;
  const QString name = Window->objectName();
  try {
    const QString key = ProductKeyPath(Company, Product);
    if (!name.isEmpty()) {
      if (auto stored = Store.ReadInteger(key, name + kState)) state = *stored;
      if (state != wsNormal && state != wsMinimized && state != wsMaximized) state = DefaultState;
      if (state == wsNormal) {
        QSize size = Window->size();
        if (auto w = Store.ReadInteger(key, name + kWidth); w && *w >= 1) size.setWidth(*w);
        if (auto h = Store.ReadInteger(key, name + kHeight); h && *h >= 1) size.setHeight(*h);
        // A size kept on a larger monitor would open off this one's edges.
        if (const QScreen* screen = Window->screen()) size = size.boundedTo(screen->availableGeometry().size());
        if (size != Window->size()) Window->resize(size);
      }
    }
  } catch (...) {
    state = DefaultState;
  }
  // A window that was closed minimized would come back invisible.
  if (state == wsMinimized) state = wsMaximized;
  const Qt::WindowStates kept =
      Window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  Window->setWindowState(kept | (state == wsMaximized ? Qt::WindowMaximized : Qt::WindowNoState));
}

void LoadFormPlacement(const QString& Company, const QString& Product, QWidget* Window, WindowState DefaultState) {
  LoadFormPlacement(SettingsStore::Instance(), Company, Product, Window, DefaultState);
}

}  // namespace idsnap
