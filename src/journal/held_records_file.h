// The file a program keeps its held journal records and orders in, so that
// neither an exit nor a kill with the disk still refusing loses them: one
// file per program run and kind ("<id>.stat.held", "<id>.slg.held"), read
// back at the next start. Each record carries an id that goes into its week
// file with it, so a record read back twice (two programs, a crash between
// the week file and the removal of this file) is written once.
//
// Layout: "IDSHELD1", UInt32 count, then per record 16 id bytes, Int64
// milliseconds since the epoch, the element name, UInt32 field count and
// the fields' names and texts; every text a UInt32 byte length and that
// many UTF-16LE bytes; all little-endian, followed by the SHA-256 of what
// came before.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>
#include <vector>

namespace idsnap {

// One record as its week file holds it: an element of the root with text
// children, in order.
struct WeekRecord {
  QString Element;
  std::vector<std::pair<QString, QString>> Fields;
};

// A record held back: its id, the moment it was made and its content.
struct HeldRecord {
  QUuid Id;
  QDateTime Moment;
  WeekRecord Record;
};

// The child of a kept record that carries its id in the week file.
inline const QString kHeldIdField = QStringLiteral("ID");
// The end of a kept file's name after the week files' extension.
inline const QString kHeldFileSuffix = QStringLiteral(".held");

// Files larger than this are not ours.
inline constexpr qint64 kMaxHeldFileBytes = qint64(64) << 20;

QByteArray EncodeHeldRecords(const std::vector<HeldRecord>& records);
// Nothing when any byte is not as the writer makes them: a wrong head,
// length, count, checksum, a text of an odd length, bytes left over.
std::optional<std::vector<HeldRecord>> DecodeHeldRecords(const QByteArray& bytes);

}  // namespace idsnap
