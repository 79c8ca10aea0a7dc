#include "remote/photo_names.h"

#include <QFileInfo>

namespace remote {

QString NextPhotoName(const QString& folder, const QDateTime& requested) {
  const QString base = folder + QLatin1Char('/') + requested.toString(QStringLiteral("yyMMddHHmmss"));
  QString name = base + QStringLiteral(".jpg");
  for (int n = 1; QFileInfo::exists(name); ++n)
    name = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
  return name;
}

}  // namespace remote
