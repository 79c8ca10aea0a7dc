// Draws the two corner masks of the document photos: white keeps the photo,
// black turns it white. Both are the bottom-right corner; the photo code
// mirrors them for the left corners.
//   Corner1.png: straight, the corner cut off along the diagonal.
//   Corner2.png: round, a quarter disc about the photo's corner.
// Edges are anti-aliased by 4 × 4 supersampling.
//
// Usage: make_masks <output folder>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSize = 256;
constexpr int kSamples = 4;

// inside(x, y) on 0..1 coordinates, y downwards: true where the photo turns white.
QImage Draw(const std::function<bool(double, double)>& inside) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  for (int y = 0; y < kSize; ++y) {
    auto* row = reinterpret_cast<unsigned*>(image.scanLine(y));
    for (int x = 0; x < kSize; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside((x + (sx + 0.5) / kSamples) / kSize, (y + (sy + 0.5) / kSamples) / kSize)) ++hits;
      const unsigned v = 255 - unsigned((hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
      row[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
  }
  return image;
}

bool Save(const QImage& image, const QString& path) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_masks <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  const QImage straight = Draw([](double x, double y) { return x + y > 1.0; });
  const QImage round = Draw([](double x, double y) { return (1 - x) * (1 - x) + (1 - y) * (1 - y) < 1.0; });
  if (!Save(straight, out.filePath(QStringLiteral("Corner1.png"))) ||
      !Save(round, out.filePath(QStringLiteral("Corner2.png")))) {
    std::fprintf(stderr, "cannot write the masks\n");
    return 1;
  }
  return 0;
}
