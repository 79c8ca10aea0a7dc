// Face detection on a 24-megapixel portrait (the astronaut enlarged onto a
// 6000 × 4000 canvas). The cascades beside the bare work they consist of: an
// area resize to the 800-pixel reduction, then the face and eye cascade
// passes with the same parameters on cascades loaded beforehand. The face
// library (libface.so of the build's program folder) beside the cascades, on
// the same photo.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "bench_support.h"
#include "face_bench_folders.h"
#include "foundation/paths.h"
#include "imaging/image_utils.h"
#include "photo/face_detect.h"

using namespace idsnap;

namespace {

using bench::BuiltProgramFolder;
using bench::CascadeFolder;

const Bitmap32& Portrait() {
  static const Bitmap32 portrait = [] {
    const Bitmap32 astronaut(QImage(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png")));
    Bitmap32 b(6000, 4000);
    if (astronaut.Empty()) return b;
    const double scale = 7;
    const cv::Mat m = (cv::Mat_<double>(2, 3) << scale, 0, 3000 - 256 * scale, 0, scale, 2000 - 256 * scale);
    cv::Mat out = MatView(b);
    cv::warpAffine(MatView(astronaut), out, m, out.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return b;
  }();
  return portrait;
}

void BM_DetectFace(benchmark::State& state) {
  const QString folder = CascadeFolder();
  PathsOverride paths(folder, QString(), QString(), QString());
  ReleaseFaceLibrary();
  const Bitmap32& src = Portrait();
  TCropInfo marks;
  if (!DetectFace(src, marks)) {  // also loads our cascades once
    state.SkipWithError("no face found");
    return;
  }
  cv::CascadeClassifier faceCascade(QFile::encodeName(folder + kFaceCascadeFileName).toStdString());
  cv::CascadeClassifier eyeCascade(QFile::encodeName(folder + kEyeCascadeFileName).toStdString());
  const cv::Mat srcMat = MatView(src);
  const cv::Size reducedSize(800, 533);

  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const bool found = DetectFace(src, marks);
          benchmark::DoNotOptimize(found);
        },
        [&] {
          cv::Mat reduced;
          cv::resize(srcMat, reduced, reducedSize, 0, 0, cv::INTER_AREA);
          std::vector<cv::Rect> faces, eyes;
          faceCascade.detectMultiScale(reduced, faces, 1.1, 3, 0, cv::Size(40, 40));
          if (!faces.empty()) {
            const cv::Rect face = *std::max_element(
                faces.begin(), faces.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
            eyeCascade.detectMultiScale(reduced(face), eyes, 1.15, 3, 0, cv::Size(25, 15));
          }
          benchmark::DoNotOptimize(eyes.data());
        });
  }
  timer.Report(state);
}
BENCHMARK(BM_DetectFace)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The face library's GetHead beside the cascades' detection through the
// editor; with the argument 1 the library's side also makes the editor's copy
// into the 24-bit buffer first (a fresh buffer, as the editor makes it), so
// the ratio is what the user waits for.
void BM_FaceLibraryVsCascades(benchmark::State& state) {
  const bool withCopy = state.range(0) != 0;
  QLibrary library(BuiltProgramFolder() + QLatin1String(kFaceLibraryFileName));
  const auto getHead = reinterpret_cast<GetHeadProc>(library.load() ? library.resolve("GetHead") : nullptr);
  if (!getHead) {
    state.SkipWithError("no face library in the build's program folder (built without its model)");
    return;
  }
  PathsOverride paths(CascadeFolder(), QString(), QString(), QString());
  ReleaseFaceLibrary();
  const Bitmap32& src = Portrait();
  const int w = src.Width(), h = src.Height();
  int32_t v[8];
  const Bgr24Pixels copied(src);
  auto libraryDetect = [&] {
    if (!withCopy)
      return getHead(copied.Data(), w, h, 0.2, "", "", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    const Bgr24Pixels pixels(src);
    return getHead(pixels.Data(), w, h, 0.2, "", "", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  };
  TCropInfo marks;
  if (libraryDetect() < 0 || !DetectFace(src, marks)) {  // also loads the model and the cascades once
    state.SkipWithError("no face found");
    return;
  }
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run([&] { benchmark::DoNotOptimize(libraryDetect()); },
              [&] { benchmark::DoNotOptimize(DetectFace(src, marks)); });
  }
  timer.Report(state);
}
BENCHMARK(BM_FaceLibraryVsCascades)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
