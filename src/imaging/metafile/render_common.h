// What the two renderers share: a refusal, the checked size of the picture
// and the turning of a render into its picture or its reason.
#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>

#include "imaging/metafile/metafile_render.h"

namespace idsnap::metafile {

// Thrown inside a renderer to refuse the metafile.
struct Refused {
  QString reason;
};

// The size to render a drawing of that natural size at (MetafileTargetSize);
// refuses no size, proportions out of range (of the natural size and, when
// the drawing's box is given, of the scales onto the picture) and more than
// maxPixels.
QSize CheckedTargetSize(const QSizeF& natural, int width, int height, int64_t maxPixels, const QSizeF& box = {});

// The picture render makes, or the reason it refused it or ran out of memory.
Rendered RenderGuarded(const std::function<QImage()>& render);

}  // namespace idsnap::metafile
