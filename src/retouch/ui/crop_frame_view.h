// Placing the document photo's crop frame over a retouch editor's view, and
// the editors' first zoom onto it.
#pragma once

#include <functional>

#include "foundation/ui/layered_image_view.h"
#include "photo/crop_core.h"
#include "retouch/crop_frame_layer.h"

namespace idsnap::retouch {

// The view's tag while it is still to zoom onto the crop frame (on first
// showing and on resizing).
inline constexpr int kViewTagFrameZoom = 2;

// Creates the frame layer on the view when `layer` is null (the crop and its
// corners from the croper, shown as `showFrame` says); then, while the view's
// tag is kViewTagFrameZoom, zooms to view height ÷ crop height − 0.05 with
// the crop's centre in the middle and calls refreshZoomControls. Returns the
// frame layer.
TIdsnapRectLayer* UpdateIdsnapLayer(LayeredImageView& view, TIdsnapCroper& croper, TIdsnapRectLayer* layer,
                                    bool showFrame, const std::function<void()>& refreshZoomControls);

}  // namespace idsnap::retouch
