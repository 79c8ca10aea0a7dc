/*
 * Reads costume files back into one bitmap. Each part file's head is unscrambled with the same XOR
 * routine the writer uses, then decoded by content. LoadCostume finds both parts next to the
 * thumbnail through CostumeSibling and puts the grey part's intensity into the colour part's
 * alpha. CostumeCache keeps the last merged costume, keyed on the path plus the size and
 * modification time of all three files, so unchanged files are not decoded again.
 */
#include "retouch/costume_files.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <new>

#include "foundation/xor_scrambler.h"
#include "imaging/picture_files.h"

namespace idsnap::retouch {

// n is min(16000, size - 1): an empty or one-byte array is left alone, and a 10-byte array has
// bytes 0 to 8 changed. The key repeats every keyLength bytes.
void ScrambleCostumeHead(QByteArray& bytes) {
  const qsizetype n = std::min(kCostumeScrambledHead, bytes.size() - 1);
  if (n <= 0) return;
  constexpr qsizetype keyLength = sizeof(kXorKeyCostume) - 1;
  char* data = bytes.data();
  for (qsizetype i = 0; i < n; ++i) data[i] = char(uint8_t(data[i]) ^ uint8_t(kXorKeyCostume[i % keyLength]));
}

// "a/b/shirt.png" with ".part1" gives "a/b/shirt.part1". Because dot must be above 0, a name like
// ".png" keeps its whole name as the base.
QString CostumeSibling(const QString& fileName, const QString& ext) {
  const QFileInfo info(fileName);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString folder = fileName.left(fileName.size() - name.size());
  return folder + base + ext;
}

bool LoadCostumePart(Bitmap32& bitmap, const QString& fileName) {
  // Cleared first, so each false return below leaves the bitmap empty.
  bitmap.Reset();
  QFile file(fileName);
  const QFileInfo info(fileName);
  if (!info.isFile() || info.size() > kMaxCostumePartBytes || !file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes;
  try {
    // Read to the size checked above: a larger buffer would be allocated whole.
    bytes.resize(qsizetype(info.size()));
    const qint64 n = file.read(bytes.data(), bytes.size());
    // An empty file or a failed read fails; a short read is trimmed to what was read.
    if (n <= 0) return false;
    bytes.resize(qsizetype(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Unscrambled before decoding, so the decoder sees the real file header.
  ScrambleCostumeHead(bytes);
  PictureLoadRequest request;
  request.source = std::move(bytes);
  request.autoRotate = false;
  PictureLoadResult loaded = LoadPictureToBitmap32(request);
  if (!loaded.Ok()) return false;
  bitmap.TakePixels(loaded.bitmap);
  bitmap.DrawMode = dmBlend;
  return !bitmap.Empty();
}

// The colour part is loaded first; a missing part, a failed load or differing sizes give an empty
// bitmap.
Bitmap32 LoadCostume(const QString& thumbnailPath) {
  if (!QFileInfo(thumbnailPath).isFile()) return {};
  Bitmap32 grey, colour;
  if (!LoadCostumePart(colour, CostumeSibling(thumbnailPath, kCostumePart2Ext)) ||
      !LoadCostumePart(grey, CostumeSibling(thumbnailPath, kCostumePart1Ext)))
    return {};
  if (grey.Width() != colour.Width() || grey.Height() != colour.Height()) return {};
  for (int y = 0; y < colour.Height(); ++y) {
    uint32_t* c = colour.ScanLine(y);
    const uint32_t* g = grey.ScanLine(y);
    // Colour RGB is kept and alpha is replaced. The weights sum to 256, so a grey of 0xFF gives
    // alpha 255.
    for (int x = 0; x < colour.Width(); ++x) c[x] = (c[x] & 0x00FFFFFFu) | uint32_t(CostumeAlpha(g[x])) << 24;
  }
  colour.DrawMode = dmBlend;
  return colour;
}

Bitmap32 CostumeCache::Load(const QString& thumbnailPath) {
  auto stamp = [](const QString& file) {
    const QFileInfo info(file);
    return QStringLiteral("%1/%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
  };
  const QString key = thumbnailPath + QLatin1Char('|') + stamp(CostumeSibling(thumbnailPath, kCostumePart1Ext)) +
                      QLatin1Char('|') + stamp(CostumeSibling(thumbnailPath, kCostumePart2Ext)) + QLatin1Char('|') +
                      stamp(thumbnailPath);
  // A cached costume is reused only when the key matches and it is not empty. A failed load clears
  // key_, so the next call tries again.
  if (key == key_ && !costume_.Empty()) return costume_;
  costume_ = LoadCostume(thumbnailPath);
  key_ = costume_.Empty() ? QString() : key;
  return costume_;
}

}  // namespace idsnap::retouch
