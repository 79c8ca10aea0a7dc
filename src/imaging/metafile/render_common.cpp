/*
 * Checks and error handling shared by both renderers: the checked target size, and a wrapper
 * turning a render's picture or failure into a Rendered.
 */
#include "imaging/metafile/render_common.h"

#include <new>

namespace idsnap::metafile {

QSize CheckedTargetSize(const QSizeF& natural, int width, int height, int64_t maxPixels, const QSizeF& box) {
  const QSize target = MetafileTargetSize(natural, width, height);
  if (target.isEmpty()) throw Refused{QStringLiteral("Metafile has no size")};
  // Compares the scales onto the picture: a target of 1000 x 10 from a 100 x 100 box has scales 10
  // and 0.1, a hundredfold apart, which passes; anything beyond that is refused.
  if (!ProportionsInRange(natural.width(), natural.height()) ||
      (!box.isEmpty() && !ProportionsInRange(target.width() / box.width(), target.height() / box.height())))
    throw Refused{QStringLiteral("Metafile proportions are out of range")};
  if (int64_t(target.width()) * target.height() > maxPixels)
    throw Refused{QStringLiteral("Picture is too large (%1 x %2)").arg(target.width()).arg(target.height())};
  return target;
}

Rendered RenderGuarded(const std::function<QImage()>& render) {
  Rendered out;
  try {
    out.image = render();
    // A null picture without an exception counts as running out of memory.
    if (out.image.isNull()) out.error = QStringLiteral("Out of memory");
  } catch (const Refused& r) {
    out.error = r.reason;
  } catch (const std::bad_alloc&) {
    out.error = QStringLiteral("Out of memory");
  }
  return out;
}

}  // namespace idsnap::metafile
