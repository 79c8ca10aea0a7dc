#include "remote/viewfinder_picture.h"

#include <QRegion>
#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "foundation/numerics.h"
#include "foundation/utils.h"

namespace remote {

namespace {

// 0 … 3 quarter turns counter-clockwise.
int QuarterTurns(int32_t rotateVal) { return ((rotateVal / 90) % 4 + 4) % 4; }
// The view image's note of the picture rectangle its bars were painted for.
const QString kBarsTag = QStringLiteral("idsnap-live-view-bars");

constexpr cv::RotateFlags kTurnFlags[] = {cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_CLOCKWISE};

cv::Mat MatOf(QImage& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), static_cast<size_t>(image.bytesPerLine()));
}
cv::Mat MatOf(const QImage& image) {
  return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                 static_cast<size_t>(image.bytesPerLine()));
}

void FillColumn(QImage& image, int x, int base, int length, QRgb colour) {
  if (x < 0 || x >= image.width()) return;
  const int from = std::max(0, base - length), to = std::min(image.height(), base);
  // One detach check per column, not per pixel.
  uchar* bits = image.bits();
  const qsizetype bpl = image.bytesPerLine();
  for (int y = from; y < to; ++y) reinterpret_cast<QRgb*>(bits + y * bpl)[x] = colour;
}

uint32_t MaxOf(const HistogramType& levels, int channel) {
  uint32_t m = 1;
  for (int l = 0; l < 256; ++l) m = std::max(m, levels[static_cast<size_t>(l * 4 + channel)]);
  return m;
}

}  // namespace

QSize TurnedSize(QSize frame, int32_t rotateVal) { return QuarterTurns(rotateVal) % 2 ? frame.transposed() : frame; }

QImage TurnLiveViewFrame(const QImage& frame, int32_t rotateVal) {
  const int turns = QuarterTurns(rotateVal);
  if (turns == 0 || frame.isNull()) return frame;
  QImage source = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
  QImage turned(TurnedSize(source.size(), rotateVal), QImage::Format_RGB32);
  if (turned.isNull()) return {};
  cv::Mat out = MatOf(turned);
  cv::rotate(MatOf(std::as_const(source)), out, kTurnFlags[turns - 1]);
  return turned;
}

QPointF TurnFramePoint(QPointF p, QSize frame, int32_t rotateVal) {
  const double w = frame.width(), h = frame.height();
  switch (QuarterTurns(rotateVal)) {
    case 1:
      return {p.y(), w - p.x()};
    case 2:
      return {w - p.x(), h - p.y()};
    case 3:
      return {h - p.y(), p.x()};
    default:
      return p;
  }
}

QPointF UnturnFramePoint(QPointF p, QSize frame, int32_t rotateVal) {
  const double w = frame.width(), h = frame.height();
  switch (QuarterTurns(rotateVal)) {
    case 1:
      return {w - p.y(), p.x()};
    case 2:
      return {w - p.x(), h - p.y()};
    case 3:
      return {p.y(), h - p.x()};
    default:
      return p;
  }
}

LiveViewFit FitLiveView(QSize frame, QSize view) {
  LiveViewFit fit;
  if (frame.isEmpty() || view.isEmpty()) return fit;
  fit.rect_ = idsnap::FitAspectRect(idsnap::Rect{0, 0, view.width(), view.height()}, frame.width(), frame.height(),
                                    idsnap::HorizontalAlign::Center, idsnap::VerticalAlign::Center);
  fit.Sx = static_cast<float>(fit.rect_.Width()) / static_cast<float>(frame.width());
  fit.Sy = static_cast<float>(fit.rect_.Height()) / static_cast<float>(frame.height());
  fit.OffsetX = fit.rect_.Left;
  fit.OffsetY = fit.rect_.Top;
  return fit;
}

