// The sheet as it is shown and rendered, without a widget: the view of one
// page on the shared layer model of foundation/layers.h, the picture layer
// that paints a TPrintImage, the little of the page editor the sheet touches,
// and the renderer that keeps the sheet's pixels between renders.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <functional>
#include <memory>

#include "foundation/bitmap32.h"
#include "foundation/geometry.h"
#include "foundation/layers.h"

namespace idsnap::print {

class TPageEditor;
class TPrintImage;
class TPrintManager;
class TRubberbandLayerEx;

// One page as a view shows it: a logical bitmap size in view-bitmap pixels
// (the sheet's own pixels, or the preview's) and the ordered layers over it.
// No pixels of its own: the sheet is white wherever no layer paints.
class SheetView {
 public:
  // With layers of its own.
  SheetView();
  // On the layers of the picture view that shows the sheet: one list of
  // layers for both, never a copy. The collection must outlive the view.
  explicit SheetView(LayerCollection& layers);
  // Lets go of its editor first.
  ~SheetView();
  SheetView(const SheetView&) = delete;
  SheetView& operator=(const SheetView&) = delete;

  QSize Size() const { return size_; }
  int Width() const { return size_.width(); }
  int Height() const { return size_.height(); }
  void SetSize(QSize size) { size_ = size.isValid() ? size : QSize(); }
  LayerCollection& Layers() { return *layers_; }
  const LayerCollection& Layers() const { return *layers_; }
  // Frees every layer and empties the size; the editor forgets them first.
  void Clear();
  // Frees one layer of the view; the editor forgets it first.
  void RemoveLayer(Layer* layer);
  // The editor working on this view (its Image32), told before a layer is
  // freed; null when none.
  TPageEditor* PageEditor() const { return editor_; }

  // The white sheet and the visible layers, for a sheet shown at `scale` and
  // `offset` (viewport = view-bitmap × scale + offset).
  void Paint(QPainter& painter, double scale, QPointF offset) const;

 private:
  friend class TPageEditor;

  std::unique_ptr<LayerCollection> own_;
  LayerCollection* layers_;
  QSize size_;
  TPageEditor* editor_ = nullptr;
};

// The layer of one picture of the sheet; its location is in view-bitmap
// pixels. Takes mouse events, so a click selects it.
class TImageLayer : public PositionedLayer {
 public:
  explicit TImageLayer(TPrintImage* image = nullptr);

  // Not owned: the sheet owns its pictures.
  TPrintImage* PrintImage() const { return FPrintImage; }
  void SetPrintImage(TPrintImage* image);

  // The picture at its adjusted location, each side rounded half to even.
  void Paint(QPainter& painter, double scale, QPointF offset) override;

 protected:
  // The cut marks reach beyond the location.
  double PaintMargin() const override;

 private:
  TPrintImage* FPrintImage;
};

// The sheet editor: turns the mouse on a sheet view into selecting, moving
// pictures and moving or resizing the advertising block. The widget that
// shows the view hands it every mouse event in bitmap coordinates together
// with the layer that took it (ConnectPageEditor in print/ui/sheet_widget.h).
class TPageEditor {
 public:
  // No view, no sheet, OnlyMove off.
  TPageEditor() = default;
  virtual ~TPageEditor();
  TPageEditor(const TPageEditor&) = delete;
  TPageEditor& operator=(const TPageEditor&) = delete;

  // Picture layers can only be moved: they get no resize handles.
  bool OnlyMove() const { return FOnlyMove; }
  void SetOnlyMove(bool on) { FOnlyMove = on; }
  // Null when none. Nothing happens for the rubber band itself, the current
  // selection or without a view. Otherwise the band leaves its old child
  // (hidden); a layer becomes the band's child (the band is made on the
  // first selection, with the marker picture of the program folder when it
  // exists), with move handles only for a picture under OnlyMove, all
  // handles otherwise; then OnChangeSelection is raised.
  PositionedLayer* Selection() const { return FSelection; }
  void SetSelection(PositionedLayer* layer);
  // Owned by the view's layers.
  TRubberbandLayerEx* RubLayer() const { return FRubLayer; }
  void SetRubLayer(TRubberbandLayerEx* layer) { FRubLayer = layer; }
  TPrintManager* PrintManager() const { return FPrintManager; }
  void SetPrintManager(TPrintManager* manager) { FPrintManager = manager; }
  SheetView* Image32() const { return FImage32; }
  // The view tells this editor before it frees a layer. Another view drops
  // the selection and the band (hidden, left in the old view's layers).
  virtual void SetImage32(SheetView* view);
  std::function<void(TPageEditor* sender)> OnChangeSelection;

