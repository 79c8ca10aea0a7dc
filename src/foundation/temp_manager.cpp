#include "foundation/temp_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/paths.h"

namespace idsnap {

TTempManager::TTempManager() = default;

TTempManager::~TTempManager() {
  ClearFiles();
  // QTemporaryDir removes the folder recursively (without following links).
}

void TTempManager::EnsureFolder() {
  constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  if (dir_ && dir_->isValid()) {
    if (QFileInfo(dir_->path()).isDir()) return;
    // Someone swept the folder away: make it again under the same name, but
    // only when nobody else has taken that name meanwhile (mkdir fails then).
    if (QDir().mkdir(dir_->path(), kOwnerOnly)) return;
    dir_->setAutoRemove(false);  // that path is no longer ours to remove
  }
  const QString root = Paths::TempRoot();
  QDir().mkpath(root);  // errors show up as an invalid folder below
  auto dir = std::make_unique<QTemporaryDir>(root + QStringLiteral("idsnap-XXXXXX"));
  if (dir->isValid()) {
    dir_ = std::move(dir);
    FTempPath = WithTrailingSlash(dir_->path());
  } else {
    // No folder could be made: hand out names in a folder that does not
    // exist, so writes fail instead of landing in the shared root; the next
    // call tries again.
    dir_.reset();
    FTempPath = root + QStringLiteral("idsnap-unavailable-%1/").arg(QCoreApplication::applicationPid());
  }
}

QString TTempManager::AddFile(const QString& Ext) {
  QMutexLocker lock(&mutex_);
  EnsureFolder();
  ++FCounter;
  // An extension never names another folder.
  QString ext = Ext;
  ext.remove(QLatin1Char('/'));
  const QString name = FTempPath + QString::number(FCounter) + ext;
  FFilesList.append(name);
  return name;
}

void TTempManager::ClearFiles() {
  QMutexLocker lock(&mutex_);
  for (const QString& name : std::as_const(FFilesList)) {
    const QFileInfo info(name);
    if (info.isFile() || info.isSymLink()) QFile::remove(name);
  }
  FFilesList.clear();
  FCounter = 0;
}

QString TTempManager::TempPath() {
  QMutexLocker lock(&mutex_);
  EnsureFolder();
  return FTempPath;
}

int32_t TTempManager::Counter() const {
  QMutexLocker lock(&mutex_);
  return FCounter;
}

QStringList TTempManager::FilesList() const {
  QMutexLocker lock(&mutex_);
  return FFilesList;
}

namespace {

struct GlobalTempManager {
  QMutex mutex;
  std::unique_ptr<TTempManager> instance;
};

GlobalTempManager& Global() {
  static GlobalTempManager global;
  return global;
}

}  // namespace

TTempManager& TempManager() {
  GlobalTempManager& g = Global();
  QMutexLocker lock(&g.mutex);
  if (!g.instance) g.instance = std::make_unique<TTempManager>();
  return *g.instance;
}

void ResetTempManager(std::unique_ptr<TTempManager> replacement) {
  GlobalTempManager& g = Global();
  std::unique_ptr<TTempManager> old;
  {
    QMutexLocker lock(&g.mutex);
    old = std::move(g.instance);
    g.instance = std::move(replacement);
  }
  // old is destroyed here, outside the lock.
}

}  // namespace idsnap
