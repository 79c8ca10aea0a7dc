// Opening a 24-megapixel JPEG portrait (6000 × 4000) through OpenFile with
// face detection on: the load, the screen preview (1920 × 1080 screen) and
// the detection, beside the sum of their bare parts on the same file in the
// same run: tjDecompress2 of the whole picture, cv::resize with area
// sampling to the preview size, and the detection's own work (its 800-pixel
// reduction and grey conversion, then its two detectMultiScale calls on
// cascades loaded beforehand). Then opening with detection by the cascades
// (as before the face library) and by the face library, each beside the JPEG
// decode alone, and the editor's copy of the photo into the face library's
// 24-bit buffer beside the same decode.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "bench_support.h"
#include "editor/open_file.h"
#include "face_bench_folders.h"
#include "foundation/application_settings.h"
#include "foundation/paths.h"
#include "foundation/picture_memory.h"
#include "foundation/screen_info.h"
#include "imaging/image_utils.h"
#include "journal/log_manager.h"
#include "photo/face_detect.h"
#include "photo/idsnap_project.h"

using namespace idsnap;

namespace {

class FullHdScreen : public ScreenInfo {
 public:
  QSize ScreenSize() override { return QSize(1920, 1080); }
  int Dpi() override { return 96; }
};

// The main window as far as opening needs it, doing nothing itself.
class QuietMarkup : public MarkupStarter {
 public:
  void StartCrop() override {}
  void StopCrop() override {}
  void SetFoundCrop(const TCropInfo& marks) override { found = marks; }
  TCropInfo found;
};

class BenchHost : public OpenFileHost {
 public:
  explicit BenchHost(const QString& logFolder) : journal(logFolder) {}
  TIdsnapProject& IdsnapProject() override { return project; }
  TLogManager* LogManager() override { return &journal; }
  void AddRecentPhoto(const QString&) override {}
  MarkupStarter* Markup() override { return &markup; }
  bool ModifiedProject() const override { return false; }
  void SetModifiedProject(bool) override {}
  int PageIndex() const override { return 0; }
  void ShowPage(int) override {}
  void PageControlMainChange() override {}
  bool CroppedViewEmpty() const override { return true; }
  SaveImageResult SaveProjectImage() override { return SaveImageResult::Nothing; }
  void ResetWorkflow() override {}
  void ShowLoadedPhoto() override {}
  void SetRotateSilently(double) override {}
  void ShowFaceNotice(const QString& text) override { notice = !text.isEmpty(); }
  void ClickOpenFile2() override {}
  void ShowOpenDialog() override {}
  PhotoComparison* Comparison() override { return nullptr; }
  void RestartCloseFramesTimer() override {}
  void LockWindowUpdates() override {}
  void UnlockWindowUpdates() override {}

