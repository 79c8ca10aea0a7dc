// Whether a window can be used on a 1366 × 768 screen, the smallest the
// studios run: shown as a window manager would show it there, it fits the
// room under the taskbar and every button on it can be reached.
#pragma once

#include <QSize>
#include <QStringList>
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

// What is crushed among the visible controls of `root` (inside scroll areas
// too: scrolling does not give a control back its height): a label, gauge
// (slider, progress bar, the adjustment gauge), spin box or combo box lower
// than its minimum size hint (a word-wrapped label: than its text needs at
// its width; a label that does not wrap: also narrower than its text), two
// sibling labels over each other, a button its panel's layout laid over
// another control for want of room, and a button whose text (each of its
// lines, with the icon) is wider than the button or whose lines are taller.
// Each fault names the control; empty when nothing is crushed.
QStringList CrushedControls(const QWidget& root);

// Shows `window` with its client area at `size` (never below its minimum
// size, as a window manager does) in no skin and in each skin and lists,
// joined by "; ", its crushed controls and its buttons outside it or cut by
// their panels.
std::string CrushedAt(QWidget& window, QSize size);

// One window of a table: its name and how to make it.
struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
};

// As CrushedAt, but as the program opens a window: in each skin the skin is
// set on the whole application first, then the window is made, sized and
// shown.
std::string CrushedWhenMadeAt(const WindowCase& made, QSize size);

}  // namespace idsnap::test
