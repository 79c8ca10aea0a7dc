/*
 * Implements the sheet without a widget. SheetView holds the page size and a layer collection,
 * either its own or a widget's, and paints white under the visible layers. TImageLayer paints one
 * TPrintImage. TPageEditor keeps raw pointers to the view, the selected layer and the band; the
 * view calls ForgetLayer before freeing layers and ViewGone from its destructor, so those pointers
 * are dropped first. SheetRenderer reuses one RGB32 buffer across renders and can hand out a
 * clipped part. PaintCopy caches the converted pixels that DrawStretched paints from, keyed on the
 * bitmap's cache key and draw mode.
 */
#include "print/sheet_view.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "imaging/picture_files.h"
#include "print/print_sheet.h"
#include "print/rubberband_layer_ex.h"

namespace idsnap::print {

// --- SheetView ---------------------------------------------------------------

SheetView::SheetView() : own_(std::make_unique<LayerCollection>()), layers_(own_.get()) {}

// own_ stays empty here; the widget's collection is only borrowed.
SheetView::SheetView(LayerCollection& layers) : layers_(&layers) {}

SheetView::~SheetView() {
  // This clears the editor's pointers to this view and to the layers it held.
  if (editor_) editor_->ViewGone(this);
}

void SheetView::Clear() {
  // Each layer is forgotten while it still exists, before Clear frees them all.
  if (editor_)
    for (int i = 0; i < layers_->Count(); ++i) editor_->ForgetLayer(layers_->At(i));
  layers_->Clear();
  size_ = QSize();
}

void SheetView::RemoveLayer(Layer* layer) {
  // Null layers and layers of another collection are ignored, so nothing outside this view is
  // freed.
  if (!layer || layers_->IndexOf(layer) < 0) return;
  if (editor_) editor_->ForgetLayer(layer);
  layers_->Remove(layer);
}

void SheetView::Paint(QPainter& painter, double scale, QPointF offset) const {
  if (size_.isEmpty()) return;
  // The white ground covers the scaled size; for example, a 1000 x 700 sheet at scale 0.5 fills
  // 500 x 350 from the offset.
  painter.fillRect(QRectF(offset, QSizeF(size_) * scale), Qt::white);
  for (int i = 0; i < layers_->Count(); ++i) {
    Layer* layer = layers_->At(i);
    if (!layer->Visible()) continue;
    // save and restore keep one layer's pen, clip or transform from reaching the next layer.
    painter.save();
    layer->Paint(painter, scale, offset);
    painter.restore();
  }
}

// --- TImageLayer -------------------------------------------------------------

TImageLayer::TImageLayer(TPrintImage* image) : FPrintImage(image) { SetMouseEvents(true); }

void TImageLayer::SetPrintImage(TPrintImage* image) {
  // The same image raises no Changed.
  if (image == FPrintImage) return;
  FPrintImage = image;
  Changed();
}

void TImageLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  if (!FPrintImage) return;
  const QRectF r = AdjustedLocation(scale, offset);
  // Each edge is rounded on its own, so the drawn width can differ by one from the unrounded
  // width.
  FPrintImage->OnPreviewPaint(painter, Rect{Round(r.left()), Round(r.top()), Round(r.right()), Round(r.bottom())});
}

double TImageLayer::PaintMargin() const {
  const TPrintPage* page = FPrintImage ? FPrintImage->GetPage() : nullptr;
  const TPrintManager* manager = page ? page->PrintManager() : nullptr;
  const double width = FPrintImage ? FPrintImage->GetSize().X : 0;
  // Without a manager or a width there is nothing to scale by, so the margin is one pixel.
  if (!manager || width <= 0) return 1;
  // The longest mark (4 mm) beyond the marker gap, at the zoom the picture is
  // shown at.
  const TPageSettings& s = manager->PageSettings();
  // This is the reach in sheet pixels: 4 mm at the DPI, plus the marker gap, plus 2. For example,
  // at 300 DPI, 4 mm is about 47 pixels.
  const double reach = double(ConvertUnits(unMm, unPixels, 4, s.DPI, s.DPI)) + s.GetValueInPx(s.BorderMarker) + 2;
  // The reach is scaled from sheet pixels to view pixels by the layer's width over the picture's
  // width, then one is added.
  return reach * AdjustedLocation().width() / width + 1;
}