  TIdsnapProject project;
  TLogManager journal;
  QuietMarkup markup;
  bool notice = false;
};

using bench::BuiltProgramFolder;
using bench::CascadeFolder;

// Reads and decodes the JPEG, as the reference of the benchmarks below.
cv::Mat DecodeJpeg(tjhandle tj, const QString& path) {
  const std::vector<unsigned char> data = bench::ReadAll(QFile::encodeName(path).toStdString());
  int w = 0, h = 0, sub = 0, cs = 0;
  tjDecompressHeader3(tj, data.data(), static_cast<unsigned long>(data.size()), &w, &h, &sub, &cs);
  cv::Mat full(h, w, CV_8UC4);
  tjDecompress2(tj, data.data(), static_cast<unsigned long>(data.size()), full.data, w, int(full.step), h, TJPF_BGRA,
                0);
  return full;
}

// The same decode into the program's own picture memory, as the editor's
// loader decodes.
QImage DecodeJpegToPictureMemory(tjhandle tj, const QString& path) {
  const std::vector<unsigned char> data = bench::ReadAll(QFile::encodeName(path).toStdString());
  int w = 0, h = 0, sub = 0, cs = 0;
  tjDecompressHeader3(tj, data.data(), static_cast<unsigned long>(data.size()), &w, &h, &sub, &cs);
  QImage full = UninitialisedImage(w, h, QImage::Format_ARGB32);
  tjDecompress2(tj, data.data(), static_cast<unsigned long>(data.size()), full.bits(), w, int(full.bytesPerLine()), h,
                TJPF_BGRA, 0);
  return full;
}

// The astronaut enlarged onto the canvas, with a little noise so the JPEG
// codes like a photograph.
QString WritePortrait(const QString& folder) {
  const QImage astronaut =
      QImage(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png")).convertToFormat(QImage::Format_ARGB32);
  QImage big(6000, 4000, QImage::Format_ARGB32);
  const double scale = 7;
  const cv::Mat m = (cv::Mat_<double>(2, 3) << scale, 0, 3000 - 256 * scale, 0, scale, 2000 - 256 * scale);
  const cv::Mat src(astronaut.height(), astronaut.width(), CV_8UC4, const_cast<uchar*>(astronaut.constBits()),
                    size_t(astronaut.bytesPerLine()));
  cv::Mat dst(big.height(), big.width(), CV_8UC4, big.bits(), size_t(big.bytesPerLine()));
  cv::warpAffine(src, dst, m, dst.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  QRandomGenerator rng(7);
  for (int y = 0; y < big.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(big.scanLine(y));
    for (int x = 0; x < big.width(); ++x) {
      const int n = int(rng.bounded(7)) - 3;
      const auto ch = [n](uint32_t v) { return uint32_t(std::clamp(int(v) + n, 0, 255)); };
      const uint32_t c = row[x];
      row[x] = 0xFF000000u | (ch((c >> 16) & 0xFF) << 16) | (ch((c >> 8) & 0xFF) << 8) | ch(c & 0xFF);
    }
  }
  const QString path = folder + QStringLiteral("/portrait.jpg");
  bench::WriteJpeg(big, path, 90);
  return path;
}

// The editor set to open with detection from program (a 1920 × 1080 screen,
// fresh data folders) and the portrait opened once: that also loads the
// cascades, or binds the face library and loads its model.
class OpenScene {
 public:
  explicit OpenScene(const QString& program)
      : paths_(program, dir_.filePath(QStringLiteral("appdata")), dir_.filePath(QStringLiteral("config")),
               dir_.filePath(QStringLiteral("tmp"))),
        previousScreen_(ScreenInfo::Install(&screen_)),
        path(WritePortrait(dir_.path())),
        host((QDir().mkpath(dir_.filePath(QStringLiteral("Log"))), dir_.filePath(QStringLiteral("Log")) + '/')) {
    // As the editor does at start: the library of the program folder, if any.
    BindFaceLibrary();
    ApplicationSettings().FaceDetect = true;
    ApplicationSettings().StartCropAfterOpen = false;
    // As the editor gives them to its project.
    host.project.SetCalibrationParams(ApplicationSettings().CalibrationParams);
    host.project.SetAutoRotatePhoto(ApplicationSettings().AutoRotatePhoto);
    opened = OpenFile(host, path) == OpenFileResult::Loaded && !host.notice;
  }
  ~OpenScene() {
    ReleaseFaceLibrary();
    ScreenInfo::Install(previousScreen_);
  }

 private:
  QTemporaryDir dir_;
  PathsOverride paths_;
  FullHdScreen screen_;
  ScreenInfo* previousScreen_;

 public:
  const QString path;
  BenchHost host;
  bool opened = false;
};

void BM_OpenFileWithDetection(benchmark::State& state) {
  const QString cascades = CascadeFolder();
  OpenScene scene(cascades);
  const QString& path = scene.path;
  BenchHost& host = scene.host;
  if (!scene.opened) {
    state.SkipWithError("the portrait did not open with a face");
    return;
  }
  const cv::Size previewSize(host.project.PreviewSrcBitmap().Width(), host.project.PreviewSrcBitmap().Height());

  cv::CascadeClassifier faceCascade(QFile::encodeName(cascades + kFaceCascadeFileName).toStdString());
  cv::CascadeClassifier eyeCascade(QFile::encodeName(cascades + kEyeCascadeFileName).toStdString());
  tjhandle tj = tjInitDecompress();

  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const OpenFileResult result = OpenFile(host, path);
          benchmark::DoNotOptimize(result);
        },
        [&] {
          const std::vector<unsigned char> data = bench::ReadAll(QFile::encodeName(path).toStdString());
          int w = 0, h = 0, sub = 0, cs = 0;
          tjDecompressHeader3(tj, data.data(), static_cast<unsigned long>(data.size()), &w, &h, &sub, &cs);
          cv::Mat full(h, w, CV_8UC4);
          tjDecompress2(tj, data.data(), static_cast<unsigned long>(data.size()), full.data, w, int(full.step), h,
                        TJPF_BGRA, 0);
          cv::Mat preview;
          cv::resize(full, preview, previewSize, 0, 0, cv::INTER_AREA);
          cv::Mat reduced, grey;
          cv::resize(full, reduced, cv::Size(800, 533), 0, 0, cv::INTER_AREA);
          cv::cvtColor(reduced, grey, cv::COLOR_BGRA2GRAY);
          std::vector<cv::Rect> faces, eyes;
          faceCascade.detectMultiScale(grey, faces, 1.1, 3, 0, cv::Size(40, 40));
          if (!faces.empty()) {
            const cv::Rect face = *std::max_element(
                faces.begin(), faces.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
            eyeCascade.detectMultiScale(grey(face), eyes, 1.15, 3, 0, cv::Size(25, 15));
          }
          benchmark::DoNotOptimize(eyes.data());
          benchmark::DoNotOptimize(preview.data);
        });
  }
  timer.Report(state);
  tjDestroy(tj);
}
BENCHMARK(BM_OpenFileWithDetection)->Unit(benchmark::kMillisecond)->Iterations(12);

// Opening with detection beside the JPEG decode alone: by the cascades
// (first argument 0) and by the face library of the build's program folder
// (1); the decode writes into ordinary memory (second argument 0) or into
// the picture memory the editor decodes into (1), so the second ratio is
// the open road's own work over the decode.
void BM_OpenAndDetectVsDecode(benchmark::State& state) {
  const bool library = state.range(0) != 0;
  const QString program = library ? BuiltProgramFolder() : CascadeFolder();
  if (library && !QFile::exists(program + kFaceLibraryFileName)) {
    state.SkipWithError("no face library in the build's program folder (built without its model)");
    return;
  }
  OpenScene scene(program);
  if (!scene.opened || FaceLibraryBound() != library) {
    state.SkipWithError("the portrait did not open with a face by the engine measured");
    return;
  }
  tjhandle tj = tjInitDecompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { benchmark::DoNotOptimize(OpenFile(scene.host, scene.path)); },
              [&] {
                if (state.range(1) == 0)
                  benchmark::DoNotOptimize(DecodeJpeg(tj, scene.path).data);
                else
                  benchmark::DoNotOptimize(DecodeJpegToPictureMemory(tj, scene.path).constBits());
              });
  }
  timer.Report(state);
  tjDestroy(tj);
}
BENCHMARK(BM_OpenAndDetectVsDecode)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(12);

// The editor's copy of the opened photo into the face library's buffer (a
// buffer of 24-bit rows, filled by a colour conversion) beside
// the JPEG decode of the same photo.
void BM_CopyFor24BitBufferVsDecode(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = WritePortrait(dir.path());
  tjhandle tj = tjInitDecompress();
  Bitmap32 photo(QImage(path).convertToFormat(QImage::Format_ARGB32));
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const Bgr24Pixels pixels(photo);
          benchmark::DoNotOptimize(pixels.Data());
        },
        [&] { benchmark::DoNotOptimize(DecodeJpeg(tj, path).data); });
  }
  timer.Report(state);
  tjDestroy(tj);
}
BENCHMARK(BM_CopyFor24BitBufferVsDecode)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
