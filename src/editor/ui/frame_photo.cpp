/*
 * Shows one photo of the comparison in a framed panel. The header row holds the number, "Выбрать"
 * and a close button, and below it is a LayeredImageView fitted to the photo, with two zoom
 * buttons floating over the view's bottom-left corner. Clicks and highlight changes are passed
 * back to the owning TActionsSelectPhotos through Actions. Release clears Actions, so later
 * clicks, loads and events do nothing for the owner, and the frame is deleted later. One event
 * filter, installed on the frame and on each of its controls, handles the hover highlight, zooming
 * with the wheel and placing the zoom buttons again after a resize. Dragging pans the photo only
 * while the view has a scroll range, and the running offset is kept in NewOffsetX/NewOffsetY from
 * one mouse move to the next.
 */
#include "editor/ui/frame_photo.h"

#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "foundation/numerics.h"
#include "foundation/ui/layered_image_view.h"
#include "imaging/picture_files.h"

namespace idsnap {

namespace {

// The gap, in view pixels, between the view's inner frame edge and the zoom buttons.
constexpr int kZoomButtonMargin = 6;
// The scroll bars get a fixed thickness. UpdateZoomButtons lifts the buttons by the horizontal
// bar's height while that bar is shown.
constexpr int kScrollBarSize = 17;

// An auto-raised, flat tool button. The zoom buttons switch auto-raise off again so that they stay
// visible over the picture.
QToolButton* MakeToolButton(const QString& name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// The frame starts hidden. The owner places it with SetFrameBounds and shows it with ShowFrame.
TFramePhoto::TFramePhoto(TActionsSelectPhotos* actions, QWidget* parent) : QFrame(parent), Actions(actions) {
  setObjectName(QStringLiteral("FramePhoto"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  hide();

  ButtonNum = MakeToolButton(QStringLiteral("ButtonNum"), this);
  // The number only labels the frame. It is disabled so that clicking it does nothing.
  ButtonNum->setEnabled(false);
  QFont bold = ButtonNum->font();
  bold.setBold(true);
  ButtonNum->setFont(bold);
  ButtonOpen = new QPushButton(QStringLiteral("Выбрать"), this);
  ButtonOpen->setObjectName(QStringLiteral("ButtonOpen"));
  ButtonOpen->setCursor(Qt::PointingHandCursor);
  ButtonClose = MakeToolButton(QStringLiteral("ButtonClose"), this);
  ButtonClose->setToolTip(QStringLiteral("Закрыть"));
  ButtonClose->setCursor(Qt::PointingHandCursor);
  ButtonClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

  Image32 = new LayeredImageView(this);
  Image32->setObjectName(QStringLiteral("Image32"));
  Image32->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  Image32->horizontalScrollBar()->setFixedHeight(kScrollBarSize);
  Image32->verticalScrollBar()->setFixedWidth(kScrollBarSize);
  // The zoom buttons are children of the view, not of the frame, so they float over the picture
  // and UpdateZoomButtons positions them in the view's own coordinates. They stay hidden until the
  // frame is highlighted.
  ButtonZoom1 = MakeToolButton(QStringLiteral("ButtonZoom1"), Image32);
  ButtonZoom1->setToolTip(QStringLiteral("Уменьшить масштаб"));
  ButtonZoom1->setText(QStringLiteral("−"));
  ButtonZoom2 = MakeToolButton(QStringLiteral("ButtonZoom2"), Image32);
  ButtonZoom2->setToolTip(QStringLiteral("Увеличить масштаб"));
  ButtonZoom2->setText(QStringLiteral("+"));
  for (QToolButton* zoom : {ButtonZoom1, ButtonZoom2}) {
    zoom->setFixedSize(kZoomButtonSize, kZoomButtonSize);
    zoom->setAutoRaise(false);
    zoom->hide();
  }

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(ButtonNum);
  top->addStretch(1);
  top->addWidget(ButtonOpen);
  top->addWidget(ButtonClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addLayout(top);
  layout->addWidget(Image32, 1);

  connect(ButtonOpen, &QPushButton::clicked, this, [this] { ButtonOpenClick(); });
  connect(ButtonClose, &QToolButton::clicked, this, [this] { ButtonCloseClick(); });
  connect(ButtonZoom1, &QToolButton::clicked, this, [this] { Zoom(kZoomOutButton, true); });
  connect(ButtonZoom2, &QToolButton::clicked, this, [this] { Zoom(kZoomInButton, true); });
  connect(Image32, &LayeredImageView::MouseDown, this,
          [this](const LayerMouseEvent& event, Layer*) { Image32MouseDown(event); });
  connect(Image32, &LayeredImageView::MouseMove, this,
          [this](const LayerMouseEvent& event, Layer*) { Image32MouseMove(event); });
  // Releasing the button ends a pan. Later moves are then ignored until the next press inside a
  // scrollable view.
  connect(Image32, &LayeredImageView::MouseUp, this,
          [this](const LayerMouseEvent&, Layer*) { IsMovingImage32 = false; });

  // The highlight follows the pointer over the frame and every control on it.
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(ButtonNum), static_cast<QWidget*>(ButtonOpen),
                     static_cast<QWidget*>(ButtonClose), static_cast<QWidget*>(Image32), Image32->viewport(),
                     static_cast<QWidget*>(ButtonZoom1), static_cast<QWidget*>(ButtonZoom2)})
    w->installEventFilter(this);
  // The skinSection property starts unset, so this first call always sets the group-box section,
  // restyles the frame and hides the zoom buttons.
  SetHighlight(false);
}

TFramePhoto::~TFramePhoto() = default;

bool TFramePhoto::LoadFile(const QString& FileName) {
  // After Release, Actions is null, so a released frame refuses to load. An empty name and a path
  // that is not a regular file are refused before the loader is called.
  if (!Actions || FileName.isEmpty() || !QFileInfo(FileName).isFile()) return false;
  PictureLoadResult loaded = LoadPictureToBitmap32({.source = FileName});
  if (!loaded.Ok()) return false;
  // The draft linear resampler: smooth enough to compare, cheap to zoom.
  loaded.bitmap.Resampler = ResamplerKind::Linear;
  loaded.bitmap.DrawMode = dmOpaque;
  Image32->SetBitmap(std::move(loaded.bitmap));
  // The name is recorded only after a successful load. A refused file keeps the previous picture
  // and name.
  FFrameFileName = FileName;
  return true;
}

void TFramePhoto::SetNumber(int index) {
  // The index is zero-based and shown one-based: index 0 shows "1".
  number_ = index;
  ButtonNum->setText(QString::number(index + 1));
}

void TFramePhoto::Release() {
  // A second Release returns at once. deleteLater lets the frame outlive the event that released
  // it, for example the close click that is still on the call stack.
  if (released_) return;
  released_ = true;
  Actions = nullptr;
  hide();
  deleteLater();
}

bool TFramePhoto::TestHighlite() {
  // The global pointer position is mapped into the frame. A hidden frame is never highlighted,
  // wherever the pointer is.
  const bool inside = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
  SetHighlight(inside);
  return inside;
}

void TFramePhoto::SetHighlight(bool on) {
  ButtonZoom1->setVisible(on);
  ButtonZoom2->setVisible(on);
  // The zoom buttons' visibility is set on every call. Only the restyling below is skipped when
  // the section does not change.
  const QString section = on ? kSkinPanelLow : kSkinGroupBox;
  if (property("skinSection").toString() == section) return;
  setProperty("skinSection", section);
  setFrameShadow(on ? QFrame::Sunken : QFrame::Plain);
  // The widget is unpolished and polished again so that the style looks at the new property value.
  // Without this the skin would keep the old section.
  style()->unpolish(this);
  style()->polish(this);
  update();
}

void TFramePhoto::ButtonOpenClick() {
  if (Actions) Actions->OpenFrame(*this);
}

void TFramePhoto::ButtonCloseClick() {
  if (Actions) Actions->CloseFrame(this);
}

bool TFramePhoto::Zoom(double factor, bool fromButton) {
  // Without a bitmap there is no scale to change, and Zoom reports that nothing changed.
  if (Image32->Bitmap().Empty()) return false;
  // Fitted, the view's scale is the fitted height over the bitmap's height.
  const std::optional<double> scale = ZoomedScale(Image32->Scale(), factor);
  if (!scale) return false;
  Image32->SetScale(*scale);
  // A new scale can make the horizontal bar appear or disappear, which moves the buttons.
  UpdateZoomButtons(fromButton);
  return true;
}

// The bars are shown as needed: a scroll range means a bar.
bool TFramePhoto::HorizontalBarShown() const { return Image32->horizontalScrollBar()->maximum() > 0; }

void TFramePhoto::UpdateZoomButtons(bool fromButton) {
  const bool shown = HorizontalBarShown();
  const int bar = shown ? Image32->horizontalScrollBar()->height() : 0;
  // For example, a 300-pixel-high view with a 1-pixel frame and its 17-pixel bar shown gives y =
  // 300 − 1 − 17 − 6 − 30 = 246 and x = 1 + 6 = 7. The second button then sits at x = 41.
  const int y = Image32->height() - Image32->frameWidth() - bar - kZoomButtonMargin - kZoomButtonSize;
  const int x = Image32->frameWidth() + kZoomButtonMargin;
  ButtonZoom1->move(x, y);
  ButtonZoom2->move(x + kZoomButtonSize + 4, y);
  // LastVisible remembers whether the bar was shown at the last placement. The buttons jump only
  // when that changes, by the bar's height: up when the bar appears and down when it goes away.
  if (shown != LastVisible) {
    // The pointer stays over the button it clicked as the buttons move.
    if (fromButton)
      QCursor::setPos(QCursor::pos() + QPoint(0, shown ? -bar : Image32->horizontalScrollBar()->height()));
    LastVisible = shown;
  }
  const bool anyBar = shown || Image32->verticalScrollBar()->maximum() > 0;
  // The open hand marks a view that can be dragged. A view with no scroll range keeps the arrow.
  Image32->SetViewCursor(anyBar ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TFramePhoto::Image32MouseDown(const LayerMouseEvent& event) {
  // A double click opens the frame's photo, the same as "Выбрать", whichever button was used.
  if (event.doubleClick) {
    ButtonOpenClick();
    return;
  }
  if (event.button != Qt::LeftButton) return;
  const bool bars = Image32->horizontalScrollBar()->maximum() > 0 || Image32->verticalScrollBar()->maximum() > 0;
  // Panning needs a scroll range on at least one axis. Otherwise the press starts nothing.
  if (!bars) return;
  IsMovingImage32 = true;
  // The press point and the view's current offset are where the pan starts. Later moves add their
  // deltas to this offset.
  LastMousePos = event.control.toPoint();
  NewOffsetX = float(Image32->Offset().x());
  NewOffsetY = float(Image32->Offset().y());
}

void TFramePhoto::Image32MouseMove(const LayerMouseEvent& event) {
  // The pan also stops taking moves once the left button is no longer held, even if no release
  // event arrived.
  if (!IsMovingImage32 || !(event.buttons & Qt::LeftButton)) return;
  Image32->setFocus();
  const QPoint at = event.control.toPoint();
  NewOffsetX += float(at.x() - LastMousePos.x());
  NewOffsetY += float(at.y() - LastMousePos.y());
  LastMousePos = at;
  const double scale = Image32->Scale();
  const QSize view = Image32->viewport()->size();
  const QPointF centre(view.width() / 2.0, view.height() / 2.0);
  // The running offset becomes the bitmap point that should sit under the viewport centre, (centre
  // − offset) / scale. For example, a 400-pixel-wide view, an offset of −100 and a scale of 2
  // centre bitmap x = (200 + 100) / 2 = 150.
  Image32->ScrollToCenter(QPointF(Round((centre.x() - NewOffsetX) / scale), Round((centre.y() - NewOffsetY) / scale)));
  // After scrolling, the running offsets are limited by ClampPanOffset against the viewport's size
  // and the scaled bitmap's size, so a drag past an edge does not pile up offset that would have
  // to be dragged back.
  NewOffsetX = float(ClampPanOffset(NewOffsetX, view.width(), Image32->Bitmap().Width() * scale));
  NewOffsetY = float(ClampPanOffset(NewOffsetY, view.height(), Image32->Bitmap().Height() * scale));
}

bool TFramePhoto::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // Moving between the frame's own controls sends a Leave and an Enter. TestHighlite checks the
    // pointer against the whole frame each time, so the highlight stays on inside the frame, and
    // the owner is told only while the pointer is inside.
    case QEvent::Enter:
    case QEvent::Leave:
      if (TestHighlite() && Actions) Actions->UpdateHighlites();
      break;
    case QEvent::Wheel:
      // The wheel zooms only over the viewport, and the event is consumed even with no vertical
      // delta, so the view never scrolls with the wheel. The wheel over the other controls goes on
      // as usual.
      if (watched == Image32->viewport()) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) Zoom(delta < 0 ? kZoomOutWheel : kZoomInWheel);
        return true;
      }
      break;
    case QEvent::Resize:
      // The view's own resizes can happen without the frame resizing, for example in the layout.
      // The buttons follow either way.
      if (watched == Image32) UpdateZoomButtons();
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

void TFramePhoto::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  UpdateZoomButtons();
}

// A double click on the frame outside the view also opens, after QFrame has handled the event.
void TFramePhoto::mouseDoubleClickEvent(QMouseEvent* event) {
  QFrame::mouseDoubleClickEvent(event);
  ButtonOpenClick();
}

}  // namespace idsnap
