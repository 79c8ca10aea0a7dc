// Enhanced metafiles: libemf2svg turns the records into SVG and Qt renders it
// on a transparent picture at the size asked for. The header and the record
// framing are checked here first, so the converter never reads outside the
// data; its SVG is bounded before it is rasterised.
#include <emf2svg.h>

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "imaging/metafile/render_common.h"

namespace idsnap::metafile {

namespace {

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr size_t kEmfHeaderSize = 88;
// The SVG text grows several times over the records; real metafiles stay
// far below this.
constexpr qsizetype kMaxSvgBytes = qsizetype(64) << 20;
// Sides of the SVG's view box in the metafile's logical units.
constexpr double kMinViewBoxSide = 1e-3;
constexpr double kMaxViewBoxSide = 1e9;

uint32_t U32At(const QByteArray& data, size_t offset) {
  uint32_t v;
  std::memcpy(&v, data.constData() + offset, 4);
  return qFromLittleEndian(v);
}
int32_t I32At(const QByteArray& data, size_t offset) { return int32_t(U32At(data, offset)); }

// A part of the header record (offset and byte count from the record's
// start) lies inside it.
bool InsideHeader(uint64_t offset, uint64_t bytes, uint32_t headerSize) {
  return offset >= kEmfHeaderSize && offset <= headerSize && bytes <= headerSize - offset;
}

// Length of the records up to and including EMR_EOF; refuses bad framing and
// header fields pointing outside the header.
size_t CheckedEmfLength(const QByteArray& data) {
  const size_t size = size_t(data.size());
  const uint32_t headerSize = U32At(data, 4);
  if (headerSize < kEmfHeaderSize || headerSize % 4 != 0 || headerSize > size)
    throw Refused{QStringLiteral("Corrupt metafile header")};
  const uint32_t descriptionChars = U32At(data, 60), descriptionAt = U32At(data, 64);
  if (descriptionChars > 0 && !InsideHeader(descriptionAt, uint64_t(descriptionChars) * 2, headerSize))
    throw Refused{QStringLiteral("Corrupt metafile description")};
  if (headerSize >= 100) {  // the pixel format descriptor
    const uint32_t formatBytes = U32At(data, 88), formatAt = U32At(data, 92);
    if (formatBytes > 0 && !InsideHeader(formatAt, formatBytes, headerSize))
      throw Refused{QStringLiteral("Corrupt metafile pixel format")};
  }
  size_t pos = 0;
  while (pos + 8 <= size) {
    const uint32_t type = U32At(data, pos);
    const uint32_t recordSize = U32At(data, pos + 4);
    if (recordSize < 8 || recordSize % 4 != 0 || recordSize > size - pos)
      throw Refused{QStringLiteral("Corrupt metafile record at %1").arg(pos)};
    if (pos > 0 && type == kEmrHeader) throw Refused{QStringLiteral("Corrupt metafile record at %1").arg(pos)};
    pos += recordSize;
    if (type == kEmrEof) return pos;
  }
  throw Refused{QStringLiteral("Metafile has no end record")};
}

// Device pixels of the header's frame (0.01 mm, inclusive), through the
// reference device's pixels per millimetre, as the system plays a metafile;
// the inclusive bounds when the frame is unusable.
QSizeF NaturalSize(const QByteArray& header) {
  const double frameW = double(I32At(header, 32)) - I32At(header, 24);
  const double frameH = double(I32At(header, 36)) - I32At(header, 28);
  const double devX = I32At(header, 72), devY = I32At(header, 76);
  const double mmX = I32At(header, 80), mmY = I32At(header, 84);
  if (frameW > 0 && frameH > 0 && devX > 0 && devY > 0 && mmX > 0 && mmY > 0)
    return QSizeF(frameW / 100.0 * devX / mmX, frameH / 100.0 * devY / mmY);
  const double boundsW = double(I32At(header, 16)) - I32At(header, 8) + 1;
  const double boundsH = double(I32At(header, 20)) - I32At(header, 12) + 1;
  if (boundsW > 0 && boundsH > 0) return QSizeF(boundsW, boundsH);
  return {};
}

QImage Render(const QByteArray& data, int width, int height, int64_t maxPixels) {
  if (!IsEmf(data)) throw Refused{QStringLiteral("Not an enhanced metafile")};
  if (data.size() > kMaxMetafileBytes) throw Refused{QStringLiteral("Metafile is too large")};
  QByteArray records = data.left(qsizetype(CheckedEmfLength(data)));
  // The description and the pixel format play no part in the drawing, and
  // the converter reads the description up to a NUL wherever it points: both
  // are dropped from the header it gets.
  const auto clear = [&records](size_t offset) { std::memset(records.data() + offset, 0, 8); };
  clear(60);
  if (U32At(records, 4) >= 100) clear(88);

  generatorOptions options;
  std::memset(&options, 0, sizeof(options));
  options.svgDelimiter = true;
  char* svg = nullptr;
  size_t svgLength = 0;
  int ok;
  {
    // The converter is not documented as reentrant.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    ok = emf2svg(records.data(), size_t(records.size()), &svg, &svgLength, &options);
  }
  if (svgLength > size_t(kMaxSvgBytes)) {
    std::free(svg);
    throw Refused{QStringLiteral("Metafile is too complex")};
  }
  const QByteArray svgText = svg ? QByteArray(svg, qsizetype(svgLength)) : QByteArray();
  std::free(svg);
  if (!ok || svgText.isEmpty()) throw Refused{QStringLiteral("Cannot convert the metafile")};

  QSvgRenderer renderer(svgText);
  if (!renderer.isValid()) throw Refused{QStringLiteral("Cannot render the metafile")};
  // The drawing is mapped from its view box onto the picture: a box without
  // area (or of absurd size) would scale every stroke beyond measure.
  const QRectF box = renderer.viewBoxF();
  if (!(box.width() >= kMinViewBoxSide && box.height() >= kMinViewBoxSide && box.width() <= kMaxViewBoxSide &&
        box.height() <= kMaxViewBoxSide))
    throw Refused{QStringLiteral("Metafile has no size")};
  QSizeF natural = NaturalSize(data);
  if (natural.isEmpty()) natural = renderer.defaultSize();
  if (natural.isEmpty()) natural = renderer.viewBoxF().size();
  const QSize target = CheckedTargetSize(natural, width, height, maxPixels, box.size());

  QImage canvas(target, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) throw Refused{QStringLiteral("Out of memory")};
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(target)));
  }
  return canvas.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

Rendered RenderEmf(const QByteArray& data, int width, int height, int64_t maxPixels) {
  return RenderGuarded([&] { return Render(data, width, height, maxPixels); });
}

}  // namespace idsnap::metafile
