// EOS live view through the camera facade on the simulated camera.
// LiveViewFrame: one frame tick (download from the camera, its metadata,
// the viewfinder event) plus DecodeLiveViewFrame, beside TurboJPEG alone
// decoding the same bytes into a fresh buffer. LiveViewStream: the facade at
// its default 50 ms for 3 s on the GUI thread's event loop: frames delivered
// and decoded per second, and the longest gap of the GUI thread.
// GphotoHandOver: a frame from the bytes the real-camera backend hands over
// (into the live-view stream, the facade's copy, the decode to the painted
// picture) beside TurboJPEG alone; the camera's own transfer is excluded.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_support.h"
#include "foundation/paths.h"
#include "gap_meter.h"
#include "remote/live_view_frame.h"
#include "remote/sdk/gphoto2/frame_hand_over.h"
#include "remote/sdk/sdk_loader.h"
#include "remote/shutterlink.h"

using namespace idsnap;

namespace {

// The facade connected to a simulated EOS camera with live view running.
class LiveView {
 public:
  LiveView(int width, int height, int frameIntervalMs, int refreshMs) {
    qputenv("REMOTE_SIM_SCENARIO", QByteArray(""));  // the simulated backends
    paths_ = std::make_unique<PathsOverride>(QStringLiteral(REMOTE_SIM_PROGRAM_DIR), dir_.filePath("appdata"),
                                             dir_.filePath("config"), dir_.filePath("tmp"));
    remote::sdk::ResetLoadersForTests();
    remote::LoadEDSDK();
    control_.setFileName(remote::sdk::BackendPath(remote::sdk::SdkKind::EDS));
    auto reset = reinterpret_cast<uint32_t (*)(const char*)>(control_.resolve("SimControlReset"));
    if (!reset) throw std::runtime_error("no simulated camera");
    const QByteArray scenario =
        QStringLiteral(R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 5D Mark II", "subtype": 1,
            "frameSize": [%1, %2], "frameIntervalMs": %3}]})")
            .arg(width)
            .arg(height)
            .arg(frameIntervalMs)
            .toUtf8();
    if (reset(scenario.constData()) != 0) throw std::runtime_error("scenario refused");
    remote::TShutterlink::ResetForTests();
    link_ = std::make_unique<remote::TShutterlink>();
    link_->SetEOSViewfinderRefreshInterval(refreshMs);
    link_->OnViewfinderEvent = [this](const QByteArray& jpeg, const remote::ViewfinderPositionType&) {
      last_ = jpeg;
      const QImage image = remote::DecodeLiveViewFrame(jpeg);
      if (!image.isNull()) ++decoded_;
    };
    link_->OpenCameraEnumeration();
    link_->Connect(remote::CamModType::CamModEOS, 0);
    link_->RemoteStart(remote::ReleaseModeType::ReleaseModeOnlyToPC, {}, false, QString());
    link_->RemoteStartViewfinder(false);
  }
  ~LiveView() {
    link_->RemoteStopViewfinder();
    link_->Disconnect();
    link_->CloseCameraEnumeration();
    link_.reset();
    remote::TShutterlink::ResetForTests();
    remote::sdk::ResetLoadersForTests();
  }
  remote::TShutterlink& link() { return *link_; }
  const QByteArray& last() const { return last_; }
  int decoded() const { return decoded_; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<PathsOverride> paths_;
  QLibrary control_;
  std::unique_ptr<remote::TShutterlink> link_;
  QByteArray last_;
  int decoded_ = 0;
};

// The reference: TurboJPEG alone decoding the frame into a fresh buffer.
void DecodeAlone(tjhandle handle, const QByteArray& frame) {
  const auto* data = reinterpret_cast<const unsigned char*>(frame.constData());
  int w = 0, h = 0, sub = 0, cs = 0;
  tjDecompressHeader3(handle, data, static_cast<unsigned long>(frame.size()), &w, &h, &sub, &cs);
  std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(w) * h * 4]);
  tjDecompress2(handle, data, static_cast<unsigned long>(frame.size()), out.get(), w, w * 4, h, TJPF_BGRX,
                TJFLAG_FASTDCT);
  benchmark::DoNotOptimize(out.get());
}

void BM_LiveViewFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 2 / 3;
  LiveView view(width, height, 0, 50);
  view.link().TimerEOSViewfinderTimer();
  const QByteArray frame = view.last();
  if (frame.isEmpty()) throw std::runtime_error("no frame");
  tjhandle handle = tjInitDecompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { view.link().TimerEOSViewfinderTimer(); }, [&] { DecodeAlone(handle, frame); });
  }
  tjDestroy(handle);
  timer.Report(state);
}
BENCHMARK(BM_LiveViewFrame)->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveViewStream(benchmark::State& state) {
  double fps = 0;
  qint64 longestGap = 0;
  for (auto _ : state) {
    LiveView view(960, 640, 33, 50);
    test::GapMeter gaps(2);
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    gaps.Start();
    const int before = view.decoded();
    loop.exec();
    gaps.Stop();
    fps = (view.decoded() - before) * 1000.0 / static_cast<double>(clock.elapsed());
    longestGap = std::max(longestGap, gaps.LongestMs());
  }
  state.counters["fps"] = fps;
  state.counters["gap_ms"] = static_cast<double>(longestGap);
}
BENCHMARK(BM_LiveViewStream)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A camera-like frame: a gradient with fine detail, as a preview JPEG.
QByteArray PreviewJpeg(int width, int height) {
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(x * 255 / width);
      p[1] = static_cast<unsigned char>(y * 255 / height);
      p[2] = static_cast<unsigned char>(((x * 7) ^ (y * 13)) & 0xFF);
    }
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_422, 80, 0);
  QByteArray jpeg(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

void BM_GphotoHandOver(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 2 / 3;
  const QByteArray frame = PreviewJpeg(width, height);
  tjhandle handle = tjInitDecompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          // The backend's hand-over into the facade's memory stream, the
          // facade's copy of the stream, and the decode it paints.
          QByteArray memory;
          qint64 position = 0;
          remote::gphoto::HandOverFrame(frame, &memory, &position);
          const QByteArray copied(memory.constData(), memory.size());
          const QImage picture = remote::DecodeLiveViewFrame(copied);
          benchmark::DoNotOptimize(picture.constBits());
        },
        [&] { DecodeAlone(handle, frame); });
  }
  tjDestroy(handle);
  timer.Report(state);
}
BENCHMARK(BM_GphotoHandOver)->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
