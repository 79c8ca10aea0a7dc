#include "remote/viewfinder_picture.h"

#include <QRegion>
#include <algorithm>
#include <array>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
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

// Column x (of 256) painted `lengths[x]` pixels up from row `base`. Row by
// row: a column at a time strides the image by its width and misses the
// cache on every pixel.
void FillColumns(QImage& image, int base, const std::array<int, 256>& lengths, QRgb colour) {
  const int longest = *std::max_element(lengths.begin(), lengths.end());
  const int from = std::max(0, base - longest), to = std::min(image.height(), base);
  const int columns = std::min(image.width(), 256);
  for (int y = from; y < to; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < columns; ++x)
      if (y >= base - lengths[static_cast<size_t>(x)]) line[x] = colour;
  }
}

// Linear scaling's source position and weight of one destination pixel, as
// cv::resize places them: the pixel centres line up, and beyond the first
// or last source pixel the edge pixel holds alone.
struct LinearTap {
  int index;
  float weight;  // of index + 1
};
LinearTap LinearTapOf(int d, double scale, int sourceSize) {
  const float f = static_cast<float>((d + 0.5) * scale - 0.5);
  const int i = cvFloor(f);
  if (i < 0) return {0, 0.f};
  if (i >= sourceSize - 1) return {sourceSize - 1, 0.f};
  return {i, f - static_cast<float>(i)};
}

// Vertical weights sum to 1 << kRowBits, so a blended row fits int16;
// horizontal ones to 1 << kColumnBits.
constexpr int kRowBits = 7, kColumnBits = 11;

// One row of the linearly scaled picture: the two source rows blended,
// then each pair of neighbouring pixels, written to `out`, `out + step`, …
// `row` holds the source width plus one pixel (zero: the right neighbour
// of the last column has weight 0).
void ScaleRow(const cv::Mat& source, int y, int height, const std::vector<int>& columns,
              const std::vector<cv::v_int16x8>& columnWeights, int16_t* row, uint32_t* out, ptrdiff_t step) {
  const int sourceHeight = source.rows, bytes = source.cols * 4;
  const LinearTap t = LinearTapOf(y, static_cast<double>(sourceHeight) / height, sourceHeight);
  const int lowerWeight = cvRound(t.weight * (1 << kRowBits)), upperWeight = (1 << kRowBits) - lowerWeight;
  const uchar* upper = source.ptr(t.index);
  const uchar* lower = source.ptr(std::min(t.index + 1, sourceHeight - 1));
  const cv::v_uint16x8 wu = cv::v_setall_u16(static_cast<ushort>(upperWeight));
  const cv::v_uint16x8 wl = cv::v_setall_u16(static_cast<ushort>(lowerWeight));
  int i = 0;
  for (; i + 16 <= bytes; i += 16) {
    cv::v_uint16x8 u0, u1, l0, l1;
    cv::v_expand(cv::v_load(upper + i), u0, u1);
    cv::v_expand(cv::v_load(lower + i), l0, l1);
    cv::v_store(reinterpret_cast<ushort*>(row + i), cv::v_add_wrap(cv::v_mul_wrap(u0, wu), cv::v_mul_wrap(l0, wl)));
    cv::v_store(reinterpret_cast<ushort*>(row + i + 8), cv::v_add_wrap(cv::v_mul_wrap(u1, wu), cv::v_mul_wrap(l1, wl)));
  }
  for (; i < bytes; ++i) row[i] = static_cast<int16_t>(upper[i] * upperWeight + lower[i] * lowerWeight);
  // The channels of the two pixels paired for one multiply-add each.
  auto blend = [&](size_t x) {
    const cv::v_int16x8 pair = cv::v_load(row + columns[x]);
    cv::v_int16x8 paired, unused;
    cv::v_zip(pair, cv::v_rotate_right<4>(pair), paired, unused);
    return cv::v_dotprod(paired, columnWeights[x]);
  };
  const size_t width = columns.size();
  size_t x = 0;
  for (; x + 2 <= width; x += 2, out += 2 * step) {
    const cv::v_int16x8 narrow = cv::v_rshr_pack<kRowBits + kColumnBits>(blend(x), blend(x + 1));
    const cv::v_uint32x4 pixels = cv::v_reinterpret_as_u32(cv::v_pack_u(narrow, narrow));
    out[0] = pixels.get0();
    out[step] = cv::v_extract_n<1>(pixels);
  }
  if (x < width) {
    const cv::v_int32x4 sum = blend(x);
    const cv::v_int16x8 narrow = cv::v_rshr_pack<kRowBits + kColumnBits>(sum, sum);
    *out = cv::v_reinterpret_as_u32(cv::v_pack_u(narrow, narrow)).get0();
  }
}

