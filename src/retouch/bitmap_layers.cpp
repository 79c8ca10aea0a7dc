/*
 * Draws and hit-tests the retouch editors' picture layer and the rubber band that drags it.
 * TVnBitmapLayer keeps an angle that RepaintBitmap applies through TurnAboutCentre, which replaces
 * the layer's bitmap and location together. While selected, it paints a stippled frame with the
 * marker picture at each corner. TVnRubberbandLayer draws the same marker for its handles and
 * narrows the base hit test for moves, so a press goes to the child only where the child itself is
 * hit and nothing lies over it. Both widen their paint margin by half the marker, so the corner
 * pictures get repainted.
 */
#include "retouch/bitmap_layers.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "imaging/image_utils.h"
#include "imaging/picture_files.h"

namespace idsnap::retouch {

namespace {

// The selection frame: white, white, black, black, from the pattern's start.
const std::vector<uint32_t> kSelectionStipple = {kOpaqueWhite, kOpaqueWhite, 0xFF000000u, 0xFF000000u};

void DrawMarkerCentred(QPainter& painter, const Bitmap32& marker, int x, int y) {
  // Centring uses integer halves: a 15×15 marker at (100, 40) is drawn from (93, 33).
  DrawBitmapAt(painter, marker, x - marker.Width() / 2, y - marker.Height() / 2);
}

// Half the larger marker side in integer division, plus one pixel: a 15×15 marker gives 8.
double MarkerMargin(const Bitmap32& marker) { return std::max(marker.Width(), marker.Height()) / 2 + 1; }

}  // namespace

Bitmap32 LoadMarker() {
  PictureLoadResult loaded = LoadPictureToBitmap32({Paths::ProgramDir() + kMarkerFile});
  return loaded.Ok() ? std::move(loaded.bitmap) : Bitmap32();
}

void DrawBitmapAt(QPainter& painter, const Bitmap32& bitmap, int x, int y) {
  if (bitmap.Empty()) return;
  // Blend mode keeps the pixels' alpha for the painter to mix.
  if (bitmap.DrawMode == dmBlend) {
    painter.drawImage(x, y, bitmap.Image());
    return;
  }
  // Any other mode draws a copy with every alpha set to 255, so the bitmap covers what lies below
  // it; the layer's own pixels are not touched.
  QImage opaque = bitmap.Image().copy();
  for (int row = 0; row < opaque.height(); ++row) {
    auto* p = reinterpret_cast<uint32_t*>(opaque.scanLine(row));
    for (int col = 0; col < opaque.width(); ++col) p[col] |= 0xFF000000u;
  }
  painter.drawImage(x, y, opaque);
}

// --- TVnBitmapLayer ----------------------------------------------------------

TVnBitmapLayer::TVnBitmapLayer() : FMarker(LoadMarker()) { SetAlphaHit(true); }

void TVnBitmapLayer::SetSelected(bool selected) {
  // Only a real change repaints, through Changed.
  if (selected == FSelected) return;
  FSelected = selected;
  SetCursor(selected ? Qt::SizeAllCursor : Qt::ArrowCursor);
  Changed();
}

void TVnBitmapLayer::SetAngle(float angle) { FAngle = angle; }

TVnBitmapLayer::Turned TVnBitmapLayer::TurnAboutCentre(const Bitmap32& bitmap, float angle, const QRectF& location,
                                                       double sx, double sy) {
  Turned turned;
  const QPointF c = location.center();
  // An empty bitmap keeps the location as given and ignores sx and sy.
  if (bitmap.Empty()) {
    turned.location = location;
    return turned;
  }
  const int w = bitmap.Width(), h = bitmap.Height();
  // getRotationMatrix2D turns in the system's convention: an offset (x, y)
  // from the centre goes to (x·cos a + y·sin a, −x·sin a + y·cos a).
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(float(w / 2.0), float(h / 2.0)), double(angle), 1.0);
  // The turned bitmap's bounds are the box around the four turned corners: a 100×50 bitmap turned
  // by 90 degrees gives a 50×100 box.
  double left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (const cv::Point2d corner : {cv::Point2d(0, 0), cv::Point2d(w, 0), cv::Point2d(w, h), cv::Point2d(0, h)}) {
    const double x = m.at<double>(0, 0) * corner.x + m.at<double>(0, 1) * corner.y + m.at<double>(0, 2);
    const double y = m.at<double>(1, 0) * corner.x + m.at<double>(1, 1) * corner.y + m.at<double>(1, 2);
    left = first ? x : std::min(left, x), right = first ? x : std::max(right, x);
    top = first ? y : std::min(top, y), bottom = first ? y : std::max(bottom, y);
    first = false;
  }
  const double bw = right - left, bh = bottom - top;
  const int64_t outW = Round(bw), outH = Round(bh);
  // The size is checked before any pixels are allocated, and for angle 0 as well.
  if (outW <= 0 || outH <= 0 || outW * outH > kMaxBitmapPixels) throw OutOfMemory();

