// What the emulator's generic part and its EOS extension share: the
// little-endian fields of PTP packets and datasets (reads past the end give
// 0) and the id of the camera's one card.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

namespace idsnap::test::ptp_bytes {

constexpr uint32_t kStorageId = 0x00010001;

inline void Put16(QByteArray& out, uint16_t v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}
inline void Put32(QByteArray& out, uint32_t v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}
inline void Put64(QByteArray& out, uint64_t v) {
  char b[8];
  qToLittleEndian(v, b);
  out.append(b, 8);
}
inline uint16_t Get16(const QByteArray& in, qsizetype at) {
  return at + 2 <= in.size() ? qFromLittleEndian<uint16_t>(in.constData() + at) : 0;
}
inline uint32_t Get32(const QByteArray& in, qsizetype at) {
  return at + 4 <= in.size() ? qFromLittleEndian<uint32_t>(in.constData() + at) : 0;
}

}  // namespace idsnap::test::ptp_bytes