// --- TPageEditor -------------------------------------------------------------

TPageEditor::~TPageEditor() {
  // The view's pointer is cleared only while it still points at this editor.
  if (FImage32 && FImage32->editor_ == this) FImage32->editor_ = nullptr;
}

void TPageEditor::SetImage32(SheetView* view) {
  if (view == FImage32) return;
  if (FImage32 && FImage32->editor_ == this) FImage32->editor_ = nullptr;
  // The band and the selection belong to the old view's layers.
  if (FRubLayer) {
    // The band is unhooked and hidden but left in the old view's layers, which own it.
    FRubLayer->SetChildLayer(nullptr);
    FRubLayer->SetVisible(false);
  }
  FRubLayer = nullptr;
  FSelection = nullptr;
  FImage32 = view;
  if (view) view->editor_ = this;
}

void TPageEditor::ViewGone(const SheetView* view) {
  if (view != FImage32) return;
  // Layers of the view's own collection go with it; those of a widget stay
  // but are no longer this editor's.
  FImage32 = nullptr;
  FSelection = nullptr;
  FRubLayer = nullptr;
}

TRubberbandLayerEx* TPageEditor::MakeRubLayer() {
  // The band is added to the view's layers, which own and free it.
  auto* band = FImage32->Layers().Add<TRubberbandLayerEx>();
  const QString marker = Paths::ProgramDir() + kRubMarkerFile;
  if (QFileInfo(marker).isFile()) {
    PictureLoadResult loaded = LoadPictureToBitmap32({marker});
    // A missing or unreadable picture leaves the band with the shared look.
    if (loaded.Ok()) band->SetMarkerBitmap(loaded.bitmap);
  }
  band->SetMinWidth(1);
  band->SetMinHeight(1);
  return band;
}

void TPageEditor::SetSelection(PositionedLayer* layer) {
  // Selecting the band itself would make it its own child.
  if ((layer && layer == FRubLayer) || layer == FSelection || !FImage32) return;
  if (FRubLayer) {
    FRubLayer->SetChildLayer(nullptr);
    if (FRubLayer->Visible()) FRubLayer->SetVisible(false);
  }
  FSelection = layer;
  if (layer) {
    if (FRubLayer)
      FImage32->Layers().BringToFront(FRubLayer);
    else
      FRubLayer = MakeRubLayer();
    FRubLayer->SetChildLayer(layer);
    FRubLayer->SetVisible(true);
    FRubLayer->SetMouseEvents(true);
    using H = RubberbandLayer::Handle;
    if (FOnlyMove && dynamic_cast<TImageLayer*>(layer))
      FRubLayer->SetHandles(H::Center | H::Frame);
    else
      FRubLayer->SetHandles(H::Center | H::Sides | H::Corners | H::Frame);
    // The lambda captures this editor and sends every drag step of the band to RubLayerResizing.
    FRubLayer->OnResizing = [this](RubberbandLayer& band, const QRectF& oldLocation, QRectF& proposed,
                                   RubberbandLayer::DragState state, Qt::KeyboardModifiers modifiers) {
      RubLayerResizing(band, oldLocation, proposed, state, modifiers);
    };
  }
  if (OnChangeSelection) OnChangeSelection(this);
}

void TPageEditor::ImageMouseDown(const LayerMouseEvent& event, Layer* layer) {
  // A press on nothing, or on a layer that is not positioned, gives null and so clears the
  // selection.
  SetSelection(dynamic_cast<PositionedLayer*>(layer));
  if (OnMouseOnSheet) OnMouseOnSheet();
}

void TPageEditor::ImageMouseUp(const LayerMouseEvent& event, Layer* layer) {
  if (OnMouseOnSheet) OnMouseOnSheet();
}

