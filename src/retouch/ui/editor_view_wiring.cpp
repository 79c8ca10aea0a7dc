/*
 * Builds and connects the zoom bar, the window frame, the history row and the closing question
 * shared by the brush windows. The bar's buttons and slider call back into the window through
 * ZoomSteps. ApplyZoom and ShowZoom keep the view's scale and tag, and the bar's display, in step.
 * A view tag of 1 marks a fitted view, so resizing its viewport fits again. ExecFitted delays the
 * first fit until the window is shown.
 */
#include "retouch/ui/editor_view_wiring.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "foundation/prompts.h"
#include "foundation/ui/layered_image_view.h"
#include "retouch/form_editor_model.h"
#include "retouch/ui/editor_side_panel.h"

namespace idsnap::retouch {

ZoomBar BuildZoomBar(QWidget* parent, QVBoxLayout* left, FrameButton frame) {
  ZoomBar bar;
  auto* row = new QHBoxLayout;
  bar.Scale100Button = NamedButton(QStringLiteral("Scale100Button"), QStringLiteral("100%"), parent);
  bar.FitButton = NamedButton(QStringLiteral("FitButton"), QStringLiteral("Уместить"), parent);
  // Checkable so ShowZoom can show whether the view is fitted.
  bar.FitButton->setCheckable(true);
  if (frame == FrameButton::With) {
    bar.ButtonPhotoLayer = NamedButton(QStringLiteral("ButtonPhotoLayer"), QStringLiteral("Показывать рамку"), parent);
    bar.ButtonPhotoLayer->setCheckable(true);
  }
  bar.ScaleDownButton = NamedButton(QStringLiteral("ScaleDownButton"), QStringLiteral("−"), parent);
  bar.ScaleTrackBar = new QSlider(Qt::Horizontal, parent);
  bar.ScaleTrackBar->setObjectName(QStringLiteral("ScaleTrackBar"));
  // The slider works in steps from −20 to 20; ZoomPercentFromBar turns a step into a percent.
  bar.ScaleTrackBar->setRange(-20, 20);
  bar.ScaleTrackBar->setMinimumWidth(160);
  bar.ScaleUpButton = NamedButton(QStringLiteral("ScaleUpButton"), QStringLiteral("+"), parent);
  bar.LabelScale = NamedLabel(QStringLiteral("LabelScale"), QStringLiteral("100%"), parent);
  // Skips the frame button when it was not created.
  for (QWidget* w :
       std::initializer_list<QWidget*>{bar.Scale100Button, bar.FitButton, bar.ButtonPhotoLayer, bar.ScaleDownButton,
                                       bar.ScaleTrackBar, bar.ScaleUpButton, bar.LabelScale})
    if (w) row->addWidget(w);
  row->addStretch(1);
  left->addLayout(row);
  return bar;
}

EditorFrame BuildEditorFrame(QWidget* window, FrameButton frame, const QString& viewName) {
  EditorFrame f;
  auto* root = new QHBoxLayout(window);
  auto* left = new QVBoxLayout;
  root->addLayout(left, 1);
  f.Zoom = BuildZoomBar(window, left, frame);
  f.View = new LayeredImageView(window);
  f.View->setObjectName(viewName);
  f.View->setStyleSheet(QStringLiteral("background: #808080"));
  // The window, not the view, gets the viewport's events, so its eventFilter sees the wheel and
  // resize events.
  f.View->viewport()->installEventFilter(window);
  left->addWidget(f.View, 1);
  f.Panel = new QWidget(window);
  f.Panel->setObjectName(QStringLiteral("PanelTools"));
  // The panel's width stays fixed; only the view grows with the window.
  f.Panel->setFixedWidth(400);
  f.Right = new QVBoxLayout(f.Panel);
  root->addWidget(f.Panel);
  return f;
}

void ConnectZoomBar(const ZoomBar& bar, QObject* context, ZoomSteps steps) {
  // Each bar control sets mode 0, so the view's tag is no longer 1 and a resize no longer refits
  // it.
  QObject::connect(bar.Scale100Button, &QPushButton::clicked, context, [setZoom = steps.setZoom] { setZoom(1, 0); });
  QObject::connect(bar.FitButton, &QPushButton::clicked, context, [fit = steps.fit] { fit(); });
  QObject::connect(bar.ScaleDownButton, &QPushButton::clicked, context, [steps] {
    // At the end of the range ZoomedOut gives nothing and the click is ignored.
    if (const auto z = ZoomedOut(steps.zoom())) steps.setZoom(*z, 0);
  });
  QObject::connect(bar.ScaleUpButton, &QPushButton::clicked, context, [steps] {
    if (const auto z = ZoomedIn(steps.zoom())) steps.setZoom(*z, 0);
  });
  QObject::connect(bar.ScaleTrackBar, &QSlider::valueChanged, context,
                   [setZoom = steps.setZoom](int p) { setZoom(ZoomPercentFromBar(p) / 100, 0); });
}

std::optional<double> ZoomedOut(double zoom) {
  // Written negated so that a zoom of zero or NaN also gives nothing.
  if (!(zoom > 0)) return std::nullopt;
  // Each step multiplies by kZoomStep and never goes below kZoomMin.
  return std::max(zoom * kZoomStep, kZoomMin);
}

std::optional<double> ZoomedIn(double zoom) {
  if (zoom >= kZoomMax) return std::nullopt;
  // Dividing by the same step undoes one step out, and the result is capped at kZoomMax.
  return std::min(zoom / kZoomStep, kZoomMax);
}

std::optional<double> FitZoom(const LayeredImageView& view) {
  const Bitmap32& b = view.Bitmap();
  if (b.Empty()) return std::nullopt;
  const QSize v = view.viewport()->size();
  // The smaller of the two ratios fits both sides. For example, a 1000×800 viewport over a
  // 2000×1000 picture gives min(0.5, 0.8) = 0.5, times kFitShare.
  return kFitShare * std::min(double(v.width()) / b.Width(), double(v.height()) / b.Height());
}

bool ResizedWhileFitted(const LayeredImageView& view, const QObject* watched, const QEvent* event) {
  // Tag 1 is the mode FitToWindow sets; any manual zoom replaces it.
  return watched == view.viewport() && event->type() == QEvent::Resize && view.Tag() == 1;
}

void ApplyZoom(LayeredImageView& view, double zoom, int mode) {
  view.SetTag(mode);
  view.SetScale(zoom);
}

void ShowZoom(const ZoomBar& bar, const LayeredImageView& view) {
  const double percent = view.Scale() * 100;
  {
    // Blocks valueChanged while setting the slider, so showing the zoom does not call setZoom
    // again.
    const QSignalBlocker detached(bar.ScaleTrackBar);
    bar.ScaleTrackBar->setValue(BarFromZoomPercent(percent));
  }
  bar.LabelScale->setText(ZoomLabel(percent));
  // The fit button stays checked only while the view is in fitted mode.
  bar.FitButton->setChecked(view.Tag() == 1);
}

namespace {

// Runs `fit` as its window is first shown: the layout has sized the view by
// then, and nothing queued before the window opened comes first.
class FitOnFirstShow : public QObject {
 public:
  FitOnFirstShow(QObject* window, std::function<void()> fit) : QObject(window), fit_(std::move(fit)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // std::exchange empties fit_ before the call, so later Show events do nothing.
    if (event->type() == QEvent::Show && fit_) std::exchange(fit_, nullptr)();
    // The Show event is never consumed; the dialog still handles it.
    return false;
  }

