/*
 * Pins the raw enumeration ordinals and counts, the byte layouts of the two parameter records, the
 * error-text tables and the check functions that turn SDK codes into exceptions. The release
 * parameters go through WriteReleaseParameters to exactly 48 bytes and back through
 * ReadReleaseParameters. The available-parameter flags go through their own writer to 340 bytes
 * and back through their own reader. Both readers refuse a record of any other length, and the
 * flag reader also refuses a flag byte other than 0 or 1. Each of CDErrorText, PRErrorText and
 * EDSDKErrorText looks up only the low 16 bits of a code, while the matching Check function puts
 * the full 32-bit code into its ECamException message.
 */
#include "remote/cam_defines.h"

#include <gtest/gtest.h>

namespace remote {
namespace {

// Reads a byte as unsigned so that stored negatives compare as 0..255 rather than as a negative
// char; for example, -9 reads as 0xF7, which is 247.
uint8_t At(const QByteArray& bytes, int offset) { return static_cast<uint8_t>(bytes.at(offset)); }

// The written records hold these ordinals as raw bytes (byte 0 below is 5 for RAW), so renumbering
// an enumerator changes every stored record.
TEST(CamDefinesTest, OrdinalsThatStoredFilesAndTablesRelyOn) {
  EXPECT_EQ(static_cast<int>(RemoteFormatExposureCompType::RemoteFormatExposureComp0), 16);
  EXPECT_EQ(static_cast<int>(RemoteFormatTVType::RemoteFormatTVBulb), 1);
  EXPECT_EQ(static_cast<int>(RemoteFormatQualityType::RemoteFormatQualityRAW), 5);
  EXPECT_EQ(static_cast<int>(RemoteFormatISOType::RemoteFormatISO6400), 21);  // nothing between 3200 and 6400
  // These counts size the flag arrays of the 340-byte record: ISO's 26 flags start at 171 and end
  // at 196, just before Av starts at 197.
  EXPECT_EQ(EnumCount<RemoteFormatShootingModeType>(), 45);
  EXPECT_EQ(EnumCount<RemoteFormatTVType>(), 60);
  EXPECT_EQ(EnumCount<RemoteFormatAVType>(), 41);
  EXPECT_EQ(EnumCount<RemoteFormatISOType>(), 26);
  EXPECT_EQ(EnumCount<RemoteFormatExposureCompType>(), 32);
}

TEST(CamDefinesTest, ReleaseParametersLayoutIs48BytesWithFieldsAtTheirOffsets) {
  RemoteReleaseParametersType p;
  p.CompQuality = RemoteFormatQualityType::RemoteFormatQualityRAW;
  p.WhiteBalanceSetting = RemoteFormatWBType::RemoteFormatWBKelvin;
  // Four distinct bytes make the byte order visible in the written record.
  p.WhiteBalanceKelvin = 0x12345678;
  p.WhiteBalanceShift.WBShiftEnabled = 1;
  p.WhiteBalanceShift.AmberBlue = -9;
  p.WhiteBalanceShift.GreenMagenta = 7;
  p.PictureStyle.Contrast = -4;
  p.PictureStyle.MonochromeToneUsed = 1;
  p.ISO = RemoteFormatISOType::RemoteFormatISO100;
  p.Tv = RemoteFormatTVType::RemoteFormatTV1_125;
  p.Beep = RemoteFormatBeepType::RemoteFormatBeepOff;

  // Each enumeration lands as its ordinal: RAW is 5 at byte 0, ISO100 is 5 at byte 39 and beep off
  // is 2 at byte 44.
  const QByteArray bytes = WriteReleaseParameters(p);
  ASSERT_EQ(bytes.size(), 48);
  EXPECT_EQ(At(bytes, 0), 5);
  EXPECT_EQ(At(bytes, 13), 13);
  // Bytes 14 and 15, between the one-byte white-balance setting at 13 and the kelvin field at 16,
  // must stay zero.
  EXPECT_EQ(At(bytes, 14), 0);
  EXPECT_EQ(At(bytes, 15), 0);
  EXPECT_EQ(At(bytes, 16), 0x78);  // little-endian kelvin at 16..19
  EXPECT_EQ(At(bytes, 17), 0x56);
  EXPECT_EQ(At(bytes, 18), 0x34);
  EXPECT_EQ(At(bytes, 19), 0x12);
  EXPECT_EQ(At(bytes, 20), 1);
  EXPECT_EQ(At(bytes, 21), 0xF7);  // -9
  EXPECT_EQ(At(bytes, 22), 7);
  EXPECT_EQ(At(bytes, 25), 0xFC);  // -4
  EXPECT_EQ(At(bytes, 34), 1);
  EXPECT_EQ(At(bytes, 39), 5);
  EXPECT_EQ(At(bytes, 41), 38);
  EXPECT_EQ(At(bytes, 44), 2);
  // Nothing is set after the beep byte at 44, so the last three bytes of the 48 are zero.
  for (int i = 45; i < 48; ++i) EXPECT_EQ(At(bytes, i), 0) << i;

  const auto back = ReadReleaseParameters(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  // The length must be exactly 48: one byte short or one byte over is refused, not padded or
  // truncated.
  EXPECT_FALSE(ReadReleaseParameters(bytes.left(47)));
  EXPECT_FALSE(ReadReleaseParameters(bytes + '\0'));
}

// Flags sit at fixed offsets that do not follow the release record's field order, and each flag is
// a single byte.
TEST(CamDefinesTest, AvailParametersLayoutIs340BytesInItsOwnFieldOrder) {
  RemoteReleaseAvailParametersType a;
  a.DriveMode[0] = 1;  // at 48: drive mode comes before the shooting mode
  a.ImageMode[44] = 1;
  a.WhiteBalanceShift = 1;
  a.ISO[0] = 1;
  a.Av[40] = 1;
  a.Beep[0] = 1;
  a.Beep[2] = 1;
  const QByteArray bytes = WriteReleaseAvailParameters(a);
  ASSERT_EQ(bytes.size(), 340);
  EXPECT_EQ(At(bytes, 48), 1);
  // ImageMode starts at 56 and has 45 flags, one per shooting mode, so index 44 is its last byte,
  // at 100.
  EXPECT_EQ(At(bytes, 56 + 44), 1);
  EXPECT_EQ(At(bytes, 154), 1);
  EXPECT_EQ(At(bytes, 171), 1);
  // Av follows ISO (171 + 26 = 197) and has 41 flags, so index 40 falls at 237.
  EXPECT_EQ(At(bytes, 197 + 40), 1);
  EXPECT_EQ(At(bytes, 337), 1);
  // Beep ends the record: Beep[0] at 337 and Beep[2] at 339, the last of the 340 bytes.
  EXPECT_EQ(At(bytes, 339), 1);
  // Exactly the seven flags set above write a 1, so no other field spills into these bytes.
  EXPECT_EQ(bytes.count('\1'), 7);

  const auto back = ReadReleaseAvailParameters(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
  QByteArray two = bytes;
  two[200] = 2;  // a flag is a byte 0 or 1, never read as a C++ bool
  // Byte 200 is Av flag 3 (197 + 3), so one out-of-range flag rejects the whole record.
  EXPECT_FALSE(ReadReleaseAvailParameters(two));
  EXPECT_FALSE(ReadReleaseAvailParameters(bytes.left(339)));
}

// A code and the same code with higher bits set (0x81 and 0x00010081) give the same text, and each
// table has entries the others lack.
TEST(CamDefinesTest, ErrorTextsLookUpTheLow16BitsPerTable) {
  struct Case {
    uint32_t code;
    const char* cd;
    const char* pr;
    const char* eds;
  } cases[] = {
      {0x81, "Device busy", "Unkown error", "Device busy"},
      {0x00010081, "Device busy", "Unkown error", "Device busy"},
      {0xF5, "Unkown error", "Unkown error", "Generic error plus one"},
      {0x2003, "Unkown error", "Session not ppen", "PTP session not open"},
      {0x2019, "Unkown error", "Device busy", "Unkown error"},
      {0x21, "File too many open", "Invalid parameter", "File too many open"},
      {0xA00A, "Unkown error", "Extension already exit", "Unkown error"},
      {0x8D04, "Unkown error", "Unkown error", "Take picture error, scurrently cleaning sensor"},
      {0, "Unkown error", "Unkown error", "Unkown error"},
  };
  for (const Case& c : cases) {
    // std::hex makes a failing case print its code in hex.
    EXPECT_EQ(CDErrorText(c.code), QString::fromLatin1(c.cd)) << std::hex << c.code;
    EXPECT_EQ(PRErrorText(c.code), QString::fromLatin1(c.pr)) << std::hex << c.code;
    EXPECT_EQ(EDSDKErrorText(c.code), QString::fromLatin1(c.eds)) << std::hex << c.code;
  }
}

// Runs a check and returns the message of the ECamException it throws, also confirming the class
// name. It returns "(none)" when nothing is thrown, so a check that stays silent shows up as a
// message mismatch.
QString Raised(void (*check)(uint32_t, const QString&), uint32_t code, const QString& name) {
  try {
    check(code, name);
  } catch (const ECamException& e) {
    EXPECT_EQ(e.ClassName(), QStringLiteral("ECamException"));
    return e.Message();
  }
  return QStringLiteral("(none)");
}

// The message is the caller's name, " errorcode 0x", the full code as eight uppercase hex digits,
// ", " and the table text. 0xA00000FF is printed whole, even though its low 16 bits, 0x00FF, find
// no text.
TEST(CamDefinesTest, ChecksRaiseWithNameFullCodeAndText) {
  EXPECT_EQ(Raised(EDSDKCheck, 0x81, QStringLiteral("EdsOpenSession")),
            QStringLiteral("EdsOpenSession errorcode 0x00000081, Device busy"));
  EXPECT_EQ(Raised(EDSDKCheck, 0x00010081, QStringLiteral("EdsGetPropertyData, kEdsPropID_OwnerName")),
            QStringLiteral("EdsGetPropertyData, kEdsPropID_OwnerName errorcode 0x00010081, Device busy"));
  EXPECT_EQ(Raised(CDSDKCheck, 0xF5, QStringLiteral("CDRelease")),
            QStringLiteral("CDRelease errorcode 0x000000F5, Unkown error"));
  EXPECT_EQ(Raised(EDSDKCheck, 0xF5, QStringLiteral("EdsDownload")),
            QStringLiteral("EdsDownload errorcode 0x000000F5, Generic error plus one"));
  EXPECT_EQ(Raised(PRSDKCheck, 0x2003, QStringLiteral("PR_ConnectCamera")),
            QStringLiteral("PR_ConnectCamera errorcode 0x00002003, Session not ppen"));
  EXPECT_EQ(Raised(EDSDKCheck, 0xA00000FF, QStringLiteral("X")),
            QStringLiteral("X errorcode 0xA00000FF, Unkown error"));
  // A zero code throws from none of the three checks.
  for (auto check : {CDSDKCheck, PRSDKCheck, EDSDKCheck}) EXPECT_NO_THROW(check(0, QStringLiteral("Any")));
}

}  // namespace
}  // namespace remote
