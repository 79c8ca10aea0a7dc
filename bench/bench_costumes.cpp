// The costume library: opening a costume (read both part files, unscramble
// their heads, decode the two JPEGs, take the grey part's intensity as
// alpha) beside TurboJPEG alone decoding the same two JPEGs read from disc;
// and importing one (decode the PNG, trim, encode the two parts, scramble,
// write, thumbnail) beside Qt's PNG decoder, TurboJPEG encoding the two
// parts and Qt writing the thumbnail. Sizes: a costume of the shipped
// library's size (900 × 640) and a 24-megapixel one (6000 × 4000).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "retouch/costume_files.h"
#include "retouch/costume_import.h"

using namespace idsnap;
using namespace idsnap::retouch;

namespace {

// A costume: an opaque body with soft edges under a transparent top.
QImage CostumePicture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(0, QColor(0x20, 0x28, 0x40));
  g.setColorAt(0.5, QColor(0x50, 0x60, 0x90));
  g.setColorAt(1, QColor(0x20, 0x28, 0x40));
  p.setBrush(g);
  p.drawEllipse(QRectF(-w * 0.1, h * 0.1, w * 1.2, h * 1.6));
  return image;
}

struct Fixture {
  QTemporaryDir dir;
  QString source;     // the PNG
  QString thumbnail;  // the imported costume
};

Fixture& FixtureFor(int w, int h) {
  static std::map<std::pair<int, int>, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[{w, h}];
  if (!f) {
    f = std::make_unique<Fixture>();
    f->source = f->dir.filePath("costume.png");
    // Saving the picture can fail, for example on a full temporary disc; throwing stops the
    // benchmark before an import is attempted on a file that was never written.
    if (!CostumePicture(w, h).save(f->source)) throw std::runtime_error("cannot write the costume");
    QDir().mkpath(f->dir.filePath("lib"));
    // The fixture imports once per size, so the open benchmark has a stored costume to load. Its
    // thumbnail path is what CostumeSibling later turns into the two part paths.
    const CostumeImportResult r = ImportCostume({f->source, f->dir.filePath("lib"), "costume"});
    if (r.outcome != CostumeImportOutcome::Imported) throw std::runtime_error("import failed");
    f->thumbnail = r.thumbnail;
  }
  return *f;
}

// Reads the whole part file and runs ScrambleCostumeHead over it. The result is written out as a
// .jpg for TurboJPEG, so this step has to give back plain JPEG bytes.
std::vector<unsigned char> Unscrambled(const QString& path) {
  std::vector<unsigned char> data = bench::ReadAll(path.toLocal8Bit().toStdString());
  QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  ScrambleCostumeHead(bytes);
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// Takes the width and height from the header, then decodes into a BGRA buffer of w × h × 4 bytes
// with a row pitch of w × 4. For 6000 × 4000 that is 96 000 000 bytes; the size_t cast keeps the
// product out of int arithmetic.
void DecodeReference(tjhandle h, const std::vector<unsigned char>& jpeg) {
  int w = 0, hh = 0, sub = 0, cs = 0;
  if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hh, &sub, &cs) != 0) throw std::runtime_error("header");
  std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(w) * hh * 4]);
  if (tjDecompress2(h, jpeg.data(), jpeg.size(), out.get(), w, w * 4, hh, TJPF_BGRA, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(h));
  // Touching the first decoded byte keeps the decode from being optimised away.
  benchmark::DoNotOptimize(out[0]);
}

