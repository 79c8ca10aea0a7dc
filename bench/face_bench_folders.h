// Program folders for the face detection benchmarks: the build's own (with
// the face library when its model was there) and one with the cascades only.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "photo/face_detect.h"

namespace idsnap::bench {

// The build's program folder, beside the benchmarks' folder.
inline QString BuiltProgramFolder() {
  const QDir exeDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
  return QDir::cleanPath(exeDir.filePath(QStringLiteral("../bin"))) + QLatin1Char('/');
}

// A program folder with the cascades only, so the editor detects with them
// even where the build's program folder holds the face library.
inline QString CascadeFolder() {
  static QTemporaryDir dir;
  static const QString folder = [] {
    QString from = BuiltProgramFolder();
    if (!QFile::exists(from + kFaceCascadeFileName) || !QFile::exists(from + kEyeCascadeFileName))
      from = QStringLiteral("/usr/share/opencv4/haarcascades/");
    const QString to = dir.path() + QLatin1Char('/');
    for (const char* name : {kFaceCascadeFileName, kEyeCascadeFileName})
      QFile::copy(from + QLatin1String(name), to + QLatin1String(name));
    return to;
  }();
  return folder;
}

}  // namespace idsnap::bench
