// Drawing of one EOS live-view frame and its overlays into the live-view
// window's two pictures, without any widget: the frame fitted and centred on
// black, the zoom frame, the histogram and the autofocus frames. The
// overlays come in frame pixels of the unturned frame and go through the same
// quarter turn as the picture.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <optional>
#include <vector>

#include "foundation/geometry.h"
#include "remote/cam_defines.h"

namespace remote {

// The histogram list's items, in order.
enum class HistogramChannel { Bright, Red, Green, Blue };

// Where the painted picture sits in the view: scale from (turned) frame
// pixels, and the top-left corner. A zero scale: nothing painted yet.
struct LiveViewFit {
  float Sx = 0;
  float Sy = 0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  idsnap::Rect rect_;
};

// Quarter turns; rotateVal is one of -270 … 270 in steps of 90. +90 maps an
// offset (x, y) from the centre to (y, -x): a counter-clockwise turn on
// screen. The turned frame has its sides exchanged for ±90 and ±270.
QImage TurnLiveViewFrame(const QImage& frame, int32_t rotateVal);
QSize TurnedSize(QSize frame, int32_t rotateVal);
// A point of the unturned frame of size `frame` in the turned frame, and back.
QPointF TurnFramePoint(QPointF p, QSize frame, int32_t rotateVal);
QPointF UnturnFramePoint(QPointF p, QSize frame, int32_t rotateVal);

// The picture of `frame` (turned size) fitted into a view, centred.
LiveViewFit FitLiveView(QSize frame, QSize view);

// A rectangle of the unturned frame (frame pixels, fractional) in view pixels.
idsnap::Rect MapFrameRect(double left, double top, double right, double bottom, QSize frame, int32_t rotateVal,
                          const LiveViewFit& fit);

// The zoom frame in view pixels; nothing for a zero coordinate system.
std::optional<idsnap::Rect> ZoomFrameRect(const ViewfinderPositionType& metadata, QSize frame, int32_t rotateVal,
                                          const LiveViewFit& fit);

struct FocusFrameRect {
  idsnap::Rect rect;
  bool justFocus = false;
};
// The autofocus frames in view pixels: at most the 128 entries the report
// holds, none for a negative count, none without a picture size, none of
// zero width.
std::vector<FocusFrameRect> FocusFrameRects(const AFFocusInfoType& info, QSize frame, int32_t rotateVal,
                                            const LiveViewFit& fit);

// One-pixel outline over the pixels Left … Right-1, Top … Bottom-1, clipped
// to `clip` and the image: outlines stay on the picture, off the bars.
void DrawFrameOutline(QImage& image, const idsnap::Rect& rect, QRgb colour, const idsnap::Rect& clip);

// Black, then per level a column of round(H × value / max) pixels up from
// the bottom (bright, white), or the three colour channels in bands of a
// third of the height each with its own maximum; a maximum below 1 counts 1.
void PaintHistogram(QImage& histogram, const HistogramType& levels, HistogramChannel channel);

struct LiveViewPaintRequest {
  QImage frame;  // decoded, unturned
  ViewfinderPositionType metadata;
  int32_t rotateVal = 0;
  bool zoomFit = true;    // the zoom list shows "Fit"
  bool histogram = true;  // the histogram box is ticked
  HistogramChannel channel = HistogramChannel::Bright;
};

struct LiveViewPaintResult {
  LiveViewFit fit;
  bool zoomFrame = false;
};

inline constexpr QRgb kFocusFrameFocused = 0xFF008000;  // green (0, 128, 0)
inline constexpr QRgb kFocusFrameSearching = 0xFFFFFF00;

// Fills `lcd` (the view's size, Format_RGB32) black around the picture
// (once per geometry: the image remembers it), stretches the turned
// frame into the fitted rectangle (linear), draws the zoom frame in "Fit",
// and repaints `histogram` while it is on. A null frame paints nothing.
LiveViewPaintResult PaintLiveView(QImage& lcd, QImage& histogram, const LiveViewPaintRequest& request);
// Green frames for "just focused", yellow otherwise.
void PaintFocusFrames(QImage& lcd, const AFFocusInfoType& info, QSize frame, int32_t rotateVal, const LiveViewFit& fit);

}  // namespace remote
