// Names of downloaded photos: the moment of the request as "yyMMddHHmmss" in
// the photo folder, with "_1", "_2", ... when that name is taken.
#pragma once

#include <QDateTime>
#include <QString>

namespace remote {

// `folder` is the photo folder's text; one "/" is appended as it stands (a
// text already ending in "/" gives "//", which names the same folder).
QString NextPhotoName(const QString& folder, const QDateTime& requested);

// A downloaded picture that is no JPEG (a RAW file) takes the extension of
// the camera's item name instead of ".jpg", with "_1", "_2", ... when that
// name is taken. Returns the picture's path, renamed or not.
QString KeepCameraExtension(const QString& path, const QString& itemName);

}  // namespace remote
