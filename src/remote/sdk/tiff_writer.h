// A small little-endian TIFF writer: one IFD, its out-of-line values, then
// the pixel data in one strip. Used for the simulated camera's DNG files and
// the RAW developer's TIFF output.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace remote::sdk {

// Little-endian TIFF writer for one IFD with its out-of-line values.
class TiffWriter {
 public:
  enum Type : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSRational = 10 };
  void Add(uint16_t tag, Type type, std::vector<uint32_t> values) {
    entries_.push_back({tag, type, std::move(values)});
  }
  void AddText(uint16_t tag, const char* text) {
    std::vector<uint32_t> bytes;
    for (const char* p = text; *p; ++p) bytes.push_back(static_cast<uint8_t>(*p));
    bytes.push_back(0);
    Add(tag, kAscii, bytes);
  }
  // The IFD at offset 8, its values after it, then the data; the strip
  // offset tag (273) is patched to point at the data.
  QByteArray Write(const QByteArray& data) {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    const uint32_t ifdSize = 2 + 12 * static_cast<uint32_t>(entries_.size()) + 4;
    uint32_t valuesAt = 8 + ifdSize;
    QByteArray values;
    QByteArray ifd;
    Put16(ifd, static_cast<uint16_t>(entries_.size()));
    uint32_t dataAt = valuesAt;
    for (const Entry& e : entries_) dataAt += e.Bytes() > 4 ? (e.Bytes() + 1) & ~1u : 0;
    for (Entry& e : entries_) {
      if (e.tag == 273) e.values = {dataAt};
      Put16(ifd, e.tag);
      Put16(ifd, e.type);
      Put32(ifd, e.Count());
      QByteArray packed;
      for (uint32_t v : e.values) {
        if (e.type == kByte || e.type == kAscii || e.type == kUndefined)
          packed.append(static_cast<char>(v));
        else if (e.type == kShort)
          Put16(packed, static_cast<uint16_t>(v));
        else
          Put32(packed, v);
      }
      if (packed.size() <= 4) {
        ifd.append(packed.leftJustified(4, '\0'));
      } else {
        Put32(ifd, valuesAt + static_cast<uint32_t>(values.size()));
        values.append(packed);
        if (values.size() % 2) values.append('\0');
      }
    }
    Put32(ifd, 0);
    QByteArray out("II*\0", 4);
    Put32(out, 8);
    return out + ifd + values + data;
  }

 private:
  struct Entry {
    uint16_t tag;
    Type type;
    std::vector<uint32_t> values;
    uint32_t Count() const {
      return type == kRational || type == kSRational ? static_cast<uint32_t>(values.size() / 2)
                                                     : static_cast<uint32_t>(values.size());
    }
    uint32_t Bytes() const {
      const uint32_t unit = type == kByte || type == kAscii || type == kUndefined ? 1 : type == kShort ? 2 : 4;
      return unit * static_cast<uint32_t>(values.size());
    }
  };
  static void Put16(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
  }
  static void Put32(QByteArray& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, static_cast<uint16_t>(v >> 16));
  }
  std::vector<Entry> entries_;
};

}  // namespace remote::sdk
