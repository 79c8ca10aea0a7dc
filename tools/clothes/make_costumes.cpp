// Draws the program's own costume library and imports it with the costume
// import: jackets with shirt and tie into "Clothes/Мужская штатская/",
// blouses into "Clothes/Женская штатская/". Our drawings: flat shapes with
// soft shading, transparent around them.
//
// Usage: make_costumes <program folder> <stamp file>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>
#include <vector>

#include "foundation/numeric_locale.h"
#include "retouch/costume_import.h"

using idsnap::retouch::CostumeImportOutcome;
using idsnap::retouch::ImportCostume;

namespace {

// Every costume is drawn on a 900 × 640 transparent canvas. kCx, which is 450, is the vertical
// centre line that each shape is mirrored around.
constexpr int kWidth = 900, kHeight = 640;
constexpr double kCx = kWidth / 2.0;

// A left-to-right gradient across the whole width: the colour darkened by a factor of 1.4 at both
// edges and lightened by 1.15 at the middle, which gives soft shading around the centre.
QBrush Cloth(QColor base) {
  QLinearGradient g(0, 0, kWidth, 0);
  g.setColorAt(0, base.darker(140));
  g.setColorAt(0.5, base.lighter(115));
  g.setColorAt(1, base.darker(140));
  return QBrush(g);
}

// The body below the neck: shoulders sloping to the sleeves, to the bottom.
QPainterPath Body(double neckHalf, double neckTop) {
  // The path starts at the left of the neck at neckTop. A curve drops to the left shoulder at x
  // 60, neckTop + 150, and a line runs to x 10 at the bottom, then across to x 890. The mirrored
  // side leads back up, and the path closes straight across the neck.
  QPainterPath p;
  p.moveTo(kCx - neckHalf, neckTop);
  p.cubicTo(kCx - neckHalf - 90, neckTop + 40, kCx - 300, neckTop + 50, kCx - 390, neckTop + 150);
  p.lineTo(kCx - 440, kHeight);
  p.lineTo(kCx + 440, kHeight);
  p.lineTo(kCx + 390, neckTop + 150);
  p.cubicTo(kCx + 300, neckTop + 50, kCx + neckHalf + 90, neckTop + 40, kCx + neckHalf, neckTop);
  p.closeSubpath();
  return p;
}

QImage Jacket(QColor suit, QColor shirt, QColor tie) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Paint order matters here. Shirt, collar and tie are painted first and the jacket goes over
  // them, so they show only through the opening cut out of it.
  p.setPen(Qt::NoPen);
  // The shirt with its collar, seen only between the jacket's fronts.
  p.setBrush(shirt);
  // The shirt fills the body only within a 240-pixel strip, from x 330 to 570.
  QPainterPath front;
  front.addRect(QRectF(kCx - 120, 0, 240, kHeight));
  p.drawPath(Body(70, 40).intersected(front));
  p.setBrush(shirt.darker(112));
  QPainterPath collar;
  collar.moveTo(kCx - 72, 40);
  collar.lineTo(kCx, 120);
  collar.lineTo(kCx + 72, 40);
  collar.lineTo(kCx + 90, 95);
  collar.lineTo(kCx, 150);
  collar.lineTo(kCx - 90, 95);
  collar.closeSubpath();
  p.drawPath(collar);
  // The tie: knot and blade.
  p.setBrush(tie);
  QPainterPath knot;
  knot.moveTo(kCx - 22, 118);
  knot.lineTo(kCx + 22, 118);
  knot.lineTo(kCx + 14, 160);
  knot.lineTo(kCx - 14, 160);
  knot.closeSubpath();
  p.drawPath(knot);
  QPainterPath blade;
  blade.moveTo(kCx - 14, 160);
  blade.lineTo(kCx + 14, 160);
  // The blade reaches y 510, past the point of the jacket's V at 470, so the jacket hides its tip.
  blade.lineTo(kCx + 34, 470);
  blade.lineTo(kCx, 510);
  blade.lineTo(kCx - 34, 470);
  blade.closeSubpath();
  p.drawPath(blade);
  // The jacket: both fronts leave a V open down to the buttons.
  QPainterPath jacket = Body(92, 60);
  // A triangle from the top edge, 190 pixels wide there, narrowing to a point at x 450, y 470.
  QPainterPath opening;
  opening.moveTo(kCx - 95, 0);
  opening.lineTo(kCx + 95, 0);
  opening.lineTo(kCx, 470);
  opening.closeSubpath();
  p.setBrush(Cloth(suit));
  p.drawPath(jacket.subtracted(opening));
  // Lapels a shade lighter, and the buttons.
  p.setBrush(suit.lighter(125));
  // Each lapel is drawn mirrored by `side`: -1 for the left, 1 for the right.
  for (int side : {-1, 1}) {
    QPainterPath lapel;
    lapel.moveTo(kCx + side * 95, 62);
    lapel.lineTo(kCx + side * 150, 190);
    lapel.lineTo(kCx + side * 110, 215);
    lapel.lineTo(kCx + side * 6, 460);
    lapel.lineTo(kCx + side * 70, 150);
    lapel.closeSubpath();
    p.drawPath(lapel);
  }
  p.setBrush(suit.darker(160));
  // The two buttons sit below the point of the opening, at y 520 and 590.
  p.drawEllipse(QPointF(kCx, 520), 9, 9);
  p.drawEllipse(QPointF(kCx, 590), 9, 9);
  return image;
}

