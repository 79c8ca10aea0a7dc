// The weekly files of the journal (".slg") and of the order statistics
// (".stat"): one numbered file per ISO week, each a data-file container
// holding only its XML index (Int32 N, N UTF-16LE units, Int64 0), XOR-ed
// with the journal key, followed by a plain little-endian UInt32 DOS
// date-time stamp of its last write.
//
// Unlike an in-place scramble-rewrite-scramble cycle, every change here is
// decoded in memory and written once through QSaveFile, inside a QLockFile
// held in the folder, so neither a crash nor a second running editor can
// lose a week. Damaged files are judged by their content: repaired when the
// container can be read, otherwise set aside as "<name>.bad" (never deleted).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/failure_texts.h"
#include "foundation/simplo_xml.h"
#include "journal/held_records_file.h"

namespace idsnap {

// --- DOS date-time ---------------------------------------------------------

// Year-1980 in bits 25-31, month 21-24, day 16-20, hour 11-15, minute 5-10,
// seconds/2 in 0-4. 0 for an invalid moment or a year outside 1980-2107.
uint32_t DateTimeToFileDate(const QDateTime& moment);
// The local moment, or nothing for a value that is no real date and time
// (0, month 13, 31 February, hour 24, ...).
std::optional<QDateTime> FileDateToDateTime(uint32_t value);

// --- One week file's bytes -------------------------------------------------

// A week starts its next numbered file at this many records, far below what
// the tag splitter accepts (kMaxTagItems), so every file stays readable.
inline constexpr int kMaxWeekFileRecords = 30000;
// Larger files are not ours and are set aside unread.
inline constexpr qint64 kMaxWeekFileBytes = qint64(256) << 20;

enum class WeekFileShape {
  Sound,      // scrambled container + a stamp that decodes
  Scrambled,  // scrambled container; stamp missing or no valid date
  Plain,      // container never scrambled (or scrambled twice); any stamp
  Corrupt,    // nothing readable
};

struct WeekFileContent {
  WeekFileShape Shape = WeekFileShape::Corrupt;
  QString Xml;                     // the index text; empty when Corrupt
  std::optional<QDateTime> Stamp;  // the decoded stamp, when there is one
};

// The container, scrambled, then the stamp.
QByteArray EncodeWeekFile(const QString& xml, uint32_t stamp);
// Judges bytes by their content: a container whose length field, Int64 0
// trailer and "<?xml" text fit exactly, either scrambled or plain, followed
// by nothing or by 4 stamp bytes.
WeekFileContent DecodeWeekFile(const QByteArray& bytes);

// --- A folder of week files ------------------------------------------------

// A readable week file: its index text and stamp.
struct WeekFileData {
  QString Path;
  QString Xml;
  std::optional<QDateTime> Stamp;  // only when the file on disk has it
  WeekFileShape Shape = WeekFileShape::Sound;
};

// One child of a week file's root as the loaders see it: its children as
// named fields. Lookups take the first field whose name matches ignoring
// case, and read values as the data-file container's readers do.
class WeekItem {
 public:
  struct Field {
    QStringView Name;
    QStringView Text;
    bool Encoded = false;  // "&lt;" and "&gt;" still to be decoded
  };
  std::vector<Field> Fields;

  const Field* Find(QStringView name) const;
  QString String(QStringView name, const QString& defaultValue) const;
  int64_t Integer(QStringView name, int64_t defaultValue) const;
  // "." and "," both read as the decimal separator.
  double Double(QStringView name, double defaultValue) const;
  // A stored DOS date-time ("D", "DT"), read as 64 bits with the low 32
  // kept, so the negative values of 2044 on read back; 0 when missing.
  uint32_t FileDate(QStringView name) const { return uint32_t(quint64(Integer(name, 0)) & 0xFFFFFFFFu); }
  // That stamp as a moment; none when it is missing or not a possible date.
  std::optional<QDateTime> Moment(QStringView name) const {
    const uint32_t stamp = FileDate(name);
    return stamp == 0 ? std::nullopt : FileDateToDateTime(stamp);
  }
};

// Calls item(j, its fields) for every child j of the root of an index text, in
// order, exactly as the XML tree would read them. Texts in the form the
// writers make are read in place without building the tree; anything else
// goes through the tree. False, without any call, when the tree would
// refuse the text.
bool ForEachWeekItem(const QString& xml, const std::function<void(qsizetype index, const WeekItem& item)>& item);

class WeekFolder {
 public:
  // ext with its dot (".slg", ".stat"). The folder gets a trailing "/".
  WeekFolder(const QString& folder, const QString& ext);
  ~WeekFolder();

