// The catalogue of document formats, grouped by country, and the short list
// of recently chosen formats.
//
// Files, in the data folder's "Data/":
//   "Formats.data"   a data-file container, root "DataBase", one "Format"
//                    element per format in list order;
//   "RecentsId.data" plain text, one format Id a line (CR LF), newest first.
//
// Errors of loading and saving become LastErr ("<class>: <message>");
// nothing here shows a message or throws, except NewFormatId when every
// identity is taken.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/failure_texts.h"
#include "photo/types.h"

namespace idsnap {

// A format's name with its record: the entries of the picker's and the
// editor's lists. The record stays owned by its manager.
struct FormatEntry {
  QString Name;
  TFormatInfo* Format = nullptr;
  friend bool operator==(const FormatEntry&, const FormatEntry&) = default;
};
using FormatEntries = std::vector<FormatEntry>;

// Identities the catalogue gives: 1 … kMaxFormatId.
inline constexpr int32_t kMaxFormatId = 9999998;
// A catalogue holding more is damage, not a catalogue: reading stops there.
inline constexpr int32_t kMaxCatalogueFormats = 20000;

inline const QString kFormatsFileName = QStringLiteral("Formats.data");
inline const QString kRecentsFileName = QStringLiteral("RecentsId.data");

// A random identity in 1 … maxId that `taken` does not hold. After a bounded
// number of random draws the lowest free identity is taken instead; when
// none is free, raises Exception "EFormatIdError" (never loops forever).
int32_t PickNewFormatId(const std::vector<int32_t>& taken, int32_t maxId);

class TFormatManager {
 public:
  TFormatManager();
  ~TFormatManager();
  TFormatManager(const TFormatManager&) = delete;
  TFormatManager& operator=(const TFormatManager&) = delete;

  // Replaces the list by the formats of Folder + FileFormatName. A missing
  // folder or file leaves the list empty without an error. A damaged file
  // keeps the formats read before the damage and sets LastErr. Formats
  // without an identity get new ones, and a file read whole is then written
  // back (atomically) so that they persist.
  void LoadFromFolder(const QString& Folder, const QString& FileFormatName);
  // Writes every format to Folder + "Formats.data", whole or not at all.
  // False when the folder does not exist (LastErr unchanged) or writing
  // fails (LastErr set).
  bool SaveToFolder(const QString& Folder);
  // Builds the list from legacy single-format INI files (section "Base").
  // Always true.
  bool ImportFromIni(const QStringList& Files);
  // Builds the list from the readable seed table (UTF-8, tab-separated, a
  // header row naming every field of TFormatInfo; see data/formats/). False,
  // with LastErr naming the line, at the first bad row; the rows before it
  // stay.
  bool ImportFromTable(const QString& FileName);

  // Also empties the recent list: its entries point into the catalogue.
  void ClearFormats();
  // By Name, ignoring case, in the collation of the user's locale.
  void Sort();
  // A new identity (see PickNewFormatId).
  int32_t NewFormatId() const;
  // Gives the format a new Id and appends it; returns the record (null for
  // null).
  TFormatInfo* AddFormat(std::unique_ptr<TFormatInfo> Format);
  // The same, inserting at Index (clamped to the list).
  TFormatInfo* InsertFormat(int Index, std::unique_ptr<TFormatInfo> Format);
  // Removes the format with that Id (and its recent entry); nothing when
  // none has it.
  void DeleteFormat(int32_t Id);

  int GetCountFormats() const { return int(FFormats.size()); }
  // The first format with that Id, or null.
  TFormatInfo* GetFormat(int32_t Id) const;
  // The format at a list position; null outside the list.
  TFormatInfo* GetFormatIDx(int Index) const;
  // List position of the format with that Id, or -1.
  int GetFormatIndex(int32_t Id) const;

  // Each distinct Category once, in order of first appearance.
  void GetCategorys(QStringList& Strings, Qt::CaseSensitivity Duplicates = Qt::CaseInsensitive) const;
  // The formats whose Category equals Category exactly, in list order.
  void GetCategoryFormats(const QString& Category, FormatEntries& Strings) const;
  // The formats of Category whose trimmed Name holds the trimmed FindStr,
  // both upper-cased by Unicode rules; an empty key finds nothing.
  void FindFormats(const QString& FindStr, const QString& Category, FormatEntries& Strings) const;
  // The first format of Country (compared in Unicode lower case), else the
  // first format of the list; null for an empty list.
  TFormatInfo* GetDefaultFormat(const QString& Country) const;

  // Recent formats, newest first, at most ApplicationSettings().MaxRecentsCount.
  // Moves the format (by Id) to the top; null does nothing.
  void AddRecentFormat(TFormatInfo* Format);
  void GetRecentFormats(FormatEntries& Strings) const { Strings = FRecentFormats; }
  const FormatEntries& RecentFormats() const { return FRecentFormats; }
  void CheckRecentCount();
  // Reads Folder + "RecentsId.data"; a line that names no format with a
  // name (malformed, unknown or repeated) is dropped. Errors are swallowed.
  void LoadRecents(const QString& Folder);
  // Writes the recent Ids when Folder exists, whole or not at all; false
  // when nothing was written.
  bool SaveRecents(const QString& Folder, SaveFailure* failure = nullptr) const;
  // Reads "Formats.data" and the recent list of Folder again. The recent
  // formats chosen since the last save are saved first, so a reload keeps
  // them.
  void Reload(const QString& Folder);

  const QString& LastErr() const { return FLastErr; }
  // Read-only view of the catalogue in list order.
  const std::vector<std::unique_ptr<TFormatInfo>>& Formats() const { return FFormats; }

 private:
  bool SaveToFile(const QString& FileName);
  void DropRecent(const TFormatInfo* Format);

  std::vector<std::unique_ptr<TFormatInfo>> FFormats;
  FormatEntries FRecentFormats;
  QString FLastErr;
};

}  // namespace idsnap
