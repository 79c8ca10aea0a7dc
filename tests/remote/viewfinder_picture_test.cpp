// The live-view frame's drawing (fit, zoom frame, histogram, focus frames,
// quarter turns) on small frames, pixel by pixel, and the frame mailbox
// between an SDK thread and the GUI thread.
#include "remote/viewfinder_picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <atomic>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "remote/viewfinder_mailbox.h"

namespace remote {
namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kFrameColour = 0xFF4080C0;

QImage Solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QImage View(int w, int h) { return Solid(w, h, 0xFF123456); }

// Rows of column x that hold `colour`.
std::vector<int> RowsOf(const QImage& image, int x, QRgb colour) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixel(x, y) == colour) rows.push_back(y);
  return rows;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i < to; ++i) r.push_back(i);
  return r;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ViewfinderPicture, FrameIsFittedOnBlackAndTheZoomFrameDrawnOnlyInFit) {
  LiveViewPaintRequest request;
  request.frame = Solid(40, 20, kFrameColour);
  request.metadata.CoordSystem = {80, 40};
  request.metadata.ZoomPosition = {16, 8};
  request.metadata.ZoomRect.Rect = {16, 8};
  request.histogram = false;
  QImage lcd = View(100, 100), histogram;
  const LiveViewPaintResult r = PaintLiveView(lcd, histogram, request);
  // 40 x 20 into 100 x 100: 100 x 50, centred at top 25.
  EXPECT_EQ(r.fit.rect, (idsnap::Rect{0, 25, 100, 75}));
  EXPECT_FLOAT_EQ(r.fit.Sx, 2.5f);
  EXPECT_FLOAT_EQ(r.fit.Sy, 2.5f);
  EXPECT_EQ(r.fit.OffsetY, 25);
  EXPECT_EQ(RowsOf(lcd, 50, kBlack), Concat(Range(0, 25), Range(75, 100)));
  // The zoom frame: frame pixels (8, 4) - (16, 8), view (20, 35) - (40, 45); the outline is the edge pixels.
  ASSERT_TRUE(r.zoomFrame);
  EXPECT_EQ(RowsOf(lcd, 20, kWhite), Range(35, 45));
  EXPECT_EQ(RowsOf(lcd, 39, kWhite), Range(35, 45));
  EXPECT_EQ(RowsOf(lcd, 30, kWhite), (std::vector<int>{35, 44}));
  EXPECT_EQ(lcd.pixel(30, 40), kFrameColour);
  EXPECT_EQ(RowsOf(lcd, 19, kWhite), std::vector<int>{});
  EXPECT_EQ(RowsOf(lcd, 40, kWhite), std::vector<int>{});

  // x5 and x10 show no zoom frame; nor does an unknown coordinate system.
  request.zoomFit = false;
  lcd = View(100, 100);
  EXPECT_FALSE(PaintLiveView(lcd, histogram, request).zoomFrame);
  EXPECT_EQ(RowsOf(lcd, 20, kWhite), std::vector<int>{});
  request.zoomFit = true;
  for (TPicRect coords : {TPicRect{0, 40}, TPicRect{80, 0}}) {
    request.metadata.CoordSystem = coords;
    lcd = View(100, 100);
    EXPECT_FALSE(PaintLiveView(lcd, histogram, request).zoomFrame);
  }
  // No frame: nothing painted, scale 0.
  request.frame = QImage();
  lcd = View(10, 10);
  EXPECT_EQ(PaintLiveView(lcd, histogram, request).fit.Sx, 0.f);
  EXPECT_EQ(lcd.pixel(0, 0), 0xFF123456u);
}