// Scales `source` linearly to the unturned size of `target` and writes it
// turned `turns` quarter turns counter-clockwise, in one pass: each stripe
// of rows is scaled and turned while it is in the cache of the core that
// made it. Turning a whole scaled picture afterwards read it back from the
// other cores' caches and cost more than the scaling.
void ScaleTurned(const cv::Mat& source, cv::Mat& target, int turns) {
  const bool quarter = turns % 2 != 0;
  const int width = quarter ? target.rows : target.cols, height = quarter ? target.cols : target.rows;
  std::vector<int> columns(static_cast<size_t>(width));
  std::vector<cv::v_int16x8> columnWeights(static_cast<size_t>(width));  // left, right, four times
  for (int x = 0; x < width; ++x) {
    const LinearTap t = LinearTapOf(x, static_cast<double>(source.cols) / width, source.cols);
    const int right = cvRound(t.weight * (1 << kColumnBits));
    columns[static_cast<size_t>(x)] = t.index * 4;
    columnWeights[static_cast<size_t>(x)] =
        cv::v_reinterpret_as_s16(cv::v_setall_s32(((1 << kColumnBits) - right) | (right << 16)));
  }
  // Blocks of 16 pixels: in a quarter turn, 16 target columns that fill
  // one cache line of each target row. A block's rows are scaled into a
  // small tile already turned, then copied out a line per target row.
  // Writing the target a pixel per row instead strides it by the view's
  // width, which maps onto a handful of cache sets and thrashes; blocks
  // off the line grid would write each line twice, from two cores.
  constexpr int kBlock = 16;
  const int phase = quarter ? static_cast<int>(reinterpret_cast<uintptr_t>(target.data) / 4 % kBlock) : 0;
  auto scale = [&](const cv::Range& blocks) {
    // Per worker, kept between frames.
    thread_local std::vector<int16_t> row;
    thread_local std::vector<uint32_t> tile;
    row.resize(static_cast<size_t>(source.cols + 1) * 4);
    std::fill_n(row.end() - 4, 4, int16_t{0});
    if (quarter) tile.resize(static_cast<size_t>(width) * kBlock);
    for (int block = blocks.start; block < blocks.end; ++block) {
      // Columns c0 … c1-1 of the target (a quarter turn) or rows of the scaled picture.
      const int c0 = std::max(0, block * kBlock - phase), c1 = std::min(height, (block + 1) * kBlock - phase);
      if (!quarter) {
        for (int y = c0; y < c1; ++y)
          ScaleRow(source, y, height, columns, columnWeights, row.data(),
                   target.ptr<uint32_t>(height - 1 - y) + width - 1, -1);
        continue;
      }
      // Scaled pixel (x, y): a counter-clockwise turn puts it in target row
      // width-1-x, column y; a clockwise one in row x, column height-1-y.
      for (int c = c0; c < c1; ++c)
        ScaleRow(source, turns == 1 ? c : height - 1 - c, height, columns, columnWeights, row.data(),
                 tile.data() + (c - c0), kBlock);
      const uint32_t* from = tile.data();
      for (int x = 0; x < width; ++x, from += kBlock) {
        uint32_t* to = target.ptr<uint32_t>(turns == 1 ? width - 1 - x : x) + c0;
        if (c1 - c0 < kBlock) {
          std::memcpy(to, from, static_cast<size_t>(c1 - c0) * sizeof(uint32_t));
          continue;
        }
        for (int k = 0; k < kBlock; k += 4) cv::v_store(to + k, cv::v_load(from + k));
      }
    }
  };
  const cv::Range blocks(0, (phase + height + kBlock - 1) / kBlock);
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not see OpenCV's pool hand the blocks back.
  scale(blocks);
#else
  cv::parallel_for_(blocks, scale);
#endif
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
  // A camera that reports no zoom frame has none drawn.
  if (m.ZoomRect.Rect.Width <= 0 || m.ZoomRect.Rect.Height <= 0) return std::nullopt;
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
  // Column heights of one channel scaled to `height`.
  auto lengths = [&](int channel, double height) {
    const double max = MaxOf(levels, channel);
    std::array<int, 256> l;
    for (size_t x = 0; x < l.size(); ++x)
      l[x] = idsnap::Round(height * static_cast<double>(levels[x * 4 + static_cast<size_t>(channel)]) / max);
    return l;
  };
  if (channel == HistogramChannel::Bright) {
    FillColumns(histogram, histogram.height(), lengths(0, h), 0xFFFFFFFF);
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
  for (const auto& band : bands) FillColumns(histogram, band.base, lengths(band.channel, h / 3), band.colour);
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
      // Scaled first, then turned: a linear scaling commutes with quarter
      // turns, and turning the small picture spares a cache-hostile
      // transpose of the whole frame.
      ScaleTurned(MatOf(source), target, turns);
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
