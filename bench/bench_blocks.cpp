// Block printing on A4 at 600 dpi (4961 × 7016): four one-row blocks (4961 ×
// 1063, one row of 45 mm photos) and one full-sheet block, saved scrambled as
// the program saves them.
//   RenderSheet: our render of a block sheet for print (each block
//     unscrambled, decoded and painted once), beside XorBytes + cv::imdecode
//     of the same files and copying them into a white sheet of the same size.
//     Arg 0: the sheet of the four rows; Arg 1: the full-sheet block.
//   LoadPreviews: the blocks loaded at preview size as the window opens,
//     beside XorBytes + cv::imdecode + cv::resize (area) to the same sizes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "bench_support.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/paths.h"
#include "foundation/xor_scrambler.h"
#include "print/blocks_manager.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

// Used both as the program's global DPI and as the page DPI, so blocks and sheet are measured at
// one resolution.
constexpr int kDpi = 600;
constexpr int kSheetW = 4961, kSheetH = 7016;
// Four rows of this height take 4 × 1063 = 4252 of the 7016 lines, so they share one sheet; the
// fifth block is sheet-sized and needs a second one.
constexpr int kRowH = 1063;

// Holds both the path overrides and the block folder; being static, it lives until the process
// exits.
QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

// Photo-like pixels: smooth shades with a little grain, so PNG neither
// collapses them nor stores them raw.
QImage SamplePicture(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  // An xorshift32 generator (shifts 13, 17, 5); adding the seed gives each block its own grain.
  uint32_t state = 2463534242u + uint32_t(seed);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int grain = int(state & 7);
      // The & 255 wraps channels rather than clamping them; seed × 40 shifts the red shade per
      // block (seed 5 adds 200 before wrapping).
      line[x] =
          qRgb((x * 255 / w + grain + seed * 40) & 255, (y * 255 / h + grain) & 255, ((x + y) / 40 + grain) & 255);
    }
  }
  image.setDotsPerMeterX(23622);
  image.setDotsPerMeterY(23622);
  return image;
}

// Built once on first use: writes the five scrambled block files, lays them out and throws unless
// they fill exactly two sheets.
struct Blocks {
  Blocks() {
    // Static, so the redirected folders stay in force for every later run.
    static PathsOverride paths(QString(), Scratch().filePath(QStringLiteral("appdata")),
                               Scratch().filePath(QStringLiteral("config")), Scratch().filePath(QStringLiteral("tmp")));
    ApplicationSettings().GlobalDPI = kDpi;
    folder = Scratch().filePath(QStringLiteral("Blocks")) + QLatin1Char('/');
    QDir().mkpath(folder);
    // Blocks 1 to 4 are one-row pictures and block 5 a full sheet; each is saved as PNG and then
    // scrambled in place with the print-block key that Unscrambled reverses.
    for (int i = 1; i <= 5; ++i) {
      const QString file = folder + BlockFileName(i);
      const QImage picture = i <= 4 ? SamplePicture(kSheetW, kRowH, i) : SamplePicture(kSheetW, kSheetH, i);
      if (!picture.save(file, "PNG")) throw std::runtime_error("cannot save a block");
      XorFile(file, QLatin1String(kXorKeyPrintBlocks));
    }
    manager = std::make_unique<TBlocksManager>(folder);
    TPageSettings& s = manager->PrintManager()->PageSettings();
    s.Units = unMm;
    s.PageW = 210;
    s.PageH = 297;
    s.Portrait = true;
    s.DPI = kDpi;
    // With every border zero, the four rows fit the sheet height and the full block fills a sheet
    // by itself.
    s.BorderTop = s.BorderLeft = s.BorderRight = s.BorderBottom = s.BorderBlocks = s.BorderMarker = 0;
    manager->AddAllBlocks();
    // Any other layout would time different work, so the run stops here.
    if (manager->PrintManager()->GetPageCount() != 2 || manager->PlacedCount() != 5)
      throw std::runtime_error(
          "the blocks did not lay out: " + std::to_string(manager->PrintManager()->GetPageCount()) + " sheets, " +
          std::to_string(manager->PlacedCount()) + " placed");
  }
  // The files of the blocks on a sheet.
  std::vector<std::string> FilesOf(int page) const {
    // Each item on the page is taken as a TBlockImage; the order of the page's items sets the
    // stacking order in the reference.
    std::vector<std::string> out;
    const TPrintPage* p = manager->PrintManager()->GetPage(page);
    for (int i = 0; i < p->GetCount(); ++i)
      out.push_back(dynamic_cast<const TBlockImage*>(p->Get(i))->BlockFile().toStdString());
    return out;
  }

