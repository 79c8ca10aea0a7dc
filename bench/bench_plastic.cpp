// One placement of the plastic editor's brush on a 24-megapixel photo
// (6000 × 4000) at size 100 (a 200 × 200 map): warp (a 30-pixel move),
// enlarging, shrinking and twirl, each composing into the deformation field
// and re-rendering its square. The reference is cv::remap of the same
// 200 × 200 square with a precomputed CV_32FC2 map (nearest, constant
// border): the rendering alone, with no field to compose.
//   counters ours_ms, ref_ms, ratio; the label names the path that ran.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "retouch/plastic_editor_model.h"
#include "retouch/vector_map.h"

using namespace idsnap;
using namespace idsnap::retouch;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kSize = 100;

const Bitmap32& Photo() {
  static const Bitmap32 photo(QImage(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"))
                                  .convertToFormat(QImage::Format_ARGB32)
                                  .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return photo;
}

cv::Mat MatOf(Bitmap32& b) {
  return cv::Mat(b.Height(), b.Width(), CV_8UC4, b.Bits(), size_t(b.Image().bytesPerLine()));
}

void BM_Placement(benchmark::State& state) {
  const auto tool = PlasticTool(state.range(0));
  Bitmap32 picture;
  PlasticEditorModel model(picture);
  model.Settings.size = kSize;
  model.Settings.tool = tool;
  model.ApplyStartParams(Photo());
  model.UpdateParams();
  const QPoint centre(3000, 2000);
  model.DeformPress(PlasticButton::Left, centre);

  // The reference's map: the same square looking at the brush map's
  // displaced positions, in source coordinates.
  const TBrushMap& brush = model.CurrentBrush(btmLeft);
  const QPoint corner = centre - QPoint(kSize, kSize);
  cv::Mat map(brush.Height, brush.Width, CV_32FC2);
  for (int j = 0; j < brush.Height; ++j)
    for (int i = 0; i < brush.Width; ++i) {
      const TFixedPoint v = brush.At(i, j);
      map.at<cv::Vec2f>(j, i) = cv::Vec2f(float(corner.x() + i) + float(v.X) / 65536.0f * 0.5f,
                                          float(corner.y() + j) + float(v.Y) / 65536.0f * 0.5f);
    }
  Bitmap32 refPicture = Photo();
  cv::Mat src = MatOf(refPicture);
  cv::Mat dst(brush.Height, brush.Width, CV_8UC4);

  bool right = false;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          if (tool == PlasticTool::Warp) {
            right = !right;
            model.DeformMove(true, centre + QPoint(right ? 30 : 0, 0));
          } else {
            model.UpdateTimerTick();
          }
        },
        [&] { cv::remap(src, dst, map, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar()); });
  }
  benchmark::DoNotOptimize(model.Picture().Pixel(centre.x(), centre.y()));
  timer.Report(state);
  state.SetLabel(detail::PlacementPath());
}
BENCHMARK(BM_Placement)
    ->ArgName("tool")
    ->Arg(int(PlasticTool::Warp))
    ->Arg(int(PlasticTool::ZoomDown))
    ->Arg(int(PlasticTool::ZoomUp))
    ->Arg(int(PlasticTool::RotateLeft))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);

}  // namespace

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