idsnap::Rect MapFrameRect(double left, double top, double right, double bottom, QSize frame, int32_t rotateVal,
                          const LiveViewFit& fit) {
  const QPointF a = TurnFramePoint({left, top}, frame, rotateVal);
  const QPointF b = TurnFramePoint({right, bottom}, frame, rotateVal);
  const double sx = fit.Sx, sy = fit.Sy;
  return {idsnap::Round(std::min(a.x(), b.x()) * sx) + fit.OffsetX,
          idsnap::Round(std::min(a.y(), b.y()) * sy) + fit.OffsetY,
          idsnap::Round(std::max(a.x(), b.x()) * sx) + fit.OffsetX,
          idsnap::Round(std::max(a.y(), b.y()) * sy) + fit.OffsetY};
}

std::optional<idsnap::Rect> ZoomFrameRect(const ViewfinderPositionType& m, QSize frame, int32_t rotateVal,
                                          const LiveViewFit& fit) {
  if (m.CoordSystem.Width == 0 || m.CoordSystem.Height == 0 || frame.isEmpty()) return std::nullopt;
  const double kx = static_cast<double>(frame.width()) / m.CoordSystem.Width;
  const double ky = static_cast<double>(frame.height()) / m.CoordSystem.Height;
  const double x = m.ZoomPosition.X, y = m.ZoomPosition.Y;
  return MapFrameRect(x * kx, y * ky, (x + m.ZoomRect.Rect.Width) * kx, (y + m.ZoomRect.Rect.Height) * ky, frame,
                      rotateVal, fit);
}

std::vector<FocusFrameRect> FocusFrameRects(const AFFocusInfoType& info, QSize frame, int32_t rotateVal,
                                            const LiveViewFit& fit) {
  std::vector<FocusFrameRect> rects;
  if (info.PictureSize.Width == 0 || info.PictureSize.Height == 0 || frame.isEmpty()) return rects;
  const double kx = static_cast<double>(frame.width()) / info.PictureSize.Width;
  const double ky = static_cast<double>(frame.height()) / info.PictureSize.Height;
  const int count = std::clamp<int32_t>(info.NrOfFrames, 0, static_cast<int32_t>(info.Frames.size()));
  for (int i = 0; i < count; ++i) {
    const AFFrameType& f = info.Frames[static_cast<size_t>(i)];
    if (f.Width == 0) continue;
    const double x = f.X, y = f.Y;
    rects.push_back(
        {MapFrameRect(x * kx, y * ky, (x + f.Width) * kx, (y + f.Height) * ky, frame, rotateVal, fit), f.JustFocus});
  }
  return rects;
}

void DrawFrameOutline(QImage& image, const idsnap::Rect& r, QRgb colour, const idsnap::Rect& clip) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  const int left = std::max(0, clip.Left), right = std::min(image.width(), clip.Right);
  const int top = std::max(0, clip.Top), bottom = std::min(image.height(), clip.Bottom);
  const int x0 = std::max(left, r.Left), x1 = std::min(right, r.Right);
  const int y0 = std::max(top, r.Top), y1 = std::min(bottom, r.Bottom);
  uchar* bits = image.bits();
  const qsizetype bpl = image.bytesPerLine();
  auto put = [&](int x, int y) { reinterpret_cast<QRgb*>(bits + y * bpl)[x] = colour; };
  auto row = [&](int y) { return y >= top && y < bottom; };
  auto column = [&](int x) { return x >= left && x < right; };
  for (int x = x0; x < x1; ++x) {
    if (row(r.Top)) put(x, r.Top);
    if (row(r.Bottom - 1)) put(x, r.Bottom - 1);
  }
  for (int y = y0; y < y1; ++y) {
    if (column(r.Left)) put(r.Left, y);
    if (column(r.Right - 1)) put(r.Right - 1, y);
  }
}

