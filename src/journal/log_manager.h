// The journal: every action of note as a dated record with a kind number and
// a Russian text, kept in the weekly files "NNNN.slg" of "Data/Log/" (see
// week_files.h for their form and how they are kept safe).
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "journal/week_files.h"

namespace idsnap {

// The kinds (the number stored in "A"). No writer uses 24.
namespace LogKind {
inline constexpr int32_t ProgramStart = 1;
inline constexpr int32_t ProgramEnd = 2;
inline constexpr int32_t OpenFile = 3;
inline constexpr int32_t Edit = 4;
inline constexpr int32_t OutsideEditor = 5;
inline constexpr int32_t ResetEdits = 6;
inline constexpr int32_t SaveSheet = 7;
inline constexpr int32_t SaveSourcePhoto = 8;
inline constexpr int32_t SaveFinishedPhoto = 9;
inline constexpr int32_t PrintSheet = 10;
inline constexpr int32_t AddBlock = 11;
inline constexpr int32_t ClearBlocks = 12;
inline constexpr int32_t DeleteBlock = 13;
inline constexpr int32_t BurnDisc = 14;
inline constexpr int32_t AdsBlock = 15;
inline constexpr int32_t PaperEditor = 16;
inline constexpr int32_t FormatsEditor = 17;
inline constexpr int32_t Calibration = 18;
inline constexpr int32_t ImportCostumes = 19;
inline constexpr int32_t Settings = 20;
inline constexpr int32_t OpenStatistics = 21;
inline constexpr int32_t CameraPhoto = 22;
inline constexpr int32_t CameraProgramStart = 23;
inline constexpr int32_t PrintBlocks = 25;
inline constexpr int32_t WebCamera = 26;
inline constexpr int32_t WebCameraPhoto = 27;
inline constexpr int32_t Template = 28;
inline constexpr int32_t ClientBase = 29;
inline constexpr int32_t ElectronicCopy = 30;
}  // namespace LogKind

// What the statistics window shows in its kind column; empty for 24 and any
// number outside 1-30.
QString LogKindCaption(int32_t kind);

// The texts the writers store, exactly (misspellings of the captions kept).
namespace LogText {
QString ProgramStarted();
QString ProgramFinished();
QString FileOpened(const QString& path);
QString PhotoEdited(const QString& buttonCaption);
QString SentToOutsideEditor(const QString& editorFileName, const QString& buttonCaption);
QString BackFromOutsideEditor();
QString EditsReset();
QString SheetSaved(const QString& path);
QString SourcePhotoSaved(const QString& path);
QString FinishedPhotoSaved(const QString& path);
QString SheetPrinted(int photoCount, const QString& paperCaption);
QString BlockAdded(int photoCount, const QString& paperCaption);
QString BlocksCleared();
QString BlocksClearedAutomatically();
QString BlockDeleted(int blocksLeft);
// formatLines: the order's format lines, as they are.
QString DiscWritten(const QString& drive, const QString& formatLines);
QString AdsBlockSaved();
QString PaperFormatsSaved();
QString PhotoFormatsSaved();
QString CalibrationApplied();
QString CostumesImported();
QString SettingsSaved();
QString StatisticsOpened();
QString PhotoFromCameraProgram();
QString CameraProgramStarted();
QString BlockPrintingStarted(int pageCount, const QString& paperFormatName, int blockCount);
QString WebCameraOpened();
QString PhotoFromWebCamera();
QString TemplateApplied(const QString& paperFormatName, int formatCount, int photoCount);
QString TemplateReset();
QString ClientLoaded();
QString ElectronicCopySaved(const QString& path);
}  // namespace LogText

class TLogRecord {
 public:
  TLogRecord() { Clear(); }
  // A record read from a file: dated without asking the clock.
  explicit TLogRecord(const QDateTime& ADateTime) : DateTime(ADateTime) {}
  // DateTime now, the rest empty, IndexInXML -1.
  void Clear();
  void SetValues(int32_t AIdAction, const QString& AMsg) {
    IdAction = AIdAction;
    Msg = AMsg;
  }

  QDateTime DateTime;
  int32_t IdAction = 0;
  QString Msg;
  // Position of the record's element among its file's root children when
  // loaded; -1 otherwise.
  int32_t IndexInXML = -1;
  // The week file it was loaded from; empty otherwise.
  QString FileNameXML;
};

// References to records the manager owns.
using TLogDynArray = std::vector<TLogRecord*>;

class TLogManager {
 public:
  // Keeps the folder ("Data/Log/" of the data folder); reads nothing.
  explicit TLogManager(const QString& AFolder);
  virtual ~TLogManager();
  TLogManager(const TLogManager&) = delete;
  TLogManager& operator=(const TLogManager&) = delete;

  // Appends a record (now, kind, text with each CR LF made one blank) to
  // this week's file. Nothing for kind 0 or an empty text; never raises.
  void AddRecord(int32_t IdAction, const QString& Msg);
  // The file the next record goes to; empty when the folder does not exist.
  QString FindXML();
  // Repairs damaged week files; sets aside the unreadable ones.
  void MedicFiles();
  // Replaces the list by the records of all readable week files, in file
  // order and within a file in element order.
  void LoadAllRecords();
  // Deletes the given loaded records from their files (one rewrite per
  // file); handled entries become null. Reload afterwards: the indexes of
  // the other loaded records of those files are stale.
  void RemoveRecords(TLogDynArray& LogRecords);
  void GetAllOpenRecords(TLogDynArray& LogRecords) const;
  void ClearList();

  const std::vector<std::unique_ptr<TLogRecord>>& List() const { return FList; }
  const QString& Folder() const { return FFiles.Folder(); }

 private:
  TWeekFolder FFiles;
  std::vector<std::unique_ptr<TLogRecord>> FList;
};

}  // namespace idsnap
