// Paper formats and the settings of a sheet being laid out, with their files
// in the data folder's "Data/":
//   "PageFormats.data"        root "PageManager", one "Format<i>" element per
//                             paper format in list order;
//   "PageSettings.data"       the print page's sheet, root "PageSettings";
//   "PageSettingsBlocks.data" the block printing window's sheet, the same form.
// A damaged read keeps what it got before the damage and defaults for the
// rest; the damaged file is copied aside before a save writes over it, and a
// write that cannot be made is told to the user (foundation/data_files.h).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/data_files.h"
#include "foundation/geometry.h"
#include "photo/types.h"

namespace idsnap::print {

inline const QString kPageFormatsFile = QStringLiteral("PageFormats.data");
inline const QString kPageSettingsFile = QStringLiteral("PageSettings.data");
inline const QString kPageSettingsBlocksFile = QStringLiteral("PageSettingsBlocks.data");
// The caption of the basic paper sizes of a new user's list.
inline const QString kBasicFormatsCaption = QStringLiteral("Бумага");

using idsnap::FileOutcome;

// The largest paper the catalogue takes, a side: 430 mm, 17 inches, and in
// pixels 430 mm at 600 dpi.
inline constexpr float kMaxPaperMm = 430;
inline constexpr float kMaxPaperInches = 17;
inline constexpr int32_t kMaxPaperPixels = 10157;
// The longest side a sheet may have: the largest paper at the highest output
// resolution (17 inches at 600 dpi). A longer one cannot be shown or printed.
inline constexpr int32_t kMaxSheetSide = 10200;

// %1: the paper's name.
inline const QString kMsgPaperRefused = QStringLiteral(
    "Формат бумаги \"%1\" не загружен: он больше наибольшего (430 мм, 17 дюймов или 10157 пикселей на сторону).");
// %1: the paper's name, %2 x %3: the sheet in pixels.
inline const QString kMsgCannotMakeSheet = QStringLiteral(
    "Лист формата \"%1\" не может быть создан: %2 x %3 пикселей, а сторона листа может быть не больше 10200 "
    "пикселей. Остается прежний формат бумаги.");

// Ordinals are stored in files; the print page lists them in this order.
enum TMarkerType : int32_t { mtNone = 0, mtClassic = 1, mtCross = 2, mtLine = 3 };
// "Нет", "Обычные", "Крестики", "Линии": the list item of each type, by ordinal.
const QStringList& MarkerTypeTexts();

// One paper format: the sheet's own size, its orientation and margins.
class TPageFormat {
 public:
  TPageFormat() { Clear(); }

  void Clear();
  // Copies every field; null clears.
  void Assign(const TPageFormat* Format);
  // The nine keys as children of Element; nothing without a file.
  void SaveToXML(TProjectFile* File, TElementDocXML* Element) const;
  // Clears, then reads each key with the cleared value as default; units out
  // of range and sizes that are no number read as the defaults.
  void LoadFormXML(const TProjectFile* File, const TElementDocXML* Element);

  QString Name;
  TUnits Units;
  float Width;
  float Height;
  bool IsLandscape;
  float BorderTop;
  float BorderLeft;
  float BorderRight;
  float BorderBottom;

  friend bool operator==(const TPageFormat&, const TPageFormat&) = default;
};

// The user's paper formats, in his order; owns them.
class TPageManager {
 public:
  TPageManager() = default;
  TPageManager(const TPageManager&) = delete;
  TPageManager& operator=(const TPageManager&) = delete;

  void Clear() { FList.clear(); }
  // Copies of the other list's formats in order; null leaves the list empty.
  void Assign(const TPageManager* Manager);
  // Appends a format with the defaults.
  TPageFormat* AddFormat();
  // Caption + " A3", " A4", " A5", " A6" in millimetres, portrait.
  void AddBasicFormats(const QString& PageCaption);
  // Null outside the list.
  TPageFormat* GetFormat(int Index) const;
  int GetCount() const { return int(FList.size()); }
  // The first format of equal Width, Height and Units (exact numbers); -1
  // when none or for null.
  int FindFormatByParams(const TPageFormat* Format) const;
  // The first format of that name ignoring case; -1 when none.
  int FindFormat(const QString& Name) const;
  // False outside the list.
  bool DelFormat(int Index);
  // The names in list order; nothing for null.
  void GetNames(QStringList* Strings) const;
  // False when either index lies outside the list.
  bool MoveFormat(int OldIndex, int NewIndex);

  // Writes nothing when the file's folder does not exist.
  FileOutcome SaveToFile(const QString& FileName) const;
  // Clears; then one format for every child of the root, whatever its name.
  // A format larger than the largest paper is left out, its message added
  // to refused (when given).
  FileOutcome LoadFromFile(const QString& FileName, QStringList* refused = nullptr);

 private:
  std::vector<std::unique_ptr<TPageFormat>> FList;
};

// The list at start: loads the data folder's "PageFormats.data" into the
// manager (made when missing); an empty list gets the two photo sheets and
// the basic paper sizes.
// Answers the messages of the formats the file held but the list refused.
QStringList InitPageManager(std::unique_ptr<TPageManager>& PageManager, const QString& DataFolder);

// Not larger than the largest paper in its unit, a side.
bool PaperWithinLargest(const TPageFormat& Format);

// The settings of one sheet being laid out. Lengths are in Units; in pixels
// they are converted at DPI and rounded half to even.
class TPageSettings {
 public:
  TPageSettings() { Clear(); }

  void Clear();
  // Every field but Tag; nothing for null.
  void Assing(const TPageSettings* Settings);

  // The sheet in pixels, the shorter side across when Portrait.
  TPoint GetSizeInPx() const;
  // The printable rectangle in pixels (Right and Bottom one past its last pixel).
  Rect GetWorkArea() const;
  // Value (in Units) in whole pixels.
  double GetValueInPx(float Value) const;

  // Writes nothing when the file's folder does not exist.
  FileOutcome SaveToFile(const QString& FileName) const;
  // The defaults, then every stored value; enumerations out of range and
  // sizes that are no number keep their defaults.
  FileOutcome LoadFromFile(const QString& FileName);

  QString Name;
  TUnits Units;
  float PageW;
  float PageH;
  bool Portrait;
  int32_t DPI;
  TMarkerType MarkerType;
  float BorderMarker;
  float BorderBlocks;
  float BorderLeft;
  float BorderTop;
  float BorderRight;
  float BorderBottom;
  int32_t Tag;

  friend bool operator==(const TPageSettings&, const TPageSettings&) = default;

  // The sheet has at least one pixel a side and none longer than kMaxSheetSide.
  bool SheetCanBeMade() const;

 private:
  int32_t Px(long double value) const;
};

}  // namespace idsnap::print