void TPageEditor::ImageMouseMove(const LayerMouseEvent& event, Layer* layer) {
  if (OnMouseOnSheet) OnMouseOnSheet();
}

void TPageEditor::RubLayerResizing(RubberbandLayer& band, const QRectF& OldLocation, QRectF& NewLocation,
                                   RubberbandLayer::DragState DragState, Qt::KeyboardModifiers Shift) {
  // Any drag of the band switches the sheet to hand placement.
  if (FPrintManager) FPrintManager->SetHandPositions(true);
  if (auto* picture = dynamic_cast<TImageLayer*>(FSelection)) {
    // Pictures are only moved.
    NewLocation = QRectF(NewLocation.topLeft(), OldLocation.size());
    if (TPrintImage* image = picture->PrintImage()) {
      const int viewWidth = FImage32 ? FImage32->Width() : 0;
      // Without a manager, the view's own width is used, which makes k equal to one.
      const int sheetWidth = FPrintManager ? FPrintManager->PageSettings().GetSizeInPx().X : viewWidth;
      // This converts view pixels to sheet pixels. For example, a sheet 3000 pixels wide in a
      // 1000-pixel view gives k = 3, so a left of 120.4 places the picture at 361.
      const double k = viewWidth > 0 ? double(sheetWidth) / viewWidth : 1;
      image->SetPosition({Round(NewLocation.left() * k), Round(NewLocation.top() * k)});
    }
    return;
  }
  if (OnAdsMoved) OnAdsMoved();
  // Proportional is reset on every step so it follows the Shift key as it is held now.
  band.SetProportional(false);
  if (Shift & Qt::ShiftModifier) {
    band.SetProportional(true);
  } else if (Shift & Qt::ControlModifier) {
    using S = RubberbandLayer::DragState;
    const QPointF c = OldLocation.center();
    double hw = OldLocation.width() / 2, hh = OldLocation.height() / 2;
    const bool left = DragState == S::SizeL || DragState == S::SizeTL || DragState == S::SizeBL;
    const bool right = DragState == S::SizeR || DragState == S::SizeTR || DragState == S::SizeBR;
    const bool top = DragState == S::SizeT || DragState == S::SizeTL || DragState == S::SizeTR;
    const bool bottom = DragState == S::SizeB || DragState == S::SizeBL || DragState == S::SizeBR;
    // Each dragged edge sets its half-size from the old centre, and undragged axes keep theirs.
    // For example, with the centre at x 100, dragging the right edge to 130 gives hw 30 and a new
    // left of 70.
    if (left) hw = c.x() - NewLocation.left();
    if (right) hw = NewLocation.right() - c.x();
    if (top) hh = c.y() - NewLocation.top();
    if (bottom) hh = NewLocation.bottom() - c.y();
    // At least 2 each way, so the block stays at 4 x 4 or larger and cannot flip.
    hw = std::max(hw, 2.0);
    hh = std::max(hh, 2.0);
    NewLocation = QRectF(QPointF(c.x() - hw, c.y() - hh), QPointF(c.x() + hw, c.y() + hh));
  }
}

void TPageEditor::ForgetLayer(const Layer* layer) {
  if (!layer) return;
  if (FSelection == layer) {
    FSelection = nullptr;
    // The band shows nothing without its layer.
    if (FRubLayer && FRubLayer != layer) {
      FRubLayer->SetChildLayer(nullptr);
      FRubLayer->SetVisible(false);
    }
  }
  // When the band itself is being freed, the editor stops pointing at it.
  if (FRubLayer == layer) FRubLayer = nullptr;
}

// --- SheetRenderer -----------------------------------------------------------

Bitmap32 SheetRenderer::ToBitmap32() const { return Empty() ? Bitmap32() : Bitmap32(Image()); }

QImage SheetRenderer::TakeImage() {
  // The clipped render is returned when there is one, and Reset then releases both images.
  QImage taken = clipped_.isNull() ? std::move(buffer_) : std::move(clipped_);
  Reset();
  return taken;
}

