// A small writer of PTP datasets (little-endian integers; strings as a count
// byte of UTF-16 units, the terminating zero included): what the simulated
// PowerShot sends, good or deliberately broken, and the fuzz seeds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace remote::sim {

class PtpWriter {
 public:
  PtpWriter& U8(uint32_t v) {
    bytes_.append(static_cast<char>(v & 0xFF));
    return *this;
  }
  PtpWriter& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  PtpWriter& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  PtpWriter& Value(int width, uint32_t v) {
    for (int i = 0; i < width; ++i) U8(v >> (8 * i));
    return *this;
  }
  PtpWriter& String(const QString& text) {
    if (text.isEmpty()) return U8(0);
    U8(static_cast<uint32_t>(text.size() + 1));
    for (QChar c : text) U16(c.unicode());
    return U16(0);
  }
  PtpWriter& Codes(const QList<uint16_t>& codes) {
    U32(static_cast<uint32_t>(codes.size()));
    for (uint16_t c : codes) U16(c);
    return *this;
  }
  const QByteArray& bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
};

// PTP integer data type of a value width (unsigned 8, 16 or 32 bits).
inline uint16_t PtpDataType(int width) { return width == 1 ? 0x0002 : width == 2 ? 0x0004 : 0x0006; }

// The DeviceInfo dataset of a camera with these operations and properties.
inline QByteArray PtpDeviceInfoBytes(const QList<uint16_t>& operations, const QList<uint16_t>& properties,
                                     const QString& model, const QString& serial) {
  PtpWriter d;
  d.U16(100).U32(0x0000000B).U16(100).String(QStringLiteral("Canon"));
  d.U16(0);  // functional mode
  d.Codes(operations).Codes({0x4006, 0xC001, 0xC008, 0xC009, 0xC00A, 0xD001}).Codes(properties);
  d.Codes({0x3801}).Codes({0x3801});  // capture and image formats: JPEG
  d.String(QStringLiteral("Canon Inc.")).String(model).String(QStringLiteral("1-0.0.0")).String(serial);
  return d.bytes();
}

// A DevicePropDesc dataset: the enumeration form for `values`, the range form
// for `range` (minimum, maximum, step), else no form.
inline QByteArray PtpDevicePropDescBytes(uint16_t property, int width, uint32_t current, const QList<int32_t>& values,
                                         const QList<int32_t>& range = {}) {
  PtpWriter d;
  d.U16(property).U16(PtpDataType(width)).U8(1).Value(width, current).Value(width, current);
  if (range.size() == 3) {
    d.U8(1);
    for (int32_t v : range) d.Value(width, static_cast<uint32_t>(v));
  } else if (!values.isEmpty()) {
    d.U8(2).U16(static_cast<uint32_t>(values.size()));
    for (int32_t v : values) d.Value(width, static_cast<uint32_t>(v));
  } else {
    d.U8(0);
  }
  return d.bytes();
}

}  // namespace remote::sim
