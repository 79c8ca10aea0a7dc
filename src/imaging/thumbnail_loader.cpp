#include "imaging/thumbnail_loader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <cmath>

#include "foundation/concurrency_budget.h"
#include "imaging/exif_orientation.h"
#include "imaging/jpeg_rotate.h"
#include "imaging/picture_files.h"
#include "imaging/picture_files_internal.h"

namespace idsnap {

namespace {

// The EXIF block sits among the first markers; 256 KB also covers a large
// colour profile before it.
constexpr qint64 kHeadBytes = 256 * 1024;
// An EXIF thumbnail of another shape than the photo carries bars.
constexpr double kAspectTolerance = 0.03;
constexpr int kRawAtOnce = 2;

// The EXIF thumbnail when it is big enough and of the photo's shape.
QImage FromExifThumbnail(const QByteArray& head, QSize box, bool autoRotatePhoto) {
  if (head.size() < 4 || uint8_t(head[0]) != 0xFF || uint8_t(head[1]) != 0xD8) return {};
  int orientation = 1;
  const QByteArray thumb = ExifThumbnail(head, &orientation);
  if (thumb.isEmpty()) return {};
  QBuffer headBuffer;
  headBuffer.setData(head);
  headBuffer.open(QIODevice::ReadOnly);
  QImageReader photoReader(&headBuffer, "jpeg");
  const QSize photo = photoReader.size();
  if (!photo.isValid() || photo.isEmpty()) return {};
  // The thumbnail's header is not trusted either: it goes through the bounded
  // JPEG decoder, at the smallest scale that still covers the box.
  if (thumb.size() < 3 || uint8_t(thumb[0]) != 0xFF || uint8_t(thumb[1]) != 0xD8 || uint8_t(thumb[2]) != 0xFF)
    return {};
  const PictureLoadResult decoded =
      LoadPictureToBitmap32({.source = thumb, .width = box.width(), .height = box.height(), .autoRotate = false});
  if (!decoded.Ok()) return {};
  const QImage image = decoded.bitmap.Image();
  if (std::max(image.width(), image.height()) < std::max(box.width(), box.height())) return {};
  const double a = double(photo.width()) / photo.height();
  const double b = double(image.width()) / image.height();
  if (std::abs(a - b) > kAspectTolerance * a) return {};
  if (!autoRotatePhoto) return image;
  try {
    return ApplyExifOrientation(image, orientation);
  } catch (const std::exception&) {
    return {};  // the decoded picture stands in
  }
}

// The file is there and may be read: whatever its bytes, it has a tile.
bool Openable(const QString& fileName) {
  QFile file;
  return picture_files::OpenRegularFile(file, fileName);
}

}  // namespace

QImage BrokenPictureThumbnail(QSize box) {
  QImage tile(box, QImage::Format_ARGB32_Premultiplied);
  tile.fill(QColor(0xE4, 0xE4, 0xE4));
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = box.width(), h = box.height();
  p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
  p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
  // A small landscape picture, torn along a zigzag with its halves apart.
  const QRectF photo(w * 0.2, h * 0.25, w * 0.6, h * 0.5);
  const qreal tear = photo.center().x();
  QPolygonF zigzag;
  for (int i = 0; i <= 4; ++i)
    zigzag << QPointF(tear + ((i % 2) ? w * 0.04 : -w * 0.04), photo.top() + photo.height() * i / 4);
  for (int side = 0; side < 2; ++side) {
    QPolygonF half;
    if (side == 0) {
      half << photo.topLeft() << zigzag << photo.bottomLeft();
    } else {
      half << photo.topRight() << zigzag << photo.bottomRight();
    }
    p.save();
    p.translate(side == 0 ? -w * 0.04 : w * 0.04, side == 0 ? h * 0.02 : -h * 0.02);
    QPainterPath clip;
    clip.addPolygon(half);
    clip.closeSubpath();
    p.setClipPath(clip);
    p.fillRect(photo, QColor(0xFA, 0xFA, 0xFA));
    QPolygonF hills;
    hills << QPointF(photo.left(), photo.bottom())
          << QPointF(photo.left() + photo.width() * 0.35, photo.top() + photo.height() * 0.45)
          << QPointF(photo.left() + photo.width() * 0.6, photo.top() + photo.height() * 0.7)
          << QPointF(photo.left() + photo.width() * 0.8, photo.top() + photo.height() * 0.5)
          << QPointF(photo.right(), photo.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8C, 0x8C, 0x8C));
    p.drawPolygon(hills);
    p.setBrush(QColor(0xB4, 0xB4, 0xB4));
    p.drawEllipse(QPointF(photo.left() + photo.width() * 0.75, photo.top() + photo.height() * 0.28), w * 0.05,
                  w * 0.05);
    p.setClipping(false);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
    p.restore();
  }
  // A red mark: this one is not the photo itself.
  p.setPen(QPen(QColor(0xD0, 0x30, 0x30), 2.5, Qt::SolidLine, Qt::RoundCap));
  const QPointF mark(w * 0.78, h * 0.2);
  const qreal r = w * 0.07;
  p.drawLine(mark + QPointF(-r, -r), mark + QPointF(r, r));
  p.drawLine(mark + QPointF(-r, r), mark + QPointF(r, -r));
  p.end();
  return tile;
}

