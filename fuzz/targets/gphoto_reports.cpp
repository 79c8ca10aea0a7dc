// What a camera reports to the real-camera backend through libgphoto2, built
// as libgphoto2's own objects, and the live-view frame's histogram.
#include <QByteArrayList>
#include <cstring>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "remote/sdk/gphoto2/camera_reports.h"
#include "remote/sdk/gphoto2/frame_hand_over.h"
#include "remote/sdk/gphoto2/gphoto_vocabulary.h"

namespace idsnap::fuzz {

namespace {

using namespace remote::gphoto;

// A setting widget: byte 0 the setting, byte 1 the widget's type and whether
// it is read-only; then the value and the choices, one a line. A range
// widget's value is the first four bytes as a float.
void Widget(const QByteArray& in) {
  if (in.size() < 2) return;
  const auto table = SettingTable();
  const SettingRow& row = table[static_cast<uint8_t>(in[0]) % table.size()];
  static constexpr CameraWidgetType kTypes[] = {GP_WIDGET_RADIO, GP_WIDGET_MENU, GP_WIDGET_TEXT, GP_WIDGET_RANGE,
                                                GP_WIDGET_TOGGLE};
  const CameraWidgetType type = kTypes[(static_cast<uint8_t>(in[1]) >> 1) % std::size(kTypes)];
  const QByteArrayList lines = in.mid(2).split('\n');
  CameraWidget* widget = nullptr;
  if (gp_widget_new(type, "setting", &widget) < GP_OK) return;
  gp_widget_set_name(widget, row.names.front());
  gp_widget_set_readonly(widget, in[1] & 1);
  if (type == GP_WIDGET_RANGE) {
    float value = 0;
    std::memcpy(&value, lines[0].leftJustified(sizeof value, '\0').constData(), sizeof value);
    gp_widget_set_range(widget, -1e6f, 1e6f, 1);
    gp_widget_set_value(widget, &value);
  } else if (type == GP_WIDGET_TOGGLE) {
    int value = lines[0].size();
    gp_widget_set_value(widget, &value);
  } else {
    gp_widget_set_value(widget, lines[0].constData());
  }
  for (qsizetype i = 1; i < lines.size(); ++i) gp_widget_add_choice(widget, lines[i].constData());

  // What the window is offered is written back as one of the camera's own
  // choices, and the value it reads is among them when the camera lists it.
  const QStringList choices = Choices(widget);
  const QList<int32_t> offered = OfferedCodes(row, widget);
  for (const int32_t code : offered) {
    const QString choice = ChoiceForCode(row, code, choices);
    if (choice.isEmpty() || !choices.contains(choice)) Violated("an offered value that cannot be written back");
  }
  const std::optional<int32_t> code = CodeOfWidget(row, widget);
  if (code && !offered.isEmpty() && choices.contains(TextValue(widget)) && !offered.contains(*code))
    Violated("the value read is not among the values offered");
  const uint32_t battery = BatteryCodeOfText(TextValue(widget));
  if (battery != 0 && battery != 9 && battery != 49 && battery != 80 && battery != 0xFF)
    Violated("a battery level the wrapper does not read");
  gp_widget_free(widget);
}

// A folder's listing: a byte of the size's fields and eight of the size the
// camera states for each file, then the names, one a line.
void Listing(const QByteArray& in) {
  if (in.size() < 9) return;
  CameraFileInfo info{};
  info.file.fields = static_cast<CameraFileInfoFields>(static_cast<uint8_t>(in[0]));
  std::memcpy(&info.file.size, in.constData() + 1, sizeof(uint64_t));
  CameraList* list = nullptr;
  if (gp_list_new(&list) < GP_OK) return;
  const QByteArrayList lines = in.mid(9).split('\n');
  for (const QByteArray& line : lines) gp_list_append(list, line.constData(), nullptr);
  const QByteArrayList names = ListedNames(list);
  if (names.size() != gp_list_count(list)) Violated("a listing read with another count of names");
  for (qsizetype i = 0; i < names.size(); ++i) {
    const EdsDirectoryItemInfo item = ItemInfo(names[i], i % 2 == 0, &info);
    const size_t length = strnlen(item.szFileName, sizeof item.szFileName);
    if (length == sizeof item.szFileName || !names[i].startsWith(QByteArray(item.szFileName, length)))
      Violated("a file name that is not the camera's name cut to the field");
    if (item.isFolder && item.size != 0) Violated("a folder with a size");
  }
  gp_list_free(list);
}

}  // namespace

// The first byte picks the report: a setting widget (even) or a listing (odd).
int FuzzGphotoReports(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray rest = Bytes(data + 1, size - 1);
  if (data[0] % 2 == 0)
    Widget(rest);
  else
    Listing(rest);
  return 0;
}

// The SDK's histogram of a live-view frame: four channels of 256 levels, each
// counting every pixel of the frame once.
int FuzzFrameHistogram(const uint8_t* data, size_t size) {
  const std::vector<uint32_t> levels = FrameHistogram(Bytes(data, size));
  if (levels.empty()) return 0;
  if (levels.size() != 1024) Violated("a histogram of another length than four channels of 256 levels");
  uint64_t sums[4] = {};
  for (size_t i = 0; i < levels.size(); ++i) sums[i % 4] += levels[i];
  if (sums[0] == 0 || sums[1] != sums[0] || sums[2] != sums[0] || sums[3] != sums[0])
    Violated("channels counting different numbers of pixels");
  return 0;
}

}  // namespace idsnap::fuzz
