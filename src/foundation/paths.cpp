#include "foundation/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace idsnap {

namespace {

QMutex gMutex;
QString gOverride[4];  // program, app data, config, temp
enum { kProgram, kAppData, kConfig, kTemp };

QString Overridden(int which) {
  QMutexLocker lock(&gMutex);
  return gOverride[which];
}

}  // namespace

QString WithTrailingSlash(const QString& path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
  return path + QLatin1Char('/');
}

QString Paths::ProgramDir() {
  QString p = Overridden(kProgram);
  if (p.isEmpty()) p = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return WithTrailingSlash(p);
}

QString Paths::AppDataRoot() {
  QString p = Overridden(kAppData);
  if (p.isEmpty()) p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return WithTrailingSlash(p);
}

QString Paths::ConfigRoot() {
  QString p = Overridden(kConfig);
  if (p.isEmpty())
    p = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Orvel Software");
  return WithTrailingSlash(p);
}

QString Paths::TempRoot() {
  QString p = Overridden(kTemp);
  if (p.isEmpty()) p = QDir::tempPath();
  return WithTrailingSlash(p);
}

QString Paths::RuntimeRoot() {
  const QString temp = Overridden(kTemp);
  if (!temp.isEmpty()) return WithTrailingSlash(temp) + QStringLiteral("runtime/");
  QString p = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (p.isEmpty()) p = QDir::tempPath();
  return WithTrailingSlash(p);
}

PathsOverride::PathsOverride(const QString& programDir, const QString& appDataRoot, const QString& configRoot,
                             const QString& tempRoot) {
  QMutexLocker lock(&gMutex);
  const QString fresh[4] = {programDir, appDataRoot, configRoot, tempRoot};
  for (int i = 0; i < 4; ++i) {
    saved_[i] = gOverride[i];
    gOverride[i] = fresh[i];
  }
}

PathsOverride::~PathsOverride() {
  QMutexLocker lock(&gMutex);
  for (int i = 0; i < 4; ++i) gOverride[i] = saved_[i];
}

}  // namespace idsnap