  // Angle 0 copies the bitmap without resampling, but the location is still rebuilt from bw, bh
  // and the scales.
  if (angle == 0) {
    turned.bitmap = bitmap;
  } else {
    Bitmap32 out{int(outW), int(outH)};  // transparent: uncovered corners stay so
    out.Resampler = bitmap.Resampler;
    // The turned picture starts at (0, 0). The matrix works on pixel areas
    // (pixel i spans i..i+1); OpenCV samples pixel centres at whole numbers,
    // so shift by half a pixel on both sides and a quarter turn is exact.
    m.at<double>(0, 2) -= left;
    // Subtracting the box's left and top moves the turned picture so its box starts at the origin
    // of out.
    m.at<double>(1, 2) -= top;
    for (int r = 0; r < 2; ++r) m.at<double>(r, 2) += 0.5 * (m.at<double>(r, 0) + m.at<double>(r, 1)) - 0.5;
    cv::Mat dst = MatView(out);
    // Nearest-pixel sampling with a zero border keeps colours unmixed. Pixels of out that map
    // outside the source get 0.
    cv::warpAffine(MatView(bitmap), dst, m, dst.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    turned.bitmap = std::move(out);
  }
  turned.bitmap.DrawMode = dmBlend;
  // Example: a turned size of 50×100 with sx = sy = 2 and an old centre at (300, 200) gives the
  // location (250, 100, 100, 200).
  const double lw = bw * sx, lh = bh * sy;
  turned.location = QRectF(c.x() - lw / 2, c.y() - lh / 2, lw, lh);
  return turned;
}

bool TVnBitmapLayer::RepaintBitmap() {
  // The new bitmap and location are set only after the turn succeeds, so a thrown exception leaves
  // both as they were.
  try {
    Turned turned = TurnAboutCentre(Bitmap(), FAngle, Location(), Sx, Sy);
    SetBitmap(std::move(turned.bitmap));
    SetLocation(turned.location);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TVnBitmapLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  BitmapLayer::Paint(painter, scale, offset);
  if (!FSelected) return;
  // The frame follows the layer's on-screen location, rounded to whole pixels so the stipple and
  // the markers line up.
  const QRectF r = AdjustedLocation(scale, offset);
  const int left = Round(r.left()), top = Round(r.top()), right = Round(r.right()), bottom = Round(r.bottom());
  PaintStippledFrame(painter, left, top, right, bottom, kSelectionStipple, 1, 0);
  // Without a marker picture, only the frame is drawn.
  if (FMarker.Empty()) return;
  DrawMarkerCentred(painter, FMarker, left, top);
  DrawMarkerCentred(painter, FMarker, right, top);
  DrawMarkerCentred(painter, FMarker, right, bottom);
  DrawMarkerCentred(painter, FMarker, left, bottom);
}

double TVnBitmapLayer::PaintMargin() const { return FMarker.Empty() ? 1 : MarkerMargin(FMarker); }

// --- TVnRubberbandLayer ------------------------------------------------------

bool TVnRubberbandLayer::HitTest(QPointF bitmapPoint) const {
  // The drag state says which part of the band lies under the point. Any state other than Move (a
  // handle) takes the press outright.
  const DragState state = DragStateAt(bitmapPoint);
  if (state == DragState::None) return false;
  const PositionedLayer* child = ChildLayer();
  if (!child || state != DragState::Move) return true;
  if (!child->HitTest(bitmapPoint)) return false;
  // A layer between the two that would take the press lies over the child there.
  const LayerCollection* layers = Collection();
  // Only layers strictly between the child's index and the band's are checked: child 2 and band 5
  // check layers 3 and 4, whichever of the two comes first. Without a collection, or with an index
  // below 0, the press is taken.
  const int a = child->Index(), b = Index();
  if (!layers || a < 0 || b < 0) return true;
  for (int i = std::min(a, b) + 1; i < std::max(a, b); ++i) {
    const Layer* between = layers->At(i);
    if (between->Visible() && between->MouseEvents() && between->HitTest(bitmapPoint)) return false;
  }
  return true;
}

void TVnRubberbandLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  // An empty marker falls back to the base painting of the band.
  if (FMarker.Empty()) {
    RubberbandLayer::Paint(painter, scale, offset);
    return;
  }
  const IntFrame f = FrameAt(scale, offset);
  const Handles handles = HandleFlags();
  if (handles & Handle::Frame) PaintStippledFrame(painter, f);
  // Corners and Sides switch on each group of handles, and each Not flag leaves out one handle of
  // its group.
  if (handles & Handle::Corners) {
    if (!(handles & Handle::NotTLCorner)) DrawMarkerCentred(painter, FMarker, f.left, f.top);
    if (!(handles & Handle::NotTRCorner)) DrawMarkerCentred(painter, FMarker, f.right, f.top);
    if (!(handles & Handle::NotBLCorner)) DrawMarkerCentred(painter, FMarker, f.left, f.bottom);
    if (!(handles & Handle::NotBRCorner)) DrawMarkerCentred(painter, FMarker, f.right, f.bottom);
  }
  if (handles & Handle::Sides) {
    // Side handles sit at the integer midpoint of each edge: left 10 and right 21 give 15.
    const int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    if (!(handles & Handle::NotTopSide)) DrawMarkerCentred(painter, FMarker, cx, f.top);
    if (!(handles & Handle::NotLeftSide)) DrawMarkerCentred(painter, FMarker, f.left, cy);
    if (!(handles & Handle::NotRightSide)) DrawMarkerCentred(painter, FMarker, f.right, cy);
    if (!(handles & Handle::NotBottomSide)) DrawMarkerCentred(painter, FMarker, cx, f.bottom);
  }
}

double TVnRubberbandLayer::PaintMargin() const {
  // The margin must cover both the base handles and half the marker picture, whichever reaches
  // further.
  return std::max(RubberbandLayer::PaintMargin(), FMarker.Empty() ? 0.0 : MarkerMargin(FMarker));
}

}  // namespace idsnap::retouch