void PaintHistogram(QImage& histogram, const HistogramType& levels, HistogramChannel channel) {
  if (histogram.isNull()) return;
  histogram.fill(Qt::black);
  const double h = histogram.height();
  auto level = [&](int l, int c) { return static_cast<double>(levels[static_cast<size_t>(l * 4 + c)]); };
  if (channel == HistogramChannel::Bright) {
    const double max = MaxOf(levels, 0);
    for (int x = 0; x < 256; ++x)
      FillColumn(histogram, x, histogram.height(), idsnap::Round(h * level(x, 0) / max), 0xFFFFFFFF);
    return;
  }
  const int third = idsnap::Round(h / 3), twoThirds = idsnap::Round(h * 2 / 3);
  const struct {
    int channel;
    int base;
    QRgb colour;
  } bands[] = {{1, histogram.height(), 0xFFFF0000},
               {2, histogram.height() - third, 0xFF008000},
               {3, histogram.height() - twoThirds, 0xFF0000FF}};
  for (const auto& band : bands) {
    const double max = MaxOf(levels, band.channel);
    for (int x = 0; x < 256; ++x)
      FillColumn(histogram, x, band.base, idsnap::Round(h / 3 * level(x, band.channel) / max), band.colour);
  }
}

LiveViewPaintResult PaintLiveView(QImage& lcd, QImage& histogram, const LiveViewPaintRequest& request) {
  LiveViewPaintResult result;
  if (request.frame.isNull() || lcd.isNull()) return result;
  const int turns = QuarterTurns(request.rotateVal);
  result.fit = FitLiveView(TurnedSize(request.frame.size(), request.rotateVal), lcd.size());
  const idsnap::Rect& r = result.fit.rect_;
  // Only the bars around the picture: the picture covers the rest. They
  // stay black from frame to frame while the geometry holds, since nothing
  // but the picture and outlines clipped to it is drawn on the view; a new
  // view image carries no tag and gets its bars.
  const QRect inside = QRect(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0)) & lcd.rect();
  const QString geometry =
      QStringLiteral("%1 %2 %3 %4").arg(inside.x()).arg(inside.y()).arg(inside.width()).arg(inside.height());
  if (lcd.text(kBarsTag) != geometry) {
    for (const QRect& bar : QRegion(lcd.rect()).subtracted(inside))
      MatOf(lcd)(cv::Rect(bar.left(), bar.top(), bar.width(), bar.height())).setTo(cv::Scalar(0, 0, 0, 255));
    lcd.setText(kBarsTag, geometry);
  }
  if (r.Width() > 0 && r.Height() > 0) {
    const QImage source = request.frame.format() == QImage::Format_RGB32
                              ? request.frame
                              : request.frame.convertToFormat(QImage::Format_RGB32);
    cv::Mat target = MatOf(lcd)(cv::Rect(r.Left, r.Top, r.Width(), r.Height()));
    if (turns == 0) {
      cv::resize(MatOf(source), target, target.size(), 0, 0, cv::INTER_LINEAR);
    } else {
      // Scaled first, then turned: a linear resize commutes with quarter
      // turns, and turning the small picture spares a cache-hostile
      // transpose of the whole frame.
      const cv::Size unturned = turns % 2 ? cv::Size(r.Height(), r.Width()) : cv::Size(r.Width(), r.Height());
      // Kept between frames: live view paints the same size again and again.
      thread_local cv::Mat scaled;
      cv::resize(MatOf(source), scaled, unturned, 0, 0, cv::INTER_LINEAR);
      cv::rotate(scaled, target, kTurnFlags[turns - 1]);
    }
  }
  if (request.zoomFit) {
    if (auto zoom = ZoomFrameRect(request.metadata, request.frame.size(), request.rotateVal, result.fit)) {
      DrawFrameOutline(lcd, *zoom, 0xFFFFFFFF, result.fit.rect_);
      result.zoomFrame = true;
    }
  }
  if (request.histogram) PaintHistogram(histogram, request.metadata.Histogram, request.channel);
  return result;
}

void PaintFocusFrames(QImage& lcd, const AFFocusInfoType& info, QSize frame, int32_t rotateVal,
                      const LiveViewFit& fit) {
  for (const FocusFrameRect& f : FocusFrameRects(info, frame, rotateVal, fit))
    DrawFrameOutline(lcd, f.rect, f.justFocus ? kFocusFrameFocused : kFocusFrameSearching, fit.rect_);
}

}  // namespace remote
