/*
 * Builds photo file names from the request time in the photo folder, adding "_1", "_2", ... while
 * a name is taken. A picture that turns out not to be a JPEG is renamed to the camera's extension
 * the same way.
 */
#include "remote/photo_names.h"

#include <QFile>
#include <QFileInfo>

namespace remote {

QString NextPhotoName(const QString& folder, const QDateTime& requested) {
  // Twelve digits of the request time, for example "Photos/" followed by those digits and ".jpg",
  // then "_1.jpg" if that name exists.
  const QString base = folder + QLatin1Char('/') + requested.toString(QStringLiteral("yyMMddHHmmss"));
  QString name = base + QStringLiteral(".jpg");
  for (int n = 1; QFileInfo::exists(name); ++n)
    name = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
  return name;
}

// An empty, "jpg" or "jpeg" suffix leaves the path as it is.
QString KeepCameraExtension(const QString& path, const QString& itemName) {
  const QString suffix = QFileInfo(itemName).suffix();
  if (suffix.isEmpty() || suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
      suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0)
    return path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return path;
  const QByteArray head = file.read(2);
  file.close();
  // A file that starts with the JPEG start marker keeps ".jpg" whatever the camera named it.
  if (head == QByteArray("\xFF\xD8", 2)) return path;
  const QFileInfo info(path);
  const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
  QString name = base + QLatin1Char('.') + suffix;
  for (int n = 1; QFileInfo::exists(name); ++n)
    name = base + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + suffix;
  // If the rename fails, the old path is returned, so the caller always gets a path that names the
  // file.
  return QFile::rename(path, name) ? name : path;
}

}  // namespace remote
