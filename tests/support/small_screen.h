// Whether a window can be used on a 1366 × 768 screen, the smallest the
// studios run: shown as a window manager would show it there, it fits the
// room under the taskbar and every button on it can be reached.
#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace idsnap::test {

// 1366 × 768 less a 40-pixel taskbar and a 30-pixel title bar.
inline constexpr QSize kSmallScreenRoom(1366, 768 - 40 - 30);

// Shows `window` as it opens, which must fit the room unless maximized;
// then in no skin and in each skin: in its normal state, shrinks it to the room when it asked
// for more (never below its minimum size, as a window manager does) and
// lists what is wrong: the window larger than the room, a visible button
// outside the window or cut by its panel (buttons inside a scroll area are
// reached by scrolling and not checked), joined by "; ". Empty when the
// window fits.
std::string SmallScreenFaults(QWidget& window);

// One window of a table: its name and how to make it.
struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
};

}  // namespace idsnap::test
