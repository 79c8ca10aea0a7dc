// One mapping table between the EOS SDK's property codes the wrapper uses
// and libgphoto2's setting names and choice texts, in both vocabularies
// libgphoto2 speaks: an EOS camera's ("aperture", "5.6", "1/125") and a
// generic PTP camera's ("f-number", "f/5.6", "0.0080s"). Numbers are parsed
// from the text and put on Canon's eighth-stop scale; named values come from
// the table. Beside it, the EOS remote release's presses in both of
// libgphoto2's namings. Free of libgphoto2, so it is tested and fuzzed on its
// own.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

namespace remote::gphoto {

enum class ValueKind { Aperture, ShutterSpeed, Iso, ExposureCompensation, ImageQuality, Named };

// The steps a camera's aperture, shutter and exposure lists go in.
enum class Grid { Thirds, Halves };

struct NamedValue {
  int32_t code;      // the EOS SDK's code
  const char* text;  // libgphoto2's choice text
};

struct SettingRow {
  uint32_t property;  // the EOS SDK's property ID
  ValueKind kind;
  std::span<const char* const> names;  // libgphoto2 setting names, the EOS camera's first
  std::span<const NamedValue> values;  // Named, ImageQuality: the texts of both vocabularies
};

// The shooting parameters the window shows.
std::span<const SettingRow> SettingTable();
const SettingRow* RowOf(uint32_t property);

// The value a text states: "1/125" → 0.008, "f/5.6" → 5.6, "+1 1/3" → 1.333,
// "ISO 100" → 100, "0.0080s" → 0.008, "1.3" → 1.3. None for anything else.
std::optional<double> ParseSettingNumber(QStringView text);

// Whether a camera's choices go in third or half stops (thirds when the list
// does not tell).
Grid GridOf(const SettingRow& row, const QStringList& choices);

// The EOS code of a libgphoto2 choice text, or none when the text states no
// value the property knows. A half-stop camera's "1.2" is 0x0C, a third-stop
// camera's 0x0D: the grid comes from the camera's whole list. An EOS image
// format is read by its meaning in either of libgphoto2's namings: "RAW +
// Large Fine JPEG" (2.5.30) and "RAW + L" (2.5.32 and later) are one code.
std::optional<int32_t> CodeOfText(const SettingRow& row, QStringView text, Grid grid = Grid::Thirds);

// The camera's own choice for an EOS code: the first of `choices` whose code
// it is on the list's grid; else, for a third stop the wrapper writes, the
// value of a half-stop list that reads as it (remote/sdk/third_stops.h);
// empty when the camera offers none.
QString ChoiceForCode(const SettingRow& row, int32_t code, const QStringList& choices);

// The EOS codes of the camera's choices, in its order, each once.
QList<int32_t> CodesOfChoices(const SettingRow& row, const QStringList& choices);

// The stepped property (aperture, shutter, compensation) an event text of
// libgphoto2 names as changed ("PTP Property d101 changed", an EOS body's or
// a generic PTP camera's code in four hex digits or, from libgphoto2 2.5.32
// on, eight: "PTP Property 00005007 changed"; with or without the values
// after it); none for any other text.
std::optional<uint32_t> SteppedPropertyOfEvent(QStringView text);

// The presses of an EOS body's remote release, by what they do.
enum class Press { HalfAF, HalfMF, FullAF, FullMF, LetGoHalf, LetGoAll };

// The choice of libgphoto2's remote-release setting that makes `press`, in
// either naming libgphoto2 has used ("Press 1" and "Press Half", later
// "Press Half AF" and "Press Half MF"); empty when the choices offer none.
QString PressChoice(const QStringList& choices, Press press);

// The battery level the wrapper reads (80 normal, 49 weak, 9 low, 0xFF on
// mains, 0 unknown) from a text such as "75%", "Full", "AC".
uint32_t BatteryCodeOfText(QStringView text);

}  // namespace remote::gphoto
