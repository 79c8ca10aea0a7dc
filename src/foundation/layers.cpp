#include "foundation/layers.h"

#include <algorithm>
#include <cmath>

namespace idsnap {

// --- Layer -------------------------------------------------------------------

int Layer::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void Layer::SetVisible(bool visible) {
  if (visible == visible_) return;
  Changed();  // the area it leaves (nothing when it was hidden)
  visible_ = visible;
  Changed();
}

void Layer::Changed() {
  if (!visible_ || !collection_) return;
  collection_->Notify(ControlArea());
}

void Layer::Changed(const QRectF& bitmapArea) {
  if (!visible_ || !collection_) return;
  const double m = PaintMargin();
  collection_->Notify(collection_->BitmapToControl(bitmapArea).adjusted(-m, -m, m, m));
}

// --- PositionedLayer ---------------------------------------------------------

void PositionedLayer::SetLocation(const QRectF& location) {
  if (location == location_) return;
  Changed();
  location_ = location;
  LocationChanged();
  Changed();
}

void PositionedLayer::SetScaled(bool scaled) {
  if (scaled == scaled_) return;
  Changed();
  scaled_ = scaled;
  Changed();
}

QRectF PositionedLayer::AdjustedLocation(double scale, QPointF offset) const {
  const QRectF r = location_.normalized();
  if (!scaled_) return r;
  return QRectF(r.topLeft() * scale + offset, r.size() * scale);
}

QRectF PositionedLayer::AdjustedLocation() const {
  const LayerCollection* c = Collection();
  return c ? AdjustedLocation(c->Scale(), c->Offset()) : AdjustedLocation(1, QPointF());
}

QPointF PositionedLayer::ToLocation(QPointF bitmapPoint) const {
  if (scaled_ || !Collection()) return bitmapPoint;
  return Collection()->BitmapToControl(bitmapPoint);
}

bool PositionedLayer::HitTest(QPointF bitmapPoint) const {
  const QRectF r = location_.normalized();
  const QPointF p = ToLocation(bitmapPoint);
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

std::optional<QRectF> PositionedLayer::ControlArea() const {
  const double m = PaintMargin();
  return AdjustedLocation().adjusted(-m, -m, m, m);
}

// --- BitmapLayer -------------------------------------------------------------

void BitmapLayer::SetBitmap(Bitmap32 bitmap) {
  bitmap_ = std::move(bitmap);
  Changed();
}

void BitmapLayer::SetMasterAlpha(int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == masterAlpha_) return;
  masterAlpha_ = alpha;
  Changed();
}

bool BitmapLayer::HitTest(QPointF bitmapPoint) const {
  if (!PositionedLayer::HitTest(bitmapPoint)) return false;
  if (!alphaHit_) return true;
  if (bitmap_.Empty()) return false;
  const QRectF r = Location().normalized();
  const QPointF p = ToLocation(bitmapPoint);
  const int x = std::clamp(int(std::floor((p.x() - r.left()) / r.width() * bitmap_.Width())), 0, bitmap_.Width() - 1);
  const int y = std::clamp(int(std::floor((p.y() - r.top()) / r.height() * bitmap_.Height())), 0, bitmap_.Height() - 1);
  return AlphaOf(bitmap_.Pixel(x, y)) > 0;
}

namespace {

// What opaque drawing reads: the pixels with their alpha ignored. Qt takes
// RGB32 words to hold 0xFF in the alpha byte, so the pixels are shared only
// when they do.
QImage OpaquePixels(const QImage& image) {
  bool opaque = true;
  for (int y = 0; y < image.height() && opaque; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) opaque &= row[x] >= 0xFF000000u;
  }
  if (opaque)
    return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
  QImage copy = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < copy.height(); ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x) row[x] |= 0xFF000000u;
  }
  copy.reinterpretAsFormat(QImage::Format_RGB32);
  return copy;
}

}  // namespace

void BitmapLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  if (bitmap_.Empty() || masterAlpha_ == 0) return;
  const QImage& image = bitmap_.Image();
  const QImage opaque = bitmap_.DrawMode == dmOpaque ? OpaquePixels(image) : QImage();
  painter.save();
  painter.setOpacity(painter.opacity() * masterAlpha_ / 255.0);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, bitmap_.Resampler == ResamplerKind::Linear);
  painter.drawImage(AdjustedLocation(scale, offset), opaque.isNull() ? image : opaque);
  painter.restore();
}

// --- RubberbandLayer ---------------------------------------------------------

RubberbandLayer::RubberbandLayer()
    : handles_(Handle::Center | Handle::Sides | Handle::Corners | Handle::Frame),
      stipple_{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u} {
  SetMouseEvents(true);
}