  // Declared before the constructor body runs, so the fixed screen size and DPI are in effect when
  // the blocks are added.
  test::ScopedScreenInfo screen{QSize(1920, 1080), 96};
  QString folder;
  std::unique_ptr<TBlocksManager> manager;
};

Blocks& Shared() {
  static Blocks blocks;
  return blocks;
}

cv::Mat Unscrambled(const std::string& path) {
  const std::vector<unsigned char> raw = bench::ReadAll(path);
  QByteArray bytes(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size()));
  XorBytes(bytes, QLatin1String(kXorKeyPrintBlocks));
  // IMREAD_COLOR yields three-channel BGR, hence the conversion to BGRA when painting.
  return cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8U, bytes.data()), cv::IMREAD_COLOR);
}

void BM_RenderSheet(benchmark::State& state) {
  Blocks& blocks = Shared();
  const int page = int(state.range(0));
  const std::vector<std::string> files = blocks.FilesOf(page);
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const QImage sheet = blocks.manager->RenderPage(page);
          if (sheet.isNull()) state.SkipWithError("RenderPage failed");
          benchmark::DoNotOptimize(sheet.constBits());
        },
        [&] {
          // The reference stacks blocks from the top-left corner downwards; on page 1 the single
          // block covers the whole sheet.
          cv::Mat sheet(kSheetH, kSheetW, CV_8UC4, cv::Scalar(255, 255, 255, 255));
          int y = 0;
          for (const std::string& f : files) {
            const cv::Mat block = Unscrambled(f);
            // A view into the sheet; cvtColor writes straight into it because its size and type
            // already match.
            cv::Mat target = sheet(cv::Rect(0, y, block.cols, block.rows));
            cv::cvtColor(block, target, cv::COLOR_BGR2BGRA);
            y += block.rows;
          }
          benchmark::DoNotOptimize(sheet.data);
        });
  }
  timer.Report(state);
  state.SetLabel(page == 0 ? "four rows" : "full sheet");
}
BENCHMARK(BM_RenderSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_LoadPreviews(benchmark::State& state) {
  Blocks& blocks = Shared();
  std::vector<std::string> files;
  std::vector<cv::Size> sizes;
  TPrintManager& pm = *blocks.manager->PrintManager();
  // Preview sizes are read from the bitmaps as first loaded, so the reference scales to exactly
  // those.
  for (int i = 0; i < pm.GetImageCount(); ++i) {
    const auto* block = dynamic_cast<const TBlockImage*>(pm.GetImage(i));
    files.push_back(block->BlockFile().toStdString());
    sizes.emplace_back(block->Bitmap().Width(), block->Bitmap().Height());
  }
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          for (int i = 0; i < pm.GetImageCount(); ++i) {
            auto* block = dynamic_cast<TBlockImage*>(pm.GetImage(i));
            // Clearing first makes every pass decode the block from its file again.
            block->ClearBitmap();
            block->ReloadBitmap(false);
            if (block->Bitmap().Empty()) state.SkipWithError("ReloadBitmap failed");
          }
        },
        [&] {
          for (size_t i = 0; i < files.size(); ++i) {
            cv::Mat preview;
            cv::resize(Unscrambled(files[i]), preview, sizes[i], 0, 0, cv::INTER_AREA);
            benchmark::DoNotOptimize(preview.data);
          }
        });
  }
  timer.Report(state);
}
BENCHMARK(BM_LoadPreviews)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
