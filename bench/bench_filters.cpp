// The picture filters and tone operations of the adjustments beside OpenCV
// doing the same work on the same picture: sharpening against a Gaussian blur
// plus a weighted sum, the trimmed Gaussian blur against cv::GaussianBlur of
// the same sigma and size, the selective blur at tolerance 255 against a
// bilateral filter of the same diameter, and the levels adjustment against
// cv::LUT with the same tables. Sizes:
// a document photo of 35 × 45 mm at 600 dpi and a 24-megapixel source.
#include <benchmark/benchmark.h>

#include <QImage>
#include <map>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "imaging/filters.h"
#include "imaging/image_utils.h"
#include "imaging/levels_engine.h"
#include "imaging/tone_ops.h"
#include "photo/adjustment_params.h"

using namespace idsnap;

namespace {

// The public-domain portrait scaled to the size, opaque.
const Bitmap32& Picture(int w, int h) {
  static std::map<std::pair<int, int>, Bitmap32> cache;
  auto it = cache.find({w, h});
  if (it != cache.end()) return it->second;
  Bitmap32 portrait(QImage(IDSNAP_TEST_DATA_DIR "/astronaut.png"));
  Bitmap32 b(w, h);
  if (!portrait.Empty()) {
    cv::Mat dst = MatView(b);
    cv::resize(MatView(portrait), dst, dst.size(), 0, 0, cv::INTER_LINEAR);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.ScanLine(y)[x] |= 0xFF000000u;
  return cache.emplace(std::make_pair(w, h), std::move(b)).first->second;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({827, 1063})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_Sharpen(benchmark::State& state) {
  Bitmap32 ours = Picture(int(state.range(0)), int(state.range(1)));
  cv::Mat src = MatView(Picture(int(state.range(0)), int(state.range(1)))).clone(), blurred, ref;
  constexpr int kIntensity = 18, kNeighbourhood = 4;  // medium sharpening
  const double amount = kIntensity / 20.0, sigma = kNeighbourhood / 2.0;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { ToneOps::Sharpen(ours, kIntensity, kNeighbourhood); },
              [&] {
                cv::GaussianBlur(src, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT_101);
                cv::addWeighted(src, 1 + amount, blurred, -amount, 0, ref);
              });
  }
  timer.Report(state);
}
BENCHMARK(BM_Sharpen)->Apply(Sizes);

void BM_GBlur(benchmark::State& state) {
  const double radius = double(state.range(2));
  Bitmap32 ours = Picture(int(state.range(0)), int(state.range(1)));
  cv::Mat src = MatView(ours).clone(), ref;
  const int taps = 2 * GBlurHalfSize(radius) + 1;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { GBlur(ours, radius); },
              [&] { cv::GaussianBlur(src, ref, cv::Size(taps, taps), radius, radius, cv::BORDER_REPLICATE); });
  }
  timer.Report(state);
  state.counters["taps"] = taps;
}
// Radii of the blur brush (about 3) and of the strongest shadows-and-lights work copy (10).
BENCHMARK(BM_GBlur)
    ->Args({827, 1063, 3})
    ->Args({827, 1063, 10})
    ->Args({6000, 4000, 3})
    ->Args({6000, 4000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SelectiveGaussianBlur(benchmark::State& state) {
  const float radius = float(state.range(2));
  const Bitmap32& src = Picture(int(state.range(0)), int(state.range(1)));
  Bitmap32 ours;
  cv::Mat bgr, ref;
  cv::cvtColor(MatView(src), bgr, cv::COLOR_BGRA2BGR);  // the bilateral filter takes three channels
  const int diameter = 2 * int(std::ceil(radius)) + 1;
  const double sigma = radius / 3.329042969;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { SelectiveGaussianBlur(src, ours, 255, nullptr, radius); },
              [&] { cv::bilateralFilter(bgr, ref, diameter, 1000.0, sigma, cv::BORDER_REPLICATE); });
  }
  timer.Report(state);
  state.counters["diameter"] = diameter;
}
BENCHMARK(BM_SelectiveGaussianBlur)
    ->Args({827, 1063, 2})
    ->Args({827, 1063, 4})
    ->Args({6000, 4000, 2})
    ->Args({6000, 4000, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The levels adjustment as the project renders it (its three tables built
// on every call) beside cv::LUT with the same tables built once.
void BM_ApplyLevels(benchmark::State& state) {
  Bitmap32 ours = Picture(int(state.range(0)), int(state.range(1)));
  cv::Mat ref = MatView(ours).clone();
  TGimpLevels levels;
  levels.InputMinValues[0] = 12;
  levels.InputMaxValues[0] = 240;
  levels.InputGammaValues[0] = 1.2;
  levels.InputMinValues[1] = 5;
  levels.OutputMaxValues[3] = 230;
  TLevels engine;
  for (size_t c = 0; c < 4; ++c) {
    engine.f_low_input[c] = levels.InputMinValues[c];
    engine.f_high_input[c] = levels.InputMaxValues[c];
    engine.f_low_output[c] = levels.OutputMinValues[c];
    engine.f_high_output[c] = levels.OutputMaxValues[c];
    engine.f_gamma[c] = levels.InputGammaValues[c];
  }
  TGimpLut lut;
  LevelsLutSetup(engine, lut);
  cv::Mat table(1, 256, CV_8UC4);
  for (int v = 0; v < 256; ++v)
    table.at<cv::Vec4b>(0, v) = cv::Vec4b(lut.luts[2][v], lut.luts[1][v], lut.luts[0][v], uint8_t(v));
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { levels.ApplyToBitmap(&ours); }, [&] { cv::LUT(ref, table, ref); });
  }
  timer.Report(state);
}
BENCHMARK(BM_ApplyLevels)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