 private:
  std::function<void()> fit_;
};

}  // namespace

int ExecFitted(QDialog& window, const std::function<void()>& fit) {
  // The filter is a child of the window and is deleted with it.
  window.installEventFilter(new FitOnFirstShow(&window, fit));
  return window.exec();
}

QTimer* MakeWindowTimer(QObject* parent, const QString& name, int interval, std::function<void()> tick) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(interval);
  QObject::connect(timer, &QTimer::timeout, parent, std::move(tick));
  return timer;
}

bool WheelZooms(const ZoomBar& bar, const LayeredImageView& view, QObject* watched, QEvent* event) {
  if (watched != view.viewport() || event->type() != QEvent::Wheel) return false;
  // The vertical wheel delta; only its sign matters, one step per event.
  const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
  if (delta < 0)
    bar.ScaleDownButton->click();
  else if (delta > 0)
    bar.ScaleUpButton->click();
  // Any wheel event over the viewport is consumed, even a purely horizontal one, so the view never
  // scrolls by wheel.
  return true;
}

HistoryButtons BuildHistoryRow(QWidget* panel, QVBoxLayout* right) {
  HistoryButtons buttons;
  auto* row = new QHBoxLayout;
  buttons.Undo = NamedButton(QStringLiteral("ButtonUndo"), QStringLiteral("Отменить"), panel);
  buttons.Redo = NamedButton(QStringLiteral("ButtonRedo"), QStringLiteral("Повторить"), panel);
  buttons.Reset = NamedButton(QStringLiteral("ButtonReset"), QStringLiteral("Сбросить все"), panel);
  for (QPushButton* b : {buttons.Undo, buttons.Redo, buttons.Reset}) {
    // Starts disabled; the window enables the buttons when there is history.
    b->setEnabled(false);
    row->addWidget(b);
  }
  right->addLayout(row);
  return buttons;
}

bool PressHistoryShortcut(const QKeyEvent& event, QPushButton* undo, QPushButton* redo) {
  if (!(event.modifiers() & Qt::ControlModifier)) return false;
  // Ctrl+Z presses undo and Ctrl+R presses redo; any other key with Ctrl is left alone.
  QPushButton* button = event.key() == Qt::Key_Z ? undo : event.key() == Qt::Key_R ? redo : nullptr;
  if (!button) return false;
  if (button->isEnabled()) button->click();
  // The key counts as handled even when the button is disabled, so it is not passed on.
  return true;
}

bool SettleCloseQuestion(QCloseEvent& event, bool changed, const QString& question, const std::function<bool()>& save) {
  if (!changed) return false;
  const MsgResult answer = Prompts::Current().ShowMessageBox(question, {MsgButtons::YesNoCancel, MsgIcon::Question});
  // A dismissed box (None) counts as Cancel and keeps the window open.
  if (answer == MsgResult::Cancel || answer == MsgResult::None) {
    event.ignore();
    return true;
  }
  // No lets the close go on without saving.
  if (answer != MsgResult::Yes) return false;
  if (save())
    event.accept();
  else
    event.ignore();
  return true;
}

}  // namespace idsnap::retouch
