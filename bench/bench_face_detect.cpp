// Face detection on a 24-megapixel portrait (the astronaut enlarged onto a
// 6000 × 4000 canvas) beside the bare work it consists of: an area resize to
// the 800-pixel reduction, then the face and eye cascade passes with the same
// parameters on cascades loaded beforehand.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

#include "bench_support.h"
#include "foundation/paths.h"
#include "imaging/image_utils.h"
#include "photo/face_detect.h"

using namespace idsnap;

namespace {

// The build's program folder (beside this benchmark's folder) when it holds
// the cascades, else the opencv-data folder they are copied from.
QString CascadeFolder() {
  const QDir exeDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
  const QString built = QDir::cleanPath(exeDir.filePath(QStringLiteral("../bin"))) + QLatin1Char('/');
  if (QFile::exists(built + kFaceCascadeFileName) && QFile::exists(built + kEyeCascadeFileName)) return built;
  return QStringLiteral("/usr/share/opencv4/haarcascades/");
}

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

}  // namespace

BENCHMARK_MAIN();
