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

// The kinds, by the number stored in "A" (the files keep these numbers). No
// writer uses 24; a loaded record may carry any number.
enum class LogKind : int32_t {
  None = 0,  // a fresh record; AddRecord writes nothing for it
  ProgramStart = 1,
  ProgramEnd = 2,
  OpenFile = 3,
  Edit = 4,
  OutsideEditor = 5,
  ResetEdits = 6,
  SaveSheet = 7,
  SaveSourcePhoto = 8,
  SaveFinishedPhoto = 9,
  PrintSheet = 10,
  AddBlock = 11,
  ClearBlocks = 12,
  DeleteBlock = 13,
  BurnDisc = 14,
  AdsBlock = 15,
  PaperEditor = 16,
  FormatsEditor = 17,
  Calibration = 18,
  ImportCostumes = 19,
  Settings = 20,
  OpenStatistics = 21,
  CameraPhoto = 22,
  CameraProgramStart = 23,
  PrintBlocks = 25,
  WebCamera = 26,
  WebCameraPhoto = 27,
  Template = 28,
  ClientBase = 29,
  ElectronicCopy = 30,
};

// What the statistics window shows in its kind column; empty for 24 and any
// number outside 1-30.
QString LogKindCaption(LogKind kind);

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
  void SetValues(LogKind AIdAction, const QString& AMsg) {
    IdAction = AIdAction;
    Msg = AMsg;
  }

  QDateTime DateTime;
  LogKind IdAction = LogKind::None;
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
  // this week's file. Nothing for kind None or an empty text; never raises.
  // A record the disk refuses is held and written, in its time order, with
  // the next record that goes through or by Flush; the first refusal of a
  // run is told to the user.
  // `tell` false: a refusal is only answered (a caller that tells itself).
  RecordResult AddRecord(LogKind IdAction, const QString& Msg, bool tell = true);
  // Writes the held records (at shut-down; the destructor does it too).
  RecordResult Flush();
  size_t HeldCount() const { return FHeld.Count(); }
  // Held records are also kept in a file in the first of `folders` that takes
  // it, read back by RestoreHeld at the next start.
  void KeepHeldIn(const QStringList& folders) { FHeld.KeepIn(folders, FFiles.Ext()); }
  HeldWeekRecords::Restored RestoreHeld() { return FHeld.Restore(FFiles); }
  const HeldWeekRecords& Held() const { return FHeld; }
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
  WeekFolder FFiles;
  HeldWeekRecords FHeld;
  std::vector<std::unique_ptr<TLogRecord>> FList;
};

// What the user reads when the journal's disk refuses a record.
QString JournalNotWrittenText(const RecordResult& result, const QString& folder);

}  // namespace idsnap
