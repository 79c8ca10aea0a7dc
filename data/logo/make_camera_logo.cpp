// Draws the default logo of the advertising block, "Camera.png": a camera
// in the block's orange on a transparent ground. Runs at build time.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;

  QImage logo(512, 400, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body(70, 70, 78), accent(255, 128, 0);
  // The body with its top bump.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(16, 96, 480, 288), 40, 40);
  outline.addRoundedRect(QRectF(170, 40, 172, 90), 24, 24);
  p.fillPath(outline.simplified(), body);
  // The flash and the button.
  p.fillRect(QRectF(56, 124, 72, 36), accent);
  p.setBrush(accent);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(400, 56, 56, 40));
  // The lens: rings in the accent colour around a dark glass.
  const QPointF c(256, 244);
  p.setBrush(QColor(235, 235, 235));
  p.drawEllipse(c, 118, 118);
  p.setBrush(accent);
  p.drawEllipse(c, 96, 96);
  p.setBrush(QColor(30, 30, 36));
  p.drawEllipse(c, 70, 70);
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawEllipse(QPointF(226, 212), 20, 20);
  p.end();
  return logo.save(QDir(folder).filePath(QStringLiteral("Camera.png"))) ? 0 : 1;
}
