// The costume catalogue of the stroke history's controller: categories of
// both clothes roots and the thumbnails of one category.
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "foundation/paths.h"
#include "foundation/utils.h"
#include "retouch/actions_editor.h"

namespace idsnap::retouch {

namespace {

// The two categories pinned to the front of the list; the order of the MoveToTop calls below
// decides which one ends up first.
const QString kMaleCategory = QStringLiteral("Мужская штатская");
const QString kFemaleCategory = QStringLiteral("Женская штатская");

// A non-empty base that lacks a trailing slash gets one. Then come the clothes folder name that
// GetClothesFolderName picks for that root and a closing slash. An empty base stays empty, so the
// result is a relative path.
QString ClothesRoot(const QString& base) {
  QString root = base;
  if (!root.isEmpty() && !root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  return root + GetClothesFolderName(root) + QLatin1Char('/');
}

// Sub-folder names sorted ignoring case: the listing order is the file
// system's own.
QStringList SortedSubFolders(const QString& folder) {
  QStringList names;
  GetSubDirectories(folder, names);
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  return names;
}

// Only a name found past the front is moved; a missing name (index -1) or one already first leaves
// the list as it is.
void MoveToTop(QStringList& list, const QString& name) {
  const qsizetype i = list.indexOf(name);
  if (i > 0) list.move(i, 0);
}

// The picture files a thumbnail view shows.
const QStringList& PictureFilters() {
  static const QStringList filters = {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.tif", "*.tiff"};
  return filters;
}

}  // namespace

// The program folder's categories come first, sorted. AppData categories not already listed
// (contains compares with case) are appended in their own sorted order. The female category is
// then moved to the top, and the male one after it, so the list starts male, then female.
void TActionsEditor::GetCastingCategorys(const QString& AppDataPath, QStringList& Strings) {
  Strings = SortedSubFolders(ClothesRoot(Paths::ProgramDir()));
  for (const QString& name : SortedSubFolders(ClothesRoot(AppDataPath)))
    if (!Strings.contains(name)) Strings.append(name);
  MoveToTop(Strings, kFemaleCategory);
  MoveToTop(Strings, kMaleCategory);
}

// The program folder's pictures come before the AppData folder's, each sorted by name ignoring
// case. A category present in both roots yields both sets, with duplicates.
std::vector<CastingThumb> TActionsEditor::SelectCastingCategory(const QString& AppDataPath, const QString& Name) {
  std::vector<CastingThumb> thumbs;
  if (Name.isEmpty()) return thumbs;
  const QDir a(ClothesRoot(Paths::ProgramDir()) + Name);
  const QDir b(ClothesRoot(AppDataPath) + Name);
  for (const QDir& folder : {a, b}) {
    if (!folder.exists()) continue;
    const QFileInfoList files = folder.entryInfoList(PictureFilters(), QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) thumbs.push_back({file.absoluteFilePath(), CastingCaption(file.fileName())});
  }
  return thumbs;
}

// "03.Jacket" gives "Jacket". This needs four or more characters, a dot at index 2 and a first
// pair that parses as an int other than -1; any other name is returned whole.
QString TActionsEditor::CastingCaption(const QString& path) {
  const QString name = ExtractFileNameWithoutExt(path);
  if (name.size() >= 4 && name[2] == QLatin1Char('.')) {
    bool ok = false;
    const int number = name.left(2).toInt(&ok);
    if (ok && number != -1) return name.mid(3).trimmed();
  }
  return name;
}

}  // namespace idsnap::retouch
