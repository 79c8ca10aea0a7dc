// The layers drawn over a picture view: one model for the markup, the print
// sheet and the retouch editors. Headless: a layer paints into any QPainter
// and takes mouse events handed to it by its collection, so it is tested
// without a widget. The view (foundation/ui/layered_image_view.h) owns one
// collection, keeps its mapping in step with its zoom and scroll, and
// repaints the areas the layers report.
//
// Coordinates: "bitmap" points are pixels of the view's picture; "control"
// points are pixels of the view's viewport; control = bitmap × scale + offset.
#pragma once

#include <QFlags>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/bitmap32.h"

namespace idsnap {

class LayerCollection;

// A mouse event as the layers and the view's listeners see it.
struct LayerMouseEvent {
  QPointF bitmap;                         // where, in bitmap coordinates
  QPointF control;                        // where, in viewport pixels
  Qt::MouseButton button = Qt::NoButton;  // the button that changed (none for moves)
  Qt::MouseButtons buttons;               // held after the event
  Qt::KeyboardModifiers modifiers;
  bool doubleClick = false;  // a press that is the second click of a double click
};

class Layer {
 public:
  Layer() = default;
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // The collection holding the layer; null before it is added.
  LayerCollection* Collection() const { return collection_; }
  // Place in the collection, 0 at the bottom; -1 outside one.
  int Index() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Only layers with mouse events take presses.
  bool MouseEvents() const { return mouseEvents_; }
  void SetMouseEvents(bool on) { mouseEvents_ = on; }
  // Shown while the mouse is over the layer or the layer holds the mouse;
  // Qt::ArrowCursor, the default, shows the view's own cursor instead.
  Qt::CursorShape Cursor() const { return cursor_; }
  void SetCursor(Qt::CursorShape shape) { cursor_ = shape; }

  // Whether a press at this point belongs to the layer. The base layer
  // covers the whole view.
  virtual bool HitTest(QPointF bitmapPoint) const { return true; }
  // Draws the layer for a picture shown at `scale` and `offset`, into any
  // painter (the view's viewport, a saved picture).
  virtual void Paint(QPainter& painter, double scale, QPointF offset) {}

  virtual void MouseDown(const LayerMouseEvent& event) {}
  virtual void MouseMove(const LayerMouseEvent& event) {}
  virtual void MouseUp(const LayerMouseEvent& event) {}

  // The viewport area the layer paints on, at the collection's mapping;
  // nothing: the whole view.
  virtual std::optional<QRectF> ControlArea() const { return std::nullopt; }

  // Asks the view to repaint what the layer covers now / an area of it in
  // bitmap coordinates. Nothing while the layer is hidden.
  void Changed();
  void Changed(const QRectF& bitmapArea);

 protected:
  // Called before `gone` leaves the collection, so pointers to it can be dropped.
  virtual void ForgetLayer(const Layer* gone) {}
  // Viewport pixels painted outside the layer's location (lines, handles).
  virtual double PaintMargin() const { return 1; }

 private:
  friend class LayerCollection;
  LayerCollection* collection_ = nullptr;
  bool visible_ = true;
  bool mouseEvents_ = false;
  Qt::CursorShape cursor_ = Qt::ArrowCursor;
};

// A layer with a location: a rectangle in bitmap coordinates when scaled (it
// follows zoom and scroll), in viewport pixels otherwise.
class PositionedLayer : public Layer {
 public:
  const QRectF& Location() const { return location_; }
  // Reports the area the layer left and the one it entered.
  void SetLocation(const QRectF& location);
  bool Scaled() const { return scaled_; }
  void SetScaled(bool scaled);

  // The location in viewport pixels for a picture at `scale` and `offset`,
  // or at the collection's mapping.
  QRectF AdjustedLocation(double scale, QPointF offset) const;
  QRectF AdjustedLocation() const;
  // A bitmap point in the location's coordinates.
  QPointF ToLocation(QPointF bitmapPoint) const;

  // Inside the location (left and top edges included, right and bottom not).
  bool HitTest(QPointF bitmapPoint) const override;
  std::optional<QRectF> ControlArea() const override;

 protected:
  // After the location changed.
  virtual void LocationChanged() {}

 private:
  QRectF location_;
  bool scaled_ = true;
};

// A picture stretched over its location.
class BitmapLayer : public PositionedLayer {
 public:
  // Changes to the pixels show after BitmapChanged().
  Bitmap32& Bitmap() { return bitmap_; }
  const Bitmap32& Bitmap() const { return bitmap_; }
  void SetBitmap(Bitmap32 bitmap);
  void BitmapChanged() { Changed(); }

