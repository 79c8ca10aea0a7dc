// Shots held in memory: the wholeness check and their names.
#include "remote/held_shot.h"

#include <QFileInfo>
#include <QtEndian>
#include <optional>
#include <vector>

namespace remote {

namespace {

bool JpegLooksWhole(const QByteArray& bytes) {
  qsizetype end = bytes.size();
  // Some bodies pad a JPEG after its end marker.
  while (end > 2 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\xFF')) --end;
  return end >= 4 && bytes[end - 2] == '\xFF' && bytes[end - 1] == '\xD9';
}

// A TIFF's numbers in its own byte order, each read checked against the end.
class TiffReader {
 public:
  TiffReader(const QByteArray& bytes, bool little) : bytes_(bytes), little_(little) {}
  std::optional<quint64> U16(quint64 at) const {
    if (at + 2 > Size()) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes_.constData() + at);
    return little_ ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
  }
  std::optional<quint64> U32(quint64 at) const {
    if (at + 4 > Size()) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes_.constData() + at);
    return little_ ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
  }
  quint64 Size() const { return static_cast<quint64>(bytes_.size()); }

  // The values of a SHORT or LONG entry at `entry`; none when they lie
  // outside the bytes.
  std::optional<std::vector<quint64>> Values(quint64 entry) const {
    const auto type = U16(entry + 2), count = U32(entry + 4);
    if (!type || !count || (*type != 3 && *type != 4) || *count > 65536) return std::nullopt;
    const quint64 width = *type == 3 ? 2 : 4;
    quint64 at = entry + 8;
    if (width * *count > 4) {
      const auto offset = U32(entry + 8);
      if (!offset) return std::nullopt;
      at = *offset;
    }
    std::vector<quint64> values;
    for (quint64 i = 0; i < *count; ++i) {
      const auto v = width == 2 ? U16(at + 2 * i) : U32(at + 4 * i);
      if (!v) return std::nullopt;
      values.push_back(*v);
    }
    return values;
  }

 private:
  const QByteArray& bytes_;
  bool little_;
};

// Every directory of the chain and every strip (and embedded JPEG) it
// names must lie within the bytes.
bool TiffLooksWhole(const QByteArray& bytes, bool little) {
  const TiffReader tiff(bytes, little);
  auto next = tiff.U32(4);
  for (int directories = 0; next && *next != 0; ++directories) {
    if (directories >= 16) return false;  // a loop, or not a camera's file
    const quint64 at = *next;
    const auto count = tiff.U16(at);
    if (!count || at + 2 + 12 * *count + 4 > tiff.Size()) return false;
    std::vector<quint64> offsets, lengths;
    for (quint64 i = 0; i < *count; ++i) {
      const quint64 entry = at + 2 + 12 * i;
      const quint64 tag = *tiff.U16(entry);
      if (tag != 0x111 && tag != 0x117 && tag != 0x201 && tag != 0x202) continue;
      const auto values = tiff.Values(entry);
      if (!values) return false;
      auto& into = tag == 0x111 || tag == 0x201 ? offsets : lengths;
      into.insert(into.end(), values->begin(), values->end());
    }
    for (size_t i = 0; i < offsets.size() && i < lengths.size(); ++i)
      if (offsets[i] + lengths[i] > tiff.Size()) return false;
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
