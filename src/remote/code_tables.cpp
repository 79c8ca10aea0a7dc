/*
 * Converts values between camera SDK codes and the ordinals of the remote-format enumerations,
 * each conversion a scan of a small constant table of code/ordinal pairs. FromCode reads a code by
 * exact match and falls back to a given ordinal, ToCode writes an ordinal back as the first
 * matching code or a marker, and FromRange reads codes that fall between ascending bounds. The
 * REMOTE_ macros turn a table, a fallback and a marker into one-line converter functions, so most
 * converters are a single macro use. Hand-written functions pack and unpack the Eds image-quality
 * word by nibbles, give Bulb its own Eds codes, and print half-stop values as text.
 */
#include "remote/code_tables.h"

#include <iterator>

namespace remote {

namespace {

// One table row: an SDK code and the enumeration ordinal it stands for. The kEdsEvfZoom,
// kEdsShutterButton and kEdsPictureStyle tables use ordinal 0 as a real value, so there a failed
// lookup and that value read the same.
struct CodePair {
  int32_t code;
  uint8_t ordinal;
};

// The first pair with the code wins; a table with several codes for one
// ordinal keeps them all on the way in.
template <size_t N>
uint8_t FromCode(const CodePair (&table)[N], int32_t code, uint8_t fallback = 0) {
  // Scans in table order and returns at the first hit. Example: kPRWhiteBalanceIn holds {7, 7} and
  // {14, 7}, so codes 7 and 14 both read as ordinal 7, while kPRWhiteBalanceOut keeps only {7, 7},
  // so ordinal 7 goes back out as 7.
  for (const CodePair& p : table)
    if (p.code == code) return p.ordinal;
  return fallback;
}

template <size_t N>
int32_t ToCode(const CodePair (&table)[N], uint8_t ordinal, int32_t marker) {
  // The earliest pair with the ordinal decides, and an ordinal absent from the table gives the
  // caller's marker. Example: in kQuality ordinal 4 sits on code 5, so ordinal 4 goes out as 5.
  for (const CodePair& p : table)
    if (p.ordinal == ordinal) return p.code;
  return marker;
}

// Ascending lower bounds: a code in [bound k, bound k+1) gives k, below the
// first bound 0.
template <size_t N>
uint8_t FromRange(const CodePair (&table)[N], int32_t code) {
  // No early exit: every bound at or below the code overwrites the result, so the last one wins
  // and the table must be sorted by code. Example with kCanonAv: 0x0C is at least 0x0B but below
  // 0x0D, giving 2; 0x07 gives 0; anything from 0x70 up gives 40.
  uint8_t result = 0;
  for (const CodePair& p : table)
    if (code >= p.code) result = p.ordinal;
  return result;
}

// Defines E Name(int32_t code); an unmatched code yields fallback cast to E, so fallback must be
// an ordinal of E.
#define REMOTE_FROM(Name, E, table, fallback) \
  E Name(int32_t code) { return static_cast<E>(FromCode(table, code, fallback)); }
// Defines int32_t Name(E value) through Ord; an ordinal missing from the table yields marker.
#define REMOTE_TO(Name, E, table, marker) \
  int32_t Name(E value) { return ToCode(table, Ord(value), marker); }
// Both directions over one table, with unmatched codes always read as ordinal 0.
#define REMOTE_BOTH(From, To, E, table, marker) \
  REMOTE_FROM(From, E, table, 0)                \
  REMOTE_TO(To, E, table, marker)

// Codes 4 and 5 swap places against ordinals 5 and 4; the other codes equal their ordinals.
constexpr CodePair kQuality[] = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}};
// No pairs for nibbles 0 and 1, so these read as ordinal 0 here; EdsImageQualityToRemoteFormat
// handles nibble 0 itself on newer cameras.
constexpr CodePair kEdsQualityNibble[] = {{2, 2}, {3, 3}, {4, 5}, {5, 4}};
constexpr CodePair kEdsSizeNibble[] = {{0, 1}, {1, 2}, {2, 3}, {5, 4}, {6, 5}};
constexpr CodePair kCDImageSize[] = {{0, 1}, {1, 2}, {2, 3}, {5, 4}, {6, 5}, {7, 6}};
// Unlike the CD table, PR codes 1 and 3 map to ordinals 4 and 5 and code 7 to 6; ordinal 2 has no
// PR code and goes out as kMarker255.
constexpr CodePair kPRImageSize[] = {{0, 1}, {1, 4}, {2, 3}, {3, 5}, {7, 6}};