  // Hooks that only the print page's controller sets: after every mouse
  // event on the view (the marker reset of hand placement), and when the
  // user moves or resizes the advertising block.
  std::function<void()> OnMouseOnSheet;
  std::function<void()> OnAdsMoved;

  // The selection becomes the layer that took the press (none: the click
  // hit nothing and the selection is cleared).
  virtual void ImageMouseDown(const LayerMouseEvent& event, Layer* layer);
  virtual void ImageMouseUp(const LayerMouseEvent& event, Layer* layer);
  virtual void ImageMouseMove(const LayerMouseEvent& event, Layer* layer);
  // Run on every step of a drag of the rubber band: a picture keeps its
  // size and its Position follows the rounded top-left in sheet pixels;
  // the advertising block resizes freely, with Shift in proportion, with
  // Ctrl symmetrically about its centre. Every drag turns hand placement on.
  virtual void RubLayerResizing(RubberbandLayer& band, const QRectF& OldLocation, QRectF& NewLocation,
                                RubberbandLayer::DragState DragState, Qt::KeyboardModifiers Shift);

  // Drops every pointer to a layer about to be freed, raising nothing.
  void ForgetLayer(const Layer* layer);

 private:
  friend class SheetView;
  void ViewGone(const SheetView* view);
  TRubberbandLayerEx* MakeRubLayer();

  bool FOnlyMove = false;
  TRubberbandLayerEx* FRubLayer = nullptr;
  PositionedLayer* FSelection = nullptr;
  TPrintManager* FPrintManager = nullptr;
  SheetView* FImage32 = nullptr;
};

// Where a sheet is rendered: an RGB32 buffer kept from one render to the
// next (allocated again only for another size), filled white, painted
// without smoothing.
class SheetRenderer {
 public:
  // The last render (its clipped part after a clip); null before the first
  // render and after a failed one. Opaque: every alpha byte 0xFF.
  const QImage& Image() const { return clipped_.isNull() ? buffer_ : clipped_; }
  bool Empty() const { return Image().isNull(); }
  // The render as a bitmap of the system (for saving); empty when there is none.
  Bitmap32 ToBitmap32() const;
  // Hands the render over without a copy; the renderer is empty afterwards.
  QImage TakeImage();
  // The resolution written with the render (and with the buffer's next
  // renders); set while the pixels are not shared, it copies nothing.
  void SetDotsPerMeter(int dotsPerMeter);
  // Frees the pixels.
  void Reset();

  // A white buffer of the size, keeping the old one when the size is the
  // same. False, with nothing kept, when the size is refused (under one
  // pixel a side or above kMaxBitmapPixels) or the memory is not there;
  // nothing is allocated for a refused size.
  bool Begin(int width, int height);
  // The buffer Begin prepared.
  QImage& Buffer() { return buffer_; }
  // The result becomes this part of the buffer; the buffer stays for the
  // next render.
  void Clip(const Rect& area);

 private:
  QImage buffer_;
  QImage clipped_;
};

// The pixels a picture paints from, made once per change of its bitmap: an
// RGB32 copy of a bitmap drawn opaque (its alpha ignored), a premultiplied
// one of a blended bitmap. RGB32 onto the RGB32 sheet is a plain copy.
class PaintCopy {
 public:
  const QImage& Of(const Bitmap32& bitmap);
  void Reset() { copy_ = QImage(); }

 private:
  QImage copy_;
  qint64 key_ = 0;
  DrawMode mode_ = dmOpaque;
};

// Draws the bitmap stretched into the rectangle, nearest pixel, as its draw
// mode says, through its kept copy.
void DrawStretched(QPainter& painter, const Rect& target, const Bitmap32& bitmap, PaintCopy& copy);

}  // namespace idsnap::print
