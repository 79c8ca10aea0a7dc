#include "foundation/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <cerrno>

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

QString Paths::LastingTempRoot() {
  const QString temp = Overridden(kTemp);
  if (!temp.isEmpty()) return WithTrailingSlash(temp) + QStringLiteral("lasting/");
  return QStringLiteral("/var/tmp/");
}

QString UserPrivateFolder(const QString& root, const QString& name) {
  if (root.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
  const QString path = WithTrailingSlash(root) + name;
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
  // In a folder every user writes to, someone else may have made it first,
  // or left a link there: checked on the folder opened, not on the name.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  const bool own = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                   ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  return own ? WithTrailingSlash(path) : QString();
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
