// The format page's preview: the main window's UpdateIdsnapPreview with the
// top margin's field focused (the highlight band), sample 001 cut to the
// default 35 × 45 mm at the preview's 180 dpi, beside the bare work on the
// same sample in the same run: QImageReader decoding it and cv::resize with
// area sampling of the crop rectangle to 248 × 319.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImageReader>
#include <QTemporaryDir>
#include <memory>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "editor/ui/main_form.h"
#include "foundation/application_settings.h"
#include "foundation/paths.h"
#include "foundation/screen_info.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/spin_edits.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"

using namespace idsnap;

namespace {

class FullHdScreen : public ScreenInfo {
 public:
  QSize ScreenSize() override { return QSize(1920, 1080); }
  int Dpi() override { return 96; }
};

// The built program folder (its samples and catalogue) lies beside the benchmarks.
QString ProgramFolder() {
  const QDir exeDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
  return QDir::cleanPath(exeDir.filePath(QStringLiteral("../bin"))) + QLatin1Char('/');
}

void BM_FormatPreview(benchmark::State& state) {
  const QString program = ProgramFolder();
  const QString sample = program + QStringLiteral("Res/Samples/001.jpg");
  if (!QFileInfo(sample).isFile()) {
    state.SkipWithError("the built program folder has no samples");
    return;
  }
  QTemporaryDir dir;
  PathsOverride paths(program, dir.filePath(QStringLiteral("appdata")), dir.filePath(QStringLiteral("config")),
                      dir.filePath(QStringLiteral("tmp")));
  FullHdScreen screen;
  ScreenInfo* previousScreen = ScreenInfo::Install(&screen);
  InitApplicationSettings();
  {
    TMainForm form;
    form.resize(1366, 820);
    form.show();
    *form.Context().Format = TFormatInfo();  // 35 × 45 mm, two points
    form.Context().Format->Name = QStringLiteral("35 x 45");
    auto* top = form.findChild<TsVnDecimalSpinEdit*>(QStringLiteral("EditBorderTop"));
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(top, &focus);
    form.UpdateFormat();
    const Bitmap32& shown = form.ImageFormat()->Bitmap();
    if (shown.Width() != 248 || shown.Height() != 319 || form.FocusedSizeField() != top) {
      state.SkipWithError("the preview is not the 248 x 319 picture with the band");
    } else {
      // The crop rectangle in the sample's pixels, clipped to the sample.
      const Rect r = form.Context().IdsnapPreview->Croper().GetIdsnapRect();
      const cv::Rect crop = cv::Rect(r.Left, r.Top, r.Width(), r.Height()) & cv::Rect(0, 0, 700, 800);
      bench::PairTimer timer;
      for (auto _ : state) {
        timer.Run([&] { form.UpdateIdsnapPreview(); },
                  [&] {
                    QImageReader reader(sample);
                    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
                    const cv::Mat whole(image.height(), image.width(), CV_8UC4, image.bits(),
                                        size_t(image.bytesPerLine()));
                    cv::Mat out;
                    cv::resize(whole(crop), out, cv::Size(248, 319), 0, 0, cv::INTER_AREA);
                    benchmark::DoNotOptimize(out.data);
                  });
      }
      timer.Report(state);
    }
  }
  ScreenInfo::Install(previousScreen);
}
BENCHMARK(BM_FormatPreview)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
