// The per-user data folder: Paths::AppDataRoot() + "Orvel Software/" +
// product + "/". Defaults are copied there from the program folder without
// overwriting, and "DelList.txt" remembers copied files the user deleted so
// that they are not copied again (where the caller asks for that check).
// Sub-paths may be written with "\" or "/"; letter case is kept. File-system
// errors are swallowed: callers see empty names or an unchanged folder.
#pragma once

#include <QString>
#include <QStringList>

#include "foundation/failure_texts.h"

namespace idsnap {

// The first file a copy of defaults could not write whole.
struct CopyFailure {
  QString path;
  SaveFailure failure;
};

class TAppDataManager {
 public:
  // A blank ProductName gives the folder "Unkown".
  explicit TAppDataManager(const QString& ProductName);
  // Writes DeletingFiles to "DelList.txt" when the data folder exists.
  ~TAppDataManager();
  TAppDataManager(const TAppDataManager&) = delete;
  TAppDataManager& operator=(const TAppDataManager&) = delete;

  // Computes and creates the data folder; loads "DelList.txt" when present.
  void UpdateAppDirectory();

  // Creates the sub-path (e.g. "Data/Log/") and returns data folder + it; the
  // data folder itself when the sub-path cannot be made.
  QString AddPath(const QString& AppPathName);
  // Copies the folder Path with its sub-folders into the sub-path AppPath;
  // existing files stay as they are. Each copy is written whole; the first
  // that fails goes to `failed` when given, and the copy goes on.
  void AddPath(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles, CopyFailure* failed = nullptr);
  // Data folder + Path + Name after making the sub-path; empty when it cannot
  // be made or, with the check, when that path is in DeletingFiles.
  QString AddFile(const QString& Path, const QString& Name, bool CheckInDeletingFiles);
  // Steps a copy with the same arguments takes (for progress bars).
  int32_t GetCountElements(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles);
  // False for a missing file; otherwise deletes it, remembers its path and
  // returns whether the deletion worked.
  bool DeleteAppFile(const QString& FileName);

  const QString& AppName() const { return FAppName; }
  // The data folder with a trailing "/".
  const QString& ApplicationDataPath() const { return FAppDirectory; }
  // The data folder existed or was made by the last UpdateAppDirectory.
  bool FolderMade() const { return folderMade_; }
  const QStringList& DeletingFiles() const { return FDeletingFiles; }
  // Writes the list of deleted files into the data folder (the destructor
  // does it too); true when there is no folder to write it to.
  bool SaveDeletingFiles(SaveFailure* failure = nullptr) const;
  QString DeletingFilesPath() const;

 private:
  void CopyFolder(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles, int depth,
                  CopyFailure* failed);
  int32_t CountFolder(const QString& AppPath, const QString& Path, bool CheckInDeletingFiles, int depth);

  QString FAppName;
  QString FAppDirectory;
  QStringList FDeletingFiles;
  bool folderMade_ = false;
};

// The user's application-data root with a trailing "/", created when missing.
QString GetAppDataFolder();
// A program's data folder: "<data root>/Orvel Software/<product>/".
QString ProductDataFolder(const QString& product);
// Creates every missing folder along Path ("\" counts as "/"); false for an
// empty path or when a folder cannot be made.
bool CreatePath(const QString& Path);
// Clears both lists (either may be null); false when Dir does not exist.
// Otherwise adds the entry names of Dir: folders to Folders, the rest to
// Files (with OnlyImages only those passing IsImageFileExt).
bool ListFolder(const QString& Dir, QStringList* Folders, QStringList* Files, bool OnlyImages);

// Copies the file `from` to `to` through a whole-file write (an existing
// `to` is replaced only when every byte reached the disk). A source that
// cannot be read, or is bigger than a data file can be, fails as Other.
bool CopyFileWhole(const QString& from, const QString& to, SaveFailure* failure = nullptr);

}  // namespace idsnap