void BM_CostumeOpen(benchmark::State& state) {
  Fixture& f = FixtureFor(int(state.range(0)), int(state.range(1)));
  const QString part1 = CostumeSibling(f.thumbnail, kCostumePart1Ext),
                part2 = CostumeSibling(f.thumbnail, kCostumePart2Ext);
  // The reference reads plain JPEGs: the parts unscrambled once, beforehand.
  QTemporaryDir plain;
  const std::string plain1 = plain.filePath("1.jpg").toStdString(), plain2 = plain.filePath("2.jpg").toStdString();
  // Writes both parts to the temporary folder as plain JPEGs. Doing this before the timed loop
  // keeps the unscrambling out of the reference's time.
  for (const auto& [from, to] : {std::pair{part1, plain1}, std::pair{part2, plain2}}) {
    const std::vector<unsigned char> bytes = Unscrambled(from);
    QFile out(QString::fromStdString(to));
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  }
  // One decompressor is created outside the loop and serves both decodes of every iteration, so
  // handle setup is never timed.
  tjhandle h = tjInitDecompress();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const Bitmap32 costume = LoadCostume(f.thumbnail);
          // An empty bitmap is the only sign of failure that LoadCostume gives here.
          if (costume.Empty()) state.SkipWithError("the costume did not load");
        },
        [&] {
          // The reference reads both files from disc on each iteration, so disc reads are counted
          // on both sides.
          DecodeReference(h, bench::ReadAll(plain1));
          DecodeReference(h, bench::ReadAll(plain2));
        });
  }
  tjDestroy(h);
  timer.Report(state);
}

void BM_CostumeImport(benchmark::State& state) {
  Fixture& f = FixtureFor(int(state.range(0)), int(state.range(1)));
  QTemporaryDir out;
  tjhandle c = tjInitCompress();
  // The round number gives each iteration its own folder and file names, so no import or reference
  // output overwrites an earlier one.
  int round = 0;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          const QString folder = out.filePath(QStringLiteral("ours%1").arg(round));
          QDir().mkpath(folder);
          if (ImportCostume({f.source, folder, "costume"}).outcome != CostumeImportOutcome::Imported)
            state.SkipWithError("import failed");
        },
        [&] {
          QImage picture(f.source);
          // After conversion, each pixel is a 32-bit 0xAARRGGBB word. In memory on a little-endian
          // machine that is B, G, R, A, which is the byte order TJPF_BGRA reads below.
          picture = picture.convertToFormat(QImage::Format_ARGB32);
          QImage grey(picture.size(), QImage::Format_Grayscale8);
          for (int y = 0; y < picture.height(); ++y) {
            const auto* s = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
            uchar* d = grey.scanLine(y);
            // Shifting right by 24 keeps the alpha byte, so the grey part is the transparency. For
            // example, 0x80203040 becomes 128.
            for (int x = 0; x < picture.width(); ++x) d[x] = uchar(s[x] >> 24);
          }
          for (int part = 0; part < 2; ++part) {
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            // Part 0 is the grey plane, encoded at quality 95 with grey subsampling. Part 1 is the
            // colour picture, encoded at quality 90 with 4:2:0 subsampling.
            const bool ok = part == 0
                                ? tjCompress2(c, grey.constBits(), grey.width(), int(grey.bytesPerLine()),
                                              grey.height(), TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 95, 0) == 0
                                : tjCompress2(c, picture.constBits(), picture.width(), int(picture.bytesPerLine()),
                                              picture.height(), TJPF_BGRA, &jpeg, &size, TJSAMP_420, 90, 0) == 0;
            if (ok) {
              QFile file(out.filePath(QStringLiteral("ref%1_%2.jpg").arg(round).arg(part)));
              file.open(QIODevice::WriteOnly);
              file.write(reinterpret_cast<const char*>(jpeg), qsizetype(size));
            }
            // TurboJPEG allocated this buffer, so it is released here whether or not encoding
            // succeeded.
            tjFree(jpeg);
          }
          // The thumbnail is one tenth of the size: 900 × 640 gives 90 × 64, and 6000 × 4000 gives
          // 600 × 400.
          picture.scaled(picture.width() / 10, picture.height() / 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .save(out.filePath(QStringLiteral("ref%1.png").arg(round)));
        });
    ++round;
  }
  tjDestroy(c);
  timer.Report(state);
}

}  // namespace

// Each Args pair reaches the benchmark as range(0) for width and range(1) for height. Fixed
// iteration counts keep the slow 24-megapixel runs short.
BENCHMARK(BM_CostumeOpen)->Args({900, 640})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->Iterations(10);
// Every import round leaves new files in the temporary folder, so four iterations also limit what
// builds up on disc.
BENCHMARK(BM_CostumeImport)->Args({900, 640})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