// Each ordinal from 1 to 36 appears exactly once, so the mapping is one-to-one both ways.
constexpr CodePair kCDShootingMode[] = {
    {0, 1},    {1, 16},   {2, 17},   {3, 18},   {4, 2},    {5, 19},   {6, 20},   {7, 21},   {101, 22},
    {102, 3},  {103, 4},  {104, 5},  {105, 6},  {106, 7},  {107, 8},  {108, 9},  {109, 10}, {110, 11},
    {111, 12}, {112, 13}, {113, 14}, {114, 15}, {115, 23}, {116, 24}, {117, 25}, {118, 26}, {119, 27},
    {120, 28}, {121, 29}, {122, 30}, {123, 31}, {124, 32}, {125, 33}, {126, 34}, {127, 35}, {128, 36}};
// Ordinals 3 and 27 have no PR code, so they go out as kMarker255.
constexpr CodePair kPRShootingMode[] = {
    {0, 1},     {1, 16},    {2, 17},    {3, 18},    {4, 2},     {5, 19},    {6, 20},    {7, 21},    {0x80, 22},
    {0x81, 35}, {0x82, 9},  {0x84, 6},  {0x85, 26}, {0x86, 31}, {0x87, 29}, {0x88, 28}, {0x8A, 33}, {0x8C, 36},
    {0x8F, 34}, {0x90, 24}, {0x91, 30}, {0x92, 32}, {0x93, 4},  {0x94, 5},  {0x97, 15}, {0x98, 7},  {0x99, 8},
    {0x9A, 14}, {0x9B, 10}, {0x9C, 11}, {0x9D, 25}, {0x9E, 13}, {0x9F, 12}, {0xA0, 23}};
constexpr CodePair kEdsAEModeIn[] = {{0, 16},  {1, 17}, {2, 18},  {3, 2},   {4, 21},  {5, 19},  {6, 20},  {9, 1},
                                     {10, 39}, {11, 4}, {12, 9},  {13, 3},  {14, 11}, {15, 23}, {19, 37}, {21, 36},
                                     {22, 38}, {23, 6}, {24, 40}, {25, 41}, {26, 42}, {27, 43}, {28, 44}};
// Holds the same 23 pairs as kEdsAEModeIn, sorted by ordinal; as no code or ordinal repeats, both
// orders give the same answers.
constexpr CodePair kEdsAEModeOut[] = {{9, 1},   {3, 2},   {13, 3},  {11, 4},  {23, 6},  {12, 9},  {14, 11}, {0, 16},
                                      {1, 17},  {2, 18},  {5, 19},  {6, 20},  {4, 21},  {15, 23}, {21, 36}, {19, 37},
                                      {22, 38}, {10, 39}, {24, 40}, {25, 41}, {26, 42}, {27, 43}, {28, 44}};

constexpr CodePair kPRDriveMode[] = {{0, 1}, {1, 2}, {4, 5}, {5, 4}};
// Shares the drive-mode enumeration: codes 100 and 20 read as ordinals 6 and 7, and any other
// ordinal goes out as kMarkerMinus1.
constexpr CodePair kPRSelfTimer[] = {{100, 6}, {20, 7}};
// Code 0 reads as ordinal 1; going out, ordinal 1 falls to the marker 0 of
// RemoteFormatToEdsDriveMode, so that value still round-trips.
constexpr CodePair kEdsDriveModeIn[] = {{0, 1}, {1, 2}, {2, 3}, {4, 4}, {5, 5}, {16, 6}, {17, 7}};
constexpr CodePair kEdsDriveModeOut[] = {{1, 2}, {2, 3}, {4, 4}, {5, 5}, {16, 6}, {17, 7}};

// Read by FromRange and written by ToCode, so a code between bounds comes back as its lower bound:
// 0x0C reads as 2 and goes out as 0x0B.
constexpr CodePair kCanonAv[] = {{0x08, 1},  {0x0B, 2},  {0x0D, 3},  {0x10, 4},  {0x13, 5},  {0x15, 6},  {0x18, 7},
                                 {0x1B, 8},  {0x1D, 9},  {0x20, 10}, {0x23, 11}, {0x25, 12}, {0x28, 13}, {0x2B, 14},
                                 {0x2D, 15}, {0x30, 16}, {0x33, 17}, {0x35, 18}, {0x38, 19}, {0x3B, 20}, {0x3D, 21},
                                 {0x40, 22}, {0x43, 23}, {0x45, 24}, {0x48, 25}, {0x4B, 26}, {0x4D, 27}, {0x50, 28},
                                 {0x53, 29}, {0x55, 30}, {0x58, 31}, {0x5B, 32}, {0x5D, 33}, {0x60, 34}, {0x63, 35},
                                 {0x65, 36}, {0x68, 37}, {0x6B, 38}, {0x6D, 39}, {0x70, 40}};
