/*
 * Shows a Bitmap32 through a scale and an offset, with a cached rendering of the viewport and the
 * layers painted above it. Changes of scale or offset go through ClampOffset (except in
 * SetOffset), then SyncScrollBars and MappingChanged, which passes the mapping to the layer
 * collection, then RequestRepaint, which collects pending_ and holds viewport updates back while
 * BeginUpdate calls are open. paintEvent calls EnsureCache, which rebuilds the cache, shifts its
 * pixels and marks the exposed strips, or only redraws the dirty region, and RenderCache draws
 * that region. Mouse events are converted to bitmap coordinates, offered to the layers, then
 * re-emitted as signals.
 */
#include "foundation/ui/layered_image_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "foundation/utils.h"

namespace idsnap {

namespace {

// Keeps the mapping invertible and the scrolled extent within int.
constexpr double kMinScale = 1e-4;
constexpr double kMaxScale = 1e4;
// SyncScrollBars caps the scroll bar maximum at this quarter of INT_MAX.
constexpr double kMaxExtent = INT_MAX / 4;

double ClampScale(double scale) {
  // NaN or infinity becomes scale 1, so the divisions by the scale in ControlToBitmap stay finite.
  if (!std::isfinite(scale)) return 1;
  return std::clamp(scale, kMinScale, kMaxScale);
}

// Normalizes first, so a rectangle with negative size still maps to a positive one; scale 2,
// offset (10,5) and rect (1,1,3,2) give (12,7,6,4).
QRectF Map(double scale, QPointF offset, const QRectF& r) {
  const QRectF n = r.normalized();
  return QRectF(n.topLeft() * scale + offset, n.size() * scale);
}

// ANDs each row's pixels and checks the top byte, which stays 0xFF only when every alpha byte in
// the row is 0xFF. The area must lie inside the bitmap, which Changed ensures by intersecting
// first.
bool AllOpaque(const Bitmap32& bitmap, const QRect& area) {
  for (int y = area.top(); y < area.top() + area.height(); ++y) {
    const uint32_t* row = bitmap.ScanLine(y) + area.left();
    uint32_t all = 0xFF000000u;
    for (int x = 0; x < area.width(); ++x) all &= row[x];
    if (all < 0xFF000000u) return false;
  }
  return true;
}

}  // namespace

LayeredImageView::LayeredImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Every paint covers its whole area from the cache.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  viewport()->setMouseTracking(true);
  // A layer change repaints the area the collection reports or, when it reports none, the whole
  // viewport.
  layers_.SetChangeListener(
      [this](const std::optional<QRect>& area) { RequestRepaint(area ? QRegion(*area) : WholeViewport()); });
  // Hands the initial scale 1 and zero offset to the layers.
  MappingChanged();
}

// Clears the listener lambda, which captures this, before the view goes away.
LayeredImageView::~LayeredImageView() { layers_.SetChangeListener(nullptr); }

void LayeredImageView::SetBitmap(Bitmap32 bitmap) {
  bitmap_ = std::move(bitmap);
  Changed();
}

