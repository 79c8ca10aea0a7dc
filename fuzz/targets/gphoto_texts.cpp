// libgphoto2's setting texts as the real-camera backend reads them: the
// first byte picks the setting, the rest is the camera's text.
#include <cmath>

#include "fuzz_targets.h"
#include "remote/sdk/gphoto2/gphoto_vocabulary.h"

namespace idsnap::fuzz {

int FuzzGphotoSettingText(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace remote::gphoto;
  const auto table = SettingTable();
  const SettingRow& row = table[data[0] % table.size()];
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (const auto number = ParseSettingNumber(text); number && !std::isfinite(*number))
    Violated("a setting text parsed to a number that is not finite");
  // The text read on the grid its list gives it, as the backend reads a
  // camera's value.
  if (const auto code = CodeOfText(row, text, GridOf(row, {text}))) {
    // The camera's own text is the choice its code finds again.
    if (ChoiceForCode(row, *code, {text}) != text) Violated("a text's code does not find the text back");
    if (CodesOfChoices(row, {text, text}) != QList<int32_t>{*code}) Violated("a code listed twice");
  }
  const uint32_t battery = BatteryCodeOfText(text);
  if (battery != 0 && battery != 9 && battery != 49 && battery != 80 && battery != 0xFF)
    Violated("a battery level the wrapper does not read");
  return 0;
}

}  // namespace idsnap::fuzz