// The same range scheme as kCanonAv: codes below 0x04 read as 0, and ordinal k goes out as its own
// bound.
constexpr CodePair kCanonTv[] = {
    {0x04, 1},  {0x10, 2},  {0x13, 3},  {0x15, 4},  {0x18, 5},  {0x1B, 6},  {0x1D, 7},  {0x20, 8},  {0x23, 9},
    {0x25, 10}, {0x28, 11}, {0x2B, 12}, {0x2D, 13}, {0x30, 14}, {0x33, 15}, {0x35, 16}, {0x38, 17}, {0x3B, 18},
    {0x3D, 19}, {0x40, 20}, {0x43, 21}, {0x45, 22}, {0x48, 23}, {0x4B, 24}, {0x4D, 25}, {0x50, 26}, {0x53, 27},
    {0x55, 28}, {0x58, 29}, {0x5B, 30}, {0x5D, 31}, {0x60, 32}, {0x63, 33}, {0x65, 34}, {0x68, 35}, {0x6B, 36},
    {0x6D, 37}, {0x70, 38}, {0x73, 39}, {0x75, 40}, {0x78, 41}, {0x7B, 42}, {0x7D, 43}, {0x80, 44}, {0x83, 45},
    {0x85, 46}, {0x88, 47}, {0x8B, 48}, {0x8D, 49}, {0x90, 50}, {0x93, 51}, {0x95, 52}, {0x98, 53}, {0x9B, 54},
    {0x9D, 55}, {0xA0, 56}, {0xA3, 57}, {0xA5, 58}, {0xA8, 59}};

// Exact matches only: a code between listed values, such as 0x0C, reads as ordinal 0.
constexpr CodePair kCanonExposureComp[] = {{0x08, 10}, {0x0B, 11}, {0x0D, 12}, {0x10, 13}, {0x13, 14},
                                           {0x15, 15}, {0x18, 16}, {0x1B, 17}, {0x1D, 18}, {0x20, 19},
                                           {0x23, 20}, {0x25, 21}, {0x28, 22}};
// Codes 0x00 up to 0x28 run down ordinals 16 to 1, and codes 0xFD down to 0xD8 run on from 17 to
// 31.
constexpr CodePair kEdsExposureComp[] = {
    {0x00, 16}, {0x03, 15}, {0x05, 14}, {0x08, 13}, {0x0B, 12}, {0x0D, 11}, {0x10, 10}, {0x13, 9},
    {0x15, 8},  {0x18, 7},  {0x1B, 6},  {0x1D, 5},  {0x20, 4},  {0x23, 3},  {0x25, 2},  {0x28, 1},
    {0xFD, 17}, {0xFB, 18}, {0xF8, 19}, {0xF5, 20}, {0xF3, 21}, {0xF0, 22}, {0xED, 23}, {0xEB, 24},
    {0xE8, 25}, {0xE5, 26}, {0xE3, 27}, {0xE0, 28}, {0xDD, 29}, {0xDB, 30}, {0xD8, 31}};

constexpr CodePair kCDWhiteBalance[] = {{0, 1},  {1, 2},  {2, 3},   {3, 4},   {4, 5},   {5, 6},  {6, 8},  {7, 11},
                                        {8, 12}, {9, 13}, {10, 14}, {11, 15}, {12, 16}, {14, 7}, {15, 9}, {16, 10}};
constexpr CodePair kPRWhiteBalanceIn[] = {{0, 1}, {1, 2},  {2, 3},  {3, 4},  {4, 5},
                                          {7, 7}, {14, 7}, {10, 8}, {11, 9}, {12, 10}};
constexpr CodePair kPRWhiteBalanceOut[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {7, 7}, {10, 8}, {11, 9}, {12, 10}};
// Code 7 and ordinals 8 to 11 have no pairs: the code reads as 0, and those ordinals go out as
// kMarkerMinus10.
constexpr CodePair kEdsWhiteBalance[] = {{0, 1}, {1, 2},  {2, 3},  {3, 4},   {4, 5},   {5, 6},
                                         {6, 7}, {8, 12}, {9, 13}, {10, 14}, {11, 15}, {12, 16}};

