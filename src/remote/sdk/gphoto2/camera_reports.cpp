/*
 * Turns libgphoto2 widgets, listings and file info into the plain values the backend uses: a
 * widget's text or number, its choices, their SDK codes through the mapping table, a listing's
 * names, and the SDK's directory-item record. The functions keep no state, and a libgphoto2
 * failure reads as an empty result rather than an error.
 */
#include "remote/sdk/gphoto2/camera_reports.h"

#include <gphoto2/gphoto2-result.h>

#include <cstring>

#include "remote/sdk/gphoto2/gphoto_vocabulary.h"

namespace remote::gphoto {

QString TextValue(CameraWidget* widget) {
  CameraWidgetType type;
  if (gp_widget_get_type(widget, &type) < GP_OK) return QString();
  if (type == GP_WIDGET_RADIO || type == GP_WIDGET_MENU || type == GP_WIDGET_TEXT) {
    const char* value = nullptr;
    if (gp_widget_get_value(widget, &value) >= GP_OK && value) return QString::fromUtf8(value);
  } else if (type == GP_WIDGET_RANGE) {
    float value = 0;
    if (gp_widget_get_value(widget, &value) >= GP_OK) return QString::number(value);
  }
  return QString();
}

QStringList Choices(CameraWidget* widget) {
  QStringList choices;
  const int n = gp_widget_count_choices(widget);
  // A negative count, which is a libgphoto2 error, runs no iteration, and the 512 cap bounds a
  // widget that claims a huge count.
  for (int i = 0; i < n && i < 512; ++i) {
    const char* choice = nullptr;
    if (gp_widget_get_choice(widget, i, &choice) >= GP_OK && choice) choices.append(QString::fromUtf8(choice));
  }
  return choices;
}

std::optional<int32_t> CodeOfWidget(const SettingRow& row, CameraWidget* widget) {
  return CodeOfText(row, TextValue(widget), GridOf(row, Choices(widget)));
}

QList<int32_t> OfferedCodes(const SettingRow& row, CameraWidget* widget) {
  CameraWidgetType type;
  int readonly = 0;
  gp_widget_get_readonly(widget, &readonly);
  // readonly stays 0 if it cannot be read, and a widget whose type cannot be read is treated like
  // a read-only one: neither offers any codes.
  if (gp_widget_get_type(widget, &type) < GP_OK || readonly) return {};
  return CodesOfChoices(row, Choices(widget));
}

QByteArrayList ListedNames(CameraList* list) {
  QByteArrayList names;
  for (int i = 0; i < gp_list_count(list); ++i) {
    const char* name = nullptr;
    gp_list_get_name(list, i, &name);
    names.append(QByteArray(name ? name : ""));
  }
  return names;
}

EdsDirectoryItemInfo ItemInfo(const QByteArray& name, bool isFolder, const CameraFileInfo* info) {
  EdsDirectoryItemInfo item;
  std::memset(&item, 0, sizeof item);
  // The memset zeroed the field and strncpy copies at most one byte less than its size, so the
  // name always ends in a zero. A longer name is cut.
  std::strncpy(item.szFileName, name.constData(), sizeof item.szFileName - 1);
  item.isFolder = isFolder ? 1 : 0;
  if (!isFolder && info && (info->file.fields & GP_FILE_INFO_SIZE) && info->file.size > 0) item.size = info->file.size;
  return item;
}

}  // namespace remote::gphoto