void RubberbandLayer::SetChildLayer(PositionedLayer* child) {
  child_ = child;
  if (!child) return;
  SetScaled(child->Scaled());
  SetLocation(child->Location());
}

void RubberbandLayer::SetHandles(Handles handles) {
  if (handles == handles_) return;
  handles_ = handles;
  Changed();
}

void RubberbandLayer::SetHandleSize(int size) {
  size = std::max(size, 1);
  if (size == handleSize_) return;
  Changed();
  handleSize_ = size;
  Changed();
}

void RubberbandLayer::ForgetLayer(const Layer* gone) {
  if (gone == child_) child_ = nullptr;
}

void RubberbandLayer::LocationChanged() {
  if (child_) child_->SetLocation(Location());
}

RubberbandLayer::DragState RubberbandLayer::DragStateAt(QPointF bitmapPoint) const {
  // Handles are grabbed within a distance in viewport pixels, whatever the zoom.
  const LayerCollection* c = Collection();
  const QPointF p = c ? c->BitmapToControl(bitmapPoint) : bitmapPoint;
  const QRectF r = AdjustedLocation();
  const double h = handleSize_;
  const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
  auto near = [h](double a, double b) { return std::abs(a - b) <= h; };
  if (handles_ & Handle::Corners) {
    if (!(handles_ & Handle::NotTLCorner) && near(p.x(), l) && near(p.y(), t)) return DragState::SizeTL;
    if (!(handles_ & Handle::NotTRCorner) && near(p.x(), rt) && near(p.y(), t)) return DragState::SizeTR;
    if (!(handles_ & Handle::NotBLCorner) && near(p.x(), l) && near(p.y(), b)) return DragState::SizeBL;
    if (!(handles_ & Handle::NotBRCorner) && near(p.x(), rt) && near(p.y(), b)) return DragState::SizeBR;
  }
  if (handles_ & Handle::Sides) {
    const bool alongX = p.x() > l && p.x()<rt, alongY = p.y()> t && p.y() < b;
    if (!(handles_ & Handle::NotLeftSide) && near(p.x(), l) && alongY) return DragState::SizeL;
    if (!(handles_ & Handle::NotRightSide) && near(p.x(), rt) && alongY) return DragState::SizeR;
    if (!(handles_ & Handle::NotTopSide) && near(p.y(), t) && alongX) return DragState::SizeT;
    if (!(handles_ & Handle::NotBottomSide) && near(p.y(), b) && alongX) return DragState::SizeB;
  }
  if ((handles_ & Handle::Center) && p.x() >= l && p.x() < rt && p.y() >= t && p.y() < b) return DragState::Move;
  return DragState::None;
}

bool RubberbandLayer::HitTest(QPointF bitmapPoint) const { return DragStateAt(bitmapPoint) != DragState::None; }

