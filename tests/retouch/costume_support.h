// Costume files written by the tests: PNG parts (lossless, so alpha and
// colours can be compared exactly), scrambled as the library keeps them.
#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include "foundation/bitmap32.h"
#include "retouch/costume_files.h"

namespace idsnap::test {

inline QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline void WriteScrambledFile(const QString& fileName, QByteArray bytes) {
  retouch::ScrambleCostumeHead(bytes);
  QFile file(fileName);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
}

// "<folder>/<base>.png", ".part1" (the alpha as grey, of `greySize` when
// given) and ".part2" (the colours).
inline void WriteCostumeFiles(const QString& folder, const QString& base, const Bitmap32& costume,
                              QSize greySize = QSize()) {
  QDir().mkpath(folder);
  const QString stem = folder + QLatin1Char('/') + base;
  QImage colour = costume.Image().convertToFormat(QImage::Format_RGB32);
  QImage grey(greySize.isValid() ? greySize : costume.Image().size(), QImage::Format_RGB32);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const int a = x < costume.Width() && y < costume.Height() ? int(costume.Pixel(x, y) >> 24) : 255;
      grey.setPixel(x, y, qRgb(a, a, a));
    }
  WriteScrambledFile(stem + retouch::kCostumePart1Ext, PngBytes(grey));
  WriteScrambledFile(stem + retouch::kCostumePart2Ext, PngBytes(colour));
  costume.Image().scaled(std::max(1, costume.Width() / 10), std::max(1, costume.Height() / 10)).save(stem + ".png");
}

}  // namespace idsnap::test
