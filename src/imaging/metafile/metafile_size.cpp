/*
 * Size and type rules both renderers go by: tests on the first bytes, the proportion check, the
 * pixel cap for a rendering and the size it is rendered at.
 */
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "foundation/bitmap32.h"
#include "foundation/numerics.h"
#include "imaging/metafile/metafile_render.h"

namespace idsnap::metafile {

QSize MetafileTargetSize(const QSizeF& natural, int width, int height) {
  if (!(natural.width() > 0) || !(natural.height() > 0) || !std::isfinite(natural.width()) ||
      !std::isfinite(natural.height()))
    return {};
  // Capping at 1e9 before rounding keeps each side within int, and no side falls below 1; natural
  // 400 x 100 asked at width 800 gives 800 x 200.
  auto side = [](double v) { return std::max(1, Round(std::min(v, 1e9))); };
  if (width > height) {
    if (width > 0) return QSize(width, side(width * natural.height() / natural.width()));
  } else if (height > 0) {
    return QSize(side(height * natural.width() / natural.height()), height);
  }
  // Natural 4000 x 3000 is 12M pixels, above the 4M cap: scale sqrt(1/3) gives 2309 x 1732.
  const double pixels = natural.width() * natural.height();
  const double scale = pixels > double(kMaxNaturalPixels) ? std::sqrt(double(kMaxNaturalPixels) / pixels) : 1.0;
  return QSize(side(natural.width() * scale), side(natural.height() * scale));
}

bool IsEmf(const QByteArray& data) {
  return data.size() >= 88 && qFromLittleEndian<uint32_t>(data.constData()) == 1 &&
         qFromLittleEndian<uint32_t>(data.constData() + 40) == 0x464D4520;  // " EMF"
}

bool IsWmf(const QByteArray& data) {
  if (data.size() < 18) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
  const bool placeable = p[0] == 0xD7 && p[1] == 0xCD && p[2] == 0xC6 && p[3] == 0x9A;
  const bool plain = (p[0] == 1 || p[0] == 2) && p[1] == 0 && p[2] == 9 && p[3] == 0;
  return placeable || plain;
}

bool ProportionsInRange(double width, double height) {
  return width > 0 && height > 0 && width <= height * kMaxProportion && height <= width * kMaxProportion;
}

int64_t MetafilePixelLimit(int width, int height) {
  const int64_t side = std::max(width, height);
  if (side <= 0) return kMaxNaturalPixels;
  // Width 500 gives 4 x 500 x 500 = 1M, raised to the 4M floor; the result stays within
  // kMaxBitmapPixels.
  return std::clamp<int64_t>(4 * side * side, kMaxNaturalPixels, kMaxBitmapPixels);
}

}  // namespace idsnap::metafile
