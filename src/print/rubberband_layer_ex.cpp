/*
 * Draws the sheet editor's rubber band with a loaded marker picture at the handle positions, and
 * keeps the band out of hit tests while it is hidden. SetMarkerBitmap stores the picture along
 * with a premultiplied QImage of it. Paint, PaintMargin and PaintMarker all read that image. When
 * it is null, they fall back to RubberbandLayer's own drawing and margin.
 */
#include "print/rubberband_layer_ex.h"

#include <algorithm>

namespace idsnap::print {

TRubberbandLayerEx::TRubberbandLayerEx() { SetFrameStipple({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u}); }

void TRubberbandLayerEx::SetMarkerBitmap(const Bitmap32& bitmap) {
  // Changed is raised both before and after the swap, because PaintMargin can grow or shrink with
  // the new marker.
  Changed();
  FMarkerBitmap = bitmap;
  FMarkerBitmap.DrawMode = dmBlend;
  marker_ =
      FMarkerBitmap.Empty() ? QImage() : FMarkerBitmap.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Changed();
}

bool TRubberbandLayerEx::HitTest(QPointF bitmapPoint) const {
  return Visible() && RubberbandLayer::HitTest(bitmapPoint);
}

double TRubberbandLayerEx::PaintMargin() const {
  if (marker_.isNull()) return RubberbandLayer::PaintMargin();
  // The margin must hold half the marker plus one pixel. For example, a 15 x 9 marker needs 8.5,
  // unless the base band needs more.
  return std::max({double(marker_.width()) / 2 + 1, double(marker_.height()) / 2 + 1, RubberbandLayer::PaintMargin()});
}

void TRubberbandLayerEx::PaintMarker(QPainter& painter, int x, int y) const {
  // The marker is centred by integer halves, so a marker 15 pixels wide starts 7 pixels left of x.
  painter.drawImage(QPoint(x - marker_.width() / 2, y - marker_.height() / 2), marker_);
}

void TRubberbandLayerEx::Paint(QPainter& painter, double scale, QPointF offset) {
  if (marker_.isNull()) {
    RubberbandLayer::Paint(painter, scale, offset);
    return;
  }
  const IntFrame f = FrameAt(scale, offset);
  const Handles h = HandleFlags();
  if (h & Handle::Frame) PaintStippledFrame(painter, f);
  // Corners are drawn from the exclusion flags alone; no Corners flag is checked.
  if (!(h & Handle::NotTLCorner)) PaintMarker(painter, f.left, f.top);
  if (!(h & Handle::NotTRCorner)) PaintMarker(painter, f.right, f.top);
  if (!(h & Handle::NotBLCorner)) PaintMarker(painter, f.left, f.bottom);
  if (!(h & Handle::NotBRCorner)) PaintMarker(painter, f.right, f.bottom);
  if (h & Handle::Sides) {
    // The integer mean, truncated toward zero.
    const int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    if (!(h & Handle::NotTopSide)) PaintMarker(painter, cx, f.top);
    if (!(h & Handle::NotLeftSide)) PaintMarker(painter, f.left, cy);
    if (!(h & Handle::NotRightSide)) PaintMarker(painter, f.right, cy);
    if (!(h & Handle::NotBottomSide)) PaintMarker(painter, cx, f.bottom);
  }
}

}  // namespace idsnap::print
