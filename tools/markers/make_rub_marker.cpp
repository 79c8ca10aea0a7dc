// Draws the handle picture of the sheet editor's rubber band: a round blue
// dot in a white ring with a thin dark rim, on transparency, so it shows on
// the white sheet and on photos alike.
//
// Usage: make_rub_marker <output folder>   (writes RubMarker.png there)
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>

#include "foundation/numeric_locale.h"

namespace {

constexpr int kSize = 11;

QImage Draw() {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer(0.5, 0.5, kSize - 1, kSize - 1);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(Qt::white);
  p.drawEllipse(outer);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 110, 220));
  p.drawEllipse(outer.adjusted(2, 2, -2, -2));
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rub_marker <output folder>\n");
    return 2;
  }
  // Painting needs the GUI part of Qt, never a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  QSaveFile file(out.filePath(QStringLiteral("RubMarker.png")));
  if (!file.open(QIODevice::WriteOnly) || !Draw().save(&file, "PNG") || !file.commit()) {
    std::fprintf(stderr, "cannot write the marker\n");
    return 1;
  }
  return 0;
}
