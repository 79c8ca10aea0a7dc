// The turn's own walks over a file's structure, without the file system:
// a PNG's chunks (carried onto a written PNG and compared), a WebP's chunks,
// and a TIFF's directory chain and first directory, turned through libtiff.
// The first byte picks the walk; the rest is the file.
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageWriter>

#include "foundation/exception.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "imaging/picture_files_internal.h"
#include "imaging/tiff_turn.h"
#include "imaging/turn_extras.h"

namespace idsnap::fuzz {

namespace {

// What the writer made of a small picture: the PNG the original's chunks
// are carried onto.
const QByteArray& WrittenPng() {
  static const QByteArray png = [] {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
  }();
  return png;
}

// Whether every chunk of a PNG lies within its data, as the turn checks
// before any decoder runs.
bool ChunksFit(const QByteArray& png) {
  try {
    picture_files::CheckPngChunks(png);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

int FuzzTurnWalks(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int walk = data[0] % 3;
  const QByteArray file = Bytes(data + 1, size - 1);
  if (walk == 0) {
    const QByteArray carried =
        turn_extras::WithPngCarried(file, WrittenPng(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    if (!ChunksFit(file) && carried != WrittenPng())
      Violated("chunks carried from a PNG whose chunks run past its data");
    turn_extras::KeepsAll("png", file, carried);
    turn_extras::KeepsAll("png", file, file);
  } else if (walk == 1) {
    turn_extras::KeepsAll("webp", file, file);
  } else {
    QList<uint16_t> tags;
    int pages = 0;
    tiff_turn::FirstDirectoryTags(file, tags, &pages);
    const tiff_turn::Turned turned = tiff_turn::TurnTiff(file, 90);
    if (!turned.bytes.isEmpty()) {
      if (!tiff_turn::FirstDirectoryTags(turned.bytes, tags, &pages) || pages != 1)
        Violated("a turned TIFF is not one readable directory");
      if (turned.refusal != TurnRefusal::None) Violated("a turned TIFF reported as refused");
    }
  }
  return 0;
}

}  // namespace idsnap::fuzz
