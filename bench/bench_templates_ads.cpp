// The print templates' previews and the advertising block on the sheet.
//   AddTemplatePreviews: both previews of an A4 sheet at 600 dpi (four
//     35 × 45 mm photos of the astronaut), rendered once and scaled twice into
//     1024 × 1024 and 113 × 160, written as JPEG and PNG; against a new white
//     sheet of the same size scaled by cv::resize (area) into both boxes.
//   AddAdsKept: the block put on the sheet after a layout, with the design
//     and the minute unchanged (the block is kept, not drawn again); against
//     one QImage::copy of the block.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "foundation/application_settings.h"
#include "foundation/clock.h"
#include "foundation/paths.h"
#include "foundation/utils.h"
#include "photo/idsnap_project.h"
#include "print/actions_print.h"
#include "print/ads_design.h"
#include "print/idsnap_image.h"
#include "print/template_list.h"
#include "sample_sheet.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

constexpr int kPhotos = 4;

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  static PathsOverride paths(QString(), dir.filePath(QStringLiteral("appdata")), dir.filePath(QStringLiteral("config")),
                             dir.filePath(QStringLiteral("tmp")));
  return dir;
}

std::unique_ptr<TIdsnapProject> Project(int dpi) {
  auto p = std::make_unique<TIdsnapProject>();
  TFormatInfo format;
  if (!sample::CutSample(*p, format, dpi)) throw std::runtime_error("the cut failed");
  return p;
}

// A moment that stands still: the minute never changes.
class StillClock : public Clock {
 public:
  QDateTime Now() override { return QDateTime(QDate(2026, 12, 13), QTime(12, 0, 0)); }
};

class Form : public PrintPageForm {
 public:
  PrintPageState ReadControls() const override { return state; }
  void WriteControls(const PrintPageState& s) override { state = s; }
  void SheetChanged() override {}
  PrintPageState state;
};

// The print page's sheet: four photos in a row on A4 at 600 dpi.
struct Page {
  std::unique_ptr<TIdsnapProject> project;
  Form form;
  TActionsPrint actions;

  Page() : project((Scratch(), Project(600))) {
    ApplicationSettings().GlobalDPI = 600;
    actions.PrintManager()->PageSettings().DPI = 600;
    actions.SetForm(&form);
    form.state.Ads = true;
    for (int i = 0; i < kPhotos; ++i) {
      auto image = std::make_unique<TIdsnapImage>();
      image->SetIdsnap(project.get());
      actions.PrintManager()->AddImage(std::move(image));
    }
    Layout();
  }
  void Layout() {
    actions.PrintManager()->GeneratePages(-1);
    actions.PrintManager()->UpdPage(0, actions.View(), false);
  }
};

void BM_AddTemplatePreviews(benchmark::State& state) {
  Page page;
  TPrintManager& m = *page.actions.PrintManager();
  const QString folder = Scratch().filePath(QStringLiteral("Templates/"));
  QDir().mkpath(folder);
  TTemplateList list(folder);
  TemplateSheet sheet;
  sheet.PrintManager = &m;
  sheet.DPI = 600;
  const TPageFormat paper;
  auto render = [&](bool) {
    SheetRenderer out;
    return m.DrawPage(0, page.actions.View(), &out, false) ? out.TakeImage() : QImage();
  };
  const TPoint size = m.PageSettings().GetSizeInPx();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          if (!list.AddTemplate(QStringLiteral("bench"), paper, sheet, render)) state.SkipWithError("no previews");
          list.DeleteTemplateByNum(0);
        },
        [&] {
          QImage white(size.X, size.Y, QImage::Format_RGB32);
          white.fill(0xFFFFFFFFu);
          const cv::Mat src(white.height(), white.width(), CV_8UC4, white.bits(), size_t(white.bytesPerLine()));
          const Rect big = FitAspectRect({0, 0, kBigPreviewSize, kBigPreviewSize}, size.X, size.Y,
                                         HorizontalAlign::Left, VerticalAlign::Top);
          const Rect small = FitAspectRect({0, 0, kSmallPreviewW, kSmallPreviewH}, size.X, size.Y,
                                           HorizontalAlign::Left, VerticalAlign::Top);
          cv::Mat a, b;
          cv::resize(src, a, cv::Size(big.Width(), big.Height()), 0, 0, cv::INTER_AREA);
          cv::resize(src, b, cv::Size(small.Width(), small.Height()), 0, 0, cv::INTER_AREA);
          benchmark::DoNotOptimize(a.data);
          benchmark::DoNotOptimize(b.data);
        });
  }
  timer.Report(state);
  state.counters["sheet_w"] = size.X;
}
BENCHMARK(BM_AddTemplatePreviews)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AddAdsKept(benchmark::State& state) {
  Page page;
  const QString design = Scratch().filePath(QStringLiteral("Ads.data"));
  AdsDesign d = AdsDesign::Defaults(QString(), QString());
  d.LogoFileName.clear();
  d.Save(design);
  StillClock clock;
  AdsRenderer ads(design, QString(), clock);
  page.actions.SetAdsRenderer(&ads);
  page.actions.AddAds();
  if (!page.actions.FoundAds()) state.SkipWithError("no block");
  const QImage block = ads.Block();
  bench::PairTimer timer;
  for (auto _ : state) {
    page.Layout();
    timer.Run([&] { page.actions.AddAds(); },
              [&] {
                QImage copy = block.copy();
                benchmark::DoNotOptimize(copy.constBits());
              });
  }
  timer.Report(state);
  state.counters["renders"] = ads.Renders();
  page.actions.SetAdsRenderer(nullptr);
}
BENCHMARK(BM_AddAdsKept)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