// The bars are painted once per geometry; outlines never reach them, so a
// frame of the same geometry finds them black, and a new geometry or a new
// view image paints them again.
TEST(ViewfinderPicture, BarsStayBlackFromFrameToFrameAndOutlinesStayOnThePicture) {
  LiveViewPaintRequest request;
  request.frame = Solid(40, 20, kFrameColour);
  request.histogram = false;
  request.zoomFit = false;
  QImage lcd = View(100, 100), histogram;
  const LiveViewFit fit = PaintLiveView(lcd, histogram, request).fit;
  ASSERT_EQ(fit.rect, (idsnap::Rect{0, 25, 100, 75}));

  // A focus frame reported half outside the picture is cut at its edge.
  AFFocusInfoType info;
  info.PictureSize = {40, 20};
  info.NrOfFrames = 1;
  info.Frames[0] = {true, false, true, 10, -10, 10, 20};  // frame rows -10 … 10
  PaintFocusFrames(lcd, info, {40, 20}, 0, fit);
  EXPECT_EQ(RowsOf(lcd, 25, kFocusFrameFocused), Range(25, 50));
  EXPECT_EQ(RowsOf(lcd, 50, kBlack), Concat(Range(0, 25), Range(75, 100)));

  PaintLiveView(lcd, histogram, request);
  EXPECT_EQ(RowsOf(lcd, 50, kBlack), Concat(Range(0, 25), Range(75, 100)));
  EXPECT_EQ(lcd.pixel(25, 30), kFrameColour);

  request.frame = Solid(20, 40, kFrameColour);  // now 50 x 100 at left 25
  PaintLiveView(lcd, histogram, request);
  EXPECT_EQ(RowsOf(lcd, 10, kBlack), Range(0, 100));
  EXPECT_EQ(RowsOf(lcd, 50, kFrameColour), Range(0, 100));
  lcd = View(100, 100);
  PaintLiveView(lcd, histogram, request);
  EXPECT_EQ(RowsOf(lcd, 10, kBlack), Range(0, 100));
}

TEST(ViewfinderPicture, HistogramColumnsAreRoundedHeightsOfTheirMaximum) {
  HistogramType levels{};
  auto set = [&](int level, int channel, uint32_t v) { levels[static_cast<size_t>(level * 4 + channel)] = v; };
  set(0, 0, 10), set(1, 0, 5), set(3, 0, 3), set(4, 0, 1);
  QImage h = Solid(256, 30, 0xFF555555);
  PaintHistogram(h, levels, HistogramChannel::Bright);
  // Heights round(30 × v / 10): 30, 15, 0, 9, 3 (halves to even does not arise here).
  EXPECT_EQ(RowsOf(h, 0, kWhite), Range(0, 30));
  EXPECT_EQ(RowsOf(h, 1, kWhite), Range(15, 30));
  EXPECT_EQ(RowsOf(h, 2, kBlack), Range(0, 30));
  EXPECT_EQ(RowsOf(h, 3, kWhite), Range(21, 30));
  EXPECT_EQ(RowsOf(h, 4, kWhite), Range(27, 30));

  // Colour channels: bands of 10 rows, each with its own maximum.
  set(0, 1, 4), set(1, 1, 2);     // red, max 4: 10 and 5 rows above row 30
  set(0, 2, 100), set(2, 2, 25);  // green, max 100: 10 and round(2.5) = 2 rows above row 20
  set(5, 3, 7);                   // blue, max 7: 10 rows above row 10
  for (HistogramChannel c : {HistogramChannel::Red, HistogramChannel::Green, HistogramChannel::Blue}) {
    PaintHistogram(h, levels, c);
    EXPECT_EQ(RowsOf(h, 0, 0xFFFF0000), Range(20, 30));
    EXPECT_EQ(RowsOf(h, 0, 0xFF008000), Range(10, 20));
    EXPECT_EQ(RowsOf(h, 1, 0xFFFF0000), Range(25, 30));
    EXPECT_EQ(RowsOf(h, 2, 0xFF008000), Range(18, 20));
    EXPECT_EQ(RowsOf(h, 5, 0xFF0000FF), Range(0, 10));
    EXPECT_EQ(RowsOf(h, 7, kBlack), Range(0, 30));
  }
  // An all-zero histogram divides by 1: all black.
  PaintHistogram(h, HistogramType{}, HistogramChannel::Bright);
  EXPECT_EQ(h, Solid(256, 30, kBlack));
}

