#include "print/sheet_view.h"

#include <new>

#include "foundation/numerics.h"
#include "print/print_sheet.h"

namespace idsnap::print {

// --- SheetView ---------------------------------------------------------------

SheetView::SheetView() : own_(std::make_unique<LayerCollection>()), layers_(own_.get()) {}

SheetView::SheetView(LayerCollection& layers) : layers_(&layers) {}

void SheetView::Clear() {
  layers_->Clear();
  size_ = QSize();
}

void SheetView::Paint(QPainter& painter, double scale, QPointF offset) const {
  if (size_.isEmpty()) return;
  painter.fillRect(QRectF(offset, QSizeF(size_) * scale), Qt::white);
  for (int i = 0; i < layers_->Count(); ++i) {
    Layer* layer = layers_->At(i);
    if (!layer->Visible()) continue;
    painter.save();
    layer->Paint(painter, scale, offset);
    painter.restore();
  }
}

// --- TImageLayer -------------------------------------------------------------

TImageLayer::TImageLayer(TPrintImage* image) : FPrintImage(image) { SetMouseEvents(true); }

void TImageLayer::SetPrintImage(TPrintImage* image) {
  if (image == FPrintImage) return;
  FPrintImage = image;
  Changed();
}

void TImageLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  if (!FPrintImage) return;
  const QRectF r = AdjustedLocation(scale, offset);
  FPrintImage->OnPreviewPaint(painter, Rect{Round(r.left()), Round(r.top()), Round(r.right()), Round(r.bottom())});
}

double TImageLayer::PaintMargin() const {
  const TPrintPage* page = FPrintImage ? FPrintImage->GetPage() : nullptr;
  const TPrintManager* manager = page ? page->PrintManager() : nullptr;
  const double width = FPrintImage ? FPrintImage->GetSize().X : 0;
  if (!manager || width <= 0) return 1;
  // The longest mark (4 mm) beyond the marker gap, at the zoom the picture is
  // shown at.
  const TPageSettings& s = manager->PageSettings();
  const double reach = double(ConvertUnits(unMm, unPixels, 4, s.DPI, s.DPI)) + s.GetValueInPx(s.BorderMarker) + 2;
  return reach * AdjustedLocation().width() / width + 1;
}

// --- TPageEditor -------------------------------------------------------------

void TPageEditor::SetSelection(PositionedLayer* layer) {
  if ((layer && layer == FRubLayer) || layer == FSelection || !FImage32) return;
  if (FRubLayer) {
    FRubLayer->SetChildLayer(nullptr);
    if (FRubLayer->Visible()) FRubLayer->SetVisible(false);
  }
  FSelection = layer;
  if (layer && FRubLayer) {
    if (LayerCollection* layers = FRubLayer->Collection()) layers->BringToFront(FRubLayer);
    FRubLayer->SetChildLayer(layer);
    FRubLayer->SetVisible(true);
    FRubLayer->SetMouseEvents(true);
  }
  if (OnChangeSelection) OnChangeSelection(this);
}

void TPageEditor::ForgetLayer(const Layer* layer) {
  if (!layer) return;
  if (FSelection == layer) FSelection = nullptr;
  if (FRubLayer == layer) FRubLayer = nullptr;
}

// --- SheetRenderer -----------------------------------------------------------

Bitmap32 SheetRenderer::ToBitmap32() const { return Empty() ? Bitmap32() : Bitmap32(Image()); }

void SheetRenderer::Reset() {
  buffer_ = QImage();
  clipped_ = QImage();
}

bool SheetRenderer::Begin(int width, int height) {
  clipped_ = QImage();
  if (width < 1 || height < 1 || int64_t(width) * height > kMaxBitmapPixels) {
    Reset();
    return false;
  }
  try {
    if (buffer_.size() != QSize(width, height) || buffer_.format() != QImage::Format_RGB32) {
      buffer_ = QImage();  // the old pixels go before the new ones come
      buffer_ = QImage(width, height, QImage::Format_RGB32);
      if (buffer_.isNull()) {
        Reset();
        return false;
      }
    }
    buffer_.fill(kOpaqueWhite);
  } catch (const std::bad_alloc&) {
    Reset();
    return false;
  }
  return true;
}

void SheetRenderer::Clip(const Rect& area) {
  clipped_ = buffer_.copy(area.Left, area.Top, area.Width(), area.Height());
}

// --- PaintCopy ---------------------------------------------------------------

const QImage& PaintCopy::Of(const Bitmap32& bitmap) {
  const QImage& source = bitmap.Image();
  if (source.isNull()) {
    copy_ = QImage();
    key_ = 0;
    return copy_;
  }
  if (!copy_.isNull() && key_ == source.cacheKey() && mode_ == bitmap.DrawMode) return copy_;
  copy_ = QImage();
  if (bitmap.DrawMode == dmOpaque) {
    // Opaque drawing ignores alpha; Qt takes an RGB32 word to hold 0xFF there.
    QImage c = source.format() == QImage::Format_ARGB32 ? source.copy() : source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < c.height(); ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(c.scanLine(y));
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
  if (bitmap.Empty() || target.Width() <= 0 || target.Height() <= 0) return;
  const QImage& pixels = copy.Of(bitmap);
  if (pixels.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(target.Left, target.Top, target.Width(), target.Height()), pixels);
}

}  // namespace idsnap::print
