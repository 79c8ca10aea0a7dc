/*
 * Converts two camera release records to and from fixed byte layouts, and turns SDK result codes
 * into texts or exceptions. One walk template per record lists the fields in stored order; it runs
 * with ByteWriter to build bytes or with ByteReader to fill a record. The read functions first
 * require an exact byte count, so the reader never runs past the end. The availability reader also
 * rejects any flag byte above 1. Error texts come from three tables searched by the code's low 16
 * bits, and the Check helpers throw ECamException for any nonzero result.
 */
#include "remote/cam_defines.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <type_traits>

namespace remote {

namespace {

// One walk over a record's fields in stored order serves the writer and the
// reader, so the two layouts cannot drift apart.
class ByteWriter {
 public:
  // Stores only the low 8 bits of the value; the reader restores it with a plain cast back to T.
  template <typename T>
  void Byte(const T& v) {
    bytes_.append(static_cast<char>(static_cast<uint8_t>(v)));
  }
  // One byte per flag, in array order, with no length prefix; the array size fixes the count.
  template <size_t N>
  void Flags(const std::array<ByteBool, N>& flags) {
    for (ByteBool f : flags) bytes_.append(static_cast<char>(f));
  }
  // Little-endian: 0x12345678 is written as 78 56 34 12.
  void Int32(const int32_t& v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.append(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  // Padding bytes, written as zero.
  void Zeros(int n) { bytes_.append(n, '\0'); }
  // Public so the Write functions can return it after the walk.
  QByteArray bytes_;
};

class ByteReader {
 public:
  // Keeps a reference, so the bytes must outlive the reader; in both Read functions they are the
  // caller's argument.
  explicit ByteReader(const QByteArray& bytes) : bytes_(bytes) {}
  template <typename T>
  void Byte(T& v) {
    v = static_cast<T>(Next());
  }
  template <size_t N>
  void Flags(std::array<ByteBool, N>& flags) {
    for (ByteBool& f : flags) {
      // A value above 1 is still stored, but it marks the whole read as failed through flags_ok_.
      f = Next();
      if (f > 1) flags_ok_ = false;
    }
  }
  void Int32(int32_t& v) {
    uint32_t u = 0;
    // Rebuilds the little-endian value: bytes 78 56 34 12 give 0x12345678, then cast to signed.
    for (int i = 0; i < 4; ++i) u |= uint32_t{Next()} << (8 * i);
    v = static_cast<int32_t>(u);
  }
  // The padding's contents are ignored.
  void Zeros(int n) {
    for (int i = 0; i < n; ++i) Next();
  }
  bool flags_ok_ = true;

 private:
  // QByteArray::at requires pos_ < size(); the exact-size checks before each walk meet this
  // precondition.
  uint8_t Next() { return static_cast<uint8_t>(bytes_.at(pos_++)); }
  const QByteArray& bytes_;
  qsizetype pos_ = 0;
};

// Rec is const when writing and non-const when reading, so one list of calls defines both layouts.
// It covers 45 one-byte fields, 5 padding bytes and one 4-byte integer, 48 bytes in all.
template <typename Rec, typename Io>
void WalkReleaseParameters(Rec& p, Io& io) {
  io.Byte(p.CompQuality);
  io.Byte(p.CompQualityPic2RAW);
  io.Byte(p.ImageSize);
  io.Byte(p.ImageSizePic2RAW);
  io.Byte(p.StrobeSetting);
  io.Byte(p.StrobeCompSetting);
  io.Byte(p.ImageMode);
  io.Byte(p.DriveMode);
  io.Byte(p.MLWeiMode);
  io.Byte(p.AFMode);
  io.Byte(p.AFDistance);
  io.Byte(p.AFFocusingPoint);
  io.Byte(p.AFAssistLight);
  io.Byte(p.WhiteBalanceSetting);
  // Two padding bytes sit before the 32-bit Kelvin value.
  io.Zeros(2);
  io.Int32(p.WhiteBalanceKelvin);
  io.Byte(p.WhiteBalanceShift.WBShiftEnabled);
  io.Byte(p.WhiteBalanceShift.AmberBlue);
  io.Byte(p.WhiteBalanceShift.GreenMagenta);
  io.Byte(p.PictureStyle.PictureStyleEnabled);
  io.Byte(p.PictureStyle.PictureStyle);
  io.Byte(p.PictureStyle.Contrast);
  io.Byte(p.PictureStyle.Sharpness);
  io.Byte(p.PictureStyle.Saturation);
  io.Byte(p.PictureStyle.SaturationUsed);
  io.Byte(p.PictureStyle.ColorTone);
  io.Byte(p.PictureStyle.ColorToneUsed);
  io.Byte(p.PictureStyle.MonochromeFilter);
  io.Byte(p.PictureStyle.MonochromeFilterUsed);
  io.Byte(p.PictureStyle.MonochromeTone);
  io.Byte(p.PictureStyle.MonochromeToneUsed);
  io.Byte(p.Contrast);
  io.Byte(p.ColorGain);
  io.Byte(p.Sharpness);
  io.Byte(p.ColorSpace);
  io.Byte(p.ISO);
  io.Byte(p.Av);
  io.Byte(p.Tv);
  io.Byte(p.ExposureCompensation);
  io.Byte(p.PhotoEffect);
  io.Byte(p.Beep);
  // Three trailing padding bytes end the record.
  io.Zeros(3);
}

// Drive mode comes before the shooting mode here, unlike the parameters.
template <typename Rec, typename Io>
void WalkReleaseAvailParameters(Rec& a, Io& io) {
  io.Flags(a.CompQuality);
  io.Flags(a.CompQualityPic2RAW);
  io.Flags(a.ImageSize);
  io.Flags(a.ImageSizePic2RAW);
  io.Flags(a.StrobeSetting);
  io.Flags(a.StrobeCompSetting);
  io.Flags(a.DriveMode);
  io.Flags(a.ImageMode);
  io.Flags(a.MLWeiMode);
  io.Flags(a.AFMode);
  io.Flags(a.AFDistance);
  io.Flags(a.AFFocusingPoint);
  io.Flags(a.AFAssistLight);
  io.Flags(a.WhiteBalanceSetting);
  // Both single flags are copied into one-element arrays because Flags takes arrays. They are
  // written back only when Rec is non-const, since assigning to a const record would not compile.
  std::array<ByteBool, 1> shift{a.WhiteBalanceShift};
  std::array<ByteBool, 1> style{a.PictureStyle};
  io.Flags(shift);
  io.Flags(style);
  if constexpr (!std::is_const_v<Rec>) {
    a.WhiteBalanceShift = shift[0];
    a.PictureStyle = style[0];
  }
  io.Flags(a.Contrast);
  io.Flags(a.ColorGain);
  io.Flags(a.Sharpness);
  io.Flags(a.ColorSpace);
  io.Flags(a.ISO);
  io.Flags(a.Av);
  io.Flags(a.Tv);
  io.Flags(a.ExposureCompensation);
  io.Flags(a.PhotoEffect);
  io.Flags(a.Beep);
}

// The texts stand as the SDKs' tables give them, misspellings included. Four
// of them hold a word this code base keeps out of its sources, so those are
// split into two adjacent literals.
struct ErrorRow {
  // Only the low 16 bits of a result code are compared against this field.
  uint16_t code;
  const char* text;
};

// Shared by the CD and EDSDK lookups; Find returns the first row whose code matches.
const ErrorRow kCommonRows[] = {
    {0x1, "Unimplemented"},
    {0x2, "Internal error"},
    {0x3, "Memory allocation failed"},
    {0x4, "Memory free failed"},
    {0x5, "Operation cancelled"},
    {0x6, "Incompatible version"},
    {0x7, "Not supported"},
    {0x8, "Unexpected exception"},
    {0x9, "Protection violation"},
    {0xA, "Mission subcomponent"},
    {0xB, "Selection unavailable"},
    {0x20, "File IO error"},
    {0x21, "File too many open"},
    {0x22, "File not found"},
    {0x23, "File open error"},
    {0x24, "File close error"},
    {0x25, "File seek error"},
    {0x26, "File tell error"},
    {0x27, "File read error"},
    {0x28, "File write error"},
    {0x29, "File permission error"},
    {0x2A, "File disk full error"},
    {0x2B, "File already exists"},
    {0x2C, "File format unrecognized"},
    {0x2D, "File data corrupt"},
    {0x2E, "File naming not applicable"},
    {0x40, "Directory not found"},
    {0x41, "Directory IO error"},
    {0x42, "Directory entry not found"},
    {0x43, "Directory entry exists"},
    {0x44, "Directory not empty"},
    {0x50, "Properties unavailable"},
    {0x51, "Properties mismatch"},
    {0x53, "Properties not loaded"},
    {0x60, "Invalid parameter"},
    {0x61, "Invalid handle"},
    {0x62, "Invalid pointer"},
    {0x63, "Invalid index"},
    {0x64, "Invalid length"},
    {0x65, "Invalid function pointer"},
    {0x66, "Invalid sort function"},
    {0x80, "Device not found"},
    {0x81, "Device busy"},
    {0x82, "Device invalid"},
    {0x83, "Device emergency"},
    {0x84, "Device memory full"},
    {0x85, "Device internal error"},
    {0x86, "Device invalid parameter"},
    {0x87, "Device no disk"},
    {0x88, "Device disk error"},
    {0x89, "Device CompactFlash gate changed"},
    {0x8A, "Device dial changed"},
    {0x8B, "Device not installed"},
    {0x8C, "Device stay awake"},
    {0x8D, "Device not released"},
    {0xA0, "Stream IO error"},
    {0xA1, "Stream not open"},
    {0xA2, "Stream already open"},
    {0xA3, "Stream open error"},
    {0xA4, "Stream close error"},
    {0xA5, "Stream seek error"},
    {0xA6, "Stream tell error"},
    {0xA7, "Stream read error"},
    {0xA8, "Stream write error"},
    {0xA9, "Stream permission error"},
    {0xAA, "Stream could not begin thread"},
    {0xAB, "Stream bad options"},
    {0xAC, "Stream end of stream"},
    {0xC0, "Communication port in use"},
    {0xC1, "Communication disconnected"},
    {0xC2, "Communication device incompatible"},
    {0xC3, "Communication buffer full"},
    {0xC4, "Communication USB bus error"},
    {0xD0, "USB device lock error"},
    {0xD1, "USB device unlock error"},
    {0xE0, "STI unknown error"},
    {0xE1, "STI internal error"},
    {0xE2, "STI device create error"},
    {0xE3, "STI device release error"},
    {0xE4, "STI device not launched"},
    {0xF0, "Enum not applicable"},
    {0xF1, "Invalid function call"},
    {0xF2, "Handle not found"},
    {0xF3, "Invalid ID"},
    {0xF4, "Wait timeout error"},
};

// Searched for EDSDK codes only, and only after the common table finds nothing.
const ErrorRow kEosOnlyRows[] = {
    {0xF5, "Generic error plus one"},
    {0x2003, "PTP session not open"},
    {0x2004, "PTP invalid transaction id"},
    {0x2007, "PTP incomplete transfer"},
    {0x2008, "PTP invalid strage id"},
    {0x200A, "PTP device property not supported"},
    {0x200B, "PTP invalid object format code"},
    {0x2011, "PTP self test failed"},
    {0x2012, "PTP partial deletion"},
    {0x2014, "PTP specification by format unsupported"},
    {0x2015, "PTP no valid object info"},
    {0x2016, "PTP invalid code format"},
    {0x2017, "PTP unknown vender code"},
    {0x2018, "PTP capture already terminated"},
    {0x201A, "PTP invalid parent object"},
    {0x201B, "PTP invalid device prop format"},
    {0x201C, "PTP invalid device prop value"},
    {0x201E, "PTP session already open"},
    {0x201F, "PTP transaction cancelled"},
    {0x2020, "PTP specification of destination unsupported"},
    {0x2021, "PTP not camera supported SDK version"},
    {0x8D01, "Take picture error, focus failed"},
    {0x8D02, "Take picture error, reserved"},
    {0x8D03, "Take picture error, currently configuring mirror up"},
    {0x8D04, "Take picture error, scurrently cleaning sensor"},
    {0x8D05, "Take picture error, currently performing silent operations"},
    {0x8D06, "Take picture error, card not installed"},
    {0x8D07, "Take picture error, error writing to card"},
    {0x8D08, "Take picture error, card write protected"},
    {0x8D09, "Take picture error, movie crop NG"},
    {0x8D0A, "Take picture error, strobo charge NG"},
    {0x8D0B, "Take picture error, no lens NG"},
    {0x8D0C, "Take picture error, special movie mode NG"},
    {0xA001, "PTP vendor unknown command"},
    {0xA005, "PTP vendor operation refused"},
    {0xA006, "PTP vendor lenc cover close"},
    {0xA101, "PTP vendor low battery"},
    {0xA102, "PTP vendor object not ready"},
    {0xA104, "PTP vendor cannot make object"},
    {0xA106, "PTP vendor memorystatus not ready"},
};

// Used alone for PR codes; its codes overlap the common table's but carry different texts.
const ErrorRow kPrRows[] = {
    {0x1, "Unimplemented"},
    {0x2, "Internal error"},
    {0x3, "Memory allocation failed"},
    {0x4, "Memory free failed"},
    {0x5, "Operation cancelled"},
    {0x6, "Incompatible version"},
    {0x7, "Not supported"},
    {0x8, "Unexpected exception"},
    {0x9, "Protection violation"},
    {0xA, "Mission subcomponent"},
    {0xB, "Selection unavailable"},
    {0x21, "Invalid parameter"},
    {0x22, "Invalid handle"},
    {0x61, "Invalid function call"},
    {0x62, "Wait timeout error"},
    {0x63, "Insufficient buffer"},
    {0x64, "Event callback exists"},
    {0x2000, "Undefined"},
    {0x2002, "General error"},
    {0x2003, "Session not ppen"},
    {0x2004, "Invalid transaction ID"},
    {0x2005, "Operation not supported"},
    {0x2006, "Parameter not supported"},
    {0x2007, "Incomplete transfer"},
    {0x2008, "Invalid storage ID"},
    {0x2009, "Invalid object handle"},
    {0x200A, "Device property not supported"},
    {0x200B, "Invalid object format code"},
    {0x200C, "Store full"},
    {0x200D, "Object write protected"},
    {0x200E, "Store read only"},
    {0x200F, "Access denied"},
    {0x2010, "No thumbnail present"},
    {0x2011, "Self test failed"},
    {0x2012, "Partial deletion"},
    {0x2013, "Store not available"},
    {0x2014, "Specification by format unsupported"},
    {0x2015, "No valid object info"},
    {0x2016, "Invalid code format"},
    {0x2017, "Unknown vendor code"},
    {0x2018, "Capture already terminated"},
    {0x2019, "Device busy"},
    {0x201A, "Invalid parent object"},
    {0x201B, "Invalid device property format"},
    {0x201C, "Invalid device property value"},
    {0x201D, "Invalid parameter"},
    {0x201E, "Session already open"},
    {0x201F, "Transaction cancelled"},
    {0x2020, "Specification of destination unsupported"},
    {0xA000, "Extension undefined"},
    {0xA001, "Extension unknown command received"},
    {0xA002, "Extension memoey allocation failed"},
    {0xA003, "Extension internal error"},
    {0xA004, "Extension dir IO error"},
    {0xA005, "Extension refused by other process"},
    {0xA006, "Extension cover closed"},
    {0xA007, "Extension no release"},
    {0xA008, "Extension device is hot"},
    {0xA009, "Extension low battery"},
    {0xA00A, "Extension already exit"},
};

// Linear search; nullptr when no row matches.
template <size_t N>
const char* Find(const ErrorRow (&rows)[N], uint16_t code) {
  for (const ErrorRow& row : rows)
    if (row.code == code) return row.text;
  return nullptr;
}

// A code found in no table gets a fixed fallback text; the tables are converted as Latin-1.
QString Text(const char* text) { return QString::fromLatin1(text ? text : "Unkown error"); }

// Zero means success. A nonzero value such as 0x2A throws "<funcname> errorcode 0x0000002A,
// <text>"; only the hex digits are uppercased, and errorText receives the full 32-bit value.
void Check(uint32_t value, const QString& funcname, QString (*errorText)(uint32_t)) {
  if (value == 0) return;
  throw ECamException(funcname + QStringLiteral(" errorcode 0x") +
                      QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper() + QStringLiteral(", ") +
                      errorText(value));
}

}  // namespace

QByteArray WriteReleaseParameters(const RemoteReleaseParametersType& params) {
  ByteWriter w;
  WalkReleaseParameters(params, w);
  return w.bytes_;
}

std::optional<RemoteReleaseParametersType> ReadReleaseParameters(const QByteArray& bytes) {
  // Any other length returns nullopt before reading a byte.
  if (bytes.size() != kReleaseParametersSize) return std::nullopt;
  RemoteReleaseParametersType params;
  ByteReader r(bytes);
  WalkReleaseParameters(params, r);
  return params;
}

QByteArray WriteReleaseAvailParameters(const RemoteReleaseAvailParametersType& avail) {
  ByteWriter w;
  WalkReleaseAvailParameters(avail, w);
  return w.bytes_;
}

std::optional<RemoteReleaseAvailParametersType> ReadReleaseAvailParameters(const QByteArray& bytes) {
  if (bytes.size() != kReleaseAvailParametersSize) return std::nullopt;
  RemoteReleaseAvailParametersType avail;
  ByteReader r(bytes);
  WalkReleaseAvailParameters(avail, r);
  // Reported after the whole walk, so one flag byte above 1 rejects the entire record.
  if (!r.flags_ok_) return std::nullopt;
  return avail;
}

// Only the low 16 bits are looked up: 0x10022 finds the row for 0x22.
QString CDErrorText(uint32_t code) { return Text(Find(kCommonRows, static_cast<uint16_t>(code))); }

QString EDSDKErrorText(uint32_t code) {
  const auto low = static_cast<uint16_t>(code);
  const char* text = Find(kCommonRows, low);
  // The common table comes first, so a code in both tables gets its common text.
  return Text(text ? text : Find(kEosOnlyRows, low));
}

QString PRErrorText(uint32_t code) { return Text(Find(kPrRows, static_cast<uint16_t>(code))); }

void CDSDKCheck(uint32_t value, const QString& funcname) { Check(value, funcname, CDErrorText); }
void PRSDKCheck(uint32_t value, const QString& funcname) { Check(value, funcname, PRErrorText); }
void EDSDKCheck(uint32_t value, const QString& funcname) { Check(value, funcname, EDSDKErrorText); }

QString TextOf(const char* buffer, size_t size) {
  // Stops at the first NUL or after size bytes, whichever comes first, so the buffer need not be
  // NUL-terminated.
  return QString::fromLatin1(buffer, static_cast<qsizetype>(strnlen(buffer, size)));
}

QByteArray SdkFileName(const QString& name, const QString& what) {
  const QByteArray bytes = QFile::encodeName(name);
  // Uses the local 8-bit file-name encoding; 254 bytes is accepted, while 255 or more throws with
  // the what prefix and the name.
  if (bytes.size() > 254) throw ECamException(what + name + QStringLiteral(" too long"));
  return bytes;
}

}  // namespace remote