QImage LoadThumbnail(const QString& fileName, bool autoRotatePhoto, QSize box, QString* error) {
  QImage image;
  {
    // A link named .png may lead to a pipe, whose reader would wait for ever.
    QFile file;
    if (!picture_files::OpenRegularFile(file, fileName, error)) return {};
    image = FromExifThumbnail(file.read(kHeadBytes), box, autoRotatePhoto);
  }
  if (image.isNull()) {
    // A camera RAW is developed whole: a few at a time keep memory bounded.
    static QSemaphore rawSlots(kRawAtOnce);
    QSemaphoreReleaser slot;
    if (GetRawFileKind(QFileInfo(fileName).suffix()) != 0) {
      rawSlots.acquire();
      slot = QSemaphoreReleaser(&rawSlots);
    }
    const PictureLoadResult loaded = LoadPictureToBitmap32(
        {.source = fileName, .width = box.width(), .height = box.height(), .autoRotate = autoRotatePhoto});
    if (!loaded.Ok()) {
      if (error) *error = loaded.error;
      return {};
    }
    image = loaded.bitmap.Image();
  }
  if (image.width() > box.width() || image.height() > box.height())
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ThumbnailLoader::ThumbnailLoader(bool autoRotatePhoto, QObject* parent)
    : QObject(parent),
      autoRotatePhoto_(autoRotatePhoto),
      pool_(std::make_unique<QThreadPool>()),
      generation_(std::make_shared<std::atomic<int>>(0)) {
  pool_->setMaxThreadCount(ConcurrencyBudget::Current().Threads());
  // Workers linger so a refresh does not start threads again.
  pool_->setExpiryTimeout(30000);
}

ThumbnailLoader::~ThumbnailLoader() {
  Cancel();
  pool_->waitForDone();
}

void ThumbnailLoader::SetMaxThreads(int count) { pool_->setMaxThreadCount(std::max(1, count)); }

int ThumbnailLoader::MaxThreads() const { return pool_->maxThreadCount(); }

void ThumbnailLoader::Cancel() {
  generation_->fetch_add(1);
  pool_->clear();
  pending_ = 0;
}

void ThumbnailLoader::Load(const QStringList& files, QSize box) {
  Cancel();
  const int generation = generation_->load();
  pending_ = int(files.size());
  if (files.isEmpty()) {
    emit BatchFinished();
    return;
  }
  const auto current = generation_;
  for (const QString& file : files) {
    pool_->start([this, current, generation, file, box, autoRotate = autoRotatePhoto_, gate = gate_] {
      if (current->load() != generation) return;
      if (gate) gate(file);
      QImage thumbnail;
      try {
        thumbnail = LoadThumbnail(file, autoRotate, box);
      } catch (...) {
        // Reported below like any other file that cannot be decoded.
      }
      if (thumbnail.isNull() && Openable(file)) thumbnail = BrokenPictureThumbnail(box);
      if (current->load() != generation) return;
      // Queued to this object: dropped if the loader is gone by then.
      QMetaObject::invokeMethod(
          this, [this, generation, file, thumbnail] { Deliver(generation, file, thumbnail); }, Qt::QueuedConnection);
    });
  }
}

void ThumbnailLoader::Deliver(int generation, const QString& fileName, const QImage& thumbnail) {
  if (generation != generation_->load()) return;
  emit ThumbnailReady(fileName, thumbnail);
  if (--pending_ == 0) emit BatchFinished();
}

}  // namespace idsnap
