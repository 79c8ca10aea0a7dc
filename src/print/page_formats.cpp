/*
 * Implements the paper format list and the sheet settings, including how each is stored in a
 * TProjectFile data file. Two visitor templates pair every stored key with its field, and both
 * saving and loading walk the same list. For each field, the WriteValue or ReadValue overload is
 * picked by the field's C++ type. Every loader clears first and passes the field's current value
 * as the reader's default, so a missing key leaves its default. The manager owns its formats
 * through unique_ptr, and InitPageManager builds the startup list, adding built-in sizes only when
 * the loaded list is empty.
 */
#include "print/page_formats.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <functional>

#include "foundation/exception.h"
#include "foundation/numerics.h"
#include "foundation/project_file.h"
#include "print/data_values.h"

namespace idsnap::print {

namespace {

// A damaged file can claim any number of children; no user keeps more.
constexpr qsizetype kMaxPaperFormats = 10000;

// One stored value, by its type: the writer's call, and the reader's with its
// checks (enumerations within their ordinals, sizes that are finite Singles).
void WriteValue(TProjectFile& file, TElementDocXML* element, const QString& key, const QString& value) {
  file.WriteString(element, key, value);
}
void WriteValue(TProjectFile& file, TElementDocXML* element, const QString& key, float value) {
  file.WriteDouble(element, key, value);
}
void WriteValue(TProjectFile& file, TElementDocXML* element, const QString& key, bool value) {
  file.WriteBoolean(element, key, value);
}
// Enumerations too, as their ordinals.
void WriteValue(TProjectFile& file, TElementDocXML* element, const QString& key, int32_t value) {
  file.WriteInteger(element, key, value);
}

void ReadValue(const TProjectFile& file, const TElementDocXML* element, const QString& key, QString& value) {
  // The field's current value is the default, so a missing key leaves the field as it was (the
  // cleared value, since the loaders clear first).
  value = file.ReadString(element, key, value);
}
void ReadValue(const TProjectFile& file, const TElementDocXML* element, const QString& key, float& value) {
  value = ReadSingle(file, element, key, value);
}
void ReadValue(const TProjectFile& file, const TElementDocXML* element, const QString& key, bool& value) {
  value = file.ReadBoolean(element, key, value);
}
void ReadValue(const TProjectFile& file, const TElementDocXML* element, const QString& key, int32_t& value) {
  value = ReadInt32(file, element, key, value);
}
void ReadValue(const TProjectFile& file, const TElementDocXML* element, const QString& key, TUnits& value) {
  // The accepted range runs from unMm to unPercent; a unit added after unPercent would need this
  // bound moved, or it would load as the default.
  value = ReadEnum(file, element, key, value, unMm, unPercent);
}
void ReadValue(const TProjectFile& file, const TElementDocXML* element, const QString& key, TMarkerType& value) {
  // The bounds cover the four ordinals 0 to 3; a new marker type past mtLine needs this bound
  // raised.
  value = ReadEnum(file, element, key, value, mtNone, mtLine);
}

// The stored keys of each class with their fields, in the files' order.
template <class Format, class Visit>
void EachFormatField(Format& f, Visit&& visit) {
  // Templated on Format so one list serves the const object (save) and the mutable one (load).
  // Renaming a key here makes existing files lose that value on load.
  visit(QStringLiteral("Name"), f.Name);
  visit(QStringLiteral("W"), f.Width);
  visit(QStringLiteral("H"), f.Height);
  visit(QStringLiteral("Lnd"), f.IsLandscape);
  visit(QStringLiteral("Un"), f.Units);
  visit(QStringLiteral("BT"), f.BorderTop);
  visit(QStringLiteral("BL"), f.BorderLeft);
  visit(QStringLiteral("BR"), f.BorderRight);
  visit(QStringLiteral("BB"), f.BorderBottom);
}

template <class Settings, class Visit>
void EachSettingsField(Settings& s, Visit&& visit) {
  // Tag is stored and read like every other field, although Assing keeps its own Tag.
  visit(QStringLiteral("Name"), s.Name);
  visit(QStringLiteral("Units"), s.Units);
  visit(QStringLiteral("PageW"), s.PageW);
  visit(QStringLiteral("PageH"), s.PageH);
  visit(QStringLiteral("DPI"), s.DPI);
  visit(QStringLiteral("Portrait"), s.Portrait);
  visit(QStringLiteral("MarkerType"), s.MarkerType);
  visit(QStringLiteral("BorderMarker"), s.BorderMarker);
  visit(QStringLiteral("BorderBlocks"), s.BorderBlocks);
  visit(QStringLiteral("BorderLeft"), s.BorderLeft);
  visit(QStringLiteral("BorderTop"), s.BorderTop);
  visit(QStringLiteral("BorderRight"), s.BorderRight);
  visit(QStringLiteral("BorderBottom"), s.BorderBottom);
  visit(QStringLiteral("Tag"), s.Tag);
}

// A portrait format in millimetres.
void AddPortraitMm(TPageManager& manager, const QString& name, float width, float height) {
  // AddFormat gives the defaults, so the margins stay at 3 in the new unit.
  TPageFormat* f = manager.AddFormat();
  f->Name = name;
  f->Units = unMm;
  f->IsLandscape = false;
  f->Width = width;
  f->Height = height;
}

}  // namespace

const QStringList& MarkerTypeTexts() {
  // Indexed by TMarkerType ordinal, so the order must follow the enumeration.
  static const QStringList texts = {QStringLiteral("Нет"), QStringLiteral("Обычные"), QStringLiteral("Крестики"),
                                    QStringLiteral("Линии")};
  return texts;
}

// --- TPageFormat -------------------------------------------------------------

void TPageFormat::Clear() {
  // A landscape 297 x 210 mm sheet with 3 mm margins, which is also what LoadFormXML falls back to
  // for each missing key.
  Name.clear();
  Units = unMm;
  Width = 297;
  Height = 210;
  IsLandscape = true;
  BorderTop = BorderLeft = BorderRight = BorderBottom = 3;
}

void TPageFormat::Assign(const TPageFormat* Format) {
  if (!Format) {
    Clear();
    return;
  }
  if (Format != this) *this = *Format;
}

void TPageFormat::SaveToXML(TProjectFile* File, TElementDocXML* Element) const {
  if (!File) return;
  EachFormatField(*this, [&](const QString& key, const auto& value) { WriteValue(*File, Element, key, value); });
}

void TPageFormat::LoadFormXML(const TProjectFile* File, const TElementDocXML* Element) {
  // Clearing comes before the null check, so a null file still leaves the defaults.
  Clear();
  if (!File) return;
  EachFormatField(*this, [&](const QString& key, auto& value) { ReadValue(*File, Element, key, value); });
}

// --- TPageManager ------------------------------------------------------------

void TPageManager::Assign(const TPageManager* Manager) {
  // Without this check, Clear would empty the source list before it is copied.
  if (Manager == this) return;
  Clear();
  if (!Manager) return;
  // Each format is copy-constructed into a new object, so the two managers share no format.
  for (const auto& format : Manager->FList) FList.push_back(std::make_unique<TPageFormat>(*format));
}

TPageFormat* TPageManager::AddFormat() {
  FList.push_back(std::make_unique<TPageFormat>());
  return FList.back().get();
}

void TPageManager::AddBasicFormats(const QString& PageCaption) {
  struct Size {
    const char* suffix;
    float width, height;
  };
  static constexpr Size kSizes[] = {{" A3", 297, 420}, {" A4", 210, 297}, {" A5", 148, 210}, {" A6", 105, 148}};
  // The suffix carries its leading space: "Бумага" gives "Бумага A4", 210 x 297 mm.
  for (const Size& s : kSizes) AddPortraitMm(*this, PageCaption + QLatin1String(s.suffix), s.width, s.height);
}

TPageFormat* TPageManager::GetFormat(int Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return FList[size_t(Index)].get();
}

int TPageManager::FindFormatByParams(const TPageFormat* Format) const {
  if (!Format) return -1;
  for (int i = 0; i < GetCount(); ++i) {
    const TPageFormat& f = *FList[size_t(i)];
    // Exact float equality; name, orientation and margins are ignored, and a swapped 297 x 210
    // does not match 210 x 297.
    if (f.Width == Format->Width && f.Height == Format->Height && f.Units == Format->Units) return i;
  }
  return -1;
}

int TPageManager::FindFormat(const QString& Name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (FList[size_t(i)]->Name.compare(Name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool TPageManager::DelFormat(int Index) {
  if (Index < 0 || Index >= GetCount()) return false;
  FList.erase(FList.begin() + Index);
  return true;
}

void TPageManager::GetNames(QStringList* Strings) const {
  if (!Strings) return;
  Strings->clear();
  for (const auto& f : FList) *Strings << f->Name;
}

bool TPageManager::MoveFormat(int OldIndex, int NewIndex) {
  const int n = GetCount();
  if (OldIndex < 0 || OldIndex >= n || NewIndex < 0 || NewIndex >= n) return false;
  // NewIndex counts in the list after the removal, so the item ends up at NewIndex: for [a, b, c],
  // moving 0 to 2 gives [b, c, a].
  auto moved = std::move(FList[size_t(OldIndex)]);
  FList.erase(FList.begin() + OldIndex);
  FList.insert(FList.begin() + NewIndex, std::move(moved));
  return true;
}

FileOutcome TPageManager::SaveToFile(const QString& FileName) const {
  return WriteDataFile(FileName, QStringLiteral("PageManager"), [this](TProjectFile& file, TElementDocXML* root) {
    for (size_t i = 0; i < FList.size(); ++i)
      FList[i]->SaveToXML(&file, file.AddElementXML(QStringLiteral("Format") + QString::number(i), root));
  });
}

FileOutcome TPageManager::LoadFromFile(const QString& FileName, QStringList* refused) {
  Clear();
  return ReadDataFile(FileName, [&](const TProjectFile& file, const TElementDocXML* root) {
    for (qsizetype i = 0; i < root->Count(); ++i) {
      // The limit counts children, refused ones included; formats pushed before the throw are
      // already in FList.
      if (i == kMaxPaperFormats) throw Exception(QStringLiteral("Exception"), QStringLiteral("Too many paper formats"));
      auto format = std::make_unique<TPageFormat>();
      format->LoadFormXML(&file, root->Element(i));
      // Its sheet could never be made.
      if (!PaperWithinLargest(*format)) {
        // A refused format is skipped whole, not shrunk, and the loop goes on with the next child.
        if (refused) *refused << kMsgPaperRefused.arg(format->Name);
        continue;
      }
      FList.push_back(std::move(format));
    }
  });
}

bool PaperWithinLargest(const TPageFormat& Format) {
  // Any unit other than inches or pixels, percent included, is held to the millimetre limit: an
  // 18-inch side is refused, a 17-inch one kept.
  const float largest = Format.Units == unInch     ? kMaxPaperInches
                        : Format.Units == unPixels ? float(kMaxPaperPixels)
                                                   : kMaxPaperMm;
  return Format.Width <= largest && Format.Height <= largest;
}

QStringList InitPageManager(std::unique_ptr<TPageManager>& PageManager, const QString& DataFolder) {
  // An existing manager is reused; LoadFromFile clears it.
  if (!PageManager) PageManager = std::make_unique<TPageManager>();
  QStringList refused;
  // An empty data folder passes an empty file name. The FileOutcome is dropped, and only the
  // refusals reach the caller.
  PageManager->LoadFromFile(DataFolder.isEmpty() ? QString() : QDir(DataFolder).filePath(kPageFormatsFile), &refused);
  // Defaults come only when nothing was kept, for example a missing file or one whose every format
  // was refused.
  if (PageManager->GetCount() > 0) return refused;
  struct Sheet {
    const char* name;
    float width, height;
  };
  // The 9x12 cm sheet is 89 mm wide, the 10x15 cm one 102 by 152 mm.
  static constexpr Sheet kSheets[] = {{"Лист 9x12 см", 89, 127}, {"Лист 10x15 см", 102, 152}};
  for (const Sheet& s : kSheets) AddPortraitMm(*PageManager, QString::fromUtf8(s.name), s.width, s.height);
  // The list then reads: the two photo sheets, then A3 to A6.
  PageManager->AddBasicFormats(kBasicFormatsCaption);
  return refused;
}

// --- TPageSettings -----------------------------------------------------------

void TPageSettings::Clear() {
  Name.clear();
  Units = unMm;
  // An A4 portrait sheet in millimetres at 600 DPI, with 4 mm margins; Tag -1.
  PageW = 210;
  PageH = 297;
  Portrait = true;
  DPI = 600;
  MarkerType = mtNone;
  BorderMarker = 2;
  BorderBlocks = 2;
  BorderLeft = BorderTop = BorderRight = BorderBottom = 4;
  Tag = -1;
}

void TPageSettings::Assing(const TPageSettings* Settings) {
  if (!Settings || Settings == this) return;
  // Tag is saved and restored around a whole-object copy, so a new field is copied without further
  // change here.
  const int32_t tag = Tag;
  *this = *Settings;
  Tag = tag;
}

// For example, 210 mm at 600 DPI is 4960.63 pixels, which rounds to 4961.
int32_t TPageSettings::Px(long double value) const { return Round(ConvertUnits(Units, unPixels, value, DPI, DPI)); }

TPoint TPageSettings::GetSizeInPx() const {
  // Orientation comes from Portrait alone, not from which of PageW and PageH is larger. The
  // default A4 portrait gives 4961 x 7016 pixels.
  const float s = std::min(PageW, PageH), g = std::max(PageW, PageH);
  return Portrait ? TPoint{Px(s), Px(g)} : TPoint{Px(g), Px(s)};
}

Rect TPageSettings::GetWorkArea() const {
  const TPoint size = GetSizeInPx();
  // 64-bit, so absurd settings saturate instead of wrapping.
  auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // With the defaults, 4 mm is 94.49 pixels, rounded to 94, which gives {94, 94, 4867, 6922}.
  return Rect{Px(BorderLeft), Px(BorderTop), clamp(int64_t(size.X) - Px(BorderRight)),
              clamp(int64_t(size.Y) - Px(BorderBottom))};
}

// The value is rounded to whole pixels before being widened, so the fraction is lost.
double TPageSettings::GetValueInPx(float Value) const { return Px(Value); }

bool TPageSettings::SheetCanBeMade() const {
  const TPoint size = GetSizeInPx();
  // Checked on the rounded pixel size, so the same paper can pass at one DPI and fail at a higher
  // one.
  return size.X >= 1 && size.Y >= 1 && size.X <= kMaxSheetSide && size.Y <= kMaxSheetSide;
}

FileOutcome TPageSettings::SaveToFile(const QString& FileName) const {
  return WriteDataFile(FileName, QStringLiteral("PageSettings"), [this](TProjectFile& file, TElementDocXML* root) {
    // The settings keys are direct children of the root, unlike the manager's one element per
    // format.
    EachSettingsField(*this, [&](const QString& key, const auto& value) { WriteValue(file, root, key, value); });
  });
}

FileOutcome TPageSettings::LoadFromFile(const QString& FileName) {
  // Clearing first makes every missing key keep its default; Tag, too, comes from the file.
  Clear();
  return ReadDataFile(FileName, [this](const TProjectFile& file, const TElementDocXML* root) {
    EachSettingsField(*this, [&](const QString& key, auto& value) { ReadValue(file, root, key, value); });
  });
}

}  // namespace idsnap::print
