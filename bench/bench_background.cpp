// Automatic background replacement on sample 001 cut to 35 × 45 mm
// (827 × 1063) and 50 × 70 mm (1181 × 1654) at 600 dpi:
//  - rebuilding the layer (both methods, depth 2 and 10) beside OpenCV doing
//    comparable work: inRange around the replace colour, the precise L2
//    distance transform of that mask, the fringe alpha by convertTo and
//    setTo of the new colour under the mask;
//  - rendering with the cached layer after a change of the new colour
//    (recolour, then merge over the photo) beside setTo under the layer's
//    alpha and blendLinear of layer and photo.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "bench_support.h"
#include "imaging/image_utils.h"
#include "photo/adjustment_params.h"
#include "photo/background_layer.h"
#include "photo/crop_core.h"

using namespace idsnap;

namespace {

constexpr TColor kBlue = 0xDC965A;

// Sample 001 of the built program folder cut at 600 dpi to w × h mm.
Bitmap32 Sample(int wMm, int hMm) {
  const QString path = QCoreApplication::applicationDirPath() + "/../bin/Res/Samples/001.jpg";
  const Bitmap32 src{QImage(path)};
  if (src.Empty()) throw std::runtime_error("sample 001 missing: build the program folder first");
  TFormatInfo format;
  format.W = wMm;
  format.H = hMm;
  TIdsnapCroper croper;
  croper.SetDPI(600);
  croper.SetDstFormat(&format);
  croper.SetCropInfo({{314, 270}, {387, 270}, 131, 400, 350, 0});
  TPoint offset;
  if (!croper.IdsnapCrop(src, cmFull, nullptr, offset)) throw std::runtime_error("cut failed");
  return croper.DstBitmap();
}

const Bitmap32& CachedSample(int wMm) {
  static const Bitmap32 small = Sample(35, 45), large = Sample(50, 70);
  return wMm == 35 ? small : large;
}

void BM_RebuildBackgroundLayer(benchmark::State& state) {
  const Bitmap32& photo = CachedSample(int(state.range(0)));
  TBackgroundParams settings;
  settings.Method = state.range(1) ? bmFull : bmBorder;
  settings.DepthBorder = int32_t(state.range(2));
  settings.NewColor = kBlue;
  settings.ReplaceColor = DetectBackgroundColor(photo);
  Bitmap32 layer;
  const cv::Mat src = MatView(photo);
  const int r = int(settings.ReplaceColor & 0xFF), g = int((settings.ReplaceColor >> 8) & 0xFF),
            b = int((settings.ReplaceColor >> 16) & 0xFF);
  const int s = settings.StepColor / 2;
  const cv::Scalar lo(b - s, g - s, r - s, 0), hi(b + s, g + s, r + s, 255);
  const double reach = settings.DepthBorder + 1;
  cv::Mat mask, distance, fringe, out(src.size(), CV_8UC4, cv::Scalar::all(0));
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { RebuildBackgroundLayer(photo, layer, settings); },
              [&] {
                cv::inRange(src, lo, hi, mask);
                cv::distanceTransform(mask, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
                distance.convertTo(fringe, CV_8U, -155.0 / reach, 155.0);
                out.setTo(cv::Scalar(220, 150, 90, 255), mask);
              });
  }
  timer.Report(state);
  state.counters["width"] = photo.Width();
}
BENCHMARK(BM_RebuildBackgroundLayer)
    ->ArgsProduct({{35, 50}, {0, 1}, {2, 10}})
    ->ArgNames({"mm", "full", "depth"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_RenderAfterColourChange(benchmark::State& state) {
  const Bitmap32& photo = CachedSample(int(state.range(0)));
  TBackgroundParams project(true), change;
  change.Enabled = true;
  change.NewColor = kBlue;
  change.ReplaceColor = DetectBackgroundColor(photo);
  project.Assign(change);
  Bitmap32 work = photo;
  project.ApplyToBitmap(&work, true);  // builds the layer once
  const cv::Mat src = MatView(photo);
  const cv::Mat layer = MatView(*project.BackgroundBitmap()).clone();
  cv::Mat alpha, weights, rest, out;
  cv::extractChannel(layer, alpha, 3);
  alpha.convertTo(weights, CV_32F, 1 / 255.0);
  cv::subtract(cv::Scalar::all(1.0), weights, rest);
  cv::Mat coloured = layer.clone();
  bool flip = false;
  bench::PairTimer timer;
  for (auto _ : state) {
    flip = !flip;
    change.NewColor = flip ? 0x3C3CDC : kBlue;
    timer.Run(
        [&] {
          project.Assign(change);
          work = photo;
          work.Image().detach();
          project.ApplyToBitmap(&work, true);
        },
        [&] {
          coloured.setTo(flip ? cv::Scalar(60, 60, 220, 255) : cv::Scalar(220, 150, 90, 255), alpha);
          cv::blendLinear(coloured, src, weights, rest, out);
        });
  }
  timer.Report(state);
}
BENCHMARK(BM_RenderAfterColourChange)->Arg(35)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
