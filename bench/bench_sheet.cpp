// The print sheet rendered at its resolution: A4 portrait at 600 dpi (and 300),
// twelve document photos of 35 × 45 mm (827 × 1063 at 600 dpi) cut from the
// astronaut photo, laid out by the flow, classic cut marks. Beside it the
// same pixels drawn by Qt alone: a white fill and QPainter::drawImage of the
// twelve RGB32 photos at the same rectangles.
//   Repeat: DrawPage into the renderer's kept buffer, against a kept QImage.
//   First:  a new renderer each time, against a new QImage.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "foundation/application_settings.h"
#include "foundation/paths.h"
#include "photo/idsnap_project.h"
#include "print/idsnap_image.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"
#include "sample_sheet.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

constexpr int kPhotos = 12;

// The settings and data roots of the run: a scratch folder, never the home.
void UseScratchRoots() {
  static QTemporaryDir dir;
  static PathsOverride paths(QString(), dir.filePath(QStringLiteral("appdata")), dir.filePath(QStringLiteral("config")),
                             dir.filePath(QStringLiteral("tmp")));
}

// The sample cut at the resolution.
std::unique_ptr<TIdsnapProject> Project(int dpi) {
  auto p = std::make_unique<TIdsnapProject>();
  TFormatInfo format;
  if (!sample::CutSample(*p, format, dpi)) throw std::runtime_error("the cut failed");
  return p;
}

struct Sheet {
  std::unique_ptr<TIdsnapProject> project;
  TPrintManager manager;
  SheetView view;
  std::vector<QRect> rects;  // where the photos land on the sheet
  QImage photo;              // the photo as RGB32, for the reference
  QSize size;

  explicit Sheet(int dpi) : project((UseScratchRoots(), Project(dpi))) {
    ApplicationSettings().GlobalDPI = dpi;
    ApplicationSettings().PhotoBorder = false;
    ApplicationSettings().SpaceMarkers = false;
    manager.PageSettings().DPI = dpi;
    manager.PageSettings().MarkerType = mtClassic;
    for (int i = 0; i < kPhotos; ++i) {
      auto image = std::make_unique<TIdsnapImage>();
      image->SetIdsnap(project.get());
      manager.AddImage(std::move(image));
    }
    manager.GeneratePages(-1);
    manager.UpdPage(0, &view, false);
    const TPoint s = manager.PageSettings().GetSizeInPx();
    size = QSize(s.X, s.Y);
    for (int i = 0; i < manager.GetPage(0)->GetCount(); ++i) {
      const TPrintImage* image = manager.GetPage(0)->Get(i);
      rects.emplace_back(image->Position().X, image->Position().Y, image->GetSize().X, image->GetSize().Y);
    }
    photo = project->FinalBitmapLink()->Image().convertToFormat(QImage::Format_RGB32);
  }

  void Reference(QImage& target) const {
    target.fill(0xFFFFFFFFu);
    QPainter painter(&target);
    for (const QRect& r : rects) painter.drawImage(r, photo);
  }
};

void Check(benchmark::State& state, const Sheet& sheet, bool ok) {
  if (!ok) state.SkipWithError("DrawPage failed");
  if (int(sheet.rects.size()) != kPhotos) state.SkipWithError("not every photo on the page");
}

void BM_DrawPageRepeat(benchmark::State& state) {
  const int dpi = int(state.range(0));
  Sheet sheet(dpi);
  SheetRenderer renderer;
  QImage reference(sheet.size, QImage::Format_RGB32);
  Check(state, sheet, sheet.manager.DrawPage(0, &sheet.view, &renderer, false));
  sheet.Reference(reference);
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          sheet.manager.DrawPage(0, &sheet.view, &renderer, false);
          benchmark::DoNotOptimize(renderer.Image().constBits());
        },
        [&] {
          sheet.Reference(reference);
          benchmark::DoNotOptimize(reference.constBits());
        });
  }
  timer.Report(state);
  state.counters["photo_w"] = sheet.photo.width();
}
BENCHMARK(BM_DrawPageRepeat)->Arg(600)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DrawPageFirst(benchmark::State& state) {
  const int dpi = int(state.range(0));
  Sheet sheet(dpi);
  {
    SheetRenderer warm;  // the photos' RGB32 copies are made once per change, not per render
    Check(state, sheet, sheet.manager.DrawPage(0, &sheet.view, &warm, false));
  }
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          SheetRenderer renderer;
          sheet.manager.DrawPage(0, &sheet.view, &renderer, false);
          benchmark::DoNotOptimize(renderer.Image().constBits());
        },
        [&] {
          QImage reference(sheet.size, QImage::Format_RGB32);
          sheet.Reference(reference);
          benchmark::DoNotOptimize(reference.constBits());
        });
  }
  timer.Report(state);
}
// A first render pays for the new pages of memory: few rounds, each long.
BENCHMARK(BM_DrawPageFirst)->Arg(600)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
