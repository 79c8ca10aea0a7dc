// The zoom bar above a brush window's picture and the timers that apply its
// changes, built and wired the same way in each brush window.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QCloseEvent;
class QDialog;
class QEvent;
class QKeyEvent;
class QLabel;
class QObject;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace idsnap {
class LayeredImageView;
}

namespace idsnap::retouch {

struct ZoomBar {
  QPushButton* Scale100Button = nullptr;
  QPushButton* FitButton = nullptr;
  QPushButton* ButtonPhotoLayer = nullptr;  // null in a window without the frame
  QPushButton* ScaleDownButton = nullptr;
  QSlider* ScaleTrackBar = nullptr;
  QPushButton* ScaleUpButton = nullptr;
  QLabel* LabelScale = nullptr;
};

enum class FrameButton { Without, With };

// Adds the bar to `left`, its widgets on `parent`.
ZoomBar BuildZoomBar(QWidget* parent, QVBoxLayout* left, FrameButton frame);

// A brush window's layout: the zoom bar over the picture on the left, the
// tool panel of fixed width on the right.
struct EditorFrame {
  ZoomBar Zoom;
  LayeredImageView* View = nullptr;
  QWidget* Panel = nullptr;
  QVBoxLayout* Right = nullptr;  // the panel's column
};
// Lays out `window`; the view's mouse and wheel go to the window's event filter.
EditorFrame BuildEditorFrame(QWidget* window, FrameButton frame, const QString& viewName);

// The window's zoom as the bar's buttons and track bar see it:
// `setZoom(zoom, mode)` with mode 1 for a fitted view.
struct ZoomSteps {
  std::function<double()> zoom;
  std::function<void(double, int)> setZoom;
  std::function<void()> fit;
};
void ConnectZoomBar(const ZoomBar& bar, QObject* context, ZoomSteps steps);

// One step out or in from `zoom`; nothing at the end of the range.
std::optional<double> ZoomedOut(double zoom);
std::optional<double> ZoomedIn(double zoom);
// The zoom that fits the view's picture into its viewport; nothing without a picture.
std::optional<double> FitZoom(const LayeredImageView& view);
// The view at `zoom`, remembering the mode in its tag.
void ApplyZoom(LayeredImageView& view, double zoom, int mode);
// The bar showing the view's zoom, without the track bar calling back.
void ShowZoom(const ZoomBar& bar, const LayeredImageView& view);

// A wheel turn over the view presses the bar's zoom buttons; true when the
// event was that wheel (the caller's event filter then stops it).
bool WheelZooms(const ZoomBar& bar, const LayeredImageView& view, QObject* watched, QEvent* event);

// The history row under the panel's column: "Отменить", "Повторить",
// "Сбросить все", disabled until there is history.
struct HistoryButtons {
  QPushButton* Undo = nullptr;
  QPushButton* Redo = nullptr;
  QPushButton* Reset = nullptr;
};
HistoryButtons BuildHistoryRow(QWidget* panel, QVBoxLayout* right);
// Ctrl+Z and Ctrl+R press undo and redo when enabled; true when the key was one of them.
bool PressHistoryShortcut(const QKeyEvent& event, QPushButton* undo, QPushButton* redo);

// The question before a changed window closes. True when the close is settled
// here: Cancel ignores it, Yes runs `save` and accepts it unless `save` kept
// the window open; false lets the window go on closing (No, or nothing changed).
bool SettleCloseQuestion(QCloseEvent& event, bool changed, const QString& question, const std::function<bool()>& save);

// True for a new size of `view`'s viewport while the photo is fitted: the
// photo is then fitted again, whether the user resized the window or a busy
// machine laid it out after it was shown.
bool ResizedWhileFitted(const LayeredImageView& view, const QObject* watched, const QEvent* event);

// Runs `window` modally and presses "Уместить" (`fit`) once the window has
// its size: fitting earlier fits the picture into the viewport's stub size.
int ExecFitted(QDialog& window, const std::function<void()>& fit);

// A window's timer, named for tests, firing `tick` every `interval` ms once started.
QTimer* MakeWindowTimer(QObject* parent, const QString& name, int interval, std::function<void()> tick);

}  // namespace idsnap::retouch
