// Small pictures and paint probes for the retouch layer tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>

#include "foundation/bitmap32.h"
#include "foundation/layers.h"

namespace idsnap::test {

// Each pixel from colour(x, y).
inline Bitmap32 Picture(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  Bitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, colour(x, y));
  return b;
}

inline Bitmap32 Solid(int width, int height, uint32_t argb) {
  return Picture(width, height, [argb](int, int) { return argb; });
}

// What the layer paints on a transparent canvas at the mapping.
inline QImage Painted(Layer& layer, QSize size, double scale = 1, QPointF offset = {}) {
  QImage canvas(size, QImage::Format_ARGB32);
  canvas.fill(0);
  QPainter painter(&canvas);
  layer.Paint(painter, scale, offset);
  painter.end();
  return canvas;
}

// The built program folder's marker, put where the layers look for it.
inline bool InstallBuiltMarker(const QString& programDir) {
  const QString target = programDir + "Resources/Images/Marker2.png";
  QDir().mkpath(QFileInfo(target).path());
  QFile::remove(target);
  return QFile::copy(QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/Resources/Images/Marker2.png"), target);
}

}  // namespace idsnap::test
