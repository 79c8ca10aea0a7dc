// Loading a 24-megapixel JPEG (6000 × 4000, quality 90) at natural size and
// for a 1600 × 1067 preview, beside TurboJPEG alone doing the same work in
// the same loop: read the file, read the header, allocate a fresh BGRA
// buffer, decompress (at the same scale for the preview). The two alternate
// so both see the same machine load; medians are reported.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foundation/bitmap32.h"
#include "imaging/picture_files.h"

using namespace idsnap;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// The astronaut portrait scaled up with noise, so the coefficients look
// photographic rather than flat.
const QString& JpegPath() {
  static QTemporaryDir dir;
  static const QString path = [] {
    QImage src(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"));
    if (src.isNull()) throw std::runtime_error("astronaut.png missing");
    QImage big = src.convertToFormat(QImage::Format_ARGB32)
                     .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QRandomGenerator rng(42);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(big.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        const int n = int(rng.bounded(17)) - 8;
        auto ch = [&](int shift) { return uint32_t(std::clamp(int((row[x] >> shift) & 0xFF) + n, 0, 255)) << shift; };
        row[x] = 0xFF000000u | ch(16) | ch(8) | ch(0);
      }
    }
    const QString p = dir.filePath(QStringLiteral("photo24mp.jpg"));
    bench::WriteJpeg(big, p);
    return p;
  }();
  return path;
}

// The reference: TurboJPEG on its own at a given scale (1/1 for natural).
size_t ReferenceDecode(tjhandle h, const std::string& path, tjscalingfactor scale) {
  const std::vector<unsigned char> data = bench::ReadAll(path);
  int w = 0, hh = 0, sub = 0, cs = 0;
  if (tjDecompressHeader3(h, data.data(), data.size(), &w, &hh, &sub, &cs) != 0) throw std::runtime_error("header");
  const int sw = TJSCALED(w, scale), sh = TJSCALED(hh, scale);
  std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(sw) * sh * 4]);
  if (tjDecompress2(h, data.data(), data.size(), out.get(), sw, sw * 4, sh, TJPF_BGRA, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(h));
  benchmark::DoNotOptimize(out[0]);
  return size_t(sw) * sh;
}

void RunPair(benchmark::State& state, int targetW, int targetH, tjscalingfactor refScale) {
  const QString path = JpegPath();
  const std::string path8 = path.toLocal8Bit().toStdString();
  tjhandle h = tjInitDecompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          // The bitmap goes with the result, as the reference frees its buffer.
          const PictureLoadResult loaded = LoadPictureToBitmap32({.source = path, .width = targetW, .height = targetH});
          if (!loaded.Ok()) state.SkipWithError(loaded.error.toStdString().c_str());
        },
        [&] { ReferenceDecode(h, path8, refScale); });
  }
  tjDestroy(h);
  timer.Report(state);
}

void BM_JpegLoadNatural(benchmark::State& state) { RunPair(state, -1, -1, tjscalingfactor{1, 1}); }

// 6000 × 4000 for 1600 × 1067: 3/8 (2250 × 1500) is the smallest scale
// covering it, 1/4 (1500 × 1000) is too small.
void BM_JpegLoadPreview(benchmark::State& state) { RunPair(state, 1600, 1067, tjscalingfactor{3, 8}); }

}  // namespace

BENCHMARK(BM_JpegLoadNatural)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_JpegLoadPreview)->Unit(benchmark::kMillisecond)->Iterations(25);

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
