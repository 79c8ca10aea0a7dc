// LiveViewPaint: one EOS live-view frame from its JPEG bytes to the painted
// view (decode, fit on black, zoom frame, bright histogram, nine focus
// frames), with and without a quarter turn, beside TurboJPEG decoding the
// same bytes plus a linear resize to the fitted size. The frame is a real
// photo scaled to the frame size, so the JPEG holds a camera's detail.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QBuffer>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "bench_support.h"
#include "remote/live_view_frame.h"
#include "remote/viewfinder_picture.h"

using namespace idsnap;

namespace {

constexpr int kViewWidth = 1280, kViewHeight = 853;

QByteArray FrameJpeg(int width, int height) {
  QImage photo(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"));
  if (photo.isNull()) throw std::runtime_error("no test photo");
  const QImage frame = photo.convertToFormat(QImage::Format_RGB32)
                           .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  frame.save(&buffer, "JPG", 90);
  return bytes;
}

remote::ViewfinderPositionType Metadata(int width, int height) {
  remote::ViewfinderPositionType m;
  m.Valid = true;
  m.CoordSystem = {width, height};
  m.ZoomPosition = {width * 2 / 5, height * 2 / 5};
  m.ZoomRect.Rect = {width / 5, height / 5};
  for (int l = 0; l < 256; ++l) m.Histogram[static_cast<size_t>(l * 4)] = static_cast<uint32_t>(l * (255 - l));
  return m;
}

remote::AFFocusInfoType NineFrames(int width, int height) {
  remote::AFFocusInfoType info;
  info.PictureSize = {width, height};
  info.NrOfFrames = 9;
  for (int i = 0; i < 9; ++i)
    info.Frames[static_cast<size_t>(i)] = {
        true, false, i % 2 == 0, width * (1 + i % 3) / 4, height * (1 + i / 3) / 4, width / 20, height / 20};
  return info;
}

void BM_LiveViewPaint(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 2 / 3;
  const int32_t rotateVal = static_cast<int32_t>(state.range(1));
  const QByteArray jpeg = FrameJpeg(width, height);
  const remote::ViewfinderPositionType metadata = Metadata(width, height);
  const remote::AFFocusInfoType focus = NineFrames(width, height);
  QImage lcd(kViewWidth, kViewHeight, QImage::Format_RGB32), histogram(256, 128, QImage::Format_RGB32);
  const QSize turned = remote::TurnedSize({width, height}, rotateVal);
  const remote::LiveViewFit fit = remote::FitLiveView(turned, lcd.size());
  tjhandle handle = tjInitDecompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          remote::LiveViewPaintRequest request;
          request.frame = remote::DecodeLiveViewFrame(jpeg);
          request.metadata = metadata;
          request.rotateVal = rotateVal;
          const remote::LiveViewPaintResult r = remote::PaintLiveView(lcd, histogram, request);
          remote::PaintFocusFrames(lcd, focus, request.frame.size(), rotateVal, r.fit);
          benchmark::DoNotOptimize(lcd.constBits());
        },
        [&] {
          const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
          std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(width) * height * 4]);
          // A failed decode would make the reference look cheaper than it is.
          if (tjDecompress2(handle, data, static_cast<unsigned long>(jpeg.size()), out.get(), width, width * 4, height,
                            TJPF_BGRX, TJFLAG_FASTDCT) != 0)
            throw std::runtime_error(tjGetErrorStr2(handle));
          const cv::Mat decoded(height, width, CV_8UC4, out.get());
          cv::Mat fitted;
          cv::resize(decoded, fitted, cv::Size(fit.rect_.Width(), fit.rect_.Height()), 0, 0, cv::INTER_LINEAR);
          benchmark::DoNotOptimize(fitted.data);
        });
  }
  tjDestroy(handle);
  timer.Report(state);
}
BENCHMARK(BM_LiveViewPaint)
    ->Args({960, 0})
    ->Args({960, 90})
    ->Args({1920, 0})
    ->Args({1920, 90})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
