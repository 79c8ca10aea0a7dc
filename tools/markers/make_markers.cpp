// Draws the marker that the retouch editors put on the corners of a selected
// layer: a small white square with a black outline, so it shows on light and
// dark pictures alike.
//
// Usage: make_markers <output folder>   (writes Marker2.png there)
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <cstdio>

namespace {

constexpr int kSize = 9;

QImage Draw() {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  for (int y = 0; y < kSize; ++y) {
    auto* row = reinterpret_cast<unsigned*>(image.scanLine(y));
    for (int x = 0; x < kSize; ++x) {
      const bool edge = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
      row[x] = edge ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_markers <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  QSaveFile file(out.filePath(QStringLiteral("Marker2.png")));
  if (!file.open(QIODevice::WriteOnly) || !Draw().save(&file, "PNG") || !file.commit()) {
    std::fprintf(stderr, "cannot write the marker\n");
    return 1;
  }
  return 0;
}
