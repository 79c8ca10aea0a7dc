// One search of the electronic copy ("Обновить" in format mode) for a
// 35 × 45 mm photo at 600 dpi (827 × 1063) and 1200 dpi (1654 × 2126), the
// file limit set so quality 70 wins, beside one tjCompress2 at quality 70 of
// the same final pixels. The search resizes once and encodes at most three
// times, so the ratio should stay at or under 4.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QImage>
#include <stdexcept>

#include "bench_support.h"
#include "foundation/bitmap32.h"
#include "imaging/image_encoder.h"
#include "imaging/image_utils.h"
#include "print/electron_search.h"

using namespace idsnap;

namespace {

// The finished photo at the working 600 dpi: the astronaut portrait cut to 35 × 45.
const Bitmap32& ElectronPhoto() {
  static const Bitmap32 photo = [] {
    QImage src(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"));
    if (src.isNull()) throw std::runtime_error("astronaut.png missing");
    Bitmap32 b(
        src.convertToFormat(QImage::Format_ARGB32).scaled(827, 1063, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    b.Resampler = ResamplerKind::Linear;
    return b;
  }();
  return photo;
}

void RunPair(benchmark::State& state, int dpiIndex) {
  const Bitmap32& photo = ElectronPhoto();
  print::ElectronRequest request;
  request.DpiIndex = dpiIndex;
  const int dpi = print::ElectronDpi(dpiIndex);
  Bitmap32 final;
  final.Resampler = photo.Resampler;
  const int w = int(std::nearbyint(35 * 0.0393700787 * dpi)), h = int(std::nearbyint(45 * 0.0393700787 * dpi));
  if (!ResizeBitmap32To(photo, final, w, h, true)) throw std::runtime_error("resize");
  const auto s70 = EncodeBitmap32(final, {EncodedFormat::Jpeg, 70, false, dpi}).Bytes.size();
  const auto s80 = EncodeBitmap32(final, {EncodedFormat::Jpeg, 80, false, dpi}).Bytes.size();
  request.Limits.FileMin = 1;
  request.Limits.FileMax = int((s70 + 1023) / 1024);
  if (qsizetype(request.Limits.FileMax) * 1024 >= s80) {
    state.SkipWithError("qualities 70 and 80 within one kilobyte");
    return;
  }
  print::LibraryElectronEncoder encoder;
  tjhandle tj = tjInitCompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const print::ElectronResult r = print::UpdSize(photo, request, encoder);
          if (!r.Ok || r.Setting != 70) state.SkipWithError("quality 70 did not win");
          benchmark::DoNotOptimize(r.Stream.data());
        },
        [&] {
          unsigned char* out = nullptr;
          unsigned long size = 0;
          if (tjCompress2(tj, reinterpret_cast<const unsigned char*>(final.Bits()), final.Width(),
                          int(final.Image().bytesPerLine()), final.Height(), TJPF_BGRA, &out, &size, TJSAMP_420, 70,
                          0) != 0)
            throw std::runtime_error(tjGetErrorStr2(tj));
          benchmark::DoNotOptimize(out[0]);
          tjFree(out);
        });
  }
  tjDestroy(tj);
  timer.Report(state);
}

void BM_ElectronUpdSize600(benchmark::State& state) { RunPair(state, 3); }
void BM_ElectronUpdSize1200(benchmark::State& state) { RunPair(state, 4); }

}  // namespace

BENCHMARK(BM_ElectronUpdSize600)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ElectronUpdSize1200)->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