constexpr CodePair kEdsAFMode[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
constexpr CodePair kCDAFDistance[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4},  {4, 5},   {5, 6},
                                      {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}};
constexpr CodePair kPRAFDistance[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}};
constexpr CodePair kPRAFPoint[] = {{0x1000, 1}, {0x1001, 2}, {0x3000, 3}, {0x3001, 4},
                                   {0x3002, 5}, {0x3003, 6}, {0x3004, 7}};
// The codes cross: code 0 reads as ordinal 2 and code 1 as ordinal 1.
constexpr CodePair kPRAFLightIn[] = {{0, 2}, {1, 1}};
// Only ordinal 1 has a code out; ordinal 2 falls to the marker 0 of RemoteFormatToPRAFLight, which
// kPRAFLightIn reads back as 2.
constexpr CodePair kPRAFLightOut[] = {{1, 1}};

constexpr CodePair kFlash[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}};
constexpr CodePair kFlashComp[] = {{0x08, 1}, {0x0B, 2}, {0x0D, 3},  {0x10, 4},  {0x13, 5},  {0x15, 6}, {0x18, 7},
                                   {0x1B, 8}, {0x1D, 9}, {0x20, 10}, {0x23, 11}, {0x25, 12}, {0x28, 13}};

constexpr CodePair kEdsColorSpace[] = {{1, 1}, {2, 2}};

constexpr CodePair kCanonMetering[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
// Codes 0 and 2 are absent, so those codes read as 0 and ordinals 1 and 3 go out as kMarkerMinus1.
constexpr CodePair kEdsMetering[] = {{1, 2}, {3, 4}, {4, 5}, {5, 6}};

constexpr CodePair kCanonISO[] = {{0, 1},     {0x40, 2},  {0x43, 3},  {0x45, 4},  {0x48, 5},  {0x4B, 6},  {0x4D, 7},
                                  {0x50, 8},  {0x53, 9},  {0x55, 10}, {0x58, 11}, {0x5B, 12}, {0x5D, 13}, {0x60, 14},
                                  {0x63, 15}, {0x65, 16}, {0x68, 17}, {0x6B, 18}, {0x6D, 19}, {0x70, 20}};
// kCanonISO's twenty pairs plus five more, codes 0x78 to 0x98 as ordinals 21 to 25.
constexpr CodePair kEdsISO[] = {{0, 1},     {0x40, 2},  {0x43, 3},  {0x45, 4},  {0x48, 5},  {0x4B, 6},  {0x4D, 7},
                                {0x50, 8},  {0x53, 9},  {0x55, 10}, {0x58, 11}, {0x5B, 12}, {0x5D, 13}, {0x60, 14},
                                {0x63, 15}, {0x65, 16}, {0x68, 17}, {0x6B, 18}, {0x6D, 19}, {0x70, 20}, {0x78, 21},
                                {0x80, 22}, {0x88, 23}, {0x90, 24}, {0x98, 25}};

constexpr CodePair kLevel[] = {{-1, 1}, {0, 2}, {1, 3}};
// The reverse of kLevel: code 1 is ordinal 1 here but ordinal 3 in kLevel.
constexpr CodePair kCDSharpness[] = {{1, 1}, {0, 2}, {-1, 3}};

// Ordinal 2 has no CD code, so it goes out as kMarkerMinus1.
constexpr CodePair kCDPhotoEffect[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}, {4, 6}};
constexpr CodePair kPRPhotoEffect[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
// Only codes 0 and 5 are listed; every other ordinal goes out as kMarker99.
constexpr CodePair kEdsPhotoEffect[] = {{0, 1}, {5, 6}};

// Code 0 reads as ordinal 2 and code 1 as ordinal 1.
constexpr CodePair kBeep[] = {{0, 2}, {1, 1}};

constexpr CodePair kEdsDriveLens[] = {{2, 2}, {3, 3}, {0x8001, 4}, {0x8002, 5}, {0x8003, 6}};
constexpr CodePair kEdsEvfAFMode[] = {{1, 2}, {2, 3}, {3, 4}};
// Ordinal 0 goes out as code 1, the same value the converter's marker gives any unlisted ordinal.
constexpr CodePair kEdsEvfZoom[] = {{1, 0}, {5, 1}, {10, 2}};
// Ordinal 0 and unlisted ordinals both go out as 0, since the marker is 0.
constexpr CodePair kEdsShutterButton[] = {{0, 0}, {1, 1}, {3, 2}, {0x10001, 3}, {0x10003, 4}};
constexpr CodePair kEdsPictureStyle[] = {{0x81, 0}, {0x82, 1}, {0x83, 2}, {0x84, 3},  {0x85, 4},  {0x86, 5}, {0x21, 6},
                                         {0x22, 7}, {0x23, 8}, {0x41, 9}, {0x42, 10}, {0x43, 11}, {0x87, 12}};

// Four bits from bit shift up: Nibble(0x00240113, 20) is 2 and Nibble(0x00240113, 8) is 1.
constexpr uint32_t Nibble(uint32_t word, int shift) { return (word >> shift) & 0xF; }

}  // namespace