TEST(ViewfinderPicture, FocusFramesUseBothRatiosAndAtMostTheReportsEntries) {
  const LiveViewFit fit = FitLiveView({40, 20}, {100, 100});
  AFFocusInfoType info;
  info.PictureSize = {400, 100};  // frame 40 x 20: x ratio 0.1, y ratio 0.2
  info.NrOfFrames = 2;
  info.Frames[0] = {true, false, true, 100, 30, 40, 20};  // frame (10, 6) - (14, 10)
  info.Frames[1] = {true, false, false, 200, 50, 0, 20};  // no width: skipped
  auto rects = FocusFrameRects(info, {40, 20}, 0, fit);
  ASSERT_EQ(rects.size(), 1u);
  // The width ratio for the vertical would put the top at 25 + round(7.5) = 33.
  EXPECT_EQ(rects[0].rect, (idsnap::Rect{25, 40, 35, 50}));
  QImage lcd = Solid(100, 100, kBlack);
  PaintFocusFrames(lcd, info, {40, 20}, 0, fit);
  EXPECT_EQ(lcd.pixel(25, 40), kFocusFrameFocused);
  info.Frames[0].JustFocus = false;
  PaintFocusFrames(lcd, info, {40, 20}, 0, fit);
  EXPECT_EQ(lcd.pixel(25, 40), kFocusFrameSearching);

  for (int32_t count : {0, -1}) {
    info.NrOfFrames = count;
    EXPECT_TRUE(FocusFrameRects(info, {40, 20}, 0, fit).empty()) << count;
  }
  info.NrOfFrames = 500;  // from the camera: at most the 128 entries there are
  for (AFFrameType& f : info.Frames) f = {true, false, false, 0, 0, 10, 10};
  EXPECT_EQ(FocusFrameRects(info, {40, 20}, 0, fit).size(), 128u);
  for (TPicRect size : {TPicRect{0, 100}, TPicRect{400, 0}}) {
    info.PictureSize = size;
    EXPECT_TRUE(FocusFrameRects(info, {40, 20}, 0, fit).empty());
  }
}

