// Rendering Windows metafiles into pictures. The two converters behind it
// (libemf2svg for EMF, GraphicsMagick's WMF coder for WMF) export symbols of
// the same name, so each lives in a helper program of its own
// (idsnap-metafile-emf, idsnap-metafile-wmf) that the picture loader starts
// under a memory and time limit; no program links both. The helpers speak:
//   idsnap-metafile-emf|wmf WIDTH HEIGHT MAX_PIXELS   (metafile on stdin)
//   stdout: "IDSM", UInt32 width, UInt32 height, then the ARGB32 rows
//   (little-endian 0xAARRGGBB words, straight alpha); exit code 0.
//   On failure: the reason (UTF-8) on stderr, exit code 2; exit code 3 when
//   the picture cannot be written out.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>

namespace idsnap::metafile {

// By the first bytes: an enhanced metafile (its header record and signature),
// a Windows metafile (placeable or bare).
bool IsEmf(const QByteArray& data);
bool IsWmf(const QByteArray& data);

// Largest metafile read.
inline constexpr qsizetype kMaxMetafileBytes = qsizetype(64) << 20;
// A natural size (no width or height asked for) above this many pixels is
// scaled down to it: frames come from the file and are not trusted.
inline constexpr int64_t kMaxNaturalPixels = 4'000'000;

// A drawing longer than this many times its width (or the other way round),
// or mapped onto its picture with scales differing by more, is refused: the
// painter's work on it is out of all proportion to the picture.
inline constexpr double kMaxProportion = 100;
bool ProportionsInRange(double width, double height);

// Pixels a rendering may have: the natural-size cap, or for a given width
// or height room for four times its square (a frame of extreme proportions
// is refused rather than drawn a mile long), within the picture cap.
int64_t MetafilePixelLimit(int width, int height);

// The picture, or the reason it could not be made.
struct Rendered {
  QImage image;  // Format_ARGB32, transparent where nothing is drawn
  QString error;
};

// Size a metafile is rendered at: the given width and proportional height
// when width > height, else the given height and proportional width; the
// natural size (scaled down to kMaxNaturalPixels) when the driving side is
// not above 0. Empty for a natural size that is not positive.
QSize MetafileTargetSize(const QSizeF& natural, int width, int height);

// Each never throws. maxPixels bounds the rendered picture.
Rendered RenderEmf(const QByteArray& data, int width, int height, int64_t maxPixels);
Rendered RenderWmf(const QByteArray& data, int width, int height, int64_t maxPixels);

}  // namespace idsnap::metafile