  const QString& Folder() const { return folder_; }
  const QString& Ext() const { return ext_; }
  bool Exists() const;
  // Full paths of the week files directly in the folder, ascending ignoring
  // case, numbered names by their number.
  QStringList ListFiles() const;

  // The file the next record goes to; empty when the folder does not exist.
  // Repairs or sets aside the last file on the way.
  QString FindXML();
  // Repairs every file that is not sound; sets aside the unreadable ones.
  void MedicFiles();
  // Appends under the lock records made at `moment`: fill gets the root of
  // that moment's week file ("Stats" when the file is new) and adds to it.
  // Writes the file once, stamped with the moment of writing when that is
  // the same week, else with `moment` (so the file stays that week's). False
  // when nothing was written, with why in `failure`.
  bool AppendInWeekOf(const QDateTime& moment, const std::function<void(TElementDocXML& root)>& fill,
                      SaveFailure* failure = nullptr);
  // Each readable file in order; a file needing repair is repaired first and
  // an unreadable one set aside and skipped.
  void ForEachFile(const std::function<void(const WeekFileData& file)>& visit);
  // Reads, edits and writes back one existing file under the lock, keeping
  // its stamp. False when the file is missing, unreadable or not written.
  bool Rewrite(const QString& path, const std::function<void(TSimploXML& xml)>& edit);

  // The name after the last file: number + 1 with at least 4 digits, or
  // name_0, name_1, ... for a name that is no number; never an existing file.
  QString NextFileName(const QString& lastPath) const;
  // Renames the file to "<name>.bad" (or "<name>_0.bad", ...); false when
  // that fails.
  static bool SetAside(const QString& path);

 private:
  class Lock;
  // Null when not taken; `failure` then says why (Busy: another program
  // holds it).
  std::unique_ptr<Lock> TakeLock(SaveFailure* failure = nullptr);
  // The following expect the lock to be held.
  std::optional<WeekFileData> ReadFile(const QString& path, bool repair);
  struct Choice {
    QString Path;
    std::unique_ptr<TSimploXML> Xml;  // the file's tree; empty for a new file
  };
  Choice ChooseFile(const QDateTime& now);

  QString folder_;
  QString ext_;
};

// What became of a record handed to a week-file manager.
struct RecordResult {
  // It is in its week file, with every record held back before it.
  bool Written = true;
  // Not written, and the record before it was: the start of a run of
  // failures, the moment to tell the user (once, not for every record).
  bool FirstOfRun = false;
  SaveFailure Failure;  // why it was not written
};

// The records a folder's disk refused, held in time order and written with
// the next record that goes through, or by Flush (at exit). A folder that
// does not exist holds nothing: the record is dropped as before. Once told
// where (KeepIn), what is held is also kept in a file of this run's own, so
// neither an exit nor a kill with the disk still refusing loses it; the next
// start takes it back (Restore).
//
// A kept file has a lock beside it ("<file>.lock", an flock held for as long
// as its records are this object's), so a second program running at the
// same time never takes, writes or removes a file whose program still adds
// to it; the lock goes with the program's end, a crash or kill included.
class HeldWeekRecords {
 public:
  HeldWeekRecords();
  ~HeldWeekRecords();
  HeldWeekRecords(const HeldWeekRecords&) = delete;
  HeldWeekRecords& operator=(const HeldWeekRecords&) = delete;