TEST(ViewfinderPicture, QuarterTurnsTurnPictureOverlaysAndPicksAlike) {
  // A 4 x 2 frame with a marked top-right pixel.
  QImage frame = Solid(4, 2, kBlack);
  frame.setPixel(3, 0, kWhite);
  const struct {
    int32_t rotateVal;
    QSize size;
    QPoint marked;
  } cases[] = {{90, {2, 4}, {0, 0}},  {-270, {2, 4}, {0, 0}}, {180, {4, 2}, {0, 1}}, {-180, {4, 2}, {0, 1}},
               {270, {2, 4}, {1, 3}}, {-90, {2, 4}, {1, 3}},  {0, {4, 2}, {3, 0}}};
  for (const auto& c : cases) {
    const QImage turned = TurnLiveViewFrame(frame, c.rotateVal);
    ASSERT_EQ(turned.size(), c.size) << c.rotateVal;
    EXPECT_EQ(turned.pixel(c.marked), kWhite) << c.rotateVal;
    EXPECT_EQ(TurnedSize({4, 2}, c.rotateVal), c.size);
    // The marked pixel's centre goes where the picture put it, and back.
    const QPointF centre = TurnFramePoint({3.5, 0.5}, {4, 2}, c.rotateVal);
    EXPECT_EQ(centre, QPointF(c.marked) + QPointF(0.5, 0.5)) << c.rotateVal;
    EXPECT_EQ(UnturnFramePoint(centre, {4, 2}, c.rotateVal), QPointF(3.5, 0.5)) << c.rotateVal;
  }
  // +90 maps an offset (x, y) from the centre to (y, -x).
  EXPECT_EQ(TurnFramePoint({3, 1}, {4, 2}, 90) - QPointF(1, 2), QPointF(0, -1));

  // The zoom frame turns with the picture: a 40 x 20 frame turned 90 is 20 x 40, fitted 50 x 100 at left 25.
  LiveViewPaintRequest request;
  request.frame = Solid(40, 20, kFrameColour);
  request.rotateVal = 90;
  request.metadata.CoordSystem = {40, 20};
  request.metadata.ZoomPosition = {0, 0};
  request.metadata.ZoomRect.Rect = {8, 4};  // the top-left corner: after the turn the bottom-left
  request.histogram = false;
  QImage lcd = View(100, 100), histogram;
  const LiveViewPaintResult r = PaintLiveView(lcd, histogram, request);
  EXPECT_EQ(r.fit.rect, (idsnap::Rect{25, 0, 75, 100}));
  ASSERT_EQ(ZoomFrameRect(request.metadata, {40, 20}, 90, r.fit), (idsnap::Rect{25, 80, 35, 100}));
  EXPECT_EQ(lcd.pixel(25, 99), kWhite);
  EXPECT_EQ(lcd.pixel(30, 90), kFrameColour);

  // The picture turns the same way: the right half of the frame goes to the top.
  QImage halves = Solid(40, 20, 0xFFFF0000);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) halves.setPixel(x, y, 0xFF0000FF);
  request.frame = halves;
  request.metadata.CoordSystem = {};
  for (int32_t rotate : {90, -270}) {
    request.rotateVal = rotate;
    lcd = View(100, 100);
    PaintLiveView(lcd, histogram, request);
    // Away from the seam, where linear scaling blends the halves.
    EXPECT_EQ(lcd.pixel(50, 10), 0xFF0000FFu) << rotate;
    EXPECT_EQ(lcd.pixel(50, 90), 0xFFFF0000u) << rotate;
    EXPECT_EQ(lcd.pixel(20, 50), 0xFF000000u) << rotate;
  }
  request.rotateVal = 180;
  lcd = View(100, 100);
  PaintLiveView(lcd, histogram, request);
  EXPECT_EQ(lcd.pixel(10, 50), 0xFF0000FFu);
  EXPECT_EQ(lcd.pixel(90, 50), 0xFFFF0000u);

  // At the frame's own size the painted picture is the turned frame, pixel
  // for pixel, over several tiles of the turn and their ragged edges.
  QImage noise(70, 45, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, 0xFF000000u | ((x * 3571u + y * 7919u) & 0xFFFFFFu));
  request.frame = noise;
  for (int32_t rotate : {90, 180, 270, -90, -180, -270}) {
    request.rotateVal = rotate;
    const QImage turned = TurnLiveViewFrame(noise, rotate);
    lcd = View(turned.width(), turned.height());
    PaintLiveView(lcd, histogram, request);
    EXPECT_TRUE(lcd == turned) << rotate;
  }
}

