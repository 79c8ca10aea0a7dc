// The brightness-contrast-colour rendering and the calibrated loading, each
// beside the reference doing the same amount of table work on the same data:
//  - brightness, contrast and colour offsets (composed into one table pass)
//    on a 600 dpi document photo (827 × 1063) and a 24-megapixel source,
//    beside one cv::LUT over the same picture;
//  - loading a 6000 × 4000 JPEG with the monitor calibration, beside
//    TurboJPEG decoding followed by one cv::LUT pass;
//  - shadows and lights (Realism 170, lighten 80, dimming 40) beside an
//    OpenCV shadow lift: a grey copy reduced to the same size, blurred with
//    the same sigma and taps, enlarged back as a mask that blends the photo
//    with a brightened copy.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foundation/bitmap32.h"
#include "foundation/photo_params.h"
#include "imaging/filters.h"
#include "imaging/image_utils.h"
#include "imaging/photo_params_render.h"
#include "imaging/picture_files.h"
#include "photo/adjustment_params.h"

using namespace idsnap;

namespace {

// The astronaut portrait scaled to size with a little noise, so tables see
// every level.
Bitmap32 Portrait(int width, int height) {
  QImage src(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"));
  if (src.isNull()) throw std::runtime_error("astronaut.png missing");
  QImage big =
      src.convertToFormat(QImage::Format_ARGB32).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QRandomGenerator rng(7);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(big.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int n = int(rng.bounded(9)) - 4;
      auto ch = [&](int shift) { return uint32_t(std::clamp(int((row[x] >> shift) & 0xFF) + n, 0, 255)) << shift; };
      row[x] = 0xFF000000u | ch(16) | ch(8) | ch(0);
    }
  }
  return Bitmap32(big);
}

cv::Mat ReferenceLut() {
  cv::Mat lut(1, 256, CV_8UC4);
  for (int v = 0; v < 256; ++v) {
    const uint8_t t = uint8_t(255 - v);
    lut.at<cv::Vec4b>(0, v) = cv::Vec4b(t, uint8_t(v / 2), t, uint8_t(v));
  }
  return lut;
}

// Brightness, contrast and the three offsets; saturation neutral, so the
// whole chain is per-channel tables.
TPhotoParams ToneSettings() {
  TPhotoParams p;
  p.Brightness = 58;
  p.Contrast = 64;
  p.IntensityR = 55;
  p.IntensityG = 47;
  p.IntensityB = 41;
  return p;
}

void BM_BrightnessContrastIntensity(benchmark::State& state) {
  const Bitmap32 source = Portrait(int(state.range(0)), int(state.range(1)));
  Bitmap32 ours = source, reference = source;
  ours.Bits();  // both detached before timing
  reference.Bits();
  const TPhotoParams params = ToneSettings();
  const cv::Mat lut = ReferenceLut();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { ApplyToBitmap(params, &ours); },
              [&] {
                cv::Mat view = MatView(reference);
                cv::LUT(view, lut, view);
              });
    benchmark::DoNotOptimize(ours.Bits());
    benchmark::DoNotOptimize(reference.Bits());
  }
  timer.Report(state);
}

constexpr int kJpegWidth = 6000, kJpegHeight = 4000;

const QString& JpegPath() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const Bitmap32 big = Portrait(kJpegWidth, kJpegHeight);
    const QString p = dir.filePath(QStringLiteral("source24mp.jpg"));
    bench::WriteJpeg(big.Image(), p);
    return p;
  }();
  return path;
}

// Read the file, decode into a fresh BGRA buffer, one table pass.
void ReferenceLoad(tjhandle h, const std::string& path, const cv::Mat& lut) {
  const std::vector<unsigned char> data = bench::ReadAll(path);
  int w = 0, hh = 0, sub = 0, cs = 0;
  if (tjDecompressHeader3(h, data.data(), data.size(), &w, &hh, &sub, &cs) != 0) throw std::runtime_error("header");
  std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(w) * hh * 4]);
  if (tjDecompress2(h, data.data(), data.size(), out.get(), w, w * 4, hh, TJPF_BGRA, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(h));
  cv::Mat view(hh, w, CV_8UC4, out.get());
  cv::LUT(view, lut, view);
  benchmark::DoNotOptimize(out[0]);
}

// A calibrated monitor: gamma 1.2, brightness −5, contrast +8, blue +20.
void BM_LoadWithCalibration(benchmark::State& state) {
  const QString path = JpegPath();
  const std::string path8 = path.toLocal8Bit().toStdString();
  TLoadCorrections corrections;
  corrections.Gamma = 60.0f / 50.0f;
  corrections.Brightness = -5;
  corrections.Contrast = 8;
  corrections.IntensityB = 20;
  const cv::Mat lut = ReferenceLut();
  tjhandle h = tjInitDecompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const PictureLoadResult loaded = LoadPictureToBitmap32({.source = path, .corrections = corrections});
          if (!loaded.Ok()) state.SkipWithError(loaded.error.toStdString().c_str());
        },
        [&] { ReferenceLoad(h, path8, lut); });
  }
  tjDestroy(h);
  timer.Report(state);
}

}  // namespace

BENCHMARK(BM_BrightnessContrastIntensity)
    ->Args({827, 1063})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
void BM_ShadowsAndLights(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Bitmap32 ours = Portrait(w, h);
  const cv::Mat src = MatView(ours).clone();
  TPhotoLightParams params;
  params.Realism = 170;
  params.LightenDarkAreas = 80;
  params.DimmingLightAreas = 40;
  const double sigma = LightsBlurRadius(params.Realism);
  const int taps = 2 * GBlurHalfSize(sigma) + 1;
  const QSize reduced = LightsBlurSize(w, h);
  cv::Mat lift(1, 256, CV_8UC4);
  for (int v = 0; v < 256; ++v) {
    const auto up = uint8_t(std::min(255, v + (255 - v) / 3));
    lift.at<cv::Vec4b>(0, v) = cv::Vec4b(up, up, up, uint8_t(v));
  }
  cv::Mat grey, small, mask, weight, rest, bright, out;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { params.ApplyToBitmap(&ours); },
              [&] {
                cv::cvtColor(src, grey, cv::COLOR_BGRA2GRAY);
                cv::resize(grey, small, cv::Size(reduced.width(), reduced.height()), 0, 0, cv::INTER_AREA);
                cv::GaussianBlur(small, small, cv::Size(taps, taps), sigma, sigma, cv::BORDER_REPLICATE);
                cv::resize(small, mask, src.size(), 0, 0, cv::INTER_CUBIC);
                mask.convertTo(weight, CV_32F, 1 / 255.0);
                cv::subtract(cv::Scalar::all(1.0), weight, rest);
                cv::LUT(src, lift, bright);
                cv::blendLinear(src, bright, weight, rest, out);
              });
  }
  timer.Report(state);
  state.counters["taps"] = taps;
}
BENCHMARK(BM_ShadowsAndLights)->Args({827, 1063})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_LoadWithCalibration)->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
