// Draws the monitor calibration's test picture: a sample portrait beside a
// grey step wedge, smooth grey and colour ramps and a few saturated patches,
// so brightness, contrast, gamma and the colour balance all show on it.
//
// Usage: make_calibration <portrait> <output .jpg>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_calibration <portrait> <output .jpg>\n");
    return 2;
  }
  const QImage portrait(QString::fromLocal8Bit(argv[1]));
  if (portrait.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // 6 × 4 inches at 300 dots per inch.
  QImage picture(1800, 1200, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  const QImage face = portrait.scaled(780, 1100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  painter.drawImage(50 + (780 - face.width()) / 2, 50 + (1100 - face.height()) / 2, face);

  const int left = 880, width = 870;
  // Eleven grey steps from black to white.
  for (int i = 0; i <= 10; ++i) {
    const int v = i * 255 / 10;
    const int x0 = left + i * width / 11, x1 = left + (i + 1) * width / 11;
    painter.fillRect(x0, 50, x1 - x0, 140, QColor(v, v, v));
  }
  // Smooth ramps: grey, then each primary and secondary colour from black.
  const QColor ends[] = {Qt::white, Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
  int y = 220;
  for (const QColor& end : ends) {
    QLinearGradient ramp(left, 0, left + width, 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, end);
    painter.fillRect(left, y, width, 90, ramp);
    y += 110;
  }
  // Saturated and skin-like patches.
  const QColor patches[] = {QColor(200, 30, 30),   QColor(30, 160, 40),  QColor(30, 60, 190),
                            QColor(224, 172, 140), QColor(180, 120, 90), QColor(128, 128, 128)};
  for (int i = 0; i < 6; ++i) painter.fillRect(left + i * width / 6, y, width / 6 - 10, 140, patches[i]);
  painter.end();

  QSaveFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::WriteOnly)) return 1;
  QImageWriter writer(&file, "jpg");
  writer.setQuality(92);
  if (!writer.write(picture) || !file.commit()) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
