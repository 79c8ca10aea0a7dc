// Adding six 24-megapixel JPEGs (6000 × 4000) to the photo comparison: every
// frame loads its photo and the page is painted once. The reference decodes
// the same six files with TurboJPEG alone (read, header, fresh BGRA buffer,
// tjDecompress2), keeping all six as the comparison does. The two alternate;
// medians are reported. peak_ratio is the comparison's peak memory over the
// six decoded pictures (at most 1.5).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "editor/actions_select_photo.h"
#include "editor/ui/frame_photo.h"
#include "foundation/bitmap32.h"

using namespace idsnap;

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kPhotos = 6;

// The astronaut portrait scaled up with noise, so the coefficients look
// photographic; six copies under their own names.
const QStringList& JpegPaths() {
  static QTemporaryDir dir;
  static const QStringList paths = [] {
    QImage src(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"));
    if (src.isNull()) throw std::runtime_error("astronaut.png missing");
    QImage big = src.convertToFormat(QImage::Format_ARGB32)
                     .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QRandomGenerator rng(7);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(big.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        const int n = int(rng.bounded(17)) - 8;
        auto ch = [&](int shift) { return uint32_t(std::clamp(int((row[x] >> shift) & 0xFF) + n, 0, 255)) << shift; };
        row[x] = 0xFF000000u | ch(16) | ch(8) | ch(0);
      }
    }
    QStringList list;
    const QString first = dir.filePath(QStringLiteral("shot0.jpg"));
    bench::WriteJpeg(big, first);
    list << first;
    for (int i = 1; i < kPhotos; ++i) {
      const QString copy = dir.filePath(QStringLiteral("shot%1.jpg").arg(i));
      QFile::copy(first, copy);
      list << copy;
    }
    return list;
  }();
  return paths;
}

// The comparison page of the main window, without the rest of it.
class BenchHost : public ComparisonHost {
 public:
  explicit BenchHost(QWidget* page) : page_(page) {}
  bool ComparisonShown() const override { return true; }
  PhotoFramePtr CreateFrame(TActionsSelectPhotos& actions) override {
    return PhotoFramePtr(new TFramePhoto(&actions, page_));
  }
  QSize ComparisonPageSize() const override { return page_->size(); }
  int ComparisonTopHeight() const override { return 40; }
  void UpdateSelectPhotoMode() override {
    if (actions) actions->UpdateFrameSizes();
  }
  bool OpenFilePending() const override { return false; }
  void OpenFileLater(const QString&) override {}
  void LockWindowUpdates() override {}
  void UnlockWindowUpdates() override {}
  TActionsSelectPhotos* actions = nullptr;

 private:
  QWidget* page_;
};

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return 0;
}

// Peak resident memory starts again from the current one.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void FreeFrames(TActionsSelectPhotos& actions) {
  actions.ClearFrames();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  malloc_trim(0);
}

void BM_CompareSixPhotos(benchmark::State& state) {
  const QStringList& paths = JpegPaths();
  std::vector<std::string> paths8;
  for (const QString& p : paths) paths8.push_back(p.toLocal8Bit().toStdString());
  QWidget page;
  page.resize(1400, 900);
  page.show();
  BenchHost host(&page);
  TActionsSelectPhotos actions(&host);
  host.actions = &actions;
  tjhandle h = tjInitDecompress();
  bench::PairTimer timer;
  double peakRatio = 0;
  for (auto _ : state) {
    FreeFrames(actions);
    timer.Run(
        [&] {
          // The peak is taken over this pass alone (a few microseconds).
          const long before = StatusKb("VmRSS");
          ResetPeak();
          for (const QString& path : paths) actions.AddPhoto(path);
          if (actions.FrameCount() != kPhotos) state.SkipWithError("a photo was not added");
          page.repaint();
          for (int i = 0; i < actions.FrameCount(); ++i) {
            auto* frame = dynamic_cast<TFramePhoto*>(actions.Frame(i));
            benchmark::DoNotOptimize(frame->grab());
          }
          const double peak = double(StatusKb("VmHWM") - before) * 1024;
          peakRatio = std::max(peakRatio, peak / (double(kPhotos) * kWidth * kHeight * 4));
        },
        [&] {
          std::vector<std::unique_ptr<unsigned char[]>> pictures;
          for (const std::string& path : paths8) {
            const std::vector<unsigned char> data = bench::ReadAll(path);
            int w = 0, hh = 0, sub = 0, cs = 0;
            if (tjDecompressHeader3(h, data.data(), data.size(), &w, &hh, &sub, &cs) != 0)
              throw std::runtime_error("header");
            std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(w) * hh * 4]);
            if (tjDecompress2(h, data.data(), data.size(), out.get(), w, w * 4, hh, TJPF_BGRA, 0) != 0)
              throw std::runtime_error(tjGetErrorStr2(h));
            benchmark::DoNotOptimize(out[0]);
            pictures.push_back(std::move(out));
          }
        });
  }
  FreeFrames(actions);
  tjDestroy(h);
  timer.Report(state);
  state.counters["peak_ratio"] = peakRatio;
}

}  // namespace

BENCHMARK(BM_CompareSixPhotos)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