// These two converter pairs share kQuality and differ only in the marker an unlisted ordinal goes
// out as.
REMOTE_BOTH(CDQualityToRemoteFormat, RemoteFormatToCDQuality, RemoteFormatQualityType, kQuality, kMarkerMinus1)
REMOTE_BOTH(PRQualityToRemoteFormat, RemoteFormatToPRQuality, RemoteFormatQualityType, kQuality, kMarker255)

REMOTE_BOTH(EdsQualityToRemoteFormat, RemoteFormatToEdsQuality, RemoteFormatQualityType, kEdsQualityNibble, kMarker255)
REMOTE_BOTH(EdsImageSizeToRemoteFormat, RemoteFormatToEdsImageSize, RemoteFormatSizeType, kEdsSizeNibble, kMarker255)

uint32_t RemoteFormatToEdsImageQuality(RemoteFormatQualityType quality, RemoteFormatQualityType pic2Quality,
                                       RemoteFormatSizeType size, RemoteFormatSizeType pic2Size, bool newerCamera) {
  // Only the low four bits of a nibble helper's answer are packed: a marker 255 becomes 0xF.
  auto qualityNibble = [](RemoteFormatQualityType q) { return uint32_t(RemoteFormatToEdsQuality(q)) & 0xF; };
  auto sizeNibble = [](RemoteFormatSizeType s) { return uint32_t(RemoteFormatToEdsImageSize(s)) & 0xF; };
  uint32_t word = 0;
  // Non-RAW word: size nibble in bits 24-27, 1 in bits 20-23, quality nibble in bits 16-19.
  // Example: size ordinal 1 (code 0) and quality ordinal 2 (code 2) give 0x00120000, or 0x0012FF0F
  // on a newer camera.
  if (quality != RemoteFormatQualityType::RemoteFormatQualityRAW) {
    word = sizeNibble(size) << 24 | 1u << 20 | qualityNibble(quality) << 16;
    if (newerCamera) word += 0xFF0F;  // no second picture
    return word;
  }
  // RAW word: bits 20-23 hold 6 on newer cameras and 2 otherwise, bits 16-19 hold 4, and size is
  // not packed at all.
  word = (newerCamera ? 6u : 2u) << 20 | 4u << 16;
  // Both second-picture ordinals at 0 means RAW alone; newer cameras fill the low bytes with
  // 0x0F0F.
  if (Ord(pic2Quality) == 0 && Ord(pic2Size) == 0) {
    if (newerCamera) word += 0x0F0F;
    return word;
  }
  // Second picture: size nibble in bits 8-11, 1 in bits 4-7, quality nibble in bits 0-3. Example
  // on an older camera with second size ordinal 2 (code 1) and quality ordinal 3 (code 3):
  // 0x00240000 + 0x100 + 0x10 + 3 = 0x00240113. The fields never overlap, so + acts as |.
  return word + (sizeNibble(pic2Size) << 8) + 0x10 + qualityNibble(pic2Quality);
}

EdsImageQualityFields EdsImageQualityToRemoteFormat(uint32_t word, bool newerCamera) {
  EdsImageQualityFields f;
  f.ImageSize = EdsImageSizeToRemoteFormat(Nibble(word, 24));
  const uint32_t format1 = Nibble(word, 20);
  const uint32_t quality1 = Nibble(word, 16);
  // Bits 20-23 equal to 6 or 2 mean RAW whatever bits 16-19 hold, matching both RAW forms the
  // packer writes; the packer's non-RAW 1 falls through to the quality nibble. On a newer camera a
  // quality nibble of 0, which kEdsQualityNibble lacks, reads as Superfine.
  if (format1 == 6 || format1 == 2)
    f.CompQuality = RemoteFormatQualityType::RemoteFormatQualityRAW;
  else if (newerCamera && quality1 == 0)
    f.CompQuality = RemoteFormatQualityType::RemoteFormatQualitySuperfine;
  else
    f.CompQuality = EdsQualityToRemoteFormat(quality1);
  // The packer's 0xFF0F and 0x0F0F fillers both leave bits 4-7 at 0, so those words end here with
  // the second-picture fields as f was constructed.
  if (Nibble(word, 4) == 0) return f;  // no second picture
  f.ImageSizePic2RAW = EdsImageSizeToRemoteFormat(Nibble(word, 8));
  // The same newer-camera rule for nibble 0 as for the first picture.
  const uint32_t quality2 = Nibble(word, 0);
  f.CompQualityPic2RAW = newerCamera && quality2 == 0 ? RemoteFormatQualityType::RemoteFormatQualitySuperfine
                                                      : EdsQualityToRemoteFormat(quality2);
  return f;
}