namespace {

Qt::CursorShape CursorFor(RubberbandLayer::DragState state) {
  using S = RubberbandLayer::DragState;
  switch (state) {
    case S::Move:
      return Qt::SizeAllCursor;
    case S::SizeL:
    case S::SizeR:
      return Qt::SizeHorCursor;
    case S::SizeT:
    case S::SizeB:
      return Qt::SizeVerCursor;
    case S::SizeTL:
    case S::SizeBR:
      return Qt::SizeFDiagCursor;
    case S::SizeTR:
    case S::SizeBL:
      return Qt::SizeBDiagCursor;
    case S::None:
      break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

void RubberbandLayer::MouseDown(const LayerMouseEvent& event) {
  if (event.button != Qt::LeftButton || dragging_) return;
  const DragState state = DragStateAt(event.bitmap);
  if (state == DragState::None) return;
  dragging_ = true;
  dragState_ = state;
  dragStartLocation_ = Location().normalized();
  dragStartPoint_ = ToLocation(event.bitmap);
}

void RubberbandLayer::MouseMove(const LayerMouseEvent& event) {
  if (!dragging_) {
    SetCursor(CursorFor(DragStateAt(event.bitmap)));
    return;
  }
  QRectF proposed = ResizedLocation(ToLocation(event.bitmap) - dragStartPoint_);
  if (OnResizing) OnResizing(*this, dragStartLocation_, proposed, dragState_, event.modifiers);
  SetLocation(proposed);
}

void RubberbandLayer::MouseUp(const LayerMouseEvent& event) {
  if (event.button != Qt::LeftButton) return;
  dragging_ = false;
  dragState_ = DragState::None;
}

QRectF RubberbandLayer::ResizedLocation(QPointF d) const {
  const QRectF& o = dragStartLocation_;
  if (dragState_ == DragState::Move) return o.translated(d);
  using S = DragState;
  const bool left = dragState_ == S::SizeL || dragState_ == S::SizeTL || dragState_ == S::SizeBL;
  const bool right = dragState_ == S::SizeR || dragState_ == S::SizeTR || dragState_ == S::SizeBR;
  const bool top = dragState_ == S::SizeT || dragState_ == S::SizeTL || dragState_ == S::SizeTR;
  const bool bottom = dragState_ == S::SizeB || dragState_ == S::SizeBL || dragState_ == S::SizeBR;
  double l = o.left() + (left ? d.x() : 0), r = o.right() + (right ? d.x() : 0);
  double t = o.top() + (top ? d.y() : 0), b = o.bottom() + (bottom ? d.y() : 0);

  if (proportional_ && o.width() > 0 && o.height() > 0) {
    const double sx = (r - l) / o.width(), sy = (b - t) / o.height();
    double s;
    if ((left || right) && (top || bottom))
      s = std::abs(sx - 1) >= std::abs(sy - 1) ? sx : sy;  // the edge pulled further leads
    else
      s = left || right ? sx : sy;
    s = std::max({s, minWidth_ / o.width(), minHeight_ / o.height(), 0.0});
    const double w = o.width() * s, h = o.height() * s;
    // The opposite edge stays; a side drag keeps the other axis centred.
    if (left)
      l = r - w;
    else if (right)
      r = l + w;
    else
      l = o.center().x() - w / 2, r = l + w;
    if (top)
      t = b - h;
    else if (bottom)
      b = t + h;
    else
      t = o.center().y() - h / 2, b = t + h;
  } else {
    if ((left || right) && r - l < minWidth_) {
      if (left)
        l = r - minWidth_;
      else
        r = l + minWidth_;
    }
    if ((top || bottom) && b - t < minHeight_) {
      if (top)
        t = b - minHeight_;
      else
        b = t + minHeight_;
    }
  }
  return QRectF(QPointF(l, t), QPointF(r, b));
}

RubberbandLayer::IntFrame RubberbandLayer::FrameAt(double scale, QPointF offset) const {
  const QRectF r = AdjustedLocation(scale, offset);
  return {int(std::nearbyint(r.left())), int(std::nearbyint(r.top())), int(std::nearbyint(r.right())),
          int(std::nearbyint(r.bottom()))};
}

void RubberbandLayer::PaintStippledFrame(QPainter& painter, const IntFrame& f) const {
  idsnap::PaintStippledFrame(painter, f.left, f.top, f.right, f.bottom, stipple_, stippleStep_, stippleCounter_);
}

void PaintStippledFrame(QPainter& painter, int left, int top, int right, int bottom,
                        const std::vector<uint32_t>& stipple, double step, double counter) {
  if (stipple.empty() || right <= left || bottom <= top) return;
  // Runs of one colour are filled at once.
  const int n = int(stipple.size());
  auto colourAt = [&] {
    const long long i = static_cast<long long>(std::floor(counter));
    counter += step;
    return stipple[size_t(((i % n) + n) % n)];
  };
  auto flush = [&](QPoint from, QPoint to, uint32_t argb) {
    if (AlphaOf(argb) == 0) return;
    painter.fillRect(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                           QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))),
                     QColor::fromRgba(argb));
  };
  auto segment = [&](QPoint from, QPoint direction, int count) {
    if (count <= 0) return;
    QPoint runStart = from, p = from;
    uint32_t runColour = colourAt();
    for (int i = 1; i < count; ++i) {
      const QPoint next = p + direction;
      const uint32_t c = colourAt();
      if (c != runColour) {
        flush(runStart, p, runColour);
        runStart = next;
        runColour = c;
      }
      p = next;
    }
    flush(runStart, p, runColour);
  };
  const int l = left, t = top, r = right - 1, b = bottom - 1;
  segment({l, t}, {1, 0}, r - l + 1);
  segment({r, t + 1}, {0, 1}, b - t);
  if (b > t) segment({r - 1, b}, {-1, 0}, r - l);
  if (r > l) segment({l, b - 1}, {0, -1}, b - t - 1);
}

void RubberbandLayer::PaintHandle(QPainter& painter, int x, int y) const {
  const int h = handleSize_;
  const QRect square(x - h, y - h, 2 * h + 1, 2 * h + 1);
  painter.fillRect(square, QColor::fromRgba(handleFrame_));
  painter.fillRect(square.adjusted(1, 1, -1, -1), QColor::fromRgba(handleFill_));
}

void RubberbandLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  const IntFrame f = FrameAt(scale, offset);
  if (handles_ & Handle::Frame) PaintStippledFrame(painter, f);
  if (handles_ & Handle::Corners) {
    if (!(handles_ & Handle::NotTLCorner)) PaintHandle(painter, f.left, f.top);
    if (!(handles_ & Handle::NotTRCorner)) PaintHandle(painter, f.right, f.top);
    if (!(handles_ & Handle::NotBLCorner)) PaintHandle(painter, f.left, f.bottom);
    if (!(handles_ & Handle::NotBRCorner)) PaintHandle(painter, f.right, f.bottom);
  }
  if (handles_ & Handle::Sides) {
    const int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    if (!(handles_ & Handle::NotTopSide)) PaintHandle(painter, cx, f.top);
    if (!(handles_ & Handle::NotLeftSide)) PaintHandle(painter, f.left, cy);
    if (!(handles_ & Handle::NotRightSide)) PaintHandle(painter, f.right, cy);
    if (!(handles_ & Handle::NotBottomSide)) PaintHandle(painter, cx, f.bottom);
  }
}

// --- LayerCollection ---------------------------------------------------------

LayerCollection::~LayerCollection() {
  listener_ = nullptr;
  mouseListener_ = nullptr;
  for (auto& layer : layers_) layer->collection_ = nullptr;
  layers_.clear();
}

Layer* LayerCollection::Insert(int index, std::unique_ptr<Layer> layer) {
  if (!layer) return nullptr;
  Layer* raw = layer.get();
  index = std::clamp(index, 0, Count());
  raw->collection_ = this;
  layers_.insert(layers_.begin() + index, std::move(layer));
  raw->Changed();
  return raw;
}

std::unique_ptr<Layer> LayerCollection::Take(Layer* layer) {
  const int index = IndexOf(layer);
  if (index < 0) return nullptr;
  layer->Changed();
  for (auto& other : layers_)
    if (other.get() != layer) other->ForgetLayer(layer);
  if (mouseListener_ == layer) mouseListener_ = nullptr;
  std::unique_ptr<Layer> taken = std::move(layers_[size_t(index)]);
  layers_.erase(layers_.begin() + index);
  taken->collection_ = nullptr;
  return taken;
}

void LayerCollection::Clear() {
  while (!layers_.empty()) Take(layers_.back().get());
}

int LayerCollection::IndexOf(const Layer* layer) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].get() == layer) return int(i);
  return -1;
}

void LayerCollection::Move(Layer* layer, int index) {
  const int from = IndexOf(layer);
  if (from < 0) return;
  index = std::clamp(index, 0, Count() - 1);
  if (index == from) return;
  auto held = std::move(layers_[size_t(from)]);
  layers_.erase(layers_.begin() + from);
  layers_.insert(layers_.begin() + index, std::move(held));
  layer->Changed();
}

void LayerCollection::SetMapping(double scale, QPointF offset) {
  scale_ = scale;
  offset_ = offset;
}

QRectF LayerCollection::BitmapToControl(const QRectF& r) const {
  const QRectF n = r.normalized();
  return QRectF(n.topLeft() * scale_ + offset_, n.size() * scale_);
}

void LayerCollection::Notify(const std::optional<QRectF>& controlArea) const {
  if (!listener_) return;
  if (!controlArea) {
    listener_(std::nullopt);
    return;
  }
  const QRect area = controlArea->toAlignedRect();
  if (!area.isEmpty()) listener_(area);
}

Layer* LayerCollection::LayerAt(QPointF bitmapPoint) const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    Layer* layer = it->get();
    if (layer->Visible() && layer->MouseEvents() && layer->HitTest(bitmapPoint)) return layer;
  }
  return nullptr;
}

Layer* LayerCollection::MouseDown(const LayerMouseEvent& event) {
  Layer* layer = mouseListener_ ? mouseListener_ : LayerAt(event.bitmap);
  mouseListener_ = layer;
  if (layer) layer->MouseDown(event);
  return layer;
}

Layer* LayerCollection::MouseMove(const LayerMouseEvent& event) {
  Layer* layer = mouseListener_ ? mouseListener_ : LayerAt(event.bitmap);
  if (layer) layer->MouseMove(event);
  return layer;
}

Layer* LayerCollection::MouseUp(const LayerMouseEvent& event) {
  Layer* layer = mouseListener_ ? mouseListener_ : LayerAt(event.bitmap);
  if (event.buttons == Qt::NoButton) mouseListener_ = nullptr;  // released with the last button
  if (layer) layer->MouseUp(event);
  return layer;
}

}  // namespace idsnap
