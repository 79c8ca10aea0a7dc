// The names the turn command's fuzz entry gives its file: an input's first
// byte picks the extension (modulo the list), the rest is the file.
#pragma once

#include <QString>
#include <QStringList>

namespace idsnap::fuzz {

inline const QStringList& TurnExtensions() {
  static const QStringList list = {"png", "jpg", "bmp", "gif", "tif", "tiff", "webp", "ico", "cur", "pbm",
                                   "pgm", "ppm", "pxm", "xbm", "xpm", "wbmp", "tga",  "pcx", "dcx", "jp2",
                                   "j2k", "psd", "avi", "mpg", "wmv", "cr2",  "dng",  "wmf", "emf"};
  return list;
}

// The first byte that names the extension.
inline char TurnSelector(const QString& extension) { return char(TurnExtensions().indexOf(extension)); }

}  // namespace idsnap::fuzz
