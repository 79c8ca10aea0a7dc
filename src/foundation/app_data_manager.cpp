/*
 * Keeps a data folder for each product under the app-data root and copies seed folders into it
 * without overwriting anything there. It also remembers which files the user deleted, so that
 * later copies skip them. The constructor derives the folder and loads the deleted-files list,
 * DeleteAppFile adds canonical entries to it, and the destructor writes it back. CopyFolder and
 * CountFolder walk a seed tree with the same AddFile test. CountFolder counts one for each folder
 * plus one for each file AddFile accepts.
 */
#include "foundation/app_data_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/whole_file.h"

namespace idsnap {

namespace {

const QString kDelListName = QStringLiteral("DelList.txt");
// A deleted-files list is a few lines; anything bigger is not ours.
constexpr qint64 kMaxDelListBytes = 16 * 1024 * 1024;
// Links can make folder trees endless; real seed trees are shallow.
constexpr int kMaxFolderDepth = 32;
// The largest default file copied; the program's seed files are far smaller.
constexpr qint64 kMaxCopyBytes = 512LL * 1024 * 1024;

QString Slashes(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p;
}

QString FolderPath(const QString& path) { return WithTrailingSlash(Slashes(path)); }

// One spelling per path, so the list and the copier agree on what was deleted.
QString CanonicalEntry(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QStringList LoadDelList(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // UTF-8 here: the platform has no ANSI code page.
  // Only what is there is asked for: a read of the whole cap would reserve it.
  const QString text = QString::fromUtf8(file.read(std::min(file.size(), kMaxDelListBytes)));
  QStringList list;
  // Lines are split on LF and a trailing CR is dropped, which reads back the CRLF lines
  // SaveDeletingFiles writes. Blank lines are skipped.
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!line.isEmpty()) list.append(line);
  }
  return list;
}

}  // namespace

bool TAppDataManager::SaveDeletingFiles(SaveFailure* failed) const {
  // With no app folder there is nothing to keep, and this counts as success.
  if (!QFileInfo(FAppDirectory).isDir()) return true;
  const QString fileName = FAppDirectory + kDelListName;
  QByteArray bytes;
  for (const QString& path : FDeletingFiles) bytes += path.toUtf8() + "\r\n";
  SaveFailure failure;
  if (WriteWholeFile(fileName, bytes, &failure)) return true;
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(fileName), failure.detail);
  if (failed) *failed = failure;
  return false;
}

QString TAppDataManager::DeletingFilesPath() const { return FAppDirectory + kDelListName; }

QString GetAppDataFolder() {
  const QString root = Paths::AppDataRoot();
  if (!root.isEmpty()) QDir().mkpath(root);
  // An empty root falls back to "/", so callers always get a folder path ending in a slash.
  return WithTrailingSlash(root.isEmpty() ? QStringLiteral("/") : root);
}

bool CreatePath(const QString& Path) {
  if (Path.isEmpty()) return false;
  return QDir().mkpath(Slashes(Path));
}

bool ListFolder(const QString& Dir, QStringList* Folders, QStringList* Files, bool OnlyImages) {
  if (Folders) Folders->clear();
  if (Files) Files->clear();
  const QDir dir(Slashes(Dir));
  if (Dir.isEmpty() || !dir.exists()) return false;
  // Hidden and system entries are listed too, so seed files of any kind are copied and counted.
  // The dot entries are excluded.
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    // QFileInfo treats a link to a folder as a folder, which is why the recursive walks cap their
    // depth.
    if (entry.isDir()) {
      if (Folders) Folders->append(entry.fileName());
    } else if (Files && (!OnlyImages || IsImageFileExt(entry.fileName()))) {
      Files->append(entry.fileName());
    }
  }
  return true;
}

TAppDataManager::TAppDataManager(const QString& ProductName)
    : FAppName(ProductName.trimmed().isEmpty() ? QStringLiteral("Unkown") : ProductName) {
  UpdateAppDirectory();
}

// The list is saved on destruction, and any failure there goes unreported to the caller.
TAppDataManager::~TAppDataManager() { SaveDeletingFiles(); }

QString ProductDataFolder(const QString& product) {
  return GetAppDataFolder() + QStringLiteral("Orvel Software/") + product + QLatin1Char('/');
}

void TAppDataManager::UpdateAppDirectory() {
  FAppDirectory = ProductDataFolder(FAppName);
  const QString delList = FAppDirectory + kDelListName;
  // The list is loaded only when the folder exists and holds it as a regular file. Otherwise it is
  // cleared, so a list from an earlier folder does not carry over.
  folderMade_ = CreatePath(FAppDirectory);
  if (folderMade_ && QFileInfo(delList).isFile())
    FDeletingFiles = LoadDelList(delList);
  else
    FDeletingFiles.clear();
}