// The CD and PR size tables differ, and an unlisted ordinal goes out as kMarker0FFF for CD and
// kMarker255 for PR.
REMOTE_BOTH(CDImageSizeToRemoteFormat, RemoteFormatToCDImageSize, RemoteFormatSizeType, kCDImageSize, kMarker0FFF)
REMOTE_BOTH(PRImageSizeToRemoteFormat, RemoteFormatToPRImageSize, RemoteFormatSizeType, kPRImageSize, kMarker255)

REMOTE_BOTH(CDShootingModeToRemoteFormat, RemoteFormatToCDShootingMode, RemoteFormatShootingModeType, kCDShootingMode,
            kMarker0FFF)
REMOTE_BOTH(PRShootingModeToRemoteFormat, RemoteFormatToPRShootingMode, RemoteFormatShootingModeType, kPRShootingMode,
            kMarker255)
REMOTE_FROM(EdsAEModeToRemoteFormat, RemoteFormatShootingModeType, kEdsAEModeIn, 0)
REMOTE_TO(RemoteFormatToEdsAEMode, RemoteFormatShootingModeType, kEdsAEModeOut, kMarker255)

REMOTE_BOTH(PRDriveModeToRemoteFormat, RemoteFormatToPRDriveMode, RemoteFormatDriveModeType, kPRDriveMode, kMarker255)
REMOTE_BOTH(PRSelfTimerToRemoteFormat, RemoteFormatToPRSelfTimer, RemoteFormatDriveModeType, kPRSelfTimer,
            kMarkerMinus1)
REMOTE_FROM(EdsDriveModeToRemoteFormat, RemoteFormatDriveModeType, kEdsDriveModeIn, 0)
// SingleFrame has no pair out, so it and every unlisted ordinal give 0.
REMOTE_TO(RemoteFormatToEdsDriveMode, RemoteFormatDriveModeType, kEdsDriveModeOut, 0)

RemoteFormatAVType CanonAvToRemoteFormat(int32_t code) {
  // Any code reads as the nearest bound at or below it, not only exact codes.
  return static_cast<RemoteFormatAVType>(FromRange(kCanonAv, code));
}
// Each ordinal goes out as its exact bound; ordinal 0 or any ordinal past 40 goes out as
// kMarkerFFFF.
REMOTE_TO(RemoteFormatToCanonAv, RemoteFormatAVType, kCanonAv, kMarkerFFFF)
RemoteFormatTVType CanonTvToRemoteFormat(int32_t code) {
  return static_cast<RemoteFormatTVType>(FromRange(kCanonTv, code));
}
REMOTE_TO(RemoteFormatToCanonTv, RemoteFormatTVType, kCanonTv, kMarkerFFFF)

// The EOS SDK's Bulb codes lie inside the shared Bulb range but have a code of their own.
RemoteFormatTVType EdsTvToRemoteFormat(int32_t code) {
  // Without this test 0x0C to 0x0F would land in kCanonTv's first range (0x04 up to 0x10) and read
  // as ordinal 1.
  if (code >= 0x0C && code <= 0x0F) return RemoteFormatTVType::RemoteFormatTVBulb;
  return CanonTvToRemoteFormat(code);
}
int32_t RemoteFormatToEdsTv(RemoteFormatTVType value) {
  // Bulb always goes out as 0x0C, so codes 0x0D to 0x0F come back as 0x0C after a round trip.
  if (value == RemoteFormatTVType::RemoteFormatTVBulb) return 0x0C;
  return RemoteFormatToCanonTv(value);
}

// CD and PR exposure compensation share kCanonExposureComp and its marker.
REMOTE_BOTH(CDExposureCompToRemoteFormat, RemoteFormatToCDExposureComp, RemoteFormatExposureCompType,
            kCanonExposureComp, kMarker255)
