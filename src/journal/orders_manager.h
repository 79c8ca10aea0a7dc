// Order statistics: every paid output as an order record in the weekly files
// "NNNN.stat" of "Data/Stat/" (the journal's week files with their own
// extension and element), and the same record as a plain container file of
// its own beside each print block (".rec").
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "journal/log_manager.h"
#include "journal/week_files.h"

namespace idsnap {

// The kind of an order, stored as its ordinal.
enum TIdAction : int32_t { idaNone, idaPrint, idaExPrint, idaSavePhoto, idaSavePage, idaBurnCD };

class TOrderRecord {
 public:
  TOrderRecord() { Clear(); }
  // An order read from a file: dated without asking the clock, the rest as
  // Clear leaves it.
  explicit TOrderRecord(const QDateTime& ADateTime) : DateTime(ADateTime) {}
  // DateTime now, idaNone, texts empty, CopyCount 1, TotalPrice 0.
  void Clear();
  // DateTime becomes now; each text gets its value and CR LF; Price, read as
  // a number of the locale (0 when it is none), adds to TotalPrice.
  void AddPhoto(const QString& FileName, const QString& FormatName, const QString& Count, const QString& Price);
  // A plain container with the root "OrderRecord"; false when it could not
  // be written.
  bool SaveToFile(const QString& FileName) const;
  // Nothing for a missing file; otherwise every value read with the present
  // one as its default, the four list texts trimmed of blanks and control
  // characters. Failures are swallowed and keep what was read.
  void LoadFromFile(const QString& FileName);

  QDateTime DateTime;
  TIdAction IdAction = idaNone;
  // One line each (CR LF after every line), parallel.
  QString Files;
  QString Formats;
  QString PhotosCount;
  QString PhotosPrice;
  QString PageFormat;
  int32_t CopyCount = 1;
  double TotalPrice = 0;
  int32_t IndexInXML = -1;
  QString FileNameXML;
};

using TOrderDynArray = std::vector<TOrderRecord*>;

class TOrdersManager {
 public:
  // Keeps the folder ("Data/Stat/" of the data folder); reads nothing.
  explicit TOrdersManager(const QString& AFolder);
  virtual ~TOrdersManager();
  TOrdersManager(const TOrdersManager&) = delete;
  TOrdersManager& operator=(const TOrdersManager&) = delete;

  // Appends the order to this week's file; nothing for null. The caller
  // keeps the record. Never raises. An order the disk refuses is held and
  // written, in its time order, with the next order that goes through or by
  // Flush; the first refusal of a run is told to the user.
  RecordResult AddRecord(const TOrderRecord* Record);
  // Writes the held orders (at shut-down; the destructor does it too).
  RecordResult Flush();
  size_t HeldCount() const { return FHeld.Count(); }
  // Held orders are also kept in a file in the first of `folders` that takes
  // it, read back by RestoreHeld at the next start.
  void KeepHeldIn(const QStringList& folders) { FHeld.KeepIn(folders, FFiles.Ext()); }
  HeldWeekRecords::Restored RestoreHeld() { return FHeld.Restore(FFiles); }
  const HeldWeekRecords& Held() const { return FHeld; }
  QString FindXML();
  void MedicFiles();
  // Replaces the list by the orders of all readable week files.
  void LoadAllOrders();
  // As TLogManager::RemoveRecords.
  void RemoveRecords(TOrderDynArray& Records);
  void GetAllOpenRecords(TOrderDynArray& Records) const;
  void ClearList();

  const std::vector<std::unique_ptr<TOrderRecord>>& List() const { return FList; }
  const QString& Folder() const { return FFiles.Folder(); }

 private:
  WeekFolder FFiles;
  HeldWeekRecords FHeld;
  std::vector<std::unique_ptr<TOrderRecord>> FList;
};

// What the user reads when the statistics' disk refuses `order`: it was
// done (printed, saved, burnt) but is not in the statistics yet.
QString OrderNotWrittenText(const TOrderRecord& order, const RecordResult& result, const QString& folder);

// Filters over the loaded orders and journal records; borrows both managers
// (either may be null).
class TStatisticManager {
 public:
  TStatisticManager(TOrdersManager* AOrders, TLogManager* ALog) : FOrders(AOrders), FLog(ALog) {}

  // The earliest DateTime of all loaded orders and records, or now.
  QDateTime GetMinDate() const;
  // Loaded orders in list order whose day lies in DateBegin..DateEnd, both
  // ends included.
  TOrderDynArray GetOrders(const QDateTime& DateBegin, const QDateTime& DateEnd) const;
  TLogDynArray GetLogRecords(const QDateTime& DateBegin, const QDateTime& DateEnd) const;

 private:
  TOrdersManager* FOrders;
  TLogManager* FLog;
};

}  // namespace idsnap