void LayeredImageView::Changed(const QRect& bitmapArea) {
  // Parts outside the bitmap are dropped, and an area wholly outside does nothing.
  const QRect area = bitmapArea.normalized() & QRect(0, 0, bitmap_.Width(), bitmap_.Height());
  if (area.isEmpty()) return;
  // Opacity can only be lost here; once it is false, only the full Changed() can restore it.
  if (bitmapOpaque_) bitmapOpaque_ = AllOpaque(bitmap_, area);
  // A smooth resampler reaches one source pixel beyond what changed, and
  // covered viewport pixels are counted by their centres.
  const QRectF reach = QRectF(area).adjusted(-1, -1, 1, 1);
  // Only a valid cache records dirt, since an invalid one is rebuilt whole. The region uses the
  // cache's own scale and offset, which may differ from the current ones until the next paint.
  if (cacheValid_) cacheDirty_ += Map(cacheScale_, cacheOffset_, reach).toAlignedRect().adjusted(-1, -1, 1, 1);
  RequestRepaint(BitmapToControl(reach).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void LayeredImageView::Changed() {
  // An empty bitmap counts as opaque.
  bitmapOpaque_ = bitmap_.Empty() || AllOpaque(bitmap_, QRect(0, 0, bitmap_.Width(), bitmap_.Height()));
  // Size or every pixel may differ, so the next paint rebuilds the whole cache.
  cacheValid_ = false;
  Relayout();
  RequestRepaint(WholeViewport());
}

void LayeredImageView::SetScaleMode(ScaleMode mode) {
  if (mode == mode_) return;
  SetMode(mode);
  Relayout();
  RequestRepaint(WholeViewport());
}

void LayeredImageView::SetMode(ScaleMode mode) {
  mode_ = mode;
  // Fit never scrolls, so its bars stay off.
  const Qt::ScrollBarPolicy policy = mode == ScaleMode::Fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

void LayeredImageView::SetScale(double scale) {
  scale = ClampScale(scale);
  // In Fit mode even the same scale still switches to Free.
  if (mode_ == ScaleMode::Free && scale == scale_) return;
  const QPointF centre = QRectF(viewport()->rect()).center();
  // The bitmap point under the centre, taken at the old scale, is put back under the centre: with
  // centre (100,100), old scale 1 and offset 0 that point is (100,100), and at scale 2 the offset
  // becomes (-100,-100) before clamping.
  const QPointF kept = ControlToBitmap(centre);
  if (mode_ != ScaleMode::Free) SetMode(ScaleMode::Free);
  scale_ = scale;
  offset_ = ClampOffset(centre - kept * scale_);
  SyncScrollBars();
  MappingChanged();
  RequestRepaint(WholeViewport());
}

void LayeredImageView::SetOffset(QPointF offset) {
  if (mode_ != ScaleMode::Free) SetMode(ScaleMode::Free);
  // offset_ keeps the given value unless the bar changes resize the viewport, in which case
  // SyncScrollBars clamps it.
  offset_ = offset;
  SyncScrollBars();
  MappingChanged();
  RequestRepaint(WholeViewport());
}

void LayeredImageView::ScrollToCenter(QPointF bitmapPoint) {
  const QPointF centre = QRectF(viewport()->rect()).center();
  const QPointF offset = ClampOffset(centre - bitmapPoint * scale_);
  // Returns before touching bars or layers when clamping leaves the offset unchanged, such as a
  // point beyond the scroll range on a view already at that edge.
  if (offset == offset_) return;
  offset_ = offset;
  SyncScrollBars();
  MappingChanged();
  RequestRepaint(WholeViewport());
}

QRectF LayeredImageView::BitmapToControl(const QRectF& r) const { return Map(scale_, offset_, r); }

QRectF LayeredImageView::ControlToBitmap(const QRectF& r) const {
  const QRectF n = r.normalized();
  // The corner goes through the point mapping and the size is divided by the scale.
  return QRectF(ControlToBitmap(n.topLeft()), n.size() / scale_);
}

void LayeredImageView::SetViewCursor(Qt::CursorShape shape) {
  viewCursor_ = shape;
  viewport()->setCursor(shape);
}

void LayeredImageView::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (updateDepth_ == 0) return;
  // Only the outermost EndUpdate flushes; pending_ keeps the area until the paint event removes
  // it.
  if (--updateDepth_ == 0 && !pending_.isEmpty()) viewport()->update(pending_);
}

// --- Geometry ----------------------------------------------------------------

QPointF LayeredImageView::ClampOffset(QPointF offset) const {
  // Per axis: a picture smaller than the viewport is centred, a larger one
  // covers it; offsets stay whole pixels so scrolling shifts the cache.
  auto axis = [](double o, double content, double view) {
    // Content 300 in a 500 view gets offset 100, whatever offset was asked for.
    if (content <= view) return std::nearbyint((view - content) / 2);
    // Range is view - content to 0: with content 800 in a 500 view, -400 becomes -300 and 20
    // becomes 0.
    return std::clamp(std::nearbyint(o), std::nearbyint(view - content), 0.0);
  };
  const QSize v = viewport()->size();
  return QPointF(axis(offset.x(), bitmap_.Width() * scale_, v.width()),
                 axis(offset.y(), bitmap_.Height() * scale_, v.height()));
}

void LayeredImageView::Relayout() {
  if (mode_ == ScaleMode::Fit) {
    // When FitImage32Scale gives no scale, the previous one stays.
    if (auto fitted = FitImage32Scale(viewport()->size(), QSize(bitmap_.Width(), bitmap_.Height())))
      scale_ = ClampScale(*fitted);
  }
  offset_ = ClampOffset(offset_);
  SyncScrollBars();
  MappingChanged();
}

void LayeredImageView::SyncScrollBars() {
  if (syncingBars_) return;
  // Setting bar values makes Qt call scrollContentsBy, and resizing the viewport calls
  // resizeEvent; both return early while this flag is set.
  syncingBars_ = true;
  // Showing or hiding a bar resizes the viewport, which moves the picture:
  // repeat until the viewport stays (two bars settle within three rounds).
  for (int round = 0; round < 3; ++round) {
    const QSize before = viewport()->size();
    auto sync = [&](QScrollBar* bar, double content, int view, double offset) {
      const int max =
          mode_ == ScaleMode::Fit || content <= view ? 0 : int(std::min(std::nearbyint(content - view), kMaxExtent));
      bar->setRange(0, max);
      bar->setPageStep(std::max(view, 1));
      bar->setSingleStep(std::max(view / 20, 1));
      // The bar value is the negated offset, so offset -300 shows as 300.
      bar->setValue(int(std::clamp(-offset, 0.0, double(max))));
    };
    sync(horizontalScrollBar(), bitmap_.Width() * scale_, before.width(), offset_.x());
    sync(verticalScrollBar(), bitmap_.Height() * scale_, before.height(), offset_.y());
    // The bars resized nothing, so the layout has settled.
    if (viewport()->size() == before) break;
    if (mode_ == ScaleMode::Fit) {
      if (auto fitted = FitImage32Scale(viewport()->size(), QSize(bitmap_.Width(), bitmap_.Height())))
        scale_ = ClampScale(*fitted);
    }
    offset_ = ClampOffset(offset_);
  }
  syncingBars_ = false;
}

void LayeredImageView::MappingChanged() { layers_.SetMapping(scale_, offset_); }

QRegion LayeredImageView::WholeViewport() const { return QRegion(viewport()->rect()); }

void LayeredImageView::RequestRepaint(const QRegion& area) {
  // Requests outside the viewport are dropped, so pending_ holds only visible pixels.
  const QRegion visible = area & viewport()->rect();
  if (visible.isEmpty()) return;
  pending_ += visible;
  if (updateDepth_ == 0) viewport()->update(visible);
}

// --- Events ------------------------------------------------------------------

void LayeredImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Pending areas left outside a shrunk viewport are dropped.
  pending_ &= viewport()->rect();
  if (syncingBars_) return;  // SyncScrollBars settles the layout itself
  Relayout();
  RequestRepaint(WholeViewport());
}

// The dx and dy Qt passes are ignored; the offset is read back from the bar values.
void LayeredImageView::scrollContentsBy(int, int) {
  if (syncingBars_) return;
  // The bars say where the picture is; an axis without range stays centred.
  QPointF offset = offset_;
  if (horizontalScrollBar()->maximum() > 0) offset.setX(-horizontalScrollBar()->value());
  if (verticalScrollBar()->maximum() > 0) offset.setY(-verticalScrollBar()->value());
  if (offset == offset_) return;
  offset_ = offset;
  MappingChanged();
  RequestRepaint(WholeViewport());
}

void LayeredImageView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    cacheValid_ = false;  // the background colour may differ
    RequestRepaint(WholeViewport());
  }
}