  // True: a press hits only where the picture is not fully transparent.
  bool AlphaHit() const { return alphaHit_; }
  void SetAlphaHit(bool on) { alphaHit_ = on; }
  // Opacity of the whole layer, 0 to 255.
  int MasterAlpha() const { return masterAlpha_; }
  void SetMasterAlpha(int alpha);

  bool HitTest(QPointF bitmapPoint) const override;
  // The bitmap's draw mode (opaque ignores its alpha) and resampler (draft:
  // nearest pixel, linear: smooth) apply.
  void Paint(QPainter& painter, double scale, QPointF offset) override;

 private:
  Bitmap32 bitmap_;
  bool alphaHit_ = false;
  int masterAlpha_ = 255;
};

// The one-pixel outline of a frame whose right and bottom lie one past its
// last pixels, clockwise from the top-left, one pattern colour per pixel:
// `step` advances the pattern per pixel, `counter` is where it starts.
// Transparent entries leave the pixel as it is.
void PaintStippledFrame(QPainter& painter, int left, int top, int right, int bottom,
                        const std::vector<uint32_t>& stipple, double step, double counter);

// A frame around a child layer with handles to move and resize it.
class RubberbandLayer : public PositionedLayer {
 public:
  enum class Handle : uint32_t {
    Center = 1 << 0,   // a press inside moves
    Sides = 1 << 1,    // the four sides resize
    Corners = 1 << 2,  // the four corners resize
    Frame = 1 << 3,    // the frame is drawn
    NotLeftSide = 1 << 4,
    NotRightSide = 1 << 5,
    NotTopSide = 1 << 6,
    NotBottomSide = 1 << 7,
    NotTLCorner = 1 << 8,
    NotTRCorner = 1 << 9,
    NotBLCorner = 1 << 10,
    NotBRCorner = 1 << 11,
  };
  Q_DECLARE_FLAGS(Handles, Handle)

  enum class DragState { None, Move, SizeL, SizeT, SizeR, SizeB, SizeTL, SizeTR, SizeBL, SizeBR };

  // Run on every step of a drag with the location at the start of the drag
  // and the one proposed; what it leaves in `proposed` becomes the location.
  using ResizingHandler = std::function<void(RubberbandLayer& band, const QRectF& oldLocation, QRectF& proposed,
                                             DragState state, Qt::KeyboardModifiers modifiers)>;

  RubberbandLayer();

  // The layer moved and resized with the band; null for none. Setting it
  // takes the child's location and scaling.
  PositionedLayer* ChildLayer() const { return child_; }
  void SetChildLayer(PositionedLayer* child);

  Handles HandleFlags() const { return handles_; }
  void SetHandles(Handles handles);
  // Half the side of a handle square and the grab distance, viewport pixels.
  int HandleSize() const { return handleSize_; }
  void SetHandleSize(int size);
  uint32_t HandleFill() const { return handleFill_; }
  void SetHandleFill(uint32_t argb) { handleFill_ = argb; }
  uint32_t HandleFrame() const { return handleFrame_; }
  void SetHandleFrame(uint32_t argb) { handleFrame_ = argb; }
  // Colours repeated along the frame, one per pixel; Step advances the
  // pattern per pixel, Counter is where it starts.
  const std::vector<uint32_t>& FrameStipple() const { return stipple_; }
  void SetFrameStipple(std::vector<uint32_t> pattern) { stipple_ = std::move(pattern); }
  double FrameStippleStep() const { return stippleStep_; }
  void SetFrameStippleStep(double step) { stippleStep_ = step; }
  double FrameStippleCounter() const { return stippleCounter_; }
  void SetFrameStippleCounter(double counter) { stippleCounter_ = counter; }

  // Resizing keeps the width-to-height ratio of the location at the start.
  bool Proportional() const { return proportional_; }
  void SetProportional(bool on) { proportional_ = on; }
  // Least size while resizing, in location units.
  double MinWidth() const { return minWidth_; }
  void SetMinWidth(double width) { minWidth_ = width; }
  double MinHeight() const { return minHeight_; }
  void SetMinHeight(double height) { minHeight_ = height; }

  bool Dragging() const { return dragging_; }
  DragState CurrentDragState() const { return dragState_; }
  // What a press at this point would do.
  virtual DragState DragStateAt(QPointF bitmapPoint) const;

