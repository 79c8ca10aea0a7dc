#include "print/page_formats.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "foundation/numerics.h"
#include "foundation/project_file.h"
#include "print/data_values.h"

namespace idsnap::print {

namespace {

bool FolderOfExists(const QString& fileName) {
  return !fileName.isEmpty() && QFileInfo(QFileInfo(fileName).absolutePath()).isDir();
}

// A damaged file can claim any number of children; no user keeps more.
constexpr qsizetype kMaxPaperFormats = 10000;

}  // namespace

const QStringList& MarkerTypeTexts() {
  static const QStringList texts = {QStringLiteral("Нет"), QStringLiteral("Обычные"), QStringLiteral("Крестики"),
                                    QStringLiteral("Линии")};
  return texts;
}

// --- TPageFormat -------------------------------------------------------------

void TPageFormat::Clear() {
  Name.clear();
  Units = unMm;
  Width = 297;
  Height = 210;
  IsLandscape = true;
  BorderTop = 3;
  BorderLeft = 3;
  BorderRight = 3;
  BorderBottom = 3;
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
  File->WriteString(Element, QStringLiteral("Name"), Name);
  File->WriteDouble(Element, QStringLiteral("W"), Width);
  File->WriteDouble(Element, QStringLiteral("H"), Height);
  File->WriteBoolean(Element, QStringLiteral("Lnd"), IsLandscape);
  File->WriteInteger(Element, QStringLiteral("Un"), Units);
  File->WriteDouble(Element, QStringLiteral("BT"), BorderTop);
  File->WriteDouble(Element, QStringLiteral("BL"), BorderLeft);
  File->WriteDouble(Element, QStringLiteral("BR"), BorderRight);
  File->WriteDouble(Element, QStringLiteral("BB"), BorderBottom);
}

void TPageFormat::LoadFormXML(const TProjectFile* File, const TElementDocXML* Element) {
  Clear();
  if (!File) return;
  Name = File->ReadString(Element, u"Name", Name);
  Width = ReadSingle(*File, Element, u"W", Width);
  Height = ReadSingle(*File, Element, u"H", Height);
  IsLandscape = File->ReadBoolean(Element, u"Lnd", IsLandscape);
  Units = ReadEnum(*File, Element, u"Un", Units, unMm, unPercent);
  BorderTop = ReadSingle(*File, Element, u"BT", BorderTop);
  BorderLeft = ReadSingle(*File, Element, u"BL", BorderLeft);
  BorderRight = ReadSingle(*File, Element, u"BR", BorderRight);
  BorderBottom = ReadSingle(*File, Element, u"BB", BorderBottom);
}

// --- TPageManager ------------------------------------------------------------

void TPageManager::Assign(const TPageManager* Manager) {
  if (Manager == this) return;
  Clear();
  if (!Manager) return;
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
  for (const Size& s : kSizes) {
    TPageFormat* f = AddFormat();
    f->Name = PageCaption + QLatin1String(s.suffix);
    f->Units = unMm;
    f->IsLandscape = false;
    f->Width = s.width;
    f->Height = s.height;
  }
}

TPageFormat* TPageManager::GetFormat(int Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return FList[size_t(Index)].get();
}

int TPageManager::FindFormatByParams(const TPageFormat* Format) const {
  if (!Format) return -1;
  for (int i = 0; i < GetCount(); ++i) {
    const TPageFormat& f = *FList[size_t(i)];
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
  auto moved = std::move(FList[size_t(OldIndex)]);
  FList.erase(FList.begin() + OldIndex);
  FList.insert(FList.begin() + NewIndex, std::move(moved));
  return true;
}

FileOutcome TPageManager::SaveToFile(const QString& FileName) const {
  if (!FolderOfExists(FileName)) return FileOutcome::Missing;
  try {
    TProjectFile file;
    file.SetFileName(FileName);
    file.OpenFile(false);
    TElementDocXML* root = file.AddElementXML(QStringLiteral("PageManager"));
    for (size_t i = 0; i < FList.size(); ++i) {
      TElementDocXML* e = file.AddElementXML(QStringLiteral("Format") + QString::number(i), root);
      FList[i]->SaveToXML(&file, e);
    }
    file.FlushXML();
    file.CloseFile();
    return FileOutcome::Done;
  } catch (const std::exception&) {
    return FileOutcome::Failed;
  }
}

FileOutcome TPageManager::LoadFromFile(const QString& FileName) {
  Clear();
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return FileOutcome::Missing;
  try {
    TProjectFile file;
    file.SetFileName(FileName);
    file.OpenFile(true);
    if (const TElementDocXML* root = file.GetRoot()) {
      for (qsizetype i = 0; i < root->Count() && i < kMaxPaperFormats; ++i)
        AddFormat()->LoadFormXML(&file, root->Element(i));
    }
    file.CloseFile();
    return FileOutcome::Done;
  } catch (const std::exception&) {
    return FileOutcome::Failed;
  }
}

void InitPageManager(std::unique_ptr<TPageManager>& PageManager, const QString& DataFolder) {
  if (!PageManager) PageManager = std::make_unique<TPageManager>();
  PageManager->LoadFromFile(DataFolder.isEmpty() ? QString() : QDir(DataFolder).filePath(kPageFormatsFile));
  if (PageManager->GetCount() > 0) return;
  struct Sheet {
    const char* name;
    float width, height;
  };
  // The 9x12 cm sheet is 89 mm wide, the 10x15 cm one 102 by 152 mm.
  static constexpr Sheet kSheets[] = {{"Лист 9x12 см", 89, 127}, {"Лист 10x15 см", 102, 152}};
  for (const Sheet& s : kSheets) {
    TPageFormat* f = PageManager->AddFormat();
    f->Name = QString::fromUtf8(s.name);
    f->Units = unMm;
    f->IsLandscape = false;
    f->Width = s.width;
    f->Height = s.height;
  }
  PageManager->AddBasicFormats(kBasicFormatsCaption);
}

// --- TPageSettings -----------------------------------------------------------

void TPageSettings::Clear() {
  Name.clear();
  Units = unMm;
  PageW = 210;
  PageH = 297;
  Portrait = true;
  DPI = 600;
  MarkerType = mtNone;
  BorderMarker = 2;
  BorderBlocks = 2;
  BorderLeft = 4;
  BorderTop = 4;
  BorderRight = 4;
  BorderBottom = 4;
  Tag = -1;
}

void TPageSettings::Assing(const TPageSettings* Settings) {
  if (!Settings || Settings == this) return;
  const int32_t tag = Tag;
  *this = *Settings;
  Tag = tag;
}

int32_t TPageSettings::Px(long double value) const { return Round(ConvertUnits(Units, unPixels, value, DPI, DPI)); }

TPoint TPageSettings::GetSizeInPx() const {
  const float s = std::min(PageW, PageH), g = std::max(PageW, PageH);
  return Portrait ? TPoint{Px(s), Px(g)} : TPoint{Px(g), Px(s)};
}

Rect TPageSettings::GetWorkArea() const {
  const TPoint size = GetSizeInPx();
  // 64-bit, so absurd settings saturate instead of wrapping.
  auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return Rect{Px(BorderLeft), Px(BorderTop), clamp(int64_t(size.X) - Px(BorderRight)),
              clamp(int64_t(size.Y) - Px(BorderBottom))};
}

double TPageSettings::GetValueInPx(float Value) const { return Px(Value); }

FileOutcome TPageSettings::SaveToFile(const QString& FileName) const {
  if (!FolderOfExists(FileName)) return FileOutcome::Missing;
  try {
    TProjectFile file;
    file.SetFileName(FileName);
    file.OpenFile(false);
    TElementDocXML* root = file.AddElementXML(QStringLiteral("PageSettings"));
    file.WriteString(root, QStringLiteral("Name"), Name);
    file.WriteInteger(root, QStringLiteral("Units"), Units);
    file.WriteDouble(root, QStringLiteral("PageW"), PageW);
    file.WriteDouble(root, QStringLiteral("PageH"), PageH);
    file.WriteInteger(root, QStringLiteral("DPI"), DPI);
    file.WriteBoolean(root, QStringLiteral("Portrait"), Portrait);
    file.WriteInteger(root, QStringLiteral("MarkerType"), MarkerType);
    file.WriteDouble(root, QStringLiteral("BorderMarker"), BorderMarker);
    file.WriteDouble(root, QStringLiteral("BorderBlocks"), BorderBlocks);
    file.WriteDouble(root, QStringLiteral("BorderLeft"), BorderLeft);
    file.WriteDouble(root, QStringLiteral("BorderTop"), BorderTop);
    file.WriteDouble(root, QStringLiteral("BorderRight"), BorderRight);
    file.WriteDouble(root, QStringLiteral("BorderBottom"), BorderBottom);
    file.WriteInteger(root, QStringLiteral("Tag"), Tag);
    file.FlushXML();
    file.CloseFile();
    return FileOutcome::Done;
  } catch (const std::exception&) {
    return FileOutcome::Failed;
  }
}

FileOutcome TPageSettings::LoadFromFile(const QString& FileName) {
  Clear();
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return FileOutcome::Missing;
  try {
    TProjectFile file;
    file.SetFileName(FileName);
    file.OpenFile(true);
    const TElementDocXML* root = file.GetRoot();
    if (root) {
      Name = file.ReadString(root, u"Name", Name);
      Units = ReadEnum(file, root, u"Units", Units, unMm, unPercent);
      PageW = ReadSingle(file, root, u"PageW", PageW);
      PageH = ReadSingle(file, root, u"PageH", PageH);
      DPI = ReadInt32(file, root, u"DPI", DPI);
      Portrait = file.ReadBoolean(root, u"Portrait", Portrait);
      MarkerType = ReadEnum(file, root, u"MarkerType", MarkerType, mtNone, mtLine);
      BorderMarker = ReadSingle(file, root, u"BorderMarker", BorderMarker);
      BorderBlocks = ReadSingle(file, root, u"BorderBlocks", BorderBlocks);
      BorderLeft = ReadSingle(file, root, u"BorderLeft", BorderLeft);
      BorderTop = ReadSingle(file, root, u"BorderTop", BorderTop);
      BorderRight = ReadSingle(file, root, u"BorderRight", BorderRight);
      BorderBottom = ReadSingle(file, root, u"BorderBottom", BorderBottom);
      Tag = ReadInt32(file, root, u"Tag", Tag);
    }
    file.CloseFile();
    return FileOutcome::Done;
  } catch (const std::exception&) {
    return FileOutcome::Failed;
  }
}

}  // namespace idsnap::print
