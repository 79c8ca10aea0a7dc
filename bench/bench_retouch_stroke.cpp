// One retouch stroke on a 24-megapixel photo (6000 × 4000): the blur brush
// at size 80 dragged 4,000 pixels (200 dabs, mouse-down to mouse-up, its
// history record included), beside OpenCV doing the same work per dab:
// cv::GaussianBlur (σ 5) of the dab's 80 × 80 square and cv::blendLinear of
// it into the photo by the tip's weights.
//   Stroke:  counters ours_ms, ref_ms, ratio.
//   History: 300 such strokes; history_mb is what the history counts then
//            (the cap is 480 MiB plus one folded picture), cap_mb that limit.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench_support.h"
#include "retouch/actions_editor.h"
#include "retouch/brush_engine.h"
#include "retouch/stroke_painter.h"

using namespace idsnap;
using namespace idsnap::retouch;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kSize = 80;
constexpr int kDrag = 4000;
constexpr int kMouseStep = 25;  // pixels between mouse events along the drag

Bitmap32 Photo() {
  Bitmap32 b(QImage(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"))
                 .convertToFormat(QImage::Format_ARGB32)
                 .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return b;
}

struct Owner : ActionsOwner {
  Bitmap32 picture;
  Kind OwnerKind() const override { return Kind::Retouch; }
  Bitmap32& EditedPicture() override { return picture; }
  void SetHistoryButtons(bool, bool, bool) override {}
  void EditedPictureRebuilt() override {}
};

// One stroke along row y from x0, as the window's mouse handlers drive it.
void OurStroke(StrokePainter& painter, TBlurBrush& brush, int x0, int y) {
  painter.Begin(brush, {x0, y}, kSize);
  for (int x = x0 + kMouseStep; x <= x0 + kDrag; x += kMouseStep) painter.Move({x, y});
  painter.End();
}

cv::Mat MatOf(Bitmap32& b) {
  return cv::Mat(b.Height(), b.Width(), CV_8UC4, b.Bits(), size_t(b.Image().bytesPerLine()));
}

void BM_Stroke(benchmark::State& state) {
  Owner owner;
  owner.picture = Photo();
  Bitmap32 refPicture = owner.picture;
  const Bitmap32 start = owner.picture;
  const Bitmap32 tip = BuildBrushTip(kSize, 10, QString());
  // The tip's weights as the reference blends them: 1 − blue / 255.
  cv::Mat weights(kSize, kSize, CV_32F), inverse(kSize, kSize, CV_32F);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      weights.at<float>(y, x) = 1.0f - float(BlueOf(tip.Pixel(x, y))) / 255.0f;
      inverse.at<float>(y, x) = 1.0f - weights.at<float>(y, x);
    }
  TBlurBrush brush;
  brush.SetMask(tip);
  const int y = 2000, x0 = 1000;
  // The dab points of the stroke, for the reference.
  std::vector<QPoint> dabs{{x0, y}};
  StrokeLineDabs({x0, y}, {x0 + kDrag, y}, kSize / 4.0, [&](QPoint p) { dabs.push_back(p); });
  cv::Mat ref = MatOf(refPicture);
  cv::Mat blurred;

  bench::PairTimer timer;
  for (auto _ : state) {
    TActionsEditor history(owner);
    history.SetSrcBitmap(&start);
    StrokePainter painter(owner.picture, history);
    timer.Run([&] { OurStroke(painter, brush, x0, y); },
              [&] {
                for (QPoint p : dabs) {
                  cv::Mat roi = ref(cv::Rect(p.x() - kSize / 2, p.y() - kSize / 2, kSize, kSize));
                  cv::GaussianBlur(roi, blurred, cv::Size(0, 0), 5);
                  cv::blendLinear(blurred, roi, weights, inverse, roi);
                }
              });
  }
  timer.Report(state);
  state.counters["dabs"] = double(dabs.size());
}
BENCHMARK(BM_Stroke)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_History(benchmark::State& state) {
  Owner owner;
  owner.picture = Photo();
  const Bitmap32 start = owner.picture;
  TBlurBrush brush;
  brush.SetMask(BuildBrushTip(kSize, 10, QString()));
  double mb = 0;
  for (auto _ : state) {
    TActionsEditor history(owner);
    history.SetSrcBitmap(&start);
    StrokePainter painter(owner.picture, history);
    for (int i = 0; i < 300; ++i) OurStroke(painter, brush, 1000, 100 + (i * 37) % 3800);
    mb = double(history.CountedBytes()) / (1 << 20);
  }
  state.counters["history_mb"] = mb;
  state.counters["cap_mb"] = double(TActionsEditor::kMemoryCap + RecordMemorySize(kWidth, kHeight)) / (1 << 20);
}
BENCHMARK(BM_History)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
