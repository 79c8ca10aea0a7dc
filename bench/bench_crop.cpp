// The document-photo cut of a 24-megapixel photo to 35 × 45 mm at 600 dpi,
// beside the same work done with OpenCV: nearest rotation of the whole
// source with warpAffine, then a linear resize of the rectangle to 827 × 1063.
#include <benchmark/benchmark.h>

#include <fstream>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench_support.h"
#include "imaging/image_utils.h"
#include "photo/crop_core.h"

using namespace idsnap;

namespace {

const Bitmap32& Source() {
  static const Bitmap32 src = [] {
    Bitmap32 b(6000, 4000);
    cv::Mat m = MatView(b);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::GaussianBlur(m, m, cv::Size(0, 0), 3);  // photographic rather than white noise
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) b.ScanLine(y)[x] |= 0xFF000000u;
    return b;
  }();
  return src;
}

TCropInfo Marks(double angle) {
  TCropInfo m;
  m.LeftEye = {2850, 1700};
  m.RightEye = {3150, 1700};
  m.TopBorder = 1000;
  m.BottomBorder = 2600;  // head of 1600 px: scale about 2
  m.CenterX = 3000;
  m.AngleEye = angle;
  return m;
}

long ReadStatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}

void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_IdsnapCrop(benchmark::State& state) {
  const double angle = double(state.range(0));
  const Bitmap32& src = Source();
  TFormatInfo format;
  TIdsnapCroper croper;
  croper.SetDstFormat(&format);
  croper.SetCropInfo(Marks(angle));
  const Rect rect = croper.GetIdsnapRect();
  TPoint offset;

  // Peak memory of one cut, the source included.
  const long before = ReadStatusKb("VmRSS:");
  ResetPeakRss();
  if (!croper.IdsnapCrop(src, cmFull, nullptr, offset)) state.SkipWithError("crop failed");
  const long peak = ReadStatusKb("VmHWM:");
  const double srcBytes = double(src.PixelCount()) * 4;
  state.counters["mem_x_source"] = (double(peak - before) * 1024 + srcBytes) / srcBytes;

  cv::Mat srcMat = MatView(src);
  const cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f(2850, 1700), angle, 1.0);
  cv::Mat rotated, ref;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          croper.IdsnapCrop(src, cmFull, nullptr, offset);
          benchmark::DoNotOptimize(croper.DstBitmap().Bits());
        },
        [&] {
          cv::warpAffine(srcMat, rotated, rot, srcMat.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                         cv::Scalar::all(255));
          cv::resize(rotated(cv::Rect(rect.Left, rect.Top, rect.Width(), rect.Height())), ref, cv::Size(827, 1063), 0,
                     0, cv::INTER_LINEAR);
          benchmark::DoNotOptimize(ref.data);
        });
  }
  timer.Report(state);
}
BENCHMARK(BM_IdsnapCrop)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
