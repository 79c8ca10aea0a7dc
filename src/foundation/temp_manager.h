// Numbered temporary files of one run. Names live in a private folder of this
// process (mode 0700, "idsnap-XXXXXX" under Paths::TempRoot()), so two
// running programs never hand out or delete each other's files; the folder
// is made on first need and removed with the manager.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace idsnap {

class TTempManager {
 public:
  TTempManager();
  // ClearFiles, then the private folder goes with everything left in it.
  ~TTempManager();
  TTempManager(const TTempManager&) = delete;
  TTempManager& operator=(const TTempManager&) = delete;

  // TempPath + the next counter in decimal + Ext ("1.png" first). Nothing is
  // created on disk besides the folder; the name is recorded for ClearFiles.
  QString AddFile(const QString& Ext);
  // Deletes every recorded name that exists as a file, empties the list and
  // restarts the counter.
  void ClearFiles();

  // The private folder with a trailing "/" (made here when still missing).
  QString TempPath();
  int32_t Counter() const;
  QStringList FilesList() const;

 private:
  void EnsureFolder();  // caller holds mutex_

  mutable QMutex mutex_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString FTempPath;
  int32_t FCounter = 0;
  QStringList FFilesList;
};

// The process-wide instance, made on first use under the then current
// Paths::TempRoot() and destroyed at exit (deleting its files).
TTempManager& TempManager();
// Destroys the current instance (its files and folder go) and installs
// replacement; null makes a fresh one on next use. For tests and shutdown.
void ResetTempManager(std::unique_ptr<TTempManager> replacement = nullptr);

}  // namespace idsnap
