// Enhanced metafiles: libemf2svg turns the records into SVG and Qt renders it
// on a transparent bitmap at the size asked for. The record framing is checked
// here first so the converter never walks outside the data.
#include <emf2svg.h>

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

const QString kEmfError = QStringLiteral("EMetafileError");

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kEmfHeaderSize = 88;
// The SVG text grows several times over the records; real metafiles are far
// smaller than this.
constexpr qsizetype kMaxEmfBytes = qsizetype(64) << 20;

uint32_t U32At(const QByteArray& data, size_t offset) {
  uint32_t v;
  std::memcpy(&v, data.constData() + offset, 4);
  return qFromLittleEndian(v);
}

// Length of the records up to and including EMR_EOF; throws on bad framing.
size_t CheckedEmfLength(const QByteArray& data) {
  const size_t size = size_t(data.size());
  size_t pos = 0;
  while (pos + 8 <= size) {
    const uint32_t type = U32At(data, pos);
    const uint32_t recordSize = U32At(data, pos + 4);
    if (recordSize < 8 || recordSize % 4 != 0 || recordSize > size - pos)
      throw Exception(kEmfError, QStringLiteral("Corrupt metafile record at %1").arg(pos));
    if (pos == 0 && (type != kEmrHeader || recordSize < kEmfHeaderSize))
      throw Exception(kEmfError, QStringLiteral("Corrupt metafile header"));
    pos += recordSize;
    if (type == kEmrEof) return pos;
  }
  throw Exception(kEmfError, QStringLiteral("Metafile has no end record"));
}

int32_t I32At(const QByteArray& data, size_t offset) { return int32_t(U32At(data, offset)); }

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

}  // namespace

QSize MetafileTargetSize(const QSizeF& natural, int width, int height) {
  if (!(natural.width() > 0) || !(natural.height() > 0))
    throw Exception(kEmfError, QStringLiteral("Metafile has no size"));
  const QSize naturalSize(std::max(1, Round(natural.width())), std::max(1, Round(natural.height())));
  if (width > height) {
    if (width <= 0) return naturalSize;
    return QSize(width, std::max(1, Round(width * natural.height() / natural.width())));
  }
  if (height <= 0) return naturalSize;
  return QSize(std::max(1, Round(height * natural.width() / natural.height())), height);
}

bool IsEmf(const QByteArray& data) {
  return size_t(data.size()) >= kEmfHeaderSize && U32At(data, 0) == kEmrHeader && U32At(data, 40) == kEmfSignature;
}

Bitmap32 RenderEmf(const QByteArray& data, int width, int height) {
  if (!IsEmf(data)) return {};
  if (data.size() > kMaxEmfBytes) throw Exception(kEmfError, QStringLiteral("Metafile is too large"));
  QByteArray records = data.left(qsizetype(CheckedEmfLength(data)));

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
  const QByteArray svgText = svg ? QByteArray(svg, qsizetype(svgLength)) : QByteArray();
  std::free(svg);
  if (!ok || svgText.isEmpty()) throw Exception(kEmfError, QStringLiteral("Cannot convert the metafile"));

  QSvgRenderer renderer(svgText);
  if (!renderer.isValid()) throw Exception(kEmfError, QStringLiteral("Cannot render the metafile"));
  QSizeF natural = NaturalSize(data);
  if (natural.isEmpty()) natural = renderer.defaultSize();
  if (natural.isEmpty()) natural = renderer.viewBoxF().size();
  const QSize target = MetafileTargetSize(natural, width, height);
  CheckPictureSize(target.width(), target.height());

  QImage canvas(target, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) throw OutOfMemory();
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(target)));
  }
  return Bitmap32(canvas);
}

}  // namespace idsnap::picture_files
