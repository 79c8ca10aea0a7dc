// The print sheet leaving the program: an A4 sheet at 600 dpi (4961 × 7016)
// holding twenty document photos of 35 × 45 mm cut from the astronaut photo.
//   SavePageToFile: our render and save as PNG or JPEG, beside a plain
//     writer of the same rendered pixels: cv::imwrite for PNG (compression
//     6), libturbojpeg's tjCompress2 for JPEG at the quality and sampling
//     our print files use (95, 4:4:4; OpenCV cannot write 4:4:4), the file
//     written whole by fwrite.
//   PrintPage: our render and print into a lossless PDF through QPrinter,
//     beside a bare QPdfWriter drawing the same rendered sheet losslessly at
//     the same resolution.
// Both references start from the sheet already rendered, so the ratio shows
// what rendering and our path add: no hidden deep copy of the sheet.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "bench_support.h"
#include "foundation/application_settings.h"
#include "foundation/paths.h"
#include "imaging/picture_files.h"
#include "photo/idsnap_project.h"
#include "print/actions_print.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"
#include "sample_sheet.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

constexpr int kDpi = 600;
constexpr int kPhotos = 20;

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

// The settings and data roots of the run: a scratch folder, never the home.
void UseScratchRoots() {
  static PathsOverride paths(QString(), Scratch().filePath(QStringLiteral("appdata")),
                             Scratch().filePath(QStringLiteral("config")), Scratch().filePath(QStringLiteral("tmp")));
}

// The sample with twenty photos to its format.
struct Host : sample::SampleHost {
  Host() {
    format.PhotoCount = kPhotos;
    if (!sample::CutSample(project, format, kDpi)) throw std::runtime_error("the cut failed");
  }
};

// Twenty photos laid out on the A4 sheet by the print controller.
struct Sheet {
  Host host;
  TActionsPrint actions{&host};
  QImage rendered;  // the same sheet, rendered once for the references

  Sheet() {
    ApplicationSettings().GlobalDPI = kDpi;
    ApplicationSettings().PhotoBorder = false;
    TPageSettings& s = actions.PrintManager()->PageSettings();
    s.DPI = kDpi;
    s.MarkerType = mtClassic;
    actions.ShowPrintPage(true, true, false, false);
    if (actions.PrintManager()->GetImageCount() != kPhotos || actions.PrintManager()->GetPageCount() != 1)
      throw std::runtime_error("not every photo on the page");
    SheetRenderer renderer;
    if (!actions.PrintManager()->DrawPage(0, actions.View(), &renderer, false))
      throw std::runtime_error("the sheet cannot be made");
    rendered = renderer.TakeImage();
  }
};

Sheet& TheSheet() {
  UseScratchRoots();
  static Sheet sheet;
  return sheet;
}

std::string Path(const char* name) { return Scratch().filePath(QString::fromLatin1(name)).toStdString(); }

void BM_SavePageToFile(benchmark::State& state) {
  const bool png = state.range(0) == 0;
  Sheet& sheet = TheSheet();
  const QImage& rendered = sheet.rendered;
  cv::Mat bgr;
  const cv::Mat bgra(rendered.height(), rendered.width(), CV_8UC4, const_cast<uchar*>(rendered.constBits()),
                     size_t(rendered.bytesPerLine()));
  cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
  const std::vector<int> params{cv::IMWRITE_PNG_COMPRESSION, 6};
  const QString ours = QString::fromStdString(Path(png ? "ours.png" : "ours.jpg"));
  const std::string reference = Path(png ? "ref.png" : "ref.jpg");
  std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(), tjDestroy);
  // ARGB32 words lie in memory as B, G, R, A on little-endian machines.
  const auto writeJpeg = [&] {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor.get(), rendered.constBits(), rendered.width(), int(rendered.bytesPerLine()),
                    rendered.height(), TJPF_BGRA, &jpeg, &size, TJSAMP_444, kPrintJpegQuality, 0) != 0)
      return false;
    FILE* f = std::fopen(reference.c_str(), "wb");
    bool written = f && std::fwrite(jpeg, 1, size, f) == size;
    if (f && std::fclose(f) != 0) written = false;
    tjFree(jpeg);
    return written;
  };
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          if (!sheet.actions.SavePageToFile(ours, false)) state.SkipWithError("SavePageToFile failed");
        },
        [&] {
          if (!(png ? cv::imwrite(reference, bgr, params) : writeJpeg())) state.SkipWithError("the reference failed");
        });
  }
  timer.Report(state);
  state.SetLabel(png ? "png" : "jpeg");
}
BENCHMARK(BM_SavePageToFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_PrintPage(benchmark::State& state) {
  Sheet& sheet = TheSheet();
  const QString ours = Scratch().filePath(QStringLiteral("ours.pdf"));
  const QString reference = Scratch().filePath(QStringLiteral("ref.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(ours);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  const int resolution = printer.resolution();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          if (!sheet.actions.PrintPage(printer)) state.SkipWithError("PrintPage failed");
        },
        [&] {
          QPdfWriter writer(reference);
          writer.setPageSize(QPageSize(QPageSize::A4));
          writer.setPageMargins(QMarginsF());
          writer.setResolution(resolution);
          QPainter painter(&writer);
          painter.setRenderHint(QPainter::LosslessImageRendering);
          const double k = double(resolution) / kDpi;
          painter.drawImage(QRect(0, 0, int(sheet.rendered.width() * k), int(sheet.rendered.height() * k)),
                            sheet.rendered);
        });
  }
  timer.Report(state);
}
BENCHMARK(BM_PrintPage)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