void SheetRenderer::SetDotsPerMeter(int dotsPerMeter) {
  // Both images are updated, so later renders into the kept buffer carry the resolution too.
  for (QImage* image : {&buffer_, &clipped_}) {
    if (image->isNull()) continue;
    image->setDotsPerMeterX(dotsPerMeter);
    image->setDotsPerMeterY(dotsPerMeter);
  }
}

void SheetRenderer::Reset() {
  buffer_ = QImage();
  clipped_ = QImage();
}

bool SheetRenderer::Begin(int width, int height) {
  // An old clip is dropped at once, so Image shows the buffer while it is refilled.
  clipped_ = QImage();
  // The product is computed in 64 bits because 50000 x 50000 would overflow int.
  if (width < 1 || height < 1 || int64_t(width) * height > kMaxBitmapPixels) {
    Reset();
    return false;
  }
  try {
    // The buffer is reallocated only for another size or format; otherwise the old buffer is
    // painted over.
    if (buffer_.size() != QSize(width, height) || buffer_.format() != QImage::Format_RGB32) {
      buffer_ = QImage();  // the old pixels go before the new ones come
      buffer_ = QImage(width, height, QImage::Format_RGB32);
      // QImage reports a failed allocation as a null image rather than throwing.
      if (buffer_.isNull()) {
        Reset();
        return false;
      }
    }
    // Opaque white is every byte 0xFF: one memset, the C library's widest
    // stores, rather than a fill word by word over a sheet of 140 MB.
    static_assert(kOpaqueWhite == 0xFFFFFFFFu);
    std::memset(buffer_.bits(), 0xFF, size_t(buffer_.sizeInBytes()));
  } catch (const std::bad_alloc&) {
    Reset();
    return false;
  }
  return true;
}

void SheetRenderer::Clip(const Rect& area) {
  // The clip is a copy, so later renders into the buffer leave this result unchanged.
  clipped_ = buffer_.copy(area.Left, area.Top, area.Width(), area.Height());
}

// --- PaintCopy ---------------------------------------------------------------

const QImage& PaintCopy::Of(const Bitmap32& bitmap) {
  const QImage& source = bitmap.Image();
  // A null source resets the cache, so the next bitmap is converted afresh.
  if (source.isNull()) {
    copy_ = QImage();
    key_ = 0;
    return copy_;
  }
  // The same pixels by cacheKey and the same draw mode mean the earlier conversion is reused.
  if (!copy_.isNull() && key_ == source.cacheKey() && mode_ == bitmap.DrawMode) return copy_;
  // The old copy is released before converting, so old and new are not held together.
  copy_ = QImage();
  if (bitmap.DrawMode == dmOpaque) {
    // Opaque drawing ignores alpha; Qt takes an RGB32 word to hold 0xFF there.
    QImage c = source.format() == QImage::Format_ARGB32 ? source.copy() : source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < c.height(); ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(c.scanLine(y));
      // Every alpha byte is forced to 0xFF, so the RGB32 reinterpretation below needs no
      // conversion.
      for (int x = 0; x < c.width(); ++x) row[x] |= 0xFF000000u;
    }
    c.reinterpretAsFormat(QImage::Format_RGB32);
    copy_ = std::move(c);
  } else {
    copy_ = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  key_ = source.cacheKey();
  mode_ = bitmap.DrawMode;
  return copy_;
}

void DrawStretched(QPainter& painter, const Rect& target, const Bitmap32& bitmap, PaintCopy& copy) {
  // An empty bitmap, or a target of zero or negative width or height, draws nothing.
  if (bitmap.Empty() || target.Width() <= 0 || target.Height() <= 0) return;
  const QImage& pixels = copy.Of(bitmap);
  if (pixels.isNull()) return;
  // Nearest-pixel scaling is used, since the sheet is painted without smoothing.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(target.Left, target.Top, target.Width(), target.Height()), pixels);
}

}  // namespace idsnap::print
