// Filling the file browser with 200 photos of 6000 × 4000 (the panel shown
// offscreen, 80 × 80 thumbnails), beside QImageReader with setScaledSize
// reading the same files one after another, divided by the number of cores.
// Argument 1: camera-like files carrying an EXIF thumbnail; 0: without one
// (reduced-scale decoding). Besides the ratio, the longest time the GUI
// thread went without serving its events during a fill (gap_ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "bench_support.h"
#include "editor/ui/file_browser.h"
#include "gap_meter.h"
#include "imaging/thumbnail_loader.h"

using namespace idsnap;

namespace {

constexpr int kFiles = 200;
constexpr int kWidth = 6000, kHeight = 4000;

QImage Photo() {
  QImage src = QImage(QStringLiteral(IDSNAP_TEST_DATA_DIR "/astronaut.png"))
                   .convertToFormat(QImage::Format_ARGB32)
                   .scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QRandomGenerator rng(11);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(src.scanLine(y));
    for (int x = 0; x < kWidth; ++x) row[x] ^= rng.bounded(4u) * 0x010101u;
  }
  return src;
}

// An EXIF block with a 160 × 107 thumbnail, as cameras write it.
QByteArray ExifApp1(const QImage& photo) {
  QByteArray thumb;
  {
    QBuffer b(&thumb);
    b.open(QIODevice::WriteOnly);
    photo.scaled(160, 107, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&b, "JPEG", 85);
  }
  QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);
  const auto u16 = [&tiff](uint16_t v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
  const auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
  u16(1);
  u16(0x0112), u16(3), u32(1), u16(1), u16(0);
  u32(26);
  u16(2);
  u16(0x0201), u16(4), u32(1), u32(56);
  u16(0x0202), u16(4), u32(1), u32(uint32_t(thumb.size()));
  u32(0);
  tiff.append(thumb);
  QByteArray app1("\xFF\xE1", 2);
  const int length = 2 + 6 + int(tiff.size());
  app1.append(char(length >> 8)).append(char(length & 0xFF)).append(QByteArray("Exif\0\0", 6)).append(tiff);
  return app1;
}

// Two folders of 200 names each, hard links of one photo with and one
// without an EXIF thumbnail (so the page cache holds them as a studio's
// recent folder would be).
struct Folders {
  QTemporaryDir dir;
  QString plain, exif, empty;
  Folders() {
    const QImage photo = Photo();
    const QString base = dir.filePath(QStringLiteral("base.jpg"));
    bench::WriteJpeg(photo, base, 90);
    QFile f(base);
    f.open(QIODevice::ReadOnly);
    const QByteArray jpeg = f.readAll();
    f.close();
    const QString withExif = dir.filePath(QStringLiteral("exif.jpg"));
    QFile g(withExif);
    g.open(QIODevice::WriteOnly);
    g.write(jpeg.left(2) + ExifApp1(photo) + jpeg.mid(2));
    g.close();
    plain = dir.filePath(QStringLiteral("plain"));
    exif = dir.filePath(QStringLiteral("exif"));
    QDir().mkpath(plain);
    QDir().mkpath(exif);
    empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
      if (::link(QFile::encodeName(base).constData(), QFile::encodeName(plain + name).constData()) != 0 ||
          ::link(QFile::encodeName(withExif).constData(), QFile::encodeName(exif + name).constData()) != 0)
        throw std::runtime_error("cannot link the photos");
    }
  }
};

Folders& TestFolders() {
  static Folders folders;
  return folders;
}

void BM_BrowserFill(benchmark::State& state) {
  const QString folder = state.range(0) ? TestFolders().exif : TestFolders().plain;
  QStringList files;
  for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) files << fi.absoluteFilePath();
  const int cores = std::max(1, QThread::idealThreadCount());

  FileBrowser browser(/*autoRotatePhoto=*/true);  // the setting's default
  browser.resize(320, 800);
  browser.show();
  QApplication::processEvents();

  qint64 longestGap = 0;
  int thumbnails = 0;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          browser.SetRootFolder(TestFolders().empty);  // away, so the fill below starts afresh
          QEventLoop loop;
          QObject::connect(&browser.Model(), &FileBrowserModel::FillFinished, &loop, &QEventLoop::quit);
          test::GapMeter gaps(2);
          gaps.Start();
          browser.SetRootFolder(folder);
          gaps.Mark();  // listing the folder
          if (browser.Model().Loading()) loop.exec();
          gaps.Stop();
          longestGap = std::max(longestGap, gaps.LongestMs());
          thumbnails = browser.Model().Count();
        },
        [&] {
          for (const QString& file : files) {
            QImageReader reader(file);
            reader.setScaledSize(QSize(kThumbnailSize, kThumbnailSize * kHeight / kWidth));
            const QImage image = reader.read();
            benchmark::DoNotOptimize(image.constBits());
          }
        });
  }
  timer.Report(state);
  // The reference ran on one core; the browser may use them all.
  state.counters["ref_ms"] = state.counters["ref_ms"] / cores;
  state.counters["ratio"] = state.counters["ours_ms"] / state.counters["ref_ms"];
  state.counters["gap_ms"] = double(longestGap);
  state.counters["cores"] = cores;
  if (thumbnails != kFiles) state.SkipWithError("not every thumbnail arrived");
}
BENCHMARK(BM_BrowserFill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) { return idsnap::bench::RunBenchmarks(argc, argv); }