  // Holds the record made at `moment` and writes every held record,
  // earliest first, each into its own week's file.
  RecordResult Add(WeekFolder& folder, const QDateTime& moment, WeekRecord record);
  // Writes what is held; Written when nothing stays held.
  RecordResult Flush(WeekFolder& folder);
  size_t Count() const { return held_.size(); }

  // Keeps what is held in "<id><ext>.held" in the first of `folders` that
  // takes the write (made when missing); the file goes once nothing is held.
  void KeepIn(const QStringList& folders, const QString& ext);
  // The file that holds every record held now; empty when there is none
  // (nothing held, no folder given, or no folder took the write: then
  // KeepFailure says why).
  QString KeptFile() const { return kept_ ? keptFile_ : QString(); }
  const SaveFailure& KeepFailure() const { return keepFailure_; }

  struct Restored {
    size_t Count = 0;     // records taken back from earlier runs
    RecordResult Result;  // of writing them
    QStringList Damaged;  // files set aside as "<name>.bad"
  };
  // Takes back the records earlier runs kept in the KeepIn folders and
  // writes them. A record already in its week file (by its id) is not
  // written again; a file is removed once its records are written. A file
  // whose lock another program holds is left alone; anything there that is
  // no regular file (a link, a pipe, a device) is set aside unread, as a
  // damaged file is.
  Restored Restore(WeekFolder& folder);

 private:
  // The lock beside a kept file, taken without waiting.
  class FileLock {
   public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    // Takes the lock of `keptPath`, making its file when missing. False when
    // another program holds it (Busy) or its file cannot be made or opened.
    bool Take(const QString& keptPath, SaveFailure* failure);
    // Removes the lock's file, then lets the lock go: for a kept file gone.
    void Remove();
    bool Held() const { return fd_ >= 0; }

   private:
    void Release();
    int fd_ = -1;
    QString path_;
  };
  struct Adopted {
    QString Path;
    FileLock Lock;
  };

  struct Held {
    HeldRecord Record;
    // Kept in a file at some time: written with its id, and only when its
    // week file does not hold that id yet.
    bool Kept = false;
  };
  void Insert(Held held);
  // Brings the kept file in line with what is held.
  void Keep();

  std::vector<Held> held_;
  bool failing_ = false;
  QStringList keepFolders_;
  QString keepName_;
  QString keptFile_;   // the last file written
  FileLock keptLock_;  // beside keptFile_
  bool kept_ = false;  // keptFile_ holds everything held now
  SaveFailure keepFailure_;
  std::vector<Adopted> adopted_;  // earlier runs' files whose records are here
};

// Deletes loaded records (anything with IndexInXML and FileNameXML) from
// their files: in each file the children of the records' elements are
// removed, then every root child left empty, in one rewrite per file that
// keeps the stamp. Handled entries become null; entries of a missing or
// unreadable file stay.
template <class Record>
void RemoveWeekRecords(WeekFolder& folder, std::vector<Record*>& records) {
  for (size_t i = 0; i < records.size(); ++i) {
    Record* first = records[i];
    if (!first) continue;
    const QString path = first->FileNameXML;
    std::vector<size_t> batch{i};
    for (size_t j = i + 1; j < records.size(); ++j)
      if (records[j] && records[j]->FileNameXML.compare(path, Qt::CaseInsensitive) == 0) batch.push_back(j);
    const bool handled = folder.Rewrite(path, [&](TSimploXML& xml) {
      TElementDocXML* root = xml.Root();
      if (!root) return;
      for (size_t k : batch) {
        const int index = records[k]->IndexInXML;
        if (index >= 0 && index < root->Count()) root->Element(index)->Clear();
      }
      for (qsizetype c = root->Count() - 1; c >= 0; --c)
        if (root->Element(c)->Count() == 0) root->Delete(c);
    });
    if (!handled) continue;
    for (size_t k : batch) records[k] = nullptr;
  }
}

}  // namespace idsnap