  ResizingHandler OnResizing;

  bool HitTest(QPointF bitmapPoint) const override;
  void Paint(QPainter& painter, double scale, QPointF offset) override;
  void MouseDown(const LayerMouseEvent& event) override;
  void MouseMove(const LayerMouseEvent& event) override;
  void MouseUp(const LayerMouseEvent& event) override;

 protected:
  void ForgetLayer(const Layer* gone) override;
  double PaintMargin() const override { return handleSize_ + 1; }
  void LocationChanged() override;
  // The frame rounded to whole viewport pixels: left, top, right, bottom.
  struct IntFrame {
    int left, top, right, bottom;
  };
  IntFrame FrameAt(double scale, QPointF offset) const;
  void PaintStippledFrame(QPainter& painter, const IntFrame& frame) const;
  void PaintHandle(QPainter& painter, int x, int y) const;

 private:
  QRectF ResizedLocation(QPointF delta) const;

  PositionedLayer* child_ = nullptr;
  Handles handles_;
  int handleSize_ = 3;
  uint32_t handleFill_ = 0xFFFFFFFFu;
  uint32_t handleFrame_ = 0xFF000000u;
  std::vector<uint32_t> stipple_;
  double stippleStep_ = 1;
  double stippleCounter_ = 0;
  bool proportional_ = false;
  double minWidth_ = 10;
  double minHeight_ = 10;
  bool dragging_ = false;
  DragState dragState_ = DragState::None;
  QRectF dragStartLocation_;
  QPointF dragStartPoint_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RubberbandLayer::Handles)

// The layers of one view, bottom first. Owns them.
class LayerCollection {
 public:
  // An area of the viewport to repaint; nothing: all of it.
  using ChangeListener = std::function<void(const std::optional<QRect>& controlArea)>;

  LayerCollection() = default;
  ~LayerCollection();
  LayerCollection(const LayerCollection&) = delete;
  LayerCollection& operator=(const LayerCollection&) = delete;

  // Adds a new layer on top and returns it.
  template <typename L, typename... Args>
  L* Add(Args&&... args) {
    auto layer = std::make_unique<L>(std::forward<Args>(args)...);
    L* raw = layer.get();
    Insert(Count(), std::move(layer));
    return raw;
  }
  Layer* Insert(int index, std::unique_ptr<Layer> layer);
  // Takes the layer out without destroying it; null when not held here.
  std::unique_ptr<Layer> Take(Layer* layer);
  void Remove(Layer* layer) { Take(layer); }
  void Clear();

  int Count() const { return int(layers_.size()); }
  Layer* At(int index) const { return layers_[size_t(index)].get(); }
  int IndexOf(const Layer* layer) const;
  // New place of the layer (clamped to the collection).
  void Move(Layer* layer, int index);
  void BringToFront(Layer* layer) { Move(layer, Count() - 1); }
  void SendToBack(Layer* layer) { Move(layer, 0); }

  // The picture's mapping to the viewport, set by the view.
  double Scale() const { return scale_; }
  QPointF Offset() const { return offset_; }
  void SetMapping(double scale, QPointF offset);
  QPointF BitmapToControl(QPointF p) const { return p * scale_ + offset_; }
  QPointF ControlToBitmap(QPointF p) const { return (p - offset_) / scale_; }
  QRectF BitmapToControl(const QRectF& r) const;

  void SetChangeListener(ChangeListener listener) { listener_ = std::move(listener); }
  // Passes an area in viewport pixels on to the listener.
  void Notify(const std::optional<QRectF>& controlArea) const;

  // The topmost visible layer with mouse events hit at the point.
  Layer* LayerAt(QPointF bitmapPoint) const;
  // Each returns the layer that received the event, or null. A press goes to
  // LayerAt, which then holds the mouse: the moves and the release go to it
  // wherever they happen. Moves without a holder go to LayerAt (hovering).
  Layer* MouseDown(const LayerMouseEvent& event);
  Layer* MouseMove(const LayerMouseEvent& event);
  Layer* MouseUp(const LayerMouseEvent& event);
  // The layer holding the mouse; a listener may hand it to another layer.
  Layer* MouseListener() const { return mouseListener_; }
  void SetMouseListener(Layer* layer) { mouseListener_ = layer; }

 private:
  std::vector<std::unique_ptr<Layer>> layers_;
  double scale_ = 1;
  QPointF offset_;
  ChangeListener listener_;
  Layer* mouseListener_ = nullptr;
};

}  // namespace idsnap