QImage Blouse(QColor cloth, QColor trim) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QPainterPath body = Body(85, 50);
  QPainterPath neckline;
  // The neckline ellipse is cut from the body and again from the collar. The collar is thus a band
  // around the opening, kept within the body.
  neckline.addEllipse(QPointF(kCx, 50), 85, 70);
  p.setBrush(Cloth(cloth));
  p.drawPath(body.subtracted(neckline));
  // A round collar and a row of small buttons.
  p.setBrush(trim);
  QPainterPath collar;
  collar.addEllipse(QPointF(kCx, 58), 112, 92);
  p.drawPath(collar.subtracted(neckline).intersected(body));
  p.setBrush(cloth.darker(150));
  // Buttons go every 70 pixels from y 160 while they stay inside the canvas: seven of them, the
  // last at 580.
  for (int y = 160; y < kHeight; y += 70) p.drawEllipse(QPointF(kCx, y), 7, 7);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  // With too few arguments the tool exits 2 before anything is drawn.
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_costumes <program folder> <stamp file>\n");
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir work;
  if (!work.isValid()) return 1;
  const QString male = QStringLiteral("Мужская штатская"), female = QStringLiteral("Женская штатская");
  // Each entry pairs a category folder with a costume name and its drawing.
  const std::vector<std::pair<QString, std::pair<QString, QImage>>> costumes = {
      {male,
       {QStringLiteral("01. Костюм темно-синий"),
        Jacket(QColor(0x1f, 0x2a, 0x44), Qt::white, QColor(0x7a, 0x1c, 0x24))}},
      {male,
       {QStringLiteral("02. Костюм серый"),
        Jacket(QColor(0x55, 0x58, 0x5e), QColor(0xe4, 0xec, 0xf6), QColor(0x1d, 0x3c, 0x6e))}},
      {male,
       {QStringLiteral("03. Костюм черный"), Jacket(QColor(0x1a, 0x1a, 0x1c), Qt::white, QColor(0x30, 0x30, 0x34))}},
      {female, {QStringLiteral("01. Блузка белая"), Blouse(QColor(0xf2, 0xf2, 0xf0), QColor(0xdc, 0xdc, 0xe4))}},
      {female, {QStringLiteral("02. Блузка голубая"), Blouse(QColor(0x9c, 0xbc, 0xdc), Qt::white)}},
      {female, {QStringLiteral("03. Жакет темный"), Blouse(QColor(0x2a, 0x2c, 0x3a), QColor(0xf0, 0xf0, 0xf0))}},
  };
  int failures = 0;
  int index = 0;
  for (const auto& [category, costume] : costumes) {
    const QString folder = program + QStringLiteral("/Clothes/") + category;
    QDir().mkpath(folder);
    // Existing files under this name, the picture and both parts, are removed before the import.
    for (const char* ext : {".png", ".part1", ".part2"}) QFile::remove(folder + "/" + costume.first + ext);
    // `index` gives each drawing its own file in the work folder, costume0.png to costume5.png.
    const QString source = work.filePath(QStringLiteral("costume%1.png").arg(index++));
    // A costume counts as failed when its drawing cannot be saved or the import reports any
    // outcome other than Imported. The loop goes on with the rest.
    if (!costume.second.save(source, "PNG") ||
        ImportCostume({source, folder, costume.first}).outcome != CostumeImportOutcome::Imported) {
      std::fprintf(stderr, "make_costumes: %s failed\n", qPrintable(costume.first));
      ++failures;
    }
  }
  // The stamp file is created only when every costume was imported, and opening it for writing is
  // enough. If it cannot be created, the tool also exits 1.
  if (failures) return 1;
  QFile stamp(QString::fromLocal8Bit(argv[2]));
  return stamp.open(QIODevice::WriteOnly) ? 0 : 1;
}