REMOTE_BOTH(PRExposureCompToRemoteFormat, RemoteFormatToPRExposureComp, RemoteFormatExposureCompType,
            kCanonExposureComp, kMarker255)
REMOTE_BOTH(EdsExposureCompToRemoteFormat, RemoteFormatToEdsExposureComp, RemoteFormatExposureCompType,
            kEdsExposureComp, kMarker255)

QString EdsHalfStopText(eds::StopScale scale, int32_t code) {
  using eds::StopScale;
  // Canon's printed half stops of the shutter, from 20".
  static constexpr const char* kShutterSpeeds[] = {"20\"",  "10\"",  "6\"",   "3\"",    "1\"5",   "0\"7",
                                                   "0\"3",  "1/6",   "1/10",  "1/20",   "1/45",   "1/90",
                                                   "1/180", "1/350", "1/750", "1/1500", "1/3000", "1/6000"};
  // Each scale yields text only for a half-stop code and an empty QString otherwise.
  switch (scale) {
    case StopScale::Aperture:
      // As the lists print f-numbers: one decimal below f/10.
      if (const double f = eds::HalfStopFNumber(code); f > 0) return QString::number(f, 'f', f < 10 ? 1 : 0);
      // A non-positive f-number from eds::HalfStopFNumber means no text; with the chosen precision
      // 5.6 prints as "5.6" and 11 as "11".
      return QString();
    case StopScale::ShutterSpeed:
      // A half stop has 4 in its low three bits; each whole stop lies 8 codes on from 0x14, so
      // 0x14 gives the first entry, 0x1C the second, 0x9C the last, and 0xA4 is past the table and
      // gives empty text.
      if ((code & 7) == 4 && code >= 0x14 && (code - 0x14) / 8 < int(std::size(kShutterSpeeds)))
        return QString::fromLatin1(kShutterSpeeds[(code - 0x14) / 8]);
      return QString();
    case StopScale::ExposureCompensation: {
      // The low byte taken as signed: 0xF4 becomes -12.
      const int value = static_cast<int8_t>(code & 0xFF);
      const int magnitude = value < 0 ? -value : value;
      // Only half steps pass: magnitude 12 has low bits 4, while 8 has 0 and is refused.
      if ((magnitude & 7) != 4) return QString();
      // The whole part is magnitude / 8 followed by ".50": 12 prints as "+1.50", -12 as "-1.50", 4
      // as "+0.50".
      return QStringLiteral("%1%2.50").arg(value < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(magnitude / 8);
    }
  }
  // Reached only for a scale value outside the three cases.
  return QString();
}

// Code 13 has no CD pair and reads as ordinal 0; ordinals the table lacks go out as kMarker7FFF.
REMOTE_BOTH(CDWhiteBalanceToRemoteFormat, RemoteFormatToCDWhiteBalance, RemoteFormatWBType, kCDWhiteBalance,
            kMarker7FFF)
REMOTE_FROM(PRWhiteBalanceToRemoteFormat, RemoteFormatWBType, kPRWhiteBalanceIn, 0)
REMOTE_TO(RemoteFormatToPRWhiteBalance, RemoteFormatWBType, kPRWhiteBalanceOut, kMarker255)
REMOTE_BOTH(EdsWhiteBalanceToRemoteFormat, RemoteFormatToEdsWhiteBalance, RemoteFormatWBType, kEdsWhiteBalance,
            kMarkerMinus10)

REMOTE_BOTH(EdsAFModeToRemoteFormat, RemoteFormatToEdsAFMode, RemoteFormatAFModeType, kEdsAFMode, kMarkerMinus1)
REMOTE_BOTH(CDAFDistanceToRemoteFormat, RemoteFormatToCDAFDistance, RemoteFormatAFDistType, kCDAFDistance, kMarker255)
REMOTE_BOTH(PRAFDistanceToRemoteFormat, RemoteFormatToPRAFDistance, RemoteFormatAFDistType, kPRAFDistance, kMarker255)
REMOTE_BOTH(PRAFPointToRemoteFormat, RemoteFormatToPRAFPoint, RemoteFormatAFFocusingPointType, kPRAFPoint, 0)
REMOTE_FROM(PRAFLightToRemoteFormat, RemoteFormatAFLightType, kPRAFLightIn, 0)
REMOTE_TO(RemoteFormatToPRAFLight, RemoteFormatAFLightType, kPRAFLightOut, 0)

REMOTE_BOTH(CDFlashToRemoteFormat, RemoteFormatToCDFlash, RemoteFormatFlashType, kFlash, kMarker255)
REMOTE_BOTH(PRFlashToRemoteFormat, RemoteFormatToPRFlash, RemoteFormatFlashType, kFlash, kMarker255)
REMOTE_BOTH(CDFlashCompToRemoteFormat, RemoteFormatToCDFlashComp, RemoteFormatFlashCompType, kFlashComp, kMarker255)
REMOTE_BOTH(PRFlashCompToRemoteFormat, RemoteFormatToPRFlashComp, RemoteFormatFlashCompType, kFlashComp, kMarker255)

REMOTE_BOTH(EdsColorSpaceToRemoteFormat, RemoteFormatToEdsColorSpace, RemoteFormatColorSpaceType, kEdsColorSpace,
            kMarkerMinus1)

REMOTE_BOTH(CDMeteringToRemoteFormat, RemoteFormatToCDMetering, RemoteFormatMLWeiType, kCanonMetering, kMarker255)
REMOTE_BOTH(PRMeteringToRemoteFormat, RemoteFormatToPRMetering, RemoteFormatMLWeiType, kCanonMetering, kMarker255)
REMOTE_BOTH(EdsMeteringToRemoteFormat, RemoteFormatToEdsMetering, RemoteFormatMLWeiType, kEdsMetering, kMarkerMinus1)

REMOTE_BOTH(CDISOToRemoteFormat, RemoteFormatToCDISO, RemoteFormatISOType, kCanonISO, kMarker255)
REMOTE_BOTH(PRISOToRemoteFormat, RemoteFormatToPRISO, RemoteFormatISOType, kCanonISO, kMarker255)
REMOTE_BOTH(EdsISOToRemoteFormat, RemoteFormatToEdsISO, RemoteFormatISOType, kEdsISO, kMarker255)

REMOTE_BOTH(CDLevelToRemoteFormat, RemoteFormatToCDLevel, RemoteFormatLevelType, kLevel, kMarker127)
REMOTE_BOTH(CDSharpnessToRemoteFormat, RemoteFormatToCDSharpness, RemoteFormatLevelType, kCDSharpness, kMarker127)
REMOTE_BOTH(PRLevelToRemoteFormat, RemoteFormatToPRLevel, RemoteFormatLevelType, kLevel, kMarker127)

REMOTE_BOTH(CDPhotoEffectToRemoteFormat, RemoteFormatToCDPhotoEffect, RemoteFormatPhotoEffectType, kCDPhotoEffect,
            kMarkerMinus1)
REMOTE_BOTH(PRPhotoEffectToRemoteFormat, RemoteFormatToPRPhotoEffect, RemoteFormatPhotoEffectType, kPRPhotoEffect,
            kMarker255)
REMOTE_BOTH(EdsPhotoEffectToRemoteFormat, RemoteFormatToEdsPhotoEffect, RemoteFormatPhotoEffectType, kEdsPhotoEffect,
            kMarker99)

REMOTE_BOTH(CDBeepToRemoteFormat, RemoteFormatToCDBeep, RemoteFormatBeepType, kBeep, kMarkerMinus1)
REMOTE_BOTH(PRBeepToRemoteFormat, RemoteFormatToPRBeep, RemoteFormatBeepType, kBeep, kMarkerMinus1)

// Near1 and NotUsed both drive by 1.
REMOTE_TO(RemoteFormatToEdsDriveLens, RemoteViewFinderDriveLensType, kEdsDriveLens, 1)
// Every unlisted live-view AF code reads as Quick.
REMOTE_FROM(EdsEvfAFModeToRemoteFormat, RemoteViewFinderAFModeType, kEdsEvfAFMode,
            Ord(RemoteViewFinderAFModeType::RemoteViewFinderAFModeQuick))
REMOTE_TO(RemoteFormatToEdsEvfAFMode, RemoteViewFinderAFModeType, kEdsEvfAFMode, 0)
REMOTE_TO(RemoteFormatToEdsEvfZoom, RemoteViewFinderZoomType, kEdsEvfZoom, 1)
REMOTE_TO(RemoteFormatToEdsShutterButton, RemoteShutterButtonType, kEdsShutterButton, 0)

// 0x81 and every unlisted code read as Standard (ordinal 0).
REMOTE_FROM(EdsPictureStyleToRemoteFormat, PictureStyleNumberType, kEdsPictureStyle, 0)
REMOTE_TO(RemoteFormatToEdsPictureStyle, PictureStyleNumberType, kEdsPictureStyle, kMarkerMinus1)

}  // namespace remote
