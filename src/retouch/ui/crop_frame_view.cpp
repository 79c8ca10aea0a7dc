/*
 * Adds the crop-frame layer to a view once, then zooms the view onto the frame's crop while the
 * view's tag asks for it.
 */
#include "retouch/ui/crop_frame_view.h"

#include <QRectF>

namespace idsnap::retouch {

TIdsnapRectLayer* UpdateIdsnapLayer(LayeredImageView& view, TIdsnapCroper& croper, TIdsnapRectLayer* layer,
                                    bool showFrame, const std::function<void()>& refreshZoomControls) {
  if (!layer) {
    TRotateRect corners{};
    const Rect crop = croper.GetIdsnapRect(&corners);
    layer = view.Layers().Add<TIdsnapRectLayer>();
    layer->SetLocation(QRectF(view.geometry()));
    layer->SetCropRect(crop);
    layer->SetRotateRect(corners);
    layer->SetVisible(showFrame);
  }
  // Any other tag leaves the zoom alone, so only the marked first zoom moves the view.
  if (view.Tag() != kViewTagFrameZoom) return layer;
  const Rect& crop = layer->CropRect();
  // The view clamps a zoom of 0 to its least.
  view.SetScale(crop.Height() != 0 ? double(view.height()) / crop.Height() - 0.05 : 0);
  // The crop's centre in picture coordinates, e.g. Left 100 and Right 500 give x = 300.
  view.ScrollToCenter(QPointF((crop.Left + crop.Right) / 2.0, (crop.Top + crop.Bottom) / 2.0));
  if (refreshZoomControls) refreshZoomControls();
  return layer;
}

}  // namespace idsnap::retouch
