// The costume files of the clothes library: per costume a thumbnail
// ("<base>.png", a tenth of the costume's size) and two part files whose
// head is scrambled: "<base>.part1" the transparency as a grey picture,
// "<base>.part2" the colour picture.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "foundation/bitmap32.h"

namespace idsnap::retouch {

// The scrambled head: the first min(16000, size − 1) bytes.
inline constexpr qsizetype kCostumeScrambledHead = 16000;
// Part files above this are refused before they are read.
inline constexpr qint64 kMaxCostumePartBytes = qint64(256) << 20;

inline const QString kCostumeThumbExt = QStringLiteral(".png");
inline const QString kCostumePart1Ext = QStringLiteral(".part1");
inline const QString kCostumePart2Ext = QStringLiteral(".part2");

// Scrambles or unscrambles (the operation is its own inverse) the head of a
// part file's bytes; the last byte is never touched.
void ScrambleCostumeHead(QByteArray& bytes);

// The file with its last extension replaced by `ext` (with its dot).
QString CostumeSibling(const QString& fileName, const QString& ext);

// Reads one part file into `bitmap`: unscrambled and decoded by content.
// False, with the bitmap empty, when the file is missing, above the cap,
// unreadable or not a picture.
bool LoadCostumePart(Bitmap32& bitmap, const QString& fileName);

// The grey picture's intensity as alpha.
inline uint8_t CostumeAlpha(uint32_t argb) {
  return uint8_t((61 * ((argb >> 16) & 0xFF) + 174 * ((argb >> 8) & 0xFF) + 21 * (argb & 0xFF)) >> 8);
}

// The costume of a thumbnail path: the colour part with the grey part's
// intensity as alpha, draw mode blend. Empty when a part is missing,
// damaged, or the two differ in size.
Bitmap32 LoadCostume(const QString& thumbnailPath);

// Keeps the last costume decoded, by its path and its parts' sizes and
// times, so re-applying parameters does not decode the parts again.
class CostumeCache {
 public:
  Bitmap32 Load(const QString& thumbnailPath);

 private:
  QString key_;
  Bitmap32 costume_;
};

}  // namespace idsnap::retouch