QString TAppDataManager::AddPath(const QString& AppPathName) {
  const QString sub = Slashes(AppPathName);
  // When the subfolder can't be made, the app folder itself is returned rather than an empty path.
  if (!CreatePath(FAppDirectory + sub)) return FAppDirectory;
  return FAppDirectory + sub;
}

bool CopyFileWhole(const QString& from, const QString& to, SaveFailure* failure) {
  QFile source(from);
  // An oversized source is refused before it is read. Its error string may then be empty.
  if (!source.open(QIODevice::ReadOnly) || source.size() > kMaxCopyBytes) {
    if (failure)
      *failure = {WriteFailure::Other, QStringLiteral("read: ") + from + QStringLiteral(": ") + source.errorString()};
    return false;
  }
  const QByteArray bytes = source.readAll();
  // A short read would otherwise write a truncated copy.
  if (bytes.size() != source.size()) {
    if (failure) *failure = {WriteFailure::Other, QStringLiteral("read: ") + from + QStringLiteral(": short")};
    return false;
  }
  return WriteWholeFile(to, bytes, failure);
}

void TAppDataManager::AddPath(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles,
                              CopyFailure* failed) {
  CopyFolder(FolderPath(AppPath), FolderPath(Path), CheckInDeletingFiles, 0, failed);
}

void TAppDataManager::CopyFolder(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles, int depth,
                                 CopyFailure* failed) {
  // Depth 0 is the top folder, so at most 33 levels are copied. Deeper folders are skipped without
  // any report.
  if (depth > kMaxFolderDepth || !CreatePath(FAppDirectory + AppPath)) return;
  QStringList folders, files;
  ListFolder(Path, &folders, &files, false);
  for (const QString& name : std::as_const(files)) {
    const QString target = AddFile(AppPath, name, CheckInDeletingFiles);
    // The user's copy stays; a new one appears whole or not at all.
    if (target.isEmpty() || QFileInfo::exists(target)) continue;
    SaveFailure failure;
    // Only the first failed copy is reported, while the rest of the tree is still attempted.
    if (!CopyFileWhole(Path + name, target, &failure) && failed && failed->path.isEmpty()) *failed = {target, failure};
  }
  for (const QString& sub : std::as_const(folders))
    CopyFolder(AppPath + sub + QLatin1Char('/'), Path + sub + QLatin1Char('/'), CheckInDeletingFiles, depth + 1,
               failed);
}

QString TAppDataManager::AddFile(const QString& Path, const QString& Name, bool CheckInDeletingFiles) {
  const QString folder = FAppDirectory + Slashes(Path);
  if (!CreatePath(folder)) return {};
  const QString full = folder + Name;
  // The list is compared in canonical spelling and case-sensitively, the form DeleteAppFile
  // stores.
  if (CheckInDeletingFiles && FDeletingFiles.contains(CanonicalEntry(full), Qt::CaseSensitive)) return {};
  return full;
}

int32_t TAppDataManager::GetCountElements(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles) {
  return CountFolder(FolderPath(AppPath), FolderPath(Path), CheckInDeletingFiles, 0);
}

int32_t TAppDataManager::CountFolder(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles,
                                     int depth) {
  // Even a folder cut off by depth counts as 1. For example, a folder with two files, one of them
  // on the list, and a subfolder holding one file counts 1 + 1 + (1 + 1) = 4.
  if (depth > kMaxFolderDepth || !CreatePath(FAppDirectory + AppPath)) return 1;
  QStringList folders, files;
  ListFolder(Path, &folders, &files, false);
  int32_t count = 1;
  for (const QString& name : std::as_const(files))
    if (!AddFile(AppPath, name, CheckInDeletingFiles).isEmpty()) ++count;
  for (const QString& sub : std::as_const(folders))
    count +=
        CountFolder(AppPath + sub + QLatin1Char('/'), Path + sub + QLatin1Char('/'), CheckInDeletingFiles, depth + 1);
  return count;
}

bool TAppDataManager::DeleteAppFile(const QString& FileName) {
  const QFileInfo info(FileName);
  if (!info.isFile()) return false;
  // The entry is recorded whether or not the removal succeeded. It is added only once.
  const bool deleted = QFile::remove(info.filePath());
  const QString entry = CanonicalEntry(info.filePath());
  if (!FDeletingFiles.contains(entry, Qt::CaseSensitive)) FDeletingFiles.append(entry);
  return deleted;
}

}  // namespace idsnap