LayerMouseEvent LayeredImageView::MakeEvent(const QMouseEvent* event, bool doubleClick) const {
  LayerMouseEvent e;
  e.control = event->position();
  e.bitmap = ControlToBitmap(e.control);
  e.button = event->button();
  e.buttons = event->buttons();
  e.modifiers = event->modifiers();
  e.doubleClick = doubleClick;
  return e;
}

void LayeredImageView::UpdateCursor(const Layer* layer) {
  // A layer's own cursor counts only if the layer belongs to this collection and its cursor is not
  // the arrow; otherwise the view cursor is used.
  const Qt::CursorShape shape =
      layer && layer->Collection() == &layers_ && layer->Cursor() != Qt::ArrowCursor ? layer->Cursor() : viewCursor_;
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void LayeredImageView::mousePressEvent(QMouseEvent* event) {
  const LayerMouseEvent e = MakeEvent(event, false);
  // The collection returns the layer that took the event, or null, and the signal passes it on.
  Layer* layer = layers_.MouseDown(e);
  UpdateCursor(layer);
  emit MouseDown(e, layer);
}

// A double click goes through MouseDown with doubleClick set, so layers see it as a press.
void LayeredImageView::mouseDoubleClickEvent(QMouseEvent* event) {
  const LayerMouseEvent e = MakeEvent(event, true);
  Layer* layer = layers_.MouseDown(e);
  UpdateCursor(layer);
  emit MouseDown(e, layer);
}

void LayeredImageView::mouseMoveEvent(QMouseEvent* event) {
  const LayerMouseEvent e = MakeEvent(event, false);
  Layer* layer = layers_.MouseMove(e);
  UpdateCursor(layer);
  emit MouseMove(e, layer);
}

void LayeredImageView::mouseReleaseEvent(QMouseEvent* event) {
  const LayerMouseEvent e = MakeEvent(event, false);
  Layer* layer = layers_.MouseUp(e);
  UpdateCursor(layer);
  emit MouseUp(e, layer);
}

// --- Painting ----------------------------------------------------------------

void LayeredImageView::paintEvent(QPaintEvent* event) {
  const QRegion area = event->region() & viewport()->rect();
  // The painted region leaves pending_ before the drawing starts.
  pending_ = (pending_ - event->region()) & viewport()->rect();
  if (area.isEmpty()) return;
  EnsureCache();
  QPainter painter(viewport());
  // Source mode copies the cache pixels as they are, replacing whatever the viewport held.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : area) painter.drawImage(r.topLeft(), cache_, r);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setClipRegion(area);
  const QRectF bounds = area.boundingRect();
  for (int i = 0; i < layers_.Count(); ++i) {
    Layer* layer = layers_.At(i);
    if (!layer->Visible()) continue;
    const std::optional<QRectF> covers = layer->ControlArea();
    // A layer with no reported area is always painted; one whose area misses the region's bounding
    // box is skipped.
    if (covers && !covers->intersects(bounds)) continue;
    // save and restore keep one layer's pen, transform or clip from reaching the next.
    painter.save();
    layer->Paint(painter, scale_, offset_);
    painter.restore();
  }
}

void LayeredImageView::EnsureCache() {
  const QSize size = viewport()->size();
  // A different size, a different scale or an invalidated cache always means a rebuild.
  bool rebuild = !cacheValid_ || cache_.size() != size || cacheScale_ != scale_;
  if (!rebuild && cacheOffset_ != offset_) {
    const QPointF d = offset_ - cacheOffset_;
    const double dx = std::nearbyint(d.x()), dy = std::nearbyint(d.y());
    // Shifts only for whole-pixel moves smaller than the viewport: dx 30 in a 500-wide viewport
    // shifts, while dx 600 or dx 0.5 rebuilds.
    if (dx == d.x() && dy == d.y() && std::abs(dx) < size.width() && std::abs(dy) < size.height()) {
      ShiftCache(int(dx), int(dy));
      // Dirt recorded before the scroll moves with the pixels.
      cacheDirty_.translate(int(dx), int(dy));
      // Whatever the shifted old cache does not cover is new: with dx 30, the strip from x 0 to
      // 29.
      cacheDirty_ += QRegion(QRect(QPoint(), size)) - QRect(QPoint(int(dx), int(dy)), size);
    } else {
      rebuild = true;
    }
  }
  if (rebuild) {
    // The old QImage is reused when the size matches.
    if (cache_.size() != size) cache_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    cacheDirty_ = QRect(QPoint(), size);
  }
  cacheValid_ = true;
  cacheScale_ = scale_;
  cacheOffset_ = offset_;
  // Dirty regions from Changed may reach past the cache edges.
  cacheDirty_ &= QRect(QPoint(), size);
  if (!cacheDirty_.isEmpty()) RenderCache(cacheDirty_);
  cacheDirty_ = QRegion();
}

void LayeredImageView::ShiftCache(int dx, int dy) {
  // Rows are copied away from the direction they move, so none is
  // overwritten before it is read.
  const int w = cache_.width(), h = cache_.height();
  // Pixels per row that survive the shift: with w 500 and dx -30, 470 pixels move from x 30 to x
  // 0.
  const int count = w - std::abs(dx);
  const int srcX = std::max(-dx, 0), dstX = std::max(dx, 0);
  auto row = [&](int y) {
    const int from = y - dy;
    std::memmove(reinterpret_cast<uint32_t*>(cache_.scanLine(y)) + dstX,
                 reinterpret_cast<const uint32_t*>(cache_.constScanLine(from)) + srcX, size_t(count) * 4);
  };
  // dy 0 takes the ascending loop, and memmove handles the overlap within a row.
  if (dy > 0)
    for (int y = h - 1; y >= dy; --y) row(y);
  else
    for (int y = 0; y < h + dy; ++y) row(y);
}

void LayeredImageView::RenderCache(const QRegion& area) {
  QPainter painter(&cache_);
  painter.setClipRegion(area);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const bool picture = !bitmap_.Empty();
  const bool opaque = bitmap_.DrawMode == dmOpaque;
  QRegion background = area;
  // Only opaque drawing covers the picture area fully, so only then is its inside spared the
  // background fill.
  if (picture && opaque) {
    // Pixels wholly inside the picture are drawn over anyway.
    const QRectF p = Map(cacheScale_, cacheOffset_, QRectF(0, 0, bitmap_.Width(), bitmap_.Height()));
    // Rounds inward: a picture mapped from 10.5 to 210.5 gives cache pixels 11 to 209.
    const QRect inner(QPoint(int(std::ceil(p.left())), int(std::ceil(p.top()))),
                      QPoint(int(std::floor(p.right())) - 1, int(std::floor(p.bottom())) - 1));
    background -= inner;
  }
  // The viewport's background colour, whose palette and style changes changeEvent watches.
  const QColor colour = viewport()->palette().color(viewport()->backgroundRole());
  for (const QRect& r : background) painter.fillRect(r, colour);
  if (!picture) return;

  const QImage& image = bitmap_.Image();
  QImage source = image;
  QPoint origin;  // of `source` in the bitmap
  if (opaque) {
    // Opaque drawing ignores alpha: the pixels read as RGB32, whose alpha
    // byte Qt takes to be 0xFF. When it is not, a copy of the part shown
    // (with a margin for the resampler) gets it.
    if (bitmapOpaque_) {
      // Reads the bitmap's own bytes as RGB32, with no copy.
      source = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    } else {
      // Maps the dirty bounds back into bitmap coordinates with scale 1/s and offset -o/s.
      const QRectF shown = Map(1 / cacheScale_, -cacheOffset_ / cacheScale_, area.boundingRect());
      // The 2-pixel margin, clipped to the picture, lets the smooth resampler read real neighbours
      // at the edges.
      const QRect part = shown.toAlignedRect().adjusted(-2, -2, 2, 2) & image.rect();
      // No part of the picture is in view, so the background fill is all that is drawn.
      if (part.isEmpty()) return;
      source = image.copy(part);
      for (int y = 0; y < source.height(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x) row[x] |= 0xFF000000u;
      }
      source.reinterpretAsFormat(QImage::Format_RGB32);
      // The copy's top-left in the bitmap, used below to place it.
      origin = part.topLeft();
    }
  } else {
    // Non-opaque drawing blends over the background just filled.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, bitmap_.Resampler == ResamplerKind::Linear);
  // The whole picture under one transform and a clip: every patch samples
  // exactly as a full rebuild would, so patches leave no seams.
  const QPointF at = cacheOffset_ + QPointF(origin) * cacheScale_;
  painter.setTransform(QTransform(cacheScale_, 0, 0, cacheScale_, at.x(), at.y()));
  painter.drawImage(QPointF(0, 0), source);
}

}  // namespace idsnap
