// What a camera reports through libgphoto2, read as the real-camera backend
// reads it: a setting widget's value and choices, the names of a folder's
// listing, and a file's name and stated size as the SDK describes the file.
// Apart from the entry points, so it is fuzzed with libgphoto2's own objects
// and no camera.
#pragma once

#include <gphoto2/gphoto2-filesys.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-widget.h>

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "remote/sdk/eds_api.h"

namespace remote::gphoto {

struct SettingRow;

// A text, menu or radio widget's text, a range widget's number; else empty.
QString TextValue(CameraWidget* widget);
// The widget's choices, the first 512.
QStringList Choices(CameraWidget* widget);

// The SDK code of the widget's value, on the grid of its choices (a
// half-stop body's own codes, which the wrapper reads as third stops); none
// for a value the table does not know.
std::optional<int32_t> CodeOfWidget(const SettingRow& row, CameraWidget* widget);
// The SDK codes the camera lets be set, in its order, each once; none for a
// read-only widget.
QList<int32_t> OfferedCodes(const SettingRow& row, CameraWidget* widget);

// The names of a listing in its order ("" for an entry without one).
QByteArrayList ListedNames(CameraList* list);

// The SDK's description of a file or folder: its name cut to the SDK's field,
// and the size the camera states (0 when it states none).
EdsDirectoryItemInfo ItemInfo(const QByteArray& name, bool isFolder, const CameraFileInfo* info);

}  // namespace remote::gphoto
