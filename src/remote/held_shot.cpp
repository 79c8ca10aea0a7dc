// Shots held in memory: the wholeness check and their names.
#include "remote/held_shot.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>

namespace remote {

namespace {

quint64 BigEndian16(const QByteArray& bytes, qsizetype at) {
  return (quint64(uchar(bytes[at])) << 8) | uchar(bytes[at + 1]);
}

// A JPEG is whole when its markers lead from the start, through its scans,
// to its end marker: each marker segment's length is followed, each scan's
// entropy-coded data runs to the next marker other than a restart. An end
// marker inside a segment (an embedded thumbnail's) is skipped with it.
// What follows the end marker is the camera's and not judged.
bool JpegLooksWhole(const QByteArray& bytes) {
  const qsizetype size = bytes.size();
  const char* data = bytes.constData();
  qsizetype at = 2;  // past the start marker
  bool scanned = false;
  for (;;) {
    if (at >= size || uchar(data[at]) != 0xFF) return false;
    while (at < size && uchar(data[at]) == 0xFF) ++at;  // fill bytes before a marker
    if (at >= size) return false;
    const uchar marker = uchar(data[at++]);
    if (marker == 0xD9) return scanned;
    if (marker == 0x00 || marker == 0xD8) return false;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (size - at < 2) return false;
    const quint64 length = BigEndian16(bytes, at);
    if (length < 2 || length > quint64(size - at)) return false;
    at += qsizetype(length);
    if (marker != 0xDA) continue;
    // The scan's data: a 0xFF in it is followed by 0x00 (stuffed) or a
    // restart marker; any other marker ends it.
    scanned = true;
    for (;;) {
      const void* ff = std::memchr(data + at, 0xFF, size_t(size - at));
      if (!ff) return false;
      at = static_cast<const char*>(ff) - data;
      qsizetype next = at + 1;
      while (next < size && uchar(data[next]) == 0xFF) ++next;
      if (next >= size) return false;
      const uchar after = uchar(data[next]);
      if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
        at = next + 1;
        continue;
      }
      at = next - 1;  // the marker's own 0xFF
      break;
    }
  }
}

// A TIFF's numbers in its own byte order, each read checked against the end.
class TiffReader {
 public:
  TiffReader(const QByteArray& bytes, bool little) : bytes_(bytes), little_(little) {}
  std::optional<quint64> U16(quint64 at) const {
    if (at > Size() || Size() - at < 2) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes_.constData() + at);
    return little_ ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
  }
  std::optional<quint64> U32(quint64 at) const {
    if (at > Size() || Size() - at < 4) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes_.constData() + at);
    return little_ ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
  }
  quint64 Size() const { return static_cast<quint64>(bytes_.size()); }

 private:
  const QByteArray& bytes_;
  bool little_;
};

// The values of a SHORT or LONG directory entry, read where they lie and
// never copied; their count is bounded by the bytes they must lie in.
class TiffValues {
 public:
  // None when the entry is of another type or its values lie outside the bytes.
  static std::optional<TiffValues> At(const TiffReader& tiff, quint64 entry) {
    const auto type = tiff.U16(entry + 2), count = tiff.U32(entry + 4);
    if (!type || !count || (*type != 3 && *type != 4)) return std::nullopt;
    const quint64 width = *type == 3 ? 2 : 4;
    if (*count > tiff.Size() / width) return std::nullopt;
    quint64 at = entry + 8;
    if (width * *count > 4) {
      const auto offset = tiff.U32(entry + 8);
      if (!offset) return std::nullopt;
      at = *offset;
    }
    if (at > tiff.Size() || tiff.Size() - at < width * *count) return std::nullopt;
    return TiffValues(tiff, at, width, *count);
  }
  quint64 Count() const { return count_; }
  quint64 operator[](quint64 i) const { return *(width_ == 2 ? tiff_->U16(at_ + 2 * i) : tiff_->U32(at_ + 4 * i)); }

 private:
  TiffValues(const TiffReader& tiff, quint64 at, quint64 width, quint64 count)
      : tiff_(&tiff), at_(at), width_(width), count_(count) {}
  const TiffReader* tiff_;
  quint64 at_, width_, count_;
};

// Every directory of the chain and every strip (and embedded JPEG) it
// names must lie within the bytes. Each directory is visited once, a
// camera's file has a handful, and of each pair of tags only its first
// entry is read: the work is linear in the bytes, the memory constant.
bool TiffLooksWhole(const QByteArray& bytes, bool little) {
  constexpr int kDirectories = 16;  // more, or a loop: not a camera's file
  const TiffReader tiff(bytes, little);
  quint64 visited[kDirectories] = {};
  auto next = tiff.U32(4);
  for (int directories = 0; next && *next != 0; ++directories) {
    const quint64 at = *next;
    if (directories >= kDirectories || std::find(visited, visited + directories, at) != visited + directories)
      return false;
    visited[directories] = at;
    const auto count = tiff.U16(at);
    if (!count || at + 2 + 12 * *count + 4 > tiff.Size()) return false;
    // Strip offsets and their lengths; the embedded JPEG's offset and length.
    struct Pair {
      quint16 offsets, lengths;
      std::optional<quint64> offsetsEntry, lengthsEntry;
    } pairs[] = {{0x111, 0x117, {}, {}}, {0x201, 0x202, {}, {}}};
    for (quint64 i = 0; i < *count; ++i) {
      const quint64 entry = at + 2 + 12 * i;
      const quint64 tag = *tiff.U16(entry);
      for (Pair& pair : pairs) {
        if (tag == pair.offsets && !pair.offsetsEntry) pair.offsetsEntry = entry;
        if (tag == pair.lengths && !pair.lengthsEntry) pair.lengthsEntry = entry;
      }
    }
    for (const Pair& pair : pairs) {
      std::optional<TiffValues> offsets, lengths;
      if (pair.offsetsEntry && !(offsets = TiffValues::At(tiff, *pair.offsetsEntry))) return false;
      if (pair.lengthsEntry && !(lengths = TiffValues::At(tiff, *pair.lengthsEntry))) return false;
      if (!offsets || !lengths) continue;
      for (quint64 i = 0; i < offsets->Count() && i < lengths->Count(); ++i)
        if ((*offsets)[i] > tiff.Size() || (*lengths)[i] > tiff.Size() - (*offsets)[i]) return false;
    }
    next = tiff.U32(at + 2 + 12 * *count);
  }
  return next.has_value();
}

}  // namespace

bool ShotLooksWhole(const QByteArray& bytes) {
  if (bytes.startsWith(QByteArray("\xFF\xD8", 2))) return JpegLooksWhole(bytes);
  if (bytes.startsWith(QByteArray("II*\0", 4))) return TiffLooksWhole(bytes, true);
  if (bytes.startsWith(QByteArray("MM\0*", 4))) return TiffLooksWhole(bytes, false);
  return true;
}

QString HeldShotName(const QString& folder, const HeldShot& shot) {
  QString suffix = QStringLiteral("jpg");
  const QString own = QFileInfo(shot.itemName).suffix();
  if (!own.isEmpty() && !shot.bytes.startsWith(QByteArray("\xFF\xD8", 2))) suffix = own;
  const QString base = folder + QLatin1Char('/') + shot.requested.toString(QStringLiteral("yyMMddHHmmss"));
  QString name = base + QLatin1Char('.') + suffix;
  for (int n = 1; QFileInfo::exists(name); ++n)
    name = base + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + suffix;
  return name;
}

}  // namespace remote
