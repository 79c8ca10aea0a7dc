// The picture view with layers that the markup, the print sheet and the
// retouch editors share: a picture at a scale (fitted to the viewport, or
// free with scroll bars), the ordered layers of foundation/layers.h over it,
// mouse routing to them, and repaint of changed areas only.
//
// The scaled picture is kept in a premultiplied cache of the viewport's size:
// a zoom rebuilds it, a scroll shifts it and draws only the uncovered strips,
// Changed(bitmapArea) redraws only that area. Layers paint over the cache on
// every paint, clipped to the area repainted.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointF>
#include <QRegion>

#include "foundation/bitmap32.h"
#include "foundation/layers.h"

namespace idsnap {

class LayeredImageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class ScaleMode {
    Free,  // Scale as set; scroll bars when the picture is larger than the viewport
    Fit,   // the whole picture fills the viewport, centred
  };

  explicit LayeredImageView(QWidget* parent = nullptr);
  ~LayeredImageView() override;

  // The picture; its resampler (draft: nearest pixel, linear: smooth) and
  // draw mode (opaque ignores alpha) apply to the scaled drawing. Edits of
  // the pixels show after Changed().
  Bitmap32& Bitmap() { return bitmap_; }
  const Bitmap32& Bitmap() const { return bitmap_; }
  void SetBitmap(Bitmap32 bitmap);
  // Pixels changed in this area (bitmap coordinates): only it is redrawn.
  void Changed(const QRect& bitmapArea);
  // Anything changed, the size included.
  void Changed();

  LayerCollection& Layers() { return layers_; }
  const LayerCollection& Layers() const { return layers_; }

  ScaleMode CurrentScaleMode() const { return mode_; }
  void SetScaleMode(ScaleMode mode);
  // Viewport pixels per bitmap pixel.
  double Scale() const { return scale_; }
  // Free mode at this scale, the picture point at the viewport's centre kept there.
  void SetScale(double scale);
  // Where the bitmap's origin lies in the viewport: control = bitmap × Scale + Offset.
  QPointF Offset() const { return offset_; }
  // Free mode with the offset as given, even outside the scroll range (the
  // next zoom, scroll or resize brings it back).
  void SetOffset(QPointF offset);
  // Scrolls so that the bitmap point lies at the viewport's centre, as far as
  // the scroll range allows.
  void ScrollToCenter(QPointF bitmapPoint);

  QPointF BitmapToControl(QPointF p) const { return p * scale_ + offset_; }
  QPointF ControlToBitmap(QPointF p) const { return (p - offset_) / scale_; }
  QRectF BitmapToControl(const QRectF& r) const;
  QRectF ControlToBitmap(const QRectF& r) const;

  // A number the windows use to mark the view's state.
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  // Shown where no layer under the mouse brings a cursor of its own.
  Qt::CursorShape ViewCursor() const { return viewCursor_; }
  void SetViewCursor(Qt::CursorShape shape);

  // Changes between the two are repainted once, at the last EndUpdate.
  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();
  // The viewport area asked to repaint and not painted yet.
  const QRegion& PendingRepaint() const { return pending_; }

 signals:
  // Every mouse event on the viewport, after the layers had it; `layer` is
  // the one that took it, or null.
  void MouseDown(const idsnap::LayerMouseEvent& event, idsnap::Layer* layer);
  void MouseMove(const idsnap::LayerMouseEvent& event, idsnap::Layer* layer);
  void MouseUp(const idsnap::LayerMouseEvent& event, idsnap::Layer* layer);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  LayerMouseEvent MakeEvent(const QMouseEvent* event, bool doubleClick) const;
  void UpdateCursor(const Layer* layer);
  // The mode and its scroll bar policy, nothing else.
  void SetMode(ScaleMode mode);
  // Scale and offset for the current viewport and mode, then the scroll bars.
  void Relayout();
  QPointF ClampOffset(QPointF offset) const;
  void SyncScrollBars();
  void MappingChanged();
  void RequestRepaint(const QRegion& area);
  QRegion WholeViewport() const;
  // Brings the cache to the current size, scale and offset.
  void EnsureCache();
  void RenderCache(const QRegion& area);
  void ShiftCache(int dx, int dy);

  Bitmap32 bitmap_;
  bool bitmapOpaque_ = true;  // every alpha byte 0xFF
  LayerCollection layers_;
  ScaleMode mode_ = ScaleMode::Free;
  double scale_ = 1;
  QPointF offset_;
  int tag_ = 0;
  Qt::CursorShape viewCursor_ = Qt::ArrowCursor;
  int updateDepth_ = 0;
  QRegion pending_;
  bool syncingBars_ = false;

  QImage cache_;  // ARGB32 premultiplied, the viewport's size
  bool cacheValid_ = false;
  double cacheScale_ = 0;
  QPointF cacheOffset_;
  QRegion cacheDirty_;  // cache pixels to draw again, in cache coordinates
};

}  // namespace idsnap
