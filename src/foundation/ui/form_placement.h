// A window's size and state kept in the settings store under the window's
// object name: name + "_W", name + "_H" (pixels, normal state only) and
// name + "_WS" (0 normal, 2 maximized), in "Software\<company>\<product>".
// Position is not kept: Wayland does not let a program place its windows.
// Store errors are swallowed.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace idsnap {

class SettingsStore;

// The stored window states.
enum WindowState : int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Nothing for a null, unnamed, minimized or full-screen window; a normal
// window writes "_W", "_H" and "_WS" = 0, a maximized one "_WS" = 2 only.
void SaveFormPlacement(const QString& Company, const QString& Product, QWidget* Window);
void SaveFormPlacement(SettingsStore& Store, const QString& Company, const QString& Product, QWidget* Window);

// State = the stored "_WS" when present, else DefaultState; minimized
// becomes maximized. In the normal state the stored size is applied when
// present (sizes below 1 are ignored). The state is applied last, also when
// nothing is stored.
void LoadFormPlacement(const QString& Company, const QString& Product, QWidget* Window,
                       WindowState DefaultState = wsNormal);
void LoadFormPlacement(SettingsStore& Store, const QString& Company, const QString& Product, QWidget* Window,
                       WindowState DefaultState = wsNormal);

}  // namespace idsnap