// The turned picture is scaled and turned in one pass; it must match
// OpenCV's linear scaling followed by its turn, within rounding, over
// scalings up, down and by exactly a half, sizes off the 16-pixel blocks and
// one-pixel frames, and must leave the bars alone.
TEST(ViewfinderPicture, TurnedPictureMatchesScalingThenTurning) {
  const struct {
    QSize frame, view;
  } cases[] = {{{97, 61}, {200, 150}}, {{160, 90}, {50, 70}}, {{64, 32}, {16, 32}},
               {{1, 40}, {30, 30}},    {{40, 1}, {31, 29}},   {{333, 250}, {123, 301}}};
  cv::RNG rng(7);
  for (const auto& c : cases) {
    // Noise: every neighbour differs, so a pixel taken from the wrong place shows.
    QImage frame(c.frame, QImage::Format_RGB32);
    cv::Mat pixels(frame.height(), frame.width(), CV_8UC4, frame.bits(), static_cast<size_t>(frame.bytesPerLine()));
    rng.fill(pixels, cv::RNG::UNIFORM, 0, 256);
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) frame.setPixel(x, y, frame.pixel(x, y) | 0xFF000000u);
    for (int32_t rotate : {90, 180, 270, -90}) {
      const QSize turned = TurnedSize(c.frame, rotate);
      QImage lcd = View(c.view.width(), c.view.height()), histogram;
      LiveViewPaintRequest request;
      request.frame = frame;
      request.rotateVal = rotate;
      request.histogram = false;
      const idsnap::Rect r = PaintLiveView(lcd, histogram, request).fit.rect;
      ASSERT_GT(r.Width(), 0);
      cv::Mat scaled, expected;
      const bool quarter = turned != c.frame;
      cv::resize(pixels, scaled, quarter ? cv::Size(r.Height(), r.Width()) : cv::Size(r.Width(), r.Height()), 0, 0,
                 cv::INTER_LINEAR);
      cv::rotate(scaled, expected,
                 !quarter ? cv::ROTATE_180 : (rotate == 90 ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE));
      const cv::Mat view(lcd.height(), lcd.width(), CV_8UC4, lcd.bits(), static_cast<size_t>(lcd.bytesPerLine()));
      cv::Mat difference;
      cv::absdiff(view(cv::Rect(r.Left, r.Top, r.Width(), r.Height())), expected, difference);
      double worst = 0;
      cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
      EXPECT_LE(worst, 2) << c.frame.width() << "x" << c.frame.height() << " " << rotate;
      QImage bars = lcd.copy();
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) bars.setPixel(x, y, kBlack);
      EXPECT_EQ(bars, Solid(lcd.width(), lcd.height(), kBlack)) << rotate;
    }
  }
}

// Frame numbers travel in a pixel and in the metadata; both must match when taken.
QImage Numbered(int n) { return Solid(8, 8, 0xFF000000u | static_cast<QRgb>(n)); }

TEST(ViewfinderMailbox, HoldsOneFrameFromAnotherThreadWholeAndDropsTheRest) {
  ViewfinderMailbox mailbox;
  constexpr int kFrames = 2000;
  std::atomic<bool> done{false};
  int posted = 0;
  std::thread producer([&] {
    for (int n = 1; n <= kFrames; ++n) {
      ViewfinderPositionType m;
      m.ZoomPosition.X = n;
      m.Histogram[0] = static_cast<uint32_t>(n);
      if (mailbox.Offer(Numbered(n), m)) ++posted;
    }
    done = true;
  });
  int taken = 0, last = 0;
  while (!done || mailbox.Waiting()) {
    if (auto f = mailbox.Take()) {
      const int n = f->metadata.ZoomPosition.X;
      EXPECT_EQ(static_cast<int>(f->picture.pixel(0, 0) & 0xFFFFFF), n);
      EXPECT_EQ(f->metadata.Histogram[0], static_cast<uint32_t>(n));
      EXPECT_GT(n, last);  // newer than the one before
      last = n;
      ++taken;
    }
  }
  producer.join();
  EXPECT_EQ(taken, posted);
  EXPECT_GT(taken, 0);
  EXPECT_FALSE(mailbox.Take());

  // A frame waits until taken; a second offer is dropped; bytes that are no JPEG post nothing.
  ViewfinderPositionType m;
  EXPECT_TRUE(mailbox.Offer(Numbered(1), m));
  EXPECT_FALSE(mailbox.Offer(Numbered(2), m));
  EXPECT_EQ(mailbox.Take()->picture.pixel(0, 0) & 0xFF, 1u);
  EXPECT_FALSE(mailbox.Offer(QByteArray("not a jpeg"), m));
  EXPECT_FALSE(mailbox.Waiting());
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  Solid(16, 8, kFrameColour).save(&buffer, "JPG");
  EXPECT_TRUE(mailbox.Offer(jpeg, m));
  mailbox.Clear();
  EXPECT_FALSE(mailbox.Waiting());
}

}  // namespace
}  // namespace remote
