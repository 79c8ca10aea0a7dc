/*
 * Encodes held records into one byte block and decodes it back, refusing anything not shaped
 * exactly as the encoder writes it. EncodeHeldRecords writes the head, a record count and then,
 * for each record, its id bytes, its milliseconds, its element and its fields, and appends a
 * SHA-256 of everything before it. DecodeHeldRecords checks the size, the head and the digest
 * before any field is parsed. A Reader then walks the body between head and digest, and each of
 * its reads fails rather than go past the body's end. Element and field names must pass
 * IsPlainName, and any leftover byte fails the whole decode.
 */
#include "journal/held_records_file.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cstring>

namespace idsnap {

namespace {

const QByteArray kHead = QByteArrayLiteral("IDSHELD1");
// Length of the SHA-256 trailer that encoding appends and decoding strips off before parsing.
constexpr int kDigestBytes = 32;
// Far above what a program holds; a count beyond it is damage.
constexpr quint32 kMaxRecords = 1'000'000;
// Upper bound on a record's field count; decoding refuses a record that claims more.
constexpr quint32 kMaxFields = 64;

void PutU32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

void PutI64(QByteArray& out, qint64 value) {
  char bytes[8];
  qToLittleEndian(value, bytes);
  out.append(bytes, 8);
}

void PutText(QByteArray& out, const QString& text) {
  // The length counts bytes, two per UTF-16 code unit, so "LR" is written as 4 followed by four
  // bytes.
  PutU32(out, quint32(text.size() * 2));
  for (const QChar c : text) {
    char bytes[2];
    qToLittleEndian(c.unicode(), bytes);
    out.append(bytes, 2);
  }
}

// Reads the body, refusing anything past its end.
class Reader {
 public:
  Reader(const char* data, qsizetype size) : data_(data), size_(size) {}
  bool U32(quint32& value) {
    // Written as a subtraction because pos_ only advances after a check, so it never passes size_
    // and the sum cannot overflow.
    if (size_ - pos_ < 4) return false;
    value = qFromLittleEndian<quint32>(data_ + pos_);
    pos_ += 4;
    return true;
  }
  bool I64(qint64& value) {
    if (size_ - pos_ < 8) return false;
    value = qFromLittleEndian<qint64>(data_ + pos_);
    pos_ += 8;
    return true;
  }
  bool Bytes(QByteArray& value, qsizetype count) {
    if (count < 0 || size_ - pos_ < count) return false;
    value = QByteArray(data_ + pos_, count);
    pos_ += count;
    return true;
  }
  bool Text(QString& text) {
    quint32 bytes = 0;
    // Odd lengths fail because every unit takes two bytes, and the length is checked against the
    // remaining bytes before resize, so a damaged length cannot allocate past the body.
    if (!U32(bytes) || bytes % 2 != 0 || qsizetype(bytes) > size_ - pos_) return false;
    text.resize(qsizetype(bytes / 2));
    for (qsizetype i = 0; i < text.size(); ++i) text[i] = QChar(qFromLittleEndian<quint16>(data_ + pos_ + 2 * i));
    pos_ += bytes;
    return true;
  }
  bool AtEnd() const { return pos_ == size_; }

 private:
  const char* data_;
  qsizetype size_;
  qsizetype pos_ = 0;
};

// Element and field names go into the week file's XML as they are.
bool IsPlainName(const QString& name) {
  // Accepts 1 to 64 characters: an ASCII letter first, then ASCII letters or digits. For example
  // "A1" passes and "1A" fails.
  if (name.isEmpty() || name.size() > 64) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) return false;
  }
  return true;
}

}  // namespace

QByteArray EncodeHeldRecords(const std::vector<HeldRecord>& records) {
  QByteArray out = kHead;
  PutU32(out, quint32(records.size()));
  for (const HeldRecord& r : records) {
    out.append(r.Id.toRfc4122());
    PutI64(out, r.Moment.toMSecsSinceEpoch());
    PutText(out, r.Record.Element);
    PutU32(out, quint32(r.Record.Fields.size()));
    for (const auto& [name, text] : r.Record.Fields) {
      PutText(out, name);
      PutText(out, text);
    }
  }
  out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha256));
  return out;
}

std::optional<std::vector<HeldRecord>> DecodeHeldRecords(const QByteArray& bytes) {
  // The smallest valid file is head 8 + count 4 + digest 32 = 44 bytes, which is exactly what an
  // empty list encodes to.
  if (bytes.size() < kHead.size() + 4 + kDigestBytes || bytes.size() > kMaxHeldFileBytes) return std::nullopt;
  if (!bytes.startsWith(kHead)) return std::nullopt;
  const qsizetype body = bytes.size() - kDigestBytes;
  // The digest covers the head and body together, so any changed byte fails here before parsing
  // starts.
  if (QCryptographicHash::hash(QByteArrayView(bytes.constData(), body), QCryptographicHash::Sha256) != bytes.mid(body))
    return std::nullopt;
  // The reader sees only the bytes between the head and the digest.
  Reader in(bytes.constData() + kHead.size(), body - kHead.size());
  quint32 count = 0;
  // The count is bounded before the loop, and the vector grows only by records actually read.
  if (!in.U32(count) || count > kMaxRecords) return std::nullopt;
  std::vector<HeldRecord> records;
  for (quint32 i = 0; i < count; ++i) {
    HeldRecord r;
    QByteArray id;
    qint64 ms = 0;
    quint32 fields = 0;
    if (!in.Bytes(id, 16) || !in.I64(ms) || !in.Text(r.Record.Element) || !in.U32(fields) || fields > kMaxFields)
      return std::nullopt;
    r.Id = QUuid::fromRfc4122(id);
    r.Moment = QDateTime::fromMSecsSinceEpoch(ms);
    // A null id, an invalid moment or an element name outside IsPlainName each refuse the whole
    // file.
    if (r.Id.isNull() || !r.Moment.isValid() || !IsPlainName(r.Record.Element)) return std::nullopt;
    for (quint32 f = 0; f < fields; ++f) {
      QString name, text;
      if (!in.Text(name) || !in.Text(text) || !IsPlainName(name)) return std::nullopt;
      r.Record.Fields.emplace_back(std::move(name), std::move(text));
    }
    records.push_back(std::move(r));
  }
  // Bytes left after the last record mean the count and the contents disagree.
  if (!in.AtEnd()) return std::nullopt;
  return records;
}

}  // namespace idsnap
