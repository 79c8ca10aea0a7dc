// EOS live view through the camera facade on the simulated camera.
// LiveViewFrame: one frame tick (download from the camera, its metadata,
// the viewfinder event) plus DecodeLiveViewFrame, beside TurboJPEG alone
// decoding the same bytes into a fresh buffer. LiveViewStream: the facade at
// its default 50 ms for 3 s on the GUI thread's event loop: frames delivered
// and decoded per second, and the longest gap of the GUI thread.
// GphotoHandOver: a frame from the bytes the real-camera backend hands over
// (into the live-view stream, the facade's copy, the decode to the painted
// picture) beside TurboJPEG alone; the camera's own transfer is excluded.
// GphotoFrameHistogram: the backend's histogram of a camera's preview beside
// TurboJPEG alone decoding it at an eighth; and the time it takes on frames
// that claim a huge picture over a few hundred bytes (bar: 50 ms).
// GphotoIdleConnection: the real backend and libgphoto2 connected to the
// loopback EOS body for 3 s with nothing to do: the share of a core its
// thread takes and the event fetches a second (no reference: counters).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "foundation/paths.h"
#include "gap_meter.h"
#include "ptpip_camera.h"
#include "remote/live_view_frame.h"
#include "remote/sdk/eds_api.h"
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

// A small flat frame, really encoded, whose header then claims `side`
// pixels each way.
QByteArray ClaimingFrame(int side, bool progressive) {
  std::vector<unsigned char> rgb(64 * 64 * 3, 128);
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), 64, 0, 64, TJPF_RGB, &out, &size, TJSAMP_420, 85,
              progressive ? TJFLAG_PROGRESSIVE : 0);
  QByteArray jpeg(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  tjFree(out);
  tjDestroy(handle);
  const qsizetype sof = jpeg.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
  if (sof < 0) throw std::runtime_error("no frame header");
  for (int i : {5, 7}) {
    jpeg[sof + i] = static_cast<char>(side >> 8);
    jpeg[sof + i + 1] = static_cast<char>(side & 0xFF);
  }
  return jpeg;
}

void BM_GphotoFrameHistogram(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 2 / 3;
  const QByteArray frame = PreviewJpeg(width, height);
  const auto* data = reinterpret_cast<const unsigned char*>(frame.constData());
  tjhandle handle = tjInitDecompress();
  const int w = (width + 7) / 8, h = (height + 7) / 8;
  std::vector<unsigned char> rgb(size_t(w) * h * 3);
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { benchmark::DoNotOptimize(remote::gphoto::FrameHistogram(frame).data()); },
              [&] {
                tjDecompress2(handle, data, static_cast<unsigned long>(frame.size()), rgb.data(), w, 0, h, TJPF_RGB,
                              TJFLAG_FASTDCT);
                benchmark::DoNotOptimize(rgb.data());
              });
  }
  tjDestroy(handle);
  timer.Report(state);
  // Near the histogram's bound: a noisy 4:4:4 frame of 2 MB.
  {
    std::vector<unsigned char> rgb(1536 * 1024 * 3);
    uint32_t noise = 1;
    for (size_t i = 0; i < rgb.size(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      rgb[i] = static_cast<unsigned char>((i / 3) % 1536 / 6 + (noise >> 26));
    }
    tjhandle c = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(c, rgb.data(), 1536, 0, 1024, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
    const QByteArray noisy(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    tjFree(out);
    tjDestroy(c);
    const auto t0 = std::chrono::steady_clock::now();
    const bool counted = !remote::gphoto::FrameHistogram(noisy).empty();
    state.counters["noisy_1536_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["noisy_1536_counted"] = counted;
  }
  // Frames of a few hundred bytes claiming the decoder's largest side and twice it.
  for (const auto& [name, side, progressive] :
       {std::tuple{"progressive_16384_ms", 16384, true}, std::tuple{"progressive_8192_ms", 8192, true},
        std::tuple{"baseline_8192_ms", 8192, false}}) {
    const QByteArray claiming = ClaimingFrame(side, progressive);
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(remote::gphoto::FrameHistogram(claiming).data());
    state.counters[name] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
}
BENCHMARK(BM_GphotoFrameHistogram)->Arg(960)->Arg(1920)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time spent so far by the backend's thread, found by its name.
double BackendThreadCpuSeconds() {
  double total = 0;
  const QString tasks = QStringLiteral("/proc/self/task");
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "idsnap-gphoto") continue;
    QFile stat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));  // run time in ns first
    if (stat.open(QIODevice::ReadOnly)) total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
  }
  return total;
}

void BM_GphotoIdleConnection(benchmark::State& state) {
  using namespace remote::eds;
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));  // libgphoto2 keeps its settings there
  qunsetenv("REMOTE_SIM_SCENARIO");
  idsnap::test::PtpIpCamera body(idsnap::test::Personality::kEos);
  if (!body.Start()) throw std::runtime_error("the loopback camera did not start");
  qputenv("IDSNAP_GPHOTO_PTPIP", body.Address().toUtf8());
  PathsOverride paths(QStringLiteral(REMOTE_SIM_PROGRAM_DIR), home.filePath("appdata"), home.filePath("config"),
                      home.filePath("tmp"));
  remote::sdk::ResetLoadersForTests();
  remote::LoadEDSDK();
  REMOTE_EDS(EdsInitializeSDK)();
  EdsCameraListRef list = nullptr;
  EdsCameraRef camera = nullptr;
  EdsUInt32 count = 0;
  if (REMOTE_EDS(EdsGetCameraList)(&list) || REMOTE_EDS(EdsGetChildCount)(list, &count) || count == 0)
    throw std::runtime_error("no camera listed");
  REMOTE_EDS(EdsGetChildAtIndex)(list, static_cast<EdsInt32>(count - 1), &camera);
  REMOTE_EDS(EdsRelease)(list);
  if (REMOTE_EDS(EdsOpenSession)(camera)) throw std::runtime_error("no session");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the connection settles
  double share = 0, fetches = 0;
  for (auto _ : state) {
    const size_t from = body.Requests().size();
    const double cpu = BackendThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share = (BackendThreadCpuSeconds() - cpu) / seconds * 100;
    const auto requests = body.Requests();
    size_t fetched = 0;
    for (size_t i = from; i < requests.size(); ++i) fetched += requests[i].code == idsnap::test::ptp::kEosGetEvent;
    fetches = static_cast<double>(fetched) / seconds;
  }
  REMOTE_EDS(EdsCloseSession)(camera);
  REMOTE_EDS(EdsRelease)(camera);
  REMOTE_EDS(EdsTerminateSDK)();
  remote::sdk::ResetLoadersForTests();
  body.Stop();
  qunsetenv("IDSNAP_GPHOTO_PTPIP");
  qputenv("HOME", oldHome);
  state.counters["cpu_pct"] = share;
  state.counters["fetches_per_s"] = fetches;
}
BENCHMARK(BM_GphotoIdleConnection)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
